#pragma once

// Files dropped on the binder become research items: typed by name, the
// accepted kinds imported one after another, and the outcome counted for
// the writer (imported, skipped as unsupported, failed).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "core/utils/app_snack_bar.h"

namespace tellwick::research {
class ResearchRepository;
}

namespace tellwick::binder {

// By the extension alone, in any letter case; "application/octet-stream"
// for any other or none.
QString fallbackMimeTypeForDrop(const QString& path);
// The platform's lookup by file name, else the fallback.
QString mimeTypeForDrop(const QString& path);
// Images (PNG, JPEG, GIF), PDF, plain text and Markdown.
bool isAcceptedResearchType(const QString& mediaType);

struct DropImportCounts {
  int imported = 0;
  int skipped = 0;  // of a type that is not taken
  int failed = 0;   // taken, but the import failed
  friend bool operator==(const DropImportCounts&, const DropImportCounts&) = default;
};

// "Imported 1 file, skipped 1 (unsupported type), 1 failed".
QString dropImportMessage(const DropImportCounts& counts);
// Error when any failed, warning when nothing came in but something was
// skipped, else success.
SnackBarLevel dropImportLevel(const DropImportCounts& counts);

// One file per turn of the event loop, in the drop's order; `done` hears the
// counts at the end. The imports do not depend on the panel that started them.
void importDroppedFiles(std::shared_ptr<research::ResearchRepository> repository, QStringList paths,
                        std::string folderId, std::string projectId,
                        std::function<void(const DropImportCounts&)> done);

}  // namespace tellwick::binder

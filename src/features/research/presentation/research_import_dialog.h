#pragma once

// The file picker for one research file: an image, a PDF, a plain-text or a
// Markdown file. Another type is refused with a warning.

#include <QString>

#include <optional>

class QWidget;

namespace tellwick::research {

struct ResearchImportResult {
  QString path;
  QString mediaType;
  QString title;  // the file name without its last extension
};

// None when cancelled or refused.
std::optional<ResearchImportResult> showResearchImportDialog(QWidget* context);
// What the picker answers for a chosen path: none, after the warning on
// `context`, for a type that is not taken.
std::optional<ResearchImportResult> researchImportResultFor(QWidget* context, const QString& path);

}  // namespace tellwick::research

/*
 * Lets the writer pick one file and turns its path into an import result, or into a warning and no
 * result when the type is not accepted. Type check and title are worked out apart from the picker,
 * so a path from elsewhere is treated the same.
 */
#include "features/research/presentation/research_import_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "core/widgets/image_file_dialog.h"
#include "core/utils/app_snack_bar.h"
#include "features/research/presentation/research_drop.h"

namespace tellwick::research {

std::optional<ResearchImportResult> researchImportResultFor(QWidget* context, const QString& path) {
  const QString type = binder::mimeTypeForDrop(path);
  if (!binder::isAcceptedResearchType(type)) {
    if (context) showAppSnackBar(context, QStringLiteral("Unsupported file type: ") + type, SnackBarLevel::warning);
    return std::nullopt;
  }
  return ResearchImportResult{path, type, QFileInfo(path).completeBaseName()};
}

std::optional<ResearchImportResult> showResearchImportDialog(QWidget* context) {
  // Becomes null if the widget is destroyed while the picker is open; the refusal then skips its
  // warning.
  QPointer<QWidget> caller(context);
  const std::optional<QString> path =
      pickImageFile(context, QStringLiteral("Import Media"),
                    QStringLiteral("Research files (*.png *.jpg *.jpeg *.gif *.pdf *.txt *.md)"));
  if (!path) return std::nullopt;
  return researchImportResultFor(caller, *path);
}

}  // namespace tellwick::research

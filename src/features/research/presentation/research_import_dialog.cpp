#include "features/research/presentation/research_import_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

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
  QPointer<QWidget> caller(context);
  const QString path =
      QFileDialog::getOpenFileName(context, QStringLiteral("Import Media"), QString(),
                                   QStringLiteral("Research files (*.png *.jpg *.jpeg *.gif *.pdf *.txt *.md)"));
  if (path.isEmpty()) return std::nullopt;
  return researchImportResultFor(caller, path);
}

}  // namespace tellwick::research

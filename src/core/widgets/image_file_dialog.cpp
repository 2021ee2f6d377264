/*
 * Sizes and runs a modal open dialog for one existing file and returns its path.
 */
#include "core/widgets/image_file_dialog.h"

#include <QFileDialog>
#include <QWidget>

namespace tellwick {

// The minimum is applied last and so wins: an 800 x 600 window gives 752 x 480, a 300 x 300 one
// 360 x 320.
QSize imagePickerSize(const QWidget* context) {
  const QSize readable(760, 480);
  const QWidget* window = context ? context->window() : nullptr;
  const QSize room = window ? window->size() - QSize(48, 48) : readable;
  return readable.boundedTo(room).expandedTo(QSize(360, 320));
}

std::optional<QString> pickImageFile(QWidget* context, const QString& title, const QString& filter,
                                     const QString& objectName) {
  QFileDialog dialog(context, title, QString(), filter);
  dialog.setObjectName(objectName);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.resize(imagePickerSize(context));
  // An accepted dialog with no selection counts as cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

}  // namespace tellwick

#include "features/export/presentation/progress_dialog_frame.h"

#include <QKeyEvent>

#include "core/widgets/modal_layer.h"
#include "features/export/presentation/progress_dialog_parts.h"

namespace tellwick::exporting {

void ProgressDialogFrame::keyPressEvent(QKeyEvent* event) {
  // Escape does not close this dialog; only its buttons do.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ProgressDialogFrame::eventFilter(QObject* watched, QEvent* event) {
  // The layer's own Escape would dismiss it when the focus rests on the layer.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QWidget* showProgressDialog(QWidget* context, ProgressDialogFrame* dialog, const ThemeData& theme) {
  if (!context || !dialog) return nullptr;
  ModalLayer* layer = openProgressLayer(context, dialog, theme);
  QObject::connect(dialog, &ProgressDialogFrame::closeRequested, layer, &ModalLayer::finish);
  layer->open();
  return layer;
}

}  // namespace tellwick::exporting

/*
 * Keeps the shared part of an export progress dialog in step with its run. showPhase stores the
 * phase and writes it into the widgets of parts_, and closeOnEscape later decides by that stored
 * phase. Escape arrives by two routes, the dialog's own key handler and the event filter installed
 * on the layer. A close request then travels through closeRequested to the layer's finish, as
 * showProgressDialog connects them.
 */
#include "features/export/presentation/progress_dialog_frame.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "core/widgets/modal_layer.h"
#include "features/export/presentation/progress_dialog_parts.h"

namespace tellwick::exporting {

bool ProgressDialogFrame::closeOnEscape() {
  // A failed run stays open as well, so its message and the retry button remain until a button
  // ends the dialog.
  if (phase_ != ExportPhase::success) return false;
  emit closeRequested();
  return true;
}

void ProgressDialogFrame::keyPressEvent(QKeyEvent* event) {
  // Escape leaves a running export's dialog alone; a finished one closes.
  if (event->key() == Qt::Key_Escape) {
    // Accepted whatever closeOnEscape answers, since an ignored key press would travel on to the
    // parent widget.
    event->accept();
    closeOnEscape();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ProgressDialogFrame::eventFilter(QObject* watched, QEvent* event) {
  // The layer's own Escape would dismiss it when the focus rests on the layer.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    closeOnEscape();
    // True in every phase, so the watched object never handles Escape itself, even when nothing
    // closes.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// parts_ must be filled by buildProgressDialog before the first call: its pointers are null until
// then.
void ProgressDialogFrame::showPhase(ExportPhase phase, const QString& exportingTitle, const QString& status,
                                    double progress) {
  phase_ = phase;
  parts_.title->setText(phase == ExportPhase::exporting ? exportingTitle
                        : phase == ExportPhase::success ? QStringLiteral("Export Complete")
                                                        : QStringLiteral("Export Failed"));
  setAccessibleName(parts_.title->text());
  parts_.spinner->setVisible(phase == ExportPhase::exporting);
  parts_.successIcon->setVisible(phase == ExportPhase::success);
  parts_.errorIcon->setVisible(phase == ExportPhase::error);
  parts_.status->setText(status);
  // Clamped before scaling, so a value out of range still fits the bar: 0.4567 gives 457, 1.2
  // gives 1000.
  parts_.progress->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * kProgressBarSteps)));
  parts_.progress->setVisible(phase == ExportPhase::exporting);
}

QWidget* showProgressDialog(QWidget* context, ProgressDialogFrame* dialog, const ThemeData& theme) {
  if (!context || !dialog) return nullptr;
  ModalLayer* layer = openProgressLayer(context, dialog, theme);
  QObject::connect(dialog, &ProgressDialogFrame::closeRequested, layer, &ModalLayer::finish);
  layer->open();
  return layer;
}

}  // namespace tellwick::exporting

#pragma once

// What both export progress dialogs share around their own content: the
// widgets every run shows, and that they close only through their buttons
// (Escape, on the dialog or on the layer holding it, leaves it open), on the
// window's modal layer.

#include <QWidget>

#include "features/export/bloc/export_run_cubit.h"
#include "features/export/presentation/progress_dialog_parts.h"

namespace tellwick {
struct ThemeData;
}

namespace tellwick::exporting {

class ProgressDialogFrame : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  QLabel* titleLabel() const { return parts_.title; }
  QLabel* statusLabel() const { return parts_.status; }
  QProgressBar* progressBar() const { return parts_.progress; }
  QWidget* savedBox() const { return parts_.savedBox; }
  QLabel* savedPathLabel() const { return parts_.savedPath; }
  QWidget* errorBox() const { return parts_.errorBox; }
  QLabel* errorLabel() const { return parts_.errorText; }

 signals:
  // One of the buttons that end the dialog: the layer holding it takes it away.
  void closeRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The phase's title ("Export Complete", "Export Failed", or `exportingTitle`
  // while exporting), which also names the dialog, its icon, the status, and
  // the progress (0 to 1) while exporting.
  void showPhase(ExportPhase phase, const QString& exportingTitle, const QString& status, double progress);

  // The title, the status row, the progress bar and the two panels, as the
  // dialog builds them (`buildProgressDialog`).
  ProgressDialogWidgets parts_;

 private:
  ExportPhase phase_ = ExportPhase::exporting;
  // Escape closes a finished export's dialog, never one still running.
  bool closeOnEscape();
};

// Shows the dialog centred over the window holding `context`, on the
// window's modal layer, sized by the window's dialog widths. Returns the
// layer; it deletes itself and the dialog when the dialog asks to close.
QWidget* showProgressDialog(QWidget* context, ProgressDialogFrame* dialog, const ThemeData& theme);

}  // namespace tellwick::exporting

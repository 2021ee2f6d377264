#pragma once

// The modal dialog a module export runs in: it starts the run when it is
// made and shows its state (the phase's title and icon, the status, the
// progress bar while exporting, where the package was saved with the
// warnings, or why it failed). "Cancel" stops the run before the save and
// closes; "Close" and "Done" close; "Retry" runs everything again. A press
// beside it and Escape leave it open.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "features/export/bloc/ymra_export_run_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;

namespace tellwick {
struct ThemeData;
}

namespace tellwick::exporting {

class YmraExportProgressDialog : public QWidget {
  Q_OBJECT

 public:
  YmraExportProgressDialog(YmraExportRunInput input, YmraExportRunServices services, QWidget* parent = nullptr);
  ~YmraExportProgressDialog() override;

  YmraExportRunCubit& run() const { return *run_; }
  const YmraExportRunState& shownState() const { return shown_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* statusLabel() const { return status_; }
  QProgressBar* progressBar() const { return progress_; }
  QWidget* savedBox() const { return savedBox_; }
  QLabel* savedHeadingLabel() const { return savedHeading_; }
  QLabel* savedPathLabel() const { return savedPath_; }
  QWidget* warningsBox() const { return warningsBox_; }
  // The warning lines shown, in the order found.
  QStringList warningLines() const;
  QPlainTextEdit* warningsText() const { return warningsText_; }
  QWidget* errorBox() const { return errorBox_; }
  QLabel* errorLabel() const { return errorText_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* retryButton() const { return retry_; }
  QPushButton* doneButton() const { return done_; }

 signals:
  // "Cancel", "Close" or "Done": the layer holding the dialog takes it away.
  void closeRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render(const YmraExportRunState& state);
  void retry();
  void cancelRun();
  void fitWarnings();

  std::unique_ptr<YmraExportRunCubit> run_;
  Subscription subscription_;
  YmraExportRunState shown_;

  QLabel* title_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* successIcon_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QWidget* savedBox_ = nullptr;
  QLabel* savedHeading_ = nullptr;
  QLabel* savedPath_ = nullptr;
  QWidget* warningsBox_ = nullptr;
  QPlainTextEdit* warningsText_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* done_ = nullptr;
};

// Shows the dialog on the window's modal layer over `context`. Returns the
// layer; it deletes itself and the dialog when the dialog asks to close.
QWidget* showYmraExportDialog(QWidget* context, YmraExportProgressDialog* dialog, const ThemeData& theme);

}  // namespace tellwick::exporting

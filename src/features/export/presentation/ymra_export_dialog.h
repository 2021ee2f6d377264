#pragma once

// The modal dialog a module export runs in: it starts the run when it is
// made and shows its state (the phase's title and icon, the status, the
// progress bar while exporting, where the package was saved with the
// warnings, or why it failed). "Cancel" stops the run before the save and
// closes; "Close" and "Done" close; "Retry" runs everything again. A press
// beside it and Escape leave it open.

#include <QString>
#include <QStringList>

#include <memory>

#include "features/export/bloc/ymra_export_run_cubit.h"
#include "features/export/presentation/progress_dialog_frame.h"
#include "platform/stream/stream.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;

namespace tellwick {
struct ThemeData;
}

namespace tellwick::exporting {

class YmraExportProgressDialog : public ProgressDialogFrame {
  Q_OBJECT

 public:
  YmraExportProgressDialog(YmraExportRunInput input, YmraExportRunServices services, QWidget* parent = nullptr);
  ~YmraExportProgressDialog() override;

  YmraExportRunCubit& run() const { return *run_; }
  const YmraExportRunState& shownState() const { return shown_; }
  QLabel* savedHeadingLabel() const { return parts_.savedHeading; }
  QWidget* warningsBox() const { return warningsBox_; }
  // The warning lines shown, in the order found.
  QStringList warningLines() const;
  QPlainTextEdit* warningsText() const { return warningsText_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* retryButton() const { return retry_; }
  QPushButton* doneButton() const { return done_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render(const YmraExportRunState& state);
  void retry();
  void cancelRun();
  void fitWarnings();

  std::unique_ptr<YmraExportRunCubit> run_;
  Subscription subscription_;
  YmraExportRunState shown_;

  QWidget* warningsBox_ = nullptr;
  QPlainTextEdit* warningsText_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* done_ = nullptr;
};

// Shows the dialog on the window's modal layer over `context`. Returns the
// layer; it deletes itself and the dialog when the dialog asks to close.
QWidget* showYmraExportDialog(QWidget* context, YmraExportProgressDialog* dialog, const ThemeData& theme);

}  // namespace tellwick::exporting

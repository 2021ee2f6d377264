#pragma once

// The modal dialog one compile runs in: it starts the export run when it is
// made and shows the run's state (exporting with its progress, the saved
// file, or the failure with Retry). It closes only through its buttons: a
// press beside it and Escape leave it open. Closing it does not stop the
// run; the run still saves, and nothing it reports reaches a closed dialog.

#include <QString>

#include <memory>

#include "features/export/bloc/export_run_cubit.h"
#include "features/export/presentation/progress_dialog_frame.h"
#include "platform/stream/stream.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tellwick {
class FileRevealer;
struct ThemeData;
}  // namespace tellwick

namespace tellwick::exporting {

struct ExportProgressDialogServices {
  ExportRunServices run;
  // Null: "Show in Folder" always ends in the fallback message.
  std::shared_ptr<FileRevealer> revealer;
};

class ExportProgressDialog : public ProgressDialogFrame {
  Q_OBJECT

 public:
  ExportProgressDialog(ExportRunInput input, ExportProgressDialogServices services, QWidget* parent = nullptr);
  ~ExportProgressDialog() override;

  // What the run was given.
  const ExportRunInput& input() const { return input_; }
  const ExportRunState& shownState() const { return shown_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* retryButton() const { return retry_; }
  QPushButton* showInFolderButton() const { return showInFolder_; }

 private:
  void render(const ExportRunState& state);
  void retry();
  void openFileLocation();

  ExportRunInput input_;
  std::unique_ptr<ExportRunCubit> run_;
  std::shared_ptr<FileRevealer> revealer_;
  Subscription subscription_;
  ExportRunState shown_;
  bool warningShown_ = false;

  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* showInFolder_ = nullptr;
};

// Shows the dialog centred over the window holding `context`, on the
// window's modal layer, sized by the window's dialog widths. Returns the
// layer; it deletes itself and the dialog when the dialog asks to close.
QWidget* showExportProgressDialog(QWidget* context, ExportProgressDialog* dialog, const ThemeData& theme);

// "Unable to open the export folder automatically. File saved to: <path>".
QString openFolderFallbackMessage(const QString& savedPath);

}  // namespace tellwick::exporting

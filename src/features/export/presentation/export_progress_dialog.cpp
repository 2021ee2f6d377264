/*
 * Runs one export inside a modal dialog and mirrors its state in the widgets. The constructor
 * builds the layout and buttons, then creates the run, draws its current state and subscribes to
 * later ones. First draw and updates alike go through render, which keeps a copy of the state in
 * shown_; retry and openFileLocation act on that copy rather than asking the run. Cancel and Close
 * both just emit closeRequested, so neither tells the run to stop.
 */
#include "features/export/presentation/export_progress_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/export/presentation/progress_dialog_parts.h"
#include "platform/reveal/file_revealer.h"


namespace tellwick::exporting {

QString openFolderFallbackMessage(const QString& savedPath) {
  return QStringLiteral("Unable to open the export folder automatically. File saved to: ") + savedPath;
}

// input_ is copied in the initializer list, before the body moves input into the run; with the
// order reversed, input() would return a moved-from value.
ExportProgressDialog::ExportProgressDialog(ExportRunInput input, ExportProgressDialogServices services,
                                           QWidget* parent)
    : ProgressDialogFrame(parent), input_(input), revealer_(std::move(services.revealer)) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& scheme = theme.colorScheme;
  setObjectName(QStringLiteral("exportProgressDialog"));
  setFocusPolicy(Qt::StrongFocus);

  auto* column = new QVBoxLayout(this);
  parts_ = buildProgressDialog(this, column, theme);
  column->addWidget(parts_.savedBox);
  column->addWidget(parts_.errorBox);

  const ProgressDialogActions actions = addProgressActions(this, column, QStringLiteral("Show in Folder"), scheme);
  cancel_ = actions.cancel;
  close_ = actions.close;
  retry_ = actions.retry;
  showInFolder_ = actions.finish;
  setLabelledButtonIcon(showInFolder_, formIcon(QStringLiteral("folder_open"), scheme.onPrimary, 20), 20);

  connect(cancel_, &QPushButton::clicked, this, &ExportProgressDialog::closeRequested);
  connect(close_, &QPushButton::clicked, this, &ExportProgressDialog::closeRequested);
  connect(retry_, &QPushButton::clicked, this, &ExportProgressDialog::retry);
  connect(showInFolder_, &QPushButton::clicked, this, &ExportProgressDialog::openFileLocation);

  // The run starts now and may already have failed (no documents) when it
  // returns: show its state, then follow it.
  run_ = std::make_unique<ExportRunCubit>(std::move(input), std::move(services.run));
  render(run_->state());
  subscription_ = run_->stream().listen([this](const ExportRunState& state) { render(state); });
}

// The run goes with the dialog: its worker still finishes and saves, but its
// outcome is dropped with the holder.
ExportProgressDialog::~ExportProgressDialog() { subscription_.cancel(); }

// Sets the visibility of both boxes and the four buttons from the given state alone, so states may
// come in any order. Exporting shows Cancel; error shows Retry and Close; success shows Close,
// plus Show in Folder when there is a path.
void ExportProgressDialog::render(const ExportRunState& state) {
  shown_ = state;
  const ExportPhase phase = state.phase;
  showPhase(phase, QStringLiteral("Exporting..."), state.statusMessage, state.progress);

  parts_.savedBox->setVisible(phase == ExportPhase::success);
  if (state.savedFilePath) {
    parts_.savedHeading->setText(QStringLiteral("Saved to:"));
    parts_.savedPath->setText(*state.savedFilePath);
    parts_.savedPath->show();
  } else {
    // A success without a path has no file to name, so the status message takes the place of the
    // heading.
    parts_.savedHeading->setText(state.statusMessage);
    parts_.savedPath->hide();
  }
  parts_.errorBox->setVisible(phase == ExportPhase::error && state.errorMessage.has_value());
  parts_.errorText->setText(state.errorMessage.value_or(QString()));

  cancel_->setVisible(phase == ExportPhase::exporting);
  close_->setVisible(phase != ExportPhase::exporting);
  retry_->setVisible(phase == ExportPhase::error);
  showInFolder_->setVisible(phase == ExportPhase::success && state.savedFilePath.has_value());
  // A hidden button that held the focus hands it to the button now in its place.
  if (!focusWidget() || !focusWidget()->isVisible()) {
    // The order is the preference: after an error Retry gets the focus before Close.
    // isVisibleTo(this) also answers correctly while the dialog is not on screen yet, as in the
    // constructor's render, where no focus is set.
    for (QPushButton* next : {showInFolder_, retry_, close_, cancel_}) {
      if (next->isVisibleTo(this)) {
        if (isVisible()) next->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }

  // A success state may be rendered more than once; the flag keeps the warning to one snack bar
  // until retry clears it.
  if (phase == ExportPhase::success && state.fontWarning && !warningShown_) {
    warningShown_ = true;
    showAppSnackBar(this, *state.fontWarning, SnackBarLevel::warning);
  }
}

void ExportProgressDialog::retry() {
  if (shown_.phase != ExportPhase::error) return;
  // The reset state first, then the run again on the next turn of the loop.
  warningShown_ = false;
  ExportRunState reset;
  // The path is the only value carried over from the failed state; the rest goes back to defaults.
  reset.savedFilePath = shown_.savedFilePath;
  render(reset);
  // With the dialog as the timer's context, the call is dropped if the dialog is destroyed before
  // the next turn, so run_ is not used after its end.
  QTimer::singleShot(0, this, [this] { run_->retry(); });
}

void ExportProgressDialog::openFileLocation() {
  if (!shown_.savedFilePath) return;
  const QString path = *shown_.savedFilePath;
  // The answer may come after the dialog is gone or hidden, so the fallback holds a guarded
  // pointer and its own copy of the path.
  QPointer<ExportProgressDialog> self(this);
  const auto fallback = [self, path] {
    if (self && self->isVisible()) showAppSnackBar(self, openFolderFallbackMessage(path), SnackBarLevel::warning);
  };
  if (!revealer_) {
    fallback();
    return;
  }
  revealer_->reveal(path, this, [fallback](bool revealed) {
    if (!revealed) fallback();
  });
}

QWidget* showExportProgressDialog(QWidget* context, ExportProgressDialog* dialog, const ThemeData& theme) {
  return showProgressDialog(context, dialog, theme);
}

}  // namespace tellwick::exporting

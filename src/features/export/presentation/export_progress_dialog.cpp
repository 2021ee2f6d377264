#include "features/export/presentation/export_progress_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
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
#include "core/widgets/modal_layer.h"
#include "features/export/presentation/progress_dialog_parts.h"
#include "platform/reveal/file_revealer.h"


namespace tellwick::exporting {

QString openFolderFallbackMessage(const QString& savedPath) {
  return QStringLiteral("Unable to open the export folder automatically. File saved to: ") + savedPath;
}

ExportProgressDialog::ExportProgressDialog(ExportRunInput input, ExportProgressDialogServices services,
                                           QWidget* parent)
    : QWidget(parent), input_(input), revealer_(std::move(services.revealer)) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& scheme = theme.colorScheme;
  setObjectName(QStringLiteral("exportProgressDialog"));
  setFocusPolicy(Qt::StrongFocus);

  auto* column = new QVBoxLayout(this);
  const ProgressDialogWidgets parts = buildProgressDialog(this, column, theme);
  title_ = parts.title;
  spinner_ = parts.spinner;
  successIcon_ = parts.successIcon;
  errorIcon_ = parts.errorIcon;
  status_ = parts.status;
  progress_ = parts.progress;
  savedBox_ = parts.savedBox;
  savedHeading_ = parts.savedHeading;
  savedPath_ = parts.savedPath;
  errorBox_ = parts.errorBox;
  errorText_ = parts.errorText;
  column->addWidget(savedBox_);
  column->addWidget(errorBox_);

  column->addSpacing(24);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  retry_ = new QPushButton(QStringLiteral("Retry"), this);
  showInFolder_ = new QPushButton(QStringLiteral("Show in Folder"), this);
  setLabelledButtonIcon(showInFolder_, formIcon(QStringLiteral("folder_open"), scheme.onPrimary, 20), 20);
  for (QPushButton* text : {cancel_, close_}) {
    text->setFlat(true);
    text->setStyleSheet(textButtonSheet(scheme));
  }
  for (QPushButton* filled : {retry_, showInFolder_}) filled->setStyleSheet(filledButtonSheet(scheme));
  for (QPushButton* button : {cancel_, close_, retry_, showInFolder_}) actions->addWidget(button);
  column->addLayout(actions);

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

void ExportProgressDialog::render(const ExportRunState& state) {
  shown_ = state;
  const ExportPhase phase = state.phase;
  title_->setText(phase == ExportPhase::exporting ? QStringLiteral("Exporting...")
                  : phase == ExportPhase::success ? QStringLiteral("Export Complete")
                                                  : QStringLiteral("Export Failed"));
  setAccessibleName(title_->text());
  spinner_->setVisible(phase == ExportPhase::exporting);
  successIcon_->setVisible(phase == ExportPhase::success);
  errorIcon_->setVisible(phase == ExportPhase::error);
  status_->setText(state.statusMessage);
  progress_->setValue(static_cast<int>(std::lround(std::clamp(state.progress, 0.0, 1.0) * kProgressBarSteps)));
  progress_->setVisible(phase == ExportPhase::exporting);

  savedBox_->setVisible(phase == ExportPhase::success);
  if (state.savedFilePath) {
    savedHeading_->setText(QStringLiteral("Saved to:"));
    savedPath_->setText(*state.savedFilePath);
    savedPath_->show();
  } else {
    savedHeading_->setText(state.statusMessage);
    savedPath_->hide();
  }
  errorBox_->setVisible(phase == ExportPhase::error && state.errorMessage.has_value());
  errorText_->setText(state.errorMessage.value_or(QString()));

  cancel_->setVisible(phase == ExportPhase::exporting);
  close_->setVisible(phase != ExportPhase::exporting);
  retry_->setVisible(phase == ExportPhase::error);
  showInFolder_->setVisible(phase == ExportPhase::success && state.savedFilePath.has_value());
  // A hidden button that held the focus hands it to the button now in its place.
  if (!focusWidget() || !focusWidget()->isVisible()) {
    for (QPushButton* next : {showInFolder_, retry_, close_, cancel_}) {
      if (next->isVisibleTo(this)) {
        if (isVisible()) next->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }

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
  reset.savedFilePath = shown_.savedFilePath;
  render(reset);
  QTimer::singleShot(0, this, [this] { run_->retry(); });
}

void ExportProgressDialog::openFileLocation() {
  if (!shown_.savedFilePath) return;
  const QString path = *shown_.savedFilePath;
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

void ExportProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Escape does not close this dialog; only its buttons do.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ExportProgressDialog::eventFilter(QObject* watched, QEvent* event) {
  // The layer's own Escape would dismiss it when the focus rests on the layer.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QWidget* showExportProgressDialog(QWidget* context, ExportProgressDialog* dialog, const ThemeData& theme) {
  if (!context || !dialog) return nullptr;
  ModalLayer* layer = openProgressLayer(context, dialog, theme);
  QObject::connect(dialog, &ExportProgressDialog::closeRequested, layer, &ModalLayer::finish);
  layer->open();
  return layer;
}

}  // namespace tellwick::exporting

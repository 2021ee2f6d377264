#include "features/export/presentation/ymra_export_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/theme/current_theme.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"
#include "features/export/presentation/progress_dialog_parts.h"

namespace tellwick::exporting {

YmraExportProgressDialog::YmraExportProgressDialog(YmraExportRunInput input, YmraExportRunServices services,
                                                   QWidget* parent)
    : QWidget(parent) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& scheme = theme.colorScheme;
  setObjectName(QStringLiteral("ymraExportDialog"));
  setFocusPolicy(Qt::StrongFocus);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  TextStyle titleStyle = theme.textTheme.headlineSmall;
  titleStyle.color = scheme.onSurface;
  title_ = plainLabel(titleStyle, this);
  column->addWidget(title_);
  column->addSpacing(16);

  // Status row: the 24-pixel icon of the phase, 12 pixels, the status text.
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(12);
  auto* statusIcon = new QWidget(this);
  statusIcon->setFixedSize(24, 24);
  auto* iconStack = new QHBoxLayout(statusIcon);
  iconStack->setContentsMargins(0, 0, 0, 0);
  spinner_ = new LoadingSpinner(scheme.primary, statusIcon, 24);
  successIcon_ = progressIcon(QStringLiteral("check_circle"), scheme.primary, statusIcon);
  errorIcon_ = progressIcon(QStringLiteral("error_outline"), scheme.error, statusIcon);
  for (QWidget* icon : {spinner_, static_cast<QWidget*>(successIcon_), static_cast<QWidget*>(errorIcon_)}) {
    iconStack->addWidget(icon);
  }
  statusRow->addWidget(statusIcon, 0, Qt::AlignTop);
  TextStyle bodyStyle = theme.textTheme.bodyLarge;
  bodyStyle.color = scheme.onSurface;
  status_ = plainLabel(bodyStyle, this);
  statusRow->addWidget(status_, 1);
  column->addLayout(statusRow);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, kProgressBarSteps);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  progress_->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px;}"
                                          "QProgressBar::chunk{background:%2;border-radius:2px;}")
                               .arg(scheme.surfaceContainerHighest.name(), scheme.primary.name()));
  column->addSpacing(16);
  column->addWidget(progress_);

  // Success: where the package went.
  savedBox_ = progressBox(QStringLiteral("savedBox"), scheme.primaryContainer, this);
  auto* savedColumn = new QVBoxLayout(savedBox_);
  savedColumn->setContentsMargins(12, 12, 12, 12);
  savedColumn->setSpacing(4);
  TextStyle onPrimaryContainer = theme.textTheme.bodyMedium;
  onPrimaryContainer.color = scheme.onPrimaryContainer;
  savedHeading_ = plainLabel(onPrimaryContainer, savedBox_, true);
  savedColumn->addWidget(savedHeading_);
  TextStyle pathStyle = onPrimaryContainer;
  pathStyle.fontSize = 12;
  pathStyle.lineHeight = 16;
  savedPath_ = plainLabel(pathStyle, savedBox_);
  savedPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  savedColumn->addWidget(savedPath_);
  column->addWidget(savedBox_);

  // Success with warnings: every one, in the order found.
  warningsBox_ = progressBox(QStringLiteral("warningsBox"), scheme.tertiaryContainer, this);
  auto* warningsColumn = new QVBoxLayout(warningsBox_);
  warningsColumn->setContentsMargins(12, 12, 12, 12);
  warningsColumn->setSpacing(4);
  auto* warningsHeader = new QHBoxLayout;
  warningsHeader->setSpacing(8);
  warningsHeader->addWidget(progressIcon(QStringLiteral("warning_amber"), scheme.onTertiaryContainer, warningsBox_));
  TextStyle onTertiaryContainer = theme.textTheme.bodyMedium;
  onTertiaryContainer.color = scheme.onTertiaryContainer;
  QLabel* warningsHeading = plainLabel(onTertiaryContainer, warningsBox_, true);
  warningsHeading->setText(QStringLiteral("Warnings"));
  warningsHeader->addWidget(warningsHeading, 1);
  warningsColumn->addLayout(warningsHeader);
  warningLines_ = new QVBoxLayout;
  warningLines_->setSpacing(2);
  warningsColumn->addLayout(warningLines_);
  column->addSpacing(8);
  column->addWidget(warningsBox_);

  // Failure: what went wrong, one line per error.
  errorBox_ = progressBox(QStringLiteral("errorBox"), scheme.errorContainer, this);
  auto* errorRow = new QHBoxLayout(errorBox_);
  errorRow->setContentsMargins(12, 12, 12, 12);
  errorRow->setSpacing(8);
  errorRow->addWidget(progressIcon(QStringLiteral("error_outline"), scheme.onErrorContainer, errorBox_), 0,
                      Qt::AlignTop);
  TextStyle onErrorContainer = theme.textTheme.bodyMedium;
  onErrorContainer.color = scheme.onErrorContainer;
  errorText_ = plainLabel(onErrorContainer, errorBox_);
  errorRow->addWidget(errorText_, 1);
  column->addWidget(errorBox_);

  column->addSpacing(24);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  retry_ = new QPushButton(QStringLiteral("Retry"), this);
  done_ = new QPushButton(QStringLiteral("Done"), this);
  for (QPushButton* text : {cancel_, close_}) {
    text->setFlat(true);
    text->setStyleSheet(textButtonSheet(scheme));
  }
  for (QPushButton* filled : {retry_, done_}) filled->setStyleSheet(filledButtonSheet(scheme));
  for (QPushButton* button : {cancel_, close_, retry_, done_}) actions->addWidget(button);
  column->addLayout(actions);

  connect(cancel_, &QPushButton::clicked, this, &YmraExportProgressDialog::cancelRun);
  connect(close_, &QPushButton::clicked, this, &YmraExportProgressDialog::closeRequested);
  connect(done_, &QPushButton::clicked, this, &YmraExportProgressDialog::closeRequested);
  connect(retry_, &QPushButton::clicked, this, &YmraExportProgressDialog::retry);

  run_ = std::make_unique<YmraExportRunCubit>(std::move(input), std::move(services));
  render(run_->state());
  subscription_ = run_->stream().listen([this](const YmraExportRunState& state) { render(state); });
}

// The run goes with the dialog: a worker still building stops before the save.
YmraExportProgressDialog::~YmraExportProgressDialog() { subscription_.cancel(); }

QList<QLabel*> YmraExportProgressDialog::warningLabels() const {
  QList<QLabel*> labels;
  for (int i = 0; i < warningLines_->count(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(warningLines_->itemAt(i)->widget())) labels << label;
  }
  return labels;
}

void YmraExportProgressDialog::render(const YmraExportRunState& state) {
  const bool warningsChanged = state.warnings != shown_.warnings || warningLines_->count() != state.warnings.size();
  shown_ = state;
  const ExportPhase phase = state.phase;
  title_->setText(phase == ExportPhase::exporting ? QStringLiteral("Exporting YMRA...")
                  : phase == ExportPhase::success ? QStringLiteral("Export Complete")
                                                  : QStringLiteral("Export Failed"));
  setAccessibleName(title_->text());
  spinner_->setVisible(phase == ExportPhase::exporting);
  successIcon_->setVisible(phase == ExportPhase::success);
  errorIcon_->setVisible(phase == ExportPhase::error);
  status_->setText(state.statusMessage);
  progress_->setValue(static_cast<int>(std::lround(std::clamp(state.progress, 0.0, 1.0) * kProgressBarSteps)));
  progress_->setVisible(phase == ExportPhase::exporting);

  const bool success = phase == ExportPhase::success;
  savedBox_->setVisible(success && (state.savedFilePath || state.resultMessage));
  if (state.savedFilePath) {
    savedHeading_->setText(QStringLiteral("Saved to:"));
    savedPath_->setText(*state.savedFilePath);
    savedPath_->show();
  } else {
    savedHeading_->setText(state.resultMessage.value_or(QString()));
    savedPath_->hide();
  }
  if (warningsChanged) {
    while (QLayoutItem* item = warningLines_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    const ThemeData theme = currentAppTheme();
    TextStyle lineStyle = theme.textTheme.bodyMedium;
    lineStyle.color = theme.colorScheme.onTertiaryContainer;
    lineStyle.fontSize = 12;
    lineStyle.lineHeight = 16;
    for (const QString& warning : state.warnings) {
      QLabel* line = plainLabel(lineStyle, warningsBox_);
      line->setText(warning);
      warningLines_->addWidget(line);
    }
  }
  warningsBox_->setVisible(success && !state.warnings.isEmpty());
  errorBox_->setVisible(phase == ExportPhase::error && state.errorMessage.has_value());
  errorText_->setText(state.errorMessage.value_or(QString()));

  cancel_->setVisible(phase == ExportPhase::exporting);
  close_->setVisible(phase == ExportPhase::error);
  retry_->setVisible(phase == ExportPhase::error);
  done_->setVisible(success);
  // A hidden button that held the focus hands it to the emphasised one now shown.
  if (!focusWidget() || !focusWidget()->isVisible()) {
    for (QPushButton* next : {done_, retry_, cancel_}) {
      if (next->isVisibleTo(this)) {
        if (isVisible()) next->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
}

void YmraExportProgressDialog::retry() {
  if (shown_.phase != ExportPhase::error || run_->isBusy()) return;
  // The cleared state first, then the run again on the next turn of the loop.
  render(YmraExportRunState{});
  QTimer::singleShot(0, this, [this] { run_->retry(); });
}

void YmraExportProgressDialog::cancelRun() {
  run_->cancel();
  emit closeRequested();
}

void YmraExportProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Escape does not close this dialog; only its buttons do.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool YmraExportProgressDialog::eventFilter(QObject* watched, QEvent* event) {
  // The layer's own Escape would dismiss it when the focus rests on the layer.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QWidget* showYmraExportDialog(QWidget* context, YmraExportProgressDialog* dialog, const ThemeData& theme) {
  if (!context || !dialog) return nullptr;
  ModalLayer* layer = openProgressLayer(context, dialog, theme);
  QObject::connect(dialog, &YmraExportProgressDialog::closeRequested, layer, &ModalLayer::finish);
  layer->open();
  return layer;
}

}  // namespace tellwick::exporting

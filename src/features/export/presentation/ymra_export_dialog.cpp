#include "features/export/presentation/ymra_export_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/theme/current_theme.h"
#include "core/theme/text_theme.h"
#include "core/widgets/loading_spinner.h"
#include "features/export/presentation/progress_dialog_parts.h"

namespace tellwick::exporting {

YmraExportProgressDialog::YmraExportProgressDialog(YmraExportRunInput input, YmraExportRunServices services,
                                                   QWidget* parent)
    : ProgressDialogFrame(parent) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& scheme = theme.colorScheme;
  setObjectName(QStringLiteral("ymraExportDialog"));
  setFocusPolicy(Qt::StrongFocus);

  auto* column = new QVBoxLayout(this);
  parts_ = buildProgressDialog(this, column, theme);
  column->addWidget(parts_.savedBox);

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
  // One line per warning in one read-only text: a module can warn hundreds
  // of times, and the text lays out only the lines in view and scrolls past
  // about fifteen.
  TextStyle lineStyle = onTertiaryContainer;
  lineStyle.fontSize = 12;
  lineStyle.lineHeight = 16;
  warningsText_ = new QPlainTextEdit(warningsBox_);
  warningsText_->setObjectName(QStringLiteral("warningsText"));
  warningsText_->setReadOnly(true);
  QFont lineFont = toFont(lineStyle);
  lineFont.setPixelSize(static_cast<int>(lineStyle.fontSize));
  warningsText_->setFont(lineFont);
  warningsText_->setFrameShape(QFrame::NoFrame);
  warningsText_->setFocusPolicy(Qt::NoFocus);
  warningsText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  warningsText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  warningsText_->document()->setDocumentMargin(0);
  // The window's own sheet styles text areas; this one keeps the panel's look and size.
  warningsText_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none;color:%1;font-size:%2px;}")
                                   .arg(scheme.onTertiaryContainer.name())
                                   .arg(static_cast<int>(lineStyle.fontSize)));
  warningsColumn->addWidget(warningsText_);
  column->addSpacing(8);
  column->addWidget(warningsBox_);

  // Failure: what went wrong, one line per error.
  column->addWidget(parts_.errorBox);

  const ProgressDialogActions actions = addProgressActions(this, column, QStringLiteral("Done"), scheme);
  cancel_ = actions.cancel;
  close_ = actions.close;
  retry_ = actions.retry;
  done_ = actions.finish;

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

QStringList YmraExportProgressDialog::warningLines() const {
  const QString text = warningsText_->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void YmraExportProgressDialog::render(const YmraExportRunState& state) {
  const bool phaseChanged = state.phase != shown_.phase;
  shown_ = state;
  const ExportPhase phase = state.phase;
  showPhase(phase, QStringLiteral("Exporting YMRA..."), state.statusMessage, state.progress);

  const bool success = phase == ExportPhase::success;
  parts_.savedBox->setVisible(success && (state.savedFilePath || state.resultMessage));
  if (state.savedFilePath) {
    parts_.savedHeading->setText(QStringLiteral("Saved to:"));
    parts_.savedPath->setText(*state.savedFilePath);
    parts_.savedPath->show();
  } else {
    parts_.savedHeading->setText(state.resultMessage.value_or(QString()));
    parts_.savedPath->hide();
  }
  // Warnings hold no line breaks of their own: each message is one line.
  QStringList lines;
  for (const QString& warning : state.warnings) lines << QString(warning).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QString text = lines.join(QLatin1Char('\n'));
  if (warningsText_->toPlainText() != text) {
    warningsText_->setPlainText(text);
    fitWarnings();
  }
  warningsBox_->setVisible(success && !state.warnings.isEmpty());
  parts_.errorBox->setVisible(phase == ExportPhase::error && state.errorMessage.has_value());
  parts_.errorText->setText(state.errorMessage.value_or(QString()));

  cancel_->setVisible(phase == ExportPhase::exporting);
  close_->setVisible(phase == ExportPhase::error);
  retry_->setVisible(phase == ExportPhase::error);
  done_->setVisible(success);
  // A new phase, or a hidden button that held the focus, hands it to the emphasised button now shown.
  if (phaseChanged || !focusWidget() || !focusWidget()->isVisible()) {
    for (QPushButton* next : {done_, retry_, cancel_}) {
      if (next->isVisibleTo(this)) {
        if (isVisible()) next->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
}

// As tall as the wrapped lines up to fifteen of them; past that they scroll.
void YmraExportProgressDialog::fitWarnings() {
  constexpr int kMostLines = 15;
  warningsText_->ensurePolished();
  const QFontMetrics metrics(warningsText_->font());
  // Less the text's own margins and a scroll bar's width, so no wrapped line is cut.
  const int width = std::max(120, this->width() - 2 * 24 - 2 * 12 - 24);
  int lines = 0;
  for (const QString& warning : shown_.warnings) {
    lines += std::max(1, metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, warning).height() /
                             std::max(1, metrics.lineSpacing()));
    if (lines >= kMostLines) break;
  }
  // Paths break anywhere, so the estimate keeps a few lines in hand.
  warningsText_->setFixedHeight(std::min(lines + 4, kMostLines) * metrics.lineSpacing() + 8);
}

void YmraExportProgressDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitWarnings();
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

QWidget* showYmraExportDialog(QWidget* context, YmraExportProgressDialog* dialog, const ThemeData& theme) {
  return showProgressDialog(context, dialog, theme);
}

}  // namespace tellwick::exporting

/*
 * Builds the widgets of an export progress dialog and the modal layer that holds it.
 * buildProgressDialog fills the caller's column from the top and hands the two panels back
 * unplaced; the caller adds them, then calls addProgressActions so that the buttons come last.
 * Colours are taken from the theme once and written into palettes and style sheets, which keep
 * them from then on. The labels start empty, and which icon, panel or button is visible is left to
 * the caller.
 */
#include "features/export/presentation/progress_dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"

namespace tellwick::exporting {

namespace {

QString filledButtonSheet(const ColorScheme& scheme) {
  return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:20px;padding:8px 24px;}")
      .arg(scheme.primary.name(), scheme.onPrimary.name());
}

QString textButtonSheet(const ColorScheme& scheme) {
  return QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}").arg(scheme.primary.name());
}

}  // namespace

QLabel* progressIcon(const QString& name, const QColor& color, QWidget* parent) {
  QLabel* icon = formIconLabel(name, 24, parent);
  // A copy with one role changed: WindowText is what a QLabel draws its text in, and the other
  // roles keep their colours.
  QPalette palette = icon->palette();
  palette.setColor(QPalette::WindowText, color);
  icon->setPalette(palette);
  return icon;
}

QWidget* progressBox(const QString& name, const QColor& background, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  box->setAttribute(Qt::WA_StyledBackground);
  // The name doubles as the sheet's id selector, so the background stays on the panel and off the
  // labels inside it. It must therefore be a plain identifier: savedBox gives QWidget#savedBox,
  // while a space would break the rule. name() yields #rrggbb, which drops any transparency.
  box->setStyleSheet(QStringLiteral("QWidget#%1{background:%2;border-radius:8px;}").arg(name, background.name()));
  return box;
}

QLabel* plainLabel(const TextStyle& style, QWidget* parent, bool bold) {
  QLabel* label = styledLabel({}, style, parent, bold);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

ProgressDialogActions addProgressActions(QWidget* owner, QVBoxLayout* column, const QString& finishText,
                                         const ColorScheme& scheme) {
  column->addSpacing(24);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  ProgressDialogActions made;
  // The order of creation is also Qt's default Tab order, so it matches the order on screen.
  made.cancel = new QPushButton(QStringLiteral("Cancel"), owner);
  made.close = new QPushButton(QStringLiteral("Close"), owner);
  made.retry = new QPushButton(QStringLiteral("Retry"), owner);
  made.finish = new QPushButton(finishText, owner);
  for (QPushButton* text : {made.cancel, made.close}) {
    text->setFlat(true);
    text->setStyleSheet(textButtonSheet(scheme));
  }
  for (QPushButton* filled : {made.retry, made.finish}) filled->setStyleSheet(filledButtonSheet(scheme));
  // All four go into the row at once. A layout gives hidden widgets no room, so whichever buttons
  // a phase shows close up at the right.
  for (QPushButton* button : {made.cancel, made.close, made.retry, made.finish}) actions->addWidget(button);
  column->addLayout(actions);
  return made;
}

ProgressDialogWidgets buildProgressDialog(QWidget* owner, QVBoxLayout* column, const ThemeData& theme) {
  const ColorScheme& scheme = theme.colorScheme;
  ProgressDialogWidgets w;
  column->setContentsMargins(24, 24, 24, 24);
  // With no spacing of its own, the column has only the gaps added explicitly, and the caller must
  // add those around the panels.
  column->setSpacing(0);
  TextStyle titleStyle = theme.textTheme.headlineSmall;
  titleStyle.color = scheme.onSurface;
  w.title = plainLabel(titleStyle, owner);
  column->addWidget(w.title);
  column->addSpacing(16);

  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(12);
  auto* statusIcon = new QWidget(owner);
  // The three state icons share this one slot, so the status text doesn't shift when the phase
  // changes. Only one may be visible at a time, as the row inside would otherwise squeeze them
  // into 24 pixels.
  statusIcon->setFixedSize(24, 24);
  auto* iconStack = new QHBoxLayout(statusIcon);
  iconStack->setContentsMargins(0, 0, 0, 0);
  w.spinner = new LoadingSpinner(scheme.primary, statusIcon, 24);
  w.successIcon = progressIcon(QStringLiteral("check_circle"), scheme.primary, statusIcon);
  w.errorIcon = progressIcon(QStringLiteral("error_outline"), scheme.error, statusIcon);
  // The casts give the list a single element type, as the spinner is held as a QWidget and the
  // other two as QLabels.
  for (QWidget* icon : {w.spinner, static_cast<QWidget*>(w.successIcon), static_cast<QWidget*>(w.errorIcon)}) {
    iconStack->addWidget(icon);
  }
  // Aligned to the top so that the icon stays beside the first line when the status wraps.
  statusRow->addWidget(statusIcon, 0, Qt::AlignTop);
  TextStyle bodyStyle = theme.textTheme.bodyLarge;
  bodyStyle.color = scheme.onSurface;
  w.status = plainLabel(bodyStyle, owner);
  statusRow->addWidget(w.status, 1);
  column->addLayout(statusRow);

  w.progress = new QProgressBar(owner);
  // showPhase scales by the same constant, so half done is 500 here; the two must change together.
  w.progress->setRange(0, kProgressBarSteps);
  w.progress->setTextVisible(false);
  w.progress->setFixedHeight(4);
  w.progress->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px;}"
                                           "QProgressBar::chunk{background:%2;border-radius:2px;}")
                                .arg(scheme.surfaceContainerHighest.name(), scheme.primary.name()));
  column->addSpacing(16);
  column->addWidget(w.progress);

  // Success: where the file went.
  w.savedBox = progressBox(QStringLiteral("savedBox"), scheme.primaryContainer, owner);
  auto* savedColumn = new QVBoxLayout(w.savedBox);
  savedColumn->setContentsMargins(12, 12, 12, 12);
  savedColumn->setSpacing(4);
  TextStyle onPrimaryContainer = theme.textTheme.bodyMedium;
  onPrimaryContainer.color = scheme.onPrimaryContainer;
  w.savedHeading = plainLabel(onPrimaryContainer, w.savedBox, true);
  savedColumn->addWidget(w.savedHeading);
  // Copied after the colour is set, so the path differs from the heading only in size, line height
  // and weight.
  TextStyle pathStyle = onPrimaryContainer;
  pathStyle.fontSize = 12;
  pathStyle.lineHeight = 16;
  w.savedPath = plainLabel(pathStyle, w.savedBox);
  w.savedPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
  savedColumn->addWidget(w.savedPath);

  // Failure: what went wrong.
  w.errorBox = progressBox(QStringLiteral("errorBox"), scheme.errorContainer, owner);
  auto* errorRow = new QHBoxLayout(w.errorBox);
  errorRow->setContentsMargins(12, 12, 12, 12);
  errorRow->setSpacing(8);
  // This icon is not returned, since it shows and hides with its panel; w.errorIcon is the
  // separate one in the status row.
  errorRow->addWidget(progressIcon(QStringLiteral("error_outline"), scheme.onErrorContainer, w.errorBox), 0,
                      Qt::AlignTop);
  TextStyle onErrorContainer = theme.textTheme.bodyMedium;
  onErrorContainer.color = scheme.onErrorContainer;
  w.errorText = plainLabel(onErrorContainer, w.errorBox);
  errorRow->addWidget(w.errorText, 1);
  return w;
}

ModalLayer* openProgressLayer(QWidget* context, QWidget* dialog, const ThemeData& theme) {
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  applyResponsiveDialogConstraints(dialog, context);
  // A press beside the dialog never closes it.
  layer->setDismissGuard([] { return false; });
  // The dialog filters the layer's events, so its own eventFilter answers Escape when the focus is
  // on the layer.
  layer->installEventFilter(dialog);
  layer->setContent(dialog);
  // Returned unopened, which lets the caller connect the dialog's close signal before calling
  // open.
  return layer;
}

}  // namespace tellwick::exporting

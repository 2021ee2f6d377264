/*
 * Builds the shell of a small dialog in one go: heading, content column and button row, stacked in
 * the dialog's own layout. Callers then fill the column and append buttons. The widgets belong to
 * the dialog's Qt parent tree, so the frame keeps plain pointers and must not be used once the
 * dialog is gone.
 */
#include "features/quick_insert/presentation/tabletop_dialog_frame.h"

#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/in_window_dialog.h"

namespace tellwick::quick_insert {

TabletopDialogFrame::TabletopDialogFrame(QDialog* dialog, const QString& title, const ThemeData& theme, int contentWidth,
                                         bool scrolls)
    : dialog_(dialog), theme_(theme) {
  dialog->setAccessibleName(title);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(12);
  // The title every dialog of the app has, in one size and weight.
  QLabel* heading = projects::dialogTitle(title, theme, dialog);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  layout->addWidget(heading);

  // Created without a parent; `setWidget` or `setParent` below hands it over to the dialog's tree.
  content_ = new QWidget;
  content_->setMaximumWidth(contentWidth);
  // Keeps the minimum from exceeding the maximum: a width of 240 gives 240, a width of 400 gives
  // 280.
  content_->setMinimumWidth(std::min(contentWidth, 280));
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(6);
  if (scrolls) {
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(520);
    scroll->setWidget(content_);
    layout->addWidget(scroll, 1);
  } else {
    content_->setParent(dialog);
    layout->addWidget(content_);
  }
  buttons_ = new QHBoxLayout;
  // The stretch comes first and takes the spare width, which pushes later buttons to the end.
  buttons_->addStretch();
  layout->addLayout(buttons_);
}

// The label is a child of `content_` but not yet in `column_`; the caller places it.
QLabel* TabletopDialogFrame::caption(const QString& text) const {
  auto* label = new QLabel(text, content_);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600; padding-top: 6px;")
                           .arg(theme_.colorScheme.onSurface.name()));
  return label;
}

QPushButton* TabletopDialogFrame::addButton(const QString& text) const {
  auto* button = new QPushButton(text, dialog_);
  // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
  // press one.
  button->setAutoDefault(false);
  button->setDefault(false);
  buttons_->addWidget(button);
  return button;
}

void fitTabletopDialog(QDialog* dialog, QWidget* context) { applyResponsiveDialogConstraints(dialog, context); }

void showInWindowLayer(QWidget* context, QDialog* dialog, const ThemeData& theme) {
  showInWindowDialog(context, dialog, theme, true);
}

}  // namespace tellwick::quick_insert

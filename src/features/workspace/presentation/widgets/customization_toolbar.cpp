/*
 * Builds the floating bar for a customized page and turns its clicks into calls to its owner. Undo
 * and redo leave as signals, Done runs a callback at once, and resetting runs its callback only
 * after a dialog has been accepted. The bar keeps no edit history, so the owner has to switch the
 * undo and redo buttons on and off. Colours come from the theme copy taken at construction, which
 * also styles the dialog.
 */
#include "features/workspace/presentation/widgets/customization_toolbar.h"

#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::workspace {

namespace {

// The line colour is fixed black at alpha 40 of 255, about 16 percent, and does not follow the
// theme.
QFrame* toolbarDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFixedHeight(24);
  line->setStyleSheet(QStringLiteral("color:rgba(0,0,0,40);"));
  return line;
}

// The button has no text, so the tip doubles as its accessible name. The colour goes into the icon
// here, so a new colour needs a new icon.
QToolButton* toolbarIconButton(const QString& icon, const QString& tip, const QColor& color, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(formIcon(icon, color, 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

CustomizationToolbar::CustomizationToolbar(const ThemeData& look, std::function<void()> onReset,
                                           std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), look_(look), onReset_(std::move(onReset)), onDone_(std::move(onDone)) {
  setObjectName(QStringLiteral("customizationToolbar"));
  // Leaves the corners outside the rounded shape drawn in paintEvent see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(12);
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0, 0, 0, 70));
  setGraphicsEffect(shadow);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(4);
  const QColor onSurface = look.colorScheme.onSurface;

  // Adding frames belongs to the layout editor: the menu is shown, never opens.
  add_ = new QToolButton(this);
  add_->setText(QStringLiteral("Add"));
  add_->setIcon(formIcon(QStringLiteral("add"), onSurface, 18));
  add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  add_->setPopupMode(QToolButton::InstantPopup);
  add_->setToolTip(QStringLiteral("Add element"));
  add_->setAccessibleName(QStringLiteral("Add element"));
  add_->setAutoRaise(true);
  add_->setEnabled(false);
  // A widget holds one graphics effect, so the dimming sits on the button itself and leaves the
  // bar's shadow in place.
  auto* dim = new QGraphicsOpacityEffect(add_);
  dim->setOpacity(0.38);
  add_->setGraphicsEffect(dim);
  row->addWidget(add_);
  row->addWidget(toolbarDivider(this));

  undo_ = toolbarIconButton(QStringLiteral("undo"), QStringLiteral("Undo"), onSurface, this);
  redo_ = toolbarIconButton(QStringLiteral("redo"), QStringLiteral("Redo"), onSurface, this);
  // Both stay off until the owner reports that there is something to undo or redo.
  undo_->setEnabled(false);
  redo_->setEnabled(false);
  connect(undo_, &QToolButton::clicked, this, &CustomizationToolbar::undoRequested);
  connect(redo_, &QToolButton::clicked, this, &CustomizationToolbar::redoRequested);
  row->addWidget(undo_);
  row->addWidget(redo_);
  row->addWidget(toolbarDivider(this));

  reset_ = projects::dialogButton(QStringLiteral("Reset to Auto"), projects::ButtonLook::text, look, this, "refresh");
  connect(reset_, &QPushButton::clicked, this, &CustomizationToolbar::confirmReset);
  row->addWidget(reset_);
  row->addSpacing(4);
  done_ = projects::dialogButton(QStringLiteral("Done"), projects::ButtonLook::filled, look, this, "check");
  connect(done_, &QPushButton::clicked, this, [this] {
    // An empty std::function throws when called, hence the test.
    if (onDone_) onDone_();
  });
  row->addWidget(done_);
}

void CustomizationToolbar::setUndoEnabled(bool enabled) { undo_->setEnabled(enabled); }
void CustomizationToolbar::setRedoEnabled(bool enabled) { redo_->setEnabled(enabled); }

void CustomizationToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(look_.colorScheme.surface);
  // The half-pixel inset keeps the antialiased edge inside the widget: a 200 by 40 bar fills 199
  // by 39, starting at 0.5, 0.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void CustomizationToolbar::confirmReset() {
  // One confirmation at a time. The QPointer becomes null when the dialog is deleted, and a later
  // click can then open a new one.
  if (confirm_) return;
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("resetToAutoDialog"));
  dialog->setAccessibleName(QStringLiteral("Reset to Auto"));
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Reset to Auto"), look_, dialog));
  auto* text = new QLabel(QStringLiteral("Reset this page to automatic layout? All customizations will be lost."), dialog);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setMaximumWidth(360);
  column->addWidget(text);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look_, dialog);
  QPushButton* reset = projects::dialogButton(QStringLiteral("Reset"), projects::ButtonLook::filled, look_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(reset);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(reset, &QPushButton::clicked, dialog, &QDialog::accept);
  // The connection's context is the dialog, so it outlasts the toolbar. The guarded pointer keeps
  // a late finish from reaching a deleted bar.
  QPointer<CustomizationToolbar> self(this);
  connect(dialog, &QDialog::finished, dialog, [self](int result) {
    if (self && result == QDialog::Accepted && self->onReset_) self->onReset_();
  });
  // Set before showing, so the guard above and confirmation() already see the dialog while it
  // opens.
  confirm_ = dialog;
  showInWindowDialog(this, dialog, look_, true);
}

}  // namespace tellwick::workspace

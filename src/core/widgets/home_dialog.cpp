/*
 * Builds the common frame that home dialogs fill in, and a small text editor for use inside them.
 * The constructor stacks a title, a stretchable body and an action row; the add functions then
 * append labels to the body and buttons to the row in call order. Colours and fonts come from the
 * dialog's own copy of the theme. Tab movement is worked out here from the window's focus ring,
 * while the editor reports its wanted height to the layout and turns Enter into a signal.
 */
#include "core/widgets/home_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {


// Visibility is judged relative to the window, so a field on a hidden part of the dialog is
// skipped even if it was never hidden itself.
bool isFocusable(const QWidget* w) {
  return w->isVisibleTo(w->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

}  // namespace

HomeDialog::HomeDialog(const ThemeData& theme, QWidget* parent) : QDialog(parent), theme_(theme) {
  // paintEvent draws the panel, so whatever lies outside its shape must stay see-through instead
  // of being filled by the widget.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 20);
  outer->setSpacing(16);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(homeFont(theme_.textTheme.headlineSmall));
  setForeground(title_, resolvedScheme(theme_).onSurface);
  outer->addWidget(title_);
  body_ = new QVBoxLayout;
  body_->setSpacing(8);
  outer->addLayout(body_, 1);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(8);
  // The stretch comes first and takes the spare width, which pushes the buttons added later to the
  // end of the row.
  actions_->addStretch(1);
  outer->addLayout(actions_);
}

void HomeDialog::setTitle(const QString& title) {
  title_->setText(title);
  setWindowTitle(title);
  setAccessibleName(title);
}

QPushButton* HomeDialog::addButton(const QString& text, const char* variant, QSize minSize) {
  auto* button = new QPushButton(buttonLabel(text), this);
  button->setProperty(kButtonVariantProperty, QString::fromLatin1(variant));
  // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a line edit
  // would then press one of them.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setMinimumSize(minSize);
  button->setCursor(Qt::PointingHandCursor);
  actions_->addWidget(button);
  return button;
}

QPushButton* HomeDialog::addTextButton(const QString& text, QSize minSize) { return addButton(text, "text", minSize); }

QPushButton* HomeDialog::addFilledButton(const QString& text, QSize minSize) {
  return addButton(text, "filled", minSize);
}

QPushButton* HomeDialog::addDestructiveButton(const QString& text, QSize minSize) {
  QPushButton* button = addButton(text, "text", minSize);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssColor(resolvedScheme(theme_).error)));
  return button;
}

QList<QPushButton*> HomeDialog::actionButtons() const {
  QList<QPushButton*> buttons;
  for (int i = 0; i < actions_->count(); ++i) {
    // The leading stretch is a layout item without a widget; the cast gives null for it, so only
    // buttons are listed.
    if (auto* b = qobject_cast<QPushButton*>(actions_->itemAt(i)->widget())) buttons << b;
  }
  return buttons;
}

QLabel* HomeDialog::addFieldLabel(const QString& text, QVBoxLayout* into) {
  auto* label = new QLabel(text, this);
  label->setTextFormat(Qt::PlainText);
  label->setFont(homeFont(theme_.textTheme.labelMedium, 600));
  setForeground(label, resolvedScheme(theme_).onSurfaceVariant);
  (into ? into : body_)->addWidget(label);
  return label;
}

void HomeDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintDialogPanel(painter, QRectF(rect()), theme_);
}

// Walks the window's whole focus ring once, starting and ending at the dialog, and keeps only its
// own focusable descendants. With three of them, Shift+Tab on the first gives (0 - 1 + 3) % 3 = 2,
// the last. If focus is on none of them, Tab takes the first and Shift+Tab the last.
bool HomeDialog::focusNextPrevChild(bool next) {
  QList<QWidget*> chain;
  QWidget* w = this;
  do {
    w = w->nextInFocusChain();
    if (w != this && isAncestorOf(w) && isFocusable(w)) chain << w;
  } while (w != this && w != nullptr);
  if (chain.isEmpty()) return false;
  const int at = chain.indexOf(focusWidget());
  const int n = static_cast<int>(chain.size());
  const int target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : -1) + n) % n;
  chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}


DoneTextEdit::DoneTextEdit(int minLines, int maxLines, bool enterIsDone, QWidget* parent)
    : QPlainTextEdit(parent), minLines_(minLines), maxLines_(maxLines), enterIsDone_(enterIsDone) {
  // Without this the editor would insert a tab character, and the key would never move the focus.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Asks the layout to read sizeHint again, so the field grows and shrinks with its text.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
}

// Two lines at a spacing of 20, a document margin of 4 and no contents margins give 40 + 8 + 18 =
// 66 pixels.
int DoneTextEdit::linesHeight(int lines) const {
  const int line = fontMetrics().lineSpacing();
  const QMargins m = contentsMargins();
  return lines * line + static_cast<int>(document()->documentMargin() * 2) + m.top() + m.bottom() + 18;
}

QSize DoneTextEdit::sizeHint() const {
  // A plain text edit's document layout measures its height in lines, not pixels, and counts
  // wrapped ones. The clamp needs minLines_ to be no greater than maxLines_.
  const int lines = std::clamp(static_cast<int>(document()->documentLayout()->documentSize().height()), minLines_,
                               maxLines_);
  return {240, linesHeight(lines)};
}

QSize DoneTextEdit::minimumSizeHint() const { return {120, linesHeight(minLines_)}; }

void DoneTextEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Shift+Enter also finishes the field; with Control or Meta held the key goes on to the editor.
  if (enter && enterIsDone_ && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    event->accept();
    emit done();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

}  // namespace tellwick::projects

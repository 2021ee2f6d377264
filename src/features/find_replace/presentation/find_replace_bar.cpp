/*
 * Shows the find state and turns input into events for the bloc. Typing, clicks and keys add
 * events; the states that come back through the stream go to render, which sets the labels, chips,
 * buttons and the replace row. The bar does not change the search state itself: a chip or the
 * replace row settles on what the next state says. The replace text is the exception, living only
 * in its field until a replace button sends it along. Showing or hiding the replace row also
 * animates the height of the bar.
 */
#include "features/find_replace/presentation/find_replace_bar.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "core/widgets/icon_button.h"
#include "features/find_replace/bloc/find_replace_bloc.h"

namespace tellwick::find_replace {

namespace {

constexpr int kFieldHeight = 32;
constexpr int kRowGap = 6;
constexpr int kElevation = 4;

// "Aa" and "W": a small label in a box with corners of radius 4, filled while on.
class FindToggleChip final : public QAbstractButton {
 public:
  FindToggleChip(const QString& label, const QString& tooltip, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), theme_(theme) {
    setText(label);
    setToolTip(tooltip);
    // The label alone says little when read aloud, so the tooltip serves as the accessible name.
    setAccessibleName(tooltip);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not focused by a click, so the keys stay in the field being typed in.
    setFocusPolicy(Qt::TabFocus);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
  }
  // Measured in bold, the weight used while checked, so the chip keeps its size when it is
  // toggled. A label 18 wide gives 18 + 12 + 2 = 32.
  QSize sizeHint() const override {
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics metrics(bold);
    // 6 across and 4 down inside, plus the 1 px border.
    return {metrics.horizontalAdvance(text()) + 14, metrics.height() + 10};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half pixel inset puts the border on whole pixels
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const ColorScheme& colors = theme_.colorScheme;
    QFont label = font();
    if (isChecked()) {
      painter.setBrush(colors.primaryContainer);
      painter.setPen(QPen(colors.primary, 1));
      label.setWeight(QFont::Bold);
    } else {
      QColor outline = colors.outline;
      outline.setAlphaF(outline.alphaF() * 0.5F);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(outline, 1));
      label.setWeight(QFont::Normal);
    }
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(label);
    painter.setPen(isChecked() ? colors.onPrimaryContainer : colors.onSurfaceVariant);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
      painter.setPen(QPen(colors.primary, 2));
      painter.setBrush(Qt::NoBrush);
      // Drawn last, over the border: a 2 px pen on a path 1 px in covers the outer two pixels.
      painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
  }

 private:
  ThemeData theme_;
};

IconButton* findCompactButton(const QString& icon, const QString& tooltip, int iconSize, const ThemeData& theme,
                              QWidget* parent) {
  auto* button = new IconButton(icon, false, tooltip, theme, parent);
  button->setFixedSize(32, 32);
  button->setIconSize(iconSize);
  return button;
}

QLineEdit* findDenseField(const QString& hint, const QString& name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(hint);
  // The placeholder disappears once something is typed; the accessible name stays.
  field->setAccessibleName(hint);
  field->setFixedHeight(kFieldHeight);
  field->setClearButtonEnabled(false);
  return field;
}

}  // namespace

// The bar keeps a reference to the bloc, which has to outlive it. The order inside matters: the
// widgets and the height animation must exist before the first render, which uses them all.
FindReplaceBar::FindReplaceBar(FindReplaceBloc& bloc, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), bloc_(bloc), theme_(theme) {
  setObjectName(QStringLiteral("findReplaceBar"));
  // Without this the window colour set in the palette below would not be painted behind the row.
  setAutoFillBackground(true);
  QPalette surface = palette();
  surface.setColor(QPalette::Window, theme_.colorScheme.surfaceContainerHighest);
  setPalette(surface);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  // An elevation of 4 gives a blur of 12 and an offset of 2 downwards.
  shadow->setBlurRadius(kElevation * 3);
  shadow->setOffset(0, kElevation / 2.0);
  QColor shadowColor = theme_.colorScheme.shadow;
  shadowColor.setAlphaF(0.25F);
  shadow->setColor(shadowColor);
  setGraphicsEffect(shadow);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 6, 8, 6);
  column->setSpacing(kRowGap);

  auto* findRow = new QHBoxLayout;
  findRow->setSpacing(4);
  replaceToggle_ = findCompactButton(QStringLiteral("keyboard_arrow_right"), QStringLiteral("Show Replace"), 20, theme_, this);
  replaceToggle_->setObjectName(QStringLiteral("findReplaceToggle"));
  findRow->addWidget(replaceToggle_);
  findField_ = findDenseField(QStringLiteral("Find"), QStringLiteral("findField"), this);
  findRow->addWidget(findField_, 1);
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName(QStringLiteral("findCountLabel"));
  countLabel_->setTextFormat(Qt::PlainText);
  // A fixed width keeps the find field from changing size as the count grows or empties.
  countLabel_->setFixedWidth(70);
  countLabel_->setAlignment(Qt::AlignCenter);
  findRow->addWidget(countLabel_);
  previous_ = findCompactButton(QStringLiteral("keyboard_arrow_up"), QStringLiteral("Previous Match (Shift+Enter)"), 20, theme_, this);
  previous_->setObjectName(QStringLiteral("findPrevious"));
  findRow->addWidget(previous_);
  next_ = findCompactButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Next Match (Enter)"), 20, theme_, this);
  next_->setObjectName(QStringLiteral("findNext"));
  findRow->addWidget(next_);
  caseChip_ = new FindToggleChip(QStringLiteral("Aa"), QStringLiteral("Case Sensitive"), theme_, this);
  caseChip_->setObjectName(QStringLiteral("findCaseChip"));
  findRow->addWidget(caseChip_);
  wholeWordChip_ = new FindToggleChip(QStringLiteral("W"), QStringLiteral("Whole Word"), theme_, this);
  wholeWordChip_->setObjectName(QStringLiteral("findWholeWordChip"));
  findRow->addWidget(wholeWordChip_);
  close_ = findCompactButton(QStringLiteral("close"), QStringLiteral("Close (Escape)"), 18, theme_, this);
  close_->setObjectName(QStringLiteral("findClose"));
  findRow->addWidget(close_);
  column->addLayout(findRow);

  replaceRow_ = new QWidget(this);
  replaceRow_->setObjectName(QStringLiteral("replaceRow"));
  auto* replaceLayout = new QHBoxLayout(replaceRow_);
  replaceLayout->setContentsMargins(0, 0, 0, 0);
  replaceLayout->setSpacing(4);
  // Lined up under the find field, and clear of the toggles at the end.
  replaceLayout->addSpacing(32);
  replaceField_ = findDenseField(QStringLiteral("Replace"), QStringLiteral("replaceField"), replaceRow_);
  replaceLayout->addWidget(replaceField_, 1);
  replaceButton_ = new QPushButton(QStringLiteral("Replace"), replaceRow_);
  replaceButton_->setObjectName(QStringLiteral("replaceOne"));
  replaceLayout->addWidget(replaceButton_);
  replaceAllButton_ = new QPushButton(QStringLiteral("All"), replaceRow_);
  replaceAllButton_->setObjectName(QStringLiteral("replaceAll"));
  replaceLayout->addWidget(replaceAllButton_);
  replaceLayout->addSpacing(36);
  column->addWidget(replaceRow_);
  replaceRow_->hide();

  // Tab goes from the find field straight to the replace field.
  setTabOrder(findField_, replaceField_);
  setTabOrder(replaceField_, replaceButton_);
  setTabOrder(replaceButton_, replaceAllButton_);
  // Both fields share one filter, so Enter, F3, Escape and Ctrl+H act the same in either.
  for (QLineEdit* field : {findField_, replaceField_}) field->installEventFilter(this);
  // Goes one way only: render does not write the query back into the field, so a state cannot set
  // off another query event or move the cursor.
  connect(findField_, &QLineEdit::textChanged, this, [this](const QString& text) { bloc_.add(QueryChanged(text)); });
  // The key filter takes Enter before the field could submit; a submit from
  // anywhere else (an input method, assistive technology) still steps once.
  connect(findField_, &QLineEdit::returnPressed, this, [this] { step(true); });
  connect(replaceToggle_, &QAbstractButton::clicked, this, [this] { bloc_.add(ReplaceModeToggled()); });
  connect(previous_, &QAbstractButton::clicked, this, [this] { step(false); });
  connect(next_, &QAbstractButton::clicked, this, [this] { step(true); });
  // Listens to clicked rather than toggled: setChecked in render emits toggled too, and would send
  // the state back as a new event.
  connect(caseChip_, &QAbstractButton::clicked, this, [this] { bloc_.add(CaseSensitiveToggled()); });
  connect(wholeWordChip_, &QAbstractButton::clicked, this, [this] { bloc_.add(WholeWordToggled()); });
  connect(close_, &QAbstractButton::clicked, this, [this] { bloc_.add(FindClosed()); });
  // The replace text is read when a button is pressed, as typed.
  connect(replaceButton_, &QPushButton::clicked, this,
          [this] { bloc_.add(ReplaceCurrentRequested(replaceField_->text())); });
  connect(replaceAllButton_, &QPushButton::clicked, this,
          [this] { bloc_.add(ReplaceAllRequested(replaceField_->text())); });

  heightAnimation_ = new QVariantAnimation(this);
  heightAnimation_->setDuration(kAnimationMs);
  heightAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  // Each animation step fixes the height, so the surrounding layout follows the bar as it grows or
  // shrinks.
  connect(heightAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setFixedHeight(value.toInt()); });

  // Renders the current state at once instead of waiting for the stream, which also gives the bar
  // its first height without animation.
  render(bloc_.state());
  subscription_ = bloc_.stream().listen([this](const FindReplaceState& state) { render(state); });
  // After the first frame the keys go to the find field.
  QTimer::singleShot(0, this, [this] { focusFindField(); });
}

FindReplaceBar::~FindReplaceBar() = default;

QAbstractButton* FindReplaceBar::replaceToggle() const { return replaceToggle_; }
QAbstractButton* FindReplaceBar::previousButton() const { return previous_; }
QAbstractButton* FindReplaceBar::nextButton() const { return next_; }
QAbstractButton* FindReplaceBar::closeButton() const { return close_; }

void FindReplaceBar::focusFindField() {
  findField_->setFocus(Qt::ShortcutFocusReason);
  // With the old query selected, typing replaces it.
  findField_->selectAll();
}

void FindReplaceBar::step(bool forward) {
  // Emitted before the event is added, so directly connected listeners hear of the step before the
  // bloc is asked for it.
  emit matchStepRequested(forward);
  if (forward) {
    bloc_.add(NextMatchRequested());
  } else {
    bloc_.add(PreviousMatchRequested());
  }
}

// Qt may send a key first as a ShortcutOverride and then as a KeyPress. Accepting the first keeps
// shortcuts from taking the key; the action waits for the second, so one press acts once.
// Returning true keeps the key from the field, returning false lets the field handle it as usual.
bool FindReplaceBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != findField_ && watched != replaceField_) return QWidget::eventFilter(watched, event);
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Ctrl+H opens the replace row from the bar as from the page.
  if (key->key() == Qt::Key_H && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    event->accept();
    if (event->type() == QEvent::KeyPress) {
      // The event is a toggle, so it is sent only while the row is closed; pressing Ctrl+H again
      // just returns to the replace field.
      if (!bloc_.state().replaceMode) bloc_.add(ReplaceModeToggled());
      replaceField_->setFocus(Qt::ShortcutFocusReason);
      replaceField_->selectAll();
    }
    return true;
  }
  // F3 steps like Enter. This holds in the replace field too, where Enter moves to another match
  // and replaces nothing.
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F3;
  if (key->key() != Qt::Key_Escape && !enter) return false;
  // The fields keep these keys from any shortcut of the window or the screen.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (key->key() == Qt::Key_Escape) {
    bloc_.add(FindClosed());
  } else {
    // Shift alone decides the direction; other modifiers are not looked at.
    step(!key->modifiers().testFlag(Qt::ShiftModifier));
  }
  // Swallowing Enter here also keeps returnPressed from firing, which would step a second time.
  return true;
}

void FindReplaceBar::render(const FindReplaceState& state) {
  replaceToggle_->setIconName(state.replaceMode ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_right"));
  replaceToggle_->setTooltipText(state.replaceMode ? QStringLiteral("Hide Replace") : QStringLiteral("Show Replace"));
  const bool hasQuery = !state.query.isEmpty();
  const bool any = !state.matches.isEmpty();
  // Without a query the label is empty, so a count appears only for an actual search.
  countLabel_->setText(hasQuery ? state.matchCountLabel() : QString());
  QPalette labelPalette = countLabel_->palette();
  labelPalette.setColor(QPalette::WindowText,
                        hasQuery && !any ? theme_.colorScheme.error : theme_.colorScheme.onSurfaceVariant);
  countLabel_->setPalette(labelPalette);
  previous_->setEnabled(any);
  next_->setEnabled(any);
  // A click has already flipped the chip by itself; this brings it back in line with the state.
  caseChip_->setChecked(state.caseSensitive);
  wholeWordChip_->setChecked(state.wholeWord);
  // Replacing one needs an active match, while replacing all needs only a list that is not empty.
  replaceButton_->setEnabled(state.activeMatch() != nullptr);
  replaceAllButton_->setEnabled(any);
  // Compares the row as it stands with the state: hidden while replace mode is on, or shown while
  // it is off, counts as a change. isHidden reads the row's own flag, whereas isVisible would also
  // be false while the bar itself is not on screen.
  const bool rowChanged = replaceRow_->isHidden() == state.replaceMode && rendered_;
  // Has to come before the height is worked out, since a hidden row takes no room in the layout.
  replaceRow_->setVisible(state.replaceMode);
  if (!rendered_ || rowChanged) animateHeight();
  // Set last, because animateHeight reads it to tell the first render from later ones.
  rendered_ = true;
}

void FindReplaceBar::animateHeight() {
  // Brings the layout up to date, so the size hint counts the row just shown or hidden. With
  // nothing taller than 32 in a row, one row gives 6 + 32 + 6 = 44 and two give 44 + 6 + 32 = 82.
  layout()->activate();
  const int target = layout()->sizeHint().height();
  heightAnimation_->stop();
  if (!rendered_) {
    setFixedHeight(target);
    return;
  }
  // Starts from the present height, so a toggle halfway through an animation turns round from
  // there without a jump.
  heightAnimation_->setStartValue(height());
  heightAnimation_->setEndValue(target);
  heightAnimation_->start();
}

}  // namespace tellwick::find_replace

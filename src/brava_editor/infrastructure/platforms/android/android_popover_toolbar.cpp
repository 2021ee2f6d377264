/*
 * Draws the Android text editing toolbar: a rounded card with a row of text buttons, where those
 * that do not fit move to a column behind an overflow button. Changes to the buttons, the side,
 * the font or the open state go through AndroidPopoverToolbar::relayout, which asks
 * ToolbarItemsLayout::compute for the rectangles and places the child buttons. The card is painted
 * behind them from shownCardRect, which runs between the old and new rectangles while the overflow
 * opens or closes. AndroidTextEditingFloatingToolbar wraps this, turns its actions into buttons
 * and picks the dark or light scheme from the palette.
 */
#include "brava_editor/infrastructure/platforms/android/android_popover_toolbar.h"

#include <QEasingCurve>
#include <QEvent>
#include <QRegion>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "brava_editor/infrastructure/clock_animation.h"
#include "brava_editor/presentation/repeating_timer.h"

namespace tellwick::editor {

FloatingToolbarScheme FloatingToolbarScheme::light() { return {Qt::white, Qt::black, QColor::fromRgba(0xFFE2E2EA)}; }
FloatingToolbarScheme FloatingToolbarScheme::dark() { return {QColor::fromRgba(0xFF121212), Qt::white, QColor::fromRgba(0xFF33343A)}; }

ToolbarTextButton::ToolbarTextButton(const QString& label, double leadingPadding, double trailingPadding, QWidget* parent)
    : QAbstractButton(parent), leading_(leadingPadding), trailing_(trailingPadding) {
  setText(label);
  setAccessibleName(label);
  // The editor keeps the keyboard focus.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

QSize ToolbarTextButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  const double width = leading_ + metrics.horizontalAdvance(text()) + trailing_;
  return {static_cast<int>(std::ceil(width)), std::max(44, static_cast<int>(std::ceil(metrics.height())) + 16)};
}

void ToolbarTextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (isDown()) painter.fillRect(rect(), QColor(0, 0, 0, 0x1F));
  painter.setPen(textColor);
  // Centred in what the paddings leave.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Leading and trailing swap sides in right-to-left: paddings of 14.5 and 9.5 in a button 80 wide
  // leave 14.5 to 70.5, or 9.5 to 65.5 when mirrored.
  const QRectF area = QRectF(rect()).adjusted(rtl ? trailing_ : leading_, 0, -(rtl ? leading_ : trailing_), 0);
  painter.drawText(area, Qt::AlignCenter, text());
}

ToolbarOverflowButton::ToolbarOverflowButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Goes through the setter so that the tooltip and accessible name are there from the start.
  setOpen(false);
}

// Changes only the button's look and name; opening the menu itself is up to the toolbar that owns
// it.
void ToolbarOverflowButton::setOpen(bool open) {
  open_ = open;
  const QString name = open ? QStringLiteral("Back") : QStringLiteral("More");
  setToolTip(name);
  setAccessibleName(name);
  update();
}

void ToolbarOverflowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  if (!open_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(iconColor);
    for (int i = -1; i <= 1; ++i) painter.drawEllipse(c + QPointF(0, 6 * i), 2, 2);
    return;
  }
  painter.setPen(QPen(iconColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Mirrors the back arrow, which points left in left-to-right and right in right-to-left.
  const double s = layoutDirection() == Qt::RightToLeft ? -1 : 1;
  painter.drawLine(c + QPointF(-7 * s, 0), c + QPointF(7 * s, 0));
  painter.drawLine(c + QPointF(-7 * s, 0), c + QPointF(-1 * s, -6));
  painter.drawLine(c + QPointF(-7 * s, 0), c + QPointF(-1 * s, 6));
}

// Index 0 is the overflow button and the rest are the items in order. lastIndexThatFits of -1
// means that the items fit in one row. Closed, the result is a row of the items up to that index;
// open, a column of those after it.
ToolbarItemsLayout ToolbarItemsLayout::compute(const std::vector<QSizeF>& childSizes, double maxWidth, bool isAbove,
                                               bool overflowOpen, Qt::LayoutDirection direction) {
  ToolbarItemsLayout out;
  const std::size_t n = childSizes.size();
  out.painted.assign(n, false);
  out.rects.assign(n, QRectF());
  if (n == 0) return out;
  std::vector<QSizeF> sizes(n);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Closed, measuring stops after the first item that does not fit; the sizes after it stay
    // empty.
    if (!overflowOpen && out.lastIndexThatFits != -1) break;
    sizes[i] = childSizes[i];
    if (!overflowOpen) sizes[i].setHeight(std::min(sizes[i].height(), kClosedMaxHeight));
    sizes[i].setWidth(std::min(sizes[i].width(), maxWidth));
    sum += sizes[i].width();
    // The sum includes the overflow button, so its room is reserved from the outset. Widths 48,
    // 60, 60 and 80 in 190 add up to 248 at index 3, which makes 2 the last that fits.
    if (sum > maxWidth && out.lastIndexThatFits == -1) out.lastIndexThatFits = static_cast<int>(i) - 1;
  }
  // Only the last button is out, and all fit without the overflow button.
  if (out.lastIndexThatFits == static_cast<int>(n) - 2 && sum - sizes[0].width() <= maxWidth) out.lastIndexThatFits = -1;
  const int last = out.lastIndexThatFits;
  // The overflow button shows only when something is left out of the row.
  out.painted[0] = last != -1;
  for (std::size_t i = 1; i < n; ++i) out.painted[i] = last == -1 || ((static_cast<int>(i) > last) == overflowOpen);
  // Buttons not measured while closed are never painted then.
  if (!overflowOpen) {
    for (std::size_t i = 1; i < n; ++i) {
      if (sizes[i].isEmpty() && !childSizes[i].isEmpty()) out.painted[i] = false;
    }
  } else {
    // The column takes the full sizes again, without the limits of the closed row.
    for (std::size_t i = 0; i < n; ++i) sizes[i] = childSizes[i];
  }
  if (!overflowOpen) {
    double width = 0, height = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!out.painted[i]) continue;
      width += sizes[i].width();
      height = std::max(height, sizes[i].height());
    }
    // Items run from the leading edge with the overflow button last. For items of 60 and 60 and a
    // button of 48, left-to-right puts them at 0, 60 and 120; right-to-left puts the items at 108
    // and 48 and the button at 0.
    if (direction == Qt::LeftToRight) {
      double x = 0;
      for (std::size_t i = 1; i < n; ++i) {
        if (!out.painted[i]) continue;
        out.rects[i] = QRectF(QPointF(x, 0), sizes[i]);
        x += sizes[i].width();
      }
      if (out.painted[0]) out.rects[0] = QRectF(QPointF(x, 0), sizes[0]);
    } else {
      if (out.painted[0]) out.rects[0] = QRectF(QPointF(0, 0), sizes[0]);
      double x = width;
      for (std::size_t i = 1; i < n; ++i) {
        if (!out.painted[i]) continue;
        x -= sizes[i].width();
        out.rects[i] = QRectF(QPointF(x, 0), sizes[i]);
      }
    }
    out.size = QSizeF(width, height);
    return out;
  }
  double widest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (out.painted[i]) widest = std::max(widest, sizes[i].width());
  }
  const double menuWidth = widest + kMenuExtraWidth;
  double y = 0;
  // Called either before or after the items, at the running y, so the button heads the column or,
  // when isAbove, closes it. It keeps its own width and is not stretched.
  auto placeOverflow = [&] {
    if (!out.painted[0]) return;
    out.rects[0] = QRectF(QPointF(0, y), sizes[0]);
    y += sizes[0].height();
  };
  if (!isAbove) placeOverflow();
  for (std::size_t i = 1; i < n; ++i) {
    if (!out.painted[i]) continue;
    // Stretched to the menu's width.
    out.rects[i] = QRectF(QPointF(0, y), QSizeF(menuWidth, sizes[i].height()));
    y += sizes[i].height();
  }
  if (isAbove) placeOverflow();
  out.size = QSizeF(menuWidth, y);
  return out;
}

// The overflow button is created in the initialiser list because relayout() measures it, even with
// no items.
AndroidPopoverToolbar::AndroidPopoverToolbar(QWidget* parent) : QWidget(parent), overflow_(new ToolbarOverflowButton(this)) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  connect(overflow_, &QAbstractButton::clicked, this, [this] { setOverflowOpen(!open_); });
  setAnimationClock(nullptr, nullptr, nullptr);
  relayout();
}

AndroidPopoverToolbar::~AndroidPopoverToolbar() = default;

// Replaces both animations, so one that is running is dropped. They are put at their end, the
// state of rest, before onChange is attached, so that this jump cannot call back into the toolbar.
void AndroidPopoverToolbar::setAnimationClock(GestureClock* clock, std::unique_ptr<RepeatingTimer> sizeTicker,
                                              std::unique_ptr<RepeatingTimer> surfaceTicker) {
  sizeChange_ = std::make_unique<ClockAnimation>(kSizeChangeMs, kSizeChangeMs, clock, std::move(sizeTicker));
  sizeChange_->jumpTo(1);
  sizeChange_->onChange = [this] { sizeChangeStep(); };
  surfaceChange_ = std::make_unique<ClockAnimation>(kSurfaceChangeMs, kSurfaceChangeMs, clock, std::move(surfaceTicker));
  surfaceChange_->jumpTo(1);
  surfaceChange_->onChange = [this] { update(); };
}

// Mixes channel by channel while the scheme fades: a quarter of the way from 255 to 18 gives
// 195.75, rounded to 196. At rest it is the scheme's own colour.
QColor AndroidPopoverToolbar::shownContainerColor() const {
  const QColor to = (dark_ ? FloatingToolbarScheme::dark() : FloatingToolbarScheme::light()).container;
  if (!surfaceChange_ || !surfaceChange_->isAnimating()) return to;
  const double t = surfaceChange_->value();
  auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(mix(surfaceFrom_.red(), to.red()), mix(surfaceFrom_.green(), to.green()),
                mix(surfaceFrom_.blue(), to.blue()), mix(surfaceFrom_.alpha(), to.alpha()));
}

bool AndroidPopoverToolbar::isChangingSize() const { return sizeChange_ && sizeChange_->isAnimating(); }

// Moves the four edges separately along an ease-out curve: at half time the curve is at 0.875, so
// a bottom edge going from 44 to 200 is at 180.5.
QRectF AndroidPopoverToolbar::shownCardRect() const {
  if (!isChangingSize()) return itemsRect_;
  const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(sizeChange_->value());
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QRectF(QPointF(mix(changedFrom_.left(), itemsRect_.left()), mix(changedFrom_.top(), itemsRect_.top())),
                QPointF(mix(changedFrom_.right(), itemsRect_.right()), mix(changedFrom_.bottom(), itemsRect_.bottom())));
}

// Runs at each step of the size animation and once by hand at its start. The buttons are child
// widgets that painting the card cannot clip, hence the mask.
void AndroidPopoverToolbar::sizeChangeStep() {
  if (isChangingSize()) {
    // The items outside the card as it stands are not drawn yet (or any more).
    const QRectF card = shownCardRect();
    const double radius = std::min(kCornerRadius, card.height() / 2);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  } else {
    clearMask();
    // The widget was kept tall enough for both card sizes; at the end it shrinks to the items.
    resize(width(), static_cast<int>(std::ceil(itemsRect_.bottom())));
  }
  update();
}

std::vector<QString> AndroidPopoverToolbar::labels() const {
  std::vector<QString> out;
  for (const ToolbarTextButton* b : buttons_) out.push_back(b->text());
  return out;
}

// The toolbar takes the buttons over as children and disposes of those no longer in the list. The
// old labels are read first, as the comparison below needs them after buttons_ is replaced.
void AndroidPopoverToolbar::setButtons(const std::vector<ToolbarTextButton*>& buttons) {
  std::vector<QString> before = labels();
  for (ToolbarTextButton* old : buttons_) {
    // Deletion waits for the event loop, because a button's own click may be what led here.
    if (std::find(buttons.begin(), buttons.end(), old) == buttons.end()) old->deleteLater();
  }
  buttons_ = buttons;
  const FloatingToolbarScheme scheme = dark_ ? FloatingToolbarScheme::dark() : FloatingToolbarScheme::light();
  for (ToolbarTextButton* b : buttons_) {
    b->setParent(this);
    b->textColor = scheme.onSurface;
  }
  // Compared by label, not by object: rebuilt buttons with the same texts keep the overflow menu
  // open and the closed width as it was.
  if (labels() != before) {
    // Another set of buttons starts over.
    open_ = false;
    overflow_->setOpen(false);
    closedWidth_.reset();
  }
  relayout();
}

void AndroidPopoverToolbar::setAbove(bool above) {
  // Skips a needless layout when the side is unchanged.
  if (above_ == above) return;
  above_ = above;
  relayout();
}

void AndroidPopoverToolbar::setOverflowOpen(bool open) {
  if (open_ == open) return;
  // Taken before relayout() overwrites itemsRect_. During a running animation this is the card as
  // it stands, so a quick second toggle continues from there.
  const QRectF before = shownCardRect();
  const double widthBefore = width();
  open_ = open;
  overflow_->setOpen(open);
  relayout();
  // From the card's last size to its new one, its trailing edge in place.
  changedFrom_ = layoutDirection() == Qt::LeftToRight ? before.translated(width() - widthBefore, 0) : before;
  if (changedFrom_ == itemsRect_) return;
  sizeChange_->jumpTo(0);
  sizeChange_->forward();
  // As tall as the taller of the two cards, or a closing menu would be cut off at once.
  resize(width(), static_cast<int>(std::ceil(std::max(itemsRect_.bottom(), changedFrom_.bottom()))));
  // Sets the mask now, without waiting for the first tick.
  sizeChangeStep();
}

void AndroidPopoverToolbar::setDark(bool dark) {
  if (dark != dark_ && surfaceChange_ && isVisible()) {
    // Read before dark_ changes, since shownContainerColor() takes its target from dark_. A change
    // in mid-fade starts from the mixed colour.
    surfaceFrom_ = shownContainerColor();
    dark_ = dark;
    surfaceChange_->jumpTo(0);
    surfaceChange_->forward();
  }
  dark_ = dark;
  const FloatingToolbarScheme scheme = dark ? FloatingToolbarScheme::dark() : FloatingToolbarScheme::light();
  // Text and icon colours switch at once; only the card's colour fades, and only on a visible
  // toolbar.
  for (ToolbarTextButton* b : buttons_) b->textColor = scheme.onSurface;
  overflow_->iconColor = scheme.onSurface;
  update();
}

// Computes the layout and applies it to the child buttons and to the widget's own size. Anything
// that alters labels, font, direction, side or open state has to end here.
void AndroidPopoverToolbar::relayout() {
  std::vector<QSizeF> sizes{QSizeF(overflow_->sizeHint())};
  for (const ToolbarTextButton* b : buttons_) sizes.emplace_back(b->sizeHint());
  // Without a set maximum the window's width is the limit; a toolbar that is its own window gets a
  // figure large enough not to bind.
  double available = maxWidth.value_or(window() && window() != this ? window()->width() : 100000);
  const Qt::LayoutDirection direction = layoutDirection();
  layout_ = ToolbarItemsLayout::compute(sizes, available, above_, open_, direction);
  // The trailing edge stays where the closed row had it.
  const double childWidth = layout_.size.width();
  // The first closed width is remembered until the labels change. With a row of 300 and a menu of
  // 180, left-to-right places the menu at x 120, so its right edge stays at 300.
  if (!open_ && !closedWidth_) closedWidth_ = childWidth;
  const double own = (!closedWidth_ || childWidth > *closedWidth_) ? childWidth : *closedWidth_;
  const double childX = direction == Qt::LeftToRight ? own - childWidth : 0;
  itemsRect_ = QRectF(QPointF(childX, 0), layout_.size);
  for (std::size_t i = 0; i < layout_.painted.size(); ++i) {
    // The layout counts the overflow button as 0, so item i is buttons_[i - 1].
    QAbstractButton* child = i == 0 ? static_cast<QAbstractButton*>(overflow_) : buttons_[i - 1];
    child->setVisible(layout_.painted[i]);
    // Rounded outwards to whole pixels, so a fractional width does not cut a label.
    if (layout_.painted[i]) child->setGeometry(layout_.rects[i].translated(childX, 0).toAlignedRect());
  }
  resize(static_cast<int>(std::ceil(own)), static_cast<int>(std::ceil(layout_.size.height())));
  update();
}

void AndroidPopoverToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = shownCardRect();
  // Half the height at most, so a low card gets round ends.
  const double radius = std::min(kCornerRadius, card.height() / 2);
  // Elevation 1: a faint edge below the card.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 0x30));
  painter.drawRoundedRect(card.translated(0, 1), radius, radius);
  painter.setBrush(shownContainerColor());
  painter.drawRoundedRect(card, radius, radius);
}

// Font and direction both enter the layout, through the size hints and the mirrored order.
void AndroidPopoverToolbar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) relayout();
}

AndroidTextEditingFloatingToolbar::AndroidTextEditingFloatingToolbar(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), toolbar_(new AndroidPopoverToolbar(this)) {
  setObjectName(QStringLiteral("document_mobile_toolbar"));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  // The scheme by the brightness around it, now and at every palette change.
  toolbar_->setDark(palette().color(QPalette::Window).lightness() < 128);
  rebuild();
}

void AndroidTextEditingFloatingToolbar::setActions(Actions actions) {
  actions_ = std::move(actions);
  rebuild();
}

QStringList AndroidTextEditingFloatingToolbar::labels() const {
  QStringList out;
  for (const ToolbarTextButton* b : toolbar_->buttons()) out << b->text();
  return out;
}

// Cut and Copy appear only with an action; Paste and Select All are there regardless, and a click
// without an action does nothing. New buttons are made each time, and setButtons() disposes of the
// former ones.
void AndroidTextEditingFloatingToolbar::rebuild() {
  std::vector<std::pair<QString, std::function<void()>>> entries;
  if (actions_.onCut) entries.emplace_back(QStringLiteral("Cut"), actions_.onCut);
  if (actions_.onCopy) entries.emplace_back(QStringLiteral("Copy"), actions_.onCopy);
  entries.emplace_back(QStringLiteral("Paste"), actions_.onPaste);
  entries.emplace_back(QStringLiteral("Select All"), actions_.onSelectAll);
  std::vector<ToolbarTextButton*> buttons;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The outer sides of the first and last button get 14.5, the sides between neighbours 9.5.
    const double leading = i == 0 ? 14.5 : 9.5;
    const double trailing = i + 1 == entries.size() ? 14.5 : 9.5;
    auto* button = new ToolbarTextButton(entries[i].first, leading, trailing, toolbar_);
    // The action is copied into the connection, so a button does not depend on actions_ staying as
    // it was.
    connect(button, &QAbstractButton::clicked, this, [action = entries[i].second] {
      if (action) action();
    });
    buttons.push_back(button);
  }
  toolbar_->setButtons(buttons);
  // No layout manager ties the two widgets together, so the outer size is copied by hand after a
  // rebuild or a change of side.
  resize(toolbar_->size());
}

// The toolbar counts as above only if its corner is both left of and higher than the leader's: a
// corner at (40, 100) with a leader at (150, 180) does. Both must be in the parent's coordinates,
// as pos() is.
void AndroidTextEditingFloatingToolbar::followLeader(const QRectF& leaderInParent) {
  const QPointF corner = pos();
  toolbar_->setAbove(corner.x() < leaderInParent.left() && corner.y() < leaderInParent.top());
  resize(toolbar_->size());
}

void AndroidTextEditingFloatingToolbar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    toolbar_->setDark(palette().color(QPalette::Window).lightness() < 128);
  }
}

}  // namespace tellwick::editor

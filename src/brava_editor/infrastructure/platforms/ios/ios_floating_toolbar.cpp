/*
 * Builds, paints and places the bubble toolbar. IOSTextEditingFloatingToolbar makes buttons from
 * the actions it gets, sizes itself around them and draws shadow, body and arrow.
 * IosFloatingToolbarOverlay has its builder create a toolbar when the show flag turns true and
 * discards it when the flag turns false. Flag changes go through refresh(), while leader moves and
 * area resizes go straight to place(), which picks the side, aims the arrow and drives the fade.
 * Both classes rely on bubbleRect(), the widget's area without the shadow margin.
 */
#include "brava_editor/infrastructure/platforms/ios/ios_floating_toolbar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tellwick::editor {

namespace {

QFont labelFont(QFont font) {
  font.setPixelSize(IOSToolbarButton::kFontPixels);
  font.setWeight(QFont::Light);
  return font;
}

}  // namespace

IOSToolbarButton::IOSToolbarButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setAccessibleName(label);
  // Without a focus policy, a click on the button leaves the keyboard focus where it is.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setFont(labelFont(font()));
}

QSize IOSToolbarButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  const double width = 2 * kPadding + metrics.horizontalAdvance(text());
  // The width is rounded up so that a fractional text width does not clip the label, and short
  // labels still get kMinWidth.
  return {std::max(kMinWidth, static_cast<int>(std::ceil(width))), static_cast<int>(IOSTextEditingFloatingToolbar::kContentHeight)};
}

void IOSToolbarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The opacity of the bubble's own painter does not reach child widgets, so each button applies
  // it for itself. Under another kind of parent the label is drawn opaque.
  auto* bar = qobject_cast<IOSTextEditingFloatingToolbar*>(parentWidget());
  if (bar) painter.setOpacity(bar->opacity());
  // No splash: a pressed label only dims.
  QColor color = textColor;
  if (isDown()) color.setAlphaF(0.5);
  painter.setPen(color);
  painter.setFont(font());
  painter.drawText(QRectF(rect()).adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter, text());
}

IOSTextEditingFloatingToolbar::IOSTextEditingFloatingToolbar(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), shadow_(QColor(0, 0, 0, 0x40), QPointF(0, 3), kElevation, 0) {
  setObjectName(QStringLiteral("document_mobile_toolbar"));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  // Lightness runs from 0 to 255, so a window colour in the lower half selects the dark look.
  dark_ = palette().color(QPalette::Window).lightness() < 128;
  rebuild();
}

void IOSTextEditingFloatingToolbar::setActions(Actions actions) {
  actions_ = std::move(actions);
  rebuild();
}

QStringList IOSTextEditingFloatingToolbar::labels() const {
  QStringList out;
  for (const IOSToolbarButton* b : buttons_) out << b->text();
  return out;
}

void IOSTextEditingFloatingToolbar::rebuild() {
  // Deletion is deferred because new actions may be set from within a click on one of these
  // buttons, which must survive until its signal returns.
  for (IOSToolbarButton* b : buttons_) b->deleteLater();
  buttons_.clear();
  std::vector<std::pair<QString, std::function<void()>>> entries;
  if (actions_.onCut) entries.emplace_back(QStringLiteral("Cut"), actions_.onCut);
  // Copy is added even when it has no action, and its click then does nothing. Cut and Paste
  // appear only with an action.
  entries.emplace_back(QStringLiteral("Copy"), actions_.onCopy);
  if (actions_.onPaste) entries.emplace_back(QStringLiteral("Paste"), actions_.onPaste);
  for (auto& [label, action] : entries) {
    auto* button = new IOSToolbarButton(label, this);
    // The lambda keeps its own copy of the action, since entries is gone once this method returns.
    connect(button, &QAbstractButton::clicked, this, [action = action] {
      if (action) action();
    });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    buttons_.push_back(button);
  }
  // New buttons do not know the current theme yet, so it is applied again to colour their labels.
  setDark(dark_);
  relayout();
}

QSizeF IOSTextEditingFloatingToolbar::bubbleSize() const {
  double width = 0;
  for (const IOSToolbarButton* b : buttons_) width += b->sizeHint().width();
  // Even a very narrow set of buttons leaves room for two rounded corners with the arrow's base
  // between them.
  return {std::max(width, 2 * kCornerRadius + kArrowBase), kContentHeight + kArrowLength};
}

QRectF IOSTextEditingFloatingToolbar::bubbleRect() const { return QRectF(QPointF(kShadowMargin, kShadowMargin), bubbleSize()); }

void IOSTextEditingFloatingToolbar::relayout() {
  const QSizeF bubble = bubbleSize();
  // The margin on every side gives the shadow room, as painting is clipped at the widget's edge.
  resize(static_cast<int>(std::ceil(bubble.width())) + 2 * kShadowMargin, static_cast<int>(std::ceil(bubble.height())) + 2 * kShadowMargin);
  // The content sits clear of the arrow.
  double x = kShadowMargin;
  const double y = kShadowMargin + (above_ ? 0 : kArrowLength);
  for (IOSToolbarButton* b : buttons_) {
    const QSize hint = b->sizeHint();
    b->setGeometry(QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), hint.width(), hint.height()));
    x += hint.width();
  }
  update();
}

void IOSTextEditingFloatingToolbar::setArrow(bool toolbarAbove, double arrowX) {
  const QSizeF bubble = bubbleSize();
  const double lo = kCornerRadius + kArrowBase / 2;
  // arrowX counts from the bubble's left edge. The tip stays a corner radius plus half a base away
  // from both ends, so the arrow does not grow out of a rounded corner. If lo were 20 and the
  // bubble 100 wide, 5 would become 20 and 95 would become 80. At the minimum width both bounds
  // meet in the middle.
  const double x = std::clamp(arrowX, lo, std::max(lo, bubble.width() - lo));
  if (above_ == toolbarAbove && arrowX_ == x) return;
  above_ = toolbarAbove;
  arrowX_ = x;
  relayout();
}

QPainterPath IOSTextEditingFloatingToolbar::bubblePath() const {
  const QRectF bubble = bubbleRect();
  const QRectF body = above_ ? bubble.adjusted(0, 0, 0, -kArrowLength) : bubble.adjusted(0, kArrowLength, 0, 0);
  QPainterPath path;
  path.addRoundedRect(body, kCornerRadius, kCornerRadius);
  // A negative arrowX_ means that no position was set, and the tip then stands in the middle.
  const double tipX = bubble.left() + (arrowX_ < 0 ? bubble.width() / 2 : arrowX_);
  QPainterPath arrow;
  if (above_) {
    // The arrow's base starts 1 inside the body, so the two shapes overlap and unite without a
    // seam.
    arrow.moveTo(tipX - kArrowBase / 2, body.bottom() - 1);
    arrow.lineTo(tipX, bubble.bottom());
    arrow.lineTo(tipX + kArrowBase / 2, body.bottom() - 1);
  } else {
    arrow.moveTo(tipX - kArrowBase / 2, body.top() + 1);
    arrow.lineTo(tipX, bubble.top());
    arrow.lineTo(tipX + kArrowBase / 2, body.top() + 1);
  }
  arrow.closeSubpath();
  return path.united(arrow);
}

QColor IOSTextEditingFloatingToolbar::background() const { return dark_ ? QColor::fromRgba(0xFF333333) : QColor(Qt::white); }

void IOSTextEditingFloatingToolbar::setDark(bool dark) {
  dark_ = dark;
  for (IOSToolbarButton* b : buttons_) {
    b->textColor = dark ? Qt::white : Qt::black;
    b->update();
  }
  update();
}

void IOSTextEditingFloatingToolbar::setOpacity(double opacity) {
  if (opacity_ == opacity) return;
  opacity_ = opacity;
  // A faded-out toolbar lets taps through to the text.
  setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0);
  update();
  // The buttons read the bubble's opacity while painting, so they need a repaint of their own.
  for (IOSToolbarButton* b : buttons_) b->update();
}

void IOSTextEditingFloatingToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity_);
  const QRectF bubble = bubbleRect();
  const QRectF body = above_ ? bubble.adjusted(0, 0, 0, -kArrowLength) : bubble.adjusted(0, kArrowLength, 0, 0);
  // Elevation 8: a soft black shadow under the body, drawn here.
  shadow_.paint(painter, body, kCornerRadius, devicePixelRatioF());
  painter.setPen(Qt::NoPen);
  painter.setBrush(background());
  painter.drawPath(bubblePath());
  // Hairlines between the buttons.
  painter.setPen(QPen(dark_ ? QColor(255, 255, 255, 0x40) : QColor(0, 0, 0, 0x26), 1));
  // Starting at 1 puts a line at the left edge of each button but the first. The added 0.5 centres
  // the 1 px pen on a pixel column, so antialiasing does not smear it over two.
  for (std::size_t i = 1; i < buttons_.size(); ++i) {
    const double x = buttons_[i]->geometry().left() + 0.5;
    painter.drawLine(QPointF(x, body.top() + 9), QPointF(x, body.bottom() - 9));
  }
}

void IOSTextEditingFloatingToolbar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A look chosen through setDark() therefore lasts only until the next palette change.
  if (event->type() == QEvent::PaletteChange) setDark(palette().color(QPalette::Window).lightness() < 128);
}

IosFloatingToolbarOverlay::IosFloatingToolbarOverlay(QWidget* area, ValueNotifier<bool>* shouldShow, LeaderLink* focalPoint,
                                                     ToolbarBuilder builder, GestureClock* clock, std::unique_ptr<RepeatingTimer> ticker)
    : QObject(area),
      area_(area),
      shouldShow_(shouldShow),
      focalPoint_(focalPoint),
      builder_(std::move(builder)),
      fade_(kFadeMs, kFadeMs, clock, std::move(ticker)) {
  fade_.onChange = [this] { applyOpacity(); };
  if (shouldShow_) listener_ = shouldShow_->addListener([this] { refresh(); });
  if (focalPoint_) connect(focalPoint_, &LeaderLink::changed, this, [this] { place(); });
  area_->installEventFilter(this);
  // The flag may already be true when the overlay is made, and the listener would not report that.
  refresh();
}

IosFloatingToolbarOverlay::~IosFloatingToolbarOverlay() {
  if (shouldShow_ && listener_) shouldShow_->removeListener(listener_);
  if (toolbar_) delete toolbar_.data();
}

QRectF IosFloatingToolbarOverlay::boundary() const {
  if (!area_) return {};
  QRectF box = QRectF(area_->rect());
  const double inset = keyboardInset ? std::max(0.0, keyboardInset()) : 0.0;
  // An inset larger than the area leaves an empty box instead of an inverted one: 600 high with an
  // inset of 700 gives a bottom of 0.
  box.setBottom(std::max(box.top(), box.bottom() - inset));
  return box;
}

void IosFloatingToolbarOverlay::refresh() {
  if (!area_) return;
  const bool show = shouldShow_ && shouldShow_->value();
  if (!show) {
    // Often hidden from its own button's click: gone once that returns.
    if (toolbar_) {
      toolbar_->hide();
      toolbar_->deleteLater();
      toolbar_ = nullptr;
    }
    return;
  }
  // Hiding discards the toolbar, so each new showing calls the builder again and gets buttons that
  // suit the moment.
  if (!toolbar_ && builder_) {
    toolbar_ = builder_(area_, QStringLiteral("document_mobile_toolbar"), focalPoint_);
    if (toolbar_) {
      toolbar_->setObjectName(QStringLiteral("document_mobile_toolbar"));
      // The toolbar stays hidden until place() has moved it, so it does not flash at a wrong spot.
      // Clearing faded_ makes place() set the fade to its end value at once, instead of animating
      // on from the previous toolbar's state.
      toolbar_->hide();
      faded_ = false;
    }
  }
  place();
}

void IosFloatingToolbarOverlay::place() {
  if (!toolbar_ || !area_) return;
  if (!focalPoint_ || !focalPoint_->hasLeader()) {
    toolbar_->hide();
    return;
  }
  // Leaders are kept in the top-level window's coordinates.
  QRectF focal = *focalPoint_->leader();
  // This maps the window's origin into the area: an area 50 below the window's top gives -50, so a
  // focal y of 200 becomes 150.
  if (area_->window() != area_) focal.translate(area_->mapFrom(area_->window(), QPoint(0, 0)));
  const QRectF box = boundary();
  auto* bubble = qobject_cast<IOSTextEditingFloatingToolbar*>(toolbar_.data());
  const QRectF inner = bubble ? bubble->bubbleRect() : QRectF(toolbar_->rect());
  const QSizeF size = inner.size();
  // The bubble goes below when there is too little room above. Were kFlipMargin 20, a focal top of
  // 60 and a height of 50 would give -10, which lies above a box starting at 0.
  const bool below = focal.top() - size.height() - kFlipMargin < box.top();
  QPointF topLeft(focal.center().x() - size.width() / 2, below ? focal.bottom() + kGap : focal.top() - kGap - size.height());
  // If the bubble is larger than the box, the max keeps the bounds in order, and the bubble sticks
  // to the left or top edge.
  topLeft.setX(std::clamp(topLeft.x(), box.left(), std::max(box.left(), box.right() - size.width())));
  topLeft.setY(std::clamp(topLeft.y(), box.top(), std::max(box.top(), box.bottom() - size.height())));
  // The arrow is measured from the final left edge, so it still points at the focal centre after a
  // sideways push. For a centre at 30 and a width of 100, the left edge moves from -20 to 0 and
  // the arrow goes to 30 instead of 50.
  if (bubble) bubble->setArrow(!below, focal.center().x() - topLeft.x());
  // The widget starts one shadow margin before the bubble, so that margin is taken off.
  const QPointF widgetTopLeft = topLeft - inner.topLeft();
  toolbar_->move(QPoint(static_cast<int>(std::lround(widgetTopLeft.x())), static_cast<int>(std::lround(widgetTopLeft.y()))));
  // Opaque while the focal point overlaps the area, faded out while it does not.
  const bool inside = focal.intersects(box) || (focal.width() == 0 && box.contains(focal.topLeft()));
  // QRectF::intersects() is false for a rectangle without width, such as a thin caret's, which is
  // why the test above also checks its corner.
  if (!faded_) {
    faded_ = true;
    fade_.jumpTo(inside ? 1 : 0);
  } else if (inside && (fade_.value() < 1 || fade_.isAnimating())) {
    fade_.forward();
  } else if (!inside && (fade_.value() > 0 || fade_.isAnimating())) {
    fade_.reverse();
  }
  applyOpacity();
  if (toolbar_->isHidden()) toolbar_->show();
  toolbar_->raise();
}

void IosFloatingToolbarOverlay::applyOpacity() {
  if (!toolbar_) return;
  if (auto* bubble = qobject_cast<IOSTextEditingFloatingToolbar*>(toolbar_.data())) {
    bubble->setOpacity(fade_.value());
  } else {
    // A toolbar of another type has no opacity to set here, so this branch can only switch its
    // visibility.
    toolbar_->setVisible(fade_.value() > 0 && focalPoint_ && focalPoint_->hasLeader());
  }
}

bool IosFloatingToolbarOverlay::eventFilter(QObject* watched, QEvent* event) {
  // A resize moves the boundary, so the toolbar is placed again. The event is only observed and
  // still reaches the area.
  if (watched == area_ && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

}  // namespace tellwick::editor

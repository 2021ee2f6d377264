/*
 * Draws a round button with a column of labelled mini buttons that fan out above it, and animates
 * the opening, the hiding, the icon's turn and the button's opacity. Child buttons take the
 * presses but paint nothing; paintEvent draws them from progress values that four animations
 * write. Each animation step stores its value, moves the child buttons and repaints, so presses
 * and picture stay together. A press reports through the callbacks and leaves the open state
 * alone; the owner answers with setExpanded, which starts the animations. Hiding an open button
 * also collapses it.
 */
#include "features/quick_insert/presentation/quick_insert_fab.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>

#include <algorithm>

#include "core/accessibility/accessibility_utils.h"
#include "features/quick_insert/data/ttrpg_system_terminology.h"
#include "features/quick_insert/presentation/quick_insert_icons.h"

namespace tellwick::quick_insert {

namespace {

// These sizes depend on each other. The first row clears the main button by 12 px, 56 + 12 = 68;
// the row pitch leaves the same gap between minis, 40 + 12 = 52; and the right inset centres them
// over the main button, (56 - 40) / 2 = 8.
constexpr int kBoxWidth = 220;
constexpr int kMainSize = 56;
constexpr int kMiniSize = 40;
constexpr int kRowPitch = 52;
constexpr int kFirstRowBottom = 68;
constexpr int kRightInset = 8;

// Pressable and named; the owner paints it.
class FabHitButton : public QAbstractButton {
 public:
  FabHitButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(name);
    // Tab reaches the button, but a click doesn't take the keyboard focus from the widget that has
    // it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {}
  // The corners of the square geometry don't count: in the 56 px button a press at (0, 0) is 28
  // off centre both ways, and 1568 exceeds the squared radius of 784.
  bool hitButton(const QPoint& pos) const override {
    const QPointF centre = QRectF(rect()).center();
    const QPointF offset = QPointF(pos) - centre;
    const double radius = width() / 2.0;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
  }
};

void paintRaisedCircle(QPainter& painter, const QRectF& rect, const QColor& fill, double elevation,
                       const QColor& shadow) {
  painter.setPen(Qt::NoPen);
  // Three translucent discs, largest first, overlap into a shadow that darkens towards the rim. At
  // elevation 4 they reach 3, 2 and 1 px past the circle, each at alpha 0.06 and moved 2 px down.
  for (int ring = 3; ring >= 1; --ring) {
    QColor shade = shadow;
    shade.setAlphaF(0.06 * elevation / 4.0);
    const double grow = ring * elevation / 4.0;
    painter.setBrush(shade);
    painter.drawEllipse(rect.adjusted(-grow, -grow + elevation / 2, grow, grow + elevation / 2));
  }
  painter.setBrush(fill);
  painter.drawEllipse(rect);
}

}  // namespace

std::pair<QColor, QColor> QuickInsertFab::chipColorsFor(const ColorScheme& scheme) {
  const ColorScheme colors = scheme.resolved();
  return {colors.inverseSurface, colors.onInverseSurface};
}

void QuickInsertFab::setThemeProvider(std::function<ThemeData()> provider) {
  themeProvider_ = std::move(provider);
}

bool QuickInsertFab::event(QEvent* event) {
  // A look switched while the button is up: its colours follow.
  if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) && themeProvider_) {
    theme_ = themeProvider_();
    update();
  }
  return QWidget::event(event);
}

// In a column of three, item 1 runs from 50/300 to 250/300; at time 0.5 it is halfway through its
// share, and the curve gives 1 - 0.5 * 0.5 * 0.5 = 0.875. An empty share becomes a step at its
// end, which also avoids dividing by zero.
double FabItemAnimation::value(double time, double eased) const {
  if (followsExpansion_) return eased;
  if (end_ <= begin_) return time >= end_ ? 1 : 0;
  const double local = std::clamp((time - begin_) / (end_ - begin_), 0.0, 1.0);
  return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
}

QuickInsertFab::QuickInsertFab(std::vector<QuickInsertItem> items, std::optional<StatBlockSystem> statBlockSystem,
                               bool isExpanded, bool isShown, Callbacks callbacks, const ThemeData& theme,
                               QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      callbacks_(std::move(callbacks)),
      theme_(theme),
      isExpanded_(isExpanded),
      isShown_(isShown),
      expansion_(isExpanded ? 1 : 0),
      time_(isExpanded ? 1 : 0),
      visibility_(isShown ? 1 : 0),
      turn_(isExpanded ? 1 : 0),
      opacity_(isExpanded ? 1 : 0.4) {
  setObjectName(QStringLiteral("quickInsertFab"));
  setAttribute(Qt::WA_TranslucentBackground);
  for (const QuickInsertItem& item : items_) chips_.push_back(resolveItemLabel(item.id, item.label, statBlockSystem));
  sharedAnimation_ = std::make_shared<const FabItemAnimation>(0.0, 1.0, true);

  main_ = new FabHitButton(QStringLiteral("Quick insert menu"), this);
  connect(main_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onToggle) callbacks_.onToggle();
  });
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto* mini = new FabHitButton(QStringLiteral("Insert ") + items_[i].label, this);
    connect(mini, &QAbstractButton::clicked, this, [this, i] { selectItem(static_cast<int>(i)); });
    minis_.push_back(mini);
  }

  const auto make = [this](auto apply) {
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation, apply](const QVariant& value) {
      apply(animation, value.toDouble());
      placeButtons();
      update();
    });
    return animation;
  };
  expand_ = make([this](QVariantAnimation* animation, double value) {
    expansion_ = value;
    // The items' staggering needs linear time, while value has already been through the easing
    // curve. Running backward, currentTime falls, so the topmost item, whose share ends last,
    // leaves first.
    time_ = animation->duration() > 0 ? double(animation->currentTime()) / animation->duration() : value;
  });
  visibilityAnimation_ = make([this](QVariantAnimation*, double value) { visibility_ = value; });
  turnAnimation_ = make([this](QVariantAnimation*, double value) { turn_ = value; });
  opacityAnimation_ = make([this](QVariantAnimation*, double value) { opacity_ = 0.4 + 0.6 * value; });
  connect(visibilityAnimation_, &QAbstractAnimation::finished, this, [this] {
    // Fully hidden, every press reaches what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents, !isShown_);
  });
  // The last valueChanged arrives while the animation still counts as running, so the mask for the
  // resting state needs this extra placement.
  connect(expand_, &QAbstractAnimation::finished, this, [this] { placeButtons(); });
  setAttribute(Qt::WA_TransparentForMouseEvents, !isShown_);
  applyDurations();
  resize(sizeHint());
  // A widget not yet shown gets its resize event late, so the buttons are placed by hand. This
  // needs the child buttons and expand_ to exist already.
  placeButtons();
}

QuickInsertFab::~QuickInsertFab() {
  itemAnimations_.clear();
  // The animations are child objects and outlive this class's own members during destruction;
  // stopped here, they can't tick into them.
  for (QVariantAnimation* animation : {expand_, visibilityAnimation_, turnAnimation_, opacityAnimation_}) {
    animation->stop();
  }
}

bool QuickInsertFab::reduceMotion() const { return AccessibilityUtils::isReduceMotionEnabled(this); }

// With motion reduced the animations still run, for 1 ms, so the finished handlers work the same
// way and need no second path.
int QuickInsertFab::expandDuration() const { return reduceMotion() ? 1 : 250; }
int QuickInsertFab::visibilityDuration() const { return reduceMotion() ? 1 : 200; }
int QuickInsertFab::turnDuration() const { return reduceMotion() ? 1 : 200; }
int QuickInsertFab::fadeDuration() const { return reduceMotion() ? 1 : 150; }

void QuickInsertFab::applyDurations() {
  expand_->setDuration(expandDuration());
  visibilityAnimation_->setDuration(visibilityDuration());
  turnAnimation_->setDuration(turnDuration());
  opacityAnimation_->setDuration(fadeDuration());
}

const std::shared_ptr<const FabItemAnimation>& QuickInsertFab::itemAnimation(int index) {
  if (reduceMotion()) return sharedAnimation_;
  const int count = static_cast<int>(items_.size());
  if (static_cast<int>(itemAnimations_.size()) != count) {
    itemAnimations_.clear();
    // Each item takes 200 of the total units, starting 50 after the one below it.
    const double total = 50.0 * (count - 1) + 200.0;
    for (int i = 0; i < count; ++i) {
      itemAnimations_.push_back(std::make_shared<const FabItemAnimation>(50.0 * i / total, (50.0 * i + 200.0) / total,
                                                                         false));
    }
  }
  return itemAnimations_[static_cast<std::size_t>(std::clamp(index, 0, count - 1))];
}

QAbstractButton* QuickInsertFab::miniButton(int index) const {
  return index >= 0 && index < static_cast<int>(minis_.size()) ? minis_[static_cast<std::size_t>(index)] : nullptr;
}

QString QuickInsertFab::chipText(int index) const {
  return index >= 0 && index < static_cast<int>(chips_.size()) ? chips_[static_cast<std::size_t>(index)] : QString();
}

QSize QuickInsertFab::sizeHint() const {
  return {kBoxWidth, static_cast<int>(items_.size()) * kRowPitch + kMainSize + 12};
}

void QuickInsertFab::run(QVariantAnimation* animation, bool forwards, QEasingCurve::Type in, QEasingCurve::Type out) {
  applyDurations();
  // A run in progress is turned round from where it stands: a collapse 100 ms into the opening
  // plays back from 100 ms and takes 100 ms, not 250. At rest it begins at the end it has to
  // leave.
  const int at = animation->state() == QAbstractAnimation::Running ? animation->currentTime()
                 : forwards                                          ? 0
                                                                     : animation->duration();
  animation->stop();
  animation->setEasingCurve(forwards ? out : in);
  animation->setDirection(forwards ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  animation->start();
  // start() rewinds a stopped animation, so the position is restored after it. The clamp matters
  // when reduced motion has just cut the duration from 250 to 1.
  animation->setCurrentTime(std::clamp(at, 0, animation->duration()));
}

void QuickInsertFab::setExpanded(bool expanded) {
  if (expanded == isExpanded_) return;
  isExpanded_ = expanded;
  run(expand_, expanded, QEasingCurve::InCubic, QEasingCurve::OutCubic);
  run(turnAnimation_, expanded, QEasingCurve::InOutCubic, QEasingCurve::InOutCubic);
  run(opacityAnimation_, expanded, QEasingCurve::InOutCubic, QEasingCurve::InOutCubic);
  // valueChanged stays silent while the value is the same, so the mask and the minis are brought
  // up to date here without waiting for a step.
  placeButtons();
}

void QuickInsertFab::setShown(bool shown) {
  if (shown == isShown_) return;
  // Set first, so that an owner calling back from onCollapse with the same value returns at once.
  isShown_ = shown;
  if (shown) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    run(visibilityAnimation_, true, QEasingCurve::InCubic, QEasingCurve::OutCubic);
    return;
  }
  // Collapsed before it goes; it still takes presses while it fades.
  if (isExpanded_ && callbacks_.onCollapse) callbacks_.onCollapse();
  // The owner may already have called setExpanded(false) from inside onCollapse; otherwise the
  // collapse is started here.
  if (isExpanded_) setExpanded(false);
  run(visibilityAnimation_, false, QEasingCurve::InCubic, QEasingCurve::OutCubic);
}

void QuickInsertFab::selectItem(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  // The copy keeps the item valid through both callbacks. callbacks_ is read again after
  // onCollapse, so that callback must not delete the button.
  const QuickInsertItem item = items_[static_cast<std::size_t>(index)];
  if (isExpanded_ && callbacks_.onCollapse) callbacks_.onCollapse();
  if (callbacks_.onItemSelected) callbacks_.onItemSelected(item);
}

QRectF QuickInsertFab::mainRect() const {
  return {double(width() - kMainSize), double(height() - kMainSize), double(kMainSize), double(kMainSize)};
}

QRectF QuickInsertFab::rowRect(int index) const {
  const double bottom = height() - (index * kRowPitch + kFirstRowBottom);
  return {0.0, bottom - kMiniSize, double(width() - kRightInset), double(kMiniSize)};
}

void QuickInsertFab::resizeEvent(QResizeEvent*) { placeButtons(); }

void QuickInsertFab::placeButtons() {
  main_->setGeometry(mainRect().toRect());
  const double time = time_;
  for (std::size_t i = 0; i < minis_.size(); ++i) {
    const int index = static_cast<int>(i);
    const double progress = itemAnimation(index)->value(time, expansion_);
    const QRectF row = rowRect(index);
    // A mini starts 16 px low and rises into place; at progress 0.75 it is 4 px short. paintEvent
    // uses the same formula, and the two must change together.
    const double slide = 0.4 * kMiniSize * (1 - progress);
    minis_[i]->setGeometry(QRectF(row.right() - kMiniSize, row.top() + slide, kMiniSize, kMiniSize).toRect());
    // A collapse takes the minis' presses away at once, though paintEvent goes on drawing them
    // until their progress reaches 0.
    minis_[i]->setVisible(progress > 0 && isExpanded_);
  }
  // Collapsed and at rest, only the main button takes presses; the rest of
  // the box lets them reach the editor.
  const bool resting = !isExpanded_ && expand_->state() != QAbstractAnimation::Running;
  if (resting) {
    setMask(QRegion(mainRect().toRect().adjusted(-2, -2, 2, 2)));
  } else {
    clearMask();
  }
}

void QuickInsertFab::paintEvent(QPaintEvent*) {
  if (visibility_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(visibility_);
  // Fades and scales about the lower right corner.
  painter.translate(width(), height());
  painter.scale(visibility_, visibility_);
  painter.translate(-width(), -height());
  const ColorScheme& colors = theme_.colorScheme;
  const std::pair<QColor, QColor> chipColors = chipColorsFor(colors);

  QFont chipFont = font();
  chipFont.setPixelSize(12);
  const QFontMetrics metrics(chipFont);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int index = static_cast<int>(i);
    const double progress = itemAnimation(index)->value(time_, expansion_);
    if (progress <= 0) continue;
    const QRectF row = rowRect(index);
    const double slide = 0.4 * kMiniSize * (1 - progress);
    painter.save();
    // setOpacity replaces the earlier value instead of multiplying it, so visibility_ has to be
    // included again.
    painter.setOpacity(visibility_ * progress);
    painter.translate(0, slide);
    const QRectF circle(row.right() - kMiniSize, row.top(), kMiniSize, kMiniSize);
    paintRaisedCircle(painter, circle, colors.secondaryContainer, 4, colors.shadow);
    painter.setPen(colors.onSecondaryContainer);
    paintQuickInsertIcon(painter, QRectF(circle.center() - QPointF(10, 10), QSizeF(20, 20)), items_[i].icon);
    // At width 220 the circle starts at 172, leaving 164 for the chip and 148 for its text after 8
    // px of padding on each side. A 60 px text gives a 76 px chip from 88 to 164; the right edge
    // stays fixed.
    const double room = circle.left() - 8 - row.left();
    const QString text = metrics.elidedText(chips_[i], Qt::ElideRight, int(room) - 16);
    const double chipWidth = std::min(room, double(metrics.horizontalAdvance(text) + 16));
    const QRectF chip(circle.left() - 8 - chipWidth, circle.center().y() - 13, chipWidth, 26);
    // An opaque, raised chip in the tooltip's colours: it stands apart from
    // the page and hides the text under it in either look.
    painter.setPen(Qt::NoPen);
    for (int ring = 2; ring >= 1; --ring) {
      QColor shade = colors.shadow;
      shade.setAlphaF(0.12);
      painter.setBrush(shade);
      painter.drawRoundedRect(chip.adjusted(-ring, -ring + 1, ring, ring + 1), 6 + ring, 6 + ring);
    }
    painter.setBrush(chipColors.first);
    painter.drawRoundedRect(chip, 6, 6);
    painter.setPen(chipColors.second);
    painter.setFont(chipFont);
    painter.drawText(chip, Qt::AlignCenter, text);
    painter.restore();
  }

  const QRectF button = mainRect();
  painter.save();
  painter.setOpacity(visibility_ * opacity_);
  paintRaisedCircle(painter, button, colors.primaryContainer, isExpanded_ ? 8 : 6, colors.shadow);
  // With the origin at the button's centre, the icon turns on the spot: 22.5 degrees when turn_ is
  // 0.5.
  painter.translate(button.center());
  painter.rotate(45.0 * turn_);
  painter.setPen(colors.onPrimaryContainer);
  paintQuickInsertIcon(painter, QRectF(-14, -14, 28, 28), QStringLiteral("add"));
  painter.restore();
}

}  // namespace tellwick::quick_insert

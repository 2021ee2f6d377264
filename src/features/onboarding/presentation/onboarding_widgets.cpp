/*
 * Draws the onboarding's icons and custom widgets by hand with QPainter. Setters store colours,
 * fonts or a selection and ask for a repaint, and the paint events read that stored state, so
 * colours must be set before a widget first shows. The step indicator and the page view each run
 * one animation whose values land in a member, blend_ or offset_, which painting or page placement
 * then reads. Icon names share one suffix rule that picks the font set and the glyph text.
 */
#include "features/onboarding/presentation/onboarding_widgets.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVariantAnimation>

#include <algorithm>

#include "platform/fonts/icon_font.h"

namespace tellwick::onboarding {

namespace {

const QString kOnboardingOutlinedSuffix = QStringLiteral("_outlined");

bool isOutlinedIcon(const QString& name) { return name.endsWith(kOnboardingOutlinedSuffix); }

// Mixes every channel in a straight line, alpha included: t 0 gives `from`, t 1 gives `to`, and
// alpha 1.0 to 0.5 at t 0.5 gives 0.75.
QColor blendOnboardingColor(const QColor& from, const QColor& to, double t) {
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

// Halves the alpha the colour already has instead of setting it to 0.5, so 0.8 becomes 0.4.
QColor halfOpacity(QColor color) {
  color.setAlphaF(color.alphaF() * 0.5);
  return color;
}

// The CSS ease-in-out curve.
QEasingCurve onboardingEase() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

constexpr int kBarHeight = 4;
constexpr int kSegmentGap = 8;
constexpr int kLabelGap = 6;

}  // namespace

QFont onboardingIconFont(const QString& name, int size) { return fonts::iconFont(isOutlinedIcon(name), size); }

// "folder_outlined" gives "folder"; a name without the suffix passes unchanged. Pair the result
// with onboardingIconFont of the same full name, because the suffix that selects the font is gone
// here.
QString onboardingIconText(const QString& name) {
  return isOutlinedIcon(name) ? name.chopped(kOnboardingOutlinedSuffix.size()) : name;
}

QIcon onboardingIcon(const QString& name, int size, const QColor& color) {
  const qreal ratio = 2.0;  // sharp on high-density screens too
  // Twice the pixels at the same logical size: for size 24 the pixmap is 48 by 48, and the ratio
  // set below lets the painter keep working in 24 by 24 units.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(color);
  fonts::paintIcon(painter, QRectF(0, 0, size, size), onboardingIconText(name), isOutlinedIcon(name));
  painter.end();
  return QIcon(pixmap);
}

// --- step indicator ---

OnboardingStepIndicator::OnboardingStepIndicator(QStringList labels, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), labelFont_(font()) {
  setObjectName(QStringLiteral("onboardingStepIndicator"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(250);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    blend_ = value.toDouble();
    update();
  });
}

void OnboardingStepIndicator::setColors(const Colors& colors) {
  colors_ = colors;
  update();
}

void OnboardingStepIndicator::setLabelFont(const QFont& font) {
  labelFont_ = font;
  updateGeometry();
  update();
}

// Keeps the step being left before overwriting it, since paintEvent blends from previous_ to
// current_. A running animation ignores start(), hence the stop() first, and blend_ returns to 0
// so that the next paint begins with the old colours.
void OnboardingStepIndicator::setCurrentStep(int step) {
  if (step == current_) return;
  previous_ = current_;
  current_ = step;
  setAccessibleDescription(labels_.value(step));
  animation_->stop();
  blend_ = 0.0;
  animation_->start();
  update();
}

QColor OnboardingStepIndicator::barColor(int step) const {
  if (step == current_) return colors_.primary;
  return step < current_ ? halfOpacity(colors_.primary) : colors_.later;
}

QColor OnboardingStepIndicator::labelColor(int step) const {
  return step == current_ ? colors_.primary : halfOpacity(colors_.onSurface);
}

QSize OnboardingStepIndicator::sizeHint() const {
  return {320, kBarHeight + kLabelGap + QFontMetrics(labelFont_).height()};
}

void OnboardingStepIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // At least 1, so that an empty label list does not divide by zero below.
  const int n = std::max<int>(1, static_cast<int>(labels_.size()));
  // The gaps are taken off first: at width 320 with four labels, (320 - 24) / 4 = 74, so segments
  // start at 0, 82, 164 and 246 and the last ends at 320.
  const double segment = (width() - kSegmentGap * (n - 1)) / static_cast<double>(n);
  // The colours a step had before the change, to blend from.
  auto before = [this](int step, bool bar) {
    if (step == previous_) return colors_.primary;
    if (bar) return step < previous_ ? halfOpacity(colors_.primary) : colors_.later;
    return halfOpacity(colors_.onSurface);
  };
  for (int i = 0; i < n; ++i) {
    const double x = i * (segment + kSegmentGap);
    const QRectF bar(x, 0, segment, kBarHeight);
    QPainterPath path;
    path.addRoundedRect(bar, kBarHeight / 2.0, kBarHeight / 2.0);
    // Moving from step 1 to 2, bar 1 fades from full to half primary and bar 2 from `later` to
    // primary, while bars 0 and 3 blend between equal colours and do not change.
    painter.fillPath(path, blendOnboardingColor(before(i, true), barColor(i), blend_));

    QFont f = labelFont_;
    f.setBold(i == current_);
    painter.setFont(f);
    painter.setPen(blendOnboardingColor(before(i, false), labelColor(i), blend_));
    const QRectF label(x, kBarHeight + kLabelGap, segment, height() - kBarHeight - kLabelGap);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(f).elidedText(labels_.value(i), Qt::ElideRight, static_cast<int>(segment)));
  }
}

// --- page view ---

OnboardingPageView::OnboardingPageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("onboardingPageView"));
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(350);
  animation_->setEasingCurve(onboardingEase());
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    offset_ = value.toDouble();
    placePages();
  });
  // finished comes at the end of a completed run and not from stop(), so a move cut short by a new
  // target reports just the final page.
  connect(animation_, &QVariantAnimation::finished, this, [this] { emit pageChanged(target_); });
}

// The view becomes the page's parent and so its owner. placePages hides the page again unless it
// lies within one page width of the offset.
void OnboardingPageView::addPage(QWidget* page) {
  page->setParent(this);
  pages_.push_back(page);
  page->show();
  placePages();
}

// Out-of-range indexes are clamped, and an empty view yields 0. A settled view asked for its own
// page returns without emitting pageChanged. During a move the new run starts from the present
// offset_: turned back at 0.4 on the way to page 1, it slides from 0.4 to 0 without a jump.
void OnboardingPageView::animateToPage(int index) {
  index = std::clamp(index, 0, std::max(0, count() - 1));
  if (index == target_ && animation_->state() != QAbstractAnimation::Running) return;
  target_ = index;
  animation_->stop();
  animation_->setStartValue(offset_);
  animation_->setEndValue(static_cast<double>(index));
  animation_->start();
}

bool OnboardingPageView::isSettled() const { return animation_->state() != QAbstractAnimation::Running; }

void OnboardingPageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePages();
}

void OnboardingPageView::placePages() {
  const int w = width();
  for (int i = 0; i < count(); ++i) {
    QWidget* p = pages_[static_cast<std::size_t>(i)];
    // At width 600 and offset_ 1.25, page 1 sits at x -150 and page 2 at 450, while pages 0 and 3
    // are hidden. Once settled, the neighbours are exactly 1.0 away and therefore hidden too.
    p->setGeometry(static_cast<int>(std::lround((i - offset_) * w)), 0, w, height());
    // Pages wholly outside take no focus and hide from assistive technology.
    const bool onScreen = std::abs(i - offset_) < 1.0;
    p->setVisible(onScreen);
  }
}

// --- switch ---

OnboardingSwitch::OnboardingSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void OnboardingSwitch::setColors(const Colors& colors) {
  colors_ = colors;
  update();
}

QSize OnboardingSwitch::sizeHint() const { return {52, 32}; }

void OnboardingSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0);
  const bool on = isChecked();
  QPainterPath path;
  // Pulled in by 1 so that the 2-wide outline stays inside the track; radius 15 is half the
  // remaining height of 30, which makes the ends round.
  path.addRoundedRect(track.adjusted(1, 1, -1, -1), 15, 15);
  painter.fillPath(path, on ? colors_.primary : colors_.track);
  if (!on) painter.strokePath(path, QPen(colors_.outline, 2));
  if (hasFocus()) painter.strokePath(path, QPen(colors_.primary, 1));
  const double thumb = on ? 24 : 16;
  // The thumb's centre stays 16 from its end of the track: in a widget 52 wide that is x 16 when
  // off and 36 when on.
  const double cx = on ? track.right() - 16 : track.left() + 16;
  painter.setPen(Qt::NoPen);
  painter.setBrush(on ? colors_.onPrimary : colors_.outline);
  painter.drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);
  if (!isEnabled()) painter.fillPath(path, QColor(255, 255, 255, 90));
}

// --- template cell ---

OnboardingTemplateCell::OnboardingTemplateCell(QString templateId, QString icon, QString name, QString description,
                                               QWidget* parent)
    : QAbstractButton(parent),
      templateId_(std::move(templateId)),
      icon_(std::move(icon)),
      name_(std::move(name)),
      description_(std::move(description)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(name_);
  setAccessibleDescription(description_);
  setToolTip(description_);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// A click changes nothing here by itself: the cell is not checkable and its selected look follows
// this call alone, so the owner must also deselect the former cell.
void OnboardingTemplateCell::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void OnboardingTemplateCell::setColors(const Colors& colors) {
  colors_ = colors;
  update();
}

void OnboardingTemplateCell::setFonts(const QFont& name, const QFont& description) {
  nameFont_ = name;
  descriptionFont_ = description;
  update();
}

QSize OnboardingTemplateCell::sizeHint() const { return {270, 90}; }

// Three times as wide as high.
int OnboardingTemplateCell::heightForWidth(int width) const { return std::max(56, width / 3); }

void OnboardingTemplateCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double borderWidth = selected_ ? 2.0 : 1.0;
  // A stroke straddles its path, so the frame is inset by half the border: 1 for the selected
  // 2-wide border, 0.5 otherwise.
  const QRectF frame = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
  QPainterPath path;
  path.addRoundedRect(frame, 12, 12);
  painter.fillPath(path, selected_ ? colors_.selectedSurface : colors_.surface);
  QColor border = selected_ ? colors_.selectedBorder : colors_.border;
  if (hasFocus() && !selected_) border = colors_.selectedBorder;
  painter.strokePath(path, QPen(border, borderWidth));
  if (hasFocus() && selected_) {
    // The chosen cell already wears the strong border: the focus gets a ring inside it.
    QPainterPath ring;
    ring.addRoundedRect(frame.adjusted(3, 3, -3, -3), 9, 9);
    painter.strokePath(ring, QPen(colors_.selectedText, 1.5));
  }

  constexpr int kInset = 12;
  constexpr int kIcon = 28;
  const QRectF content = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
  // On the container colour everything takes its "on" colour, so it reads
  // whatever the container is.
  painter.setPen(selected_ ? colors_.selectedText : colors_.icon);
  const QRectF iconRect(content.left(), content.center().y() - kIcon / 2.0, kIcon, kIcon);
  fonts::paintIcon(painter, iconRect, onboardingIconText(icon_), isOutlinedIcon(icon_));

  double right = content.right();
  if (selected_) {
    constexpr int kCheck = 20;
    const QRectF check(content.right() - kCheck, content.top(), kCheck, kCheck);
    painter.setPen(colors_.selectedText);
    fonts::paintIcon(painter, check, QStringLiteral("check_circle"), false);
    // Keeps the text clear of the check mark. In a cell 270 wide the text starts at 52 and has 206
    // to fill, or 182 when selected.
    right -= kCheck + 4;
  }

  const double textLeft = iconRect.right() + 12;
  const double textWidth = std::max(0.0, right - textLeft);
  QFont nameFont = nameFont_;
  // Set before measuring, because bold text is usually wider and the eliding has to match what is
  // drawn.
  nameFont.setBold(selected_);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF descriptionMetrics(descriptionFont_);
  const double block = nameMetrics.height() + 2 + descriptionMetrics.height();
  const double top = content.center().y() - block / 2;

  painter.setFont(nameFont);
  painter.setPen(selected_ ? colors_.selectedText : colors_.text);
  painter.drawText(QRectF(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(name_, Qt::ElideRight, textWidth));
  painter.setFont(descriptionFont_);
  QColor secondary = colors_.secondaryText;
  if (selected_) {
    secondary = colors_.selectedText;
    secondary.setAlphaF(0.8);
  }
  painter.setPen(secondary);
  painter.drawText(QRectF(textLeft, top + nameMetrics.height() + 2, textWidth, descriptionMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   descriptionMetrics.elidedText(description_, Qt::ElideRight, textWidth));
}

}  // namespace tellwick::onboarding

/*
 * Shows the daily goal as a thin strip with an icon, a text and a progress line, and runs onTap_
 * when it is clicked or activated by key. States from the cubit go through apply(), which sets
 * text and colours, starts the animations and lays out the row. The progress animation changes
 * drawn_, which ProgressLine reads through a pointer when it paints, while the height animation
 * opens and closes the strip. showing_ holds the wanted state; the real height may still be moving
 * towards it.
 */
#include "features/goals/presentation/daily_goal_status_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

#include "core/utils/eink_helpers.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_style.h"

namespace tellwick::goals {

namespace {

const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kOrange(0xFF, 0x98, 0x00);

// The 4 px line: the track and the filled share.
class ProgressLine final : public QWidget {
 public:
  // Both pointers refer to fields of the bar, so a change there shows at the next repaint without
  // being passed in. They must be valid whenever the line paints.
  ProgressLine(const double* value, const QColor* fill, QWidget* parent)
      : QWidget(parent), value_(value), fill_(fill) {
    setFixedHeight(4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QColor track;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(rect(), 2, 2);
    if (*value_ > 0) {
      p.setBrush(*fill_);
      // The fill is a share of the width: 0.25 of a 200 px line is 50 px.
      p.drawRoundedRect(QRectF(0, 0, width() * *value_, height()), 2, 2);
    }
  }

 private:
  const double* value_;
  const QColor* fill_;
};

}  // namespace

QColor dailyGoalProgressColor(const DailyGoalState& state, const ColorScheme& scheme) {
  const double progress = state.effectiveProgress();
  // An achieved status is green whatever the progress says. Otherwise 0.8 gives green, 0.6 orange
  // and 0.3 the theme's primary colour.
  if (state.status == DailyGoalStatus::achieved || progress >= 0.75) return kGreen;
  if (progress >= 0.5) return kOrange;
  return scheme.primary;
}

QString dailyGoalText(const DailyGoalState& state) {
  if (state.status == DailyGoalStatus::achieved) return QStringLiteral("Goal reached!");
  return QStringLiteral("%1 / %2 %3 today")
      .arg(state.effectiveProgressDisplay())
      .arg(state.effectiveTargetDisplay())
      .arg(QString::fromUtf8(state.unitLabel().data(), qsizetype(state.unitLabel().size())));
}

DailyGoalStatusBar::DailyGoalStatusBar(std::shared_ptr<DailyGoalCubit> cubit, std::function<void()> onTap,
                                       const ThemeData& theme, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), onTap_(std::move(onTap)), theme_(theme) {
  setObjectName(QStringLiteral("dailyGoalStatusBar"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(QStringLiteral("Daily goal"));
  // Placed by hand (place()): icon, text, then the line across the rest.
  icon_ = new projects::IconView(QStringLiteral("flag"), 16, theme_.colorScheme.primary, this);
  // The icon, label and line let the mouse through, so a click on any of them reaches the bar's
  // own handler.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_ = new projects::ElidedLabel(QString(), 1, this);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = label_->font();
  font.setPixelSize(12);
  label_->setFont(font);
  auto* line = new ProgressLine(&drawn_, &color_, this);
  line_ = line;

  heightAnimation_ = new QVariantAnimation(this);
  heightAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  // The fixed height changes on each step, so the surrounding layout gives or takes back the room
  // gradually.
  connect(heightAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setFixedHeight(v.toInt()); });
  progressAnimation_ = new QVariantAnimation(this);
  progressAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(progressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    drawn_ = v.toDouble();
    line_->update();
  });

  // Starts closed, so the strip takes no room until a tracked goal opens it.
  setFixedHeight(0);
  // setTheme() runs apply(), which uses the icon, label, line and both animations, so all of them
  // have to exist by now.
  setTheme(theme_);
  apply(cubit_->state());
  subscription_ = cubit_->stream().listen([this](const DailyGoalState& state) { apply(state); });
}

DailyGoalStatusBar::~DailyGoalStatusBar() = default;

void DailyGoalStatusBar::setTheme(const ThemeData& theme) {
  theme_ = theme;
  QColor track = theme_.colorScheme.onSurface;
  track.setAlphaF(0.12);
  static_cast<ProgressLine*>(line_)->track = track;
  // The icon, text and fill may use the scheme's primary colour, so the current state is applied
  // again with the new theme.
  apply(cubit_->state());
  update();
}

// The label keeps its last text while the strip closes, so showing_ decides whether there is a
// text to report.
QString DailyGoalStatusBar::text() const { return showing_ ? label_->text() : QString(); }

bool DailyGoalStatusBar::isTextBold() const { return label_->font().bold(); }

QSize DailyGoalStatusBar::sizeHint() const { return {240, showing_ ? kHeight : 0}; }

void DailyGoalStatusBar::apply(const DailyGoalState& state) {
  const bool show = state.tracking();
  // When tracking stops, the content is left alone, so the row keeps its last text and colour
  // while the strip shrinks.
  if (show) {
    const bool achieved = state.status == DailyGoalStatus::achieved;
    color_ = dailyGoalProgressColor(state, theme_.colorScheme);
    icon_->setIconName(achieved ? QStringLiteral("check_circle") : QStringLiteral("flag"));
    icon_->setColor(color_);
    const QString text = dailyGoalText(state);
    label_->setFullText(text);
    label_->setTextColor(color_);
    QFont font = label_->font();
    font.setBold(achieved);
    label_->setFont(font);
    // Measured with the font just set, since bold text is wider. place() uses this width to decide
    // where the line begins.
    textWidth_ = QFontMetrics(font).horizontalAdvance(text) + 4;
    setAccessibleDescription(label_->text());
    // From 0 when the bar first shows, from the drawn value afterwards.
    if (!showing_) drawn_ = 0;
    animateProgress(state.effectiveProgress());
  }
  // Only a change between shown and hidden moves the height; ordinary progress updates leave a
  // running height animation alone.
  if (show != showing_) {
    showing_ = show;
    animateHeight(show ? kHeight : 0);
  }
  // Needed on each state, because a new text width moves the start of the line.
  place();
  line_->update();
}

void DailyGoalStatusBar::place() {
  // Anchored at the top: while the height animates the row keeps its place.
  constexpr int kMargin = 12, kGap = 8, kIcon = 16;
  const int mid = (kHeight + 1) / 2;
  icon_->setGeometry(kMargin, mid - kIcon / 2, kIcon, kIcon);
  // The text keeps its whole width; only a very narrow editor cuts it.
  const int textLeft = kMargin + kIcon + kGap;
  const int textWidth = std::max(0, std::min(textWidth_, width() - textLeft - kMargin));
  const int textHeight = label_->fontMetrics().height() + 2;
  label_->setGeometry(textLeft, mid - textHeight / 2, textWidth, textHeight);
  const int lineLeft = textLeft + textWidth + kGap;
  // At a bar width of 400 and a text width of 120, the text starts at 36, the line at 164, and the
  // line is 224 px long. At a width of 100 the text is cut to 52 and the line would get -8 px, so
  // it is held at 0.
  line_->setGeometry(lineLeft, mid - 2, std::max(0, width() - kMargin - lineLeft), 4);
}

void DailyGoalStatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool DailyGoalStatusBar::instantMotion() const {
  // Every frame of motion costs an e-ink panel a refresh.
  return theme_.extension.isEink || isEinkTheme(this) || shouldDisableAnimations(this);
}

void DailyGoalStatusBar::animateHeight(int to) {
  // Stopped first, or a running animation would go on overwriting the height set directly below.
  heightAnimation_->stop();
  if (instantMotion() || !isVisible()) {
    setFixedHeight(to);
    return;
  }
  heightAnimation_->setDuration(kSizeAnimationMs);
  // Starting from the present height lets a strip caught halfway turn round without a jump.
  heightAnimation_->setStartValue(height());
  heightAnimation_->setEndValue(to);
  heightAnimation_->start();
}

void DailyGoalStatusBar::animateProgress(double to) {
  target_ = to;
  progressAnimation_->stop();
  // The final value is set at once when motion is unwanted, the bar is not visible, or there is no
  // distance to cover.
  if (instantMotion() || !isVisible() || drawn_ == to) {
    drawn_ = to;
    line_->update();
    return;
  }
  progressAnimation_->setDuration(kProgressAnimationMs);
  progressAnimation_->setStartValue(drawn_);
  progressAnimation_->setEndValue(to);
  progressAnimation_->start();
}

void DailyGoalStatusBar::mouseReleaseEvent(QMouseEvent* event) {
  // The release has to be inside the bar, so dragging off it before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  QWidget::mouseReleaseEvent(event);
}

void DailyGoalStatusBar::keyPressEvent(QKeyEvent* event) {
  // Gives keyboard users the same action as a click. Other keys, and these too when no callback is
  // set, go on to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DailyGoalStatusBar::paintEvent(QPaintEvent*) {
  // A closing strip still has some height, so it goes on painting its background until it reaches
  // 0.
  if (!showing_ && height() == 0) return;
  QPainter p(this);
  p.fillRect(rect(), theme_.colorScheme.surface);
  QColor border = theme_.colorScheme.outlineVariant.isValid() ? theme_.colorScheme.outlineVariant
                                                               : theme_.colorScheme.onSurface;
  // Only the fallback colour is made faint; a valid outlineVariant is drawn as the theme gives it.
  if (!theme_.colorScheme.outlineVariant.isValid()) border.setAlphaF(0.12);
  p.fillRect(QRect(0, 0, width(), 1), border);
}

}  // namespace tellwick::goals

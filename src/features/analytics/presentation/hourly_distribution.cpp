/*
 * Sums net words into 24 hour totals once, in the constructor, and derives everything else from
 * them on demand. The highest total sets the scale, barHeight turns a total into pixels, and
 * barRect places the bar for painting and for the tooltip's anchor alike. A hover goes through
 * hourAt, which divides the width into the same 24 slots as barRect, so the two must change
 * together.
 */
#include "features/analytics/presentation/hourly_distribution.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

#include "core/theme/text_theme.h"

namespace tellwick::analytics {

namespace {

constexpr int kStrip = 100;
constexpr double kBase = 4;

}  // namespace

HourlyDistribution::HourlyDistribution(const goals::OrderedCounts& wordsByHour, ThemeData look, QWidget* parent)
    : QWidget(parent), look_(std::move(look)) {
  setObjectName(QStringLiteral("hourlyDistribution"));
  setAccessibleName(QStringLiteral("Writing by Hour"));
  // An hour outside 0 to 23 is dropped, since it would index past totals_. highest_ starts at 0
  // and stays there when no hour has a positive total.
  for (const auto& [hour, words] : wordsByHour) {
    if (hour >= 0 && hour < 24) totals_[size_t(hour)] += words;
  }
  for (std::int64_t t : totals_) highest_ = std::max(highest_, t);
  setMinimumHeight(sizeHint().height());
}

QSize HourlyDistribution::sizeHint() const {
  // At 12 pixels an hour the preferred width is 288; the height is the strip, a gap of 4 and one
  // line of labels.
  return QSize(24 * 12, kStrip + 4 + QFontMetrics(toFont(look_.textTheme.labelSmall)).height());
}

double HourlyDistribution::barHeight(int hour) const {
  const std::int64_t t = totals_[size_t(hour)];
  // Net totals can be negative; such an hour gets the bare base, and the test on highest_ prevents
  // a division by zero.
  if (highest_ < 1 || t <= 0) return kBase;
  // With a highest total of 200, an hour of 50 words gives 4 + 80 × 0.25 = 24. The highest hour
  // reaches 84, which stays within the strip's 100.
  return kBase + 80.0 * double(t) / double(highest_);
}

double HourlyDistribution::barOpacity(int hour) const { return barHeight(hour) > kBase ? 0.7 : 0.1; }

QRectF HourlyDistribution::barRect(int hour) const {
  const double slot = double(width()) / 24.0;
  const double h = barHeight(hour);
  // One pixel is left free on each side of the slot; below a width of 48 the bar's width stops at
  // 0 instead of turning negative.
  return QRectF(hour * slot + 1, kStrip - h, std::max(0.0, slot - 2), h);
}

int HourlyDistribution::hourAt(QPoint p) const {
  if (p.y() < 0 || p.y() >= kStrip || p.x() < 0 || p.x() >= width() || width() <= 0) return -1;
  // The whole slot answers, with its gaps and the space above the bar. At width 288, x = 30 gives
  // 720 / 288, cut to hour 2.
  return std::clamp(int(p.x() * 24 / width()), 0, 23);
}

QString HourlyDistribution::tooltipFor(int hour) const {
  return QStringLiteral("%1: %2 words").arg(goals::WritingAnalytics::formatHour(hour)).arg(totals_[size_t(hour)]);
}

void HourlyDistribution::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int hour = 0; hour < 24; ++hour) {
    const QRectF bar = barRect(hour);
    QColor color = look_.colorScheme.primary;
    color.setAlphaF(barOpacity(hour));
    // Rounded at the top only.
    const double r = std::min({4.0, bar.width() / 2, bar.height()});
    QPainterPath path;
    path.moveTo(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + r);
    path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
    path.lineTo(bar.right() - r, bar.top());
    path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    painter.fillPath(path, color);
  }
  painter.setFont(toFont(look_.textTheme.labelSmall));
  painter.setPen(look_.colorScheme.onSurfaceVariant);
  const QString labels[] = {"12am", "6am", "12pm", "6pm", "12am"};
  const QFontMetrics metrics(painter.font());
  const int top = kStrip + 4;
  for (int i = 0; i < 5; ++i) {
    const int w = metrics.horizontalAdvance(labels[i]);
    // Spread from the left edge to the right edge.
    const int x = i == 0 ? 0 : i == 4 ? width() - w : int(double(width()) * i / 4.0 - w / 2.0);
    painter.drawText(QPoint(x, top + metrics.ascent()), labels[i]);
  }
}

bool HourlyDistribution::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int hour = hourAt(help->pos());
    if (hour < 0) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tooltipFor(hour), this, barRect(hour).toAlignedRect());
    }
    return true;
  }
  return QWidget::event(e);
}

}  // namespace tellwick::analytics

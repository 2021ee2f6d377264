#include "features/calendar/presentation/widgets/calendar_grid.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/widgets/shell_style.h"

namespace tellwick::calendar {

namespace {

constexpr int kGridGap = 2;
constexpr double kGridCellRadius = 6;
constexpr int kGridDot = 6;
constexpr int kGridDotGap = 2;
// Stored month lengths are not bounded; past this many days a month shows
// no more cells (a widget cannot be taller than about 16 million pixels).
constexpr std::int64_t kGridMaxShownDays = 1'000'000;

QFont gridFontOf(const TextStyle& style, int weight) {
  QFont font = toFont(style);
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

}  // namespace

namespace grid {

int columnCount(int weekdayNameCount) { return weekdayNameCount > 0 ? weekdayNameCount : 7; }

std::int64_t cellCount(std::int64_t firstDayOffset, std::int64_t dayCount, int columns) {
  if (columns <= 0) return 0;
  const std::int64_t offset = std::clamp<std::int64_t>(firstDayOffset, 0, columns);
  const std::int64_t days = std::clamp<std::int64_t>(dayCount, -columns, kGridMaxShownDays);
  const std::int64_t weeks = (offset + days + columns - 1) / columns;
  return std::max<std::int64_t>(0, weeks * columns);
}

std::int64_t dayAt(std::int64_t index, std::int64_t firstDayOffset, std::int64_t dayCount) {
  const std::int64_t day = index - firstDayOffset + 1;
  return day >= 1 && day <= dayCount ? day : 0;
}

DotsShown dotsShown(std::size_t colorCount) {
  if (colorCount > 4) return {3, true};
  return {static_cast<int>(colorCount), false};
}

}  // namespace grid

class CalendarGrid::Header : public QWidget {
 public:
  Header(CalendarGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    const QFontMetrics metrics(gridFontOf(grid_->theme_.textTheme.labelSmall, QFont::Bold));
    setFixedHeight(metrics.height() + 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ColorScheme scheme = projects::schemeOf(grid_->theme_);
    const QFont font = gridFontOf(grid_->theme_.textTheme.labelSmall, QFont::Bold);
    painter.setFont(font);
    painter.setPen(scheme.onSurfaceVariant);
    const QFontMetrics metrics(font);
    const QStringList names =
        grid_->weekdayNames_.isEmpty() ? QStringList(7, QString()) : grid_->weekdayNames_;
    const double share = static_cast<double>(width()) / names.size();
    for (int i = 0; i < names.size(); ++i) {
      const QRectF box(i * share, 0, share, height());
      painter.drawText(box, Qt::AlignCenter, metrics.elidedText(names[i], Qt::ElideRight, static_cast<int>(share) - 2));
    }
    // The thin divider under the names.
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }

 private:
  CalendarGrid* grid_;
};

class CalendarGrid::Days : public QWidget {
 public:
  Days(CalendarGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {}

  double cellSize() const {
    const int columns = grid_->columns();
    return std::max(0.0, static_cast<double>(width() - (columns - 1) * kGridGap) / columns);
  }
  QRectF cellRect(std::int64_t index) const {
    const int columns = grid_->columns();
    const double size = cellSize();
    const std::int64_t row = index / columns;
    const std::int64_t column = index % columns;
    return {column * (size + kGridGap), row * (size + kGridGap), size, size};
  }
  int contentHeight() const {
    const std::int64_t rows = grid_->cellCount() / grid_->columns();
    if (rows <= 0) return 0;
    const double height = rows * cellSize() + (rows - 1) * kGridGap;
    return static_cast<int>(std::min<double>(std::ceil(height), QWIDGETSIZE_MAX));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = projects::schemeOf(grid_->theme_);
    const QFont dayFont = gridFontOf(grid_->theme_.textTheme.bodyMedium, QFont::Medium);
    const QFontMetrics metrics(dayFont);
    QColor outline = scheme.outlineVariant;
    outline.setAlphaF(0.5);
    const int columns = grid_->columns();
    const double step = cellSize() + kGridGap;
    if (step <= kGridGap) return;
    // Only the rows the exposed rectangle meets.
    const std::int64_t firstRow = static_cast<std::int64_t>(event->rect().top() / step);
    const std::int64_t lastRow = static_cast<std::int64_t>(event->rect().bottom() / step);
    const std::int64_t count = grid_->cellCount();
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < columns; ++column) {
        const std::int64_t index = row * columns + column;
        if (index >= count) return;
        const QRectF box = cellRect(index).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, kGridCellRadius, kGridCellRadius);
        const std::int64_t day = grid::dayAt(index, grid_->firstDayOffset_, grid_->dayCount_);
        if (day == 0) continue;
        const auto colors = grid_->colors_.find(day);
        const bool dotted = colors != grid_->colors_.end() && !colors->second.empty();
        const double textHeight = metrics.height() + (dotted ? kGridDot + 4 : 0);
        const double top = box.center().y() - textHeight / 2;
        painter.setFont(dayFont);
        painter.setPen(scheme.onSurface);
        painter.drawText(QRectF(box.left(), top, box.width(), metrics.height()), Qt::AlignCenter, QString::number(day));
        if (dotted) paintDots(painter, colors->second, box.center().x(), top + metrics.height() + 4, scheme);
      }
    }
  }

 private:
  // More than four colours: the first three and a "+" mark.
  void paintDots(QPainter& painter, const std::vector<QColor>& colors, double centreX, double top,
                 const ColorScheme& scheme) {
    const auto [dots, more] = grid::dotsShown(colors.size());
    const int marks = dots + (more ? 1 : 0);
    const double width = marks * (kGridDot + kGridDotGap);
    double x = centreX - width / 2 + kGridDotGap / 2.0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < dots; ++i) {
      painter.setBrush(colors[i]);
      painter.drawEllipse(QRectF(x, top, kGridDot, kGridDot));
      x += kGridDot + kGridDotGap;
    }
    if (!more) return;
    const QRectF mark(x, top, kGridDot, kGridDot);
    painter.setBrush(scheme.outline);
    painter.drawEllipse(mark);
    QFont plusFont = painter.font();
    plusFont.setPixelSize(4);
    painter.setFont(plusFont);
    painter.setPen(scheme.onInverseSurface);
    painter.drawText(mark, Qt::AlignCenter, QStringLiteral("+"));
  }

  CalendarGrid* grid_;
};

CalendarGrid::CalendarGrid(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("calendarGrid"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  header_ = new Header(this, this);
  column->addWidget(header_);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  days_ = new Days(this, scroll_);
  days_->setObjectName(QStringLiteral("calendarDays"));
  scroll_->setWidget(days_);
  scroll_->viewport()->installEventFilter(this);
  column->addWidget(scroll_, 1);
}

bool CalendarGrid::eventFilter(QObject* watched, QEvent* event) {
  // The cells follow the viewport's width, which the scroll area sets after this widget's own resize.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && days_->width() != scroll_->viewport()->width()) {
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

void CalendarGrid::setMonth(std::int64_t dayCount, QStringList weekdayNames, std::int64_t firstDayOffset,
                            EventColorsByDay eventColorsByDay) {
  dayCount_ = dayCount;
  weekdayNames_ = std::move(weekdayNames);
  firstDayOffset_ = firstDayOffset;
  colors_ = std::move(eventColorsByDay);
  QStringList description;
  for (const auto& [day, colors] : colors_) {
    if (day >= 1 && day <= dayCount_) description << QStringLiteral("Day %1: %2 events").arg(day).arg(colors.size());
  }
  days_->setAccessibleName(QStringLiteral("%1 days").arg(std::max<std::int64_t>(0, dayCount_)));
  days_->setAccessibleDescription(description.join(QStringLiteral(", ")));
  relayout();
  header_->update();
  days_->update();
}

void CalendarGrid::setTheme(const ThemeData& theme) {
  theme_ = theme;
  header_->update();
  days_->update();
}

QWidget* CalendarGrid::header() const { return header_; }
QWidget* CalendarGrid::days() const { return days_; }

std::int64_t CalendarGrid::cellCount() const {
  return grid::cellCount(firstDayOffset_, dayCount_, columns());
}

QRect CalendarGrid::cellRect(std::int64_t index) const {
  return days_->cellRect(index).toAlignedRect().translated(days_->mapTo(this, QPoint(0, 0)));
}

void CalendarGrid::relayout() {
  const int width = scroll_->viewport()->width();
  days_->resize(width, 0);
  days_->resize(width, days_->contentHeight());
  // A scroll bar that appears narrows the viewport: lay out once more for it.
  if (scroll_->viewport()->width() != width) {
    days_->resize(scroll_->viewport()->width(), 0);
    days_->resize(scroll_->viewport()->width(), days_->contentHeight());
  }
}

}  // namespace tellwick::calendar

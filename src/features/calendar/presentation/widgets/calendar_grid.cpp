/*
 * Draws a month as a scrollable grid of rounded cells and describes the days with events to
 * assistive technology. setMonth() stores the month in CalendarGrid, then relayout() sizes the
 * inner Days widget to the viewport. Header and Days keep no copy of the month: they read the
 * grid's private fields through a plain pointer whenever they paint. Painting, hit testing and the
 * accessible cells share the arithmetic in namespace grid, so all agree on which cell holds which
 * day. The row height is cached in Days, so a change of the month or of the viewport's size has to
 * go through relayout() before the next paint.
 */
#include "features/calendar/presentation/widgets/calendar_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/widgets/shell_style.h"

namespace tellwick::calendar {

namespace {

// Gaps lie between cells only, so n columns have n - 1 gaps and the outer cells touch the widget's
// edges.
constexpr int kGridGap = 2;
constexpr double kGridCellRadius = 6;
constexpr int kGridDot = 6;
constexpr int kGridDotGap = 2;
// Used in full at the left and right of a cell and halved at its top and bottom.
constexpr double kGridCellPadding = 6;
// A row is never lower than a day's number and one title.
constexpr double kGridLeastRowHeight = 56;
// Stored month lengths are not bounded; past this many days a month shows
// no more cells (a widget cannot be taller than about 16 million pixels).
constexpr std::int64_t kGridMaxShownDays = 1'000'000;

// A weight of 0 or less keeps the weight that the text style itself brings.
QFont gridFontOf(const TextStyle& style, int weight) {
  QFont font = toFont(style);
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

}  // namespace

namespace grid {

// The result is at least 1, which lets the callers divide by it without a test.
int columnCount(int weekdayNameCount) { return weekdayNameCount > 0 ? weekdayNameCount : 7; }

// With 7 columns, offset 3 and 31 days give (3 + 31 + 6) / 7 = 5 weeks, so 35 cells; offset 5
// gives 42 / 7 = 6 weeks, so 42 cells. Offset 0 and no days give 0 cells.
std::int64_t cellCount(std::int64_t firstDayOffset, std::int64_t dayCount, int columns) {
  if (columns <= 0) return 0;
  const std::int64_t offset = std::clamp<std::int64_t>(firstDayOffset, 0, columns);
  // Both ends are bounded before the sum below, so an extreme stored day count cannot overflow it.
  const std::int64_t days = std::clamp<std::int64_t>(dayCount, -columns, kGridMaxShownDays);
  // Adding columns - 1 makes the integer division round up to whole weeks.
  const std::int64_t weeks = (offset + days + columns - 1) / columns;
  return std::max<std::int64_t>(0, weeks * columns);
}

// With offset 3 and 31 days, index 2 gives 0, index 3 gives day 1, index 33 gives day 31 and index
// 34 gives 0 again.
std::int64_t dayAt(std::int64_t index, std::int64_t firstDayOffset, std::int64_t dayCount) {
  const std::int64_t day = index - firstDayOffset + 1;
  return day >= 1 && day <= dayCount ? day : 0;
}

// Four colours make four dots; five make three dots and the mark, so a row holds at most four
// marks either way.
DotsShown dotsShown(std::size_t colorCount) {
  if (colorCount > 4) return {3, true};
  return {static_cast<int>(colorCount), false};
}

// Five titles in 3 lines give 2 titles and "+3". Two titles in a single line give no title at all
// and "+2", since the last line is needed for the count.
TitlesShown titlesShown(std::size_t titleCount, int fit) {
  if (fit <= 0 || titleCount == 0) return {};
  // The count is capped before it is narrowed, so that it fits an int.
  const auto count = static_cast<std::int64_t>(std::min<std::size_t>(titleCount, 1'000'000'000));
  if (count <= fit) return {static_cast<int>(count), 0};
  return {fit - 1, static_cast<int>(count - (fit - 1))};
}

// 500 pixels for 5 rows leave (500 - 8) / 5 = 98.4 each. 200 pixels would leave 38.4, so `least`
// wins and the rows together outgrow the space, which is what makes the grid scroll.
double rowHeight(int available, std::int64_t rows, double least) {
  if (rows <= 0) return least;
  const double filled = (available - (rows - 1) * static_cast<double>(kGridGap)) / static_cast<double>(rows);
  return std::max(least, filled);
}

}  // namespace grid

// Paints the weekday names from the grid's current fields, so new names need no more than an
// update(). The constructor already reads the grid's theme, which therefore has to be set before a
// Header is made.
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
    // Seven blank names stand in for an empty list, matching columnCount() and keeping the
    // division below from dividing by zero.
    const QStringList names =
        grid_->weekdayNames_.isEmpty() ? QStringList(7, QString()) : grid_->weekdayNames_;
    // The names share the full width without gaps: 700 pixels and seven names give 100 each.
    const double share = static_cast<double>(width()) / names.size();
    for (int i = 0; i < names.size(); ++i) {
      const QRectF box(i * share, 0, share, height());
      painter.drawText(box, Qt::AlignCenter, metrics.elidedText(names[i], Qt::ElideRight, static_cast<int>(share) - 2));
    }
    // The thin divider under the names.
    painter.setPen(QPen(scheme.outlineVariant, 1));
    // Half a pixel up from the edge is the middle of the last pixel row, so the line is not cut
    // off.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }

 private:
  CalendarGrid* grid_;
};

// One widget paints all cells and answers which cell lies at a point; there is no child widget per
// day. Its only own state is the row height, which fitRows() must refresh before cellRect(),
// cellAt() or contentHeight() can be relied on.
class CalendarGrid::Days : public QWidget {
 public:
  Days(CalendarGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {}

  // 700 pixels in 7 columns give (700 - 12) / 7, about 98.29. A widget narrower than its gaps
  // gives 0, which painting and hit testing take as nothing to show.
  double cellWidth() const {
    const int columns = grid_->columns();
    return std::max(0.0, static_cast<double>(width() - (columns - 1) * kGridGap) / columns);
  }
  // Divides without remainder, because cellCount() returns whole weeks.
  std::int64_t rows() const { return grid_->cellCount() / grid_->columns(); }
  // The rows fill the height the scroll area offers.
  void fitRows(int available) { rowHeight_ = grid::rowHeight(available, rows(), kGridLeastRowHeight); }
  // In 7 columns index 16 is row 2, column 2; with cells 98.29 wide and 98 high its corner is at
  // about (200.57, 200). The index is not checked against the cell count.
  QRectF cellRect(std::int64_t index) const {
    const int columns = grid_->columns();
    const double size = cellWidth();
    const std::int64_t row = index / columns;
    const std::int64_t column = index % columns;
    return {column * (size + kGridGap), row * (rowHeight_ + kGridGap), size, rowHeight_};
  }
  int contentHeight() const {
    const std::int64_t count = rows();
    // Without this, zero rows would count minus one gap and give a negative height.
    if (count <= 0) return 0;
    const double height = count * rowHeight_ + (count - 1) * kGridGap;
    // Rounding down keeps rows that just fill the viewport from passing it by a fraction and
    // calling up the scroll bar. The upper bound is the largest size Qt allows a widget.
    return static_cast<int>(std::min<double>(std::floor(height), QWIDGETSIZE_MAX));
  }
  // The inverse of cellRect(). Dividing by cell plus gap counts a gap as part of the cell to its
  // left or above it: at steps of 100.29 and 100, point (205, 150) is column 2, row 1, so index 9.
  // Returns -1 when no cell is there.
  std::int64_t cellAt(QPoint point) const {
    const double stepX = cellWidth() + kGridGap;
    const double stepY = rowHeight_ + kGridGap;
    if (point.x() < 0 || point.y() < 0 || stepX <= kGridGap) return -1;
    const auto index = static_cast<std::int64_t>(point.y() / stepY) * grid_->columns() +
                       static_cast<std::int64_t>(point.x() / stepX);
    return index < grid_->cellCount() ? index : -1;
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
    const QFont titleFont = toFont(grid_->theme_.textTheme.labelSmall);
    const QFontMetrics titleMetrics(titleFont);
    // Two pixels of air are part of each title line; the fit computed below and paintTitles() must
    // use the same value.
    const int lineHeight = titleMetrics.height() + 2;
    const int columns = grid_->columns();
    const double step = rowHeight_ + kGridGap;
    if (cellWidth() <= 0) return;
    // Only the rows the exposed rectangle meets.
    const std::int64_t firstRow = static_cast<std::int64_t>(event->rect().top() / step);
    // This may lie past the last week; the index test in the loop ends the painting there.
    const std::int64_t lastRow = static_cast<std::int64_t>(event->rect().bottom() / step);
    const std::int64_t count = grid_->cellCount();
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < columns; ++column) {
        const std::int64_t index = row * columns + column;
        // Indexes rise from cell to cell, so the first one past the end means that no later cell
        // exists either.
        if (index >= count) return;
        // The pen reaches half a pixel to both sides of the path, so the inset keeps the outline
        // within the cell.
        const QRectF box = cellRect(index).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, kGridCellRadius, kGridCellRadius);
        const std::int64_t day = grid::dayAt(index, grid_->firstDayOffset_, grid_->dayCount_);
        // Cells before day 1 and after the last day keep their outline but get no content.
        if (day == 0) continue;
        const QRectF inner = box.adjusted(kGridCellPadding, kGridCellPadding / 2, -kGridCellPadding, -kGridCellPadding / 2);
        painter.setFont(dayFont);
        painter.setPen(scheme.onSurface);
        painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(day));
        const auto colors = grid_->colors_.find(day);
        const auto titles = grid_->titles_.find(day);
        const double listTop = inner.top() + metrics.height() + 2;
        // How many title lines fit below the number. With 91 pixels inside the cell, a number 20
        // high and lines of 16, (91 - 22) / 16 gives 4. An inner width under 32 counts as no room,
        // which leads to the dots instead.
        const int fit = inner.width() >= 32 ? static_cast<int>((inner.bottom() - listTop) / lineHeight) : 0;
        if (titles != grid_->titles_.end() && !titles->second.isEmpty() && fit > 0) {
          // A day may have titles but no colours; paintTitles() takes null for that.
          const std::vector<QColor>* shades = colors != grid_->colors_.end() ? &colors->second : nullptr;
          paintTitles(painter, titles->second, shades, QRectF(inner.left(), listTop, inner.width(), fit * lineHeight),
                      grid::titlesShown(titles->second.size(), fit), titleFont, lineHeight, scheme);
        } else if (colors != grid_->colors_.end() && !colors->second.empty()) {
          // Reached when titles are missing, empty or have no room, so a small cell still hints at
          // its events.
          paintDots(painter, colors->second, box.center().x(), listTop + 2, scheme);
        }
      }
    }
  }

 private:
  // Each shown title behind a bar in its event's colour, then "+N".
  void paintTitles(QPainter& painter, const QStringList& titles, const std::vector<QColor>* colors, const QRectF& area,
                   grid::TitlesShown shown, const QFont& font, int lineHeight, const ColorScheme& scheme) {
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Three pixels of bar and four of space come before the text.
    const int textLeft = static_cast<int>(area.left()) + 7;
    const int textWidth = static_cast<int>(area.right()) - textLeft;
    for (int i = 0; i < shown.titles; ++i) {
      const int top = static_cast<int>(area.top()) + i * lineHeight;
      // Colours belong to titles by position; a title without one of its own gets the primary
      // colour.
      const QColor color = colors && static_cast<std::size_t>(i) < colors->size() ? (*colors)[i] : scheme.primary;
      painter.fillRect(QRect(static_cast<int>(area.left()), top + 2, 3, lineHeight - 4), color);
      painter.setPen(scheme.onSurface);
      painter.drawText(QRect(textLeft, top, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(titles[i], Qt::ElideRight, textWidth));
    }
    if (shown.more == 0) return;
    painter.setPen(scheme.onSurfaceVariant);
    // The count takes the line after the last title, which is the first line when no title is
    // shown.
    painter.drawText(QRect(textLeft, static_cast<int>(area.top()) + shown.titles * lineHeight, textWidth, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1").arg(shown.more));
  }

  // More than four colours: the first three and a "+" mark.
  void paintDots(QPainter& painter, const std::vector<QColor>& colors, double centreX, double top,
                 const ColorScheme& scheme) {
    const auto [dots, more] = grid::dotsShown(colors.size());
    const int marks = dots + (more ? 1 : 0);
    const double width = marks * (kGridDot + kGridDotGap);
    // Centres the visible dots: each mark is counted with a gap, and half a gap is added back.
    // Four marks take 32 pixels, so the first starts at centre - 15 and the last ends at centre +
    // 15.
    double x = centreX - width / 2 + kGridDotGap / 2.0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < dots; ++i) {
      painter.setBrush(colors[i]);
      painter.drawEllipse(QRectF(x, top, kGridDot, kGridDot));
      x += kGridDot + kGridDotGap;
    }
    if (!more) return;
    // The loop has already moved x past the last dot, so the mark takes the next place.
    const QRectF mark(x, top, kGridDot, kGridDot);
    painter.setBrush(scheme.outline);
    painter.drawEllipse(mark);
    QFont plusFont = painter.font();
    plusFont.setPixelSize(4);
    painter.setFont(plusFont);
    // The pen was switched off for the dots; without a new one the "+" would not be drawn. The
    // cell loop sets pen, brush and font again before it uses them, so nothing has to be restored.
    painter.setPen(scheme.onInverseSurface);
    painter.drawText(mark, Qt::AlignCenter, QStringLiteral("+"));
  }

  CalendarGrid* grid_;
  // Starts at the least height, so the steps that cellAt() and paintEvent() divide by are above
  // zero even before the first layout.
  double rowHeight_ = kGridLeastRowHeight;
};

// A day that has events, as assistive technology reads it.
class CalendarGrid::DayAccessible : public QAccessibleInterface {
 public:
  // Keeps just the day's number. Text and place are asked of the grid at each call, so the object
  // stays right when another month is set.
  DayAccessible(CalendarGrid* grid, std::int64_t day) : grid_(grid), day_(day) {}
  bool isValid() const override { return grid_ != nullptr; }
  // A painted cell has no QObject behind it, so this interface is found by its registered id
  // alone.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    // Asks for the Days widget's interface, which the installed factory creates, so the tree leads
    // back to DaysAccessible.
    return grid_ ? QAccessible::queryAccessibleInterface(grid_->days_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && grid_ ? grid_->dayDescription(day_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!grid_) return {};
    // Undoes dayAt(): with offset 3, day 1 is cell 3. The result is then turned into the screen
    // coordinates that accessibility clients expect.
    const QRect cell = grid_->cellRect(grid_->firstDayOffset_ + day_ - 1);
    return QRect(grid_->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = !grid_ || !grid_->isVisible();
    return s;
  }

 private:
  // Turns null when the grid is destroyed, which makes isValid() false for a client that still
  // holds this object.
  QPointer<CalendarGrid> grid_;
  std::int64_t day_;
};

// The days: one child per day that has events.
class CalendarGrid::DaysAccessible : public QAccessibleWidget {
 public:
  DaysAccessible(Days* days, CalendarGrid* grid) : QAccessibleWidget(days, QAccessible::Grouping), grid_(grid) {}
  ~DaysAccessible() override {
    // Registered interfaces belong to Qt's cache, not to this object, so each must be released
    // there by its id.
    for (const auto& [day, id] : known_) QAccessible::deleteAccessibleInterface(id);
  }
  static QAccessibleInterface* factory(const QString& className, QObject* object) {
    // Days has no Q_OBJECT, so Qt asks for it under its base's name. The dynamic_cast picks it out
    // from plain widgets, and null leaves those to Qt's other factories.
    if (className != QLatin1String("QWidget") || !object) return nullptr;
    auto* days = dynamic_cast<Days*>(object);
    if (!days) return nullptr;
    // The scroll area puts Days under its viewport, so the grid is several parents up rather than
    // the direct one.
    QObject* above = days->parent();
    while (above && !qobject_cast<CalendarGrid*>(above)) above = above->parent();
    return above ? new DaysAccessible(days, static_cast<CalendarGrid*>(above)) : nullptr;
  }
  int childCount() const override { return static_cast<int>(eventDays().size()); }
  // The index counts days with events, not days of the month: with events on days 4, 15 and 20,
  // child 1 is day 15.
  QAccessibleInterface* child(int index) const override {
    const std::vector<std::int64_t> days = eventDays();
    if (index < 0 || index >= static_cast<int>(days.size())) return nullptr;
    return day(days[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    for (int i = 0; i < childCount(); ++i) {
      // Comparing pointers works because day() hands out the same registered object for the same
      // day.
      if (child(i) == c) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    auto* days = static_cast<Days*>(widget());
    const std::int64_t index = days->cellAt(days->mapFromGlobal(QPoint(x, y)));
    const std::int64_t shown = index >= 0 ? grid::dayAt(index, grid_->firstDayOffset_, grid_->dayCount_) : 0;
    return shown > 0 && grid_->titles_.count(shown) ? day(shown) : nullptr;
  }

 private:
  // Built anew at each call, since setMonth() may have replaced the map. The map's order makes the
  // days ascend, and entries outside the month or without titles are left out.
  std::vector<std::int64_t> eventDays() const {
    std::vector<std::int64_t> out;
    for (const auto& [d, titles] : grid_->titles_) {
      if (d >= 1 && d <= grid_->dayCount_ && !titles.isEmpty()) out.push_back(d);
    }
    return out;
  }
  QAccessibleInterface* day(std::int64_t d) const {
    if (const auto found = known_.find(d); found != known_.end()) {
      // The id may no longer lead to an object in Qt's cache; then a new one is registered and its
      // id replaces the old.
      if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
    }
    auto* made = new DayAccessible(grid_, d);
    known_[d] = QAccessible::registerAccessibleInterface(made);
    return made;
  }

  CalendarGrid* grid_;
  // Mutable because the const child lookups fill it. Keyed by day number, so entries are reused
  // from month to month.
  mutable std::map<std::int64_t, QAccessible::Id> known_;
};

CalendarGrid::CalendarGrid(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("calendarGrid"));
  // A function-local static runs once per process, so further grids do not install the factory
  // again.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&DaysAccessible::factory);
    return true;
  }();
  (void)factoryInstalled;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  header_ = new Header(this, this);
  column->addWidget(header_);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // relayout() sets the days' size itself; the scroll area must not stretch them.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  days_ = new Days(this, scroll_);
  days_->setObjectName(QStringLiteral("calendarDays"));
  scroll_->setWidget(days_);
  // Installed only after scroll_ and days_ are set, because the filter uses both.
  scroll_->viewport()->installEventFilter(this);
  column->addWidget(scroll_, 1);
}

bool CalendarGrid::eventFilter(QObject* watched, QEvent* event) {
  // The cells follow the viewport's size, which the scroll area sets after this widget's own resize.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
    const QSize was = static_cast<QResizeEvent*>(event)->oldSize();
    // Skipped when the days already have the viewport's width and the height is unchanged, since
    // the layout depends on nothing else here.
    if (days_->width() != scroll_->viewport()->width() || was.height() != scroll_->viewport()->height()) relayout();
  }
  return QWidget::eventFilter(watched, event);
}

void CalendarGrid::setMonth(std::int64_t dayCount, QStringList weekdayNames, std::int64_t firstDayOffset,
                            EventColorsByDay eventColorsByDay, EventTitlesByDay eventTitlesByDay) {
  dayCount_ = dayCount;
  weekdayNames_ = std::move(weekdayNames);
  firstDayOffset_ = firstDayOffset;
  colors_ = std::move(eventColorsByDay);
  titles_ = std::move(eventTitlesByDay);
  QStringList description;
  for (const auto& [day, colors] : colors_) {
    // Counts colours, not titles, and skips days outside the month: "Day 3: 1 events, Day 15: 2
    // events".
    if (day >= 1 && day <= dayCount_) description << QStringLiteral("Day %1: %2 events").arg(day).arg(colors.size());
  }
  days_->setAccessibleName(QStringLiteral("%1 days").arg(std::max<std::int64_t>(0, dayCount_)));
  days_->setAccessibleDescription(description.join(QStringLiteral(", ")));
  // Runs after all fields are stored, since the number of weeks comes from them. The updates that
  // follow repaint even when the new month ends up the same size.
  relayout();
  header_->update();
  days_->update();
}

void CalendarGrid::setTheme(const ThemeData& theme) {
  // No new layout is needed for the days: their row height comes from the viewport and the number
  // of weeks, and their fonts are looked up while painting.
  theme_ = theme;
  header_->update();
  days_->update();
}

QString CalendarGrid::dayDescription(std::int64_t day) const {
  const auto titles = titles_.find(day);
  if (titles == titles_.end() || titles->second.isEmpty()) return QStringLiteral("Day %1").arg(day);
  // The titles go in last, so a "%1" within a title is not taken for a placeholder.
  return QStringLiteral("Day %1: %2").arg(day).arg(titles->second.join(QStringLiteral(", ")));
}

QWidget* CalendarGrid::header() const { return header_; }
QWidget* CalendarGrid::days() const { return days_; }

std::int64_t CalendarGrid::cellCount() const {
  return grid::cellCount(firstDayOffset_, dayCount_, columns());
}

QRect CalendarGrid::cellRect(std::int64_t index) const {
  // Rounds outward to whole pixels. The mapping includes the scroll position, so the result moves
  // as the user scrolls and may lie outside the visible part.
  return days_->cellRect(index).toAlignedRect().translated(days_->mapTo(this, QPoint(0, 0)));
}

void CalendarGrid::relayout() {
  const int width = scroll_->viewport()->width();
  days_->resize(width, 0);
  // Must come before contentHeight(), which multiplies the row height stored here.
  days_->fitRows(scroll_->viewport()->height());
  days_->resize(width, days_->contentHeight());
  // A scroll bar that appears or goes changes the viewport: lay out once more for it.
  if (scroll_->viewport()->width() != width) {
    // If a bar of 15 pixels leaves 685 of 700, the cells shrink from about 98.29 to 96.14 wide.
    days_->resize(scroll_->viewport()->width(), 0);
    days_->fitRows(scroll_->viewport()->height());
    days_->resize(scroll_->viewport()->width(), days_->contentHeight());
  }
}

}  // namespace tellwick::calendar

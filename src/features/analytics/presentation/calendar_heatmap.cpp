/*
 * Draws a calendar of days as week columns of coloured squares and lets the user pick a day by
 * mouse or keyboard. setData() builds the lookup of records and the grid, and the canvas, the day
 * labels and the legend read them, or the look, through their owner when they paint. cellRect()
 * and dayAt() translate between dates and pixels in canvas coordinates, and painting, tooltips,
 * clicks and focus moves rest on the same cell geometry. A click or a confirming key ends in
 * tap(), which hands the day and its record to the callback.
 */
#include "features/analytics/presentation/calendar_heatmap.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/theme/text_theme.h"
#include "core/utils/eink_helpers.h"
#include "core/widgets/horizontal_scroll_hint.h"

namespace tellwick::analytics {

namespace {

// Added after each month label, both in relayout() and in painting; the two must agree or the last
// label could be cut off.
constexpr int kMonthGap = 24;
constexpr double kRadius = 2;

// The theme gives the font, but the pixel size is set here. Measuring and painting must ask for
// the same size, as gridTop(), relayout() and paintEvent() do with 10.
QFont labelFont(const ThemeData& look, int pixelSize) {
  QFont font = toFont(look.textTheme.labelSmall);
  font.setPixelSize(pixelSize);
  return font;
}

QColor faded(const ThemeData& look) { return look.colorScheme.onSurfaceVariant; }

void paintSquare(QPainter& painter, const QRectF& square, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(square, kRadius, kRadius);
}

}  // namespace

// Without e-ink the steps are opacities of the primary colour: level 1 gives 0.25, level 3 gives
// 0.75, and from 4 on it is opaque. E-ink gets opaque greys instead, from white to black.
QColor heatmapLevelColor(int level, const ColorScheme& scheme, bool eink) {
  if (eink) {
    switch (level) {
      case 0: return QColor(Qt::white);
      case 1: return QColor(0xBF, 0xBF, 0xBF);
      case 2: return QColor(0x80, 0x80, 0x80);
      case 3: return QColor(0x40, 0x40, 0x40);
      default: return QColor(Qt::black);
    }
  }
  if (level <= 0) return scheme.brightness == Brightness::dark ? QColor(0x42, 0x42, 0x42) : QColor(0xEE, 0xEE, 0xEE);
  QColor c = scheme.primary;
  c.setAlphaF(level >= 4 ? 1.0 : 0.25 * level);
  return c;
}

// Month labels above the week columns, and the grid.
class CalendarHeatmap::Canvas final : public QWidget {
 public:
  // Strong focus lets both Tab and a click focus the canvas; without it the arrow keys would not
  // reach keyPressEvent().
  explicit Canvas(CalendarHeatmap* owner) : QWidget(owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Writing activity"));
  }

  int gridTop() const { return QFontMetrics(labelFont(owner_->look_, 10)).height() + 4; }

  // Must run after each change of grid_, because the fixed size comes from it. The month labels
  // run on by their own widths, so with few weeks they can be wider than the grid, and the larger
  // width wins.
  void relayout() {
    const QFontMetrics metrics(labelFont(owner_->look_, 10));
    int monthsWidth = 0;
    for (const QString& m : owner_->grid_.monthLabels) monthsWidth += metrics.horizontalAdvance(m) + kMonthGap;
    const int gridWidth = int(owner_->grid_.columns.size()) * kPitch;
    setFixedSize(std::max(gridWidth, monthsWidth), gridTop() + 7 * kPitch);
    update();
  }

  // The square sits one pixel inside its slot: column 2, row 3 starts at x = 2 * kPitch + 1.
  // dayAt() tests against this same rectangle.
  QRect cell(int column, int row) const { return QRect(column * kPitch + 1, gridTop() + row * kPitch + 1, kCell, kCell); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData& look = owner_->look_;
    painter.setFont(labelFont(look, 10));
    painter.setPen(faded(look));
    const QFontMetrics metrics(painter.font());
    int x = 0;
    for (const QString& m : owner_->grid_.monthLabels) {
      painter.drawText(QPoint(x, metrics.ascent()), m);
      x += metrics.horizontalAdvance(m) + kMonthGap;
    }
    const bool eink = isEinkTheme(this);
    const auto& columns = owner_->grid_.columns;
    // Only the exposed columns.
    const int first = std::max(0, event->rect().left() / kPitch);
    // The exposed area can reach past the last week where the month labels are wider than the
    // grid. With no columns this gives -1 and the loop does not run.
    const int last = std::min(int(columns.size()) - 1, event->rect().right() / kPitch);
    for (int c = first; c <= last; ++c) {
      for (int r = 0; r < 7; ++r) {
        const auto& day = columns[size_t(c)][size_t(r)];
        // Slots without a date stay blank.
        if (!day) continue;
        const int level = heatmapLevel(owner_->days_.find(*day));
        paintSquare(painter, cell(c, r), heatmapLevelColor(level, look.colorScheme, eink));
        // The ring goes on after the square, just outside its edge, and only while the canvas has
        // the focus.
        if (hasFocus() && *day == owner_->focused_) {
          painter.setBrush(Qt::NoBrush);
          painter.setPen(QPen(look.colorScheme.onSurface, 1.5));
          painter.drawRoundedRect(QRectF(cell(c, r)).adjusted(-0.75, -0.75, 0.75, 0.75), kRadius + 1, kRadius + 1);
        }
      }
    }
  }

  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(e);
      const auto day = owner_->dayAt(help->pos());
      if (!day) {
        QToolTip::hideText();
        e->ignore();
        return true;
      }
      // The rectangle passed last ties the tip to its cell: Qt hides it when the cursor leaves
      // that area.
      QToolTip::showText(help->globalPos(), heatmapTooltip(*day, owner_->days_.find(*day)), this,
                         *owner_->cellRect(*day));
      return true;
    }
    return QWidget::event(e);
  }

  void mousePressEvent(QMouseEvent* e) override {
    // The day is only remembered here; the release acts if it lands on the same day. Pressing on
    // one square and letting go on another does nothing.
    pressed_ = e->button() == Qt::LeftButton ? owner_->dayAt(e->position().toPoint()) : std::nullopt;
    QWidget::mousePressEvent(e);
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    const auto day = owner_->dayAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && day && day == pressed_) {
      // Moving the focus first lets the arrow keys go on from the clicked day.
      owner_->focused_ = *day;
      update();
      owner_->tap(*day);
    }
    pressed_.reset();
  }

  // Columns are weeks and rows are days, so sideways is 7 days and up or down is 1. Down from a
  // Saturday, the bottom row, leads to Sunday at the top of the next column.
  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
      case Qt::Key_Left: owner_->moveFocus(-7); break;
      case Qt::Key_Right: owner_->moveFocus(7); break;
      case Qt::Key_Up: owner_->moveFocus(-1); break;
      case Qt::Key_Down: owner_->moveFocus(1); break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        if (owner_->focused_.isValid()) owner_->tap(owner_->focused_);
        break;
      // Other keys go to the base class, and the return skips accept(), so that a parent can still
      // handle them.
      default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
  }

  void focusInEvent(QFocusEvent* e) override {
    // The focus ring depends on hasFocus(), so gaining or losing the focus needs a repaint.
    update();
    QWidget::focusInEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    update();
    QWidget::focusOutEvent(e);
  }

 private:
  CalendarHeatmap* owner_;
  std::optional<QDate> pressed_;
};

// "Mon", "Wed", "Fri" beside their rows.
class CalendarHeatmap::DayLabels final : public QWidget {
 public:
  DayLabels(CalendarHeatmap* owner, Canvas* canvas) : QWidget(owner), owner_(owner), canvas_(canvas) {
    setFixedWidth(kDayLabelWidth);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(labelFont(owner_->look_, 9));
    painter.setPen(faded(owner_->look_));
    // Row 0 is Sunday, in line with the dayOfWeek() % 7 in cellRect(); empty names leave their
    // rows unlabelled.
    const char* names[7] = {"", "Mon", "", "Wed", "", "Fri", ""};
    // The 2 added here and the 1 taken off below put each text's box at the top edge of its row's
    // square.
    const int top = canvas_->gridTop() + 2;
    for (int r = 0; r < 7; ++r) {
      if (*names[r] == 0) continue;
      painter.drawText(QRect(0, top + r * kPitch - 1, width() - 4, kPitch), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromLatin1(names[r]));
    }
  }

 private:
  CalendarHeatmap* owner_;
  Canvas* canvas_;
};

// "Less", the five levels, "More", at the right.
class CalendarHeatmap::Legend final : public QWidget {
 public:
  explicit Legend(CalendarHeatmap* owner) : QWidget(owner), owner_(owner) {
    setFont(toFont(owner->look_.textTheme.labelSmall));
    setFixedHeight(std::max(kPitch, QFontMetrics(font()).height()));
  }

  // Measured from the right edge: with a width of 300 and a "More" 30 wide, the five slots end at
  // 266 and level 0 starts five pitches before that.
  QRect square(int level) const {
    const int more = QFontMetrics(font()).horizontalAdvance(QStringLiteral("More"));
    const int right = width() - more - 4;
    const int left = right - 5 * kPitch;
    return QRect(left + level * kPitch + 1, (height() - kCell) / 2, kCell, kCell);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    painter.setPen(faded(owner_->look_));
    const QRect first = square(0);
    const int less = metrics.horizontalAdvance(QStringLiteral("Less"));
    // Taking 1 off undoes the square's inset, and 4 is the gap before the first slot.
    painter.drawText(QRect(first.left() - 1 - 4 - less, 0, less, height()), Qt::AlignVCenter, QStringLiteral("Less"));
    painter.drawText(QRect(square(4).right() + 2 + 4, 0, metrics.horizontalAdvance(QStringLiteral("More")), height()),
                     Qt::AlignVCenter, QStringLiteral("More"));
    for (int level = 0; level <= 4; ++level) paintSquare(painter, square(level), owner_->levelColor(level));
  }

 private:
  CalendarHeatmap* owner_;
};

CalendarHeatmap::CalendarHeatmap(ThemeData look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  setObjectName(QStringLiteral("calendarHeatmap"));
  // Created first, since the day labels and the scroller below both take it.
  canvas_ = new Canvas(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new DayLabels(this, canvas_), 0);
  scroller_ = new HorizontalScrollHint(canvas_, 24, true, look_.colorScheme.surface, this);
  // A plain wheel turn over the calendar scrolls the page; sideways and Shift+wheel move the weeks.
  scroller_->setPassesVerticalWheel(true);
  row->addWidget(scroller_, 1);
  // The labels stay by the grid when the weeks take less than the width.
  row->addStretch(0);
  column->addLayout(row);
  legend_ = new Legend(this);
  column->addWidget(legend_);
  // Shows an empty year until real data comes. It has to follow the creation of canvas_ and
  // scroller_, which setData() resizes.
  setData({}, 52, DateTime::now());
}

CalendarHeatmap::~CalendarHeatmap() = default;

QWidget* CalendarHeatmap::canvas() const { return canvas_; }

void CalendarHeatmap::setData(std::vector<goals::DailyStats> dailyStats, int weeks, DateTime now) {
  stats_ = std::move(dailyStats);
  // Built from the member, as the parameter has just been moved from.
  days_ = HeatmapDays(stats_);
  const DateTime local = now.toLocal();
  grid_ = buildHeatmapGrid(QDate(local.year(), local.month(), local.day()), weeks);
  // The focused day survives new data if it is still in the range; otherwise, and on the first
  // call, it becomes today.
  if (!focused_.isValid() || focused_ < grid_.start || focused_ > grid_.today) focused_ = grid_.today;
  // The scroller takes its height and its greatest width from the canvas, so the canvas must be
  // laid out before the next two lines.
  canvas_->relayout();
  scroller_->setFixedHeight(canvas_->height());
  scroller_->setMaximumWidth(canvas_->width());
  updateGeometry();
}

void CalendarHeatmap::setOnDayTap(DayTap onDayTap) { onDayTap_ = std::move(onDayTap); }

std::optional<QRect> CalendarHeatmap::cellRect(QDate day) const {
  if (!day.isValid() || day < grid_.start || day > grid_.today || grid_.columns.empty()) return std::nullopt;
  // Counts from the Sunday on or before the start. If the start is a Wednesday, that is 3 days
  // back; a day 10 days after the start has offset 13, which is column 1, row 6, a Saturday.
  const qint64 offset = grid_.start.addDays(-(grid_.start.dayOfWeek() % 7)).daysTo(day);
  return canvas_->cell(int(offset / 7), int(offset % 7));
}

std::optional<QDate> CalendarHeatmap::dayAt(QPoint p) const {
  const int top = canvas_->gridTop();
  // Points left of or above the grid must go before the division, which rounds towards zero and
  // would put an x of -1 in column 0.
  if (p.x() < 0 || p.y() < top) return std::nullopt;
  const int column = p.x() / kPitch, row = (p.y() - top) / kPitch;
  if (row > 6 || column >= int(grid_.columns.size())) return std::nullopt;
  // A point in the gap between two squares belongs to no day.
  if (!canvas_->cell(column, row).contains(p)) return std::nullopt;
  return grid_.columns[size_t(column)][size_t(row)];
}

QColor CalendarHeatmap::levelColor(int level) const {
  return heatmapLevelColor(level, look_.colorScheme, isEinkTheme(this));
}

// The legend's own coordinates, moved into those of the whole heatmap.
QRect CalendarHeatmap::legendSquare(int level) const {
  return legend_->square(level).translated(legend_->pos());
}

// A day without a record is still reported, with an empty optional; a record is passed on as a
// copy.
void CalendarHeatmap::tap(QDate day) {
  if (!onDayTap_) return;
  const goals::DailyStats* record = days_.find(day);
  onDayTap_(day, record ? std::optional<goals::DailyStats>(*record) : std::nullopt);
}

void CalendarHeatmap::moveFocus(int days) {
  const QDate next = focused_.addDays(days);
  // A step out of the range is refused, not shortened: with the focus on today, Right leaves it
  // where it is.
  if (next < grid_.start || next > grid_.today) return;
  focused_ = next;
  if (const auto cell = cellRect(focused_)) scroller_->ensureVisible(cell->center().x(), cell->center().y(), 24, 0);
  // Gives assistive tools the same text for the focused day that the mouse gets as a tooltip.
  canvas_->setAccessibleDescription(heatmapTooltip(focused_, days_.find(focused_)));
  canvas_->update();
}

}  // namespace tellwick::analytics

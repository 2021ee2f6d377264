/*
 * Builds the merged timeline once, in the view's constructor, as a wrapping legend of book titles
 * above a scrolling column of rows, each row pairing a painted rail with a card. A card knows only
 * a callback holding its row's index; a click or key press on it runs tapCard(), which looks the
 * event up in entries_ and hands it to the owner's callback. The indices stay valid because
 * entries_ is not changed after construction, so new data needs a new view. With no entries the
 * view holds just an empty state, and the legend and card lists stay empty.
 */
#include "features/projects/presentation/series/series_timeline_view.h"

#include "core/theme/color_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/elided_label.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/series/series_widgets.h"

namespace tellwick::series {

using projects::homeFont;

namespace {

using projects::qs;
// The colour comes out opaque whatever the top byte holds: 0x00336699 and 0x80336699 give the same
// solid colour.
QColor bookQColor(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb)); }

// Chips placed left to right, wrapping into lines 4 apart.
class SeriesLegendFlow : public QWidget {
 public:
  using QWidget::QWidget;
  // Chips are positioned by resizeEvent() alone, so add them before the flow is first laid out;
  // adding one moves nothing by itself.
  void addChip(QWidget* chip) {
    chip->setParent(this);
    chips_.push_back(chip);
  }
  // Lets the enclosing layout ask for the height at the real width, so wrapped lines get their
  // room. sizeHint() can only answer for an assumed width of 400.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override { return {400, place(400, false)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  // Measures and, with `apply`, also places, so the height reported to the layout and the final
  // positions come from the same walk. With width 300 and three chips of 120 by 16, the first two
  // start at 0 and 132; the third would end at 384, so it wraps to y 20 and the result is 36.
  // Without chips the result is 0.
  int place(int width, bool apply) const {
    int x = 0, y = 0, lineHeight = 0;
    for (QWidget* chip : chips_) {
      const QSize s = chip->sizeHint();
      // The test on x keeps a chip wider than the whole line at its start; otherwise such a chip
      // coming first would be pushed 4 down below an empty line.
      if (x > 0 && x + s.width() > width) {
        x = 0;
        y += lineHeight + 4;
        lineHeight = 0;
      }
      if (apply) chip->setGeometry(x, y, s.width(), s.height());
      x += s.width() + 12;
      lineHeight = std::max(lineHeight, s.height());
    }
    return y + lineHeight;
  }
  std::vector<QWidget*> chips_;
};

// The swatch is painted by the chip itself in the 16 that the layout leaves free on the left, so
// that margin and the swatch's width belong together.
class SeriesBookLegendChip : public QWidget {
 public:
  SeriesBookLegendChip(const QString& title, const QColor& color, const ThemeData& theme, QWidget* parent)
      : QWidget(parent), color_(color) {
    setMaximumWidth(150);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 0, 0);
    auto* label = new projects::ElidedLabel(title, 1, this);
    label->setFont(homeFont(theme.textTheme.labelSmall));
    label->setTextColor(projects::resolvedScheme(theme).onSurface);
    row->addWidget(label);
    setAccessibleName(title);
  }
  // The flow advances by this hint and does not look at the maximum width, so the cap is repeated
  // here. A title asking for 210 would otherwise be shown 150 wide with a gap of 60 after it.
  QSize sizeHint() const override {
    const QSize s = QWidget::sizeHint();
    return {std::min(150, s.width()), std::max(16, s.height())};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    // Centred vertically: in a chip 16 high the swatch starts at 2. Its 12 leave 4 clear before
    // the title.
    p.drawRoundedRect(QRectF(0, (height() - 12) / 2.0, 12, 12), 3, 3);
  }

 private:
  QColor color_;
};

// The rail beside a card: a line above and below a ringed dot.
class SeriesTimelineRail : public QWidget {
 public:
  SeriesTimelineRail(bool first, bool last, QColor dot, const ThemeData& theme, QWidget* parent)
      : QWidget(parent), first_(first), last_(last), dot_(dot), scheme_(projects::resolvedScheme(theme)) {
    setFixedWidth(32);
    projects::markDecorative(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dot sits a fixed 22 from the top instead of halfway down, so it stays near the title
    // however tall the card grows.
    const double cx = width() / 2.0, cy = 22;
    // The line reaches through the gap of 8 to the next card's rail.
    p.setPen(QPen(scheme_.outlineVariant, 2));
    // The lines stop at the dot's edge, 6 from its centre: the upper one ends at 16 and the lower
    // one starts at 28. A single entry is both first and last and gets a dot without lines.
    if (!first_) p.drawLine(QPointF(cx, -8), QPointF(cx, cy - 6));
    if (!last_) p.drawLine(QPointF(cx, cy + 6), QPointF(cx, height()));
    p.setPen(QPen(scheme_.outline, 1.5));
    p.setBrush(dot_);
    p.drawEllipse(QPointF(cx, cy), 6, 6);
  }

 private:
  bool first_, last_;
  QColor dot_;
  ColorScheme scheme_;
};

class SeriesTimelineCard : public QFrame {
 public:
  // Date, description and duration are left out when empty, so a card with a title alone shrinks
  // to the title and the book's pill.
  SeriesTimelineCard(const SeriesTimelineEntry& entry, std::function<void()> onTap, const ThemeData& theme,
                     QWidget* parent)
      : QFrame(parent), color_(bookQColor(entry.bookColor)), onTap_(std::move(onTap)) {
    const ColorScheme s = projects::resolvedScheme(theme);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(qs(entry.event.title));
    // Tab reaches the card and Enter opens the book's timeline, as the pointer's tap does.
    setFocusPolicy(Qt::StrongFocus);
    focusRing_ = s.primary;
    auto* column = new QVBoxLayout(this);
    // The left 16 hold the 4 wide colour strip that paintEvent() draws plus 12 of clear space,
    // which matches the right margin.
    column->setContentsMargins(16, 10, 12, 10);
    column->setSpacing(4);
    auto* title = new projects::ElidedLabel(qs(entry.event.title), 2, this);
    title->setFont(homeFont(theme.textTheme.titleSmall));
    title->setTextColor(s.onSurface);
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    if (!entry.event.storyDate.empty()) {
      row->addWidget(new projects::IconView(QStringLiteral("calendar_today"), 14, s.onSurfaceVariant, this));
      auto* date = new QLabel(qs(entry.event.storyDate), this);
      // Without PlainText, QLabel would guess the format and could render a date that looks like
      // HTML as rich text.
      date->setTextFormat(Qt::PlainText);
      date->setFont(homeFont(theme.textTheme.bodySmall));
      projects::setForeground(date, s.onSurfaceVariant);
      row->addWidget(date);
      row->addSpacing(6);
    }
    auto* pill = new QLabel(qs(entry.bookTitle), this);
    pill->setTextFormat(Qt::PlainText);
    pill->setFont(homeFont(theme.textTheme.labelSmall));
    pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                       " padding: 2px 8px; }")
                            .arg(cssColor(color_), cssColor(withOpacity(color_, 30 / 255.0)),
                                 cssColor(withOpacity(color_, 80 / 255.0))));
    row->addWidget(pill);
    row->addStretch();
    column->addLayout(row);
    if (!entry.event.description.empty()) {
      auto* description = new projects::ElidedLabel(qs(entry.event.description), 2, this);
      description->setFont(homeFont(theme.textTheme.bodySmall));
      description->setTextColor(s.onSurface);
      column->addWidget(description);
    }
    // An absent duration and an empty one both leave the row out. Presence must be tested first,
    // since the second test dereferences the optional.
    if (entry.event.duration && !entry.event.duration->empty()) {
      auto* durationRow = new QHBoxLayout;
      durationRow->setSpacing(4);
      durationRow->addWidget(new projects::IconView(QStringLiteral("timelapse"), 14, s.onSurfaceVariant, this));
      auto* duration = new QLabel(qs(*entry.event.duration), this);
      duration->setTextFormat(Qt::PlainText);
      duration->setFont(homeFont(theme.textTheme.bodySmall, 0, true));
      projects::setForeground(duration, s.onSurfaceVariant);
      durationRow->addWidget(duration);
      durationRow->addStretch();
      column->addLayout(durationRow);
    }
    surface_ = s.surfaceContainerLow;
  }
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, a 1 wide outline falls on whole pixels: in a card 100 wide the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    p.fillPath(path, underMouse() || hasFocus() ? surface_.darker(104) : surface_);
    // The clip rounds the strip's corners along with the card's. It is undone before the outline
    // is drawn, which would otherwise lose its outer half.
    p.save();
    p.setClipPath(path);
    p.fillRect(QRectF(0, 0, 4, height()), color_);
    p.restore();
    p.setPen(hasFocus() ? QPen(focusRing_, 2) : QPen(withOpacity(color_, 128 / 255.0), 1));
    p.drawPath(path);
  }
  // Other keys go to the base class, which leaves them unaccepted so that a parent, such as the
  // scroll area, can use them.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
      tap();
      return;
    }
    QFrame::keyPressEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    update();
    QFrame::focusInEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    update();
    QFrame::focusOutEvent(e);
  }
  // Acts on release and only inside the card, so moving off it before letting go cancels the tap.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
  }
  // Hover is not stored: paintEvent() asks underMouse() each time, so a repaint is all that is
  // needed here and on leaving.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QColor color_;
  QColor surface_;
  QColor focusRing_;
  std::function<void()> onTap_;
};

}  // namespace

// The arguments are moved into the members, so the body must read entries_ and not the emptied
// parameter.
SeriesTimelineView::SeriesTimelineView(std::vector<SeriesTimelineEntry> entries,
                                       std::function<void(const timeline::TimelineEventEntity&)> onEventTap,
                                       const ThemeData& theme, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), onEventTap_(std::move(onEventTap)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (entries_.empty()) {
    SeriesEmptyState empty;
    empty.icon = QStringLiteral("timeline");
    empty.title = QStringLiteral("No timeline events across series");
    empty.text = QStringLiteral("Add events to individual book timelines to see them here.");
    layout->addWidget(seriesEmptyState(empty, theme, this));
    return;
  }
  auto* legend = new SeriesLegendFlow(this);
  for (const auto& entry : entries_) {
    const QString title = qs(entry.bookTitle);
    // One chip per title, in order of first appearance and in the colour of that first entry:
    // events of books A, B, A give the legend A, B.
    if (legend_.contains(title)) continue;
    legend_ << title;
    legend->addChip(new SeriesBookLegendChip(title, bookQColor(entry.bookColor), theme, legend));
  }
  auto* legendHost = new QWidget(this);
  auto* legendLayout = new QVBoxLayout(legendHost);
  legendLayout->setContentsMargins(16, 12, 16, 12);
  legendLayout->addWidget(legend);
  layout->addWidget(legendHost);
  layout->addWidget(seriesDivider(theme, this));

  const SeriesScrollColumn scrolled = seriesScrollColumn(this, QMargins(16, 8, 16, 16), 8);
  QScrollArea* scroll = scrolled.scroll;
  QWidget* list = scrolled.list;
  QVBoxLayout* column = scrolled.column;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto* row = new QWidget(list);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    // Of three entries, row 0 is the first and row 2 the last, as 2 + 1 equals the size.
    rowLayout->addWidget(new SeriesTimelineRail(i == 0, i + 1 == entries_.size(), bookQColor(entries_[i].bookColor),
                                                theme, row));
    // The card captures the index, not the entry, and being a descendant of the view it cannot
    // outlive `this`. The stretch of 1 gives it the width the rail leaves.
    rowLayout->addWidget(new SeriesTimelineCard(entries_[i], [this, i] { tapCard(static_cast<int>(i)); }, theme, row), 1);
    column->addWidget(row);
  }
  // Takes up spare height, so a few rows stay together at the top instead of spreading out.
  column->addStretch();
  layout->addWidget(scroll, 1);
}

QStringList SeriesTimelineView::cardTitles() const {
  QStringList out;
  for (const auto& e : entries_) out << qs(e.event.title);
  return out;
}

// An index outside the list is ignored: with three entries 0 to 2 report, while -1 and 3 do
// nothing. The sign is tested before the cast to an unsigned type. The callback gets a reference
// into entries_, so it must copy the event to keep it beyond the view's life.
void SeriesTimelineView::tapCard(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()) || !onEventTap_) return;
  onEventTap_(entries_[static_cast<std::size_t>(index)].event);
}

}  // namespace tellwick::series

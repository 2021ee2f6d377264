/*
 * Shows timeline events as a scrolling list of cards under year headings. New input is stored in
 * the view, flattened by the model into heading and card rows, and drawn by the delegate. A card's
 * layout is worked out when its size or position is first needed and cached in the model;
 * painting, size hints, clicks and tooltips all read that one cached layout. The model points at
 * the view's input and its rows hold indexes into it, so replacing the input must be followed at
 * once by a model reset. A width change runs from the frame to the list, then to its viewport, and
 * ends in a new layout pass.
 */
#include "features/timeline/presentation/widgets/timeline_list_view.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "features/plotting/utils/color_utils.h"
#include "features/timeline/presentation/widgets/timeline_event_card.h"

namespace tellwick::timeline {

namespace {

// Pixel sizes used both when a card is measured and when it is painted. With a 720 wide list and
// 24 of padding on each side a card is 672 wide, and its text column is 672 - 6 - 2 * 12 = 642.
constexpr int kListMaxWidth = 720;
constexpr int kListEdge = 16;
constexpr int kListStripe = 6;
constexpr int kListCardInset = 12;
constexpr int kListCardGap = 8;
constexpr int kListStar = 16;
constexpr int kListIcon = 14;
constexpr int kListChipHeight = 24;
constexpr QRgb kListGrey = 0xFF9E9E9E;

QString listText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The rows and laid-out cards the list's model, delegate and view share.
namespace list_rows {

enum class ListRowKind { heading, card };

// The label is already shortened to fit and the icon already chosen, so painting needs no name
// lookup.
struct ListChip {
  QRectF rect;  // card-local
  QString label;
  QString icon;
};

// A card laid out for one width, in card-local coordinates.
struct ListCardLayout {
  // -1 means not laid out yet. Real widths are clamped to 0 or more, so the first request never
  // matches and builds the layout.
  int width = -1;
  int height = 0;
  QStringList title;
  QRectF star;
  std::optional<QString> date;
  std::optional<QString> duration;
  double dateTop = 0;
  // A negative top means the card has no such line. Real tops start below the 12 inset, so
  // painting can test for >= 0; the connections top works the same way.
  double plotlineTop = -1;
  QStringList description;
  double descriptionTop = 0;
  std::vector<ListChip> chips;
  double connectionsTop = -1;
};

// The event number is an index into the input's events. In a heading row it is a meaningless 0, so
// the kind has to be checked before it is used.
struct ListRow {
  ListRowKind kind = ListRowKind::card;
  QString heading;
  std::size_t event = 0;
};

}  // namespace list_rows

using namespace list_rows;

// Gives null both when the event has no calendar id and when the id is not in the map. The result
// points into the map and is valid only while that entry exists.
const calendar::CalendarSystemEntity* timelineCalendarOf(const TimelineEventEntity& event,
                                                         const CalendarsById& calendars) {
  if (!event.calendarSystemId) return nullptr;
  const auto found = calendars.find(*event.calendarSystemId);
  return found == calendars.end() ? nullptr : &found->second;
}

// The era abbreviation is added only when the calendar is found and has an era for that year, so
// year 12 reads "Year 12" or "Year 12 " followed by the abbreviation.
std::string timelineYearGroupLabel(const TimelineEventEntity& event, const CalendarsById& calendars) {
  if (!event.year) return "Undated";
  const std::string year = "Year " + std::to_string(*event.year);
  const calendar::CalendarSystemEntity* c = timelineCalendarOf(event, calendars);
  if (!c) return year;
  const calendar::EraDefinition* era = c->eraOfYear(*event.year);
  return era ? year + " " + era->abbreviation : year;
}

// Groups keep the order in which their labels first appear; nothing is sorted here. Labels Year 3,
// Year 1, Year 3 give Year 3 with events 0 and 2, then Year 1 with event 1. Events of different
// calendars share a group when their labels are equal.
std::vector<TimelineYearGroup> groupTimelineByYear(const std::vector<TimelineEventEntity>& events,
                                                   const CalendarsById& calendars) {
  std::vector<TimelineYearGroup> groups;
  std::unordered_map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::string label = timelineYearGroupLabel(events[i], calendars);
    // The size before the push is the index the new group will get. The map copies the label as
    // its key, which is why the label can still be moved into the group afterwards.
    const auto [found, added] = at.try_emplace(label, groups.size());
    if (added) groups.push_back({std::move(label), {}});
    groups[found->second].events.push_back(i);
  }
  return groups;
}

// Without a year the story date stands alone, even if it is empty. With one, a differing story
// date comes first: "Spring (Day 9, Month 3, Year 5)".
std::string timelineListDisplayDate(const TimelineEventEntity& event, const CalendarsById& calendars) {
  if (!event.year) return event.storyDate;
  std::string date;
  if (const calendar::CalendarSystemEntity* c = timelineCalendarOf(event, calendars)) {
    // A calendar date needs a month and a day, so missing ones fall back to month 0 and day 1. The
    // plain form below leaves missing parts out instead.
    date = c->formatDate(*event.year, event.month.value_or(0), event.day.value_or(1), event.hour);
  } else {
    if (event.day) date += "Day " + std::to_string(*event.day) + ", ";
    // Months are stored from 0, so a stored 2 is printed as Month 3.
    if (event.month) date += "Month " + std::to_string(*event.month + 1) + ", ";
    date += "Year " + std::to_string(*event.year);
  }
  // A label that is the date itself is printed once.
  return event.storyDate.empty() || event.storyDate == date ? date : event.storyDate + " (" + date + ")";
}

// Breaks text into at most maxLines lines for the given font and width. The caller must paint with
// the same font, or the lines will no longer fit the width they were measured for.
QStringList timelineWrappedText(const QString& text, const QFont& font, double width, int maxLines) {
  QStringList lines;
  if (text.isEmpty() || width <= 0) return lines;
  QString shown = text;
  // Newlines become spaces, so the width alone decides where lines break and a text with many
  // short paragraphs cannot use up the line limit early.
  shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QTextLayout layout(shown, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (int i = 0; i < maxLines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const bool last = i == maxLines - 1;
    // When text remains after the last permitted line, everything from that line's start is elided
    // as one piece. This gives an ellipsis at the end rather than a silent cut at a word.
    if (last && line.textStart() + line.textLength() < shown.size()) {
      lines << QFontMetricsF(font).elidedText(shown.mid(line.textStart()), Qt::ElideRight, width);
    } else {
      lines << shown.mid(line.textStart(), line.textLength()).trimmed();
    }
  }
  layout.endLayout();
  return lines;
}

std::string timelineConnectionCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " connection" : " connections");
}

QWidget* timelineNoMatchState(const QString& iconName, const ThemeData& theme, QWidget* parent) {
  auto* empty = new QWidget(parent);
  empty->setAccessibleName(QStringLiteral("No timeline events to display"));
  auto* column = new QVBoxLayout(empty);
  column->setSpacing(12);
  // This stretch and the equal one at the end keep the icon and message centred vertically.
  column->addStretch(1);
  QLabel* icon = formIconLabel(iconName, 48, empty);
  QPalette pal = icon->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.outline);
  icon->setPalette(pal);
  column->addWidget(icon, 0, Qt::AlignCenter);
  TextStyle message = theme.textTheme.bodyLarge;
  message.color = theme.colorScheme.outline;
  column->addWidget(styledLabel(QStringLiteral("No events match the current filters"), message, empty), 0,
                    Qt::AlignCenter);
  column->addStretch(1);
  return empty;
}

// --- model ---

class TimelineListView::Model : public QAbstractListModel {
 public:
  explicit Model(QObject* parent) : QAbstractListModel(parent) {}

  // Keeps the address of the input, not a copy, so the input must outlive its use here. Every call
  // rebuilds the rows, and clearing before resizing gives each event a fresh layout of width -1,
  // so no measurement of an earlier event survives.
  void reset(const TimelineListInput& input) {
    beginResetModel();
    input_ = &input;
    rows_.clear();
    layouts_.clear();
    layouts_.resize(input.events.size());
    for (const TimelineYearGroup& g : groupTimelineByYear(input.events, input.calendarsById)) {
      rows_.push_back({ListRowKind::heading, listText(g.label), 0});
      for (std::size_t e : g.events) rows_.push_back({ListRowKind::card, QString(), e});
    }
    endResetModel();
  }

  // The list is flat: only the invisible root has rows.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

  // Serves plain and accessible text only; the delegate reads rows and events directly when it
  // paints.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const ListRow& r = rows_[index.row()];
    if (r.kind == ListRowKind::heading) {
      if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return r.heading;
      return {};
    }
    const TimelineEventEntity& e = input_->events[r.event];
    switch (role) {
      case Qt::DisplayRole:
        return listText(e.title);
      case Qt::AccessibleTextRole:
        return QStringLiteral("Timeline event: ") + listText(e.title);
      case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Click to view or edit");
      default:
        return {};
    }
  }

  // Headings are enabled but not selectable. The list's key handling relies on this difference to
  // open cards and ignore headings.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return rows_[index.row()].kind == ListRowKind::card ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
  }

  const ListRow& row(int i) const { return rows_[i]; }
  int rows() const { return static_cast<int>(rows_.size()); }
  const TimelineEventEntity& eventOf(const ListRow& r) const { return input_->events[r.event]; }
  const TimelineListInput& input() const { return *input_; }
  // Only for card rows: a heading's event index is 0, so asking with one would return the first
  // event's layout.
  ListCardLayout& layoutOf(const ListRow& r) { return layouts_[r.event]; }

 private:
  const TimelineListInput* input_ = nullptr;
  std::vector<ListRow> rows_;
  std::vector<ListCardLayout> layouts_;  // per event, for the width last asked
};

// --- delegate ---

class TimelineListView::Delegate : public QStyledItemDelegate {
 public:
  Delegate(const ThemeData& theme, Model* model, QObject* parent)
      : QStyledItemDelegate(parent),
        theme_(theme),
        model_(model),
        title_(toFont(theme.textTheme.titleSmall)),
        heading_(toFont(theme.textTheme.titleMedium)),
        body_(toFont(theme.textTheme.bodySmall)),
        italic_(toFont(theme.textTheme.bodySmall)),
        label_(toFont(theme.textTheme.labelSmall)) {
    // The weights and the italic are set once here because measuring and painting share these font
    // objects; changing a font in only one of the two places would break wrapping and eliding.
    title_.setWeight(QFont::DemiBold);
    heading_.setWeight(QFont::Bold);
    italic_.setItalic(true);
  }

  // The view writes these two values when the viewport or the breakpoint changes. Row sizes depend
  // on both, so a change must be followed by a new items layout.
  int padding = 24;
  int contentWidth = 0;

  // 16 above the text, the text line, 8, a rule of 1 and 8 below: a line height of 24 gives 57.
  // The heading's painting uses the same offsets, so both must change together.
  int headingHeight() const { return 16 + static_cast<int>(theme_.textTheme.titleMedium.lineHeight) + 8 + 1 + 8; }

  // The card's rectangle inside a row's rectangle.
  QRect cardIn(const QRect& rowRect, int row) const {
    // Row 0 includes the list's top margin in its height, so content in it starts 16 lower. The
    // card height below comes from the cache as it is: layout() must have run for this row at the
    // current width, or the rectangle has an old or zero height.
    const int top = rowRect.top() + (row == 0 ? kListEdge : 0);
    const ListCardLayout& l = model_->layoutOf(model_->row(row));
    return QRect(rowRect.left() + padding, top, std::max(0, contentWidth - 2 * padding), l.height);
  }

  // Returns the cached layout, rebuilding it only when the card width differs from the one it was
  // made for. A resize therefore needs no clearing of the cache. Only call it for card rows.
  const ListCardLayout& layout(int row) const {
    const ListRow& r = model_->row(row);
    ListCardLayout& l = model_->layoutOf(r);
    const int width = std::max(0, contentWidth - 2 * padding);
    if (l.width != width) l = makeLayout(model_->eventOf(r), width);
    return l;
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int row = index.row();
    int h = model_->row(row).kind == ListRowKind::heading ? headingHeight() : layout(row).height + kListCardGap;
    // The first and last rows carry the list's outer margins inside their own height. A single row
    // would get both.
    if (row == 0) h += kListEdge;
    if (row == model_->rows() - 1) h += kListEdge;
    return QSize(std::max(1, contentWidth), h);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const ListRow& r = model_->row(row);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (r.kind == ListRowKind::heading) {
      paintHeading(*painter, option.rect, row, r.heading);
    } else {
      // Called for its effect on the cache: the next line reads the card's height and layout from
      // the model without checking the width.
      layout(row);
      paintCard(*painter, cardIn(option.rect, row), model_->eventOf(r), model_->layoutOf(r));
    }
    painter->restore();
  }

  // The star is stored relative to the card, so it is moved to the card's place first. Growing it
  // by 2 on each side makes the 16 pixel icon a 20 pixel target.
  QString toolTipAt(const QRect& card, const ListCardLayout& l, const TimelineEventEntity& e, const QPoint& pos) const {
    if (!l.star.translated(card.topLeft()).adjusted(-2, -2, 2, 2).contains(pos)) return {};
    return e.isRequired ? QStringLiteral("Required event") : QStringLiteral("Optional event");
  }

 private:
  // Grey stands in when the event has no plotline or the plotline has no colour entry.
  QColor stripeColor(const TimelineEventEntity& e) const {
    const NamesById& colors = model_->input().plotlineColors;
    if (e.plotlineId) {
      if (const auto found = colors.find(*e.plotlineId); found != colors.end()) {
        return QColor::fromRgba(plotting::colorFromHex(found->second));
      }
    }
    return QColor::fromRgba(kListGrey);
  }

  // Names and colours come from separate maps, so a card can have a coloured stripe and still have
  // no plotline line.
  std::optional<std::string> plotlineName(const TimelineEventEntity& e) const {
    const NamesById& names = model_->input().plotlineNames;
    if (!e.plotlineId) return std::nullopt;
    const auto found = names.find(*e.plotlineId);
    return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
  }

  // Walks down the card with y as the running top: each block that is present adds its gap and its
  // height, and absent blocks take no space. Painting repeats the same fonts, insets and line
  // heights, so a change here needs its match in paintCard.
  ListCardLayout makeLayout(const TimelineEventEntity& e, int width) const {
    const TextTheme& t = theme_.textTheme;
    ListCardLayout l;
    l.width = width;
    const double left = kListStripe + kListCardInset;
    const double textWidth = std::max(0.0, double(width) - kListStripe - 2 * kListCardInset);
    double y = kListCardInset;
    // 6 of gap and 16 for the star are kept free on the right: a 642 wide text column leaves 620
    // for the title.
    l.title = timelineWrappedText(listText(e.title), title_, std::max(0.0, textWidth - 6 - kListStar), 2);
    // An empty title still takes one line, and the block is never lower than the star. Two lines
    // of 20 make 40, which puts the star at 12 + (40 - 16) / 2 = 24.
    const double titleHeight = std::max<double>(kListStar, std::max<qsizetype>(1, l.title.size()) * t.titleSmall.lineHeight);
    l.star = QRectF(left + textWidth - kListStar, y + (titleHeight - kListStar) / 2, kListStar, kListStar);
    y += titleHeight;
    const bool hasDate = !e.storyDate.empty() || e.year;
    // A story date is enough to show the date, even without a year. Date and duration share one
    // line, so either one makes room for it.
    if (hasDate || e.duration) {
      y += 4;
      l.dateTop = y;
      if (hasDate) l.date = listText(timelineListDisplayDate(e, model_->input().calendarsById));
      if (e.duration) l.duration = listText(*e.duration);
      y += std::max<double>(kListIcon, t.bodySmall.lineHeight);
    }
    // The same lookup supplies the text when painting, which is why paintCard may read the name
    // unchecked once this top is set.
    if (plotlineName(e)) {
      y += 6;
      l.plotlineTop = y;
      y += std::max<double>(10, t.bodySmall.lineHeight);
    }
    if (!e.description.empty()) {
      y += 6;
      l.descriptionTop = y;
      l.description = timelineWrappedText(listText(e.description), body_, textWidth, 2);
      y += l.description.size() * t.bodySmall.lineHeight;
    }
    const QFontMetricsF labels(label_);
    // Places one set of chips from left to right, wrapping as needed, and moves y past them. It
    // runs once for characters and once for locations, so locations start on their own row.
    const auto chips = [&](const std::vector<std::string>& ids, const NamesById& names, const QString& icon,
                           double gap) {
      if (ids.empty()) return;
      y += gap;
      double x = left;
      for (const std::string& id : ids) {
        const auto found = names.find(id);
        // An id without a name still gets a chip, so a missing entry stays visible on the card.
        const QString name = found == names.end() ? QStringLiteral("Unknown") : listText(found->second);
        // Icon, then the label with 4 on each side, inside 4 of padding.
        const double chrome = 4 + kListIcon + 4 + 4 + 4;
        // The fixed parts add up to 30, so in a 642 wide column a label is cut at 612 and one long
        // name cannot run past the card's text column.
        const QString shown = labels.elidedText(name, Qt::ElideRight, std::max(0.0, textWidth - chrome));
        const double w = chrome + labels.horizontalAdvance(shown);
        // The first test keeps a chip at the start of a row from wrapping again and leaving an
        // empty row. In a 200 wide column, chips of 90, 90 and 60 start at 0, 94 and 188; the
        // third would end at 248, so it moves to the next row, 28 lower.
        if (x > left && x + w > left + textWidth) {
          x = left;
          y += kListChipHeight + 4;
        }
        l.chips.push_back({QRectF(x, y, w, kListChipHeight), shown, icon});
        x += w + 4;
      }
      // Until here y is the top of the last chip row, so that row's height is still to be added.
      y += kListChipHeight;
    };
    chips(e.characterIds, model_->input().characterNames, QStringLiteral("person"), 8);
    chips(e.locationIds, model_->input().locationNames, QStringLiteral("place"), 4);
    if (!e.connections.empty()) {
      y += 6;
      l.connectionsTop = y;
      y += std::max<double>(kListIcon, t.labelSmall.lineHeight);
    }
    // Rounded up, so a fractional line height cannot cut into the bottom inset.
    l.height = static_cast<int>(std::ceil(y + kListCardInset));
    return l;
  }

  void paintHeading(QPainter& p, const QRect& rect, int row, const QString& label) const {
    const TextTheme& t = theme_.textTheme;
    const int top = rect.top() + (row == 0 ? kListEdge : 0) + 16;
    const QRect text(rect.left() + padding, top, std::max(0, contentWidth - 2 * padding),
                     static_cast<int>(t.titleMedium.lineHeight));
    p.setFont(heading_);
    p.setPen(theme_.colorScheme.primary);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(heading_).elidedText(label, Qt::ElideRight, text.width()));
    // The bottom of an integer rectangle is its last pixel row, so + 1 steps just past the text
    // before the gap of 8. With a 24 high line the rule lies at 48 of the heading's 57.
    p.fillRect(QRect(text.left(), text.bottom() + 1 + 8, text.width(), 1), theme_.colorScheme.outlineVariant);
  }

  void paintCard(QPainter& p, const QRect& card, const TimelineEventEntity& e, const ListCardLayout& l) const {
    const ColorScheme& c = theme_.colorScheme;
    const TextTheme& t = theme_.textTheme;
    const double radius = 12;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), radius, radius);
    p.setPen(Qt::NoPen);
    // A faint copy of the shape, one pixel lower and drawn first, serves as the shadow.
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawPath(shape.translated(0, 1));
    p.setBrush(c.surfaceContainerLow);
    p.drawPath(shape);
    const QColor stripe = stripeColor(e);
    // The clip makes the stripe follow the rounded corners. It is undone straight away so that it
    // does not affect the text and icons.
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRect(card.left(), card.top(), kListStripe, card.height()), stripe);
    p.restore();

    // From here on all coordinates are relative to the card, as in the stored layout. The caller's
    // restore undoes the shift.
    p.translate(card.topLeft());
    const double left = kListStripe + kListCardInset;
    const double textWidth = std::max(0.0, double(card.width()) - kListStripe - 2 * kListCardInset);
    p.setFont(title_);
    p.setPen(c.onSurface);
    for (int i = 0; i < l.title.size(); ++i) {
      p.drawText(QRectF(left, kListCardInset + i * t.titleSmall.lineHeight, textWidth - 6 - kListStar, t.titleSmall.lineHeight),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.title[i]);
    }
    paintTimelineIcon(p, l.star, e.isRequired ? QStringLiteral("star") : QStringLiteral("star_border"), false,
                      e.isRequired ? c.primary : c.outline);

    const double line = t.bodySmall.lineHeight;
    if (l.date || l.duration) {
      double x = left;
      const double iconTop = l.dateTop + (line - kListIcon) / 2;
      p.setFont(body_);
      p.setPen(c.onSurfaceVariant);
      const QFontMetricsF m(body_);
      // The duration's room is set aside before the date is drawn, so a long date is shortened
      // rather than pushing the duration out. A duration text 40 wide beside a date takes 14 + 4 +
      // 40 + 12 = 70.
      const double durationWidth =
          l.duration ? kListIcon + 4 + m.horizontalAdvance(*l.duration) + (l.date ? 12 : 0) : 0;
      if (l.date) {
        paintTimelineIcon(p, QRectF(x, iconTop, kListIcon, kListIcon), QStringLiteral("calendar_today"), false, c.outline);
        x += kListIcon + 4;
        const double room = std::max(0.0, left + textWidth - x - durationWidth);
        const QString shown = m.elidedText(*l.date, Qt::ElideRight, room);
        p.drawText(QRectF(x, l.dateTop, room, line), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        // Advances by the text actually shown, not by the room it had, so the duration follows
        // closely after a short date.
        x += m.horizontalAdvance(shown) + 12;
      }
      if (l.duration) {
        paintTimelineIcon(p, QRectF(x, iconTop, kListIcon, kListIcon), QStringLiteral("timer"), true, c.outline);
        x += kListIcon + 4;
        p.drawText(QRectF(x, l.dateTop, std::max(0.0, left + textWidth - x), line),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   m.elidedText(*l.duration, Qt::ElideRight, std::max(0.0, left + textWidth - x)));
      }
    }
    if (l.plotlineTop >= 0) {
      const QColor stripe = stripeColor(e);
      p.setPen(Qt::NoPen);
      p.setBrush(stripe);
      // The dot is 10 wide and the name starts at 16, which leaves a gap of 6.
      p.drawEllipse(QRectF(left, l.plotlineTop + (line - 10) / 2, 10, 10));
      p.setFont(italic_);
      p.setPen(c.onSurfaceVariant);
      const double x = left + 16;
      p.drawText(QRectF(x, l.plotlineTop, textWidth - 16, line), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 QFontMetricsF(italic_).elidedText(listText(*plotlineName(e)), Qt::ElideRight, textWidth - 16));
    }
    p.setFont(body_);
    p.setPen(c.onSurfaceVariant);
    for (int i = 0; i < l.description.size(); ++i) {
      p.drawText(QRectF(left, l.descriptionTop + i * line, textWidth, line),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.description[i]);
    }
    p.setFont(label_);
    for (const ListChip& chip : l.chips) {
      p.setPen(QPen(c.outlineVariant, 1));
      p.setBrush(Qt::NoBrush);
      // Half a pixel inwards on each side keeps the one pixel outline inside the chip's rectangle.
      p.drawRoundedRect(chip.rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
      paintTimelineIcon(p, QRectF(chip.rect.left() + 4, chip.rect.top() + (kListChipHeight - kListIcon) / 2, kListIcon,
                                  kListIcon),
                        chip.icon, false, c.onSurfaceVariant);
      p.setPen(c.onSurface);
      // The label starts at 4 + 14 + 4 + 4 = 26 and ends 4 before the edge, the same 30 that the
      // layout added to the label's width.
      p.drawText(chip.rect.adjusted(4 + kListIcon + 4 + 4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 chip.label);
    }
    if (l.connectionsTop >= 0) {
      const double labelLine = t.labelSmall.lineHeight;
      paintTimelineIcon(p, QRectF(left, l.connectionsTop + (labelLine - kListIcon) / 2, kListIcon, kListIcon),
                        QStringLiteral("call_split"), false, c.outline);
      p.setPen(c.outline);
      p.drawText(QRectF(left + kListIcon + 4, l.connectionsTop, textWidth - kListIcon - 4, labelLine),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, listText(timelineConnectionCount(e.connections.size())));
    }
  }

  const ThemeData& theme_;
  Model* model_;
  QFont title_, heading_, body_, italic_, label_;
};

// --- list ---

class TimelineListView::List : public QListView {
 public:
  List(TimelineListView* owner, QWidget* parent) : QListView(parent), owner_(owner) {}

  // Both callbacks are called without a check, so they must be set before the list receives
  // events; the view's constructor does this.
  std::function<void(int row)> onTap;
  std::function<QString(const QPoint&)> toolTipAt;

 protected:
  // A row is larger than its card, because it also holds side padding and the gap below. Testing
  // the card's rectangle makes clicks there do nothing, as on headings.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && owner_->cardRectOf(index).contains(event->position().toPoint())) onTap(index.row());
  }

  // Return, Enter and Space open the current card, and the event ends there. On a heading, or with
  // no current row, the keys go on to the list's normal handling.
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid() &&
        (model()->flags(currentIndex()) & Qt::ItemIsSelectable)) {
      onTap(currentIndex().row());
      return;
    }
    QListView::keyPressEvent(event);
  }

  // Tooltips are handled on the viewport because the help position is then in the coordinates that
  // row lookup expects. An empty answer hides a tooltip left over from the star.
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      const QString text = toolTipAt(help->pos());
      if (text.isEmpty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(help->globalPos(), text, viewport());
      }
      return true;
    }
    return QListView::viewportEvent(event);
  }

 private:
  TimelineListView* owner_;
};

// --- view ---

TimelineListView::TimelineListView(ThemeData theme, std::function<void(const TimelineEventEntity&)> onEventTap,
                                   QWidget* parent)
    : QWidget(parent), theme_(std::move(theme)), onEventTap_(std::move(onEventTap)) {
  setObjectName(QStringLiteral("timelineListView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  column->addWidget(stack_);

  empty_ = timelineNoMatchState(QStringLiteral("view_list"), theme_, stack_);

  frame_ = new QWidget(stack_);
  // The list is placed by hand inside the frame, whenever the frame's size changes.
  frame_->installEventFilter(this);
  list_ = new List(this, frame_);
  // Cards are laid out for the viewport's width, whatever changed it (a
  // resize, the scroll bar coming or going).
  list_->viewport()->installEventFilter(this);
  list_->setObjectName(QStringLiteral("timelineList"));
  list_->setAccessibleName(QStringLiteral("Timeline events"));
  list_->setFrameShape(QFrame::NoFrame);
  // Rows are never highlighted, but the current row still moves with the keyboard, and key presses
  // act on it.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setUniformItemSizes(false);
  // Sizes are asked in batches as the list scrolls, not all at once.
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(200);
  list_->setMouseTracking(true);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  model_ = new Model(this);
  delegate_ = new Delegate(theme_, model_, this);
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->onTap = [this](int row) { tap(row); };
  list_->toolTipAt = [this](const QPoint& pos) { return toolTipAt(pos); };
  stack_->addWidget(empty_);
  stack_->addWidget(frame_);
  stack_->setCurrentWidget(empty_);
  // Gives the model the address of input_. Before this call its input pointer is null, which is
  // harmless only because it has no rows.
  model_->reset(input_);
}

TimelineListView::~TimelineListView() = default;

// Equal input keeps the rows, the cached layouts and the scroll position. With no rows yet, even
// equal input goes through, so the first call always takes effect.
void TimelineListView::setInput(TimelineListInput input) {
  // The screen renders again on every change of its sources or state.
  if (input == input_ && model_->rows() > 0) return;
  // Read before the model reset, which sends the list back to the top.
  const int scrolled = list_->verticalScrollBar()->value();
  // Until the reset on the next line, the rows still index the old events, so nothing may read the
  // model in between.
  input_ = std::move(input);
  model_->reset(input_);
  stack_->setCurrentWidget(input_.events.empty() ? empty_ : frame_);
  placeList();
  // placeList lays the rows out again only if the width or padding changed, so new rows at the
  // same width need this call. It also comes before the scroll value is restored, because the
  // scroll bar limits that value to its current range.
  list_->doItemsLayout();
  list_->verticalScrollBar()->setValue(scrolled);
}

bool TimelineListView::isShowingEmptyState() const { return stack_->currentWidget() == empty_; }

// The padding applies to each side, so cards are 24 narrower than the list on mobile and 48
// narrower elsewhere.
int TimelineListView::sidePadding() const { return breakpointOf(this) == Breakpoint::mobile ? 12 : 24; }

QListView* TimelineListView::list() const { return list_; }

int TimelineListView::contentWidth() const { return delegate_->contentWidth; }

void TimelineListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeList();
}

// Only watches: events are passed on, so the frame and the viewport still handle their own
// resizing.
bool TimelineListView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == frame_) placeList();
    if (watched == list_->viewport()) relayout();
  }
  return QWidget::eventFilter(watched, event);
}

void TimelineListView::relayout() {
  const int content = list_->viewport()->width();
  const int padding = sidePadding();
  // Besides saving work, this ends a possible loop: a layout pass can show or hide the scroll bar,
  // which resizes the viewport and leads back here.
  if (content == delegate_->contentWidth && padding == delegate_->padding) return;
  delegate_->contentWidth = content;
  delegate_->padding = padding;
  list_->doItemsLayout();
}

void TimelineListView::placeList() {
  // A frame that has no size yet falls back to the view's own, here and for the height below.
  const int available = frame_->width() > 0 ? frame_->width() : width();
  const bool capped = compareBreakpoints(breakpointOf(this), Breakpoint::desktop) >= 0;
  // The width is capped from the desktop breakpoint up, and the list is centred: a 1000 wide frame
  // gives a 720 wide list starting at 140.
  const int w = capped ? std::min(available, kListMaxWidth) : available;
  list_->setGeometry((available - w) / 2, 0, w, frame_->height() > 0 ? frame_->height() : height());
  // Called directly as well, because the padding can change with the breakpoint while the viewport
  // keeps its width and sends no resize.
  relayout();
}

// The rectangle is in viewport coordinates, and empty for headings and invalid indexes. The card
// is laid out first because cardIn takes its height from the cache.
QRect TimelineListView::cardRectOf(const QModelIndex& index) const {
  if (!index.isValid() || model_->row(index.row()).kind != ListRowKind::card) return {};
  delegate_->layout(index.row());
  return delegate_->cardIn(list_->visualRect(index), index.row());
}

// Searches the rows one by one and returns an empty rectangle for an unknown id. A card scrolled
// out of view has a rectangle outside the viewport.
QRect TimelineListView::cardRect(const std::string& eventId) const {
  for (int i = 0; i < model_->rows(); ++i) {
    const ListRow& r = model_->row(i);
    if (r.kind == ListRowKind::card && model_->eventOf(r).id == eventId) return cardRectOf(model_->index(i));
  }
  return {};
}

QString TimelineListView::toolTipAt(const QPoint& viewportPos) const {
  const QModelIndex index = list_->indexAt(viewportPos);
  if (!index.isValid() || model_->row(index.row()).kind != ListRowKind::card) return {};
  const ListRow& r = model_->row(index.row());
  return delegate_->toolTipAt(cardRectOf(index), delegate_->layout(index.row()), model_->eventOf(r), viewportPos);
}

void TimelineListView::tap(int row) {
  const ListRow& r = model_->row(row);
  if (r.kind != ListRowKind::card || !onEventTap_) return;
  // A copy: the tap may lead to new input.
  const TimelineEventEntity event = model_->eventOf(r);
  // The row reference must not be used after this call, since new input given from within it
  // rebuilds the rows.
  onEventTap_(event);
}

}  // namespace tellwick::timeline

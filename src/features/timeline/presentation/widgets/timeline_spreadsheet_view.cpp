/*
 * Shows timeline events as a table whose rows are an index order over the view's single input, so
 * sorting rearranges numbers and leaves the events where they are. setInput stores the events,
 * then resort builds the order and gives it to the model, measureColumns sizes the columns from
 * the model's texts, and placeTable fits the table into its scroll wrapper; each step relies on
 * the one before. The model and the delegate read that same input through a pointer and a
 * reference instead of holding copies. Mouse and key presses travel from the table through onTap
 * to the callback given at construction.
 */
#include "features/timeline/presentation/widgets/timeline_spreadsheet_view.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "features/plotting/utils/color_utils.h"
#include "features/timeline/presentation/widgets/timeline_event_card.h"

namespace tellwick::timeline {

namespace {

constexpr int kSheetColumns = 7;
// Height of a row and also of the header; placeTable uses twice this value as the smallest table
// height.
constexpr int kSheetRowHeight = 48;
constexpr QRgb kSheetGrey = 0xFF9E9E9E;
// Widest content of the capped columns; the others take their content's width.
constexpr std::array<int, kSheetColumns> kSheetCaps = {200, 160, 0, 0, 0, 180, 0};
// The position in this array, in kSheetCaps and in TimelineSortColumn must agree, because a column
// number is cast straight to the enum and used as an index into both arrays.
const char* const kSheetHeaders[kSheetColumns] = {"Title", "Story Date", "Year", "Duration", "Plotline", "Characters", "Required"};

QString sheetText(const std::string& text) { return QString::fromStdString(text); }

int sheetColumn(TimelineSortColumn c) { return static_cast<int>(c); }

// Gives nullopt both for an absent id and for an id the map does not hold, so callers treat a
// plotline that is gone like no plotline at all.
std::optional<std::string> sheetNameOf(const NamesById& names, const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  const auto found = names.find(*id);
  return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// An id without a name still yields an entry, so the number of parts equals the number of ids: two
// ids of which only the first is known as "Ann" give "Ann, Unknown".
QString sheetCharacters(const TimelineEventEntity& e, const NamesById& names) {
  QStringList parts;
  for (const std::string& id : e.characterIds) {
    const auto found = names.find(id);
    parts << (found == names.end() ? QStringLiteral("Unknown") : sheetText(found->second));
  }
  return parts.join(QStringLiteral(", "));
}

// Falls back to grey when the event has no plotline or its plotline has no colour entry, so the
// row tint and the dot have a colour in either case.
QColor sheetPlotlineColor(const TimelineEventEntity& e, const NamesById& colors) {
  if (auto text = sheetNameOf(colors, e.plotlineId)) return QColor::fromRgba(plotting::colorFromHex(*text));
  return QColor::fromRgba(kSheetGrey);
}

}  // namespace

// Returns positions into `events`, not events. Each column has its key in one of two places: the
// text columns fill `keys` first, while year, characters and required are compared straight from
// the entities.
std::vector<std::size_t> sortTimelineRows(const std::vector<TimelineEventEntity>& events, TimelineSortColumn column,
                                          bool ascending, const NamesById& plotlineNames) {
  std::vector<std::size_t> order(events.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Texts are lower-cased once, not at every comparison.
  std::vector<QString> keys;
  // Fills `keys` in the order of `events`, so keys[i] belongs to events[i] whatever the sort does
  // to `order`. It runs at most once per call, since a second run would append and break that
  // match.
  const auto lowered = [&](auto text) {
    keys.reserve(events.size());
    for (const TimelineEventEntity& e : events) keys.push_back(sheetText(text(e)).toLower());
  };
  switch (column) {
    case TimelineSortColumn::title:
      lowered([](const TimelineEventEntity& e) { return e.title; });
      break;
    case TimelineSortColumn::storyDate:
      lowered([](const TimelineEventEntity& e) { return e.storyDate; });
      break;
    case TimelineSortColumn::duration:
      lowered([](const TimelineEventEntity& e) { return e.duration.value_or(std::string()); });
      break;
    case TimelineSortColumn::plotline:
      lowered([&](const TimelineEventEntity& e) { return sheetNameOf(plotlineNames, e.plotlineId).value_or(std::string()); });
      break;
    // Year, characters and required leave `keys` empty. A column that gets no key here needs its
    // own case in `compare`, or the default there would index an empty vector.
    default:
      break;
  }
  // Three-way result for the ascending order, without tie-breaking. Keeping 0 apart from the signs
  // lets the caller turn the direction without also turning the ties.
  const auto compare = [&](std::size_t a, std::size_t b) -> int {
    const TimelineEventEntity& x = events[a];
    const TimelineEventEntity& y = events[b];
    switch (column) {
      case TimelineSortColumn::year:
        // Only the year number counts here; month, day and calendar do not, so two events of year
        // 10 tie even if their cells show different dates. A missing year ranks above any number,
        // and the direction turns that too: last when ascending, first when descending.
        if (!x.year && !y.year) return 0;
        if (!x.year) return 1;
        if (!y.year) return -1;
        return *x.year < *y.year ? -1 : (*x.year > *y.year ? 1 : 0);
      case TimelineSortColumn::characters:
        // Compares how many characters an event has, not their names: an event with two comes
        // before one with three when ascending.
        return x.characterIds.size() < y.characterIds.size() ? -1 : (x.characterIds.size() > y.characterIds.size() ? 1 : 0);
      case TimelineSortColumn::required:
        if (x.isRequired == y.isRequired) return 0;
        return x.isRequired ? -1 : 1;
      default: {
        // Case was already removed from the keys, so a case-sensitive comparison is enough. Story
        // dates and durations are compared as text as well, which puts "10 days" before "9 days".
        const int c = QString::compare(keys[a], keys[b], Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
    }
  };
  const int direction = ascending ? 1 : -1;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = compare(a, b);
    // The direction applies to the column result alone. Descending by year, events with year 5 and
    // sort order 2, year 5 and sort order 1, and year 3 come out as the second, the first, the
    // third. If the sort orders are equal too, the stable sort keeps the input order.
    if (c != 0) return c * direction < 0;
    return events[a].sortOrder < events[b].sortOrder;
  });
  return order;
}

// This text is for display only; sorting by year uses the number itself. With a calendar, a
// missing month is passed as 0 and a missing day as 1; without one, month, day and hour are left
// out, so year 10 gives "10".
std::string timelineYearCell(const TimelineEventEntity& event, const CalendarsById& calendars) {
  if (!event.year) return "";
  if (const calendar::CalendarSystemEntity* c = timelineCalendarOf(event, calendars)) {
    return c->formatDate(*event.year, event.month.value_or(0), event.day.value_or(1), event.hour);
  }
  return std::to_string(*event.year);
}

// --- model ---

class TimelineSpreadsheetView::Model : public QAbstractTableModel {
 public:
  explicit Model(QObject* parent) : QAbstractTableModel(parent) {}

  // Keeps the pointer, so `input` has to stay alive as long as the model shows rows, and `order`
  // must index into its events. Both are replaced between the begin and end calls so that attached
  // views drop their old indexes and read a matching pair.
  void reset(const TimelineSpreadsheetInput* input, std::vector<std::size_t> order) {
    beginResetModel();
    input_ = input;
    order_ = std::move(order);
    endResetModel();
  }

  // A table has no child rows, hence 0 under a valid parent.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(order_.size()); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kSheetColumns; }

  // Maps a row to its event without a bounds check: the row must lie between 0 and rowCount() - 1.
  // Before the first reset the order is empty, so the null input_ is not reached by a valid row.
  const TimelineEventEntity& eventOf(int row) const { return input_->events[order_[row]]; }

  // The one source of cell texts: data(), painting, column measuring and cellText() all use it, so
  // a change here changes the widths along with what is drawn.
  QString text(int row, int column) const {
    const TimelineEventEntity& e = eventOf(row);
    switch (static_cast<TimelineSortColumn>(column)) {
      case TimelineSortColumn::title:
        return sheetText(e.title);
      case TimelineSortColumn::storyDate:
        return sheetText(e.storyDate);
      case TimelineSortColumn::year:
        return sheetText(timelineYearCell(e, input_->calendarsById));
      case TimelineSortColumn::duration:
        return sheetText(e.duration.value_or(std::string()));
      case TimelineSortColumn::plotline:
        return sheetText(sheetNameOf(input_->plotlineNames, e.plotlineId).value_or(std::string()));
      case TimelineSortColumn::characters:
        return sheetCharacters(e, input_->characterNames);
      case TimelineSortColumn::required:
        // The delegate draws a star in this column instead, so these words serve the display and
        // accessibility roles and cellText().
        return e.isRequired ? QStringLiteral("Required") : QStringLiteral("Optional");
    }
    return {};
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return text(index.row(), index.column());
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= kSheetColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kSheetHeaders[section]);
    if (role == Qt::TextAlignmentRole) {
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (section == sheetColumn(TimelineSortColumn::year) ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // Enabled but not selectable or editable: a cell can become the current one for the keyboard,
    // while a press does not select it.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
  }

 private:
  const TimelineSpreadsheetInput* input_ = nullptr;
  std::vector<std::size_t> order_;
};

// --- table ---

class TimelineSpreadsheetView::Table : public QTableView {
 public:
  using QTableView::QTableView;

  int hovered = -1;
  // Called without a null check, so it has to be set before the table receives input; the view
  // does so right after building the table.
  std::function<void(int row)> onTap;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    QTableView::mouseMoveEvent(event);
    // Over empty space indexAt gives an invalid index whose row is -1, which clears the hover.
    setHovered(indexAt(event->position().toPoint()).row());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) onTap(index.row());
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    // The keys act on the current cell's row. Without a current cell they go on to the base class
    // like other keys.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
      onTap(currentIndex().row());
      return;
    }
    QTableView::keyPressEvent(event);
  }
  bool viewportEvent(QEvent* event) override {
    // The pointer leaves the viewport without a last move event, so the highlight has to be
    // cleared here or the row would stay tinted.
    if (event->type() == QEvent::Leave) setHovered(-1);
    return QTableView::viewportEvent(event);
  }

 private:
  void setHovered(int row) {
    // Moves within a row stop here; a change repaints the whole viewport because both the old and
    // the new row change their tint in every column.
    if (row == hovered) return;
    hovered = row;
    viewport()->update();
  }
};

// --- delegate ---

class TimelineSpreadsheetView::Delegate : public QStyledItemDelegate {
 public:
  // Takes references to the view's theme and input, so both must outlive the painting. Since
  // setInput assigns into that same input object, new colours are seen without building a new
  // delegate.
  Delegate(const ThemeData& theme, const TimelineSpreadsheetInput& input, Model* model, Table* table, QObject* parent)
      : QStyledItemDelegate(parent),
        theme_(theme),
        input_(input),
        model_(model),
        table_(table),
        title_(toFont(theme.textTheme.bodyMedium)),
        small_(toFont(theme.textTheme.bodySmall)) {
    title_.setWeight(QFont::Medium);
  }

  // Total horizontal padding of a cell, half on each side. measureColumns sets it together with
  // the widths, which include it; changing only one of them would cut texts or leave gaps.
  int spacing = 24;

  const QFont& titleFont() const { return title_; }
  const QFont& smallFont() const { return small_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ColorScheme& c = theme_.colorScheme;
    const int row = index.row();
    const int column = index.column();
    const TimelineEventEntity& e = model_->eventOf(row);
    QPainter& p = *painter;
    // The painter is shared with the cells painted after this one, so pen, brush, font and render
    // hint are put back by restore() at the end; a branch that returned early would skip it.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor stripe = sheetPlotlineColor(e, input_.plotlineColors);
    QColor background = stripe;
    // Every cell of the row tints itself with the plotline colour, at 8 percent or 16 percent
    // under the pointer, so together the cells read as one band.
    background.setAlphaF(table_->hovered == row ? 0.16f : 0.08f);
    p.fillRect(option.rect, background);
    // QRect::bottom() is the last pixel row inside the cell, so the dividing line lies within it:
    // a cell at top 48 with height 48 gets its line at 95.
    p.fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), c.outlineVariant);
    const QRect cell = option.rect.adjusted(spacing / 2, 0, -spacing / 2, 0);
    p.setPen(c.onSurface);
    const QString text = model_->text(row, column);
    const double small = theme_.textTheme.bodySmall.lineHeight;
    const auto oneLine = [&](const QRect& r, Qt::Alignment align) {
      p.setFont(small_);
      p.drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine,
                 QFontMetrics(small_).elidedText(text, Qt::ElideRight, r.width()));
    };
    const auto twoLines = [&](const QFont& font, double lineHeight) {
      const QStringList lines = timelineWrappedText(text, font, cell.width(), 2);
      // Centres the lines as a block: with a line height of 20 in a 48 pixel cell, two lines start
      // 4 pixels down and one line starts 14 pixels down.
      const double top = cell.top() + (cell.height() - lines.size() * lineHeight) / 2;
      p.setFont(font);
      for (int i = 0; i < lines.size(); ++i) {
        p.drawText(QRectF(cell.left(), top + i * lineHeight, cell.width(), lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
      }
    };
    switch (static_cast<TimelineSortColumn>(column)) {
      case TimelineSortColumn::title:
        twoLines(title_, theme_.textTheme.bodyMedium.lineHeight);
        break;
      case TimelineSortColumn::characters:
        twoLines(small_, small);
        break;
      case TimelineSortColumn::year:
        oneLine(cell, Qt::AlignRight);
        break;
      case TimelineSortColumn::plotline: {
        p.setPen(Qt::NoPen);
        p.setBrush(stripe);
        p.drawEllipse(QRectF(cell.left(), cell.center().y() - 4.5, 10, 10));
        // The dot is drawn without a pen; text needs one, so it has to be set again before
        // oneLine.
        p.setPen(c.onSurface);
        // The text starts 16 pixels in, past the 10 pixel dot and a gap of 6. measureColumns adds
        // the same 16 to this column's width.
        oneLine(cell.adjusted(16, 0, 0, 0), Qt::AlignLeft);
        break;
      }
      case TimelineSortColumn::required: {
        const QRectF star(cell.center().x() - 8.5, cell.center().y() - 8.5, 18, 18);
        paintTimelineIcon(p, star, e.isRequired ? QStringLiteral("star") : QStringLiteral("star_border"), false,
                          e.isRequired ? c.primary : c.outline);
        break;
      }
      default:
        oneLine(cell, Qt::AlignLeft);
    }
    p.restore();
  }

 private:
  const ThemeData& theme_;
  const TimelineSpreadsheetInput& input_;
  Model* model_;
  Table* table_;
  QFont title_, small_;
};

// --- view ---

TimelineSpreadsheetView::TimelineSpreadsheetView(ThemeData theme,
                                                 std::function<void(const TimelineEventEntity&)> onEventTap,
                                                 QWidget* parent)
    : QWidget(parent), theme_(std::move(theme)), onEventTap_(std::move(onEventTap)) {
  setObjectName(QStringLiteral("timelineSpreadsheetView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  column->addWidget(stack_);

  empty_ = timelineNoMatchState(QStringLiteral("table_chart"), theme_, stack_);

  frame_ = new QWidget(stack_);
  auto* frameColumn = new QVBoxLayout(frame_);
  table_ = new Table;
  table_->setObjectName(QStringLiteral("timelineSpreadsheet"));
  table_->setFrameShape(QFrame::NoFrame);
  table_->setShowGrid(false);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  // The table is made as wide as its columns and sits inside the scroll hint, so sideways
  // scrolling belongs to that wrapper and not to the table.
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Without tracking, Qt sends move events only while a button is held, and hovering would not be
  // noticed.
  table_->setMouseTracking(true);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(kSheetRowHeight);
  QHeaderView* header = table_->horizontalHeader();
  header->setFixedHeight(kSheetRowHeight);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  QFont headerFont = toFont(theme_.textTheme.titleSmall);
  header->setFont(headerFont);
  model_ = new Model(this);
  table_->setModel(model_);
  delegate_ = new Delegate(theme_, input_, model_, table_, this);
  table_->setItemDelegate(delegate_);
  table_->onTap = [this](int row) {
    if (row < 0 || row >= rowCount() || !onEventTap_) return;
    // A copy on purpose: the callback may lead to a new setInput, which replaces the events and
    // would leave a reference dangling while it is still in use.
    const TimelineEventEntity event = eventAt(row);
    onEventTap_(event);
  };
  connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
    if (section >= 0 && section < kSheetColumns) onSort(static_cast<TimelineSortColumn>(section), true);
  });
  hint_ = new HorizontalScrollHint(table_, 24, false, std::nullopt, frame_);
  // The viewport's own resize: the hint's arrives before the hint lays its
  // viewport out, and a table placed then keeps the old, smaller size.
  hint_->viewport()->installEventFilter(this);
  frameColumn->addWidget(hint_);
  stack_->addWidget(empty_);
  stack_->addWidget(frame_);
  stack_->setCurrentWidget(empty_);
  // Runs last because it uses the stack, table, model, delegate and hint built above.
  setInput({});
}

TimelineSpreadsheetView::~TimelineSpreadsheetView() = default;

void TimelineSpreadsheetView::setInput(TimelineSpreadsheetInput input) {
  // The screen renders again on every change of its sources or state.
  if (input == input_ && !input_.events.empty()) return;
  // Read before the model reset, which can move the scroll position, and set again once the table
  // has its size. The scroll bar limits the value to its range, so a shorter list ends up at its
  // own end.
  const int scrolled = table_->verticalScrollBar()->value();
  input_ = std::move(input);
  const QString name = QStringLiteral("Timeline spreadsheet with %1 events").arg(input_.events.size());
  setAccessibleName(name);
  table_->setAccessibleName(name);
  stack_->setCurrentWidget(input_.events.empty() ? empty_ : frame_);
  // From the assignment of input_ up to this call the model still holds the old order, whose
  // indices may lie past the new events, so no row may be read in between.
  resort();
  measureColumns();
  placeTable();
  table_->verticalScrollBar()->setValue(scrolled);
}

// `ascending` counts only when the column changes. Starting from Year ascending, a press on Year
// gives descending, a press on Title then gives Title ascending, and another on Title gives
// descending.
void TimelineSpreadsheetView::onSort(TimelineSortColumn column, bool ascending) {
  if (column == sortColumn_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortColumn_ = column;
    sortAscending_ = ascending;
  }
  resort();
}

void TimelineSpreadsheetView::resetSort() {
  if (sortColumn_ == TimelineSortColumn::year && sortAscending_) return;
  sortColumn_ = TimelineSortColumn::year;
  sortAscending_ = true;
  resort();
}

// Must run after every change of the input or the sort state. Widths depend on which events there
// are and not on their order, so a new sort alone does not measure again.
void TimelineSpreadsheetView::resort() {
  model_->reset(&input_, sortTimelineRows(input_.events, sortColumn_, sortAscending_, input_.plotlineNames));
  // Setting the arrow from the view's own state keeps it right after resetSort and direct calls of
  // onSort too. Sorting is not enabled on the table itself, so this does not ask the model to
  // sort.
  table_->horizontalHeader()->setSortIndicator(sheetColumn(sortColumn_),
                                               sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

const TimelineEventEntity& TimelineSpreadsheetView::eventAt(int row) const { return model_->eventOf(row); }

int TimelineSpreadsheetView::rowCount() const { return model_->rowCount({}); }

QString TimelineSpreadsheetView::cellText(int row, TimelineSortColumn column) const {
  return model_->text(row, sheetColumn(column));
}

bool TimelineSpreadsheetView::isShowingEmptyState() const { return stack_->currentWidget() == empty_; }

QTableView* TimelineSpreadsheetView::table() const { return table_; }

int TimelineSpreadsheetView::hoveredRow() const { return table_->hovered; }

// Needs the model to hold the current rows. Widths start from the headers and grow with the texts,
// so a column is never narrower than its header text unless its cap is smaller.
void TimelineSpreadsheetView::measureColumns() {
  const int spacing = breakpointOf(this) == Breakpoint::mobile ? 16 : 24;
  delegate_->spacing = spacing;
  const QFontMetrics headerMetrics(table_->horizontalHeader()->font());
  // Fractional advances, rounded up: a width rounded down would cut the widest text.
  const QFontMetricsF title(delegate_->titleFont(), table_->viewport());
  const QFontMetricsF small(delegate_->smallFont(), table_->viewport());
  std::array<int, kSheetColumns> widths{};
  for (int c = 0; c < kSheetColumns; ++c) widths[c] = headerMetrics.horizontalAdvance(QString::fromLatin1(kSheetHeaders[c])) + 20;
  widths[sheetColumn(TimelineSortColumn::required)] = std::max(widths[sheetColumn(TimelineSortColumn::required)], 18);
  // The capped columns stop measuring once an event reaches the cap.
  for (int row = 0; row < rowCount(); ++row) {
    for (int c = 0; c < kSheetColumns; ++c) {
      // The star has a fixed size of 18, already covered above; measuring the words "Required" and
      // "Optional" would widen the column for text that is not painted.
      if (c == sheetColumn(TimelineSortColumn::required)) continue;
      if (kSheetCaps[c] > 0 && widths[c] >= kSheetCaps[c]) continue;
      const QFontMetricsF& m = c == 0 ? title : small;
      int w = static_cast<int>(std::ceil(m.horizontalAdvance(model_->text(row, c)))) + 1;
      if (c == sheetColumn(TimelineSortColumn::plotline)) w += 16;
      widths[c] = std::max(widths[c], w);
    }
  }
  for (int c = 0; c < kSheetColumns; ++c) {
    const int content = kSheetCaps[c] > 0 ? std::min(widths[c], kSheetCaps[c]) : widths[c];
    // The padding comes on top of the cap. With a spacing of 24, a plotline name 120.3 wide needs
    // 122, then 138 with the dot, and the column gets 162; painting takes off 12 on each side and
    // 16 for the dot, which leaves the 122.
    table_->setColumnWidth(c, content + spacing);
  }
}

// Uses the column widths as they stand, so it follows measureColumns. New margins can resize the
// hint's viewport and bring control back here through eventFilter; the inset depends only on the
// breakpoint, so that second pass sets the same margins.
void TimelineSpreadsheetView::placeTable() {
  int total = 0;
  for (int c = 0; c < kSheetColumns; ++c) total += table_->columnWidth(c);
  const int inset = breakpointOf(this) == Breakpoint::mobile ? 8 : 16;
  frame_->layout()->setContentsMargins(inset, inset, inset, inset);
  const QSize area = hint_->viewport()->size();
  // The table fills the visible area or exceeds it: columns of 900 in an area of 700 by 400 give
  // 902 by 400, while an area 60 high still gives 96, enough for the header and one row.
  table_->resize(std::max(total + 2, area.width()), std::max(area.height(), kSheetRowHeight * 2));
}

void TimelineSpreadsheetView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Column widths follow the content; only the spacing follows the window.
  if (delegate_->spacing != (breakpointOf(this) == Breakpoint::mobile ? 16 : 24)) measureColumns();
  placeTable();
}

bool TimelineSpreadsheetView::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends the resize event after the new size is in place, so placeTable already reads the
  // current one. The event is not consumed and still reaches the viewport.
  if (watched == hint_->viewport() && event->type() == QEvent::Resize) placeTable();
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellwick::timeline

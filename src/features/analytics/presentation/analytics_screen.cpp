/*
 * Builds the analytics page: a bar with back, range and help buttons above two tabs, one for
 * activity and one for pacing. The data arrives through the constructor and the section builders
 * read it once; a new time range only feeds the heatmap again. The constructor must create the
 * activity layout before buildActivity, which stacks the sections from top to bottom. A tap on a
 * day leads to showDayDetails, which opens a sheet and first closes the one before it. Small
 * painted widgets provide the cards, the bars and the grid of figures.
 */
#include "features/analytics/presentation/analytics_screen.h"

#include <array>

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "core/theme/text_theme.h"
#include "core/utils/safe_bottom_padding.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/analytics/domain/analytics_format.h"
#include "features/analytics/presentation/calendar_heatmap.h"
#include "features/analytics/presentation/hourly_distribution.h"
#include "features/analytics/presentation/pacing_chart.h"

namespace tellwick::analytics {

namespace {

QLabel* text(const QString& value, const TextStyle& style, QWidget* parent, bool bold = false, double opacity = 1) {
  QLabel* label = styledLabel(value, style, parent, bold, opacity);
  // A QLabel otherwise guesses the format, and a value that looks like markup would be rendered as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* icon(const QString& name, int size, const QColor& color, QWidget* parent) {
  QLabel* label = formIconLabel(name, size, parent);
  // WindowText is the palette role a label draws its text with. The palette is copied, changed and
  // set again so its other colours stay.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// A card in the theme's container colour with rounded corners.
class Card : public QWidget {
 public:
  // The fill is copied here, so a card keeps the colours of the theme it was built with.
  Card(const ThemeData& look, QWidget* parent) : QWidget(parent), fill_(look.colorScheme.surfaceContainerLow) {}
  void setGradient(QColor from, QColor to) {
    from_ = from;
    to_ = to;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A default QColor is invalid, so from_ also tells whether setGradient was called.
    if (from_.isValid()) {
      QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
      gradient.setColorAt(0, from_);
      gradient.setColorAt(1, to_);
      painter.setBrush(gradient);
    } else {
      painter.setBrush(fill_);
    }
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }

 private:
  QColor fill_, from_, to_;
};

// The four figures: in one row where they fit beside each other at the width
// their texts need, else two by two. Each card is as high as its texts.
class StatsGrid final : public QWidget {
 public:
  explicit StatsGrid(QWidget* parent) : QWidget(parent), layout_(new QGridLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
  }
  // The order of the calls is the order on screen. The card is measured at once, so it needs its
  // contents before it is added.
  void add(QWidget* card) {
    cards_.push_back(card);
    place();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }

 private:
  void place() {
    int widest = 0;
    for (QWidget* card : cards_) widest = std::max(widest, card->minimumSizeHint().width());
    const int count = int(cards_.size());
    // Four cards that need 120 pixels each, with gaps of 8, take 4 * 120 + 3 * 8 = 504; at a width
    // of 503 they go two by two.
    const int columns = width() >= count * widest + (count - 1) * layout_->spacing() ? count : 2;
    // Without this return every resize would rebuild the layout. The count is compared too,
    // because a newly added card has to be placed even when the number of columns stays the same.
    if (columns == columns_ && layout_->count() == count) return;
    columns_ = columns;
    // This removes only the layout's hold on the card; the widget and its parent stay, so it can
    // be added again below.
    for (QWidget* card : cards_) layout_->removeWidget(card);
    // Columns no longer in use go back to stretch 0; otherwise the third and fourth would keep
    // taking width after a change from four columns to two.
    for (int c = 0; c < 4; ++c) layout_->setColumnStretch(c, c < columns ? 1 : 0);
    // Fills row by row: with two columns, the card at index 3 lands in row 1, column 1.
    for (int i = 0; i < count; ++i) layout_->addWidget(cards_[size_t(i)], i / columns, i % columns);
  }

  QGridLayout* layout_;
  std::vector<QWidget*> cards_;
  int columns_ = 0;
};

// A track with a fill from the left by `share` (0 to 1).
class DayBar : public QWidget {
 public:
  DayBar(double share, const ThemeData& look, QWidget* parent)
      : QWidget(parent), share_(share), track_(look.colorScheme.surfaceContainerHighest), fill_(look.colorScheme.primary) {
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track_);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    // A day without a share shows the bare track.
    if (share_ <= 0) return;
    painter.setBrush(fill_);
    // The cap keeps the fill inside the track: a share of 0.25 on a 200 pixel bar fills 50, and
    // anything above 1 fills all 200.
    painter.drawRoundedRect(QRectF(0, 0, width() * std::min(share_, 1.0), height()), 6, 6);
  }

 private:
  double share_;
  QColor track_, fill_;
};

QLabel* heading(const QString& title, const ThemeData& look, QWidget* parent) {
  QLabel* label = text(title, look.textTheme.titleMedium, parent, true);
  label->setAccessibleName(title);
  return label;
}

}  // namespace

// The weeks cover at least the days named by timeRangeText: 5 weeks are 35 days for 30, and 13
// weeks are 91 for 90. For the year, 52 weeks back plus today make 365.
int heatmapWeeks(TimeRange range) {
  switch (range) {
    case TimeRange::week: return 2;
    case TimeRange::month: return 5;
    case TimeRange::quarter: return 13;
    case TimeRange::year: break;
  }
  return 52;
}

// These texts are also how setTimeRange finds the menu entry to tick, so they must differ from one
// another.
QString timeRangeText(TimeRange range) {
  switch (range) {
    case TimeRange::week: return QStringLiteral("Last 7 days");
    case TimeRange::month: return QStringLiteral("Last 30 days");
    case TimeRange::quarter: return QStringLiteral("Last 90 days");
    case TimeRange::year: break;
  }
  return QStringLiteral("Last year");
}

// The theme is read from the services_ member, because the parameter of that name has been moved
// from by then. look_ is taken once and used by all the builders.
AnalyticsScreen::AnalyticsScreen(goals::WritingAnalytics analytics, binder::DocumentTree tree,
                                 AnalyticsScreenServices services, QWidget* parent)
    : QWidget(parent),
      analytics_(std::move(analytics)),
      tree_(std::move(tree)),
      services_(std::move(services)),
      look_(currentAppTheme(services_.theme)) {
  setObjectName(QStringLiteral("analyticsScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 8, 8);
  barRow->setSpacing(8);
  auto* back = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), look_, bar);
  connect(back, &QAbstractButton::clicked, this, [this] {
    // The service callbacks are optional; without one, the button stays visible and does nothing.
    if (services_.onBack) services_.onBack();
  });
  barRow->addWidget(back);
  barRow->addWidget(text(QStringLiteral("Writing Analytics"), look_.textTheme.titleLarge, bar), 1);
  rangeButton_ = new QToolButton(bar);
  rangeButton_->setObjectName(QStringLiteral("timeRangeButton"));
  rangeButton_->setToolTip(QStringLiteral("Time range"));
  rangeButton_->setAccessibleName(QStringLiteral("Time range"));
  rangeButton_->setPopupMode(QToolButton::InstantPopup);
  // Drawn as the round icon buttons beside it, its menu without the native arrow.
  rangeButton_->setFixedSize(48, 48);
  rangeButton_->setIconSize(QSize(24, 24));
  rangeButton_->setIcon(formIcon(QStringLiteral("date_range"), look_.colorScheme.onSurfaceVariant, 24));
  // The hover colour is written with its alpha, 0x14 of 0xFF or about 8 %, which the plain name()
  // would drop. The radius of 24 is half the fixed size of 48, which makes the button round.
  rangeButton_->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 24px; }"
                                             "QToolButton:hover, QToolButton:pressed { background: %1; }"
                                             "QToolButton:focus { border: 2px solid %2; }"
                                             "QToolButton::menu-indicator { image: none; width: 0px; }")
                                  .arg(withAlpha(look_.colorScheme.onSurface, 0x14).name(QColor::HexArgb),
                                       look_.colorScheme.primary.name()));
  auto* menu = new QMenu(rangeButton_);
  // An action group is exclusive by default, so choosing one range unticks the others.
  auto* group = new QActionGroup(menu);
  for (TimeRange r : {TimeRange::week, TimeRange::month, TimeRange::quarter, TimeRange::year}) {
    QAction* action = menu->addAction(timeRangeText(r));
    action->setCheckable(true);
    action->setChecked(r == range_);
    group->addAction(action);
    // The triggered signal comes from a user's choice and not from setChecked, so the ticking in
    // setTimeRange does not lead back here.
    connect(action, &QAction::triggered, this, [this, r] { setTimeRange(r); });
  }
  rangeButton_->setMenu(menu);
  barRow->addWidget(rangeButton_);
  auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), look_, bar);
  connect(help, &QAbstractButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  barRow->addWidget(help);
  outer->addWidget(bar);

  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  // Created without a parent; addTab takes it over, as setWidget does with the body placed inside
  // it.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  // The builders use this layout's parentWidget() as the parent for their sections, so it has to
  // be attached to the content first.
  activity_ = new QVBoxLayout(content);
  const int bottom = 16 + int(safeBottomPadding(this));
  activity_->setContentsMargins(16, 16, 16, bottom);
  activity_->setSpacing(0);
  scroll->setWidget(new ConstrainedBody(content, 900));
  tabs_->addTab(scroll, QStringLiteral("Activity"));
  pacing_ = new PacingChart(look_);
  pacing_->setTree(tree_);
  tabs_->addTab(pacing_, QStringLiteral("Pacing"));
  // The time range belongs to the calendar: only on "Activity".
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { rangeButton_->setVisible(index == 0); });
  outer->addWidget(tabs_, 1);
  // Runs last because it needs activity_. It also creates heatmap_, which setTimeRange uses
  // unchecked.
  buildActivity();
}

// The body of a destructor runs before members and child widgets are destroyed, so an open sheet
// is finished while the screen still has its parts.
AnalyticsScreen::~AnalyticsScreen() {
  if (sheet_) sheet_->finish();
}

void AnalyticsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown many times, but the tutorial is asked for once. Without a callback the
  // flag stays unset.
  if (tutorialAsked_ || !services_.showTutorialIfNeeded) return;
  tutorialAsked_ = true;
  QPointer<AnalyticsScreen> self(this);
  // The zero timer waits until control is back in the event loop, so the tutorial does not start
  // in the middle of the show event. The timer's context object and the guarded pointer both cover
  // a screen destroyed before then.
  QTimer::singleShot(0, this, [self] {
    if (self) self->services_.showTutorialIfNeeded(self);
  });
}

void AnalyticsScreen::setTimeRange(TimeRange range) {
  range_ = range;
  // Keeps the menu in step when the range is set by code instead of through the menu.
  for (QAction* action : rangeButton_->menu()->actions()) action->setChecked(action->text() == timeRangeText(range));
  // A supplied clock takes the place of the system time, here as in buildActivity.
  const DateTime now = services_.now ? services_.now() : DateTime::now();
  heatmap_->setData(analytics_.dailyStats, heatmapWeeks(range_), now);
}

void AnalyticsScreen::buildActivity() {
  QWidget* content = activity_->parentWidget();
  activity_->addWidget(streakBanner());
  activity_->addSpacing(24);
  activity_->addWidget(statsGrid());
  activity_->addSpacing(24);
  activity_->addWidget(heading(QStringLiteral("Activity"), look_, content));
  activity_->addSpacing(12);
  heatmap_ = new CalendarHeatmap(look_, content);
  // The heatmap passes the day's record along when it has one; showDayDetails ignores a day
  // without.
  heatmap_->setOnDayTap([this](QDate day, std::optional<goals::DailyStats> stats) { showDayDetails(day, stats); });
  const DateTime now = services_.now ? services_.now() : DateTime::now();
  // Uses the same initial range_ that the constructor ticked in the menu.
  heatmap_->setData(analytics_.dailyStats, heatmapWeeks(range_), now);
  activity_->addWidget(heatmap_);
  activity_->addSpacing(24);
  activity_->addWidget(heading(QStringLiteral("Writing by Hour"), look_, content));
  activity_->addSpacing(12);
  hourly_ = new HourlyDistribution(analytics_.wordsByHour, look_, content);
  activity_->addWidget(hourly_);
  activity_->addSpacing(24);
  activity_->addWidget(dayOfWeekChart());
  // The gap is added together with the section, so a missing one leaves no double space.
  if (QWidget* best = bestTimes()) {
    activity_->addSpacing(24);
    activity_->addWidget(best);
  }
  // Takes up the spare height at the bottom, so the sections are not pulled apart in a tall
  // window.
  activity_->addStretch(1);
}

QWidget* AnalyticsScreen::streakBanner() {
  auto* card = new Card(look_, activity_->parentWidget());
  card->setObjectName(QStringLiteral("streakBanner"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(20, 16, 20, 16);
  // One flag picks the wording, the colours and the weight together, so the text colour suits the
  // background it is drawn on.
  const bool alive = analytics_.currentStreak > 0;
  const QColor ink = alive ? look_.colorScheme.onPrimary : look_.colorScheme.onSurface;
  if (alive) card->setGradient(look_.colorScheme.primary, look_.colorScheme.secondary);
  QColor fire = alive ? QColor(0xFF, 0x98, 0x00) : look_.colorScheme.onSurfaceVariant;
  if (!alive) fire.setAlphaF(0.5);
  row->addWidget(icon(QStringLiteral("local_fire_department"), 40, fire, card));
  auto* column = new QVBoxLayout;
  const auto days = [](std::int64_t n) { return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QLatin1String("day") : QLatin1String("days")); };
  // The bold weight changes places: the invitation is bold without a streak, the number of days
  // with one.
  QLabel* label = text(alive ? QStringLiteral("Current Streak") : QStringLiteral("Start Your Streak!"),
                       look_.textTheme.titleSmall, card, !alive);
  QLabel* value = text(alive ? days(analytics_.currentStreak) : QStringLiteral("Write today to begin"),
                       alive ? look_.textTheme.headlineSmall : look_.textTheme.bodyMedium, card, alive);
  for (QLabel* l : {label, value}) {
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, ink);
    l->setPalette(palette);
    column->addWidget(l);
  }
  row->addLayout(column, 1);
  // The best streak appears only when it beats the current one: 3 against 10 shows it, while 10
  // against 10 would repeat the same number.
  if (analytics_.currentStreak < analytics_.longestStreak) {
    auto* best = new QVBoxLayout;
    QLabel* bestLabel = text(QStringLiteral("Best"), look_.textTheme.labelMedium, card);
    QLabel* bestValue = text(days(analytics_.longestStreak), look_.textTheme.titleMedium, card, true);
    bestLabel->setObjectName(QStringLiteral("bestStreakLabel"));
    for (QLabel* l : {bestLabel, bestValue}) {
      l->setAlignment(Qt::AlignRight);
      QPalette palette = l->palette();
      palette.setColor(QPalette::WindowText, ink);
      l->setPalette(palette);
      best->addWidget(l);
    }
    row->addLayout(best);
  }
  return card;
}

QWidget* AnalyticsScreen::statsGrid() {
  auto* grid = new StatsGrid(activity_->parentWidget());
  grid->setObjectName(QStringLiteral("statsGrid"));
  struct Stat {
    const char* title;
    std::int64_t value;
    const char* icon;
    QColor accent;
  };
  // The loop below and the column stretches in StatsGrid both count on four entries.
  const Stat stats[] = {
      {"Total Words", analytics_.totalWords, "text_fields", look_.colorScheme.primary},
      {"Total Sessions", analytics_.sessionCount, "timer", look_.colorScheme.primary},
      {"Avg Words/Day", analytics_.averageWordsPerDay, "trending_up", QColor(0x4C, 0xAF, 0x50)},
      {"Avg Words/Session", analytics_.averageWordsPerSession, "edit", QColor(0x21, 0x96, 0xF3)},
  };
  for (int i = 0; i < 4; ++i) {
    const Stat& s = stats[i];
    auto* card = new Card(look_, grid);
    // The grid chooses the columns from the texts' width; the layout must not force it.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    card->setObjectName(QStringLiteral("statCard"));
    card->setAccessibleName(QString::fromLatin1(s.title));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    auto* top = new QHBoxLayout;
    top->addWidget(icon(QString::fromLatin1(s.icon), 20, s.accent, card));
    top->addWidget(text(QString::fromLatin1(s.title), look_.textTheme.labelMedium, card, false, 0.7), 1);
    column->setSpacing(8);
    column->addLayout(top);
    // Large figures are shortened: 12345 reads 12.3K.
    QLabel* value = text(formatCompactNumber(s.value), look_.textTheme.headlineSmall, card, true);
    value->setObjectName(QStringLiteral("statValue"));
    column->addWidget(value);
    // Added only now, because the grid measures the card's minimum width during this call and the
    // texts must already be in it.
    grid->add(card);
  }
  return grid;
}

QWidget* AnalyticsScreen::dayOfWeekChart() {
  auto* box = new QWidget(activity_->parentWidget());
  box->setObjectName(QStringLiteral("dayOfWeekChart"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(heading(QStringLiteral("Writing by Day"), look_, box));
  column->addSpacing(4);
  // Slot 0 stays unused, so Monday to Sunday index as 1 to 7, both here and in the names below.
  std::array<std::int64_t, 8> totals{};
  for (const auto& [day, words] : analytics_.wordsByDayOfWeek) {
    // A day outside 1 to 7 is left out, which keeps the index inside the array.
    if (day >= 1 && day <= 7) totals[size_t(day)] += words;
  }
  std::int64_t highest = 0;
  // Starting from 0 means that a week of only negative totals has a highest of 0, and then every
  // bar stays empty.
  for (int d = 1; d <= 7; ++d) highest = std::max(highest, totals[size_t(d)]);
  const char* names[] = {"", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  for (int d = 1; d <= 7; ++d) {
    auto* row = new QHBoxLayout;
    QLabel* name = text(QString::fromLatin1(names[d]), look_.textTheme.bodySmall, box);
    name->setFixedWidth(40);
    row->addWidget(name);
    const std::int64_t t = totals[size_t(d)];
    // Bars are relative to the strongest day: 500 words against a highest of 2000 give 0.25. Zero
    // and negative totals get no fill, and the test on highest prevents a division by zero.
    const double share = highest >= 1 && t > 0 ? double(t) / double(highest) : 0;
    row->addWidget(new DayBar(share, look_, box), 1);
    // Shows the total itself, so a negative day has an empty bar but still reads as negative.
    QLabel* value = text(formatCompactNumber(t), look_.textTheme.bodySmall, box);
    value->setObjectName(QStringLiteral("dayTotal"));
    value->setFixedWidth(60);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    column->addLayout(row);
  }
  return box;
}

QWidget* AnalyticsScreen::bestTimes() {
  const auto hour = analytics_.bestHour();
  const auto day = analytics_.bestDayOfWeek();
  // Null tells buildActivity to leave the section out, heading included.
  if (!hour && !day) return nullptr;
  auto* box = new QWidget(activity_->parentWidget());
  box->setObjectName(QStringLiteral("bestTimes"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(heading(QStringLiteral("Best Writing Times"), look_, box));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  const char* dayNames[] = {"", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  // Captures by reference, so it must stay within this function. Each card gets the same stretch:
  // two share the row equally and a single one fills it.
  const auto card = [&](const QString& iconName, const QString& title, const QString& value) {
    auto* c = new Card(look_, box);
    c->setObjectName(QStringLiteral("bestTimeCard"));
    auto* col = new QVBoxLayout(c);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(icon(iconName, 24, look_.colorScheme.primary, c));
    col->addWidget(text(title, look_.textTheme.labelMedium, c, false, 0.7));
    QLabel* v = text(value, look_.textTheme.titleMedium, c, true);
    v->setObjectName(QStringLiteral("bestTimeValue"));
    col->addWidget(v);
    row->addWidget(c, 1);
  };
  if (hour) card(QStringLiteral("access_time"), QStringLiteral("Best Hour"), goals::WritingAnalytics::formatHour(*hour));
  // The range is checked because the value indexes dayNames, whose slot 0 is only a filler.
  if (day && *day >= 1 && *day <= 7) {
    card(QStringLiteral("calendar_today"), QStringLiteral("Best Day"), QString::fromLatin1(dayNames[*day]));
  }
  column->addLayout(row);
  return box;
}

void AnalyticsScreen::showDayDetails(QDate day, const std::optional<goals::DailyStats>& stats) {
  // A day without a record opens nothing, and a sheet already open stays as it is.
  if (!stats) return;
  // Finishes the previous sheet first, as sheet_ can refer to just one.
  if (sheet_) sheet_->finish();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("dayDetails"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(12);
  QLabel* title = text(dayDetailsTitle(day), look_.textTheme.titleLarge, content, true);
  title->setObjectName(QStringLiteral("dayDetailsTitle"));
  column->addWidget(title);
  // Zero sessions give 0 instead of a division by zero. Otherwise halves go away from zero: 1001
  // words in 2 sessions are 500.5 and show as 501, and -1001 shows as -501.
  const std::int64_t average =
      stats->sessionCount == 0 ? 0 : roundHalfAwayFromZero(double(stats->netWords) / double(stats->sessionCount));
  // The counts are written in full here, unlike the shortened figures on the cards.
  const std::pair<QString, QString> rows[] = {
      {QStringLiteral("Words Written"), QString::number(stats->netWords)},
      {QStringLiteral("Sessions"), QString::number(stats->sessionCount)},
      {QStringLiteral("Time Writing"), formatDuration(stats->duration)},
      {QStringLiteral("Avg per Session"), QString::number(average)},
  };
  for (const auto& [label, value] : rows) {
    auto* row = new QHBoxLayout;
    row->addWidget(text(label, look_.textTheme.bodyMedium, content), 1);
    QLabel* v = text(value, look_.textTheme.bodyMedium, content, true);
    v->setObjectName(QStringLiteral("dayDetailsValue"));
    // The value label carries the row's caption as its accessible name, since the number alone
    // would not say what it measures.
    v->setAccessibleName(label);
    row->addWidget(v);
    column->addLayout(row);
  }
  // The content was created without a parent and is handed over here. Keeping the layer in sheet_
  // lets the next tap and the destructor finish it.
  sheet_ = new ModalLayer(this, content, ModalLayer::Placement::bottom, look_);
}

}  // namespace tellwick::analytics

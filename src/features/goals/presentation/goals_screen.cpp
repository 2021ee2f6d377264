/*
 * Shows one project's goals as cards and keeps their counts in step with the project. build()
 * makes the fixed frame once, with a stack of four pages; reload() queues a read, refresh()
 * applies the counts, writes back what changed and fills goals_, and render() picks the page and
 * rebuilds the cards. Creating, editing and deleting share one path: change goals_, write to the
 * repository, then reload. A subscription to the goals table also replaces goals_ and renders, but
 * stands aside while loading_ or error_ is set. Those two flags decide the page before the goals
 * themselves are looked at.
 */
#include "features/goals/presentation/goals_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_popup_menu.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "platform/fonts/icon_font.h"
#include "platform/log/debug_log.h"

namespace tellwick::goals {

namespace {

// Fixed colours that do not follow the theme. The orange does three jobs: half-way progress, a
// close deadline and the badge of project goals.
const QColor kGoalGreen(0x4C, 0xAF, 0x50);
const QColor kGoalOrange(0xFF, 0x98, 0x00);
const QColor kGoalRed(0xF4, 0x43, 0x36);

// Builds the string from pointer and length, as a string_view need not end in a null character.
QString unitOf(const GoalEntity& goal) {
  const std::string_view u = goalUnitWord(goal.metric);
  return QString::fromUtf8(u.data(), qsizetype(u.size()));
}

// Plain text is set because QLabel otherwise guesses the format, and a goal title such as
// "<b>Draft</b>" would be drawn as markup instead of as typed.
QLabel* plain(const QString& text, QWidget* parent, int pixelSize = 14, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  return label;
}

// Works on a copy of the widget's palette, so its other roles keep their colours.
void setColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

class Line final : public QWidget {
 public:
  Line(double value, QColor fill, QColor track, QWidget* parent)
      : QWidget(parent), value_(value), fill_(fill), track_(track) {
    setFixedHeight(8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(track_);
    p.drawRoundedRect(rect(), 4, 4);
    // At zero nothing is drawn over the track. A value above 1 is not limited here; the fill is
    // simply cut off at the widget's edge.
    if (value_ > 0) {
      p.setBrush(fill_);
      p.drawRoundedRect(QRectF(0, 0, width() * value_, height()), 4, 4);
    }
  }

 private:
  double value_;
  QColor fill_, track_;
};

// An invalid colour means the card theme sets none, and the colour scheme's low container surface
// steps in.
QColor cardGround(const ThemeData& theme) {
  return theme.cardTheme.color.isValid() ? theme.cardTheme.color : theme.colorScheme.surfaceContainerLow;
}

// A card as the other screens draw theirs: a rounded ground of the look's card colour, no border.
QFrame* goalCard(QWidget* parent, const QString& name, const ThemeData& theme) {
  auto* card = new QFrame(parent);
  card->setObjectName(name);
  // The rule is tied to the object name because QLabel is itself a QFrame: a bare "QFrame"
  // selector would give the labels inside the card their own ground and rounded corners.
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: none; border-radius: 12px; }")
                          .arg(name, cardGround(theme).name()));
  return card;
}

class DeleteDialog final : public projects::HomeDialog {
 public:
  using HomeDialog::bodyLayout;
  using HomeDialog::HomeDialog;
};

}  // namespace

// A title that is present but empty counts as none. The fallback table is indexed by GoalType and
// must keep the enum's order.
QString goalCardTitle(const GoalEntity& goal) {
  if (goal.title && !goal.title->empty()) return QString::fromStdString(*goal.title);
  static const char* kTitles[] = {"Daily Goal", "Weekly Goal", "Monthly Goal", "Project Goal", "Custom Goal"};
  return QString::fromLatin1(kTitles[int(goal.type)]);
}

// Adds the period to the target, as in "500 words today". A custom goal names its local end date
// instead: 50000 words due 30 November 2026 reads "50000 words by 11/30/2026", and without an end
// date just "50000 words".
QString goalCardSubtitle(const GoalEntity& goal) {
  const QString base = QStringLiteral("%1 %2").arg(goal.targetDisplay()).arg(unitOf(goal));
  switch (goal.type) {
    case GoalType::daily: return base + QStringLiteral(" today");
    case GoalType::weekly: return base + QStringLiteral(" this week");
    case GoalType::monthly: return base + QStringLiteral(" this month");
    case GoalType::project: return base + QStringLiteral(" total");
    case GoalType::custom:
      if (!goal.endDate) return base;
      {
        const DateTime end = goal.endDate->toLocal();
        return base + QStringLiteral(" by %1/%2/%3").arg(end.month()).arg(end.day()).arg(end.year());
      }
  }
  return base;
}

QString deleteGoalQuestion(const GoalEntity& goal) {
  const QString name = goal.title && !goal.title->empty() ? QString::fromStdString(*goal.title) : QStringLiteral("this goal");
  return QStringLiteral("Delete \"%1\"?").arg(name);
}

// The order of the tests matters. Achieved comes first, so a goal that was met stays green after
// its deadline; the deadline comes before the shares, so a late goal at 0.8 is red, not green. In
// time, 0.8 is green, 0.6 orange and 0.4 the theme's primary colour.
QColor goalProgressColor(const GoalEntity& goal, const ColorScheme& scheme, DateTime now) {
  if (goal.isAchieved()) return kGoalGreen;
  if (goal.isPastDeadline(now)) return kGoalRed;
  if (goal.progress() >= 0.75) return kGoalGreen;
  if (goal.progress() >= 0.5) return kGoalOrange;
  return scheme.primary;
}

// Empty when the goal has no day count; zero gets its own wording in place of a number.
QString daysRemainingText(const GoalEntity& goal, DateTime now) {
  const auto days = goal.daysRemaining(now);
  if (!days) return {};
  if (*days == 0) return QStringLiteral("Due today!");
  return QStringLiteral("%1 days remaining").arg(*days);
}

// Three days left is urgent, four is not, and a goal without a day count is not either.
bool daysRemainingUrgent(const GoalEntity& goal, DateTime now) {
  const auto days = goal.daysRemaining(now);
  return days && *days <= 3;
}

// Returns glyph names, not words to read: render() shows them in the icon font. The return after
// the switch covers a value outside the enum.
QString goalTypeBadgeIcon(GoalType type) {
  switch (type) {
    case GoalType::daily: return QStringLiteral("today");
    case GoalType::weekly: return QStringLiteral("date_range");
    case GoalType::monthly: return QStringLiteral("calendar_month");
    case GoalType::project: return QStringLiteral("book");
    case GoalType::custom: return QStringLiteral("flag");
  }
  return QStringLiteral("flag");
}

QColor goalTypeBadgeColor(GoalType type, const ColorScheme& scheme) {
  switch (type) {
    case GoalType::daily: return QColor(0x21, 0x96, 0xF3);
    case GoalType::weekly: return QColor(0x9C, 0x27, 0xB0);
    case GoalType::monthly: return QColor(0x00, 0x96, 0x88);
    case GoalType::project: return kGoalOrange;
    case GoalType::custom: return scheme.primary;
  }
  return scheme.primary;
}

// theme_ is initialised from services_, and members initialise in declaration order, so services_
// must stay declared ahead of it. build() comes before the subscription because render() needs the
// stack and the list layout.
GoalsScreen::GoalsScreen(QString projectId, GoalsScreenServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  setObjectName(QStringLiteral("goalsScreen"));
  // showBanner() uses the timer source without testing it, so one has to exist from here on.
  if (!services_.timers) services_.timers = makeQtTimerSource();
  build();
  reload();
  // The list follows the table: a count saved by the editor's tracker shows at once.
  if (services_.repository) {
    watching_ = services_.repository->watchGoals(projectId_.toStdString()).listen([this](const GoalList& goals) {
      // While a load is due or an error is shown, rows from the table are dropped; the next
      // successful refresh() replaces goals_ as a whole.
      if (loading_ || !error_.isEmpty()) return;
      goals_ = goals;
      render();
    });
  }
}

// The listener captures `this`, so it is cancelled before the members go.
GoalsScreen::~GoalsScreen() { watching_.cancel(); }

DateTime GoalsScreen::now() const { return services_.now ? services_.now() : DateTime::now(); }

// Called once, by the constructor. Colours and fonts are taken from theme_ as it is at that
// moment.
void GoalsScreen::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 8, 8);
  barRow->setSpacing(8);
  auto* back = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), theme_, bar);
  connect(back, &QAbstractButton::clicked, this, [this] {
    if (services_.onBack) services_.onBack();
  });
  barRow->addWidget(back);
  auto* title = plain(QStringLiteral("Writing Goals"), bar);
  projects::styleLabel(title, theme_.textTheme.titleLarge, theme_.colorScheme.onSurface);
  barRow->addWidget(title, 1);
  auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, bar);
  connect(help, &QAbstractButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  barRow->addWidget(help);
  auto* add = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add Goal"), theme_, bar);
  connect(add, &QAbstractButton::clicked, this, &GoalsScreen::openNewGoal);
  barRow->addWidget(add);
  outer->addWidget(bar);

  banner_ = new QFrame(this);
  banner_->setObjectName(QStringLiteral("goalAchievedBanner"));
  // A child widget does not paint its palette's Window colour by itself; without this the banner's
  // container colour would not show.
  banner_->setAutoFillBackground(true);
  QPalette bannerPalette = banner_->palette();
  bannerPalette.setColor(QPalette::Window, theme_.colorScheme.primaryContainer);
  banner_->setPalette(bannerPalette);
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerLabel_ = plain(QString(), banner_, 14, true);
  bannerLabel_->setWordWrap(true);
  bannerRow->addWidget(bannerLabel_, 1);
  setColour(bannerLabel_, theme_.colorScheme.onPrimaryContainer);
  auto* dismiss = projects::dialogButton(QStringLiteral("DISMISS"), projects::ButtonLook::text, theme_, banner_);
  connect(dismiss, &QPushButton::clicked, this, &GoalsScreen::dismissBanner);
  bannerRow->addWidget(dismiss);
  banner_->hide();
  outer->addWidget(banner_);

  // render() selects pages by number, so the order of the addWidget() calls below is fixed:
  // loading, error, empty, list.
  stack_ = new QStackedWidget(this);
  auto* loading = plain(QStringLiteral("Loading…"), stack_);
  loading->setAlignment(Qt::AlignCenter);
  stack_->addWidget(loading);  // 0
  auto* error = new QWidget(stack_);
  auto* errorColumn = new QVBoxLayout(error);
  errorColumn->addStretch(1);
  errorLabel_ = plain(QString(), error);
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setWordWrap(true);
  errorColumn->addWidget(errorLabel_);
  setColour(errorLabel_, theme_.colorScheme.onSurface);
  auto* retry = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, error);
  connect(retry, &QPushButton::clicked, this, [this] {
    // Both flags change together. With error_ cleared but loading_ still false, view() would
    // report goals or empty before the new rows are read, and the subscription would be let
    // through.
    loading_ = true;
    error_.clear();
    reload();
  });
  errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  stack_->addWidget(error);  // 1
  auto* empty = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  QLabel* emptyTitle = plain(QStringLiteral("No writing goals yet"), empty, 20, true);
  QLabel* emptyHint = plain(QStringLiteral("Set goals to track your writing progress"), empty);
  setColour(emptyTitle, theme_.colorScheme.onSurface);
  setColour(emptyHint, theme_.colorScheme.onSurfaceVariant);
  for (QLabel* l : {emptyTitle, emptyHint}) {
    l->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(l);
  }
  emptyColumn->addSpacing(16);
  auto* create =
      projects::dialogButton(QStringLiteral("Create Goal"), projects::ButtonLook::filled, theme_, empty, "add");
  connect(create, &QPushButton::clicked, this, &GoalsScreen::openNewGoal);
  emptyColumn->addWidget(create, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  stack_->addWidget(empty);  // 2
  auto* scroll = new QScrollArea(stack_);
  // Lets the content follow the width of the view, so the cards stretch and shrink with the
  // window.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(16, 16, 16, 96);
  listLayout_->setSpacing(12);
  scroll->setWidget(new ConstrainedBody(list_, 680));
  stack_->addWidget(scroll);  // 3
  outer->addWidget(stack_, 1);
}

// Queues one read of goals and counts. `then` belongs to this load: if a newer one overtakes it,
// `then` is dropped with it. Without a repository nothing is queued.
void GoalsScreen::reload(std::function<void()> then) {
  if (!services_.repository) return;
  // The database layer is bound to the UI thread, so the reads cannot move
  // to a worker: they run after the current event instead, so the screen
  // (and a change the writer just made) shows first. A newer load wins.
  const int load = ++loadGeneration_;
  // Counts queued loads, overtaken ones included. Two calls in a row take generations 1 and 2 and
  // raise this to 2; the first callback lowers it to 1, finds 1 is not 2 and leaves, and the
  // second lowers it to 0 and does the reading.
  ++pendingLoads_;
  // `this` as the context object drops the callback if the screen is destroyed first.
  QTimer::singleShot(0, this, [this, load, then = std::move(then)] {
    --pendingLoads_;
    if (load != loadGeneration_) return;
    const std::string project = projectId_.toStdString();
    refresh(services_.repository->getGoals(project), services_.repository->getProjectWordCount(project),
            services_.repository->getProjectFinalDocCount(project));
    // Sent after a failed load as well, and `then` runs too, because refresh() reports failure
    // through error_ and not to its caller.
    emit loadFinished();
    if (then) then();
  });
}

// Turns three read results into the screen's state. Any failure stops it at once and shows the
// error page; goals_ is replaced only after every needed write has succeeded, so it does not end
// up half refreshed.
void GoalsScreen::refresh(Result<GoalList, database::DatabaseError> goals,
                          Result<std::int64_t, database::DatabaseError> words,
                          Result<std::int64_t, database::DatabaseError> finals) {
  const std::string project = projectId_.toStdString();
  // Puts the screen in the error state and renders. It returns nothing, so `return failed(...)`
  // reports and leaves in one step.
  const auto failed = [this](const database::DatabaseError& e) {
    error_ = QStringLiteral("Failed to load goals: %1").arg(QString::fromStdString(e.message()));
    loading_ = false;
    render();
  };
  if (!goals) return failed(goals.error());
  if (!words) return failed(words.error());
  if (!finals) return failed(finals.error());
  wordCount_ = words.value();
  finalCount_ = finals.value();
  GoalList list;
  const DateTime at = now();
  for (const GoalEntity& goal : goals.value()) {
    // Only this project's goals take this project's counts: a global goal
    // would jump between projects.
    if (goal.projectId != std::optional<std::string>(project)) {
      // A goal with no projectId differs from this project as well, so it lands here and is listed
      // with its stored count.
      list.push_back(goal);
      continue;
    }
    // The scenes metric follows the number of final documents; the other metrics, pages among
    // them, take the word count.
    const std::int64_t count = goal.metric == GoalMetric::scenes ? finalCount_ : wordCount_;
    // Hands the goal's own updatedAt back in, so a recount alone does not look like an edit.
    const GoalEntity refreshed = goal.copyWith(count, goal.updatedAt);
    // Catches a goal whose status is due although its count stands still. An active goal stored at
    // 800 with 800 counted is written if its deadline passed yesterday, and left alone if the
    // deadline is still open; at 950 counted it is written either way.
    const bool statusDue = goal.status == GoalStatus::active && (refreshed.isAchieved() || refreshed.isPastDeadline(at));
    // Nothing changed, nothing written: a visit must not sync every goal again.
    // One write after the other, each awaited, as the goals' order gives them.
    if (count != goal.currentWords || statusDue) {
      auto stored = services_.repository->updateGoalProgress(goal.id, count);
      if (!stored) return failed(stored.error());
    }
    list.push_back(refreshed);
  }
  goals_ = std::move(list);
  error_.clear();
  loading_ = false;
  render();
}

// Goes by the stored status alone.
std::vector<std::string> GoalsScreen::activeIds() const {
  std::vector<std::string> ids;
  for (const GoalEntity& g : goals_) {
    if (g.status == GoalStatus::active) ids.push_back(g.id);
  }
  return ids;
}

// Takes a goal that has reached its target even if its stored status is not completed.
std::vector<std::string> GoalsScreen::completedIds() const {
  std::vector<std::string> ids;
  for (const GoalEntity& g : goals_) {
    if (g.status == GoalStatus::completed || g.isAchieved()) ids.push_back(g.id);
  }
  return ids;
}

// Loading wins over an error, and an error over the contents. "empty" means no active and no
// completed goal, so goals_ itself may still hold goals of another status.
QString GoalsScreen::view() const {
  if (loading_) return QStringLiteral("loading");
  if (!error_.isEmpty()) return QStringLiteral("error");
  return activeIds().empty() && completedIds().empty() ? QStringLiteral("empty") : QStringLiteral("goals");
}

QString GoalsScreen::errorText() const { return error_; }

// Shows the page that view() names. For the list it throws the old cards away and builds new ones
// from goals_, so nothing may hold on to a card between two calls.
void GoalsScreen::render() {
  const QString v = view();
  if (v == QLatin1String("loading")) return stack_->setCurrentIndex(0);
  if (v == QLatin1String("error")) {
    errorLabel_->setText(error_);
    return stack_->setCurrentIndex(1);
  }
  if (v == QLatin1String("empty")) return stack_->setCurrentIndex(2);
  // The cards are made once per load or change.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // One moment for the whole pass, so colour, days left and daily pace agree with each other on
  // every card.
  const DateTime at = now();
  const ColorScheme& s = theme_.colorScheme;
  // Texts in the look's own colours: a label left to the palette reads dark on the dark cards.
  const auto ink = [](QLabel* label, const QColor& colour) {
    setColour(label, colour);
    return label;
  };
  auto* card = goalCard(list_, QStringLiteral("wordCountCard"), theme_);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 16, 16, 16);
  cardColumn->addWidget(ink(plain(QStringLiteral("Current Word Count"), card, 14, true), s.onSurface));
  auto* count = plain(QStringLiteral("%1 words").arg(wordCount_), card, 28, true);
  setColour(count, s.primary);
  cardColumn->addWidget(count);
  cardColumn->addWidget(ink(plain(QStringLiteral("in this project"), card, 12), s.onSurfaceVariant));
  listLayout_->addWidget(card);
  // Adds a heading and one card for each id, or nothing at all, heading included, when there are
  // no ids.
  const auto section = [&](const QString& heading, const std::vector<std::string>& ids, bool editable) {
    if (ids.empty()) return;
    listLayout_->addSpacing(4);
    listLayout_->addWidget(ink(plain(heading, list_, 18, true), s.onSurface));
    for (const std::string& id : ids) {
      // The ids were taken from goals_ in this same pass, so the search finds its goal and the
      // result is used without a test.
      const auto found = std::find_if(goals_.begin(), goals_.end(), [&](const GoalEntity& g) { return g.id == id; });
      // A copy, because the menu's handlers below outlive this pass while goals_ may be replaced
      // before the writer clicks.
      const GoalEntity goal = *found;
      auto* frame = goalCard(list_, QStringLiteral("goalCard"), theme_);
      frame->setAccessibleName(goalCardTitle(goal));
      auto* column = new QVBoxLayout(frame);
      column->setContentsMargins(16, 16, 8, 16);
      auto* top = new QHBoxLayout;
      // The type's icon in its colour on a faint tint of it.
      const QColor badgeColour = goalTypeBadgeColor(goal.type, theme_.colorScheme);
      QColor tint = badgeColour;
      tint.setAlphaF(0.12);
      auto* badge = new QLabel(goalTypeBadgeIcon(goal.type), frame);
      badge->setObjectName(QStringLiteral("goalTypeBadge"));
      badge->setTextFormat(Qt::PlainText);
      badge->setFont(fonts::iconFont(false, 22));
      badge->setAlignment(Qt::AlignCenter);
      badge->setFixedSize(40, 40);
      badge->setProperty("badgeColour", badgeColour);
      // The tint is written out as rgba because QColor::name() leaves out the alpha. The daily
      // badge gets colour #2196f3 on rgba(33,150,243,0.12).
      badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 8px; }")
                               .arg(badgeColour.name())
                               .arg(tint.red())
                               .arg(tint.green())
                               .arg(tint.blue())
                               .arg(QString::number(tint.alphaF(), 'f', 2)));
      top->addWidget(badge, 0, Qt::AlignTop);
      auto* titles = new QVBoxLayout;
      auto* title = new projects::ElidedLabel(goalCardTitle(goal), 1, frame);
      QFont titleFont = title->font();
      titleFont.setBold(true);
      title->setFont(titleFont);
      title->setTextColor(s.onSurface);
      titles->addWidget(title);
      titles->addWidget(ink(plain(goalCardSubtitle(goal), frame, 12), s.onSurfaceVariant));
      top->addLayout(titles, 1);
      auto* menu = new IconButton(QStringLiteral("more_vert"), false, QStringLiteral("Goal actions"), theme_, frame);
      std::vector<projects::PopupMenuEntry> entries;
      // Edit is offered for the active section only; completed goals can just be deleted.
      if (editable) entries.push_back(projects::PopupMenuEntry::item(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("edit")));
      entries.push_back(projects::PopupMenuEntry::item(QStringLiteral("delete"), QStringLiteral("Delete"),
                                                       QStringLiteral("delete"), true, true));
      // The popup menu calls back at a later time and outside the connection's own protection, so
      // each handler first checks that the screen still exists.
      QPointer<GoalsScreen> self(this);
      connect(menu, &QAbstractButton::clicked, this, [self, menu, entries, goal] {
        if (!self) return;
        projects::showPopupMenu(menu, entries, self->theme_, false, [self, goal](const QString& chosen) {
          if (!self) return;
          if (chosen == QLatin1String("edit")) self->openEdit(goal);
          if (chosen == QLatin1String("delete")) self->askDelete(goal);
        });
      });
      top->addWidget(menu, 0, Qt::AlignTop);
      column->addLayout(top);
      auto* figures = new QHBoxLayout;
      figures->setContentsMargins(0, 0, 8, 0);
      figures->addWidget(ink(plain(QStringLiteral("%1 %2").arg(goal.progressDisplay()).arg(unitOf(goal)), frame, 12), s.onSurface), 1);
      figures->addWidget(ink(plain(QStringLiteral("%1 target").arg(goal.targetDisplay()), frame, 12), s.onSurfaceVariant));
      column->addLayout(figures);
      QColor track = theme_.colorScheme.onSurface;
      track.setAlphaF(0.12);
      column->addWidget(new Line(goal.progress(), goalProgressColor(goal, theme_.colorScheme, at), track, frame));
      if (goal.endDate) {
        auto* days = plain(daysRemainingText(goal, at), frame, 12);
        days->setObjectName(QStringLiteral("daysRemaining"));
        setColour(days, daysRemainingUrgent(goal, at) ? kGoalOrange : s.onSurfaceVariant);
        column->addWidget(days);
      }
      // Shown only when a daily pace exists and the target is still open, so it does not stand
      // beside "Goal achieved!". The pace comes in words, hence the conversion for a pages goal.
      if (const auto daily = goal.requiredDailyWords(at); daily && !goal.isAchieved()) {
        const std::int64_t n = goal.metric == GoalMetric::pages ? floorPages(*daily) : *daily;
        auto* pace = plain(QStringLiteral("%1 %2/day to meet your goal").arg(n).arg(unitOf(goal)), frame, 12);
        QFont f = pace->font();
        f.setItalic(true);
        pace->setFont(f);
        column->addWidget(ink(pace, s.onSurfaceVariant));
      }
      if (goal.isAchieved()) {
        auto* done = plain(QStringLiteral("Goal achieved!"), frame, 13, true);
        setColour(done, kGoalGreen);
        column->addWidget(done);
      }
      listLayout_->addWidget(frame);
    }
  };
  section(QStringLiteral("Active Goals"), activeIds(), true);
  section(QStringLiteral("Completed Goals"), completedIds(), false);
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  listLayout_->addStretch(1);
  stack_->setCurrentIndex(3);
}

// Passes on the counts from the last refresh(). `now` may be unset, in which case GoalDialog puts
// in the local clock; the user id is asked for anew at each opening.
GoalDialogInputs GoalsScreen::dialogInputs(std::optional<GoalEntity> editing) const {
  return GoalDialogInputs{.projectId = projectId_.toStdString(),
                          .projectWordCount = wordCount_,
                          .finalDocCount = finalCount_,
                          .editing = std::move(editing),
                          .signedInUserId = services_.signedInUserId ? services_.signedInUserId() : std::nullopt,
                          .now = services_.now};
}

// The dialog builds the goal but does not store it; its save callback leads to created(). An
// injected openDialog takes the place of the real dialog and gets the same inputs and callback.
void GoalsScreen::openNewGoal() {
  auto done = [this](const GoalEntity& goal) { created(goal); };
  if (services_.openDialog) services_.openDialog(this, dialogInputs(std::nullopt), done);
  else showGoalDialog(this, theme_, dialogInputs(std::nullopt), done);
}

// The name used in messages. Unlike goalCardTitle(), it falls back to the bare type name and not
// to "Daily Goal" and the like.
static QString goalName(const GoalEntity& goal) {
  if (goal.title && !goal.title->empty()) return QString::fromStdString(*goal.title);
  const std::string_view t = goalTypeName(goal.type);
  return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// Stores a new goal and then reloads, so refresh() settles its count. On a failed write the
// details go to the log, the writer sees a short message, and no reload follows.
void GoalsScreen::created(const GoalEntity& goal) {
  goals_.push_back(goal);
  auto stored = services_.repository->createGoal(goal);
  if (!stored) {
    logDebug(QStringLiteral("GoalsScreen"), QStringLiteral("create failed: %1").arg(QString::fromStdString(stored.error().logText())));
    showAppErrorSnackBar(this, QStringLiteral("Failed to create goal"));
    return;
  }
  // A new goal can start out already at its target. It is then announced at once, provided its
  // notifications are on.
  const bool announce = goal.isAchieved() && goal.notificationsEnabled;
  if (announce) {
    showAppSnackBar(this, QStringLiteral("Goal achieved: %1!").arg(goalName(goal)), SnackBarLevel::success);
  }
  // The banner after the reload, when the screen is still there.
  reload(announce ? std::function<void()>([this, goal] { showBanner(goal); }) : std::function<void()>());
}

// The callback replaces the goal with the same id by the edited one, stores it and reloads. The
// reload matters when the metric changed: refresh() then gives the goal the count that fits, for
// instance final documents instead of words.
void GoalsScreen::openEdit(const GoalEntity& goal) {
  auto done = [this](const GoalEntity& edited) {
    for (GoalEntity& g : goals_) {
      if (g.id == edited.id) g = edited;
    }
    if (auto stored = services_.repository->updateGoal(edited); !stored) {
      showAppErrorSnackBar(this, QStringLiteral("Failed to update goal"));
      return;
    }
    reload();
  };
  if (services_.openDialog) services_.openDialog(this, dialogInputs(goal), done);
  else showGoalDialog(this, theme_, dialogInputs(goal), done);
}

void GoalsScreen::askDelete(const GoalEntity& goal) {
  // Copied out because `goal` is a reference and the answer may come long after this call has
  // returned.
  const std::string id = goal.id;
  auto confirmed = [this, id] {
    std::erase_if(goals_, [&](const GoalEntity& g) { return g.id == id; });
    if (auto removed = services_.repository->deleteGoal(id); !removed) {
      showAppErrorSnackBar(this, QStringLiteral("Failed to delete goal"));
      return;
    }
    reload();
  };
  // An injected confirmation replaces the dialog and must call `confirmed` itself for the deletion
  // to happen.
  if (services_.confirmDelete) return services_.confirmDelete(this, deleteGoalQuestion(goal), confirmed);
  auto* dialog = new DeleteDialog(theme_);
  dialog->setTitle(QStringLiteral("Delete Goal"));
  auto* text = plain(deleteGoalQuestion(goal), dialog);
  text->setWordWrap(true);
  dialog->bodyLayout()->addWidget(text);
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  QPushButton* remove = dialog->addDestructiveButton(QStringLiteral("Delete"));
  connect(remove, &QPushButton::clicked, dialog, [dialog, confirmed] {
    // Closes the dialog first, so a message about a failed deletion appears over the screen and
    // not beneath the dialog.
    dialog->accept();
    confirmed();
  });
  showInWindowDialog(this, dialog, theme_);
}

void GoalsScreen::showBanner(const GoalEntity& goal) {
  bannerLabel_->setText(QStringLiteral("Congratulations! You achieved your goal: %1!").arg(goalName(goal)));
  banner_->show();
  // Hides the banner after five seconds. The handle is kept in a member, beyond the end of this
  // call.
  bannerTimer_ = services_.timers->startSingleShot(5000, [this] { banner_->hide(); });
}

void GoalsScreen::dismissBanner() { banner_->hide(); }

// isHidden() tells whether the banner itself was hidden, while isVisible() would also be false
// whenever the screen around it is not on show.
QString GoalsScreen::bannerText() const { return banner_->isHidden() ? QString() : bannerLabel_->text(); }

// Asks for the tutorial on the first show only; later shows, such as returning to this page, stop
// at the flag.
void GoalsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (tutorialAsked_ || !services_.showTutorialIfNeeded) return;
  // Set before the timer fires, so a second show event in between does not queue the tutorial
  // twice.
  tutorialAsked_ = true;
  // After the first frame.
  QTimer::singleShot(0, this, [this] { services_.showTutorialIfNeeded(this); });
}

}  // namespace tellwick::goals

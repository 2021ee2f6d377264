/*
 * Tests the goals screen over a test database, from loading and refreshing progress to deleting,
 * celebrating and drawing the cards. The screen talks to a repository that passes calls on to the
 * real one, counts progress writes and can make reads fail. The dialog, the delete question, the
 * clock and the timers are supplied by the fixture and answer at once or when told to. Loading
 * finishes after the current event, so the tests call loaded() before they read the screen.
 * Several tests need no screen and check the text and colour functions directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "core/database/table_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/elided_label.h"
#include "features/goals/presentation/goals_screen.h"
#include "support/test_support.h"

namespace tellwick::goals {
namespace {

// Counts the progress writes of the real repository.
class Counting final : public GoalRepository {
 public:
  explicit Counting(database::AppDatabase& db) : inner(db) {}
  Stream<GoalList> watchGoals(const std::string& p) override { return inner.watchGoals(p); }
  Result<GoalList, database::DatabaseError> getGoals(const std::string& p) override {
    // Only this read fails. The watched stream and the other calls still reach the database, and
    // the message must turn up in the screen's error text.
    if (failReads) return fail(database::DatabaseError(database::ArgumentError{"database is locked"}));
    return inner.getGoals(p);
  }
  Result<GoalList, database::DatabaseError> getActiveGoals(const std::optional<std::string>& p) override {
    return inner.getActiveGoals(p);
  }
  Result<std::optional<GoalEntity>, database::DatabaseError> getGoal(const std::string& id) override {
    return inner.getGoal(id);
  }
  Result<void, database::DatabaseError> createGoal(const GoalEntity& g) override { return inner.createGoal(g); }
  Result<void, database::DatabaseError> updateGoal(const GoalEntity& g) override { return inner.updateGoal(g); }
  Result<void, database::DatabaseError> deleteGoal(const std::string& id) override { return inner.deleteGoal(id); }
  Result<void, database::DatabaseError> updateGoalProgress(const std::string& id, std::int64_t n) override {
    // Counted before the call, so an attempt that fails counts as well.
    ++writes;
    return inner.updateGoalProgress(id, n);
  }
  Result<std::int64_t, database::DatabaseError> getProjectWordCount(const std::string& p) override {
    return inner.getProjectWordCount(p);
  }
  Result<std::int64_t, database::DatabaseError> getProjectFinalDocCount(const std::string& p) override {
    return inner.getProjectFinalDocCount(p);
  }
  GoalRepositoryImpl inner;
  int writes = 0;
  bool failReads = false;
};

// Each test starts with two documents, 1200 words in project "p" and 300 in "q". Those sums are
// the counts the screen computes when it opens a project.
class GoalsScreenTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().goals());
    createTable(db().documentsTable());
    repository = std::make_shared<Counting>(db());
    timers = std::make_shared<editing::FakeEditorTimers>();
    document("d1", "p", 1200);
    document("d2", "q", 300);
  }
  // The screen goes first because it works on the database that the base class then closes.
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  void document(const std::string& id, const std::string& project, std::int64_t words) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.wordCount = words;
    ASSERT_TRUE(db().documentsTable().insert(c).ok());
  }
  // Writes the row straight into the table, past the screen and the repository, so the stored
  // count can differ from the project's real one. Leaving project empty makes a global goal.
  void goal(const std::string& id, std::optional<std::string> project, const std::string& type,
            std::int64_t target, std::int64_t current, std::optional<DateTime> end = std::nullopt,
            const std::string& status = "active") {
    database::GoalsCompanion c;
    c.id = id;
    c.projectId = std::move(project);
    c.type = type;
    c.status = status;
    c.targetWords = target;
    c.currentWords = current;
    c.startDate = DateTime::local(2024, 7, 1);
    c.endDate = end;
    c.createdAt = c.updatedAt = DateTime::local(2024, 7, 1, 9);
    ASSERT_TRUE(db().goals().insert(c).ok());
  }
  // Each call destroys the previous screen, so a test can use it as a second visit. The theme is
  // handed over here, which means a test that needs a certain look must set it before calling.
  GoalsScreen& open(const std::string& project = "p") {
    GoalsScreenServices services{.repository = repository,
                                 .theme = theme,
                                 .now = [this] { return now; },
                                 .timers = timers,
                                 .openDialog = [this](QWidget*, GoalDialogInputs inputs,
                                                      std::function<void(const GoalEntity&)> done) {
                                   // Runs inside the call that opens the dialog. With an answer
                                   // set, the goal is created before that call returns; with none,
                                   // it is as if the user had cancelled.
                                   dialogInputs = inputs;
                                   if (answer) done(*answer);
                                 },
                                 .confirmDelete = [this](QWidget*, const QString& text, std::function<void()> yes) {
                                   // Says yes at once, so askDelete() goes straight on to the
                                   // deletion.
                                   asked = text;
                                   yes();
                                 }};
    screen = std::make_unique<GoalsScreen>(QString::fromStdString(project), services);
    // The wait sits in its own void function because ASSERT_TRUE returns without a value and
    // cannot be used in one that returns a reference.
    loaded();
    return *screen;
  }
  // The screen reads after the current event: wait for the load to land.
  void loaded() { ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !screen->isLoading(); })); }
  // Looks through all widgets of the application, not just the screen's children. Bars from
  // earlier steps may still be there, so a test for "no new bar" has to compare counts.
  static QStringList barTexts() {
    QStringList out;
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* bar = qobject_cast<AppSnackBar*>(w)) out << bar->text();
    }
    return out;
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }

  DateTime now = DateTime::local(2024, 7, 3, 12);
  std::function<ThemeData()> theme;
  std::shared_ptr<Counting> repository;
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::unique_ptr<GoalsScreen> screen;
  // The goal the dialog hands back. It is a copy, so changing the original later has no effect
  // until it is assigned again.
  std::optional<GoalEntity> answer;
  std::optional<GoalDialogInputs> dialogInputs;
  QString asked;
};

TEST_F(GoalsScreenTest, NoGoalsShowTheEmptyStateAndAnUntitledGoalIsThisGoal) {
  EXPECT_EQ(open().view(), "empty");
  goal("g", "p", "daily", 500, 1200);
  screen->reload();
  loaded();
  ASSERT_EQ(screen->view(), "goals");
  screen->askDelete(screen->goals().at(0));
  EXPECT_EQ(asked, "Delete \"this goal\"?");
  loaded();
  EXPECT_EQ(screen->view(), "empty");
  // Looks in the database too, since an empty view alone would not prove that the row is gone.
  EXPECT_FALSE(repository->getGoal("g").value().has_value());
}

TEST_F(GoalsScreenTest, AVisitRefreshesOnlyThisProjectsGoalsAndOnlyWhatChanged) {
  // The stored 1000 is behind the project's 1200, so the visit has to write once. The global goal
  // belongs to no project and must keep its 777 on both visits.
  goal("own", "p", "project", 50'000, 1000);
  goal("global", std::nullopt, "project", 50'000, 777);
  open("p");
  EXPECT_EQ(screen->projectWordCount(), 1200);
  EXPECT_EQ(repository->getGoal("own").value()->currentWords, 1200);
  // One write for two goals shows that the global one was not written at all, not even with its
  // old value.
  EXPECT_EQ(repository->writes, 1);
  // Project "q" has 300 words; a refresh that took in global goals would put that number in place
  // of 777.
  open("q");
  EXPECT_EQ(repository->getGoal("global").value()->currentWords, 777);
  // A second visit with nothing changed writes nothing.
  const int before = repository->writes;
  open("p");
  EXPECT_EQ(repository->writes, before);
}

TEST_F(GoalsScreenTest, DeadlinesColourTheirLines) {
  struct Case {
    const char* name;
    std::optional<DateTime> end;
    const char* text;
    bool urgent;
  };
  // The extra 60 seconds keep each case clear of the edge, so 3 days and a minute counts as 3
  // whole days. Urgent ends between 3 and 4 days. A passed deadline reads "Due today!" instead of
  // a negative number.
  const Case cases[] = {
      {"three days", now.addDays(3).addSeconds(60), "3 days remaining", true},
      {"four days", now.addDays(4).addSeconds(60), "4 days remaining", false},
      {"one day", now.addDays(1).addSeconds(60), "1 days remaining", true},
      {"passed", now.addSeconds(-60), "Due today!", true},
  };
  GoalEntity g;
  g.targetWords = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.endDate = c.end;
    EXPECT_EQ(daysRemainingText(g, now), c.text);
    EXPECT_EQ(daysRemainingUrgent(g, now), c.urgent);
  }
  // A default scheme will do, because the red and the green expected here are fixed colours and do
  // not come from the theme.
  const ColorScheme scheme;
  g.endDate = now.addSeconds(-60);
  EXPECT_EQ(goalProgressColor(g, scheme, now), QColor(0xF4, 0x43, 0x36));
  g.currentWords = 1000;  // reached wins over a passed deadline
  EXPECT_EQ(goalProgressColor(g, scheme, now), QColor(0x4C, 0xAF, 0x50));
}

TEST_F(GoalsScreenTest, AGoalReachedAtItsCreationIsCelebrated) {
  open();
  GoalEntity reached;
  reached.id = "new";
  reached.projectId = "p";
  reached.type = GoalType::daily;
  // A target of 0 is met by any count from 0 up, so the goal is reached the moment it is created.
  reached.targetWords = 0;
  reached.startDate = now;
  reached.createdAt = reached.updatedAt = now;
  answer = reached;
  // The answer is already set, so the goal is created within this call. That is why the snack bar
  // can be checked before loaded() while the banner cannot.
  screen->openNewGoal();
  ASSERT_TRUE(dialogInputs);
  EXPECT_EQ(dialogInputs->projectWordCount, 1200);
  // The snack bar at once, the banner after the reload.
  EXPECT_TRUE(barTexts().contains(QStringLiteral("Goal achieved: daily!")));
  loaded();
  EXPECT_EQ(screen->bannerText(), "Congratulations! You achieved your goal: daily!");
  // Stops one millisecond short of the 5 seconds, and the next step of 1 completes them, so both
  // sides of the limit are checked.
  timers->advance(4999);
  EXPECT_FALSE(screen->bannerText().isEmpty());
  timers->advance(1);
  EXPECT_TRUE(screen->bannerText().isEmpty());
  // The same goal again: its id is taken, so the create fails and nothing is celebrated.
  screen->openNewGoal();
  loaded();
  EXPECT_TRUE(screen->bannerText().isEmpty());
  // A second reached goal: "DISMISS" hides its banner before the 5 s.
  reached.id = "second";
  answer = reached;
  screen->openNewGoal();
  loaded();
  ASSERT_FALSE(screen->bannerText().isEmpty());
  QPushButton* dismiss = nullptr;
  // The button is found by its text, so changing the wording breaks this test.
  for (QPushButton* b : screen->findChildren<QPushButton*>()) {
    if (b->text() == "DISMISS") dismiss = b;
  }
  ASSERT_TRUE(dismiss);
  dismiss->click();
  EXPECT_TRUE(screen->bannerText().isEmpty());
  // With notifications off neither is shown.
  reached.id = "quiet";
  reached.notificationsEnabled = false;
  answer = reached;
  // Bars from the goals above may still exist, so the text being present proves nothing; only a
  // higher count would mean a new bar.
  const auto barsBefore = barTexts().count(QStringLiteral("Goal achieved: daily!"));
  screen->openNewGoal();
  loaded();
  EXPECT_TRUE(screen->bannerText().isEmpty());
  EXPECT_EQ(barTexts().count(QStringLiteral("Goal achieved: daily!")), barsBefore);
}

TEST_F(GoalsScreenTest, AFailedLoadSaysSoAndRetryLoadsAgain) {
  goal("g", "p", "daily", 500, 1200);
  // Set before the screen is opened, because its very first load has to fail.
  repository->failReads = true;
  open();
  EXPECT_EQ(screen->view(), "error");
  // The screen puts its own words in front of the repository's message.
  EXPECT_EQ(screen->errorText(), "Failed to load goals: database is locked");
  repository->failReads = false;
  QPushButton* retry = nullptr;
  for (QPushButton* b : screen->findChildren<QPushButton*>()) {
    if (b->text() == "Retry") retry = b;
  }
  ASSERT_TRUE(retry);
  // As the load lands: reached at its stored count, listed under both groups
  // until its status is read back.
  std::vector<std::string> active, completed;
  // Connected before the click, and copied inside the signal, because the lists change again soon
  // after the load. The goal has 1200 of 500 words but is still stored as active, which is why it
  // appears in both groups for a moment.
  QObject::connect(screen.get(), &GoalsScreen::loadFinished, screen.get(), [&] {
    active = screen->activeIds();
    completed = screen->completedIds();
  });
  retry->click();
  loaded();
  EXPECT_EQ(screen->view(), "goals");
  EXPECT_EQ(active, std::vector<std::string>{"g"});
  EXPECT_EQ(completed, std::vector<std::string>{"g"});
  // The stored status, read back through the watched table, moves it to the completed goals.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return screen->activeIds().empty(); }));
  EXPECT_EQ(screen->completedIds(), std::vector<std::string>{"g"});
}

TEST_F(GoalsScreenTest, EachCardCarriesItsTypeBadge) {
  const struct {
    const char* id;
    const char* type;
    const char* icon;
    // An invalid colour marks the type that has none of its own and takes the theme's primary
    // colour.
    QColor colour;
  } cases[] = {{"a", "daily", "today", QColor(0x21, 0x96, 0xF3)},
               {"b", "weekly", "date_range", QColor(0x9C, 0x27, 0xB0)},
               {"c", "monthly", "calendar_month", QColor(0x00, 0x96, 0x88)},
               {"d", "project", "book", QColor(0xFF, 0x98, 0x00)},
               {"e", "custom", "flag", QColor()}};
  // The target is far above the project's 1200 words, so no goal is reached and all five stay
  // alike apart from their type.
  for (const auto& c : cases) goal(c.id, "p", c.type, 100'000, 0);
  open();
  ASSERT_EQ(screen->view(), "goals");
  const ThemeData theme = currentAppTheme();
  QStringList icons;
  QList<QColor> colours;
  for (QFrame* card : screen->findChildren<QFrame*>()) {
    // QLabel is itself a QFrame, and frames can be nested, so the search meets more than the
    // cards. Taking direct children only counts each badge once, for the card that holds it.
    if (auto* badge = card->findChild<QLabel*>(QStringLiteral("goalTypeBadge"), Qt::FindDirectChildrenOnly)) {
      icons << badge->text();
      colours << badge->property("badgeColour").value<QColor>();
    }
  }
  ASSERT_EQ(icons.size(), 5);
  for (const auto& c : cases) {
    // Finds the badge by its icon name, so the test does not depend on the order in which the
    // screen lists the goals.
    const qsizetype at = icons.indexOf(QString::fromLatin1(c.icon));
    ASSERT_GE(at, 0) << c.icon;
    EXPECT_EQ(colours[at], c.colour.isValid() ? c.colour : theme.colorScheme.primary) << c.icon;
  }
}

TEST_F(GoalsScreenTest, CardTextsFollowTypeAndMetric) {
  GoalEntity g;
  g.type = GoalType::custom;
  g.metric = GoalMetric::pages;
  // The target is stored in words, so 2000 / 250 gives the 8 pages shown.
  g.targetWords = 2000;
  EXPECT_EQ(goalCardTitle(g), "Custom Goal");
  EXPECT_EQ(goalCardSubtitle(g), "8 pages");
  g.endDate = DateTime::local(2026, 7, 4, 23, 59, 59);
  EXPECT_EQ(goalCardSubtitle(g), "8 pages by 7/4/2026");
  // The deadline set above is still there, but a weekly goal says "this week" and leaves the date
  // out. A title, once set, replaces the name made from the type.
  g.type = GoalType::weekly;
  g.metric = GoalMetric::scenes;
  g.targetWords = 3;
  g.title = "Act two";
  EXPECT_EQ(goalCardTitle(g), "Act two");
  EXPECT_EQ(goalCardSubtitle(g), "3 scenes this week");
  EXPECT_EQ(deleteGoalQuestion(g), "Delete \"Act two\"?");
}

// The cards stand on their own ground in every look, and each text on them
// keeps a readable contrast with it: in the dark look a label left to the
// palette read dark on dark.
TEST_F(GoalsScreenTest, EveryCardTextReadsOnItsCardInTheLightAndTheDarkLook) {
  goal("a", "p", "daily", 500, 100, DateTime::local(2024, 7, 5, 23, 59));
  goal("b", "p", "weekly", 1000, 1200);
  for (const ThemeData& look : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
    // The look is copied into the function, which the screen may call long after this line. It
    // must be in place before open(), which passes it on.
    theme = [look] { return look; };
    open();
    ASSERT_EQ(screen->view(), "goals");
    const QColor ground = look.cardTheme.color;
    EXPECT_NE(ground.rgb(), look.scaffoldBackgroundColor.rgb()) << "the cards melt into the page";
    int cards = 0, texts = 0;
    for (QFrame* card : screen->findChildren<QFrame*>()) {
      // The search for frames also returns labels and other frames, so the cards are picked out by
      // object name.
      if (card->objectName() != QLatin1String("goalCard") && card->objectName() != QLatin1String("wordCountCard")) continue;
      ++cards;
      // Makes sure the card really paints the colour that the contrast below is measured against.
      EXPECT_TRUE(card->styleSheet().contains(ground.name())) << card->objectName().toStdString();
      for (const QLabel* label : card->findChildren<QLabel*>()) {
        // The badge is drawn in its own colour rather than as card text, and an empty label draws
        // nothing.
        if (label->objectName() == QLatin1String("goalTypeBadge") || label->text().isEmpty()) continue;
        const auto* elided = qobject_cast<const projects::ElidedLabel*>(label);
        // An elided label reports its text colour itself, while a plain one is read from its
        // palette. The plain labels are the ones that can slip back to a palette colour that does
        // not suit the card.
        const QColor ink = elided ? elided->textColor() : label->palette().color(QPalette::WindowText);
        // The status colours (urgent orange, reached green) are the same in every look.
        if (ink == QColor(0xFF, 0x98, 0x00) || ink == QColor(0x4C, 0xAF, 0x50)) continue;
        ++texts;
        EXPECT_GE(contrastRatio(ink, ground), 3.0)
            << label->text().toStdString() << " in the " << (look.colorScheme.brightness == Brightness::dark ? "dark" : "light")
            << " look";
      }
    }
    // Two goal cards and the word count card. Together with the number of texts this guards
    // against a renamed widget leaving the loop with nothing to check, which would pass without
    // testing anything.
    EXPECT_EQ(cards, 3);
    EXPECT_GT(texts, 8);
  }
}

}  // namespace
}  // namespace tellwick::goals

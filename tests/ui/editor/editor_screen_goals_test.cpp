// The screen's writing goals: today's goal under the page fed from the open
// document's word count, focus mode's pill, the goals route, and the writing
// sessions recorded from the same counts.

#include <QApplication>
#include <QTest>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/utils/eink_helpers.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/screens/controllers/writing_goals_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include "features/goals/data/sessions/writing_session_recorder.h"
#include "features/goals/presentation/daily_goal_status_bar.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// Derives the time of day from the fake timers: a fixed nine o'clock UTC plus the elapsed
// milliseconds, times 1000 for microseconds. Advancing the timers by 60,000 therefore also moves
// this clock to 09:01, and session times agree with the timeouts that end the sessions.
class TimersWallClock final : public WallClock {
 public:
  explicit TimersWallClock(std::shared_ptr<editing::FakeEditorTimers> timers) : timers_(std::move(timers)) {}
  qint64 nowUs() const override { return DateTime::utc(2024, 3, 5, 9).microsecondsSinceEpoch() + timers_->nowMs() * 1000; }

 private:
  std::shared_ptr<editing::FakeEditorTimers> timers_;
};

// Each test starts with two documents in project p1, of three and eight words, and a daily goal of
// five. SetUp opens no screen: a test either calls open() or drives the goals controller by
// itself.
class EditorScreenGoalsTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    createTable(db().goals());
    createTable(db().writingSessions());
    addDocument("d1", "one two three");
    addDocument("d2", "a much longer chapter of eight words here");
    database::GoalsCompanion goal;
    goal.id = std::string("g");
    goal.projectId = std::string("p1");
    goal.type = std::string("daily");
    goal.targetWords = 5;
    goal.startDate = DateTime::utc(2024, 3, 5);
    goal.createdAt = goal.updatedAt = DateTime::utc(2024, 3, 5, 8);
    ASSERT_TRUE(db().goals().insert(goal).ok());
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    // The bar's motion at once, so what it shows does not wait on an animation.
    setThemeExtension(qApp, TellwickThemeExtension{.reduceMotion = true});
  }
  // The theme extension sits on the application object, which outlives the test, so it is put back
  // to the default for the tests that follow. Resetting the screen does nothing where a test never
  // opened one.
  void TearDown() override {
    screen.reset();
    setThemeExtension(qApp, TellwickThemeExtension{});
    DatabaseTest::TearDown();
  }
  // The node id is derived from the document id, so the two documents share no node ids.
  void addDocument(const std::string& id, const std::string& text) {
    auto c = database::DocumentsTableCompanion::insert(id, "p1", id);
    c.content = editing::storedParagraphDocument(text, "n" + id);
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Opens the screen with goal and session services that work on the test database and the shared
  // fake timers. Loading may take several rounds of events, so it waits until the bloc has the
  // document and the view exists; type() relies on both.
  void open(const QString& documentId) {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
    };
    services.timers = timers;
    // Navigation is only recorded, as "name:projectId". A missing projectId would leave nothing
    // after the colon, so the comparison in the test covers the parameter as well as the route.
    services.goNamed = [this](const QString& name, const QMap<QString, QString>& parameters) {
      visited << name + QLatin1Char(':') + parameters.value(QStringLiteral("projectId"));
    };
    services.createDailyGoalCubit = [this] {
      return std::make_shared<goals::DailyGoalCubit>(std::make_shared<goals::GoalRepositoryImpl>(db()), timers);
    };
    services.createSessionRecorder = [this] {
      return std::make_unique<goals::WritingSessionRecorder>(goals::WritingSessionRecorder::Dependencies{
          .sessions = std::make_shared<goals::WritingSessionOperations>(db()),
          .timers = timers,
          .clock = std::make_shared<TimersWallClock>(timers)});
    };
    screen = std::make_unique<EditorScreen>("p1", documentId, std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(testing::waitUntil([&] { return screen->editorBloc().loaded() && screen->editorView(); }));
    settle();
  }
  // Appends to the first paragraph through an edit request at the offset just past its last
  // character. The text joins on directly, so callers begin with a space; without it "three" and
  // "four" would count as one word. The flush comes before settling so that the new count is
  // reported without the timers having to advance.
  void type(const QString& text) {
    BravaEditorWidget* view = screen->editorView();
    const NodePtr node = view->document().getNodeAt(0);
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get());
    ASSERT_TRUE(paragraph);
    view->editor().execute(std::make_shared<InsertTextRequest>(
        DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size())), text));
    view->flushContent();
    settle();
  }
  // Reads the rows afresh at each call, so it shows what has been stored so far and not a session
  // still running.
  std::vector<database::WritingSession> sessions() {
    return goals::WritingSessionOperations(db()).getSessionsForProject("p1").value();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::unique_ptr<EditorScreen> screen;
  QStringList visited;
};

// The goal counts words added since a document was opened, not the document's length. d1 opens at
// 3 words and grows to 5, which gives 2; d2 opens at 8 and adds nothing, then grows to 9, which
// gives 3.
TEST_F(EditorScreenGoalsTest, TypingMovesTodaysGoalAndASwitchOfDocumentAddsNothing) {
  open("d1");
  goals::DailyGoalStatusBar* bar = screen->dailyGoalBar();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(bar->isShowingGoal());
  EXPECT_EQ(bar->text(), "0 / 5 words today");
  // The whole bar, its text included, lies inside the screen.
  EXPECT_LE(bar->mapTo(screen.get(), bar->rect().topRight()).x(), screen->width()) << bar->width();
  type(" four five");
  EXPECT_EQ(bar->text(), "2 / 5 words today");

  // Focus mode's pill shows the same goal.
  screen->editorBloc().add(editing::ToggleFocusModeEvent());
  settle();
  ASSERT_TRUE(screen->isFocusModeShown());
  EXPECT_EQ(screen->focusModeOverlay()->goalText(), "2/5 daily goal");
  screen->editorBloc().add(editing::ToggleFocusModeEvent());
  settle();

  // A longer document opened is no writing.
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  // The id is checked as well as the loaded state, because right after the route change the bloc
  // may still hold d1, and the typing below would then go to the wrong document.
  ASSERT_TRUE(testing::waitUntil([&] {
    return screen->editorBloc().loaded() && screen->editorBloc().loaded()->document.id == "d2";
  }));
  settle();
  type(" more");
  EXPECT_EQ(bar->text(), "3 / 5 words today");
  // The bar shows the new count at once, but the goal's row is written only after the save delay,
  // so the timers must advance before it is read.
  timers->advance(goals::DailyGoalCubit::kSaveDelayMs);
  settle();
  EXPECT_EQ(goals::GoalRepositoryImpl(db()).getGoal("g").value()->currentWords, 3);

  ASSERT_EQ(bar->height(), goals::DailyGoalStatusBar::kHeight);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(30, 12));
  // value() gives an empty string when nothing was visited, so a click that had no effect fails
  // the comparison instead of reading out of range.
  EXPECT_EQ(visited.value(visited.size() - 1), "goals:p1");
}

TEST_F(EditorScreenGoalsTest, EachSessionOfWritingIsRecordedOnce) {
  open("d1");
  type(" four five");
  // A session is stored when it ends, not when typing starts; here the idle time ends it. The
  // starting count of 3 is the count before the first typed word.
  EXPECT_TRUE(sessions().empty());
  timers->advance(goals::WritingSessionRecorder::kIdleMs);
  settle();
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_EQ(sessions()[0].documentId, std::optional<std::string>("d1"));
  EXPECT_EQ(sessions()[0].netWords, 2);
  EXPECT_EQ(sessions()[0].startingWordCount, 3);

  // Closing the screen (the window) ends the session that is open.
  timers->advance(60'000);
  type(" six");
  screen.reset();
  ASSERT_EQ(sessions().size(), 2u);
  // The newest session comes first, so index 0 is now the one that added " six", and the earlier
  // one with 2 words has moved to index 1.
  EXPECT_EQ(sessions()[0].netWords, 1);
}

// The goals' controller alone, fed the reports the screen hands it.
TEST_F(EditorScreenGoalsTest, TheGoalsControllerCountsOnlyNewWordsOfTheSameDocument) {
  struct Feed {
    const char* documentId;
    std::int64_t words;
    const char* barText;
  };
  // The slot and the list are declared before the controller so that they outlive it: it builds
  // its bar in the one and its callback writes to the other.
  QWidget slot;
  QStringList opened;
  WritingGoalsController goals(WritingGoalsController::Inputs{
      .projectId = "p1",
      .createDailyGoalCubit =
          [this] { return std::make_shared<goals::DailyGoalCubit>(std::make_shared<goals::GoalRepositoryImpl>(db()), timers); },
      .createSessionRecorder =
          [this] {
            return std::make_unique<goals::WritingSessionRecorder>(goals::WritingSessionRecorder::Dependencies{
                .sessions = std::make_shared<goals::WritingSessionOperations>(db()),
                .timers = timers,
                .clock = std::make_shared<TimersWallClock>(timers)});
          },
      .openGoals = [&] { opened << QStringLiteral("goals"); },
      .goalChanged = {},
  });
  goals.build(&slot, ThemeData{});
  ASSERT_TRUE(goals.bar());
  settle();
  // The first report for a document only sets a baseline, and later ones add their difference from
  // the report before. d1 going from 3 to 5 gives 2, d2 arriving at 8 gives nothing, 9 makes it 3,
  // and falling to 7 takes two back, leaving 1. A repeated count changes nothing.
  for (const Feed& f : {Feed{"d1", 3, "0 / 5 words today"}, Feed{"d1", 3, "0 / 5 words today"},
                        Feed{"d1", 5, "2 / 5 words today"}, Feed{"d2", 8, "2 / 5 words today"},
                        Feed{"d2", 9, "3 / 5 words today"}, Feed{"d2", 7, "1 / 5 words today"}}) {
    SCOPED_TRACE(::testing::Message() << f.documentId << " at " << f.words);
    goals.feed(f.documentId, f.words);
    settle();
    EXPECT_EQ(goals.bar()->text(), f.barText);
  }
  // Leaving a document ends its session; closing ends the open one.
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_EQ(sessions()[0].netWords, 2);
  // d2 went from 8 to 9 to 7, ending below where it began, and still leaves a second session. The
  // bar stays usable after close(), as the click below shows.
  goals.close();
  ASSERT_EQ(sessions().size(), 2u);
  QTest::mouseClick(goals.bar(), Qt::LeftButton, {}, QPoint(30, 12));
  EXPECT_EQ(opened, QStringList{QStringLiteral("goals")});
}

// With neither factory set, the controller makes no bar and no goal holder, and a maximum height
// of 0 keeps the slot from taking up room in the layout. Reports must still be accepted in that
// state.
TEST_F(EditorScreenGoalsTest, WithoutAGoalHolderTheSlotStaysEmpty) {
  QWidget slot;
  WritingGoalsController goals(WritingGoalsController::Inputs{.projectId = "p1"});
  goals.build(&slot, ThemeData{});
  EXPECT_FALSE(goals.bar());
  EXPECT_FALSE(goals.dailyGoal());
  EXPECT_EQ(slot.maximumHeight(), 0);
  goals.feed("d1", 3);  // nothing to tell: nothing breaks
}

}  // namespace
}  // namespace tellwick::editor

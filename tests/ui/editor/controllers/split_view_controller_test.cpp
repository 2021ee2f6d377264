// The split view without the screen: the page moves into the manager's first
// pane and back, the manager is made once, the second pane lets go of the
// primary's new document, and the quick reference says a missing document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStackedLayout>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/widgets/quick_reference_overlay.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// The tests share a database that stores d1 and d2, and a visible window whose stack widget holds
// the page in a QStackedLayout. SetUp stops short of building the controller. A test calls make()
// for that, so it can change fixture state first.
class SplitViewControllerTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The tables must exist before the loop below inserts rows. The project id p1 used there is
    // the one make() hands to the second pane's inputs.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    for (const char* id : {"d1", "d2"}) {
      database::DocumentsTableCompanion c;
      c.id = id;
      c.projectId = "p1";
      c.title = id;
      c.content = editing::storedParagraphDocument(std::string("text of ") + id);
      c.documentType = "scene";
      ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    }
    primary = std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
    stack = new QWidget(&window);
    // A QStackedLayout built with a parent widget installs itself as that widget's layout. The
    // cast on the next lines and the one in layout() depend on this.
    new QStackedLayout(stack);
    page = new QLabel(QStringLiteral("page"), stack);
    static_cast<QStackedLayout*>(stack->layout())->addWidget(page);
    window.resize(1000, 700);
    window.show();
  }
  // The order matters. The controller goes first because its callbacks capture this fixture and it
  // was given the primary bloc. Pending deleteLater calls are then flushed while the database is
  // still up, so no widget is destroyed after the base class has torn it down.
  void TearDown() override {
    controller.reset();
    primary->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }
  // Builds the controller over the stack with hooks that record into the fixture. The hooks read
  // fixture members when they are called, not when make() runs, so assigning primaryId later in a
  // test changes what the controller sees.
  void make() {
    controller = std::make_unique<SplitViewController>(SplitViewController::Inputs{
        .editorServices =
            [this] {
              SplitEditorServices services;
              services.database = &db();
              // Builds a new bloc on every call, over the same database, preferences and timers as
              // the primary. Both panes therefore work on the same stored documents without
              // sharing editor state.
              services.createEditorBloc = [this] {
                return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
              };
              services.timers = timers;
              return services;
            },
        .editorInputs =
            [this] {
              SplitEditorInputs inputs;
              inputs.projectId = "p1";
              // The second pane's inputs have no optional here, so a missing primary document is
              // passed as an empty QString.
              inputs.primaryDocumentId = primaryId.value_or(QString());
              return inputs;
            },
        .primaryBloc = primary,
        .primaryDocumentId = [this] { return primaryId; },
        .completeServices =
            [this](SplitViewController::Services& have) {
              // Counts how often the controller asks for missing services. Only an unset database
              // is filled in and the other members are left alone, so a test can tell a service
              // that was handed over from one supplied here.
              ++completions;
              if (!have.database) have.database = &db();
            },
        .focusPrimary = [this] { ++focuses; },
        .notice = [this](const QString& message, SnackBarLevel level) { notices.push_back({message, level}); },
    });
    controller->build(stack, page);
  }
  // One pass may queue work for the next, as when a load completes and then notifies its
  // listeners, so the queue is pumped five times.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QStackedLayout& layout() { return *static_cast<QStackedLayout*>(stack->layout()); }

  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<editing::EditorBloc> primary;
  QWidget window;
  // Plain pointers, because Qt's parent chain owns both widgets: stack is a child of window, and
  // page stays somewhere below stack even while it sits inside the manager.
  QWidget* stack = nullptr;
  QWidget* page = nullptr;
  std::optional<QString> primaryId = QStringLiteral("d1");
  int focuses = 0;
  int completions = 0;
  std::vector<std::pair<QString, SnackBarLevel>> notices;
  // Declared last so that it is destroyed before the members its hooks refer to.
  std::unique_ptr<SplitViewController> controller;
};

TEST_F(SplitViewControllerTest, SharedServicesKeepWhatWasGivenAndAskForTheRestWhileMissing) {
  make();
  // The database is found; the assistant's edits and the research files are not, so each read asks again.
  EXPECT_EQ(controller->services().database, &db());
  EXPECT_EQ(controller->services().aiEdits, nullptr);
  // Two services() calls give two completions. The second still asks although the first has
  // already filled in database.
  EXPECT_EQ(completions, 2);
  auto edits = std::make_shared<ai::AiEditCoordinator>(timers);
  // The coordinator is given but researchFiles stays null. The next read must return this same
  // coordinator, so asking for the rest must not replace what was given.
  controller->setServices({.database = &db(), .aiEdits = edits, .researchFiles = nullptr});
  EXPECT_EQ(controller->services().aiEdits, edits);
  // One document at a time: another drops the earlier pair, none lets go.
  controller->registerPrimaryForAiEdits(QStringLiteral("d1"));
  EXPECT_EQ(edits->editorFor("d1"), primary);
  controller->registerPrimaryForAiEdits(QStringLiteral("d2"));
  EXPECT_FALSE(edits->isDocumentOpen("d1"));
  EXPECT_EQ(edits->editorFor("d2"), primary);
  controller->registerPrimaryForAiEdits(std::nullopt);
  EXPECT_FALSE(edits->isDocumentOpen("d2"));
}

TEST_F(SplitViewControllerTest, ThePageMovesIntoTheManagerAndBackOnce) {
  make();
  controller->release();  // nothing shown: nothing happens
  // A release with no manager has to return before it reaches the focus hook, otherwise this would
  // be 1.
  EXPECT_EQ(focuses, 0);
  controller->show();
  SplitEditorManager* manager = controller->manager();
  ASSERT_NE(manager, nullptr);
  controller->show();
  EXPECT_EQ(controller->manager(), manager);
  EXPECT_EQ(layout().currentWidget(), manager);
  // The page must be a real descendant of the manager, which shows it was reparented rather than
  // covered by a new widget on top of the stack.
  EXPECT_TRUE(manager->isAncestorOf(page));
  EXPECT_TRUE(page->isVisibleTo(&window));

  controller->release();
  EXPECT_EQ(controller->manager(), nullptr);
  // After the release the manager has left the layout, so the page is back at index 0, is current
  // and has stack as its direct parent again.
  EXPECT_EQ(layout().widget(0), page);
  EXPECT_EQ(layout().currentWidget(), page);
  EXPECT_EQ(page->parentWidget(), stack);
  EXPECT_TRUE(page->isVisibleTo(&window));
  // Focus returns to the primary once per real release. The second release below finds no manager
  // and leaves the count at 1.
  EXPECT_EQ(focuses, 1);
  controller->release();
  EXPECT_EQ(focuses, 1);
}

// Two panes must not edit one document. The test gives the second pane d2, then moves the primary
// to d2 and expects the second pane to be emptied.
TEST_F(SplitViewControllerTest, TheSecondPaneLetsGoOfThePrimarysNewDocument) {
  make();
  controller->show();
  ASSERT_TRUE(controller->manager()->loadSecondaryDocument(QStringLiteral("d2")));
  settle();
  ASSERT_EQ(controller->manager()->state().secondaryDocumentId, QStringLiteral("d2"));
  // The id changes before the event is added, so whatever reads the primaryDocumentId hook while
  // the load is handled already gets d2.
  primaryId = QStringLiteral("d2");
  primary->add(editing::LoadDocumentEvent("d2"));
  settle();
  EXPECT_FALSE(controller->manager()->state().secondaryDocumentId);
  // The rule holds in the other direction too: a document open in the primary is refused by the
  // second pane, and the call returns false.
  EXPECT_FALSE(controller->manager()->loadSecondaryDocument(QStringLiteral("d2")));
}

TEST_F(SplitViewControllerTest, TheQuickReferenceOpensAStoredDocumentOrSaysItIsMissing) {
  make();
  struct Case {
    const char* id;
    bool found;
  };
  // The missing document has to come first. Its branch expects no overlay at all, and the d2 case
  // leaves one behind on the same controller.
  for (const Case c : {Case{"gone", false}, Case{"d2", true}}) {
    SCOPED_TRACE(c.id);
    notices.clear();
    controller->openQuickReference(QString::fromUtf8(c.id));
    if (c.found) {
      EXPECT_TRUE(notices.empty());
      ASSERT_NE(controller->quickReferenceOverlay(), nullptr);
      EXPECT_EQ(controller->quickReferenceOverlay()->parentWidget(), stack);
      // Exactly one panel after two calls: the failed lookup added none.
      EXPECT_EQ(controller->quickReferenceCubit().state().panels.size(), 1u);
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].first, QStringLiteral("Document not found — it may have been deleted"));
      EXPECT_EQ(notices[0].second, SnackBarLevel::warning);
      EXPECT_EQ(controller->quickReferenceOverlay(), nullptr);
    }
  }
}

// The split's flag and active pane with recorded hooks: no manager is made here.
struct SplitFlagWorld {
  // Hooks append plain words to calls, so a test can compare both which hooks ran and their order.
  // The hooks capture the address of this struct, so it must stay in place and outlive the
  // controller. The tests declare it first for that reason.
  EditorController primary, secondary;
  bool secondaryEditable = true;
  // What the saveSecondary hook returns. False means the second pane had nothing to save, which
  // sends the controller on to the primary's save.
  bool secondarySaves = true;
  std::vector<std::string> calls;
  // Actions the controller put off through afterFrame. They wait here until takeCalls() runs them,
  // which stands in for the next frame.
  std::vector<std::function<void()>> frames;
  std::optional<QString> primaryId = QStringLiteral("d1");

  SplitViewController::Inputs inputs() {
    return {
        .primaryDocumentId = [this] { return primaryId; },
        .splitChanged = [this](bool on) { calls.push_back(on ? "split on" : "split off"); },
        .flagChanged = [this] { calls.push_back("bar"); },
        .clearSecondary = [this] { calls.push_back("clear"); },
        .loadSecondary = [this](const std::string& id) { calls.push_back("load " + id); },
        .saveSecondary =
            [this] {
              calls.push_back("save second");
              return secondarySaves;
            },
        .secondaryController = [this] { return secondaryEditable ? &secondary : nullptr; },
        .primaryController = &primary,
        .savePrimary = [this] { calls.push_back("save first"); },
        .requestPrimaryFocus = [this] { calls.push_back("focus"); },
        .refused = [this](const QString& message) { calls.push_back("refused " + message.toStdString()); },
        .afterFrame = [this](std::function<void()> action) { frames.push_back(std::move(action)); },
    };
  }
  // Runs the waiting frame actions, then returns the log and empties it. The queue is moved into a
  // local first, so an action that queues another cannot disturb the loop. Such a late action is
  // dropped by the clear, not run.
  std::vector<std::string> takeCalls() {
    for (auto pending = std::move(frames); auto& action : pending) action();
    frames.clear();
    return std::exchange(calls, {});
  }
};

TEST(SplitViewFlagTest, TheFlagTellsTheHooksAndTheActivePaneFollowsIt) {
  using editing::ActivePane;
  using Calls = std::vector<std::string>;
  SplitFlagWorld world;
  SplitViewController split(world.inputs());
  EXPECT_FALSE(split.isSplitView());
  EXPECT_EQ(split.activePane(), ActivePane::primary);
  EXPECT_EQ(split.manager(), nullptr);

  split.activePaneChanged(ActivePane::secondary);  // no split: no second pane
  EXPECT_EQ(split.activePane(), ActivePane::primary);
  // d1 is the primary's document, so the request is refused before the flag changes: one refusal
  // in the log and no "split on".
  split.openBeside("d1");
  EXPECT_EQ(world.takeCalls(), (Calls{"refused Document already open in the primary pane"}));
  EXPECT_FALSE(split.isSplitView());

  split.openBeside("d2");
  EXPECT_TRUE(split.isSplitView());
  // Reads calls directly because takeCalls() would run the waiting frame. The load must not be in
  // the log yet; it appears on the next line once the frame has run.
  EXPECT_EQ(world.calls, (Calls{"split on", "bar"}));  // the load waits for a frame
  EXPECT_EQ(world.takeCalls(), (Calls{"split on", "bar", "load d2"}));
  split.openBeside("d3");  // already split: only the load
  EXPECT_EQ(world.takeCalls(), (Calls{"load d3"}));

  split.activePaneChanged(ActivePane::secondary);
  EXPECT_EQ(split.activePane(), ActivePane::secondary);
  // Turning the split off also resets the active pane to the primary. Unlike close(), toggle()
  // neither clears the second pane nor moves the focus.
  split.toggle();
  EXPECT_FALSE(split.isSplitView());
  EXPECT_EQ(split.activePane(), ActivePane::primary);
  EXPECT_EQ(world.takeCalls(), (Calls{"split off", "bar"}));
  split.toggle();
  EXPECT_EQ(world.takeCalls(), (Calls{"split on", "bar"}));
  split.activePaneChanged(ActivePane::secondary);
  split.close();
  EXPECT_FALSE(split.isSplitView());
  EXPECT_EQ(split.activePane(), ActivePane::primary);
  // The second pane is cleared while the split is still on, then the flag and the bar are told,
  // and the primary gets the focus last.
  EXPECT_EQ(world.takeCalls(), (Calls{"clear", "split off", "bar", "focus"}));
}

TEST(SplitViewFlagTest, KeysAndSavesActOnTheActivePane) {
  using editing::ActivePane;
  using Calls = std::vector<std::string>;
  struct Case {
    const char* name;
    bool split, secondaryActive, editable, saves;
    bool secondaryKeys;  // else the primary's, or none when the second pane cannot be edited
    Calls saved;
  };
  // The last two rows differ in an easy to miss way. With nothing to save, the second pane is
  // asked first and the primary is saved after it. With a second pane that cannot be edited, its
  // save still runs, but the active controller is null and does not fall back to the primary's.
  const std::vector<Case> cases = {
      {"no split", false, false, true, true, false, {"save first"}},
      {"split, primary active", true, false, true, true, false, {"save first"}},
      {"split, second active", true, true, true, true, true, {"save second"}},
      {"second pane with nothing to save", true, true, true, false, true, {"save second", "save first"}},
      {"second pane not editable", true, true, false, true, true, {"save second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplitFlagWorld world;
    world.secondaryEditable = c.editable;
    world.secondarySaves = c.saves;
    SplitViewController split(world.inputs());
    if (c.split) split.toggle();
    if (c.secondaryActive) split.activePaneChanged(ActivePane::secondary);
    // Throws away the "split on" and "bar" left by the toggle, so the later comparison sees the
    // save calls alone.
    world.takeCalls();
    EditorController* expected = !c.secondaryKeys ? &world.primary : (c.editable ? &world.secondary : nullptr);
    EXPECT_EQ(split.activeController(), expected);
    split.saveActivePane();
    EXPECT_EQ(world.takeCalls(), c.saved);
  }
}

}  // namespace
}  // namespace tellwick::editor

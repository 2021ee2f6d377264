// The editor screen driven as a writer drives it: real mouse presses, drags
// and keys on the screen's own editor view, with the keyboard focus where Qt
// puts it.

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "brava_editor/core/paragraph_node.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/tutorial_dialog.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "core/router/route_names.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/editor_toolbar.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/screens/controllers/quick_switcher_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/widgets/comment_highlight_overlay.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/data/quick_switcher_service.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"
#include <QLineEdit>
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// Builds one paragraph node as stored JSON. The spans are an empty array, so the text carries no
// inline styling. With a null exportType the exportBlockType key is left out altogether instead of
// being written empty, which is how a plain paragraph differs here from a screenplay cue.
Json inputParagraph(const std::string& id, const std::string& text, const char* exportType = nullptr) {
  Json node{{"type", "paragraph"}, {"id", id}, {"text", Json{{"text", text}, {"spans", Json::array()}}}};
  node["customBlockType"] = "paragraph";
  if (exportType) node["exportBlockType"] = exportType;
  return node;
}

// Takes the nodes by value and moves them into the JSON array, so a caller with a large list can
// hand it over with std::move. The order of the vector is the order of the paragraphs in the
// document.
std::string inputDocument(std::vector<Json> nodes) {
  return dumpJson(Json{{"version", 1}, {"nodes", Json(std::move(nodes))}});
}

// The fixture for these tests: a database with one document, d1, a fake clock, an in-memory
// preference store, and a shown screen built by open(). The document has two paragraphs of 13
// characters each, and the offsets in the tests count from them: "two" is p0:4 to p0:7 and "five"
// is p1:5 to p1:9. The id "p1" names both the second paragraph and the project; the two are
// unrelated.
class EditorScreenInputTest : public testing::DatabaseTest {
 protected:
  // The tables must exist before addDocument inserts into them, and the timers before the pending
  // saves that are built on them. The screen is not opened here, because a test first sets up
  // whatever optional parts it needs.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    addDocument("d1", inputDocument({inputParagraph("p0", "one two three"), inputParagraph("p1", "four five six")}));
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
  }
  // The order matters: the screen holds a raw pointer to the binder and works on the database, so
  // it goes first, then the binder is closed, and the base class takes down the database last.
  // Left to the member destructors, the screen would outlive the base's TearDown.
  void TearDown() override {
    screen.reset();
    if (binder) binder->close();
    DatabaseTest::TearDown();
  }
  // The project's binder, listed in the screen's pane.
  void withBinder() {
    // Call this before open(), which hands the screen whatever pointer the binder member holds at
    // that moment. A test that leaves it out opens the screen with a null binder.
    binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                  std::make_shared<binder::BinderHistory>(),
                                                  std::make_shared<WorldbuildingSyncService>(db()));
  }
  // Each document gets the same project and title, so tests tell them apart by id. The ASSERT
  // returns from this helper and not from the test that called it: a failed insert is reported,
  // but the test runs on.
  void addDocument(const std::string& id, const std::string& content, std::optional<std::string> metadata = {}) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = "Ch";
    c.content = content;
    // Without metadata the companion's field stays unset, so the insert is not given an empty
    // string in its place.
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Without a document: the screen's empty page.
  void open(const std::optional<QString>& documentId) {
    // Gathers the fixture's members into the screen's services. Binder, tutorials, switcher and
    // the presence of a look are read now, so they must be set before this call. What the lambdas
    // read, such as the value of the look and followRoutes, is looked up at each call and can
    // still change while the screen is open.
    EditorScreenServices services;
    // A factory, so the screen decides when its bloc is made. Each bloc it makes shares the
    // fixture's database, preferences, clock and pending saves, which lets a test reach the same
    // state from outside.
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending, true));
    };
    services.timers = timers;
    // The check is made once and the value read at each call: a look set after open() goes
    // unnoticed, while one replaced after open() is what the screen gets the next time it asks.
    if (look) services.theme = [this] { return *look; };
    services.binderBloc = binder.get();
    services.go = [this](const QString& location) { visited << location; };
    // Records the visit as name, colon and document id. A route without a documentId parameter
    // leaves nothing after the colon, as in "compile:". With followRoutes off the visit is only
    // noted and the screen stays on its document. The null check on the screen covers a call made
    // while its constructor still runs, before the member is assigned.
    services.goNamed = [this](const QString& name, const QMap<QString, QString>& parameters) {
      visited << name + QLatin1Char(':') + parameters.value(QStringLiteral("documentId"));
      // As the router does: the editor's own routes reach the screen at once, inside the call.
      if (!followRoutes || !screen) return;
      if (name == QLatin1String(routes::projectEditorDoc)) {
        screen->changeRoute(QStringLiteral("p1"), parameters.value(QStringLiteral("documentId")), std::nullopt);
      } else if (name == QLatin1String(routes::projectEditor)) {
        screen->changeRoute(QStringLiteral("p1"), std::nullopt, std::nullopt);
      }
    };
    services.tutorials = tutorials;
    services.designPreferences = std::make_shared<editing::EditorDesignPreferences>(prefs);
    services.designThemes = std::make_shared<workspace::DesignThemeRepository>(*prefs);
    if (switcher) services.quickSwitcher = [this] { return switcher; };
    // Size, show and activation come before the events are processed: Qt gives the keyboard focus
    // to a widget of the active window, and the positions that at() asks for need a laid-out view.
    // The fixed 1280 by 800 is what the panel test measures against.
    screen = std::make_unique<EditorScreen>("p1", documentId, std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    settle();
    if (documentId) { ASSERT_TRUE(screen->editorView()); }
  }
  // Lets queued work finish. Handling one event can post another, so several rounds are run.
  // Deferred deletes are sent by hand, since processEvents outside an event loop leaves them
  // waiting and replaced widgets would still be found as children. The fake clock does not move
  // here: delayed work needs timers->advance() first.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Looked up at each call and not stored, because some options rebuild the editor view and an old
  // viewport pointer would then dangle.
  QWidget* viewport() const { return screen->editorView()->editorView()->view().viewport(); }
  // Turns a text position into a point to click: the layout gives the caret's rectangle in
  // document coordinates, and its centre is mapped into the viewport. Offset 4 in p0 is the gap
  // before "two". The result holds for the current scroll offset and layout, so ask for it right
  // before using it. Without a rectangle the check fails and the document's origin is used
  // instead.
  QPoint at(const QString& nodeId, int offset) const {
    BravaEditorWidget* view = screen->editorView();
    const auto rect = view->documentLayout()->getRectForPosition(DocumentPosition::text(nodeId, offset));
    EXPECT_TRUE(rect);
    return view->editorView()->view().viewportPointFromDocument(rect ? rect->center() : QPointF()).toPoint();
  }
  // A move with the left button held, as a drag sends it.
  void dragTo(const QPoint& point) {
    // Qt reports a move with no button as its cause and the held ones in the button state, hence
    // NoButton followed by LeftButton. sendEvent delivers at once, so consecutive moves arrive in
    // order without settling between them.
    QMouseEvent move(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
  }
  // Clicks at one place, a double-click's pause of the gesture clock between them.
  void clicks(int count, const QPoint& point) {
    // The clock advances between the clicks but not before the first: three clicks fall at 0, 60
    // and 120 from the start. A caller whose first click must not join an earlier gesture has to
    // advance the clock itself.
    for (int i = 0; i < count; ++i) {
      if (i > 0) timers->advance(60);
      QTest::mouseClick(viewport(), Qt::LeftButton, {}, point);
    }
    settle();
  }
  // "p0:4-p1:2": the selection's base and extent.
  QString selection() const {
    // A collapsed selection prints as one position, such as "p0:4". An expanded one prints the
    // base first, so a selection made backwards reads with the later position in front. A position
    // that is not in text shows "?" for its offset.
    const auto& s = screen->editorView()->composer().selection();
    if (!s) return QStringLiteral("none");
    const auto end = [](const DocumentPosition& p) {
      const auto* text = p.nodePositionAs<TextNodePosition>();
      return p.nodeId() + ":" + (text ? QString::number(text->offset()) : QStringLiteral("?"));
    };
    return s->isCollapsed() ? end(s->extent()) : end(s->base()) + "-" + end(s->extent());
  }
  // Asks for focus through the controller, without a click that would move the caret to the
  // pointer. The returned widget may be replaced when the view is rebuilt, so after such a change
  // tests ask QApplication::focusWidget() again. The EXPECT does not stop the test, so a null
  // result reaches the caller.
  QWidget* focusEditor() {
    screen->controller().requestFocus();
    settle();
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && screen->editorView()->isAncestorOf(focused));
    return focused;
  }
  // Answers false, without failing, when nothing has the focus or the screen shows no editor, so
  // it can be polled while a document is still loading.
  bool focusInText() const {
    QWidget* focused = QApplication::focusWidget();
    return focused && screen->editorView() && screen->editorView()->isAncestorOf(focused);
  }
  // Counts by object name through the whole widget tree. Tests compare the count with an earlier
  // one and do not expect an absolute number, since other parts of the screen may hold claims of
  // their own.
  int keyClaims() const { return int(screen->findChildren<QObject*>(QStringLiteral("editorKeyClaim")).size()); }

  // One clock for the editor bloc, the screen, the pending saves and the quick switcher, so a
  // single advance() moves them together.
  std::shared_ptr<editing::FakeEditorTimers> timers;
  // Belongs to the fixture and not to the screen, so what one screen stores is still there for the
  // next one opened in the same test.
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PendingSaves> pending;
  std::unique_ptr<EditorScreen> screen;
  std::optional<ThemeData> look;  // the application's look as the root would report it
  // The screen gets the bare pointer from this one, so it must not be reset while a screen is
  // open.
  std::shared_ptr<binder::BinderBloc> binder;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // Grows over the whole test; a test that checks exact visits step by step clears it between the
  // steps.
  QStringList visited;  // where the screen navigated
  bool followRoutes = false;  // the editor's routes change the screen's document
  std::shared_ptr<quick_switcher::QuickSwitcherCubit> switcher;
};

// A row of the binder's list by document id, -1 when it is not listed.
int binderRowOf(const binder::BinderTreeList& list, const std::string& id) {
  // Rows come and go as the binder loads, so callers wait for a result of 0 or more before using
  // it as an index. Cast to an unsigned index, -1 would become a huge number.
  for (std::size_t i = 0; i < list.rows().size(); ++i) {
    if (list.rows()[i].document().id == id) return static_cast<int>(i);
  }
  return -1;
}

// Runs each gesture on the same open screen, one after another, so a case starts with the
// selection the previous one left. The expected strings have the form that selection() prints.
TEST_F(EditorScreenInputTest, PressesDragsAndMultipleClicksSelectInTheEditor) {
  open("d1");
  struct Case {
    const char* name;
    std::function<void()> gesture;
    const char* expected;
  };
  // The gestures are lambdas so that their points are worked out when they run, against the layout
  // of that moment, and not when the table is built.
  const std::vector<Case> cases = {
      {"a click places the caret", [&] { clicks(1, at("p0", 4)); }, "p0:4"},
      {"a drag selects from the press to the pointer",
       [&] {
         // The first move stays inside p0 and the second crosses into p1, so the selection has to
         // follow the pointer over a paragraph border while its base stays at the press, p0:0.
         QTest::mousePress(viewport(), Qt::LeftButton, {}, at("p0", 0));
         dragTo(at("p0", 3));
         dragTo(at("p1", 4));
         QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at("p1", 4));
         settle();
       },
       "p0:0-p1:4"},
      {"a double click selects the word", [&] { clicks(2, at("p0", 5)); }, "p0:4-p0:7"},
      {"a drag begun in the page margin beside the text keeps the selection",
       [&] {
         // Selects "two" first so there is something to lose, then lets enough time pass that the
         // press is no third click. The press lands 24 pixels left of where p1's text starts, and
         // although the drag then runs into the text, the expected selection is still p0:4 to
         // p0:7.
         clicks(2, at("p0", 5));
         timers->advance(1000);
         const QPoint margin = at("p1", 0) - QPoint(24, 0);
         ASSERT_GE(margin.x(), 0) << "the page's margin lies outside the editor view";
         QTest::mousePress(viewport(), Qt::LeftButton, {}, margin);
         dragTo(margin + QPoint(0, 4));
         dragTo(at("p1", 4));
         QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at("p1", 4));
         settle();
       },
       "p0:4-p0:7"},
      {"a triple click selects the paragraph", [&] { clicks(3, at("p1", 2)); }, "p1:0-p1:13"},
      {"Shift and a click extend from the caret",
       [&] {
         // The plain click sets the base at p0:4. Offset 9 in p1 is the end of "four five", and
         // the Shift click moves the extent there without touching the base.
         clicks(1, at("p0", 4));
         timers->advance(1000);
         QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, at("p1", 9));
         settle();
       },
       "p0:4-p1:9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Far apart in time: no gesture joins the one before.
    timers->advance(1000);
    c.gesture();
    EXPECT_EQ(selection(), c.expected);
    EXPECT_TRUE(focusInText());
  }
  // Typing replaces what the drag selected.
  timers->advance(1000);
  // Dragging from offset 4 to 7 selects "two", so the typed "2" leaves "one 2 three". The plain
  // text joins the paragraphs with a line break, which also shows that the second one was not
  // touched.
  QTest::mousePress(viewport(), Qt::LeftButton, {}, at("p0", 4));
  dragTo(at("p0", 7));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at("p0", 7));
  settle();
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
  settle();
  EXPECT_EQ(screen->editorView()->getPlainText(), "one 2 three\nfour five six");
}

// While the suggestions are shown, an extra key claim stands between the keyboard and the text.
// The test follows that claim from its arrival with the overlay to its end on Escape, then checks
// that Enter and Tab act on the script again.
TEST_F(EditorScreenInputTest, TheSmartTypeKeyClaimGoesWithItsOverlayAndEnterReachesTheScript) {
  addDocument("s", inputDocument({inputParagraph("c", "ka", "characterName")}), R"({"layoutPresetId":"screenplay"})");
  open("s");
  // The names are loaded before any key is sent, so that "ka" has "Kara Voss" to match when the
  // caret moves.
  screen->formatting().smartTypeService().loadNames({"Kara Voss"}, {});
  const int claimsBefore = keyClaims();
  QWidget* focused = focusEditor();
  // Home and then End makes the caret really move and come to rest behind "ka". End alone could
  // leave it where it already was, with no change for the suggestions to react to.
  QTest::keyClick(focused, Qt::Key_Home);
  QTest::keyClick(focused, Qt::Key_End);
  settle();
  ASSERT_TRUE(screen->formatting().smartTypeOverlay());
  EXPECT_EQ(keyClaims(), claimsBefore + 1);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->formatting().smartTypeOverlay());
  EXPECT_EQ(keyClaims(), claimsBefore);
  ASSERT_TRUE(focusInText());

  // No suggestion is left to take them: Enter and Tab are the script's again.
  const int nodes = screen->editorView()->document().nodeCount();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_EQ(screen->editorView()->document().nodeCount(), nodes + 1);
  // The holder's text is the view's as last handed over: each read flushes first, as the screen's readers do.
  screen->editorView()->flushContent();
  // Held as a copy, because the bloc's content is replaced when the view hands over new text. The
  // comparison after Tab asks that the content changed, not what it became.
  const std::string beforeTab = screen->editorBloc().loaded()->currentContent;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  settle();
  EXPECT_TRUE(focusInText());
  screen->editorView()->flushContent();
  EXPECT_NE(screen->editorBloc().loaded()->currentContent, beforeTab);
}

// Accepts the same suggestion with Tab and with Enter. Both write the full name into the cue; they
// differ in where the caret goes next and in whether a dialogue line is added.
TEST_F(EditorScreenInputTest, SmartTypeEnterTakesTheNameOnToTheDialogueAndTabStaysInTheCue) {
  addDocument("s", inputDocument({inputParagraph("c", "ka", "characterName")}), R"({"layoutPresetId":"screenplay"})");
  open("s");
  screen->formatting().smartTypeService().loadNames({"Kara Voss"}, {});
  MutableDocument& document = screen->editorView()->document();
  // Gives an empty string when the node has no exportBlockType or its value is not a string, so a
  // missing type shows up as a failed comparison and not as a crash.
  const auto typeOf = [&](int index) {
    const MetadataValue* type = document.getNodeAt(index)->metadata().find(QStringLiteral("exportBlockType"));
    return type && type->asString() ? *type->asString() : QString();
  };
  // Reads the selection without checking it, so it needs a caret in the document, which the focus
  // and key presses before it provide.
  const auto caretNode = [&] { return screen->editorView()->composer().selection()->extent().nodeId(); };
  struct Case {
    Qt::Key key;
    int nodes;           // after the key
    bool inDialogue;     // the caret on the line after the cue
  };
  for (const Case c : {Case{Qt::Key_Tab, 1, false}, Case{Qt::Key_Return, 2, true}}) {
    SCOPED_TRACE(c.key == Qt::Key_Tab ? "Tab" : "Enter");
    // Brings the document back to the single cue "ka" for the next key. On the first pass the
    // condition is false at once; on the second it undoes the name that Tab accepted. The check
    // for an empty history ends the loop should "ka" not be reachable, and the assertions below
    // then report it.
    while ((document.nodeCount() > 1 || screen->editorView()->getPlainText() != "ka") &&
           !screen->controller().editor()->history().empty()) {
      screen->controller().undo();
    }
    settle();
    QWidget* focused = focusEditor();
    QTest::keyClick(focused, Qt::Key_Home);
    QTest::keyClick(focused, Qt::Key_End);
    settle();
    ASSERT_TRUE(screen->formatting().smartTypeOverlay());
    EXPECT_TRUE(screen->formatting().smartTypeOverlay()->enterMovesOn()) << "the footer says Enter goes on, Tab stays";
    QTest::keyClick(QApplication::focusWidget(), c.key);
    settle();
    EXPECT_FALSE(screen->formatting().smartTypeOverlay());
    ASSERT_EQ(document.nodeCount(), c.nodes);
    // Compared in capitals, so the test does not depend on whether the cue stores the name as
    // typed in the list or capitalised.
    EXPECT_EQ(static_cast<const TextNode&>(*document.getNodeAt(0)).text().textWithPlaceholders().toUpper(), "KARA VOSS");
    // After Tab the caret must still be in the cue, node 0. After Enter it must be in node 1, and
    // the "Hello" typed below shows that the keys really land there.
    EXPECT_EQ(caretNode(), document.getNodeAt(c.inDialogue ? 1 : 0)->id());
    if (c.inDialogue) {
      EXPECT_EQ(typeOf(1), "dialogue");
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello"));
      settle();
      EXPECT_EQ(static_cast<const TextNode&>(*document.getNodeAt(1)).text().textWithPlaceholders(), "Hello");
    }
    EXPECT_TRUE(focusInText());
  }
}

TEST_F(EditorScreenInputTest, FocusStaysInTheTextThroughOptionsAndMenuActions) {
  open("d1");
  // A QPointer turns null when its view is deleted, so the later comparison cannot pass by chance
  // on a new view that was given the old one's address.
  QPointer<BravaEditor> shown = screen->editorView()->editorView();
  focusEditor();
  // Options that change nothing the view shows keep the very view.
  screen->editorBloc().add(editing::ToggleTypewriterSoundEvent());
  settle();
  EXPECT_EQ(screen->editorView()->editorView(), shown.data());
  // One that does rebuild it hands the focus to the new one.
  screen->editorBloc().add(editing::ChangeFontSizeEvent(20));
  settle();
  EXPECT_TRUE(focusInText());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
  settle();
  // The editor's focus put the caret at the document's end; End keeps it on that line.
  EXPECT_EQ(screen->editorView()->getPlainText(), "one two three\nfour five six!");

  // A menu entry chosen with the mouse: the keys go back to the text, and the
  // toolbar that focus mode hid is back at once.
  const auto choose = [&](const char* id) {
    // Drives the real menu with the mouse. The entry is found by the id in its data, so the test
    // does not hang on the label. The menu must be exposed before the entry's geometry is asked
    // for, and it is deleted before settling so that the focus checked afterwards is the one left
    // once the menu is gone.
    QMenu* menu = screen->appBar()->buildMenu(screen.get());
    menu->popup(screen->mapToGlobal(QPoint(900, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* action = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->data().toString() == QLatin1String(id)) action = a;
    }
    ASSERT_TRUE(action) << id;
    const QPoint point = menu->actionGeometry(action).center();
    QTest::mouseMove(menu, point);
    QTest::mouseClick(menu, Qt::LeftButton, {}, point);
    delete menu;
    settle();
  };
  choose("focus_mode");
  ASSERT_TRUE(screen->isFocusModeShown());
  EXPECT_TRUE(focusInText());
  // Escape is sent to whatever has the focus, as a writer would press it. No time is advanced
  // before the toolbar's height is read, so the toolbar may not depend on a delay of the fake
  // clock to return.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->isFocusModeShown());
  EXPECT_GT(screen->toolbar()->height(), 0);
  EXPECT_TRUE(focusInText());
  choose("smart_type_prose");
  EXPECT_TRUE(focusInText());
}

// Opens panels until they no longer fit beside the binder, then closes one with its own button.
// The window stays 1280 wide throughout, so the width for each panel has to come from the binder
// or the text column.
TEST_F(EditorScreenInputTest, SidePanelsShareTheWidthTheTextLeavesAndTheChatCloses) {
  open("d1");
  EditorPanelsLayout* panels = screen->panelsLayout();
  ASSERT_TRUE(screen->binderPane()->isVisible());
  // Every shown panel inside the window, the text column readable.
  const auto fits = [&](int count) {
    settle();
    int shown = 0;
    for (int i = 0; i < kEditorPanelCount; ++i) {
      QWidget* panel = panels->shownWidget(EditorPanel(i));
      if (!panel || !panel->isVisible()) continue;
      ++shown;
      EXPECT_LE(panel->mapTo(screen.get(), QPoint(panel->width(), 0)).x(), screen->width()) << i;
      EXPECT_GE(panel->width(), EditorPanelsLayout::kMinPanelWidth) << i;
    }
    EXPECT_EQ(shown, count);
    EXPECT_GE(panels->content()->width(), EditorPanelsLayout::kReadableTextWidth);
    // The window never widens to make room.
    EXPECT_EQ(screen->width(), 1280);
  };
  screen->menu().handleMenuAction("annotations_panel");
  screen->menu().handleMenuAction("comments");
  fits(2);
  EXPECT_TRUE(screen->binderPane()->isVisible());
  // A third does not fit beside the binder: the binder folds away.
  screen->menu().handleMenuAction("ai_chat");
  fits(3);
  EXPECT_FALSE(screen->binderPane()->isVisible());

  // The chat's own close button closes it, and the binder comes back.
  QWidget* chat = panels->shownWidget(EditorPanel::aiChat);
  ASSERT_TRUE(chat);
  // Searched inside the chat panel and not in the whole screen, where another panel's close button
  // of the same name could be found first.
  auto* close = chat->findChild<QWidget*>(QStringLiteral("panelClose"));
  ASSERT_TRUE(close);
  QTest::mouseClick(close, Qt::LeftButton);
  settle();
  // The menu's record and the layout are checked separately, since a panel could vanish from one
  // and linger in the other, and the next menu action would then toggle the wrong way.
  EXPECT_FALSE(screen->menu().isPanelOpen(EditorPanel::aiChat));
  EXPECT_FALSE(panels->shownWidget(EditorPanel::aiChat));
  fits(2);
  EXPECT_TRUE(screen->binderPane()->isVisible());
}

// Covers a range that wraps over several lines. The highlight must be one box per line and not a
// single rectangle around the whole range, which would also cover text before the first commented
// word.
TEST_F(EditorScreenInputTest, ACommentOverWrappedLinesLightsEachLineOnItsOwn) {
  const std::string words = "The lantern swung over the quay while the tide came in, and nobody on the harbour wall "
                            "said a word about the ship that had not come back, though every one of them looked.";
  addDocument("w", inputDocument({inputParagraph("long", words)}));
  open("w");
  // Narrower than the usual window, so that the paragraph wraps and there are at least two boxes
  // to compare.
  screen->resize(700, 800);
  settle();
  comments::CommentEntity comment;
  comment.id = "c1";
  comment.anchorNodeId = "long";
  // Starts after "The ", at "lantern", and ends four characters before the paragraph's end. The
  // byte length of the string serves as a text offset, which works because the words are plain
  // ASCII; an accented letter would take more than one byte and shift the end.
  comment.anchorStartOffset = 4;
  comment.anchorEndOffset = std::int64_t(words.size()) - 4;
  BravaEditorWidget* view = screen->editorView();
  const auto fills = commentHighlightFills({comment}, std::nullopt, view->document(), *view->documentLayout());
  ASSERT_GE(fills.size(), 2u);
  // The rectangle around the whole range serves as the measure. From the second line on the text
  // begins at the margin, so its left edge lies further left than the first highlighted word.
  const auto whole = view->documentLayout()->getRectForSelection(DocumentPosition::text("long", 4),
                                                                 DocumentPosition::text("long", int(words.size()) - 4));
  ASSERT_TRUE(whole);
  double covered = 0;
  for (std::size_t i = 0; i < fills.size(); ++i) {
    SCOPED_TRACE(i);
    // Adding up the heights catches two errors at once: overlapping boxes would make the sum
    // larger than the whole rectangle, and gaps between lines would make it smaller.
    covered += fills[i].box.height();
    if (i > 0) {
      // Half a pixel of overlap is allowed for rounding between neighbouring lines.
      EXPECT_GE(fills[i].box.top(), fills[i - 1].box.bottom() - 0.5);
    }
  }
  // Lines stacked, none painted twice, and the first starts at its word, not at the margin.
  EXPECT_NEAR(covered, whole->height(), 1.0);
  EXPECT_GT(fills.front().box.left(), whole->left());
}

TEST_F(EditorScreenInputTest, ALookSwitchedWithTheDocumentOpenReachesTheTextAndTheToolbar) {
  look = AppTheme::sepiaTheme();
  open("d1");
  // The palette belongs to the application and not to the screen, so it is kept here and put back
  // before the checks that follow the switch. A failed check then does not leave the dark palette
  // to the tests that run later.
  const QPalette before = QApplication::palette();
  ASSERT_EQ(*screen->editorView()->inputs().theme, *look);
  focusEditor();
  // The root applies a look through the application's palette.
  look = AppTheme::darkTheme();
  QApplication::setPalette(toPalette(*look));
  settle();
  QApplication::setPalette(before);
  EXPECT_EQ(*screen->editorView()->inputs().theme, *look);
  auto* page = screen->findChild<EditorPageContainer*>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pageColor(), look->colorScheme.surface);
  EXPECT_TRUE(focusInText());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
  settle();
  EXPECT_TRUE(screen->editorView()->getPlainText().contains("x"));
  EXPECT_TRUE(screen->toolbar()->isVisible());
}

TEST_F(EditorScreenInputTest, TheTabletopDesignPreviewIsReadableInTheDarkLookAtTheToolbarsSize) {
  look = AppTheme::darkTheme();
  // The look applied as the root applies it: the palette and the application's style sheet.
  const QPalette palette = QApplication::palette();
  applyTheme(*qApp, *look);
  // Puts the palette back and clears the style sheet when the test body ends, also when an ASSERT
  // leaves it early. Both belong to the application and would otherwise reach the following tests.
  struct Restore {
    QPalette palette;
    ~Restore() {
      qApp->setStyleSheet(QString());
      QApplication::setPalette(palette);
    }
  } restore{palette};
  // Saved before the screen opens. The screen gets a repository of its own, but over the same
  // preference store, so it finds this theme as the project's active one.
  workspace::DesignThemeRepository themes(*prefs);
  ASSERT_TRUE(themes.saveActiveTheme("p1", workspace::fantasyModuleTheme()).ok());
  open("d1");
  // Wide enough for the toolbar's whole strip.
  screen->resize(2600, 800);
  settle();
  QToolButton* preview = screen->toolbar()->button(QStringLiteral("Preview design font"));
  ASSERT_TRUE(preview);
  // A control that had gone into the overflow could not be clicked in the strip, so this must hold
  // before the preview button is used.
  ASSERT_TRUE(screen->toolbar()->hiddenControls().empty());
  QTest::mouseClick(preview, Qt::LeftButton);
  settle();
  ASSERT_TRUE(screen->project().isDesignPreviewEnabled());
  BravaEditorWidget* view = screen->editorView();
  // Looks the style up anew at each call and captures the view variable by reference, so assigning
  // that variable again below is enough to make it read from the current view.
  const auto bodyStyle = [&] {
    const NodePtr node = view->document().getNodeById(QStringLiteral("p0"));
    return *view->stylesheet()->stylesFor(view->document(), *node).textStyle;
  };
  // The text is drawn on the design's page, not on the dark look's surface.
  const QImage shot = viewport()->grab().toImage();
  // Samples a pixel in the middle, 12 above the bottom edge. The two short paragraphs stand at the
  // top of the page, so this point shows background and not a letter.
  const QColor ground = shot.pixelColor(shot.width() / 2, shot.height() - 12);
  const QColor ink = *bodyStyle().color;
  // The contrast ratio of the web accessibility guidelines: the lighter luminance plus 0.05 over
  // the darker plus 0.05, with 4.5 as the least for normal text. Luminances of 0.8 and 0.1 give
  // 0.85 / 0.15, about 5.7, and pass. Sorting the two first keeps the ratio at 1 or above
  // whichever of them is the lighter.
  const double lighter = std::max(EditorPageContainer::relativeLuminance(ground), EditorPageContainer::relativeLuminance(ink));
  const double darker = std::min(EditorPageContainer::relativeLuminance(ground), EditorPageContainer::relativeLuminance(ink));
  EXPECT_GE((lighter + 0.05) / (darker + 0.05), 4.5) << ground.name().toStdString() << " under " << ink.name().toStdString();
  // Contrast alone would also accept light ink on a dark ground, so the ground itself has to be
  // light.
  EXPECT_GT(EditorPageContainer::relativeLuminance(ground), 0.5) << "the parchment page";
  // The size the toolbar says, and its buttons change it in the preview too.
  EXPECT_DOUBLE_EQ(*bodyStyle().fontSize, screen->toolbar()->state().fontSize);
  EXPECT_DOUBLE_EQ(*bodyStyle().fontSize, 16);
  QTest::mouseClick(screen->toolbar()->button(QStringLiteral("Larger text")), Qt::LeftButton);
  settle();
  // Fetched again, because a change of font size can replace the view. The body size must then
  // have gone from 16 to 17.
  view = screen->editorView();
  EXPECT_DOUBLE_EQ(*bodyStyle().fontSize, 17);
}

TEST_F(EditorScreenInputTest, TheEditorsTutorialShowsTheFirstTimeAndGivesTheKeysBackToTheText) {
  // Set before open(), which passes the cubit on. It stores what has been seen in the fixture's
  // preferences, and the second half of the test relies on that.
  tutorials = std::make_shared<tutorials::TutorialCubit>(prefs, nullptr);
  open("d1");
  settle();
  // Looks for a dialog that is visible and not merely present, since a closed one may remain among
  // the screen's children until it is deleted.
  auto shownTutorial = [&]() -> tutorials::TutorialDialog* {
    for (auto* dialog : screen->findChildren<tutorials::TutorialDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  };
  tutorials::TutorialDialog* dialog = shownTutorial();
  ASSERT_TRUE(dialog) << "the first visit shows the editor's tutorial";
  QTest::mouseClick(dialog->gotItButton(), Qt::LeftButton);
  settle();
  settle();
  EXPECT_FALSE(shownTutorial());
  EXPECT_TRUE(tutorials->hasBeenSeen(tutorials::TutorialId::editor));
  EXPECT_TRUE(focusInText());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
  settle();
  EXPECT_TRUE(screen->editorView()->getPlainText().contains("!"));
  // Seen once (and stored): the next visit opens straight on the text.
  screen.reset();
  settle();
  // A fresh cubit over the same preferences: what it knows about the first visit can only come
  // from the store, not from the memory of the earlier cubit.
  tutorials = std::make_shared<tutorials::TutorialCubit>(prefs, nullptr);
  open("d1");
  settle();
  EXPECT_FALSE(shownTutorial());
}

// Follows typed words from the editor through the autosave into the database and on to the
// binder's row and footer. d1 starts with six words, and " seven eight" makes eight.
TEST_F(EditorScreenInputTest, TheBindersCountsFollowTheEditorsAutosave) {
  withBinder();
  open("d1");
  binder::BinderTreeList* list = screen->binderTree()->list();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return binderRowOf(*list, "d1") >= 0; }));
  // Kept for the failure message below, to show where the count stood before the typing.
  const int before = list->rows()[std::size_t(binderRowOf(*list, "d1"))].document().wordCount;
  QWidget* focused = focusEditor();
  QTest::keyClick(focused, Qt::Key_End);
  QTest::keyClicks(focused, QStringLiteral(" seven eight"));
  settle();
  // The autosave's delay passes on the screen's clock.
  timers->advance(1500);
  settle();
  ASSERT_TRUE(tellwick::testing::waitUntil(
      [&] { return list->rows()[std::size_t(binderRowOf(*list, "d1"))].document().wordCount == 8; }))
      << "from " << before;
  // The footer is recognised by the start of its accessible name, as the rest of that name changes
  // with the counts. d1 is the one document in this test's project, so the total equals its own
  // count.
  QWidget* footer = nullptr;
  for (QWidget* w : screen->binderTree()->findChildren<QWidget*>()) {
    if (w->accessibleName().startsWith(QLatin1String("Binder statistics"))) footer = w;
  }
  ASSERT_TRUE(footer);
  EXPECT_TRUE(footer->accessibleName().contains(QLatin1String("8 words total"))) << footer->accessibleName().toStdString();
  EXPECT_TRUE(focusInText());
}

TEST_F(EditorScreenInputTest, TheToolbarsSelectionCountsFollowASelectionItsEndAndTheLettersAfter) {
  open("d1");
  focusEditor();
  // Both counts are read as a pair, so one check covers them together: "two" gives (1, 3), one
  // word of three characters.
  const auto selected = [&] {
    const auto& c = screen->toolbar()->state().counts;
    return std::pair(c.swc, c.scc);
  };
  // A double click selects "two"; a click after it ends the selection, and
  // the counts go after the screen's short pause; the letters typed then
  // leave them at none, and a new selection shows again.
  clicks(2, at("p0", 5));
  EXPECT_EQ(selected(), std::pair(1, 3));
  clicks(1, at("p1", 2));
  EXPECT_EQ(selected(), std::pair(1, 3)) << "no flicker to zero at once";
  // The clock has stood still since the click, so the old counts were still showing. Advancing by
  // 200 takes it past the pause, and the counts drop to zero.
  timers->advance(200);
  settle();
  EXPECT_EQ(selected(), std::pair(0, 0));
  // The caret is at p1:2, so "xy" turns "four" into "foxyur". The double click further down
  // selects that word, hence one word of six characters.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
  settle();
  timers->advance(200);
  settle();
  EXPECT_EQ(selected(), std::pair(0, 0));
  clicks(2, at("p1", 1));
  EXPECT_EQ(selected(), std::pair(1, 6)) << "the word the letters went into";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  settle();
  timers->advance(200);
  settle();
  EXPECT_EQ(selected(), std::pair(0, 0));
}

TEST_F(EditorScreenInputTest, ADocumentMadeInTheBinderOpensInTheEditor) {
  withBinder();
  open("d1");
  binder::BinderTree* tree = screen->binderTree();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return binderRowOf(*tree->list(), "d1") >= 0; }));
  QTest::mouseClick(tree->addButton(), Qt::LeftButton);
  settle();
  // The add button's menu is a popup of its own and is reached through the application, not
  // through the tree. Its entry is picked by the visible text.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  QAction* document = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->text() == QLatin1String("Document")) document = a;
  }
  ASSERT_TRUE(document);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(document).center());
  settle();
  ASSERT_TRUE(screen->findChild<binder::AddDocumentDialog*>());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("The Drowned Bell"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  std::string created;
  // Creating the document, listing it and navigating to it do not happen in one step, so events
  // are processed inside the poll until both the row and the visit are there. The id is made by
  // the application, so it is read from the row by title.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    settle();
    for (const auto& row : tree->list()->rows()) {
      if (row.document().title == "The Drowned Bell") created = row.document().id;
    }
    return !created.empty() && !visited.isEmpty();
  }));
  // Comparing the whole list also rules out a second navigation. followRoutes is off, so the
  // screen itself stays on d1 and the test checks the request alone.
  EXPECT_EQ(visited, QStringList{QStringLiteral("projectEditorDoc:") + QString::fromStdString(created)});
}

TEST_F(EditorScreenInputTest, CtrlEndTakesTheCaretToTheEndWhereTypingLandsAndCtrlHomeBack) {
  std::vector<Json> nodes;
  for (int i = 0; i < 80; ++i) nodes.push_back(inputParagraph("n" + std::to_string(i), "Line " + std::to_string(i) + " of the tale."));
  addDocument("long", inputDocument(std::move(nodes)));
  open("long");
  // Starts with the caret in the first line and the view at the top, so reaching the end needs
  // both the caret and the scroll position to move.
  clicks(1, at("n0", 4));
  ScrollController& scroll = screen->editorView()->scrollController();
  ASSERT_DOUBLE_EQ(scroll.offset(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
  // Ctrl+End heads for the end on an animation; the test lands it there at once.
  ASSERT_GT(scroll.maxScrollExtent(), 0);
  ASSERT_NEAR(scroll.position().destinationPixels(), scroll.maxScrollExtent(), 1);
  // A duration of 0 replaces the running animation with a jump, so the test need not wait for real
  // time. The check above has already made sure that the animation was heading there by itself.
  scroll.animateTo(scroll.maxScrollExtent(), 0, QEasingCurve());
  settle();
  EXPECT_EQ(selection(), "n79:20") << "the caret at the document's end";
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
  settle();
  EXPECT_EQ(selection(), "n79:21");
  EXPECT_TRUE(screen->editorView()->getPlainText().endsWith("Line 79 of the tale.x"));
  const auto caret = screen->editorView()->documentLayout()->getRectForPosition(DocumentPosition::text("n79", 21));
  ASSERT_TRUE(caret);
  // The caret's rectangle and the scroll offset are both in document coordinates, so the caret is
  // in sight when it lies between the offset and the offset plus the viewport's height.
  EXPECT_GE(caret->top(), scroll.offset());
  EXPECT_LE(caret->bottom(), scroll.offset() + scroll.viewportDimension());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
  scroll.animateTo(0, 0, QEasingCurve());
  settle();
  EXPECT_EQ(selection(), "n0:0");
  EXPECT_DOUBLE_EQ(scroll.offset(), 0);
}

// In the app the project shell around the screen takes the focus of a click
// that no control under the pointer takes: a toolbar button's click must not
// leave the writer's next keys with it.
TEST_F(EditorScreenInputTest, AToolbarClickGivesTheKeysBackToTheText) {
  open("d1");
  // Makes the screen accept focus by click, standing in for the shell. Without this, nothing
  // around the buttons would take the focus, and the test would pass even if the toolbar did not
  // hand it back.
  screen->setFocusPolicy(Qt::ClickFocus);
  QTest::keyClick(focusEditor(), Qt::Key_End);
  for (const char* name : {"Bold", "Italic", "Heading 1", "Undo"}) {
    SCOPED_TRACE(name);
    QToolButton* button = screen->toolbar()->button(QLatin1String(name));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_TRUE(focusInText());
  }
  ASSERT_TRUE(focusInText());
  // The formatting clicks and the undo leave the caret at the end of the document, where End put
  // it, so the new words must come last in the text.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed on"));
  settle();
  EXPECT_TRUE(screen->editorView()->getPlainText().endsWith(QStringLiteral(" typed on")));
}

TEST_F(EditorScreenInputTest, TheToolbarsOverflowListsWhatDoesNotFitAndRunsIt) {
  open("d1");
  // Narrow, with grown counts: the chips take room from the strip.
  screen->resize(760, 800);
  QWidget* focused = focusEditor();
  QTest::keyClick(focused, Qt::Key_End);
  QTest::keyClicks(focused, QStringLiteral(" and a good many more words typed here"));
  settle();
  EditorToolbar* bar = screen->toolbar();
  QToolButton* overflow = bar->overflowButton();
  ASSERT_TRUE(overflow->isVisible());
  // Puts the caret in p0 before the menu is opened, so the heading chosen below has a known
  // paragraph to act on.
  clicks(1, at("p0", 2));
  QTest::mouseClick(overflow, Qt::LeftButton);
  settle();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  QStringList listed;
  for (QAction* a : menu->actions()) listed << a->text();
  // Every control is in sight or in the menu, H2, H3 and the lists among them.
  for (const char* name : {"Heading 2", "Heading 3", "Bullet list", "Numbered list", "Block quote", "Link",
                           "Preview design font"}) {
    SCOPED_TRACE(name);
    QToolButton* control = bar->button(QLatin1String(name));
    ASSERT_TRUE(control);
    const std::vector<QWidget*> hidden = bar->hiddenControls();
    const bool outOfSight = std::find(hidden.begin(), hidden.end(), control) != hidden.end();
    // Checks both directions: a control that is hidden must be listed, and one still in the strip
    // must not be listed a second time.
    EXPECT_EQ(listed.contains(QLatin1String(name)), outOfSight);
  }
  // Stops the test here if the entry is missing, so the loop below is sure to find an action and
  // the click is not aimed at a null one.
  ASSERT_TRUE(listed.contains(QStringLiteral("Heading 3"))) << listed.join(", ").toStdString();
  // An entry runs its control: a heading out of sight still makes a heading.
  QAction* chosen = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->text() == QLatin1String("Heading 3")) chosen = a;
  }
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
  settle();
  // Reads the block type at the caret, which shows that the menu entry ran the same command as the
  // hidden button.
  EXPECT_EQ(screen->editorView()->getFormattingState().blockType, QStringLiteral("header3"));
  // Wide enough for the whole strip, the button goes.
  screen->resize(2600, 800);
  settle();
  EXPECT_TRUE(bar->hiddenControls().empty());
  EXPECT_FALSE(overflow->isVisible());
}

TEST_F(EditorScreenInputTest, CtrlOOpensOneQuickSwitcherAndAChoiceOrEscapeGivesTheScreenBack) {
  withBinder();
  quick_switcher::QuickSwitcherService::EntitySources sources;
  // Supplies one character directly, without a table for characters. The chapter in the list comes
  // from the binder, which is why the binder is told to load before the screen opens.
  sources.characters = [](const std::string&) {
    characters::CharacterEntity mara;
    mara.id = "c1";
    mara.name = "Mara";
    return Result<std::vector<characters::CharacterEntity>, database::DatabaseError>(
        std::vector<characters::CharacterEntity>{mara});
  };
  switcher = std::make_shared<quick_switcher::QuickSwitcherCubit>(
      std::make_shared<quick_switcher::QuickSwitcherService>(std::move(sources)), timers);
  binder->add(binder::LoadBinderEvent("p1"));
  open(QStringLiteral("d1"));
  QTest::keyClick(focusEditor(), Qt::Key_O, Qt::ControlModifier);
  settle();
  quick_switcher::QuickSwitcherDialog* dialog = screen->quickSwitcher().dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->tiles().size(), 2u);  // the chapter and the character
  // The lower-case "mar" has to match "Mara" and leave out the chapter titled "Ch". The list is
  // filtered after a short delay on the fake clock, so the single tile is checked after
  // advance(50).
  QTest::keyClicks(dialog->searchField(), QStringLiteral("mar"));
  screen->hooks().showQuickSwitcher();  // a second request keeps the one that is open
  EXPECT_EQ(screen->quickSwitcher().dialog(), dialog);
  EXPECT_EQ(dialog->searchField()->text(), QStringLiteral("mar"));
  timers->advance(50);
  settle();
  ASSERT_EQ(dialog->tiles().size(), 1u);
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(screen->quickSwitcher().dialog());
  EXPECT_FALSE(switcher->state().isOpen);
  // The recorder writes down the documentId parameter alone. This route has none, so the
  // character's id does not appear and the entry ends at the colon.
  EXPECT_TRUE(visited.contains(QStringLiteral("characterProfile:")));

  QTest::keyClick(focusEditor(), Qt::Key_O, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(screen->quickSwitcher().dialog());
  QTest::keyClick(screen->quickSwitcher().dialog()->searchField(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->quickSwitcher().dialog());
  EXPECT_FALSE(switcher->state().isOpen);
  EXPECT_TRUE(focusInText());
}

// With no document open, a click on the empty page and Ctrl+O still open
// the quick switcher: the page keeps the keys in the screen.
TEST_F(EditorScreenInputTest, CtrlOOverTheEmptyPageOpensTheQuickSwitcher) {
  withBinder();
  switcher = std::make_shared<quick_switcher::QuickSwitcherCubit>(
      std::make_shared<quick_switcher::QuickSwitcherService>(quick_switcher::QuickSwitcherService::EntitySources{}),
      timers);
  binder->add(binder::LoadBinderEvent("p1"));
  // Without a document there is no editor view, so selection(), at() and focusEditor() cannot be
  // used in this test, and keys go to whatever has the focus.
  open(std::nullopt);
  ASSERT_EQ(screen->editorAreaView(), "noDocument");
  QWidget* page = screen->noDocumentView();
  // The focus elsewhere, as after a click on the window's navigation.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  // Clicks near the top edge, on the page's own ground, so that the page itself must take the
  // focus and bring the keys back into the screen.
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, 8));
  settle();
  ASSERT_TRUE(QApplication::focusWidget());
  EXPECT_TRUE(screen->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(screen->quickSwitcher().dialog());
  QTest::keyClick(screen->quickSwitcher().dialog()->searchField(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->quickSwitcher().dialog());
}

// Each key of the shortcuts dialog that the editor binds does what the
// dialog says; Ctrl+O opens the quick switcher from the binder's search too.
TEST_F(EditorScreenInputTest, TheShortcutsOfTheDialogDoWhatTheySay) {
  withBinder();
  addDocument("d2", inputDocument({inputParagraph("q0", "seven eight")}));
  quick_switcher::QuickSwitcherService::EntitySources sources;
  switcher = std::make_shared<quick_switcher::QuickSwitcherCubit>(
      std::make_shared<quick_switcher::QuickSwitcherService>(std::move(sources)), timers);
  binder->add(binder::LoadBinderEvent("p1"));
  open(QStringLiteral("d1"));
  binder::BinderTree* tree = screen->binderTree();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return binderRowOf(*tree->list(), "d2") >= 0; }));

  // The place each key leads to, in the form the recorder writes. followRoutes is off, so d1 stays
  // open and each row starts from the same document: Ctrl+Tab leads to d2, the one after it.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* visits;  // where the screen goes, or "" when it goes nowhere
  } goes[] = {
      {Qt::Key_Tab, Qt::ControlModifier, "projectEditorDoc:d2"},
      {Qt::Key_W, Qt::ControlModifier, "projectEditor:"},
      {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, "compile:"},
  };
  for (const auto& c : goes) {
    SCOPED_TRACE(c.visits);
    visited.clear();
    QTest::keyClick(focusEditor(), c.key, c.modifiers);
    settle();
    EXPECT_EQ(visited, QStringList{QString::fromLatin1(c.visits)});
  }

  // The state is compared with what it was before, so the test does not depend on whether the
  // binder starts out shown. The second press restores it for the steps that follow.
  const bool shown = tree->isVisible();
  QTest::keyClick(focusEditor(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  EXPECT_NE(tree->isVisible(), shown) << "Ctrl+Shift+B toggles the binder";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  EXPECT_EQ(tree->isVisible(), shown);

  QTest::keyClick(focusEditor(), Qt::Key_N, Qt::ControlModifier);
  settle();
  auto* add = screen->findChild<binder::AddDocumentDialog*>();
  ASSERT_TRUE(add) << "Ctrl+N asks for a new document";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();

  // The focus moves out of the text first, so the shortcut has to work from a plain input field
  // that handles keys of its own.
  tree->searchField()->setFocus();
  QTest::keyClick(tree->searchField(), Qt::Key_O, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(screen->quickSwitcher().dialog()) << "Ctrl+O from the binder's search";
  QTest::keyClick(screen->quickSwitcher().dialog()->searchField(), Qt::Key_Escape);
  settle();

  // The text keeps Tab; the binder shown again by its key takes the keys at a row.
  QTest::keyClick(focusEditor(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), tree->list());
  // get_if gives null when the binder is in another state, so the check fails cleanly instead of
  // throwing.
  const auto* rows = std::get_if<binder::BinderLoaded>(&binder->state());
  EXPECT_TRUE(rows && rows->focusedDocumentId)
      << "a row has the keyboard";
}

// Ctrl+Tab and Ctrl+Shift+Tab in the text open the next and previous texts
// in manuscript order, round the ends, the route switching the document as
// the router does; the keys go on in the text opened, and the text typed
// before the switch is kept.
TEST_F(EditorScreenInputTest, CtrlTabAndCtrlShiftTabInTheTextWalkTheDocuments) {
  withBinder();
  followRoutes = true;
  addDocument("d2", inputDocument({inputParagraph("q0", "seven eight")}));
  addDocument("d3", inputDocument({inputParagraph("r0", "nine ten")}));
  binder->add(binder::LoadBinderEvent("p1"));
  open(QStringLiteral("d1"));
  binder::BinderTree* tree = screen->binderTree();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return binderRowOf(*tree->list(), "d3") >= 0; }));
  // Returns a copy of the id, or an empty string while no document is loaded, so it can be polled
  // in the middle of a switch.
  const auto loadedId = [&]() -> std::string {
    const editing::EditorLoaded* loaded = screen->editorBloc().loaded();
    return loaded ? loaded->document.id : std::string();
  };
  // Starting from d1, three steps forward visit d2, d3 and, round the end, d1. Four steps back
  // visit d3, round the start, then d2, d1 and d3. The walk ends on d3, which the next part relies
  // on.
  const struct {
    Qt::KeyboardModifiers modifiers;
    const char* opens;
  } presses[] = {
      {Qt::ControlModifier, "d2"}, {Qt::ControlModifier, "d3"}, {Qt::ControlModifier, "d1"},
      {Qt::ControlModifier | Qt::ShiftModifier, "d3"}, {Qt::ControlModifier | Qt::ShiftModifier, "d2"},
      {Qt::ControlModifier | Qt::ShiftModifier, "d1"}, {Qt::ControlModifier | Qt::ShiftModifier, "d3"},
  };
  for (const auto& c : presses) {
    SCOPED_TRACE(c.opens);
    // Backtab is what the keyboard sends for Shift+Tab.
    const Qt::Key key = c.modifiers.testFlag(Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab;
    QTest::keyClick(focusEditor(), key, c.modifiers);
    EXPECT_TRUE(tellwick::testing::waitUntil([&] {
      settle();
      return loadedId() == c.opens && focusInText();
    })) << "open: " << loadedId();
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
  // Leaves d3 forwards, round the end to d1, and comes back to it with the reverse key. This test
  // does not advance the fake clock, so the "!" cannot owe its survival to the autosave's delay
  // running out: the switch itself has to carry the text over.
  for (const auto& c : {presses[2], presses[3]}) {
    const Qt::Key key = c.modifiers.testFlag(Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab;
    QTest::keyClick(focusEditor(), key, c.modifiers);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] {
      settle();
      return loadedId() == c.opens;
    }));
  }
  EXPECT_EQ(screen->editorView()->getPlainText(), "nine ten!");
}

// Whatever route opens a document, the next keys typed go into its text.
TEST_F(EditorScreenInputTest, ADocumentOpenedByARouteTakesTheCaret) {
  withBinder();
  addDocument("d2", inputDocument({inputParagraph("q0", "seven eight")}));
  binder->add(binder::LoadBinderEvent("p1"));
  open(QStringLiteral("d1"));
  binder::BinderTree* tree = screen->binderTree();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return binderRowOf(*tree->list(), "d2") >= 0; }));
  // Puts the focus outside the text first. Otherwise the focus left over from opening d1 could
  // satisfy the check below without the route having done anything.
  tree->searchField()->setFocus();
  screen->changeRoute(QStringLiteral("p1"), QStringLiteral("d2"), std::nullopt);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] {
    settle();
    return focusInText();
  })) << "the caret stayed in the binder's search";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
  settle();
  // "eight!" occurs in d2 alone, so this shows that the key reached the newly opened document and
  // not the previous one.
  EXPECT_TRUE(screen->editorView()->getPlainText().contains("eight!"));
}

// The document open already, chosen in the binder, is not opened again: its
// text still takes the keys that the click gave the binder. The binder keeps
// its own keys once it has them from the keyboard.
TEST_F(EditorScreenInputTest, ChoosingTheOpenDocumentInTheBinderGivesItsTextTheKeys) {
  withBinder();
  addDocument("d2", inputDocument({inputParagraph("q0", "seven eight")}));
  binder->add(binder::LoadBinderEvent("p1"));
  open(QStringLiteral("d1"));
  binder::BinderTree* tree = screen->binderTree();
  binder::BinderTreeList* list = tree->list();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return binderRowOf(*list, "d1") >= 0 && binderRowOf(*list, "d2") >= 0; }));
  // Clicks the middle of the row in the list's viewport, which gives the binder the focus before
  // the choice is acted on.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(binderRowOf(*list, "d1")).center());
  settle();
  // The choice still asks for the route. followRoutes is off and the route changes nothing here,
  // so the focus checked next has to come from the screen's own handling of the choice.
  EXPECT_EQ(visited, QStringList{QStringLiteral("projectEditorDoc:d1")});
  ASSERT_TRUE(focusInText()) << "the keys stayed with the binder";
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
  settle();
  EXPECT_TRUE(screen->editorView()->getPlainText().contains("!")) << screen->editorView()->getPlainText().toStdString();

  // Shown again by its key, the binder has the keys at a row: arrows move there, Enter gives them to the text.
  QTest::keyClick(focusEditor(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  ASSERT_EQ(QApplication::focusWidget(), list);
  // std::get throws if the binder is not in its loaded state; the wait for both rows above makes
  // sure that it is.
  const auto focusedRow = [&] { return std::get<binder::BinderLoaded>(binder->state()).focusedDocumentId; };
  // The keyboard starts on the row of the open document. Down then reaches d2 and Up returns to
  // d1, and the focus stays in the list meanwhile: moving between rows opens nothing.
  ASSERT_EQ(focusedRow(), std::optional<std::string>("d1"));
  QTest::keyClick(list, Qt::Key_Down);
  settle();
  EXPECT_EQ(focusedRow(), std::optional<std::string>("d2"));
  EXPECT_EQ(QApplication::focusWidget(), list);
  QTest::keyClick(list, Qt::Key_Up);
  settle();
  ASSERT_EQ(focusedRow(), std::optional<std::string>("d1"));
  QTest::keyClick(list, Qt::Key_Return);
  settle();
  EXPECT_TRUE(focusInText()) << "Enter on the open document";
}

}  // namespace
}  // namespace tellwick::editor

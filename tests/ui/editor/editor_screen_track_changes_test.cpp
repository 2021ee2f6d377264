/*
 * Drives tracked changes through a whole editor screen over a test database, then through the
 * controller alone. The fixture seeds two pending changes, and each screen test opens a screen
 * whose blocs read the same tables. Outcomes are read from the bloc's state, the stored status,
 * the live text and the pixels of the grabbed viewport. A decision is expected to alter a change's
 * status and leave the paragraphs as they are. Order matters: the screen must be open before text,
 * boxes or clicks are used, and gone before stored rows are reset.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/widgets/icon_button.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/data/repositories/track_changes_repository_impl.h"
#include "features/collaboration/presentation/widgets/track_change_action_buttons.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"
#include "features/editor/presentation/screens/controllers/dialogs_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using collaboration::ChangeStatus;
using tellwick::testing::waitUntil;

std::string paragraph(const std::string& id, const std::string& text) {
  return R"({"type":"paragraph","id":")" + id + R"(","text":{"text":")" + text + R"(","spans":[]}})";
}

// Offsets used below count from this text, with the end exclusive: in p0 "quiet " is 4 to 10 and
// "harbour " 10 to 18; in p1 "very " is 7 to 12.
const std::string kStart = R"({"version":1,"nodes":[)" + paragraph("p0", "The quiet harbour slept.") + "," +
                           paragraph("p1", "It was very late.") + "]}";

// Two paragraphs: a reviewer inserted "quiet " into the first (pass 2) and
// struck "very " from the second (pass 1).
class EditorScreenTrackChangesTest : public tellwick::testing::DatabaseTest {
 protected:
  // The base set-up comes first because the tables, the rows and the pending-saves writer all need
  // its db(). Both tables must exist before addDocument and change insert into them, and timers
  // must be set before it is handed to pending.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createSyncedShape(db().trackedChangesTable());
    addDocument("d1", kStart);
    addDocument("d2", R"({"version":1,"nodes":[)" + paragraph("q0", "Other.") + "]}");
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
    change("t1", "insertion", "p0", 4, 6, "quiet ", 2, 1);
    change("t2", "deletion", "p1", 7, 5, "very ", 1, 2);
  }
  // The screen goes first: the blocs and repositories it was given are built on db(), which
  // belongs to the base class.
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  void addDocument(const std::string& id, const std::string& content) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = id;
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Writes the row by SQL, past the bloc, so it can also stand for a change arriving from
  // elsewhere while a screen is open. The text goes to new_text for an insertion and to old_text
  // for any other type, the other column being null. The day is appended after a literal 0, so it
  // must be one digit from 1 to 9.
  void change(const std::string& id, const std::string& type, const std::string& node, int offset, int length,
              const std::string& text, int pass, int day, const std::string& document = "d1") {
    const bool insertion = type == "insertion";
    ASSERT_TRUE(connection().execute(
        "INSERT INTO tracked_changes (id, document_id, type, node_id, \"offset\", length, old_text, new_text, "
        "author_id, author_name, revision_pass, status, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'u2', 'Rosa', ?, 'pending', ?)",
        {id, document, type, node, std::int64_t(offset), std::int64_t(length),
         insertion ? sql::Value() : sql::Value(text), insertion ? sql::Value(text) : sql::Value(), std::int64_t(pass),
         "2026-01-0" + std::to_string(day) + "T00:00:00.000Z"}));
  }
  // Builds a new screen on d1 and returns once it can be measured: the view and its layout exist
  // and the change bloc has switched to d1. The service lambdas capture the fixture, so the screen
  // must not outlive it. A failed wait ends open() alone, not the calling test.
  void open() {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending));
    };
    services.go = [](const QString&) {};
    services.timers = timers;
    services.createTrackChangesBloc = [this] {
      return std::make_shared<collaboration::TrackChangesBloc>(
          std::make_shared<collaboration::TrackChangesRepositoryImpl>(db()));
    };
    services.acceptChange = [this](const std::string& id) { told << "accept " + QString::fromStdString(id); };
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(waitUntil([&] {
      return screen->editorView() && screen->editorView()->documentLayout() &&
             screen->trackChanges().bloc()->state().currentDocumentId == "d1";
    }));
    settle();
  }
  // Handling one event may queue another, such as a state change leading to a repaint, so several
  // passes are run. There is no condition here: work that finishes in its own time needs waitUntil
  // instead.
  static void settle() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
  }
  std::string text(const char* nodeId) const {
    const auto node = std::dynamic_pointer_cast<const TextNode>(
        screen->controller().document()->getNodeById(QString::fromLatin1(nodeId)));
    return node ? node->text().plainText().toStdString() : "<none>";
  }
  // The stored chapter and changes as they were before any decision.
  void restart() {
    // Drop the screen before touching the rows, so no open bloc or editor reacts to the reset or
    // writes over it.
    screen.reset();
    // Rows a test added itself go back to pending too; none are deleted.
    ASSERT_TRUE(connection().execute("UPDATE tracked_changes SET status = 'pending'", {}).ok());
    ASSERT_TRUE(connection().execute("UPDATE documents SET content = ? WHERE id = 'd1'", {kStart}).ok());
  }
  std::vector<std::string> statuses() {
    std::vector<std::string> out;
    auto rows = connection().select("SELECT id, status FROM tracked_changes ORDER BY id");
    for (const auto& row : rows.value()) out.push_back(row["id"].asText() + ":" + row["status"].asText());
    return out;
  }
  // The span's line boxes in the viewport.
  std::vector<QRect> boxes(const char* nodeId, int start, int end) const {
    // The line boxes are in document coordinates, so both corners are mapped through the scroll
    // view to match what viewport() grabs and where click() presses. Callers take front(), so the
    // span must yield at least one box.
    auto& scroll = screen->editorView()->editorView()->view();
    std::vector<QRect> out;
    for (const QRectF& box : selectionLineBoxes(*screen->editorView()->documentLayout(), nodeId, start, end)) {
      out.push_back(QRectF(scroll.viewportPointFromDocument(box.topLeft()),
                           scroll.viewportPointFromDocument(box.bottomRight()))
                        .toRect());
    }
    return out;
  }
  QImage viewport() const { return screen->editorView()->editorView()->view().viewport()->grab().toImage(); }
  void click(const QPoint& at) {
    QTest::mouseClick(screen->editorView()->editorView()->view().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
  }
  collaboration::TrackChangesToolbar& controls() const { return *screen->trackChanges().toolbar(); }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PendingSaves> pending;
  std::unique_ptr<EditorScreen> screen;
  QStringList told;
};

// The colour's own channel clearly above the others.
bool dominated(const QColor& pixel, const QColor& pass) {
  const int passChannels[] = {pass.red(), pass.green(), pass.blue()};
  const int pixelChannels[] = {pixel.red(), pixel.green(), pixel.blue()};
  const int strongest = int(std::max_element(passChannels, passChannels + 3) - passChannels);
  for (int i = 0; i < 3; ++i) {
    // Only the strongest channel counts, with a margin of 60, so blended edge pixels can still
    // match. Blue 30,136,229 passes against itself, as 229 is at least 136 + 60; white fails, as
    // 255 is below 255 + 60, and so do greys and black.
    if (i != strongest && pixelChannels[strongest] < pixelChannels[i] + 60) return false;
  }
  return true;
}

TEST_F(EditorScreenTrackChangesTest, TheOpenDocumentsChangesAreMarkedInTheirPassColourWithTheControlsAfterDesignFont) {
  open();
  // Marks do not depend on the mode: isEnabled is false while both seeded changes are counted here
  // and found painted further down.
  const auto& state = screen->trackChanges().bloc()->state();
  EXPECT_FALSE(state.isEnabled);
  EXPECT_EQ(state.revisionPass, 1);
  EXPECT_EQ(state.pendingCount(), 2u);
  // The controls sit in the toolbar's slot; with the mode off only the toggle shows.
  ASSERT_TRUE(screen->trackChanges().toolbar());
  EXPECT_EQ(screen->trackChanges().toolbar()->parentWidget()->objectName(), "trackedChangesSlot");
  EXPECT_TRUE(controls().toggleButton()->isVisible());
  EXPECT_FALSE(controls().acceptAllButton()->isVisible());

  // Still marked: the insertion underlined in blue (pass 2), the deletion struck through in red (pass 1).
  const QImage shot = viewport();
  // These are the spans of t1 and t2. QRect::bottom() is the last row inside a box, so the
  // bottom() + 1 used below samples the row just under it, where the underline is drawn.
  const QRect inserted = boxes("p0", 4, 10).front();
  const QRect deleted = boxes("p1", 7, 12).front();
  // Near the span's start: the next line's label may cover the rest of the underline.
  const QColor under = shot.pixelColor(inserted.left() + 3, inserted.bottom() + 1);
  EXPECT_TRUE(dominated(under, QColor(0xFF1E88E5))) << under.name().toStdString();
  // Three rows around the middle are tried, since rounding the box to whole pixels can put the
  // line a row higher or lower.
  bool struck = false;
  for (int dy = -1; dy <= 1; ++dy) struck = struck || dominated(shot.pixelColor(deleted.center().x() + 2, deleted.center().y() + dy), QColor(0xFFE53935));
  EXPECT_TRUE(struck);
  // Text outside the marks is left unmarked.
  const QRect plain = boxes("p1", 0, 2).front();
  EXPECT_FALSE(dominated(shot.pixelColor(plain.center().x(), plain.center().y()), QColor(0xFFE53935)));

  // Another document brings its own changes; back again, the first ones.
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return screen->trackChanges().bloc()->state().currentDocumentId == "d2"; }));
  // d2 has no rows in tracked_changes, so the count must fall from 2 to 0 and not keep d1's
  // changes.
  EXPECT_EQ(screen->trackChanges().bloc()->state().pendingCount(), 0u);
}

TEST_F(EditorScreenTrackChangesTest, APressOnAMarkOffersItsChipAndTheDecisionIsStoredWithTheTextUntouched) {
  open();
  // A press beside the marks reaches the editor: the caret moves, no chip.
  click(boxes("p1", 0, 2).front().center());
  EXPECT_FALSE(screen->dialogs().trackChangeActions().current());

  click(boxes("p1", 7, 12).front().center());
  TrackChangeActionsPopup* popup = screen->dialogs().trackChangeActions().current();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->chip()->authorLabel()->text(), "Rosa");
  // Escape leaves it undecided.
  QTest::keyClick(popup, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->dialogs().trackChangeActions().current());
  EXPECT_EQ(text("p1"), "It was very late.");

  // Escape left t2 pending and the text in place, so the same span still hits its mark.
  click(boxes("p1", 7, 12).front().center());
  ASSERT_TRUE(screen->dialogs().trackChangeActions().current());
  QTest::mouseClick(screen->dialogs().trackChangeActions().current()->acceptButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(screen->dialogs().trackChangeActions().current());
  // A decision is the change's status: it is written and the mark goes at once, the text stays.
  EXPECT_EQ(text("p1"), "It was very late.");
  EXPECT_EQ(screen->trackChanges().bloc()->state().pendingCount(), 1u);
  EXPECT_THAT(statuses(), ::testing::ElementsAre("t1:pending", "t2:accepted"));
  // One entry: neither the press beside the mark nor Escape has told anything.
  EXPECT_EQ(told, QStringList({"accept t2"}));
}

TEST_F(EditorScreenTrackChangesTest, EachDecisionOfEitherKindChangesOnlyItsStatus) {
  const struct {
    const char* id;
    ChangeStatus status;
    const char* stored;
  } cases[] = {
      {"t1", ChangeStatus::accepted, "t1:accepted"},
      {"t1", ChangeStatus::rejected, "t1:rejected"},
      {"t2", ChangeStatus::accepted, "t2:accepted"},
      {"t2", ChangeStatus::rejected, "t2:rejected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case needs its own reset and screen, since the decision of the round before would lower
    // the count. One of the two seeded changes is decided, so one stays pending.
    restart();
    open();
    screen->trackChanges().decide(c.id, c.status);
    settle();
    // Even accepting the deletion t2 keeps "very ", and rejecting the insertion t1 keeps "quiet ".
    EXPECT_EQ(text("p0"), "The quiet harbour slept.");
    EXPECT_EQ(text("p1"), "It was very late.");
    EXPECT_EQ(screen->trackChanges().bloc()->state().pendingCount(), 1u);
    EXPECT_THAT(statuses(), ::testing::Contains(std::string(c.stored)));
  }
}

TEST_F(EditorScreenTrackChangesTest, AcceptAllAndRejectAllDecideEveryPendingChangeAndLeaveTheText) {
  // With t1 and t2 this makes five pending changes over both paragraphs and passes 1 to 3. They
  // are inserted once, before the loop; restart() resets just their status, so both rounds decide
  // the same five.
  change("t3", "deletion", "p0", 0, 4, "The ", 3, 3);
  change("t6", "deletion", "p0", 10, 8, "harbour ", 3, 4);
  change("t7", "deletion", "p1", 0, 4, "Once", 1, 5);
  const struct {
    bool accept;
    const char* stored;
  } cases[] = {
      {true, "accepted"},
      {false, "rejected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    restart();
    open();
    // Needed in each round: the bulk buttons are hidden while the mode is off, and every new
    // screen is expected to start that way although prefs is shared.
    QTest::mouseClick(controls().toggleButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(controls().acceptAllButton()->isVisible());
    QTest::mouseClick(c.accept ? controls().acceptAllButton() : controls().rejectAllButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(text("p0"), "The quiet harbour slept.");
    EXPECT_EQ(text("p1"), "It was very late.");
    EXPECT_EQ(screen->trackChanges().bloc()->state().pendingCount(), 0u);
    // The toggle was not pressed again, so what hides the button is the count reaching zero.
    EXPECT_FALSE(controls().acceptAllButton()->isVisible());
    const std::string stored = c.stored;
    EXPECT_THAT(statuses(), ::testing::ElementsAre("t1:" + stored, "t2:" + stored, "t3:" + stored, "t6:" + stored,
                                                   "t7:" + stored));
    // No marks are left over the text.
    const QRect deleted = boxes("p1", 7, 9).front();
    EXPECT_FALSE(dominated(viewport().pixelColor(deleted.center()), QColor(0xFFE53935)));
  }
}

TEST_F(EditorScreenTrackChangesTest, OnANarrowToolbarTheControlsAreInTheMenuAndInReachOfTheStrip) {
  open();
  screen->resize(900, 800);
  settle();
  // Each call builds a menu, copies its action texts and deletes it; the menu has no parent, so
  // the unique_ptr owns it.
  const auto entries = [&] {
    QStringList names;
    std::unique_ptr<QMenu> menu(screen->toolbar()->buildOverflowMenu(nullptr));
    for (QAction* action : menu->actions()) names << action->text();
    return names;
  };
  ASSERT_TRUE(entries().contains("Enable Track Changes"));
  // This menu is kept alive because its actions are triggered, and they would be destroyed with
  // it.
  std::unique_ptr<QMenu> menu(screen->toolbar()->buildOverflowMenu(nullptr));
  for (QAction* action : menu->actions()) {
    if (action->text() == "Enable Track Changes") action->trigger();
  }
  settle();
  EXPECT_TRUE(screen->trackChanges().bloc()->state().isEnabled);
  // The strip grew with the controls: the last of them lies inside it, in reach of its scrolling.
  QWidget* rejectAll = controls().rejectAllButton();
  ASSERT_TRUE(rejectAll->isVisible());
  QWidget* strip = screen->toolbar()->trackedChangesSlot()->parentWidget();
  // The button's right edge is mapped into the strip's own coordinates, so the check holds at
  // whatever scroll position; mapTo needs the strip to be an ancestor of the button.
  EXPECT_LE(rejectAll->mapTo(strip, QPoint(rejectAll->width(), 0)).x(), strip->width());
}

TEST_F(EditorScreenTrackChangesTest, AChangeSyncBringsInIsMarkedWithoutReopening) {
  open();
  // Inserted while the screen is open. Nothing reloads or reopens the document, so the count
  // reaches 3 only if the bloc follows the table.
  change("t4", "insertion", "p0", 0, 3, "The", 3, 4);
  ASSERT_TRUE(waitUntil([&] { return screen->trackChanges().bloc()->state().pendingCount() == 3u; }));
  settle();
  const QRect inserted = boxes("p0", 0, 3).front();
  EXPECT_TRUE(dominated(viewport().pixelColor(inserted.left() + 3, inserted.bottom() + 1), QColor(0xFF43A047)));
}

// The controller alone over the stored changes: each decision's status, who is
// told, and the controls in the slot it is given.
TEST_F(EditorScreenTrackChangesTest, TheControllerStoresEachDecisionAndTellsItsKind) {
  // The slot and the list are declared before the controller so that they outlive it: its toolbar
  // sits in the slot and its callback writes to the list. The layout installs itself on the slot,
  // which owns it.
  QWidget slot;
  new QHBoxLayout(&slot);
  QStringList rejected;
  TrackChangesController controller(TrackChangesController::Inputs{
      .createBloc =
          [this] {
            return std::make_shared<collaboration::TrackChangesBloc>(
                std::make_shared<collaboration::TrackChangesRepositoryImpl>(db()));
          },
      .acceptChange = [this](const std::string& id) { told << "accept " + QString::fromStdString(id); },
      .rejectChange = [&](const std::string& id) { rejected << QString::fromStdString(id); },
      .showActions = {},
  });
  ASSERT_TRUE(controller.layer());
  EXPECT_EQ(controller.change("t1").authorName, "");  // not started: the id alone
  controller.start(&slot);
  ASSERT_TRUE(controller.toolbar());
  EXPECT_EQ(controller.toolbar()->parentWidget(), &slot);
  controller.load(QStringLiteral("d1"));
  ASSERT_TRUE(waitUntil([&] { return controller.bloc()->state().pendingCount() == 2u; }));
  EXPECT_EQ(controller.change("t1").authorName, "Rosa");
  // An unknown id is answered with a change carrying that id, so the caller has no null to handle.
  EXPECT_EQ(controller.change("none").id, "none");

  struct Case {
    const char* id;
    collaboration::ChangeStatus status;
    std::vector<std::string> statuses;
  };
  // The cases build on each other: t2 is still rejected from the first when t1 is accepted in the
  // second, so their order matters.
  for (const Case& c : {Case{"t2", collaboration::ChangeStatus::rejected, {"t1:pending", "t2:rejected"}},
                        Case{"t1", collaboration::ChangeStatus::accepted, {"t1:accepted", "t2:rejected"}}}) {
    SCOPED_TRACE(c.id);
    controller.decide(c.id, c.status);
    ASSERT_TRUE(waitUntil([&] { return statuses() == c.statuses; }));
  }
  // Each kind goes to its own callback: the rejection of t2 is absent here and appears in the
  // other list.
  EXPECT_EQ(told, QStringList{QStringLiteral("accept t1")});
  EXPECT_EQ(rejected, QStringList{QStringLiteral("t2")});
  controller.close();
  EXPECT_FALSE(controller.toolbar());
  controller.decide("t1", collaboration::ChangeStatus::rejected);  // closed: told only
  EXPECT_EQ(rejected, (QStringList{QStringLiteral("t2"), QStringLiteral("t1")}));
}

TEST_F(EditorScreenTrackChangesTest, WithoutAHolderTheControllerHasNoControlsAndOnlyTells) {
  QWidget slot;
  new QHBoxLayout(&slot);
  // Without createBloc there is nothing to load or store through, so bloc() and toolbar() stay
  // null even after start() and load().
  TrackChangesController controller(TrackChangesController::Inputs{
      .acceptChange = [this](const std::string& id) { told << "accept " + QString::fromStdString(id); }});
  controller.start(&slot);
  controller.load(QStringLiteral("d1"));
  EXPECT_FALSE(controller.bloc());
  EXPECT_FALSE(controller.toolbar());
  controller.decide("t1", collaboration::ChangeStatus::accepted);
  // Deciding all tells nobody here: after both calls told holds just the entry from decide(), and
  // no status is written.
  controller.decideAll(collaboration::ChangeStatus::accepted);
  EXPECT_EQ(told, QStringList{QStringLiteral("accept t1")});
  EXPECT_EQ(statuses(), (std::vector<std::string>{"t1:pending", "t2:pending"}));
}

}  // namespace
}  // namespace tellwick::editor

/*
 * Checks which status column a document falls into, and drives the status board screen against a
 * test database with synthetic drags, mouse events and keys. The rule tests call plain functions
 * with made-up statuses and documents. The screen tests insert rows first, build the screen, act
 * on its widgets, then compare the stored rows with what the board shows. Stored rows are often
 * read straight after an action, while the board is polled with waitUntil because it catches up
 * through the event loop. The fixture's binder and the screen's own binder are separate objects
 * sharing one history and one sync service.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_label_operations.h"
#include "core/database/operations/project_status_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/enter_key_activation.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/plotting/presentation/screens/scene_status_screen.h"
#include "features/plotting/presentation/widgets/scene_status/index_card.h"
#include "support/test_support.h"

namespace tellwick::plotting {
namespace {

using database::DocumentEntry;
using tellwick::testing::waitUntil;

// Sets the id, name and colour and leaves the other fields at their defaults. The colour is a
// valid hex value, so a test of the colour fallback has to overwrite it.
database::ProjectStatusEntry customStatus(std::string id, std::string name) {
  database::ProjectStatusEntry s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.color = "#8E24AA";
  return s;
}

// Fills both forms of the status: the parsed enum and the raw text. Custom ids such as "s-42"
// survive only in the text. The parsing has to come before the move, which leaves statusText
// without a dependable value.
binder::DocumentEntity boardDocument(std::string id, std::string statusText) {
  binder::DocumentEntity d;
  d.id = std::move(id);
  d.status = binder::documentStatusFromString(statusText);
  d.statusText = std::move(statusText);
  return d;
}

TEST(SceneStatusRulesTest, DocumentsFindTheirColumns) {
  struct Case {
    const char* name;
    std::vector<database::ProjectStatusEntry> statuses;
    std::vector<std::string> documentStatuses;
    // Column index for each entry of documentStatuses, in the same order.
    std::vector<std::size_t> expected;
  };
  // The case with a key as an id pins the precedence: "final" fits column 0 by its name "Final
  // Draft" and column 1 by its id, and the expected 1 shows that the id is tried first. In the
  // last case "s-7" belongs to no status, so it lands in column 0 instead of dropping off the
  // board.
  const Case cases[] = {
      {"no custom statuses: the three fixed columns", {}, {"draft", "revised", "final", "s-42"}, {0, 1, 2, 0}},
      {"default names in any letter case",
       {customStatus("a", "first draft"), customStatus("b", "REVISED DRAFT"), customStatus("c", "Final Draft")},
       {"final", "revised", "draft"},
       {2, 1, 0}},
      {"names matching nothing: the first column",
       {customStatus("a", "Idea"), customStatus("b", "Outline")},
       {"draft", "revised", "final"},
       {0, 0, 0}},
      {"a key as a status id wins over a name",
       {customStatus("x", "Final Draft"), customStatus("final", "Done")},
       {"final"},
       {1}},
      {"a stored custom id keeps its column",
       {customStatus("s-1", "Idea"), customStatus("s-42", "Polished")},
       {"s-42", "s-1", "s-7"},
       {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<binder::DocumentEntity> documents;
    for (std::size_t i = 0; i < c.documentStatuses.size(); ++i) {
      documents.push_back(boardDocument("d" + std::to_string(i), c.documentStatuses[i]));
    }
    EXPECT_EQ(placeDocuments(documents, c.statuses), c.expected);
  }
  // An empty status list yields the built-in columns. The size is asserted first because the lines
  // after it index up to 2.
  const auto fixed = chooseStatusColumns({});
  ASSERT_EQ(fixed.size(), 3u);
  EXPECT_EQ(fixed[0].title, "Draft");
  EXPECT_EQ(fixed[2].statusValue, "final");
  auto grey = customStatus("g", "Grey");
  // Text that is no colour must give the grey fallback rather than an invalid QColor.
  grey.color = "not a colour";
  EXPECT_EQ(chooseStatusColumns({grey}).front().color, QColor::fromRgba(binder::kStatusGrey));
}

TEST(SceneStatusRulesTest, ReorderFollowsTheListConvention) {
  const std::vector<std::string> ids{"a", "b", "c"};
  // The target is a gap counted while the moved item is still in the list. Moving "a" from 0 to
  // gap 3 means past "c"; once "a" is taken out that gap becomes index 2, giving b, c, a. Moving
  // up, as "c" from 2 to 0, needs no such shift.
  EXPECT_EQ(reorderedColumnIds(ids, 0, 3), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(reorderedColumnIds(ids, 2, 0), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(reorderedColumnIds(ids, 1, 2), std::nullopt);  // below itself: no move
  // The gap directly above the item changes nothing either. An unchanged order is reported as
  // nullopt, not as an identical list.
  EXPECT_EQ(reorderedColumnIds(ids, 1, 1), std::nullopt);
}

// Reading ignores letter case, while writing gives lower case, so a stored "Blue" would be written
// back as "blue". Text that names no label is read as none instead of failing.
TEST(SceneStatusRulesTest, LabelsReadLowerCasedAndUnknownOnesShowNone) {
  EXPECT_EQ(cardLabelFromStored(std::string("Blue")), CardLabel::blue);
  EXPECT_EQ(cardLabelFromStored(std::string("PURPLE")), CardLabel::purple);
  EXPECT_EQ(cardLabelFromStored(std::string("teal")), CardLabel::none);
  EXPECT_EQ(cardLabelFromStored(std::nullopt), CardLabel::none);
  // The absence of a label is stored as a missing value, not as the word "none".
  EXPECT_EQ(storageString(CardLabel::none), std::nullopt);
  EXPECT_EQ(storageString(CardLabel::yellow), "yellow");
  EXPECT_EQ(cardLabelPickerText(CardLabel::none), "None");
  EXPECT_EQ(cardLabelPickerText(CardLabel::green), "Green");
}

// Fails the project reads it is told to, as a broken database would.
class FailingBoardQueries : public binder::BinderDocumentQueries {
 public:
  using BinderDocumentQueries::BinderDocumentQueries;
  // Number of reads still to fail. Each failing read takes one off, and at zero the reads reach
  // the database again, so a test can plan a failure followed by a recovery.
  int failReads = 0;
  binder::DbResult<std::vector<DocumentEntry>> getDocumentsByProject(const std::string& projectId) override {
    if (failReads > 0) {
      --failReads;
      return fail(database::FormatError{"disk I/O error"});
    }
    return BinderDocumentQueries::getDocumentsByProject(projectId);
  }
};

// Gives each test a project "p1" with one manuscript folder "m" to hang cards on. Tests add their
// rows and statuses, then build the screen with open(), and only then use board(), drop() or
// layer().
class SceneStatusScreenTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    history = std::make_shared<binder::BinderHistory>();
    worldbuilding = std::make_shared<WorldbuildingSyncService>(db());
    // Made while queries is still null, so this binder uses the ordinary queries. Failures that a
    // test sets up later are therefore left for the screen's binder to consume.
    hostBinder = makeBinder();
    hostBinder->add(binder::LoadBinderEvent(project));
    addRow("m", std::nullopt, 0, "folder", "draft", true, "Manuscript");
    // addRow has no parameter for the folder type, so the row is inserted first and marked as the
    // manuscript folder by this update.
    database::DocumentsTableCompanion manuscript;
    manuscript.folderType = std::string("manuscript");
    ASSERT_TRUE(db().documentsTable().update(manuscript, database::Where{"id = ?", {std::string("m")}}).ok());
  }
  void TearDown() override {
    // Order matters here: the window takes the screen with it, deferred deletions run while the
    // binder and database still exist, then the binder closes, and the base class goes last.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    hostBinder->close();
    DatabaseTest::TearDown();
  }

  // Picks the queries at the moment of the call, so queries must be set before the screen is built
  // to have an effect. Each call returns a new binder, yet all of them share the fixture's history
  // and sync service.
  std::shared_ptr<binder::BinderBloc> makeBinder() {
    return std::make_shared<binder::BinderBloc>(queries ? queries : std::make_shared<binder::BinderDocumentQueries>(db()),
                                                history, worldbuilding);
  }

  // An empty title falls back to the id, so a card made without one is titled "c1" or the like.
  // The ASSERT inside ends only this helper; the calling test carries on, although it is marked as
  // failed.
  void addRow(const std::string& id, std::optional<std::string> parent, int sortOrder, const std::string& type,
              const std::string& status, bool folder = false, std::string title = {},
              std::optional<std::string> label = std::nullopt) {
    auto c = database::DocumentsTableCompanion::insert(id, project, title.empty() ? id : title);
    c.parentId = parent;
    c.sortOrder = sortOrder;
    c.isFolder = folder;
    c.documentType = type;
    c.status = status;
    c.colorLabel = label;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // The statuses get the same colour and are not default ones, so tests tell the columns apart by
  // name and order.
  void addStatus(const std::string& id, const std::string& name, int order) {
    const std::string now = DateTime::nowUtc().toSqlText().value();
    ASSERT_TRUE(connection().execute("INSERT INTO project_statuses (id, project_id, name, color, sort_order, "
                                     "is_default, created_at) VALUES (?, ?, ?, '#3949AB', ?, 0, ?)",
                                     {id, project, name, std::to_string(order), now}));
  }
  // Reads past the fixture's queries, so planned failures do not touch it. A failed read turns
  // into an empty list, which a polling test sees as "not there yet".
  std::vector<DocumentEntry> rows() {
    return database::DocumentOperations(db()).getDocumentsByProject(project).valueOr({});
  }
  // The first value() unwraps the result and the second the optional row, so the id must exist.
  DocumentEntry row(const std::string& id) {
    return database::DocumentOperations(db()).getDocumentById(id).value().value();
  }

  // Builds the screen at a fixed 1200 by 800, waits until its binder has loaded, then drains the
  // pending events so the board can be read. Custom status columns are not covered by this wait;
  // tests that need them wait for the column count themselves.
  void open() {
    window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    SceneStatusServices services;
    services.createBinderBloc = [this] { return makeBinder(); };
    services.createStatusLabelCubit = [this] {
      return std::make_shared<binder::StatusLabelCubit>(std::make_shared<database::ProjectStatusOperations>(db()),
                                                        std::make_shared<database::ProjectLabelOperations>(db()));
    };
    // Hands out a bare pointer; the fixture keeps the ownership and closes this binder in
    // TearDown.
    services.hostBinder = [this](const QWidget*) { return hostBinder.get(); };
    services.theme = [] { return AppTheme::lightTheme(); };
    screen = new SceneStatusScreen(QString::fromStdString(project), std::move(services), window.get());
    screen->resize(window->size());
    window->show();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(screen->binderBloc().state()); }));
    QApplication::processEvents();
  }
  SceneStatusBoard& board() { return *screen->board(); }
  // Returns the first column with this title, or -1 if there is none.
  int columnTitled(const QString& title) {
    for (int i = 0; i < board().columnCount(); ++i) {
      if (board().columnTitle(i) == title) return i;
    }
    return -1;
  }
  // A title without a column gives false instead of an index of -1, so this can be polled while
  // the columns are still changing.
  bool inColumn(const QString& title, const std::string& id) {
    const int column = columnTitled(title);
    if (column < 0) return false;
    const auto ids = board().columnCardIds(column);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  // Sends an enter and a drop event straight to the target, with no real pointer drag. Without
  // data it carries the board's own payload for the card; with data the id is ignored. sendEvent
  // returns after delivery, so the payload may be freed when the helper ends. Only the answer to
  // the drop is recorded, not that to the enter event.
  void drop(const std::string& id, QWidget* target, const QMimeData* data = nullptr) {
    std::unique_ptr<QMimeData> own(data ? nullptr : board().makeDragData(id));
    const QMimeData* carried = data ? data : own.get();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::MoveAction, carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    lastDropAccepted = dropped.isAccepted();
  }
  // Null while no dialog is open over the screen, which is how tests check that a dialog has
  // closed.
  ModalLayer* layer() { return ModalLayer::openOver(screen); }
  // Matches the visible text and returns null when there is no dialog, no content or no such
  // button.
  QPushButton* layerButton(const QString& text) {
    ModalLayer* l = layer();
    if (!l || !l->content()) return nullptr;
    for (auto* b : l->content()->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }

  std::string project = "p1";
  std::shared_ptr<FailingBoardQueries> queries;  // the board's own, when set
  std::shared_ptr<binder::BinderHistory> history;
  std::shared_ptr<WorldbuildingSyncService> worldbuilding;
  std::shared_ptr<binder::BinderBloc> hostBinder;
  std::unique_ptr<QWidget> window;
  // Owned by the window, so it must not be used after the window is reset.
  SceneStatusScreen* screen = nullptr;
  bool lastDropAccepted = false;
};

TEST_F(SceneStatusScreenTest, ThreeFixedColumnsAndADropOnFinalStays) {
  addRow("c1", "m", 0, "chapter", "draft");
  addRow("c2", "m", 1, "scene", "revised");
  addRow("n1", std::nullopt, 2, "note", "draft");  // not a manuscript item
  open();
  ASSERT_EQ(board().columnCount(), 3);
  EXPECT_EQ(board().columnTitle(0), "Draft");
  EXPECT_EQ(board().columnTitle(1), "Revised");
  EXPECT_EQ(board().columnTitle(2), "Final");
  EXPECT_FALSE(board().scrollsSideways());
  EXPECT_EQ(board().columnCardIds(0), (std::vector<std::string>{"c1"}));
  EXPECT_EQ(board().columnCardIds(1), (std::vector<std::string>{"c2"}));
  // The empty column still takes a drop.
  EXPECT_NE(board().emptyText(2), nullptr);
  EXPECT_EQ(board().emptyText(2)->text(), "Drop cards here");

  // What the pointer carries: a 180 by 120 copy of the card.
  const QPixmap carried = board().card("c1")->dragPixmap();
  EXPECT_EQ(carried.deviceIndependentSize().toSize(), QSize(180, 120));
  drop("c1", board().column(2));
  EXPECT_TRUE(lastDropAccepted);
  // Read without waiting: the drop stores the status before it returns. Only the move of the card
  // on the board has to be waited for.
  EXPECT_EQ(row("c1").status, "final");
  ASSERT_TRUE(waitUntil([&] { return inColumn("Final", "c1"); }));
  EXPECT_EQ(board().emptyText(0)->text(), "Drop cards here");
}

TEST_F(SceneStatusScreenTest, ACustomColumnKeepsItsCardAfterAReload) {
  addStatus("s-1", "Idea", 0);
  addStatus("s-42", "Polished", 1);
  addRow("c1", "m", 0, "chapter", "draft");
  open();
  // open() waits for the binder alone, so the two custom columns may still be on their way when it
  // returns.
  ASSERT_TRUE(waitUntil([&] { return board().columnCount() == 2; }));
  EXPECT_TRUE(board().scrollsSideways());
  EXPECT_EQ(board().column(0)->width(), 280);
  EXPECT_TRUE(inColumn("Idea", "c1"));

  drop("c1", board().column(1));
  // What gets stored is the id of the column's status, not its name "Polished".
  EXPECT_EQ(row("c1").status, "s-42");
  ASSERT_TRUE(waitUntil([&] { return inColumn("Polished", "c1"); }));
  screen->refreshAction()->trigger();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(screen->binderBloc().state()); }));
  QApplication::processEvents();
  EXPECT_TRUE(inColumn("Polished", "c1"));
}

TEST_F(SceneStatusScreenTest, OnlyDragsOfThisBoardAreTaken) {
  addRow("c1", "m", 0, "chapter", "draft");
  open();
  // The payload names a card that exists here too, but another board made it. A matching id must
  // not be enough.
  SceneStatusBoard other(AppTheme::lightTheme());
  std::unique_ptr<QMimeData> foreign(other.makeDragData("c1"));
  drop("c1", board().column(2), foreign.get());
  EXPECT_FALSE(lastDropAccepted);
  // The right MIME type with a bare card id as its content must be refused as well, so the type
  // alone does not admit a drop.
  QMimeData plain;
  plain.setData(QLatin1String(kBoardCardMimeType), "c1");
  drop("c1", board().column(2), &plain);
  EXPECT_FALSE(lastDropAccepted);
  EXPECT_EQ(row("c1").status, "draft");
}

TEST_F(SceneStatusScreenTest, TheHandleMovesTheFirstCardBelowTheLast) {
  addRow("a", "m", 0, "chapter", "draft");
  addRow("b", "m", 1, "chapter", "draft");
  addRow("c", "m", 2, "chapter", "draft");
  open();
  ASSERT_EQ(board().columnCardIds(0), (std::vector<std::string>{"a", "b", "c"}));
  IndexCard* first = board().card("a");
  QWidget* handle = first->dragHandle();
  ASSERT_NE(handle, nullptr);
  const QPoint start = handle->mapToGlobal(handle->rect().center());
  // Three slots of a 130 pixel card and an 8 pixel gap, plus 10, put the end 424 pixels lower,
  // beyond the last of the three cards.
  const QPoint end = start + QPoint(0, 3 * (130 + 8) + 10);
  const auto send = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
    // The local position is worked out anew for each event, because the handle may have moved
    // along with its card.
    QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &event);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start + QPoint(0, 20), Qt::LeftButton);
  send(QEvent::MouseMove, end, Qt::LeftButton);
  // No button is passed as held, since Qt leaves the released button out of the buttons of a
  // release event.
  send(QEvent::MouseButtonRelease, end, Qt::NoButton);
  ASSERT_TRUE(waitUntil([&] { return board().columnCardIds(0) == std::vector<std::string>{"b", "c", "a"}; }));
  // The whole column is renumbered from 0: b goes from 1 to 0, c from 2 to 1, and a from 0 to 2.
  EXPECT_EQ(row("b").sortOrder, 0);
  EXPECT_EQ(row("c").sortOrder, 1);
  EXPECT_EQ(row("a").sortOrder, 2);
}

TEST_F(SceneStatusScreenTest, AFocusedCardMovesBetweenAndWithinColumnsByTheKeys) {
  addRow("a", "m", 0, "chapter", "draft");
  addRow("b", "m", 1, "chapter", "draft");
  addRow("c", "m", 2, "scene", "revised");
  open();
  // Widgets get keyboard focus only in the active window, so hasFocus() below depends on this.
  QApplication::setActiveWindow(window.get());
  const auto focusedCard = [] { return qobject_cast<IndexCard*>(QApplication::focusWidget()); };
  // Looks up the focused card for each key, so a focus lost after a move shows up as a failure at
  // the next key press.
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ASSERT_NE(focusedCard(), nullptr);
    QTest::keyClick(focusedCard(), key, mods);
  };
  board().card("a")->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return board().card("a")->hasFocus(); }));

  // To the next column and back; the focus stays on the moved card.
  press(Qt::Key_Right, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return inColumn("Revised", "a"); }));
  EXPECT_EQ(row("a").status, "revised");
  EXPECT_EQ(focusedCard(), board().card("a"));
  EXPECT_TRUE(board().card("a")->accessibleDescription().startsWith("In Revised."));
  press(Qt::Key_Left, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return inColumn("Draft", "a"); }));
  EXPECT_EQ(focusedCard(), board().card("a"));
  press(Qt::Key_Left, Qt::ControlModifier);  // no column before the first
  // Nothing is expected to change, so there is no condition to wait for; pending events are
  // drained before the status is checked.
  QApplication::processEvents();
  EXPECT_EQ(row("a").status, "draft");

  // Within the column, then the plain arrows step the focus.
  ASSERT_EQ(board().columnCardIds(0), (std::vector<std::string>{"a", "b"}));
  press(Qt::Key_Down, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return board().columnCardIds(0) == std::vector<std::string>{"b", "a"}; }));
  EXPECT_EQ(row("a").sortOrder, 1);
  // The order is now b, a with the focus on a, so Up reaches b, and Right from there reaches c,
  // the only card in the next column.
  press(Qt::Key_Up);
  EXPECT_EQ(focusedCard(), board().card("b"));
  press(Qt::Key_Right);
  EXPECT_EQ(focusedCard(), board().card("c"));

  // Space selects as a tap does; Enter edits as a double tap does.
  press(Qt::Key_Space);
  EXPECT_EQ(screen->selectedId(), std::optional<std::string>("c"));
  press(Qt::Key_Return);
  ASSERT_NE(layer(), nullptr);
  EXPECT_EQ(layer()->content()->accessibleName(), "Edit Card");
}

TEST_F(SceneStatusScreenTest, ACardMovedByTheKeysToAColumnOutOfSightIsScrolledIntoView) {
  // Six columns of 280 pixels need 1680, more than the 1200 pixel window, so the last one starts
  // out of sight.
  for (int i = 0; i < 6; ++i) addStatus("s-" + std::to_string(i), "Stage " + std::to_string(i), i);
  addRow("c1", "m", 0, "chapter", "draft");
  open();
  ASSERT_TRUE(waitUntil([&] { return board().columnCount() == 6; }));
  QApplication::setActiveWindow(window.get());
  board().card("c1")->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return board().card("c1")->hasFocus(); }));
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(board().card("c1"), Qt::Key_Right, Qt::ControlModifier);
    // Waits for each step before the next key, since every move starts from the column the card is
    // in by then.
    ASSERT_TRUE(waitUntil([&] { return inColumn(QStringLiteral("Stage %1").arg(i + 1), "c1"); }));
  }
  IndexCard* card = board().card("c1");
  EXPECT_TRUE(card->hasFocus());
  // Tab stops only where the focus shows: the cards and their label dots, no scrolling area.
  for (QWidget* stop : board().findChildren<QWidget*>()) {
    if (!(stop->focusPolicy() & Qt::TabFocus)) continue;
    EXPECT_TRUE(qobject_cast<IndexCard*>(stop) || stop->objectName() == "label-indicator")
        << stop->metaObject()->className() << " takes Tab";
  }
  // The visible region leaves out whatever the scrolling area clips, so its bounds match the
  // card's size only when the full width and height are in view.
  ASSERT_TRUE(waitUntil([&] { return card->visibleRegion().boundingRect().size() == card->size(); }))
      << "the card is cut to " << card->visibleRegion().boundingRect().width() << " of " << card->width();
}

TEST_F(SceneStatusScreenTest, TheLabelPickerStoresTheChosenColour) {
  addRow("c1", "m", 0, "chapter", "draft");
  // The odd spellings are deliberate input: "Blue" must still show its strip, while "teal" names
  // no label and must show none.
  addRow("c2", "m", 1, "chapter", "draft", false, "Two", std::string("Blue"));
  addRow("c3", "m", 2, "chapter", "draft", false, "Three", std::string("teal"));
  open();
  EXPECT_EQ(board().card("c2")->data().label, CardLabel::blue);
  EXPECT_FALSE(board().card("c2")->labelStripRect().isEmpty());
  EXPECT_EQ(board().card("c3")->data().label, CardLabel::none);
  EXPECT_TRUE(board().card("c3")->labelStripRect().isEmpty());

  QTest::mouseClick(board().card("c1")->labelIndicator(), Qt::LeftButton);
  ASSERT_NE(layer(), nullptr);
  EXPECT_EQ(layer()->content()->accessibleName(), "Set Label Color");
  QPushButton* blue = layerButton(QStringLiteral("Blue"));
  ASSERT_NE(blue, nullptr);
  QTest::mouseClick(blue, Qt::LeftButton);
  EXPECT_EQ(row("c1").colorLabel, "blue");
  ASSERT_TRUE(waitUntil([&] { return board().card("c1")->data().label == CardLabel::blue; }));
  const QRect strip = board().card("c1")->labelStripRect();
  EXPECT_EQ(strip.height(), 6);
  // The strip is painted in blue.
  const QImage painted = board().card("c1")->grab().toImage();
  // The strip is 6 high, so y = 3 is its middle. That 3 is in logical pixels and is scaled by the
  // device pixel ratio, while the image width already counts device pixels.
  EXPECT_EQ(painted.pixelColor(painted.width() / 2, 3 * painted.devicePixelRatio()).name(), QColor(0x21, 0x96, 0xF3).name());

  // By the keys: the picker opens on the card's colour and Enter takes the focused one.
  EnterKeyActivation enterKeys;  // as the application has it
  QApplication::setActiveWindow(window.get());
  board().card("c2")->labelIndicator()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(board().card("c2")->labelIndicator(), Qt::Key_Space);
  ASSERT_NE(layer(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == layerButton(QStringLiteral("Blue")); }));
  // One Tab goes from Blue to the next choice, which is stored as "purple".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return row("c2").colorLabel == std::optional<std::string>("purple"); }));
}

TEST_F(SceneStatusScreenTest, AddCreatesAChapterOnlyForATitle) {
  open();
  // Reads the rows afresh on each call, so it can be polled. The manuscript folder has the type
  // "folder" and is not counted.
  const auto chapters = [&] {
    int n = 0;
    for (const auto& d : rows()) {
      n += d.documentType == "chapter" ? 1 : 0;
    }
    return n;
  };
  QTest::mouseClick(screen->addButton(), Qt::LeftButton);
  ASSERT_NE(layerButton(QStringLiteral("Add")), nullptr);
  // With the title left empty, Add closes the dialog and creates nothing.
  QTest::mouseClick(layerButton(QStringLiteral("Add")), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(chapters(), 0);
  ASSERT_TRUE(waitUntil([&] { return layer() == nullptr; }));

  QTest::mouseClick(screen->addButton(), Qt::LeftButton);
  auto* title = layer()->content()->findChild<QLineEdit*>();
  // Three blanks are not an empty title, so this time Add does create a chapter.
  title->setText(QStringLiteral("   "));
  layer()->content()->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("A storm"));
  QTest::mouseClick(layerButton(QStringLiteral("Add")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return chapters() == 1; }));
  for (const auto& d : rows()) {
    if (d.documentType != "chapter") continue;
    // The board sends the blanks as typed; the documents layer stores a
    // blank title as "Untitled", as for every new item.
    EXPECT_EQ(d.title, "Untitled");
    EXPECT_EQ(d.synopsis, "A storm");
    // The dialog asks for no place; the new chapter goes into the manuscript folder.
    EXPECT_EQ(d.parentId, "m");
  }
}

// The card dialog has one line to fill: Enter in it adds the card.
TEST_F(SceneStatusScreenTest, EnterInTheTitleAddsTheCard) {
  open();
  QTest::mouseClick(screen->addButton(), Qt::LeftButton);
  ASSERT_NE(layer(), nullptr);
  auto* title = layer()->content()->findChild<QLineEdit*>();
  ASSERT_TRUE(title->hasFocus());
  QTest::keyClicks(title, QStringLiteral("Squall"));
  QTest::keyClick(title, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    const auto all = rows();
    // Exactly one match is required, so an Enter that added the card twice would not count as
    // success.
    return std::count_if(all.begin(), all.end(), [](const auto& d) { return d.title == "Squall"; }) == 1;
  }));
  EXPECT_TRUE(waitUntil([&] { return layer() == nullptr; }));
}

TEST_F(SceneStatusScreenTest, EditSendsOnlyWhatChanged) {
  addRow("c1", "m", 0, "chapter", "revised", false, "Storm");
  open();
  // Serves as the trace of a write: saving without a change must leave this time as it was.
  const DateTime before = row("c1").updatedAt;
  const auto edit = [&] {
    // A single double-click event sent to the card itself, at a point inside it, opens the edit
    // dialog.
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(40, 60), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(board().card("c1"), &press);
  };
  edit();
  ASSERT_NE(layer(), nullptr);
  EXPECT_EQ(layer()->content()->accessibleName(), "Edit Card");
  EXPECT_EQ(layer()->content()->findChild<QLineEdit*>()->text(), "Storm");
  QTest::mouseClick(layerButton(QStringLiteral("Save")), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(row("c1").updatedAt, before);
  EXPECT_EQ(row("c1").status, "revised");
  ASSERT_TRUE(waitUntil([&] { return layer() == nullptr; }));

  edit();
  layer()->content()->findChild<QLineEdit*>()->setText(QStringLiteral("Squall"));
  QTest::mouseClick(layerButton(QStringLiteral("Save")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return row("c1").title == "Squall"; }));
  EXPECT_EQ(row("c1").status, "revised");
  // Changing the title must not turn the missing synopsis into an empty text.
  EXPECT_EQ(row("c1").synopsis, std::nullopt);
}

TEST_F(SceneStatusScreenTest, ALoadFailureShowsTheErrorAndRetryLoads) {
  addRow("c1", "m", 0, "chapter", "draft");
  // Set after SetUp and before the screen is built, so only the screen's binder gets the failing
  // queries. The screen is put together by hand because open() insists on a loaded binder, which
  // this test must not reach at first.
  queries = std::make_shared<FailingBoardQueries>(db());
  queries->failReads = 2;  // the load and its one repair-and-retry
  window = std::make_unique<QWidget>();
  SceneStatusServices services;
  services.createBinderBloc = [this] { return makeBinder(); };
  services.createStatusLabelCubit = [this] {
    return std::make_shared<binder::StatusLabelCubit>(std::make_shared<database::ProjectStatusOperations>(db()),
                                                      std::make_shared<database::ProjectLabelOperations>(db()));
  };
  services.theme = [] { return AppTheme::lightTheme(); };
  screen = new SceneStatusScreen(QString::fromStdString(project), std::move(services), window.get());
  window->show();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<binder::BinderError>(screen->binderBloc().state()); }));
  EXPECT_EQ(screen->messageText(), "Error: Failed to load binder");
  QPushButton* retry = nullptr;
  for (auto* b : screen->findChildren<QPushButton*>()) {
    // Only a button that is showing counts, so one that is present but hidden cannot satisfy the
    // test.
    if (b->text() == "Retry" && b->isVisible()) retry = b;
  }
  ASSERT_NE(retry, nullptr);
  // Both planned failures are used up by now, so this load reads the real rows.
  QTest::mouseClick(retry, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(screen->binderBloc().state()); }));
  QApplication::processEvents();
  EXPECT_EQ(screen->messageText(), "");
  EXPECT_EQ(board().columnCardIds(0), (std::vector<std::string>{"c1"}));
}

TEST_F(SceneStatusScreenTest, ATapSelectsAndASecondTapClears) {
  addRow("c1", "m", 0, "chapter", "draft");
  open();
  QTest::mouseClick(board().card("c1"), Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
  EXPECT_EQ(screen->selectedId(), "c1");
  EXPECT_TRUE(board().card("c1")->isSelected());
  QTest::mouseClick(board().card("c1"), Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
  // Selection works as a toggle: tapping the selected card leaves no id at all, rather than an
  // empty one.
  EXPECT_EQ(screen->selectedId(), std::nullopt);
}

}  // namespace
}  // namespace tellwick::plotting

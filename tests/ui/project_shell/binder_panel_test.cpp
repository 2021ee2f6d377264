/*
 * Tests the binder at three depths: in the whole shell with the write page on its routes, as a
 * bare list fed with hand-made rows, and as the plain functions and dialogs underneath. The shell
 * tests store documents, open a location and then check labels, routes, stored titles or the state
 * of the blocs. The list tests need no database: they pass a built tree to setContent, then drag
 * with made-up mouse events and record the callbacks, or read pixels and tooltips after painting
 * the viewport. The last test is disabled by default and writes screenshots.
 */
#include <QAccessible>
#include <QCursor>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

#include "platform/fonts/font_registry.h"
#include "core/database/operations/document_operations.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/theme/color_style.h"
#include "features/binder/presentation/document_icons.h"
#include "core/database/operations/project_label_operations.h"
#include "core/database/operations/project_status_operations.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "core/widgets/modal_overlay.h"
#include "features/shell/presentation/project_write_page.h"
#include "platform/di/service_locator.h"
#include "platform/json/json.h"
#include "shell_test_support.h"

namespace tellwick::projects::testing {
namespace {

using binder::BinderTree;
using binder::BinderTreeList;
using database::DocumentsTableCompanion;

// Seed data used in two ways: the shell tests store it in the database, and the drop tests turn
// part of it into entities in memory. Tests fill it by position, so a new field belongs at the
// end. For example, {"c0", "ms", 0, false, 10} is a ten-word chapter inside ms.
struct Item {
  std::string id;
  std::optional<std::string> parent = std::nullopt;
  std::int64_t sortOrder = 0;
  bool folder = false;
  std::int64_t words = 0;
  // Ignored for a folder, which the shell fixture's add stores with the type "folder" whatever
  // stands here.
  std::string type = "chapter";
  std::optional<std::string> metadata = std::nullopt;
  std::string status = "draft";
  bool expanded = true;
  std::optional<std::string> folderType = std::nullopt;
};

class BinderPanelTest : public ShellUiTest {
 protected:
  // The service locator and NavigationMemory outlive a single test, so both are put in a known
  // state here and emptied again in TearDown. Otherwise one test would find the services or the
  // remembered places of another.
  void SetUp() override {
    ShellUiTest::SetUp();
    NavigationMemory::init(preferences);
    getIt.reset();
    // One history is passed to each bloc the factory makes, so they share their undo steps.
    history = std::make_shared<binder::BinderHistory>();
    auto* database = &db();
    getIt.registerSingleton<binder::BinderHistory>(history);
    getIt.registerFactory<binder::BinderBloc>([this, database] {
      auto made = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(*database),
                                                       history, std::make_shared<WorldbuildingSyncService>(*database));
      // Kept as a weak pointer, so that a test can count the blocs made and see whether they are
      // gone without keeping them alive itself.
      blocs.push_back(made);
      return made;
    });
    getIt.registerFactory<binder::StatusLabelCubit>([database] {
      return std::make_shared<binder::StatusLabelCubit>(
          std::make_shared<database::ProjectStatusOperations>(*database),
          std::make_shared<database::ProjectLabelOperations>(*database));
    });
  }
  // The base is torn down first, while the registered services and the preferences are still in
  // place. Then NavigationMemory lets go of the preferences and the locator drops its factories,
  // which hold pointers into this fixture.
  void TearDown() override {
    ShellUiTest::TearDown();
    NavigationMemory::init(nullptr);
    getIt.reset();
  }

  // The shell with the Write page on the editor routes.
  void openWrite(const QString& location, int width = 1200, int height = 720) {
    // Has to be set before open is called below. All four routes build the same page; those
    // without a document id in the path give an empty string, which is passed on as nullopt.
    configureRouter = [this](AppRouterOptions& options) {
      for (const char* name : {routes::projectDetail, routes::projectEditor, routes::projectEditorDoc, routes::editor}) {
        options.pages.insert(QLatin1String(name), [this](const router::RouterState& state) -> QWidget* {
          const QString doc = state.param(QStringLiteral("documentId"));
          // The two hooks are copied into the page when it is built. A test that sets them later
          // must call openWrite again before they take effect.
          WritePageServices write{.theme = {}, .projects = repository,
                                  .go = [this](const QString& path) { appRouter->router().go(path); },
                                  .showTutorialIfNeeded = showTutorialIfNeeded, .onReadThrough = onReadThrough,
                                  .onReadThroughSelection = {}};
          return new ProjectWritePage(state.param(QStringLiteral("projectId")),
                                      doc.isEmpty() ? std::nullopt : std::optional<QString>(doc), std::move(write));
        });
      }
    };
    open(location, width, height);
    settle();
  }

  void add(const std::string& projectId, const Item& i) {
    auto c = DocumentsTableCompanion::insert(i.id, projectId, i.id);
    c.parentId = i.parent;
    c.sortOrder = i.sortOrder;
    c.isFolder = i.folder;
    c.wordCount = i.words;
    c.documentType = i.folder ? std::string("folder") : i.type;
    c.metadata = i.metadata;
    c.status = i.status;
    c.isExpanded = i.expanded;
    c.folderType = i.folderType;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }

  // Records a failure without stopping and returns an empty id, because a fatal assertion cannot
  // be used in a function that returns a value.
  std::string emptyProject() {
    auto created = repository->createProject("Book", std::nullopt, ProjectType::novel);
    EXPECT_TRUE(created.ok());
    return created.ok() ? created.value().id : std::string();
  }

  // The shown ones: a page left behind waits for its deferred delete.
  BinderTree* tree() const {
    for (BinderTree* t : window->findChildren<BinderTree*>()) {
      if (t->isVisible()) return t;
    }
    return nullptr;
  }
  // Looked up again on each call, since navigating can replace the page and the list with it. A
  // pointer kept across a route change may belong to a page that is about to be deleted.
  BinderTreeList* list() const { return tree() ? tree()->list() : nullptr; }
  // Compares the whole text of a label, not a part of it. isVisibleTo asks whether anything
  // between the label and the window is hidden, so a label scrolled out of view still counts as
  // shown.
  bool showsText(const QString& text) const {
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->text() == text && label->isVisibleTo(window.get())) return true;
    }
    return false;
  }

  std::shared_ptr<binder::BinderHistory> history;
  std::vector<std::weak_ptr<binder::BinderBloc>> blocs;
  // What the write page hands on to the binder; unset unless a test sets them.
  std::function<void(QWidget*, const QString&)> showTutorialIfNeeded;
  std::function<void(const std::string&)> onReadThrough;
};

// Clicks a chapter far down the list and follows what comes of it: the route changes, the list
// scrolls to the open row, other pages keep the same bloc, and a later visit returns to the last
// document.
TEST_F(BinderPanelTest, OpensInTheWriteDestinationAndOpensDocumentsByClick) {
  const std::string p = emptyProject();
  add(p, {"ms", std::nullopt, 0, true, 0, "folder", std::nullopt, "draft", true, "manuscript"});
  for (int i = 0; i < 30; ++i) add(p, {"c" + std::to_string(i), "ms", i, false, 10});
  openWrite(QString::fromStdString("/app/project/" + p + "/editor"));
  ASSERT_NE(tree(), nullptr);
  EXPECT_TRUE(showsText("BINDER"));
  EXPECT_EQ(tree()->width(), ProjectWritePage::kBinderWidth);

  const int index = list()->rowIndexOf("c20");
  ASSERT_GE(index, 0);
  // The folder is row 0, so c20 is row 21. The scroll bar limits the value to its own range, so
  // the click position is taken from rowRect afterwards and not worked out from the index.
  list()->verticalScrollBar()->setValue(index * BinderTreeList::kRowHeight);
  settle();
  const QPoint at = list()->rowRect(index).center();
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
  settle();
  EXPECT_EQ(router().state().path, QString::fromStdString("/app/project/" + p + "/editor/document/c20"));
  // The opened row should have 40 percent of the free height above it. With a viewport of 500
  // pixels and rows of 30, its top would be at (500 - 30) * 0.4 = 188. One pixel of slack covers
  // rounding, and list() is checked on each try because the page may just be changing.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    return list() && list()->rowIndexOf("c20") >= 0 &&
           std::abs(list()->rowRect(list()->rowIndexOf("c20")).top() -
                    static_cast<int>((list()->viewport()->height() - BinderTreeList::kRowHeight) * 0.4)) <= 1;
  }));
  EXPECT_TRUE(list()->isOpenRow(list()->rowIndexOf("c20")));

  // Other pages of the open project share its binder; leaving closes it.
  router().go(QString::fromStdString("/app/project/" + p + "/editor/document/c3"));
  settle();
  // Still one: going from c20 to c3 must not ask the factory for a second bloc.
  EXPECT_EQ(blocs.size(), 1u);
  router().go(QStringLiteral("/app"));
  settle();
  // A widget given to deleteLater goes only when its DeferredDelete event is handled. Sending
  // these events now lets a page that was left release the bloc before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(blocs.size(), 1u);
  // Either outcome counts as closed: the last owner is gone, or something still holds the bloc but
  // it has been closed. The order matters, as lock() gives null for an expired pointer.
  EXPECT_TRUE(blocs[0].expired() || blocs[0].lock()->isClosed());

  // This location names no document, so the page must find the last one opened by itself: c3, not
  // the c20 that was clicked earlier.
  openWrite(QString::fromStdString("/app/project/" + p + "/editor"));
  EXPECT_EQ(router().state().path, QString::fromStdString("/app/project/" + p + "/editor/document/c3"));
}

TEST_F(BinderPanelTest, FooterEmptyAndNoResultsViews) {
  const std::string p = emptyProject();
  // Only d0 has words, so the total is exactly 1000. That is where the short form begins: 1000
  // reads "1.0k" while 999 is still written out.
  for (int i = 0; i < 12; ++i) add(p, {"d" + std::to_string(i), std::nullopt, i, false, i == 0 ? 1000 : 0});
  openWrite(QString::fromStdString("/app/project/" + p + "/editor"));
  EXPECT_TRUE(showsText("12 documents"));
  EXPECT_TRUE(showsText("1.0k words"));
  EXPECT_EQ(binder::formatBinderWordCount(999), "999");

  const std::string empty = emptyProject();
  openWrite(QString::fromStdString("/app/project/" + empty + "/editor"));
  EXPECT_TRUE(showsText("No documents yet"));
  QLineEdit* search = tree()->searchField();
  EXPECT_EQ(search->placeholderText(), "Search...");
  QAction* clear = nullptr;
  // The clear button is an action of the search field, so it is found among the field's actions by
  // its tooltip.
  for (QAction* a : search->actions()) {
    if (a->toolTip() == "Clear search") clear = a;
  }
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->isVisible());
  // The project has no documents at all, yet a query must show the no-results view instead of the
  // empty one. Clearing the query brings the empty view back.
  QTest::keyClicks(search, "zzz");
  settle();
  EXPECT_TRUE(showsText("No results found"));
  EXPECT_TRUE(showsText("Try a different search term"));
  EXPECT_TRUE(clear->isVisible());
  clear->trigger();
  settle();
  EXPECT_TRUE(showsText("No documents yet"));

  auto* addDocument = window->findChild<QAbstractButton*>("binderEmptyAddDocument");
  click(addDocument);
  auto* dialog = window->findChild<binder::AddDocumentDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The general title, which addDocumentChoices also gives when there is no folder type.
  EXPECT_EQ(dialog->choices().title, "Add Document");
}

TEST_F(BinderPanelTest, UndoButtonFollowsTheHistory) {
  const std::string p = emptyProject();
  add(p, {"a"});
  {
    // Written straight to the database and not through the bloc, so the history stays empty and
    // the undo button starts out disabled.
    DocumentsTableCompanion c;
    c.title = std::string("A");
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument("a", c).ok());
  }
  openWrite(QString::fromStdString("/app/project/" + p + "/editor"));
  QToolButton* undo = tree()->undoButton();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->toolTip(), "Undo");
  // Going through the bloc is what records an undo step. The tooltip then names both titles, the
  // old one first.
  ProjectShellScope::of(tree())->binderBloc().add(binder::RenameDocumentEvent("a", "B"));
  settle();
  EXPECT_EQ(undo->toolTip(), "Undo: Rename 'A' to 'B'");
  click(undo);
  // A row's accessible name begins with its title and a comma, so "A," matches the title A alone
  // and not a longer title that starts with the same letter.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return showsText("A") || list()->accessibleName(0).startsWith("A,"); }));
  // The undo has to reach the stored title as well, not just the row on screen.
  EXPECT_EQ(database::DocumentOperations(db()).getDocumentById("a").value()->title, "A");
}

TEST_F(BinderPanelTest, AccessibleNamesOfThePanelTheListAndTheOpenRow) {
  const std::string p = emptyProject();
  add(p, {"ch1", std::nullopt, 0, false, 120});
  {
    DocumentsTableCompanion c;
    c.title = std::string("Chapter 1");
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument("ch1", c).ok());
  }
  openWrite(QString::fromStdString("/app/project/" + p + "/editor/document/ch1"));
  QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(tree());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->text(QAccessible::Name), "Binder tree");
  EXPECT_EQ(panel->text(QAccessible::Description),
            "Click to focus the binder. Use arrow keys to move, Enter to open, F2 to rename, Delete to delete, and "
            "Escape to return to the editor.");
  QAccessibleInterface* listInterface = QAccessible::queryAccessibleInterface(list());
  ASSERT_NE(listInterface, nullptr);
  EXPECT_EQ(listInterface->text(QAccessible::Name), "Binder document list");
  // One document is stored, so the list has one child and child(0) is its row.
  ASSERT_EQ(listInterface->childCount(), 1);
  QAccessibleInterface* row = listInterface->child(0);
  EXPECT_EQ(row->role(), QAccessible::Button);
  // The name joins the title, the kind and the word count, so a screen reader gets in one phrase
  // what the row shows in several places.
  EXPECT_EQ(row->text(QAccessible::Name), "Chapter 1, Chapter, 120 words");
  // The document in the route is reported as selected, although nothing has been clicked.
  EXPECT_TRUE(row->state().selected);
}

// Opens the page twice, first without hooks and then with them, since a page keeps the hooks it
// was built with.
TEST_F(BinderPanelTest, TheWritePageHandsOnTheTutorialAndTheReadThrough) {
  const std::string p = emptyProject();
  add(p, {"f", std::nullopt, 0, true});
  openWrite(QString::fromStdString("/app/project/" + p + "/editor"));
  ASSERT_NE(tree(), nullptr);
  QMenu* menu = tree()->showContextMenu("f", QPoint(10, 10));
  ASSERT_NE(menu, nullptr);
  // The entry must be missing altogether when there is no callback for it to call.
  for (const QAction* a : menu->actions()) EXPECT_NE(a->text(), "View in Read-through") << "no read-through view given";
  menu->close();

  std::vector<std::string> tutorials, readThrough;
  showTutorialIfNeeded = [&](QWidget*, const QString& id) { tutorials.push_back(id.toStdString()); };
  onReadThrough = [&](const std::string& id) { readThrough.push_back(id); };
  openWrite(QString::fromStdString("/app/project/" + p + "/editor/document/f"));
  ASSERT_NE(tree(), nullptr);
  // Opening the folder settings is what asks for the tutorial. The id that arrives shows that the
  // hook went from the write page through to the binder.
  tree()->showFolderSettingsDialog("f");
  settle();
  EXPECT_EQ(tutorials, std::vector<std::string>{"folderAppearance"});
  menu = tree()->showContextMenu("f", QPoint(10, 10));
  QAction* entry = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->text() == "View in Read-through") entry = a;
  }
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  EXPECT_EQ(readThrough, std::vector<std::string>{"f"});
}

// The list alone, with a recorder for what its rows send.
class BinderListDropTest : public ::testing::Test {
 protected:
  // One record serves both callbacks. A single move fills id and leaves ids empty; a batch move
  // does the opposite, so a test can tell which of the two was sent.
  struct Sent {
    std::string id;
    std::vector<std::string> ids;
    std::optional<std::string> parent;
    std::int64_t sortOrder = -1;
  };

  // Nothing stands behind the list here: a drop is recorded but moves no row. The rows stay as
  // setRows left them, and a second drag can start from the same layout.
  void SetUp() override {
    binder::BinderTreeCallbacks callbacks;
    callbacks.onMove = [this](const std::string& id, const std::optional<std::string>& parent, std::int64_t order) {
      sent.push_back({id, {}, parent, order});
    };
    callbacks.onBatchMove = [this](const std::vector<std::string>& ids, const std::optional<std::string>& parent,
                                   std::int64_t order) { sent.push_back({"", ids, parent, order}); };
    list = std::make_unique<BinderTreeList>(AppTheme::sepiaTheme(), std::move(callbacks));
    list->resize(280, 600);
    list->show();
  }

  void setRows(const std::vector<Item>& items, std::vector<std::string> selected = {}) {
    auto docs = std::make_shared<binder::DocumentList>();
    for (const Item& i : items) {
      binder::DocumentEntity d;
      d.id = i.id;
      d.title = i.id;
      d.parentId = i.parent;
      d.sortOrder = i.sortOrder;
      d.isFolder = i.folder;
      d.isExpanded = i.expanded;
      docs->push_back(d);
    }
    list->setContent({binder::buildDocumentTree(docs), std::nullopt, std::nullopt, std::move(selected), {}, false});
  }

  // Presses on `from` at `offsetY` within its row and releases at `toY` in the viewport.
  void drag(const std::string& from, int offsetY, int toY) {
    QWidget* vp = list->viewport();
    const QRect source = list->rowRect(list->rowIndexOf(from));
    // x stays at 20 from press to release, so the height alone decides where the drop lands in
    // these tests.
    const QPoint press(20, source.top() + offsetY);
    QTest::mousePress(vp, Qt::LeftButton, {}, press);
    // Built by hand so that it carries the left button as held. A move event has no button of its
    // own, hence NoButton, but a list has to see the pressed button to tell a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, toY), vp->mapToGlobal(QPointF(20, toY)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(20, toY));
  }

  std::unique_ptr<BinderTreeList> list;
  std::vector<Sent> sent;
};

// The height within a folder's row picks one of three results. Near the top the item goes before F
// and takes its order, 4; in the middle it goes inside F at order 0, as F is empty; near the
// bottom it goes after F at 4 + 1 = 5. The middle of document D means after it, at 6 + 1 = 7.
TEST_F(BinderListDropTest, ZonesOfAnExpandedFolderAndADocument) {
  constexpr int h = BinderTreeList::kRowHeight;
  struct Case {
    const char* name;
    int toY;  // the dragged card's top, the press being at the card's top edge
    std::optional<std::string> parent;
    std::int64_t sortOrder;
  };
  // Rows: source (0), folder F at sort order 4 under P (1), document D at 6 under P (2).
  const Case cases[] = {
      {"top quarter of the folder", h + h / 8, "P", 4},
      {"middle of the folder", h + h / 2, "F", 0},
      {"bottom quarter of the folder", h + h - 2, "P", 5},
      {"a document has no inside", 2 * h + h / 2, "P", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the records of earlier cases would add up and the count of one would fail from
    // the second case on.
    sent.clear();
    setRows({{"P", std::nullopt, 0, true}, {"src", "P", 0}, {"F", "P", 4, true}, {"D", "P", 6}});
    // With rows of 32 pixels, the first case releases at 36 + 32 = 68. F is row 2 and starts at
    // 64, so that is 4 pixels into it, within its top quarter.
    drag("src", 0, c.toY + h);  // P is row 0, so everything sits one row lower
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, "src");
    EXPECT_EQ(sent[0].parent, c.parent);
    EXPECT_EQ(sent[0].sortOrder, c.sortOrder);
  }
}

TEST_F(BinderListDropTest, SelfDropsSendNothingAndSelectedItemsMoveTogether) {
  constexpr int h = BinderTreeList::kRowHeight;
  setRows({{"a"}, {"b", std::nullopt, 1}, {"c", std::nullopt, 2}, {"F", std::nullopt, 3, true}});
  // Pressed 5 pixels into row 0 and released at half its height, so the pointer stays within the
  // row of the dragged item.
  drag("a", 5, h / 2);
  EXPECT_TRUE(sent.empty());

  // The selection lists b before a, against the order of the rows. The batch move must pass the
  // ids on in the order of the selection.
  setRows({{"a"}, {"b", std::nullopt, 1}, {"c", std::nullopt, 2}, {"F", std::nullopt, 3, true}}, {"b", "a"});
  // F is row 3, so this is the middle of the folder and means inside it. One record is expected,
  // not one for each dragged item.
  drag("a", 0, 3 * h + h / 2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ids, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(sent[0].parent, std::optional<std::string>("F"));
  sent.clear();
  drag("a", 0, h + h / 2);  // onto another selected item
  EXPECT_TRUE(sent.empty());
}

// A title left out of the export is dimmed but still reads as text (4.5:1
// against its row) in every look, plain, open or selected; where half strength
// already reads, it stays at half strength.
TEST(BinderExcludedLookTest, AnExcludedTitleIsDimmedButReadableInEveryLook) {
  // Full blocks: their inner pixels show the title's colour itself.
  const QString blocks = QString(6, QChar(0x2588));
  for (AppThemeMode mode : kAppThemeModes) {
    const ThemeData theme = AppTheme::getTheme(mode);
    SCOPED_TRACE(appThemeModeName(mode).toStdString());
    BinderTreeList list(theme, {});
    list.setPalette(toPalette(theme));
    list.resize(320, 4 * BinderTreeList::kRowHeight);
    auto docs = std::make_shared<binder::DocumentList>();
    // One title that is exported and three that are not: out in a plain row, open in the open row
    // and picked in a selected one.
    for (const char* id : {"kept", "out", "open", "picked"}) {
      binder::DocumentEntity d;
      d.id = id;
      d.title = blocks.toStdString();
      d.includeInCompile = std::string(id) == "kept";
      d.sortOrder = static_cast<std::int64_t>(docs->size());
      docs->push_back(d);
    }
    // The open document's id and the list of selected ids give the last two rows their own
    // backgrounds.
    list.setContent({binder::buildDocumentTree(docs), std::string("open"), std::nullopt, {"picked"}, {}, false});
    // Row rectangles are used below as pixel positions in this image, which fits when the device
    // pixel ratio is 1.
    const QImage shot = list.viewport()->grab().toImage();
    // The strongest pixel of a row's title, and its contrast with the row.
    const auto titleContrast = [&](const std::string& id) {
      const QRect row = list.rowRect(list.rowIndexOf(id));
      // Taken near the right end and just under the row's top edge, away from the title's middle
      // line, so that it gives the background of this very row, open or selected tint included.
      const QColor behind = shot.pixelColor(row.right() - 40, row.top() + 2);
      // A contrast of 1 is that of a colour with itself, the lowest there is. The maximum is kept
      // because pixels at the edge of a glyph are blended with the background and would make the
      // title look weaker than it is.
      double best = 1;
      for (int x = row.left() + 50; x < row.right() - 40; ++x) {
        best = std::max(best, contrastRatio(shot.pixelColor(x, row.center().y()), behind));
      }
      return best;
    };
    // The plain exported title is the yardstick for all three: an excluded one must stay strictly
    // below it and yet reach 4.5.
    const double kept = titleContrast("kept");
    for (const char* id : {"out", "open", "picked"}) {
      SCOPED_TRACE(id);
      const double out = titleContrast(id);
      EXPECT_GE(out, 4.5);
      EXPECT_LT(out, kept);
    }
    // About 5.3 is above the 4.5 floor, so in this look the title must keep its dimmed strength
    // and not be moved to the floor.
    if (mode == AppThemeMode::einkDark) { EXPECT_NEAR(titleContrast("out"), 5.3, 0.15); }
  }
}

TEST(BinderRowTooltipTest, ACutTitleIsWholeInTheRowsTooltip) {
  const ThemeData theme = AppTheme::lightTheme();
  BinderTreeList list(theme, {});
  // At 220 pixels the long title does not fit but "Gull" does, so one list shows both cases.
  list.resize(220, 3 * BinderTreeList::kRowHeight);
  auto docs = std::make_shared<binder::DocumentList>();
  const std::string longTitle = "Chapter 1: Coming Home to the Harbour at Dusk";
  for (const auto& [id, title] : {std::pair<const char*, std::string>{"long", longTitle}, {"short", "Gull"}}) {
    binder::DocumentEntity d;
    d.id = id;
    d.title = title;
    d.sortOrder = static_cast<std::int64_t>(docs->size());
    docs->push_back(d);
  }
  list.setContent({binder::buildDocumentTree(docs), std::nullopt, std::nullopt, {}, {}, false});
  (void)list.viewport()->grab();
  // A cut title comes first, with the kind on a line of its own. A title that fits is not
  // repeated, so the short row gives the kind alone.
  EXPECT_EQ(list.rowTooltipAt(list.rowIndexOf("long")), QString::fromStdString(longTitle) + "\nChapter");
  EXPECT_EQ(list.rowTooltipAt(list.rowIndexOf("short")), "Chapter");
  // Wide enough, the whole title shows and the tooltip is the kind alone.
  list.resize(800, 3 * BinderTreeList::kRowHeight);
  (void)list.viewport()->grab();
  EXPECT_EQ(list.rowTooltipAt(list.rowIndexOf("long")), "Chapter");
}

// An imported chapter keeps its scenes as its own children: they are rows
// under it, as under a folder, and a collapsed folder hides its whole block.
TEST(BinderRowsTest, ADocumentsChildrenAreRowsUnderIt) {
  auto docs = std::make_shared<binder::DocumentList>();
  // The sort order is the position in the whole list: root 0, chapter 1, scene 2, closed 3, hidden
  // 4. Siblings therefore come out in the order they were added.
  const auto add = [&](std::string id, std::optional<std::string> parent, bool folder, bool expanded = true) {
    binder::DocumentEntity d;
    d.id = std::move(id);
    d.parentId = std::move(parent);
    d.isFolder = folder;
    d.isExpanded = expanded;
    d.sortOrder = static_cast<std::int64_t>(docs->size());
    docs->push_back(d);
  };
  add("root", std::nullopt, true);
  add("chapter", "root", false);
  add("scene", "chapter", false);
  add("closed", std::nullopt, true, false);
  add("hidden", "closed", false);
  const binder::DocumentTree tree = binder::buildDocumentTree(docs);
  const auto rows = binder::visibleBinderRows(tree);
  std::vector<std::pair<std::string, int>> shown;
  for (const auto& row : rows) shown.emplace_back(row.document().id, row.depth);
  // The depth counts the parents above a row, so scene, under chapter and root, has 2. The
  // collapsed folder has a row itself, but hidden does not.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{"root", 0}, {"chapter", 1}, {"scene", 2}, {"closed", 0}}));
  // blockEnd is the index of the last row in the block, that row included: chapter is row 1 and
  // its only child is row 2.
  EXPECT_EQ(rows[1].blockEnd, 2);
  // The rows are the ones the binder's focus walks.
  std::vector<std::string> walked;
  for (const auto* d : binder::flattenVisibleDocuments(tree)) walked.push_back(d->id);
  EXPECT_EQ(walked, (std::vector<std::string>{"root", "chapter", "scene", "closed"}));
}

TEST(BinderRowsTest, MetadataLineAndTheBindersOwnLabelColours) {
  auto docs = std::make_shared<binder::DocumentList>();
  binder::DocumentEntity scene;
  scene.id = "s";
  scene.documentType = binder::DocumentType::scene;
  scene.wordCount = 120;
  // The section type takes the place of the document type in the line: this scene reads
  // "Prologue", not "Scene".
  scene.metadata = Json{{"sectionType", "prologue"}};
  docs->push_back(scene);
  const binder::DocumentTree tree = binder::buildDocumentTree(docs);
  const auto rows = binder::visibleBinderRows(tree);
  EXPECT_EQ(binder::rowMetadataLine(rows.front()), QString::fromUtf8("Prologue \u00B7 120 words"));

  // The binder's own labels still draw a bar.
  const ColorScheme light = AppTheme::sepiaTheme().colorScheme;
  EXPECT_TRUE(colorFromLabel(std::string("teal"), light).has_value());
  EXPECT_TRUE(colorFromLabel(std::string("amber"), light).has_value());
}

TEST(BinderAddDialogsTest, TypesTitlesAndMetadata) {
  using binder::DocumentType;
  using binder::FolderType;
  // Without a folder type all eight types are on offer and chapter is chosen beforehand. A folder
  // type narrows the offer, to three for a manuscript and one for lore, and the title then names a
  // type.
  const auto novelHeader = binder::addDocumentChoices(std::nullopt, ProjectType::novel);
  EXPECT_EQ(novelHeader.title, "Add Document");
  EXPECT_EQ(novelHeader.offered.size(), 8u);
  EXPECT_EQ(novelHeader.chosen, DocumentType::chapter);
  const auto manuscript = binder::addDocumentChoices(FolderType::manuscript, ProjectType::novel);
  EXPECT_EQ(manuscript.offered, (std::vector<DocumentType>{DocumentType::chapter, DocumentType::beat, DocumentType::note}));
  EXPECT_EQ(manuscript.title, "Add Chapter");
  const auto lore = binder::addDocumentChoices(FolderType::lore, ProjectType::novel);
  EXPECT_EQ(lore.offered, (std::vector<DocumentType>{DocumentType::note}));
  EXPECT_EQ(lore.title, "Add Note");
  // Metadata comes with a scene in a stage play, but not with a note there or with a chapter in a
  // prose project. Having none is nullopt, not an empty object.
  EXPECT_EQ(binder::newDocumentMetadata(DocumentType::scene, WritingLayoutType::stagePlay),
            std::optional<Json>(Json{{"layoutPresetId", "stage_play"}}));
  EXPECT_EQ(binder::newDocumentMetadata(DocumentType::note, WritingLayoutType::stagePlay), std::nullopt);
  EXPECT_EQ(binder::newDocumentMetadata(DocumentType::chapter, WritingLayoutType::prose), std::nullopt);

  std::vector<binder::CreateDocumentEvent> created;
  binder::AddDocumentDialog dialog({"p", std::nullopt, std::nullopt, ProjectType::novel, WritingLayoutType::prose, {}},
                                   AppTheme::sepiaTheme());
  QObject::connect(&dialog, &binder::AddDocumentDialog::created,
                   [&](const binder::CreateDocumentEvent& e) { created.push_back(e); });
  dialog.submit();
  EXPECT_TRUE(created.empty());
  // An empty title sends nothing, but two spaces are accepted and arrive untrimmed: the dialog
  // tests for empty, not for blank.
  dialog.titleField()->setText("  ");
  dialog.submit();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].title, "  ");

  std::vector<binder::CreateDocumentEvent> folders;
  binder::AddFolderDialog folder({"p", std::string("chars"), FolderType::characters, ProjectType::novel,
                                  WritingLayoutType::prose, {}},
                                 AppTheme::sepiaTheme());
  QObject::connect(&folder, &binder::AddFolderDialog::created,
                   [&](const binder::CreateDocumentEvent& e) { folders.push_back(e); });
  folder.nameField()->setText("Villains");
  folder.submit();
  ASSERT_EQ(folders.size(), 1u);
  // No type was chosen for the new folder: it takes that of the folder it is made in, and the
  // event carries it as text.
  EXPECT_EQ(folders[0].folderType, std::optional<std::string>("characters"));
  EXPECT_TRUE(folders[0].isFolder);
  EXPECT_EQ(folders[0].parentId, std::optional<std::string>("chars"));
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*BinderScreenshots*'.
// Writes docs/screenshots/binder-light.png and binder-dark.png.
TEST_F(BinderPanelTest, DISABLED_BinderScreenshots) {
  const std::string p = emptyProject();
  // add stores the id as the title, so the readable titles are written in a second step.
  const auto titled = [&](const std::string& id, const std::string& title) {
    DocumentsTableCompanion c;
    c.title = title;
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(id, c).ok());
  };
  add(p, {"ms", std::nullopt, 0, true, 0, "folder", std::nullopt, "draft", true, "manuscript"});
  add(p, {"pro", "ms", 0, false, 850, "chapter", R"({"sectionType":"prologue"})"});
  // ch1 is expanded and ch2 further down is collapsed, so the picture has both kinds of folder and
  // s3 stays hidden.
  add(p, {"ch1", "ms", 1, true, 0, "folder", std::nullopt, "draft", true});
  add(p, {"s1", "ch1", 0, false, 1240, "scene", std::nullopt, "revised"});
  add(p, {"s2", "ch1", 1, false, 980, "scene", std::nullopt, "final"});
  add(p, {"ch2", "ms", 2, true, 0, "folder", std::nullopt, "draft", false});
  add(p, {"s3", "ch2", 0, false, 400, "scene"});
  add(p, {"chars", std::nullopt, 1, true, 0, "folder", std::nullopt, "draft", true, "characters"});
  add(p, {"mara", "chars", 0, false, 120, "character"});
  add(p, {"notes", std::nullopt, 2, true, 0, "folder", std::nullopt, "draft", true, "notes"});
  add(p, {"n1", "notes", 0, false, 60, "note"});
  add(p, {"research", std::nullopt, 3, true, 0, "folder", std::nullopt, "draft", true, "research"});
  for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{
           {"ms", "Manuscript"}, {"pro", "Prologue"}, {"ch1", "Chapter 1: The Harbour"}, {"s1", "Arrival"},
           {"s2", "The Lighthouse Keeper"}, {"ch2", "Chapter 2: Low Tide"}, {"s3", "Nets"}, {"chars", "Characters"},
           {"mara", "Mara Vell"}, {"notes", "Notes"}, {"n1", "Tide tables"}, {"research", "Research"}}) {
    titled(id, title);
  }
  for (const auto& [id, label] : {std::pair{"s1", "teal"}, std::pair{"pro", "amber"}}) {
    DocumentsTableCompanion c;
    c.colorLabel = std::string(label);
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(id, c).ok());
  }
  // The path goes up from the assets directory of the source tree, so the pictures land in the
  // sources whatever the working directory is.
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  for (const auto& [name, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    applyTheme(*qApp, theme);
    // Moves the pointer far away, so that no row is drawn as hovered.
    QCursor::setPos(3000, 3000);
    openWrite(QString::fromStdString("/app/project/" + p + "/editor/document/s1"));
    // The focus goes to mara while s1 is the open document, so the picture shows the two kinds of
    // highlight on different rows.
    ProjectShellScope::of(tree())->binderBloc().add(binder::FocusDocumentEvent(std::string("mara")));
    // A fixed wait before the grab, as no state is checked here that would tell when the drawing
    // has come to rest.
    QTest::qWait(400);
    // Not fatal, so that a failed light picture does not keep the dark one from being made.
    EXPECT_TRUE(window->grab().save(QDir(docs).filePath(QStringLiteral("binder-%1.png").arg(QLatin1String(name)))));
  }
}

}  // namespace
}  // namespace tellwick::projects::testing

// The menu without the screen: which panels wait for a document, that a
// flag changes only its own panel, which entries wait for a loaded document,
// and when a panel's entry opens the sheet instead of flipping its flag.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/editor_screen_hooks.h"

namespace tellwick::editor {
namespace {

// Covers the MenuController from its panel flags, through the entries chosen by id, to the focus
// handed back afterwards. The flags live in the controller, and applyTo() copies them into the
// inputs of the panels or of the app bar. Entries go through handleMenuAction(), which reaches the
// screen only by hooks and Inputs callbacks; MenuEntriesFixture replaces these with counters kept
// by name. The flag tests need no parts at all, while the focus test needs real widgets and a
// running event loop.
TEST(MenuControllerTest, DocumentPanelsWaitForADocumentAndKeepTheirFlags) {
  MenuController menu;
  for (int i = 0; i < kEditorPanelCount; ++i) EXPECT_FALSE(menu.isPanelOpen(EditorPanel(i)));
  // Every panel starts closed, so one flip each opens them all and gives the loops below a known
  // start.
  for (int i = 0; i < kEditorPanelCount; ++i) menu.flipPanel(EditorPanel(i));
  // These four are held back by applyTo() while there is no document.
  const auto followsDocument = [](EditorPanel panel) {
    return panel == EditorPanel::crossReferences || panel == EditorPanel::bookmarks ||
           panel == EditorPanel::sceneNavigator || panel == EditorPanel::dialogueStats;
  };
  // The same menu is applied twice. Without a document the four are missing from inputs.shown
  // while isPanelOpen() still says true, so only the copy is masked and the second pass shows them
  // again without another flip.
  for (const bool document : {false, true}) {
    SCOPED_TRACE(document ? "with a document" : "without a document");
    EditorPanelsInputs inputs;
    menu.applyTo(inputs, document);
    for (int i = 0; i < kEditorPanelCount; ++i) {
      const auto panel = EditorPanel(i);
      EXPECT_EQ(inputs.shown[std::size_t(i)], document || !followsDocument(panel)) << i;
      EXPECT_TRUE(menu.isPanelOpen(panel)) << i;
    }
  }
  // On an open panel, setting false and flipping come to the same. All the others must stay open,
  // which shows that neither call touches a neighbour's flag.
  menu.setPanelOpen(EditorPanel::comments, false);
  menu.flipPanel(EditorPanel::bookmarks);
  for (int i = 0; i < kEditorPanelCount; ++i) {
    const auto panel = EditorPanel(i);
    EXPECT_EQ(menu.isPanelOpen(panel), panel != EditorPanel::comments && panel != EditorPanel::bookmarks) << i;
  }
}

TEST(MenuControllerTest, ActionsWithoutTheirPartAreAbsent) {
  const MenuController::ActionPart parts[] = {{"find", true}, {"tts", false}, {"share", false}, {"grammar", true}};
  // A part marked false counts as absent, so of these four only "tts" and "share" come back.
  EXPECT_EQ(MenuController::absentActions(parts), (QSet<QString>{QStringLiteral("tts"), QStringLiteral("share")}));
  EXPECT_TRUE(MenuController::absentActions({}).isEmpty());
}

TEST(MenuControllerTest, TheAppBarShowsEachPanelsOwnFlagThePreviewAndTheScreensFacts) {
  // Each panel the bar marks, with the bar's field for it.
  const std::pair<EditorPanel, bool EditorAppBarInputs::*> marked[] = {
      {EditorPanel::annotations, &EditorAppBarInputs::showAnnotationsPanel},
      {EditorPanel::comments, &EditorAppBarInputs::showComments},
      {EditorPanel::scratchpad, &EditorAppBarInputs::showScratchpad},
      {EditorPanel::crossReferences, &EditorAppBarInputs::showCrossReferences},
      {EditorPanel::bookmarks, &EditorAppBarInputs::showBookmarks},
      {EditorPanel::sceneNavigator, &EditorAppBarInputs::showSceneNavigator},
      {EditorPanel::dialogueStats, &EditorAppBarInputs::showDialogueStats},
      {EditorPanel::styleAnalysis, &EditorAppBarInputs::showStyleAnalysis},
      {EditorPanel::aiChat, &EditorAppBarInputs::showAiChat},
  };
  // One panel is opened in a fresh menu and then all the bar's fields are read, so a field tied to
  // the wrong panel fails twice: once for being off and once for another being on. The bar takes
  // the plain flag: cross references shows as open here, although the panel inputs would hide it
  // without a document.
  for (const auto& [open, field] : marked) {
    SCOPED_TRACE(int(open));
    MenuController menu;
    menu.setPanelOpen(open, true);
    EditorAppBarInputs in;
    menu.applyTo(in, {});
    for (const auto& [panel, other] : marked) EXPECT_EQ(in.*other, panel == open) << int(panel);
    EXPECT_FALSE(in.isBionicPreview);
  }
  MenuController menu;
  EXPECT_FALSE(menu.isBionicPreview());
  menu.setBionicPreview(true);
  // Each row turns on a single fact, so two facts swapped on their way to the bar would show. The
  // preview is not among them; it comes from the menu's own state and stays on in all three rows.
  const MenuController::AppBarFacts facts[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  for (const MenuController::AppBarFacts& f : facts) {
    EditorAppBarInputs in;
    menu.applyTo(in, f);
    EXPECT_EQ(in.isSplitView, f.splitView);
    EXPECT_EQ(in.isAiConfigured, f.aiConfigured);
    EXPECT_EQ(in.isReadThrough, f.readThrough);
    EXPECT_TRUE(in.isBionicPreview);
  }
}

// The entries with the screen's parts stubbed: each part counts its calls.
struct MenuEntriesFixture {
  // The menu keeps a pointer to these hooks. It is the last member, so it is destroyed before
  // them, and a hook set after construction is still seen.
  EditorScreenHooks hooks;
  editing::EditorLoaded loadedDocument;
  bool loaded = false, document = false, compact = false;
  // Reading a name that was never counted adds it with 0, so a test can expect 0 without setting
  // it up first.
  std::map<std::string, int> calls;
  std::optional<projects::WritingLayoutType> layout;
  std::unique_ptr<MenuController> menu;

  // The lambda keeps the bare pointer and the fixture's address, so pass string literals and do
  // not copy or move the fixture.
  std::function<void()> count(const char* name) {
    return [this, name] { ++calls[name]; };
  }
  MenuEntriesFixture() {
    hooks.showEditPropertiesDialog = count("properties");
    hooks.showSnapshotDialog = count("snapshots");
    hooks.toggleCoEditing = count("coEditing");
    hooks.showAddCommentDialog = count("addComment");
    hooks.showManageStylesDialog = count("styles");
    hooks.collapseQuickInsertButton = count("collapse");
    hooks.panelContent = [this](EditorPanel, std::function<void()>) -> QWidget* {
      ++calls["content"];
      return nullptr;
    };
    hooks.bionicPreviewChanged = [this](bool on) { ++calls[on ? "bionicOn" : "bionicOff"]; };
    // The arguments are checked as well as counted: the review must get the text and the id of the
    // loaded document.
    hooks.startSoloReview = [this](const std::string& content, const std::string& id) {
      EXPECT_EQ(content, "text");
      EXPECT_EQ(id, "d1");
      ++calls["review"];
    };
    loadedDocument.currentContent = "text";
    loadedDocument.document.id = "d1";
    // The lambdas read loaded, document and compact when they are called, so a test can change
    // these after the menu is built.
    menu = std::make_unique<MenuController>(MenuController::Inputs{
        .hooks = &hooks,
        .loaded = [this]() -> const editing::EditorLoaded* { return loaded ? &loadedDocument : nullptr; },
        .documentOpen = [this] { return document; },
        .compact = [this] { return compact; },
        .showPanelSheet =
            [this](const MenuController::SheetBuilder& builder) {
              ++calls["sheet"];
              // The builder runs at once with a close function that does nothing, so building the
              // sheet's content shows up under "content".
              builder([] {});
            },
        .panelsChanged = count("panels"),
        .appBarChanged = count("appBar"),
        .toggleFocusMode = count("focus"),
        .openCompile = count("compile"),
        .setWritingLayout = [this](projects::WritingLayoutType type) { layout = type; },
    });
  }
};

TEST(MenuControllerTest, DocumentEntriesWaitForTheLoadedDocument) {
  const std::pair<const char*, const char*> entries[] = {
      {"edit_properties", "properties"}, {"snapshots", "snapshots"}, {"co_editing", "coEditing"},
      {"solo_review", "review"},         {"named_styles", "styles"},
  };
  // Each entry is chosen twice on one fixture, before and after loading. The count goes from 0 to
  // exactly 1, so the early choice is dropped and not kept for later.
  for (const auto& [id, part] : entries) {
    SCOPED_TRACE(id);
    MenuEntriesFixture f;
    f.menu->handleMenuAction(QString::fromLatin1(id));
    EXPECT_EQ(f.calls[part], 0);
    f.loaded = true;
    f.menu->handleMenuAction(QString::fromLatin1(id));
    EXPECT_EQ(f.calls[part], 1);
  }
  // Named styles also folds the quick-insert button, only once loaded.
  MenuEntriesFixture f;
  f.menu->handleMenuAction(QStringLiteral("named_styles"));
  EXPECT_EQ(f.calls["collapse"], 0);
  f.loaded = true;
  f.menu->handleMenuAction(QStringLiteral("named_styles"));
  EXPECT_EQ(f.calls["collapse"], 1);
  // A session still connecting keeps co-editing as it is.
  f.hooks.isCoEditingConnecting = [] { return true; };
  // The document is still loaded from the step above, so only the connecting session can be what
  // holds this entry back.
  f.menu->handleMenuAction(QStringLiteral("co_editing"));
  EXPECT_EQ(f.calls["coEditing"], 0);
}

TEST(MenuControllerTest, PanelEntriesFlipBesideThePageOrOpenTheSheetOnCompactWindows) {
  struct Case {
    const char* name;
    const char* id;
    EditorPanel panel;
    bool document, compact;
    bool flipped, sheet;
  };
  // The last two columns are what is expected: the flag flipped, or the sheet opened, never both.
  // Cross references does neither without a document, at either width. Bookmarks flips even
  // without one, although applyTo() would not show the panel until a document is there.
  const Case cases[] = {
      {"comments, wide", "comments", EditorPanel::comments, false, false, true, false},
      {"comments, compact", "comments", EditorPanel::comments, false, true, false, true},
      {"cross references without a document", "cross_ref", EditorPanel::crossReferences, false, false, false, false},
      {"cross references, compact, no document", "cross_ref", EditorPanel::crossReferences, false, true, false, false},
      {"cross references with a document", "cross_ref", EditorPanel::crossReferences, true, false, true, false},
      {"bookmarks without a document", "bookmarks", EditorPanel::bookmarks, false, false, true, false},
      {"scene navigator, compact, a document", "scene_nav", EditorPanel::sceneNavigator, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuEntriesFixture f;
    f.document = c.document;
    f.compact = c.compact;
    f.menu->handleMenuAction(QString::fromLatin1(c.id));
    EXPECT_EQ(f.menu->isPanelOpen(c.panel), c.flipped);
    // A flip reports one panel change. The sheet leaves the flag alone and reports none, so a
    // compact window does not later find the panel open beside the page.
    EXPECT_EQ(f.calls["panels"], c.flipped ? 1 : 0);
    EXPECT_EQ(f.calls["sheet"], c.sheet ? 1 : 0);
    EXPECT_EQ(f.calls["content"], c.sheet ? 1 : 0);
  }
}

TEST(MenuControllerTest, TheScreensOwnEntriesReachTheirParts) {
  MenuEntriesFixture f;
  // Two choices switch the preview on and off again. Each calls the hook with the new value and
  // refreshes the app bar, hence one "bionicOn", one "bionicOff" and two "appBar".
  f.menu->handleMenuAction(QStringLiteral("bionic_preview"));
  EXPECT_TRUE(f.menu->isBionicPreview());
  f.menu->handleMenuAction(QStringLiteral("bionic_preview"));
  EXPECT_FALSE(f.menu->isBionicPreview());
  EXPECT_EQ(f.calls["bionicOn"], 1);
  EXPECT_EQ(f.calls["bionicOff"], 1);
  EXPECT_EQ(f.calls["appBar"], 2);
  f.menu->handleMenuAction(QStringLiteral("writing_mode_screenplay"));
  EXPECT_EQ(f.layout, projects::WritingLayoutType::screenplay);
  // Both ids lead to the same place, so the compile count ends at 2.
  f.menu->handleMenuAction(QStringLiteral("export_nav"));
  f.menu->handleMenuAction(QStringLiteral("export"));
  EXPECT_EQ(f.calls["compile"], 2);
  f.menu->handleMenuAction(QStringLiteral("focus_mode"));
  EXPECT_EQ(f.calls["focus"], 1);
  // Unknown ids and entries whose part is unset do nothing.
  f.menu->handleMenuAction(QStringLiteral("no_such_entry"));
  f.menu->handleMenuAction(QStringLiteral("share"));
  f.menu->handleMenuAction(QStringLiteral("split_view"));
  // Without any part: no document, so only the panels that wait for none flip.
  MenuController bare;
  // With no documentOpen callback set, the menu has to take it that no document is open.
  bare.handleMenuAction(QStringLiteral("cross_ref"));
  bare.handleMenuAction(QStringLiteral("comments"));
  bare.handleMenuAction(QStringLiteral("edit_properties"));
  // There is no host, view or focusText here either, and the call has to cope with that.
  bare.returnFocusAfterMenuAction();
  EXPECT_FALSE(bare.isPanelOpen(EditorPanel::crossReferences));
  EXPECT_TRUE(bare.isPanelOpen(EditorPanel::comments));
}

TEST(MenuControllerTest, TheTextTakesTheKeysAfterAnActionUnlessTheyAreInTheView) {
  QWidget host;
  // The view and the other widget are siblings and the inner one sits in the view, which gives
  // focus a place inside the view and one outside it. The host owns all three.
  auto* view = new QWidget(&host);
  auto* inside = new QWidget(view);
  auto* other = new QWidget(&host);
  for (QWidget* w : {view, inside, other}) w->setFocusPolicy(Qt::StrongFocus);
  host.show();
  int focuses = 0;
  MenuController menu(MenuController::Inputs{
      .host = &host, .view = [view] { return view; }, .focusText = [&focuses] { ++focuses; }});
  // Lets queued work run before the counter is read, so a focus call made late is counted too,
  // also where none is expected.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  // Qt gives a widget the focus only within the active window, so without this the setFocus()
  // calls below would not take hold.
  QApplication::setActiveWindow(&host);
  other->setFocus();
  menu.returnFocusAfterMenuAction();
  settle();
  EXPECT_EQ(focuses, 1);
  // The keys already in the view stay where they are.
  inside->setFocus();
  // If the focus had not moved into the view, the unchanged count below would say nothing about
  // this case.
  ASSERT_EQ(QApplication::focusWidget(), inside);
  menu.returnFocusAfterMenuAction();
  settle();
  EXPECT_EQ(focuses, 1);
  // A hidden view takes nothing.
  other->setFocus();
  // The focus is outside the view again, as in the first case that raised the count to 1. Only the
  // hidden view differs, so it must be what keeps the count there.
  view->hide();
  menu.returnFocusAfterMenuAction();
  settle();
  EXPECT_EQ(focuses, 1);
}

}  // namespace
}  // namespace tellwick::editor

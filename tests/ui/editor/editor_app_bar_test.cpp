/*
 * Checks the editor's app bar against the inputs and the document handed to it. The callbacks
 * write to a shared call log, and fakes stand in for the find bar, co-editing, presence and
 * timers, so a test can change a neighbour's state and see when the bar notices. Most checks
 * follow the same path: setInputs, then setDocument, then read a widget or the menu entries, or
 * press something and compare the log. The later tests repeat that pair as a screen rebuild would,
 * and check that menus, the save indicator and the build counters are not disturbed by it.
 */
#include "features/editor/presentation/panels/editor_app_bar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/widgets/icon_button.h"
#include "features/collaboration/coediting_doubles.h"
#include "features/collaboration/presentation/widgets/presence_overlay.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using exporting::WritingLayoutType;

struct FakeFindBar : FindBarSource {
  bool open = false;
  bool isOpen() const override { return open; }
};

struct FakeCoEditing : CoEditingSource {
  CoEditingStatus value = CoEditingStatus::inactive;
  CoEditingStatus status() const override { return value; }
};

// Collects every callback as a line of text, in call order. The callbacks capture this, so the log
// has to outlive the bar; the tests declare it first for that reason. Repeated calls to inputs()
// share one find bar fake, so setting its flag reaches inputs already handed out.
struct AppBarCalls {
  QStringList calls;
  std::shared_ptr<FakeFindBar> find = std::make_shared<FakeFindBar>();
  EditorAppBarInputs inputs() {
    EditorAppBarInputs in;
    in.neighbours.findBar = find;
    in.onToggleBinder = [this] { calls << "toggle binder"; };
    in.onOpenBinderDrawer = [this] { calls << "drawer"; };
    in.onShowBinderSheet = [this] { calls << "binder sheet"; };
    in.onSave = [this] { calls << "save"; };
    // The argument is the find bar's present state, not the wanted one: true means it is open and
    // the press asks to close it.
    in.onToggleFindReplace = [this](bool open) { calls << (open ? "close find" : "open find"); };
    in.onToggleCrossReferences = [this] { calls << "cross refs"; };
    in.onShowCrossReferencesSheet = [this] { calls << "cross refs sheet"; };
    in.onMenuAction = [this](const QString& id) { calls << "menu " + id; };
    in.onEditProperties = [this] { calls << "properties"; };
    in.onShowDocumentSwitcher = [this] { calls << "switcher"; };
    return in;
  }
};

// Returns a pointer into the given vector, or null when the id is absent. The pointer is good only
// while that vector lives unchanged, so a caller that passes a temporary may test the result
// within the same expression but not keep it.
const EditorMenuEntry* entryFor(const std::vector<EditorMenuEntry>& entries, const QString& id) {
  for (const EditorMenuEntry& entry : entries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

TEST(EditorAppBarTest, ButtonsFollowTheLayoutAndTheDocument) {
  AppBarCalls log;
  EditorAppBar bar(AppTheme::lightTheme(), log.inputs());
  EXPECT_EQ(bar.titleLabel()->text(), "Editor");
  EXPECT_FALSE(bar.saveButton()->isEnabled());
  EXPECT_EQ(bar.binderButton()->toolTip(), "Hide Binder");
  EXPECT_TRUE(bar.crossReferenceButton()->isHidden()) << "no document id";
  bar.binderButton()->click();

  // Wide, loaded: the chip opens the switcher, a right press the properties.
  EditorAppBarInputs wide = log.inputs();
  wide.documentId = "d1";
  bar.setInputs(wide);
  bar.setDocument(EditorAppBarDocument{.title = "Ch 1", .hasUnsavedChanges = true, .saveStatus = SaveStatus::unsaved});
  EXPECT_EQ(bar.titleLabel()->text(), "Ch 1");
  EXPECT_EQ(bar.saveIndicator()->text(), "Unsaved");
  QTest::mouseClick(bar.titleArea(), Qt::LeftButton);
  QTest::mouseClick(bar.titleArea(), Qt::RightButton);
  bar.saveButton()->click();
  bar.findButton()->click();
  log.find->open = true;
  // The fake does not announce its change; the inputs are handed over again before the press that
  // must report "close find".
  bar.setInputs(wide);
  bar.findButton()->click();
  bar.crossReferenceButton()->click();
  bar.aiButton()->click();
  EXPECT_EQ(bar.aiButton()->toolTip(), "AI Chat (not configured)");

  // Compact: the drawer, the binder sheet from the title, no AI button, the cross-references in a sheet.
  EditorAppBarInputs compact = wide;
  compact.isCompactLayout = true;
  // From here the same buttons take other routes: the binder button opens the drawer instead of
  // toggling, the title opens the binder sheet instead of the switcher, and the cross-references
  // go to their sheet.
  bar.setInputs(compact);
  EXPECT_EQ(bar.binderButton()->toolTip(), "Open Binder");
  EXPECT_TRUE(bar.aiButton()->isHidden());
  bar.binderButton()->click();
  QTest::mouseClick(bar.titleArea(), Qt::LeftButton);
  bar.crossReferenceButton()->click();
  bar.setDocument(EditorAppBarDocument{.title = "Ch 1", .saveStatus = SaveStatus::error});
  // A click without a position goes to the widget's centre, so the indicator first gets the size
  // its error text needs. Pressing it in the error state asks for a save, which is the last entry
  // in the log.
  bar.saveIndicator()->resize(bar.saveIndicator()->sizeHint());
  QTest::mouseClick(bar.saveIndicator(), Qt::LeftButton);
  // One comparison covers the whole sequence, so a callback that fires twice or in the wrong order
  // fails here as well as a missing one.
  EXPECT_EQ(log.calls, QStringList({"toggle binder", "switcher", "properties", "save", "open find", "close find",
                                    "cross refs", "menu ai_chat", "drawer", "binder sheet", "cross refs sheet",
                                    "save"}));
}

TEST(EditorAppBarTest, MenuEntriesFollowTheirConditions) {
  AppBarCalls log;
  EditorAppBar bar(AppTheme::lightTheme(), log.inputs());
  struct Case {
    const char* name;
    bool loaded;
    std::optional<std::string> documentId;
    WritingLayoutType layout;
    std::optional<projects::ProjectType> type;
    QStringList present;
    QStringList absent;
    std::vector<std::pair<const char*, const char*>> labels{};
  };
  // Each row varies what the conditions read: a loaded document, its id, the layout and the
  // project type. The second row separates the first two: with a document but no id,
  // edit_properties and writing_mode_prose appear, while cross_ref and scene_nav stay out, as do
  // scene_numbers and dialogue_stats in spite of the screenplay layout.
  const std::vector<Case> cases = {
      {"nothing open", false, std::nullopt, WritingLayoutType::prose, std::nullopt,
       {"help", "split_view", "focus_mode", "comments", "export_nav", "ai_chat", "grammar", "reading_guide"},
       {"read_through", "revision_mode", "add_comment", "edit_properties", "cross_ref", "scene_nav", "dialogue_stats",
        "scene_numbers", "writing_mode_prose", "export_ymra", "tts", "co_editing", "style_analysis"}},
      {"a route without a document id", true, std::nullopt, WritingLayoutType::screenplay, std::nullopt,
       {"edit_properties", "writing_mode_prose"}, {"cross_ref", "scene_nav", "dialogue_stats", "scene_numbers"}},
      {"prose document", true, "d1", WritingLayoutType::prose, projects::ProjectType::general,
       {"cross_ref", "scene_nav", "edit_properties", "snapshots", "writing_mode_screenplay", "smart_type_prose"},
       {"scene_numbers", "dialogue_stats", "export_ymra", "edit_stat_block"},
       {{"scene_nav", "Document Navigator"}, {"ai_chat", "AI Chat (not configured)"}, {"comments", "Comments"}}},
      {"screenplay of a module", true, "d1", WritingLayoutType::screenplay, projects::ProjectType::ttrpgModule,
       {"scene_numbers", "dialogue_stats", "export_ymra", "edit_stat_block"}, {},
       {{"scene_nav", "Scene Navigator"}, {"export_ymra", "Export YMRA"}, {"edit_stat_block", "Edit Stat Block"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorAppBarInputs in = log.inputs();
    in.documentId = c.documentId;
    in.writingLayoutType = c.layout;
    in.projectType = c.type;
    bar.setInputs(in);
    // One bar serves all cases, so both the inputs and the document are replaced each time, and
    // nothing of the previous case may show in the entries.
    bar.setDocument(c.loaded ? std::optional(EditorAppBarDocument{.title = "Ch 1"}) : std::nullopt);
    const auto entries = bar.menuEntries();
    for (const QString& id : c.present) EXPECT_TRUE(entryFor(entries, id)) << id.toStdString();
    for (const QString& id : c.absent) EXPECT_FALSE(entryFor(entries, id)) << id.toStdString();
    for (const auto& [id, label] : c.labels) {
      // Must stop the test on null, because the next line reads through the pointer.
      ASSERT_TRUE(entryFor(entries, id)) << id;
      EXPECT_EQ(entryFor(entries, id)->label, label);
    }
  }

  // Read-through that is on stays reachable without a document.
  EditorAppBarInputs reading = log.inputs();
  reading.isReadThrough = true;
  bar.setInputs(reading);
  bar.setDocument(std::nullopt);
  EXPECT_TRUE(entryFor(bar.menuEntries(), "read_through"));

  // Sections open with a caption row that cannot be chosen, after a divider.
  QStringList captions;
  const auto entries = bar.menuEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind != EditorMenuEntry::Kind::caption) continue;
    captions << entries[i].label;
    EXPECT_FALSE(entries[i].enabled);
    // The index is unsigned, so a caption in row 0 would make i - 1 wrap round; the assertion ends
    // the test before that read.
    ASSERT_GT(i, 0u);
    EXPECT_EQ(entries[i - 1].kind, EditorMenuEntry::Kind::divider);
  }
  EXPECT_EQ(captions, QStringList({"Views & Modes", "Panels", "Analysis", "Writing Tools", "Advanced"}));
}

TEST(EditorAppBarTest, MarksCountsAndTheNeighboursStates) {
  AppBarCalls log;
  auto coEditing = std::make_shared<FakeCoEditing>();
  EditorAppBarInputs in = log.inputs();
  in.documentId = "d1";
  in.showComments = true;
  in.pinnedActionIds = {"comments", "split_view", "export_nav"};
  // The count reaches the label as "Comments (3)". The menu test above sets no such callback and
  // expects plain "Comments".
  in.unresolvedCommentCount = [] { return 3; };
  in.neighbours.coEditing = coEditing;
  EditorAppBar bar(AppTheme::lightTheme(), in);
  bar.setDocument(EditorAppBarDocument{.title = "Ch 1"});

  // The pin and the check are independent: comments is pinned and shown, so it has both,
  // split_view is pinned but off, and writing_mode_prose is checked without being pinned.
  struct Marks {
    const char* id;
    bool pin, check;
  };
  // Pinned and on: the pin, then the check; a "check" entry never shows the pin.
  const Marks marks[] = {{"comments", true, true},   {"split_view", true, false}, {"export_nav", true, false},
                         {"bookmarks", false, false}, {"writing_mode_prose", false, true},
                         {"writing_mode_screenplay", false, false}, {"help", false, false}};
  auto entries = bar.menuEntries();
  for (const Marks& m : marks) {
    SCOPED_TRACE(m.id);
    const EditorMenuEntry* entry = entryFor(entries, m.id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->pinMark, m.pin);
    EXPECT_EQ(entry->checkMark, m.check);
  }
  EXPECT_EQ(entryFor(entries, "comments")->label, "Comments (3)");
  EXPECT_EQ(entryFor(entries, "comments")->icon, "comment");

  struct CoCase {
    CoEditingStatus status;
    const char* label;
    bool spinner, enabled, check;
  };
  const CoCase co[] = {{CoEditingStatus::inactive, "Co-Editing", false, true, false},
                       {CoEditingStatus::connecting, "Co-Editing", true, false, false},
                       {CoEditingStatus::active, "Leave Co-Editing", false, true, true}};
  for (const CoCase& c : co) {
    SCOPED_TRACE(c.label);
    // No setInputs follows the change, so menuEntries() has to ask the source again on each call.
    // The entry is looked up afresh too, since assigning entries invalidates the pointer from the
    // previous round.
    coEditing->value = c.status;
    entries = bar.menuEntries();
    const EditorMenuEntry* entry = entryFor(entries, "co_editing");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->label, c.label);
    EXPECT_EQ(entry->spinner, c.spinner);
    EXPECT_EQ(entry->enabled, c.enabled);
    EXPECT_EQ(entry->checkMark, c.check);
  }
}

TEST(EditorAppBarTest, TheOtherWritersShowBeforeTheButtonsWhileTheyArePresent) {
  using collaboration::CollaboratorPresence;
  AppBarCalls log;
  auto presence = std::make_shared<collaboration::PresenceDouble>();
  // Presence set before the bar exists: the bar must read the present writers when it starts to
  // follow the holder, not just wait for the next change.
  presence->present({{"u2", "Ben"}});  // there before the bar follows the holder
  EditorAppBarInputs in = log.inputs();
  in.presence = presence;
  QWidget window;
  window.resize(1000, 56);
  EditorAppBar bar(AppTheme::lightTheme(), in, nullptr, &window);
  bar.resize(1000, EditorAppBar::kHeight);
  window.show();
  collaboration::CollaboratorAvatars* avatars = bar.collaboratorAvatars();
  ASSERT_TRUE(avatars);
  // Geometry and visibility depend on the layout, which Qt updates later through posted events.
  // Activating it and running those events makes the checks that follow independent of timing.
  const auto settle = [&] {
    bar.layout()->activate();
    QCoreApplication::processEvents();
  };
  settle();
  EXPECT_TRUE(avatars->isVisible());
  EXPECT_EQ(avatars->width(), 28 + 4);

  // A second writer joins; the same writer from a second window and an entry without a user add nobody.
  presence->present({{"u2", "Ben"}, {"u3", "Cara"}, {"u2", "Ben"}, {"", "Nobody"}});
  settle();
  // Each writer shown adds 28 plus 4, so one gives 32 and two give 64. The four entries give two
  // avatars, because the second u2 and the entry with the empty id are dropped.
  EXPECT_EQ(avatars->width(), 2 * 28 + 4 + 4);
  EXPECT_LT(avatars->geometry().right(), bar.findButton()->geometry().left()) << "before the buttons";

  // A rebuild of the bar with the same holder keeps following it.
  bar.setInputs(in);
  // The avatars pointer was taken before setInputs and is still used afterwards, so a rebuild has
  // to keep the widget as well as the link to the holder.
  presence->present({{"u3", "Cara"}});
  settle();
  EXPECT_EQ(avatars->width(), 28 + 4);

  // Everyone leaves: no avatar, and no space taken.
  const int findLeft = bar.findButton()->geometry().left();
  presence->present({});
  settle();
  EXPECT_FALSE(avatars->isVisible());
  // Same as "not left of findLeft". That position was taken with one writer present, so the
  // buttons may stay or move right once the avatars are gone.
  EXPECT_GT(bar.findButton()->geometry().left(), findLeft - 1);

  // Another holder: the bar follows it alone, and the old one's writers never show.
  auto next = std::make_shared<collaboration::PresenceDouble>();
  in.presence = next;
  bar.setInputs(in);
  // The old holder is still alive and still announces changes; a link left over from before the
  // switch would bring the avatars back here.
  presence->present({{"u4", "Dee"}});
  settle();
  EXPECT_FALSE(avatars->isVisible());
  next->present({{"u5", "Eli"}});
  settle();
  EXPECT_TRUE(avatars->isVisible());

  // No holder: nobody, and the last holder is no longer heard.
  in.presence.reset();
  bar.setInputs(in);
  // No settle() here: dropping the holder must hide the avatars within setInputs itself.
  EXPECT_FALSE(avatars->isVisible());
  next->present({{"u6", "Fay"}});
  EXPECT_FALSE(avatars->isVisible());
}

TEST(EditorAppBarTest, TheMenuIsBuiltWhenItOpensAndCustomizeStaysWithTheBar) {
  AppBarCalls log;
  EditorAppBarInputs in = log.inputs();
  in.pinnedToolbar = std::make_shared<editing::PinnedToolbarCubit>(std::make_shared<InMemoryPreferenceStore>());
  QWidget window;
  window.resize(1000, 600);
  EditorAppBar bar(AppTheme::lightTheme(), in, nullptr, &window);
  QSignalSpy chosen(&bar, &EditorAppBar::menuActionChosen);
  // The menu has the bar as its parent as well as a unique_ptr as owner. That works because menu
  // is declared after bar and so is destroyed first, which also removes it from the bar's
  // children.
  std::unique_ptr<QMenu> menu(bar.buildMenu(&bar));
  const auto actionFor = [&](const QString& id) -> QAction* {
    for (QAction* action : menu->actions()) {
      if (action->data().toString() == id) return action;
    }
    return nullptr;
  };
  const int rows = int(menu->actions().size());

  // A rebuild while it is open leaves it as it was.
  in.showComments = true;
  in.documentId = "d1";
  bar.setInputs(in);
  // The row count was taken before the inputs changed. A menu that followed the bar while open
  // could shift rows under the pointer.
  EXPECT_EQ(int(menu->actions().size()), rows);
  EXPECT_EQ(actionFor("cross_ref"), nullptr);

  // The bar handles this entry itself: neither the signal nor onMenuAction fires, and the dialog
  // is found somewhere below the window.
  actionFor("customize_toolbar")->trigger();
  EXPECT_EQ(chosen.count(), 0);
  EXPECT_TRUE(log.calls.isEmpty());
  EXPECT_NE(window.findChild<editing::ToolbarCustomizationDialog*>(), nullptr);

  // An ordinary entry goes out both ways, once as the signal with the id as its first argument and
  // once through onMenuAction.
  actionFor("focus_mode")->trigger();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toString(), "focus_mode");
  EXPECT_EQ(log.calls, QStringList{"menu focus_mode"});
}

TEST(EditorAppBarTest, TheOpenMenuTakesArrowKeysEnterAndClicks) {
  AppBarCalls log;
  EditorAppBar bar(AppTheme::lightTheme(), log.inputs());
  bar.resize(1000, EditorAppBar::kHeight);
  bar.show();
  // Uses popup(), which returns at once, where exec() would block before any key could be sent.
  // The exposure check is an EXPECT because ASSERT macros need a function returning void, and this
  // lambda returns the menu, which the test deletes after use.
  const auto openMenu = [&] {
    QMenu* menu = bar.buildMenu(&bar);
    menu->popup(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    return menu;
  };
  QMenu* menu = openMenu();
  // The first Down highlights the first row that can be chosen and the second moves on by one, so
  // the order of the leading entries is checked too.
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Down);
  ASSERT_TRUE(menu->activeAction());
  EXPECT_EQ(menu->activeAction()->data().toString(), "keyboard_shortcuts");
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(log.calls, QStringList{"menu keyboard_shortcuts"});
  delete menu;

  menu = openMenu();
  QAction* split = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->data().toString() == "split_view") split = action;
  }
  ASSERT_TRUE(split);
  const QPoint at = menu->actionGeometry(split).center();
  // Moves the pointer onto the row first, so the menu has it as its active action when the press
  // and release arrive.
  QTest::mouseMove(menu, at);
  QTest::mouseClick(menu, Qt::LeftButton, {}, at);
  EXPECT_EQ(log.calls, QStringList({"menu keyboard_shortcuts", "menu split_view"}));
  delete menu;
}

TEST(EditorAppBarTest, TheSaveIndicatorKeepsItsStateAcrossRebuilds) {
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  AppBarCalls log;
  EditorAppBar bar(AppTheme::lightTheme(), log.inputs(), timers);
  // Keeps the two fields consistent: anything but saved counts as having unsaved changes.
  const auto document = [](SaveStatus status) {
    return EditorAppBarDocument{.title = "Ch 1", .hasUnsavedChanges = status != SaveStatus::saved, .saveStatus = status};
  };
  bar.setDocument(document(SaveStatus::unsaved));
  SaveIndicator* indicator = bar.saveIndicator();
  bar.setDocument(document(SaveStatus::saving));
  // Ten rebuilds with 100 passing after each, 1000 in all. The repeated status must neither end
  // "Saving..." nor replace the indicator, which is compared by pointer below.
  for (int i = 0; i < 10; ++i) {
    bar.setInputs(log.inputs());
    bar.setDocument(document(SaveStatus::saving));
    timers->advance(100);
  }
  EXPECT_EQ(bar.saveIndicator(), indicator);
  EXPECT_EQ(indicator->text(), "Saving...");
  bar.setDocument(document(SaveStatus::saved));
  // The bar sees saving turn to saved once and then the same status nine more times. No time
  // passes in between, so one full kSavedMarkMs afterwards has to clear the text.
  for (int i = 0; i < 10; ++i) {
    bar.setInputs(log.inputs());
    bar.setDocument(document(SaveStatus::saved));
  }
  EXPECT_EQ(indicator->text(), "Saved");
  timers->advance(SaveIndicator::kSavedMarkMs);
  EXPECT_EQ(indicator->text(), "");

  // A save that ends while no document is shown marks nothing on the next one.
  bar.setDocument(document(SaveStatus::saving));
  bar.setDocument(std::nullopt);
  bar.setDocument(document(SaveStatus::saved));
  // Saving followed directly by saved gave the "Saved" text above. With the missing document in
  // between, that step is not seen as one change, and the text stays empty.
  EXPECT_EQ(indicator->text(), "");
}

TEST(EditorAppBarTest, TitleAreaSaveAndFindButtonsUpdateOnlyWhenWhatTheyShowChanges) {
  AppBarCalls log;
  EditorAppBar bar(AppTheme::lightTheme(), log.inputs());
  const EditorAppBarDocument base{.title = "Ch 1", .hasUnsavedChanges = true, .saveStatus = SaveStatus::unsaved};
  // The build counts are the increases expected after the change is applied to the base document.
  // The find fields come last with defaults because a single case uses them.
  struct Case {
    const char* name;
    std::function<void(EditorAppBarDocument&)> change;  // unset: no document
    bool compact;
    int titleBuilds, saveBuilds;
    bool findOpen = false;
    int findBuilds = 0;
  };
  // The title area also carries the save status, so saving rebuilds it along with the save button.
  // An error message rebuilds the title area alone: the document still has unsaved changes and the
  // button looks the same.
  const Case cases[] = {
      {"the same document again", [](EditorAppBarDocument&) {}, false, 0, 0},
      {"focus mode, shown by neither", [](EditorAppBarDocument& d) { d.focusModeEnabled = true; }, false, 0, 0},
      {"another title", [](EditorAppBarDocument& d) { d.title = "Ch 2"; }, false, 1, 0},
      {"another type", [](EditorAppBarDocument& d) { d.type = binder::DocumentType::scene; }, false, 1, 0},
      {"saving", [](EditorAppBarDocument& d) { d.saveStatus = SaveStatus::saving; }, false, 1, 1},
      {"saved", [](EditorAppBarDocument& d) {
         d.hasUnsavedChanges = false;
         d.saveStatus = SaveStatus::saved;
       }, false, 1, 1},
      {"an error message", [](EditorAppBarDocument& d) {
         d.saveStatus = SaveStatus::error;
         d.saveErrorMessage = QStringLiteral("Disk full");
       }, false, 1, 0},
      {"a compact window", [](EditorAppBarDocument&) {}, true, 1, 0},
      {"no document", nullptr, false, 1, 1},
      {"the find bar opens", [](EditorAppBarDocument&) {}, false, 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the bar back to the base state before the counters are read, so the way back from the
    // previous case is not counted.
    log.find->open = false;
    bar.setInputs(log.inputs());
    bar.setDocument(base);
    const int title = bar.titleAreaBuilds();
    const int save = bar.saveButtonBuilds();
    const int find = bar.findButtonBuilds();
    // The new inputs carry the same find bar object as before, so comparing pointers would show no
    // difference; the bar has to compare the open state it last showed.
    log.find->open = c.findOpen;
    EditorAppBarInputs in = log.inputs();
    in.isCompactLayout = c.compact;
    std::optional<EditorAppBarDocument> next;
    if (c.change) {
      next = base;
      c.change(*next);
    }
    // Every rebuild of the screen hands both again.
    for (int i = 0; i < 3; ++i) {
      bar.setInputs(in);
      bar.setDocument(next);
    }
    // An expected 1 after three identical rounds means the first round rebuilt the part and the
    // other two left it alone.
    EXPECT_EQ(bar.titleAreaBuilds() - title, c.titleBuilds);
    EXPECT_EQ(bar.saveButtonBuilds() - save, c.saveBuilds);
    EXPECT_EQ(bar.findButtonBuilds() - find, c.findBuilds);
    EXPECT_EQ(bar.titleLabel()->text(), next ? next->title : QStringLiteral("Editor"));
    // Enabled follows the unsaved changes, not the status: in the saving case the flag is still
    // true, and the button stays enabled.
    EXPECT_EQ(bar.saveButton()->isEnabled(), next && next->hasUnsavedChanges);
  }
}

}  // namespace
}  // namespace tellwick::editor

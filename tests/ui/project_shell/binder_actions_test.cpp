/*
 * Exercises the binder panel from end to end: menus, dialogs, selection bar, trash, file drops,
 * special pages, web clips and heading outlines. A test usually acts through the panel or adds an
 * event to the bloc, waits until the loaded state or the database row shows the outcome, then
 * checks snack bars and widgets. Rows written straight to the database also reach the loaded
 * state, which insert() relies on. Closed dialogs linger until deferred deletions run, so tests
 * flush these before looking for the next dialog of the same type. Two disabled tests at the end
 * of the fixture work save pictures instead of checking behaviour.
 */
#include <QAbstractButton>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "binder_panel_fixture.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "features/binder/presentation/binder_selection_bar.h"
#include "features/binder/presentation/binder_book_pages.h"
#include "features/binder/presentation/folder_settings_dialog.h"
#include "features/binder/presentation/section_type_picker.h"
#include "features/research/presentation/research_drop.h"
#include "features/binder/presentation/trash_folder.h"
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QPainter>
#include "features/binder/presentation/binder_tree_list.h"
#include "platform/fonts/font_registry.h"
#include "core/theme/apply_theme.h"
#include <QFile>
#include "features/binder/presentation/document_icons.h"
#include <QComboBox>
#include "features/binder/domain/document_text_counts.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/elided_label.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/text/text_attribution.h"

namespace tellwick::projects::testing {
namespace {

class BinderActionsTest : public BinderPanelFixture {
 protected:
  // These flags are set in the constructor because the test framework calls SetUp() afterwards, so
  // they are in place when the base fixture builds the panel.
  BinderActionsTest() {
    withReadThrough = true;
    withTrash = true;
    withResearch = true;
  }
  // Writes the row directly, with the id doubling as the title, and waits until the binder has
  // picked it up. A null type or metadata leaves that column unset.
  void insert(const std::string& id, std::int64_t order, bool folder, const char* type, const char* metadata) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.sortOrder = order;
    c.isFolder = folder;
    if (type) c.documentType = std::string(type);
    if (metadata) c.metadata = std::string(metadata);
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument(id); }));
  }
  // Gives null when the binder has no item with this id. The rectangles are only places for the
  // menu to open at.
  QMenu* actions(const std::string& id) {
    return panel->showItemActionsMenu(id, QRect(10, 10, 20, 20), QRect(0, 10, 200, 40));
  }
  // Texts without what follows a tab.
  static std::vector<std::string> texts(const QMenu* menu) {
    std::vector<std::string> out;
    for (const QAction* a : menu->actions()) {
      // A separator becomes "-". An entry such as "Include In", a tab and "Ebook Only" becomes
      // "Include In", so expected lists do not depend on the current value.
      out.push_back(a->isSeparator() ? "-" : a->text().section(QLatin1Char('\t'), 0, 0).toStdString());
    }
    return out;
  }
  // The bar on screen with this text, if any.
  AppSnackBar* bar(const QString& text) const {
    for (AppSnackBar* b : host->findChildren<AppSnackBar*>()) {
      if (b->isVisible() && b->text() == text) return b;
    }
    return nullptr;
  }
  // Needs a loaded state before it answers true, so a binder that is still loading is not taken
  // for a successful deletion.
  bool gone(const std::string& id) const { return loaded() && loaded()->findDocument(id) == nullptr; }
  // Dereferences the result, so the row must exist. A row in the trash still counts, but for one
  // that may be deleted for good use row_or_none().
  database::DocumentEntry row(const std::string& id) {
    return *database::DocumentOperations(db()).getDocumentById(id).value();
  }
  std::optional<database::DocumentEntry> row_or_none(const std::string& id) {
    return database::DocumentOperations(db()).getDocumentById(id).value();
  }
  // Toggles each id on top of the current selection. Selecting d1 and then d2 therefore leaves
  // both selected, and naming a selected id again would drop it.
  void select(std::initializer_list<const char*> ids) {
    for (const char* id : ids) bloc->add(binder::ToggleDocumentSelectionEvent(id));
    settle();
  }
  // Compares the full text, including anything after a tab, so "Include In" with its value
  // appended is not found this way. Returns null when nothing matches.
  QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    return nullptr;
  }
  // Goes through the bloc, unlike insert(), so the rename counts as an edit that can come between
  // a deletion and its undo. Waiting for the title keeps successive renames from overlapping.
  void rename(const std::string& id, const std::string& to) {
    bloc->add(binder::RenameDocumentEvent(id, to));
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return title(id) == to; }));
  }
};

TEST_F(BinderActionsTest, TheDeletesUndoActsWhileThatDeletionIsNewest) {
  // The cases share one binder and run in order. The first restores d1, which lets the third
  // delete it again, while d2 stays deleted after the second.
  struct Case {
    const char* name;
    std::string id;
    int renamesBefore;
    bool changeBetween;
    bool restored;
  };
  for (const Case& c : {Case{"plain", "d1", 0, false, true}, Case{"another change between", "d2", 0, true, false},
                        Case{"after fifty earlier edits", "d1", 50, false, true}}) {
    SCOPED_TRACE(c.name);
    // Each rename uses a different title, "g1 0" up to "g1 49", so each wait in rename() is for a
    // real change.
    for (int i = 0; i < c.renamesBefore; ++i) rename("g1", "g1 " + std::to_string(i));
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument(c.id); }));
    panel->executeDeleteWithUndo(c.id);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return gone(c.id); }));
    // The message quotes the document's title, which for these items is the same as the id.
    AppSnackBar* offer = bar(QStringLiteral("\"%1\" moved to trash").arg(QString::fromStdString(c.id)));
    ASSERT_NE(offer, nullptr);
    ASSERT_NE(offer->actionButton(), nullptr);
    EXPECT_EQ(offer->actionButton()->text(), "Undo");
    // A newer change makes the offer stale. Undoing at that point would take back the rename
    // instead of the deletion, so the click must do nothing at all.
    if (c.changeBetween) rename("g1", "between");
    offer->actionButton()->click();
    // For the stale case there is no change to wait for, so pending work is run out before
    // checking that nothing happened.
    settle();
    if (c.restored) {
      EXPECT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument(c.id); }));
    } else {
      EXPECT_TRUE(gone(c.id));
      EXPECT_EQ(title("g1"), "between") << "the later change is not undone either";
    }
  }
}

TEST_F(BinderActionsTest, ASuggestedSectionTypeIsSetAndUndone) {
  SnackBarRecorder recorder;
  // Renaming to the name of a section type is what triggers the suggestion; nothing else in this
  // test asks for it.
  rename("d1", "Glossary");
  const QString offerText = QStringLiteral("This looks like a Glossary. Set as Glossary?");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bar(offerText) != nullptr; }));
  bar(offerText)->actionButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil(
      [&] { return loaded()->findDocument("d1")->sectionType() == std::optional<std::string>("glossary"); }));
  AppSnackBar* done = bar(QStringLiteral("Section type set to Glossary"));
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->level(), SnackBarLevel::success);
  // The success bar has its own action, which returns the document to having no section type
  // rather than to some default one.
  done->actionButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !loaded()->findDocument("d1")->sectionType(); }));
  // The state changes twice more after the rename, when the type is set and when it is undone, and
  // neither may bring the offer back.
  EXPECT_EQ(recorder.count(offerText), 1) << "one offer per rename";
  EXPECT_FALSE(loaded()->pendingSuggestion) << "the panel takes the offer off the state";
}

// The multi-select tip wraps in a narrow binder instead of ending in "…".
TEST_F(BinderActionsTest, TheSelectionTipShowsWholeAtEveryBinderWidth) {
  binder::BinderSelectionBar* strip = panel->selectionBar();
  for (const int width : {220, 280, 420}) {
    SCOPED_TRACE(width);
    panel->setGeometry(0, 0, width, 600);
    settle();
    QLabel* tip = strip->hintText();
    EXPECT_EQ(tip->text(), "Tip: Ctrl+click to multi-select, Shift+click for range");
    // A label without a real width would make the measurements below meaningless, so this stops
    // the test first.
    ASSERT_GT(tip->width(), 1);
    // Every line of the text has room, in the label's width and height.
    const QRect needed = tip->fontMetrics().boundingRect(QRect(0, 0, tip->contentsRect().width(), 10000),
                                                         Qt::TextWordWrap, tip->text());
    EXPECT_LE(needed.width(), tip->contentsRect().width());
    EXPECT_LE(needed.height(), tip->contentsRect().height());
    // Maps the label's right edge into the panel's coordinates. The text could fit its label while
    // the label itself ran past the binder's edge.
    EXPECT_LE(tip->mapTo(panel, QPoint(tip->width(), 0)).x(), width);
  }
}

TEST_F(BinderActionsTest, TheSelectionBarActsOnEverySelectedItem) {
  SnackBarRecorder recorder;
  binder::BinderSelectionBar* strip = panel->selectionBar();
  // The bar and the hint replace each other, so both are tested. isVisibleTo asks whether a widget
  // would show if the panel did, which does not depend on the window being on screen.
  const auto showsBar = [&] { return strip->bar()->isVisibleTo(panel) && !strip->hint()->isVisibleTo(panel); };
  EXPECT_EQ(strip->hintText()->accessibleName(), "Tip: Ctrl+click to multi-select, Shift+click for range");
  select({"d1"});
  EXPECT_FALSE(showsBar()) << "one item shows the hint";
  EXPECT_TRUE(strip->hint()->isVisibleTo(panel));
  // Adds to the d1 selected above, which makes two, the smallest selection that swaps the hint for
  // the bar.
  select({"d2"});
  ASSERT_TRUE(showsBar());
  EXPECT_EQ(strip->countLabel()->text(), "2 selected");
  EXPECT_EQ(strip->statusButton()->toolTip(), "Set status for 2 documents");
  EXPECT_EQ(strip->trashButton()->toolTip(), "Move 2 to trash");

  QMenu* statuses = strip->showStatusMenu();
  // Triggers the action directly instead of clicking in the menu. The menu stays open afterwards,
  // which is why it is closed by hand further down.
  entry(statuses, QStringLiteral("Final"))->trigger();
  // Both rows are read from the database, so the test proves that the status was stored and not
  // only shown.
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return row("d1").status == "final" && row("d2").status == "final"; }));
  EXPECT_EQ(recorder.count(QStringLiteral("Status set to Final for 2 documents")), 1);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !showsBar(); })) << "the selection is emptied";
  statuses->close();

  // g1 lies inside the collapsed folder g and still counts.
  for (const char* id : {"d1", "d2", "g1"}) bloc->add(binder::UpdateDocumentLabelEvent(id, std::string("rose")));
  // The status change emptied the selection, so these three toggles start from nothing and give
  // exactly three.
  select({"d1", "d2", "g1"});
  EXPECT_EQ(strip->countLabel()->text(), "3 selected");
  QMenu* labels = strip->showLabelMenu();
  EXPECT_NE(entry(labels, QStringLiteral("Rose")), nullptr);
  // "None" must clear the stored label, not save a label of that name. The three items were
  // labelled rose beforehand so that there is something to clear.
  entry(labels, QStringLiteral("None"))->trigger();
  EXPECT_TRUE(tellwick::testing::waitUntil(
      [&] { return !row("d1").colorLabel && !row("d2").colorLabel && !row("g1").colorLabel; }));
  EXPECT_EQ(recorder.count(QStringLiteral("Label set to None for 3 documents")), 1);
  labels->close();

  select({"d1", "d2"});
  // Only asks the question. Nothing is deleted until the confirm button is clicked, as the cancel
  // path below shows.
  strip->confirmBatchDelete();
  auto* question = host->findChild<binder::BinderQuestion*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "Move 2 documents to trash?");
  question->cancelButton()->click();
  settle();
  EXPECT_FALSE(gone("d1"));
  EXPECT_EQ(loaded()->selectedDocumentIds.size(), 2u) << "cancelling keeps the selection";
  // The cancelled question may still be a child of the host. Running its deletion now makes sure
  // the next findChild returns the new question.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  strip->confirmBatchDelete();
  host->findChild<binder::BinderQuestion*>()->confirmButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return gone("d1") && gone("d2"); }));
  EXPECT_EQ(recorder.count(QStringLiteral("2 documents moved to trash")), 1);
}

TEST_F(BinderActionsTest, EachItemsActionsMenuFitsWhatItIs) {
  // Each item covers a different case: a folder that already has a section type, a document with
  // its own type, and one limited to ebook export.
  insert("partFolder", 10, true, nullptr, R"({"sectionType":"part"})");
  insert("note", 11, false, "note", nullptr);
  insert("ebook", 12, false, nullptr, R"({"formatInclusion":"ebookOnly"})");
  // The whole list is compared, so an extra, missing or moved entry fails as well. Folders gain
  // the add and read-through entries, and the note has no section type entry.
  struct Case {
    std::string id;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      // A plain folder is a chapter of the book: it can be left out or typed.
      {"f",
       {"Add Document", "Add Folder", "View in Read-through", "-", "Rename", "Include in Export", "Include In",
        "Section Type", "Duplicate", "-", "Delete"}},
      {"partFolder",
       {"Add Document", "Add Folder", "View in Read-through", "-", "Rename", "Include in Export", "Include In",
        "Section: Part", "Duplicate", "-", "Delete"}},
      {"note", {"Rename", "Include in Export", "Include In", "Duplicate", "-", "Delete"}},
      {"d1", {"Rename", "Include in Export", "Include In", "Section Type", "Duplicate", "-", "Delete"}},
  };
  for (const Case& c : cases) {
    QMenu* menu = actions(c.id);
    ASSERT_NE(menu, nullptr) << c.id;
    EXPECT_EQ(texts(menu), c.entries) << c.id;
    menu->close();
  }
  QMenu* folderMenu = actions("f");
  entry(folderMenu, QStringLiteral("View in Read-through"))->trigger();
  // The fixture records the ids passed to the read-through callback, so this checks that the
  // folder's own id is sent, and sent once.
  EXPECT_EQ(readThrough, std::vector<std::string>{"f"});
  folderMenu->close();
  QMenu* context = panel->showContextMenu("f", QPoint(10, 10));
  EXPECT_NE(entry(context, QStringLiteral("View in Read-through")), nullptr) << "the context menu offers it too";
  context->close();
  // An id the binder does not know gives no menu rather than an empty one.
  EXPECT_EQ(actions("gone"), nullptr);

  // The format inclusion shown, checked, and not sent again.
  QMenu* menu = actions("ebook");
  QAction* include = nullptr;
  // Matches by prefix up to the tab, because the entry carries the current value behind it and
  // entry() would need the full text.
  for (QAction* a : menu->actions()) {
    if (a->text().startsWith(QStringLiteral("Include In\t"))) include = a;
  }
  ASSERT_NE(include, nullptr);
  EXPECT_TRUE(include->text().contains(QStringLiteral("Ebook Only")));
  menu->close();
  QMenu* formats = panel->showFormatInclusionMenu("ebook", QRect(0, 10, 200, 40));
  std::vector<std::string> checked;
  for (const QAction* a : formats->actions()) {
    if (a->isChecked()) checked.push_back(a->text().toStdString());
  }
  // Collecting all the checked entries shows that exactly one is checked, not just that "Ebook
  // Only" is among them.
  EXPECT_EQ(checked, std::vector<std::string>{"Ebook Only"});
  EXPECT_EQ(texts(formats), (std::vector<std::string>{"All Formats", "Print Only", "Ebook Only", "None"}));
  // The timestamp stands in for a write: if choosing the current value were sent on, the row would
  // be updated and the time would move.
  const auto before = row("ebook").updatedAt;
  entry(formats, QStringLiteral("Ebook Only"))->trigger();
  settle();
  EXPECT_EQ(row("ebook").updatedAt, before) << "choosing the current value sends nothing";
  // The menu is requested again for the second choice, so it reflects the stored value and no
  // pointer to the used menu is needed.
  formats = panel->showFormatInclusionMenu("ebook", QRect(0, 10, 200, 40));
  entry(formats, QStringLiteral("Print Only"))->trigger();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] {
    return loaded()->findDocument("ebook")->formatInclusion() == binder::FormatInclusion::printOnly;
  })) << row("ebook").metadata.value_or("none");
}

TEST_F(BinderActionsTest, TheSectionTypePickerMarksTheCurrentTypeAndAnswersOnce) {
  struct Case {
    std::optional<binder::SectionType> current;
    std::string selected;
  };
  // A document without a type and one explicitly typed as a chapter are different states. The
  // first marks "Default (Chapter)" and the second "Chapter", and in both cases only one choice is
  // marked.
  for (const Case& c : {Case{std::nullopt, "Default (Chapter)"}, Case{binder::SectionType::chapter, "Chapter"}}) {
    binder::SectionTypePicker picker(c.current, AppTheme::sepiaTheme());
    std::vector<std::string> marked;
    for (const auto* choice : picker.choices()) {
      if (choice->isSelected()) marked.push_back(choice->label().toStdString());
    }
    EXPECT_EQ(marked, std::vector<std::string>{c.selected});
    EXPECT_EQ(picker.choices().size(), 21u);
  }

  // From the actions menu: a dismissal changes nothing, a choice is stored.
  panel->showSectionTypeDialog("d1");
  auto* picker = host->findChild<binder::SectionTypePicker*>();
  ASSERT_NE(picker, nullptr);
  // Finishing the layer without a value is how the dialog is dismissed. The type must stay unset
  // after that, which is different from choosing the default.
  ModalLayer::openOver(panel)->finish();
  settle();
  EXPECT_FALSE(loaded()->findDocument("d1")->sectionType());
  // Clears away the dismissed picker, otherwise findChild could return it instead of the one
  // opened next.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  panel->showSectionTypeDialog("d1");
  picker = host->findChild<binder::SectionTypePicker*>();
  ASSERT_NE(picker, nullptr);
  for (auto* choice : picker->choices()) {
    if (choice->label() == "Copyright") {
      EXPECT_EQ(choice->description(), "Legal and publication info");
      choice->click();
    }
  }
  EXPECT_TRUE(tellwick::testing::waitUntil(
      [&] { return loaded()->findDocument("d1")->sectionType() == std::optional<std::string>("copyrightPage"); }));
}

// Setting the index from code does not make a combo box emit activated, which Qt reserves for a
// choice by the user. The signal is emitted by hand so the dialog reacts as it would to a real
// choice.
void chooseFolderType(binder::FolderSettingsDialog& dialog, int index) {
  dialog.typeChoice()->setCurrentIndex(index);
  emit dialog.typeChoice()->activated(index);
}

TEST(FolderSettingsDialogTest, SavesTheChosenTypeIconAndColour) {
  // One folder has a type, an icon and a colour, so each can be kept, replaced or cleared. The
  // other has neither type nor colour, and its icon text cannot be read as an icon.
  binder::DocumentEntity typed;
  typed.id = "f";
  typed.isFolder = true;
  typed.folderType = binder::FolderType::characters;
  typed.icon = iconDataToString(QStringLiteral("castle"));
  typed.colorLabel = std::string("rose");
  binder::DocumentEntity plain;
  plain.id = "p";
  plain.isFolder = true;
  plain.icon = std::string("abc");
  // Positions in the dialog's lists of icon cells and colour swatches, counted from 0. They depend
  // on the order in which the dialog lists them.
  const int castle = 9, pets = 10, amber = 1;
  struct Case {
    const char* name;
    binder::DocumentEntity folder;
    std::function<void(binder::FolderSettingsDialog&)> act;
    binder::UpdateFolderSettingsEvent expected;
  };
  // Builds the expected event. Each setting has a value and a separate clear flag, because an
  // empty value alone does not say whether a stored setting should be removed.
  const auto event = [](std::optional<std::string> type, bool clearType, std::optional<std::string> icon,
                        bool clearIcon, std::optional<std::string> color, bool clearColor, const char* id = "f") {
    binder::UpdateFolderSettingsEvent e;
    e.documentId = id;
    e.folderType = std::move(type);
    e.clearFolderType = clearType;
    e.icon = std::move(icon);
    e.clearIcon = clearIcon;
    e.colorLabel = std::move(color);
    e.clearColorLabel = clearColor;
    return e;
  };
  const std::string castleText = *typed.icon;
  // A clear flag is expected only where something stored goes away. The plain folder has no type
  // or colour, so those flags stay false, but its unreadable icon text is cleared.
  const std::vector<Case> cases = {
      {"unchanged", typed, [](auto&) {}, event("characters", false, castleText, false, "rose", false)},
      {"icon and colour, then another type", typed,
       [&](binder::FolderSettingsDialog& d) {
         // Icon and colour are picked first and the type changed last, since a new type drops
         // both. The expected event therefore carries neither the picked pair nor the stored
         // castle and rose, only their clear flags.
         d.iconCells()[pets]->click();
         d.colorSwatches()[amber]->click();
         // Index 0 of the type list is the custom entry, so a real type sits one place after its
         // enum value.
         chooseFolderType(d, 1 + static_cast<int>(binder::FolderType::lore));
       },
       event("lore", false, std::nullopt, true, std::nullopt, true)},
      {"custom keeps the choices", typed, [](binder::FolderSettingsDialog& d) { chooseFolderType(d, 0); },
       event(std::nullopt, true, castleText, false, "rose", false)},
      {"use default icon", typed, [](binder::FolderSettingsDialog& d) { d.useDefaultIcon()->click(); },
       event("characters", false, std::nullopt, true, "rose", false)},
      {"an icon text that is no number", plain, [](auto&) {},
       event(std::nullopt, false, std::nullopt, true, std::nullopt, false, "p")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    binder::FolderSettingsDialog dialog(c.folder, AppTheme::sepiaTheme());
    c.act(dialog);
    // Packs the fields into a tuple so that two events can be compared in one check. A field added
    // to the event later must be added here too, or it will not be compared.
    const auto fields = [](const binder::UpdateFolderSettingsEvent& e) {
      return std::tuple(e.documentId, e.folderType, e.clearFolderType, e.icon, e.clearIcon, e.colorLabel,
                        e.clearColorLabel);
    };
    EXPECT_EQ(fields(dialog.result()), fields(c.expected));
  }
  binder::FolderSettingsDialog opened(typed, AppTheme::sepiaTheme());
  // The stored icon text has to be turned back into a position in the grid, here cell 9 for the
  // castle.
  EXPECT_EQ(opened.markedIcon(), castle);
  EXPECT_TRUE(opened.useDefaultIcon()->isVisibleTo(&opened));
  binder::FolderSettingsDialog unset(plain, AppTheme::sepiaTheme());
  // The unreadable "abc" is treated like no icon, so the first cell is marked and the reset button
  // for the icon stays hidden.
  EXPECT_EQ(unset.markedIcon(), 0) << "no type and no icon mark the folder icon";
  EXPECT_FALSE(unset.useDefaultIcon()->isVisibleTo(&unset));
  EXPECT_FALSE(unset.useDefaultColor()->isVisibleTo(&unset));
}

TEST_F(BinderActionsTest, FolderAppearanceSavesThroughTheBinderAndCancelSendsNothing) {
  QMenu* context = panel->showContextMenu("f", QPoint(10, 10));
  entry(context, QStringLiteral("Folder Appearance"))->trigger();
  context->close();
  settle();
  auto* dialog = host->findChild<binder::FolderSettingsDialog*>();
  ASSERT_NE(dialog, nullptr);
  // Read before cancelling, so that any write by the dialog would show as a changed time.
  const auto before = row("f").updatedAt;
  dialog->cancelButton()->click();
  settle();
  EXPECT_EQ(row("f").updatedAt, before);
  // The cancelled dialog must be destroyed first, or the search after reopening could find it
  // instead of the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  panel->showFolderSettingsDialog("f");
  dialog = host->findChild<binder::FolderSettingsDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->colorSwatches()[0]->click();
  dialog->saveButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return row("f").colorLabel == std::optional<std::string>("blue"); }));
}

// Follows items through every way out of the trash: restoring, deleting one for good, emptying it
// all, and expiry by age. The stages share one binder, so each waits for the trash to be empty
// before the next fills it.
TEST_F(BinderActionsTest, TheTrashRestoresDeletesForGoodAndCleansUpAfterThirtyDays) {
  binder::TrashFolder* trash = panel->trash();
  ASSERT_NE(trash, nullptr);
  EXPECT_FALSE(trash->badge()->isVisibleTo(panel)) << "an empty trash takes no room";
  const auto live = [&](const std::string& id) { return loaded() && loaded()->findDocument(id) != nullptr; };
  const auto stored = [&](const std::string& id) { return row_or_none(id).has_value(); };
  // Counts rows with plain SQL, because the binder itself does not show snapshots and tags. The
  // statement must have a single placeholder for the id.
  const auto count = [&](const char* sql, const std::string& id) {
    return db().connection().selectOne(sql, {id}).value()->at(0).asInt();
  };
  // Looks the item up anew each time, since the list changes as entries come and go. Returns null
  // for an id that is not in the trash, which some checks below rely on.
  const auto trashed = [&](const std::string& id) -> binder::TrashItem* {
    for (auto* item : trash->items()) {
      if (item->entry().id == id) return item;
    }
    return nullptr;
  };
  insert("box", 20, true, nullptr, nullptr);
  // The children are inserted directly because insert() has no parent argument. They make "box" a
  // folder whose contents must share its fate.
  for (const char* child : {"b1", "b2"}) {
    auto c = database::DocumentsTableCompanion::insert(child, project, child);
    c.parentId = std::string("box");
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Gives b1 a snapshot and a tag, so the permanent deletion further down can be shown to remove
  // dependent rows as well as the document.
  ASSERT_TRUE(db().connection()
                  .execute("INSERT INTO document_snapshots (id, document_id, name, content, created_at) "
                           "VALUES ('s1', 'b1', 'n', 'c', '2026-01-01T00:00:00.000Z')")
                  .ok());
  ASSERT_TRUE(
      db().connection().execute("INSERT INTO document_tags (id, document_id, tag_id) VALUES ('t1', 'b1', 'x')").ok());
  bloc->add(binder::DeleteDocumentEvent("box"));
  // Deleting one folder puts three entries in the trash: the box and its two children.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return trash->items().size() == 3; }));
  EXPECT_EQ(trash->badge()->text(), "3");
  EXPECT_TRUE(trash->badge()->isVisibleTo(panel));
  EXPECT_EQ(trashed("box")->countdown()->text(), "30 days until auto-delete");

  // Only the folder's own restore button is clicked, yet b1 and b2 must come back with it.
  trashed("box")->restoreButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return live("box") && live("b1") && live("b2"); }));
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return trash->items().empty(); }));

  // The same folder is trashed a second time, which also shows that a restored item can be deleted
  // again.
  bloc->add(binder::DeleteDocumentEvent("box"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return trash->items().size() == 3; }));
  // Takes the entry itself and only opens the question. The rows remain until the confirm button
  // is clicked.
  trash->confirmDeleteForever(trashed("box")->entry());
  auto* question = host->findChild<binder::BinderQuestion*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "This will permanently delete 'box' and all its contents. This action cannot be undone.");
  question->confirmButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return trash->items().empty(); }));
  // Checks the table instead of the trash list, since an entry could vanish from view while its
  // row remained.
  for (const char* id : {"box", "b1", "b2"}) EXPECT_FALSE(stored(id)) << id;
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_snapshots WHERE document_id = ?", "b1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_tags WHERE document_id = ?", "b1"), 0);
  // Removes the answered question so that the next search finds the one for emptying the trash.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  for (int i = 0; i < 5; ++i) {
    const std::string id = "e" + std::to_string(i);
    insert(id, 30 + i, false, nullptr, nullptr);
    bloc->add(binder::DeleteDocumentEvent(id));
  }
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return trash->items().size() == 5; }));
  // Empties the whole trash with a single question, whose text gives the number of documents
  // instead of a name.
  trash->confirmEmptyTrash();
  question = host->findChild<binder::BinderQuestion*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "This will permanently delete 5 documents. This action cannot be undone.");
  question->confirmButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return trash->items().empty(); }));
  EXPECT_TRUE(live("d1")) << "live items are never part of it";

  // The limit is 30 days. An item deleted 29 days ago has 30 - 29 = 1 day left and stays, while
  // one deleted 30 days ago has none left and is removed.
  struct Aged {
    const char* id;
    int daysAgo;
  };
  for (const Aged& a : {Aged{"old", 29}, Aged{"older", 30}}) {
    insert(a.id, 40, false, nullptr, nullptr);
    // Only the two deletion fields are set, which lets the test backdate the moment of deletion.
    // Going through the bloc would start the countdown at 30 days.
    database::DocumentsTableCompanion c;
    c.isDeleted = true;
    c.deletedAt = DateTime::nowUtc().addDays(-a.daysAgo);
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(a.id, c).ok());
  }
  // Waits for both outcomes at once: the younger item is listed in the trash and the older one has
  // no row left.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return trashed("old") != nullptr && !stored("older"); }));
  EXPECT_EQ(trashed("old")->countdown()->text(), "1 day until auto-delete");
  // With one day to go the countdown is drawn in the theme's error colour.
  EXPECT_EQ(trashed("old")->countdown()->palette().color(QPalette::WindowText),
            AppTheme::sepiaTheme().colorScheme.resolved().error);
  EXPECT_EQ(trashed("older"), nullptr);
}

// A writer on the keys alone reaches the folded trash, opens it and restores from it; a long title shows cut.
TEST_F(BinderActionsTest, TheTrashOpensFromTheKeyboardAndCutsALongTitle) {
  binder::TrashFolder* trash = panel->trash();
  ASSERT_NE(trash, nullptr);
  insert("gone", 20, false, nullptr, nullptr);
  // insert() uses the id as the title, so the long title is written in a second step, before the
  // document is deleted.
  database::DocumentsTableCompanion longTitle;
  longTitle.title = std::string("The night the harbour lights went out over the whole bay and nobody came down to the quay");
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocument("gone", longTitle).ok());
  bloc->add(binder::DeleteDocumentEvent("gone"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return trash->items().size() == 1; }));
  QWidget* header = nullptr;
  for (QWidget* w : trash->findChildren<QWidget*>()) {
    // The header is found by its accessible name, the same name a screen reader would use, so the
    // test also fails if that name is lost.
    if (w->accessibleName() == "Trash") header = w;
  }
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->focusPolicy() & Qt::TabFocus) << "Tab reaches the header";
  header->setFocus();
  ASSERT_FALSE(trash->isExpanded());
  // Space and Return toggle the folder, while Right only opens and Left only closes. The repeated
  // Right and Left steps check that they change nothing when already in that state, and the last
  // step leaves the trash open for what follows.
  struct Step {
    Qt::Key key;
    bool expandedAfter;
  };
  for (const Step& step : {Step{Qt::Key_Space, true}, Step{Qt::Key_Space, false}, Step{Qt::Key_Return, true},
                           Step{Qt::Key_Right, true}, Step{Qt::Key_Left, false}, Step{Qt::Key_Left, false},
                           Step{Qt::Key_Right, true}}) {
    press(step.key);
    EXPECT_EQ(trash->isExpanded(), step.expandedAfter) << QKeySequence(step.key).toString().toStdString();
  }
  binder::TrashItem* item = trash->items().front();
  EXPECT_TRUE(item->restoreButton()->isVisibleTo(panel));
  // A title wider than the panel is cut with an ellipsis.
  auto* title = item->findChild<projects::ElidedLabel*>();
  ASSERT_NE(title, nullptr);
  // Grabbing the label makes it lay out and paint itself, so the question of whether the title was
  // cut is asked about a drawn label.
  title->grab();
  EXPECT_TRUE(title->isElided());
  EXPECT_TRUE(item->restoreButton()->focusPolicy() & Qt::TabFocus);
  item->restoreButton()->setFocus();
  // Space presses the focused button, which finishes the restore without the mouse.
  press(Qt::Key_Space);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument("gone") != nullptr; }));
}

TEST(ResearchDropTest, TypesCountsAndMessages) {
  // The type comes from the last extension, whatever its case: "PHOTO.PNG" is a PNG image, while
  // "a.tar.gz" ends in "gz" and gets the general type. A dot in a folder name, as in
  // "dir.v2/readme", gives no type either.
  struct Type {
    const char* path;
    const char* type;
  };
  for (const Type& t : {Type{"/x/PHOTO.PNG", "image/png"}, Type{"a.JPEG", "image/jpeg"}, Type{"n.md", "text/markdown"},
                        Type{"noext", "application/octet-stream"}, Type{"a.tar.gz", "application/octet-stream"},
                        Type{"dir.v2/readme", "application/octet-stream"}}) {
    EXPECT_EQ(binder::fallbackMimeTypeForDrop(QString::fromLatin1(t.path)), t.type) << t.path;
  }
  // Counts are given as imported, skipped and failed. A failure alone is an error, a skip with
  // nothing imported is a warning, and one import beside a skip is still a success. A drop with
  // nothing to count reports success too.
  struct Outcome {
    binder::DropImportCounts counts;
    const char* text;
    SnackBarLevel level;
  };
  for (const Outcome& o : {Outcome{{1, 1, 0}, "Imported 1 file, skipped 1 (unsupported type)", SnackBarLevel::success},
                           Outcome{{0, 1, 0}, "Imported 0 files, skipped 1 (unsupported type)", SnackBarLevel::warning},
                           Outcome{{0, 0, 1}, "Imported 0 files, 1 failed", SnackBarLevel::error},
                           Outcome{{2, 0, 0}, "Imported 2 files", SnackBarLevel::success},
                           Outcome{{0, 0, 0}, "Imported 0 files", SnackBarLevel::success}}) {
    EXPECT_EQ(binder::dropImportMessage(o.counts), o.text);
    EXPECT_EQ(binder::dropImportLevel(o.counts), o.level) << o.text;
  }
}

TEST_F(BinderActionsTest, DroppedFilesBecomeResearchItemsOfTheRightFolder) {
  SnackBarRecorder recorder;
  QDir source(documents.path());
  ASSERT_TRUE(source.mkpath(QStringLiteral("drop")));
  // Creates a small file and returns its path. The file is closed, and its bytes written out, when
  // f goes out of scope at the return.
  const auto file = [&](const char* name) {
    const QString path = source.filePath(QStringLiteral("drop/") + QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("bytes");
    return path;
  };
  const QString pdf = file("a.pdf"), docx = file("b.docx"), png = file("PHOTO.PNG");
  const QString unreadable = source.filePath(QStringLiteral("drop/gone.pdf"));
  // Makes a link whose target does not exist. Its ".pdf" name passes the type check but reading it
  // fails, so it must be counted as failed and not as skipped.
  ASSERT_TRUE(QFile::link(source.filePath(QStringLiteral("drop/nowhere")), unreadable));
  const auto childrenOf = [&](const std::string& parent) {
    std::vector<database::DocumentEntry> out;
    // Reads children from the database, so rows are seen even before the binder has loaded them. A
    // query error fails the test and gives an empty list.
    auto rows = database::DocumentOperations(db()).getChildDocuments(parent);
    EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().message());
    if (rows.ok()) out = rows.value();
    return out;
  };

  // The new project's own Research folder goes first.
  for (const auto& d : loaded()->documents()) {
    if (d.folderType == binder::FolderType::research) {
      ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument(d.id).ok());
    }
  }
  // The drop below must find no research folder at all, so the test waits until the loaded state
  // has lost the last one.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    return std::none_of(loaded()->documents().begin(), loaded()->documents().end(),
                        [](const auto& d) { return d.folderType == binder::FolderType::research; });
  }));
  panel->handleFileDrop({pdf});
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bar(QStringLiteral("No Research folder found")) != nullptr; }))
      << recorder.shown().join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(bar(QStringLiteral("No Research folder found"))->level(), SnackBarLevel::warning);

  // The order values put resA before resB, which makes resA the first research folder, the one
  // used as a fallback.
  for (const auto& [id, order] : {std::pair{"resA", 50}, std::pair{"resB", 51}}) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.isFolder = true;
    c.sortOrder = order;
    c.folderType = std::string("research");
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Builds two levels under resB: "near" and the folder "sub" lie directly inside it, and "deep"
  // lies inside "sub". The parent must come before its child here, so "sub" precedes "deep".
  for (const auto& [id, parent, folder] :
       {std::tuple{"near", "resB", false}, std::tuple{"sub", "resB", true}, std::tuple{"deep", "sub", false}}) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.parentId = std::string(parent);
    c.isFolder = folder;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // "deep" is written last, so once it has loaded the others are there as well.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument("deep"); }));
  focusItem("near");
  // The focused item's direct parent is a research folder, so that one wins over resA although
  // resA comes first.
  EXPECT_EQ(panel->findResearchFolderId(), "resB");
  focusItem("deep");
  EXPECT_EQ(panel->findResearchFolderId(), "resA") << "two levels below goes to the first research folder";
  focusItem("near");

  struct Drop {
    QStringList paths;
    QString message;
    SnackBarLevel level;
  };
  // The three messages differ, so a bar left over from an earlier drop cannot satisfy the wait for
  // a later one.
  for (const Drop& d :
       {Drop{{pdf, docx}, QStringLiteral("Imported 1 file, skipped 1 (unsupported type)"), SnackBarLevel::success},
        Drop{{docx}, QStringLiteral("Imported 0 files, skipped 1 (unsupported type)"), SnackBarLevel::warning},
        Drop{{unreadable}, QStringLiteral("Imported 0 files, 1 failed"), SnackBarLevel::error}}) {
    panel->handleFileDrop(d.paths);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bar(d.message) != nullptr; })) << d.message.toStdString();
    EXPECT_EQ(bar(d.message)->level(), d.level);
  }
  std::vector<database::DocumentEntry> imported;
  // resB also holds "near" and "sub", which are not of the research type. Of the three drops only
  // the PDF was stored, so one row is left.
  for (const auto& r : childrenOf("resB")) {
    if (r.documentType == "research") imported.push_back(r);
  }
  ASSERT_EQ(imported.size(), 1u);
  const auto metadata = Json::parse(imported[0].metadata.value());
  EXPECT_EQ(metadata["mediaType"], "application/pdf");
  // The stored path is relative to the documents folder, so it is joined to that folder before
  // checking that the file exists.
  const QString stored = QString::fromStdString(metadata["localFilePath"].get<std::string>());
  EXPECT_EQ(QFileInfo(stored).completeBaseName().toStdString(), imported[0].id) << "the id names the stored file";
  EXPECT_TRUE(QFileInfo::exists(QDir(documents.path()).filePath(stored)));
  // The title is the dropped file's name without its extension, while the stored copy is named
  // after the row's id.
  EXPECT_EQ(imported[0].title, "a");

  // Focus on "deep" sends the drop to resA, which has had no children so far, so the image is its
  // only one.
  focusItem("deep");
  panel->handleFileDrop({png});
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return recorder.count(QStringLiteral("Imported 1 file")) == 1; }));
  const auto inA = childrenOf("resA");
  ASSERT_EQ(inA.size(), 1u);
  EXPECT_EQ(Json::parse(inA[0].metadata.value())["mediaType"], "image/png");

  // Import Media from a research folder's menu, and the paste key.
  QMenu* menu = panel->showContextMenu("resB", QPoint(10, 10));
  const auto entries = texts(menu);
  // Stops the test before the third entry is read, in case the menu is shorter than expected.
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[2], "Import Media");
  // The fixture hands this back in place of a file chosen by the user. Its title, "Picked", is
  // used instead of the file's name.
  nextPick = research::ResearchImportResult{png, QStringLiteral("image/png"), QStringLiteral("Picked")};
  entry(menu, QStringLiteral("Import Media"))->trigger();
  menu->close();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return loaded()->findDocument(childrenOf("resB").back().id); }));
  EXPECT_EQ(childrenOf("resB").back().title, "Picked");
  QMenu* plain = panel->showContextMenu("f", QPoint(10, 10));
  EXPECT_EQ(entry(plain, QStringLiteral("Import Media")), nullptr) << "only research folders import";
  plain->close();

  // With no pick prepared, the next opening of the picker acts as a cancelled one.
  nextPick.reset();
  focusItem("near");
  panel->setFocus();
  const std::size_t before = childrenOf("resB").size();
  press(Qt::Key_V, Qt::ControlModifier);
  // One opening came from the menu entry above and one from the key, which makes two.
  EXPECT_EQ(picks, 2) << "Ctrl+V opens the picker";
  EXPECT_EQ(childrenOf("resB").size(), before) << "a cancelled pick stores nothing";
}

TEST_F(BinderActionsTest, TheRowButtonOpensItsMenuAndOutsideFilesAreTakenAsADrop) {
  const int row = panel->list()->rowIndexOf("d1");
  ASSERT_GE(row, 0);
  // Clicks inside the list's viewport at the place the list reports for the row's button, so the
  // list has to tell the button apart from the rest of the row.
  QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, panel->list()->moreButtonRect(row).center());
  settle();
  auto* menu = panel->findChild<QMenu*>("binderItemActionsMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(texts(menu).front(), "Rename");
  menu->close();
  // The fixture records opened documents. A click on the button must not also count as a click on
  // the row.
  EXPECT_TRUE(opened.empty()) << "the button does not open the document";

  SnackBarRecorder recorder;
  const QString file = QDir(documents.path()).filePath(QStringLiteral("notes.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("tides");
  f.close();
  QMimeData data;
  // Mixes a local file with a web link, as only the first can be imported. One usable file is
  // enough for the drag to be accepted.
  data.setUrls({QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.org/page"))});
  QDragEnterEvent enter(QPoint(20, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(panel, &enter);
  EXPECT_TRUE(enter.isAccepted());
  // The drop is sent after the enter event, in the order in which a real drag delivers them.
  QDropEvent drop(QPointF(20, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(panel, &drop);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return recorder.count(QStringLiteral("Imported 1 file")) == 1; }))
      << "the link is left out, the text file goes to the project's Research folder";

  QMimeData links;
  links.setUrls({QUrl(QStringLiteral("https://example.org/page"))});
  QDragEnterEvent onlyLinks(QPoint(20, 200), Qt::CopyAction, &links, Qt::LeftButton, {});
  QApplication::sendEvent(panel, &onlyLinks);
  // Refusing the drag at entry matters here, because nothing in it could be imported.
  EXPECT_FALSE(onlyLinks.isAccepted());
}

TEST_F(BinderActionsTest, APhoneSizedWindowAddsFromASheet) {
  // At 420 pixels wide the add button opens a sheet at the bottom edge instead of the menu that a
  // wider window shows.
  host->resize(420, 700);
  settle();
  panel->addButton()->click();
  settle();
  ModalLayer* sheet = ModalLayer::openOver(panel);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->placement(), ModalLayer::Placement::bottom);
  std::vector<std::string> rows;
  QPushButton* folder = nullptr;
  for (QPushButton* b : sheet->content()->findChildren<QPushButton*>()) {
    rows.push_back(b->text().toStdString());
    if (b->text() == "Folder") folder = b;
  }
  // Compares the complete list of buttons, so the sheet offers these three and nothing else, in
  // this order.
  EXPECT_EQ(rows, (std::vector<std::string>{"Document", "Folder", "Special Page"}));
  ASSERT_NE(folder, nullptr);
  folder->click();
  settle();
  EXPECT_NE(host->findChild<binder::AddFolderDialog*>(), nullptr) << "the sheet closes and the folder dialog opens";
}

// A chapter whose content holds the given headings, second-level unless
// written "h3:".
std::string binderChapterWithHeadings(std::initializer_list<const char*> headings) {
  // Each heading becomes two paragraphs, the heading and a line of text, with ids counted across
  // both. For "Arrival" and "h3:Quay" the ids are n1 to n4, and n3 is a third-level heading
  // reading "Quay".
  std::vector<editor::NodePtr> nodes;
  int n = 0;
  for (const char* given : headings) {
    QString text = QString::fromUtf8(given);
    const bool third = text.startsWith(QLatin1String("h3:"));
    // Drops the three characters of the marker, so it sets the level without showing up in the
    // heading.
    if (third) text = text.mid(3);
    nodes.push_back(editor::ParagraphNode::make(
        QStringLiteral("n%1").arg(++n), SpannedText(text), 0,
        {{QStringLiteral("blockType"), NamedTextAttribution::make(third ? "header3" : "header2")}}));
    nodes.push_back(editor::ParagraphNode::make(QStringLiteral("n%1").arg(++n), SpannedText(QStringLiteral("Text.")), 0));
  }
  return editor::DocumentSerializer::toJson(editor::MutableDocument(std::move(nodes)));
}

TEST_F(BinderActionsTest, TheHeaderOpensEveryOutlineAndHeadingRowsNavigate) {
  auto c = database::DocumentsTableCompanion::insert("ch", project, "Chapter 2");
  c.sortOrder = 5;
  c.content = binderChapterWithHeadings({"Arrival", "The Storm"});
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded()->findDocument("ch") != nullptr; }));
  settle();
  binder::BinderTreeList* list = panel->list();
  // The number of lines with no outline open, kept to check at the end that closing leaves nothing
  // behind.
  const std::size_t rowsOnly = list->lines().size();

  QToolButton* toggle = panel->toggleHeadingsButton();
  EXPECT_EQ(toggle->toolTip(), "Toggle heading outlines");
  toggle->click();
  EXPECT_TRUE(panel->headingOutlines().allOpen());
  // The button opens the outline of g1 too, although it lies in a collapsed folder and has no line
  // in the list.
  for (const char* id : {"d1", "d2", "g1", "ch"}) EXPECT_TRUE(panel->headingOutlines().isOpen(id)) << id;
  // An outline starts on the line below its document's row. Rows and lines are counted separately,
  // so the row index is first turned into a line.
  const int arrival = list->rowLine(list->rowIndexOf("ch")) + 1;
  ASSERT_EQ(list->lines()[static_cast<std::size_t>(arrival)].kind, binder::BinderTreeList::LineKind::heading);
  EXPECT_EQ(list->lineAccessibleName(arrival), "Arrival, heading level 2, in Chapter 2");
  // An open outline without headings still takes one line, which says so, instead of looking as if
  // nothing had opened.
  EXPECT_EQ(list->lines()[static_cast<std::size_t>(list->rowLine(list->rowIndexOf("d1")) + 1)].kind,
            binder::BinderTreeList::LineKind::noHeadings);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(arrival).center());
  settle();
  // The fixture records a tap as the document's id and the heading's text, so this checks that
  // both are passed on.
  EXPECT_EQ(headingTaps, std::vector<std::string>{"ch/Arrival"});
  // The active heading comes from outside the binder through this shared value, and changing it is
  // enough to mark the line.
  activeHeading->setValue(QStringLiteral("Arrival"));
  EXPECT_TRUE(list->isActiveHeadingLine(arrival));

  // An edit of the content alone makes no new binder state; the open outline still reads it.
  ASSERT_TRUE(database::DocumentOperations(db())
                  .updateDocumentContent("ch", binderChapterWithHeadings({"The Storm", "Arrival", "Landfall"}))
                  .ok());
  // The outline's first line is reused for whatever heading now comes first. With "The Storm",
  // "Arrival" and "Landfall" the third heading is two lines further down.
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return list->lineAccessibleName(arrival).startsWith("The Storm"); }));
  EXPECT_EQ(list->lines()[static_cast<std::size_t>(arrival + 2)].heading.heading.text, "Landfall");

  toggle->click();
  EXPECT_FALSE(panel->headingOutlines().allOpen());
  EXPECT_EQ(list->lines().size(), rowsOnly) << "every outline closed";
}

// Run by hand to refresh the pictures in docs/screenshots.
class BinderActionScreenshots : public BinderActionsTest {
 protected:
  // Set in the constructor, before SetUp() builds the panel with it.
  BinderActionScreenshots() { panelTheme = AppTheme::lightTheme(); }
  // Applies the theme on both sides of the base SetUp(): first so that widgets are built under it,
  // then so that it is in force whatever that call did to the application.
  void SetUp() override {
    applyTheme(*qApp, AppTheme::lightTheme());
    BinderActionsTest::SetUp();
    applyTheme(*qApp, AppTheme::lightTheme());
  }
  // The window with the pop-up painted where it opened.
  void save(const char* name, QWidget* popup = nullptr) {
    // Gives the event loop some time to finish layout, painting and animations before the picture
    // is taken.
    QTest::qWait(300);
    QPixmap shot = host->grab();
    // A pop-up is a window of its own and does not appear when the host is grabbed. It is grabbed
    // separately and painted at its screen position, mapped into the host's coordinates.
    if (popup) {
      QPainter painter(&shot);
      painter.drawPixmap(host->mapFromGlobal(popup->pos()), popup->grab());
    }
    // The pictures go next to the source assets, not the build folder. The folder is created if
    // needed.
    const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
    ASSERT_TRUE(QDir().mkpath(docs));
    EXPECT_TRUE(shot.save(QDir(docs).filePath(QLatin1String(name))));
  }
};

// The DISABLED_ prefix keeps this out of normal runs; it has to be asked for with the test
// framework's option for disabled tests.
TEST_F(BinderActionScreenshots, DISABLED_Pictures) {
  const auto retitle = [&](const char* id, const char* title) {
    database::DocumentsTableCompanion c;
    c.title = std::string(title);
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(id, c).ok());
  };
  for (const auto& [id, title] :
       {std::pair{"f", "Part One"}, std::pair{"g", "Chapter 1: The Harbour"}, std::pair{"g1", "Arrival"},
        std::pair{"d1", "The Lighthouse Keeper"}, std::pair{"d2", "Low Tide"}}) {
    retitle(id, title);
  }
  // "d2" is renamed last, so its new title in the loaded state shows that the others have arrived
  // too.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded()->findDocument("d2")->title == "Low Tide"; }));

  QMenu* menu = panel->showContextMenu("g", panel->list()->viewport()->mapToGlobal(QPoint(120, 60)));
  save("binder-context-menu.png", menu);
  menu->close();

  select({"d1", "d2"});
  save("binder-multi-selection.png");
  // Clears the selection so that the following pictures show the hint again and not the bar.
  bloc->add(binder::ClearSelectionEvent{});

  panel->showFolderSettingsDialog("f");
  auto* folder = host->findChild<binder::FolderSettingsDialog*>();
  ASSERT_NE(folder, nullptr);
  folder->iconCells()[9]->click();
  folder->colorSwatches()[6]->click();
  save("binder-folder-appearance.png");
  // The icon and colour are chosen only for the picture. Cancelling keeps them out of the folder
  // and so out of the later pictures.
  folder->cancelButton()->click();
  settle();

  // Prepares two trash entries of different age. One is deleted now and shows the full 30 days,
  // the other is backdated by 25 and has 5 left.
  insert("cut", 9, false, nullptr, nullptr);
  retitle("cut", "Deleted Scene");
  insert("old", 10, false, nullptr, nullptr);
  retitle("old", "Old Outline");
  bloc->add(binder::DeleteDocumentEvent("cut"));
  database::DocumentsTableCompanion aged;
  aged.isDeleted = true;
  aged.deletedAt = DateTime::nowUtc().addDays(-25);
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocument("old", aged).ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return panel->trash()->items().size() == 2; }));
  // The trash starts folded, so it is opened before the picture to show its entries.
  panel->trash()->setExpanded(true);
  save("binder-trash.png");
}

TEST_F(BinderActionScreenshots, DISABLED_HeadingOutline) {
  for (const auto& [id, title] : {std::pair{"f", "Part One"}, std::pair{"g", "Drafts"},
                                  std::pair{"d1", "Chapter 1: The Harbour"}, std::pair{"d2", "Chapter 3: Low Tide"}}) {
    database::DocumentsTableCompanion c;
    c.title = std::string(title);
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(id, c).ok());
  }
  auto c = database::DocumentsTableCompanion::insert("ch", project, "Chapter 2: The Crossing");
  c.sortOrder = 1;
  c.wordCount = 4210;
  // Mixes second- and third-level headings so that the picture shows how the outline indents them.
  c.content = binderChapterWithHeadings(
      {"Leaving Port", "h3:The Quay at Dawn", "The Storm", "h3:Below Deck", "h3:The Mast Breaks", "Landfall"});
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded()->findDocument("ch") != nullptr; }));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded()->findDocument("d2")->title == "Chapter 3: Low Tide"; }));
  panel->setSelectedDocumentId("ch");
  // Opens the outline of this one chapter only, unlike the header button, which opens them all.
  panel->toggleHeadingExpansion("ch");
  activeHeading->setValue(QStringLiteral("Below Deck"));
  save("binder-heading-outline.png");
}

// The title also serves as the id, so titles within one list must differ. The section type is kept
// in the metadata, as it is for stored documents.
binder::DocumentEntity typedItem(const std::string& title, const char* type) {
  binder::DocumentEntity d;
  d.id = title;
  d.title = title;
  d.metadata = Json::object({{"sectionType", type}});
  return d;
}

TEST(SpecialPageTitles, NumberFromTheItemsOfTheSameType) {
  using binder::SectionType;
  struct Case {
    SectionType type;
    binder::DocumentList documents;
    std::string title;
  };
  const std::vector<Case> cases = {
      {SectionType::part, {}, "Part I"},
      {SectionType::part, {typedItem("Part I", "part"), typedItem("Part II", "part")}, "Part III"},
      {SectionType::part, {typedItem("Part I", "part"), typedItem("Part III", "part")}, "Part IV"},
      {SectionType::prologue, {typedItem("Opening", "part")}, "Prologue"},
      {SectionType::prologue, {typedItem("Prologue", "prologue")}, "Prologue 2"},
      {SectionType::halfTitle, {typedItem("Renamed", "halfTitle")}, "Half Title 2"},
      {SectionType::glossary, {typedItem("Glossary", "glossary"), typedItem("Glossary 2", "glossary")}, "Glossary 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(binder::specialPageTitle(c.type, c.documents), c.title) << c.title;
  }
  // A part is a folder that holds chapters, so the event has the folder type, no content and no
  // parent. Its section type travels in the metadata.
  const auto part = binder::specialPageEvent("p", SectionType::part, {});
  EXPECT_TRUE(part.isFolder);
  EXPECT_EQ(part.documentType, binder::DocumentType::folder);
  EXPECT_FALSE(part.content) << "a part starts empty";
  EXPECT_EQ(part.metadata, Json::object({{"sectionType", "part"}}));
  EXPECT_FALSE(part.parentId);
}

TEST_F(BinderActionsTest, SpecialPagesAreAddedAndTheSecondOfAKindAsksFirst) {
  panel->showAddMenu();
  QMenu* add = nullptr;
  // The panel owns several menus, so the add menu is recognised by the entry that only it is
  // expected to hold.
  for (QMenu* m : panel->findChildren<QMenu*>()) {
    if (entry(m, QStringLiteral("Special Page"))) add = m;
  }
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(texts(add), (std::vector<std::string>{"Document", "Folder", "-", "Special Page"}));
  entry(add, QStringLiteral("Special Page"))->trigger();
  add->close();
  settle();
  auto* picker = host->findChild<binder::SpecialPagePicker*>();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->rows().size(), 16u);
  EXPECT_EQ(picker->rows().front().first->label(), "Half Title");
  // Picks the row by its section type, which does not change with the label shown to the user.
  for (const auto& [row, type] : picker->rows()) {
    if (type == binder::SectionType::copyrightPage) row->click();
  }
  // The pointer leads into the current loaded state and should be used before the next state
  // replaces it. Null means no such title yet, or nothing loaded.
  const auto titled = [&](const std::string& t) -> const binder::DocumentEntity* {
    if (!loaded()) return nullptr;
    for (const auto& d : loaded()->documents()) {
      if (d.title == t) return &d;
    }
    return nullptr;
  };
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return titled("Copyright") != nullptr; }));
  const auto* copyright = titled("Copyright");
  EXPECT_EQ(copyright->sectionType(), std::optional<std::string>("copyrightPage"));
  // The page's text contains the current year, so the expected value is worked out at run time.
  const QString year = QString::number(QDate::currentDate().year());
  const std::string stored = bloc->documentContent(copyright->id);  // the binder's list carries none
  EXPECT_TRUE(QString::fromStdString(stored).contains(QStringLiteral("Copyright \u00A9 ") + year));
  // The first check ties the stored number to the counting function. The fixed number after it
  // would catch the function itself counting the markup of the JSON.
  EXPECT_EQ(copyright->wordCount, binder::countDocumentText(stored).words);
  EXPECT_EQ(copyright->wordCount, 113) << "the text's words, not the JSON's";

  // A half title is meant to occur once in a book, so the first is created at once and the second
  // only after a question. Confirming gives it the next free number.
  panel->createSpecialPage(binder::SectionType::halfTitle);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return titled("Half Title") != nullptr; }));
  EXPECT_EQ(host->findChild<binder::BinderQuestion*>(), nullptr) << "the first one asks nothing";
  panel->createSpecialPage(binder::SectionType::halfTitle);
  auto* question = host->findChild<binder::BinderQuestion*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "A Half Title page already exists. Create another?");
  question->confirmButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return titled("Half Title 2") != nullptr; }));
  // Without this the answered question might still be found at the end, where the test expects
  // none after the second prologue.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  panel->createSpecialPage(binder::SectionType::prologue);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return titled("Prologue") != nullptr; }));
  panel->createSpecialPage(binder::SectionType::prologue);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return titled("Prologue 2") != nullptr; }));
  EXPECT_EQ(host->findChild<binder::BinderQuestion*>(), nullptr) << "prologues are not single pages";
}

TEST_F(BinderActionsTest, AClippedWebPageIsStoredAsAMarkdownNoteInTheLibrary) {
  SnackBarRecorder recorder;
  auto folder = database::DocumentsTableCompanion::insert("clips", project, "Research");
  folder.isFolder = true;
  folder.sortOrder = 60;
  folder.folderType = std::string("research");
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(folder).ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument("clips"); }));
  // Read from the database on each call, so the same helper shows the count before and after an
  // import.
  const auto notes = [&] { return database::DocumentOperations(db()).getChildDocuments("clips").value(); };

  // Both of the folder's menus, the context menu and its row's More actions, offer the imports.
  QMenu* rowMenu = actions("clips");
  const auto rowEntries = texts(rowMenu);
  // The entries are read by position below, so a menu that is too short has to stop the test here.
  ASSERT_GE(rowEntries.size(), 4u);
  EXPECT_EQ(rowEntries[2], "Import Media");
  EXPECT_EQ(rowEntries[3], "Import Web Page");
  rowMenu->close();
  QMenu* menu = panel->showContextMenu("clips", QPoint(10, 10));
  const auto entries = texts(menu);
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(entries[2], "Import Media");
  EXPECT_EQ(entries[3], "Import Web Page");
  const QString markdown = QStringLiteral("# Tides\n\n> Source: https://clip.test:4443/page\n\nHigh water");
  // The fixture returns this in place of the clip dialog's result, so no page is fetched.
  nextClip = research::WebClipImportResult{QStringLiteral("Tides"), markdown, QStringLiteral("https://clip.test:4443/page")};
  entry(menu, QStringLiteral("Import Web Page"))->trigger();
  menu->close();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return recorder.count(QStringLiteral("Imported \"Tides\"")) == 1; }));
  ASSERT_EQ(notes().size(), 1u);
  const auto note = notes().front();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return loaded()->findDocument(note.id) != nullptr; }));
  EXPECT_EQ(note.title, "Tides");
  EXPECT_EQ(note.documentType, "research");
  EXPECT_EQ(QString::fromStdString(note.content), markdown);
  // Compared as text, so the order of the two keys matters as well as their values. There is no
  // file path among them, since the note's text is kept in the row.
  EXPECT_EQ(note.metadata.value(), R"({"mediaType":"text/markdown","sourceUrl":"https://clip.test:4443/page"})");
  EXPECT_TRUE(QDir(documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
      << "nothing is written under the documents folder";

  // The dialog closed without a page stores nothing; a page the library refuses is reported.
  nextClip.reset();
  panel->importWebPage("clips");
  // The page has a title and an address but no text, which the library refuses. That must show an
  // error, whereas the closed dialog before it stays silent.
  nextClip = research::WebClipImportResult{QStringLiteral("Empty"), QString(), QStringLiteral("https://clip.test/")};
  panel->importWebPage("clips");
  EXPECT_EQ(recorder.count(errorSnackBarText(QStringLiteral("Failed to import web page"))), 1);
  // Counts the openings of the clip dialog: the menu entry, the closed dialog and the refused
  // page. Only the first of them left a note.
  EXPECT_EQ(clips, 3);
  EXPECT_EQ(notes().size(), 1u);

  QMenu* plain = panel->showContextMenu("f", QPoint(10, 10));
  EXPECT_EQ(entry(plain, QStringLiteral("Import Web Page")), nullptr) << "only research folders clip";
  plain->close();
  // The row's own menu is built apart from the context menu, so it is checked separately for
  // leaving both imports out of a plain folder.
  QMenu* plainRow = actions("f");
  EXPECT_EQ(entry(plainRow, QStringLiteral("Import Media")), nullptr) << "only research folders import";
  EXPECT_EQ(entry(plainRow, QStringLiteral("Import Web Page")), nullptr) << "only research folders clip";
  plainRow->close();
}

}  // namespace
}  // namespace tellwick::projects::testing

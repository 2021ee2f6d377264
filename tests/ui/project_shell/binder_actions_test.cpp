#include <QAbstractButton>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "binder_panel_fixture.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "features/binder/presentation/binder_selection_bar.h"
#include "features/binder/presentation/binder_special_pages.h"
#include "features/binder/presentation/section_type_picker.h"
#include "features/binder/domain/document_text_counts.h"
#include "core/widgets/modal_layer.h"

namespace tellwick::projects::testing {
namespace {

class BinderActionsTest : public BinderPanelFixture {
 protected:
  BinderActionsTest() { withReadThrough = true; }
  void insert(const std::string& id, std::int64_t order, bool folder, const char* type, const char* metadata) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.sortOrder = order;
    c.isFolder = folder;
    if (type) c.documentType = std::string(type);
    if (metadata) c.metadata = std::string(metadata);
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument(id); }));
  }
  QMenu* actions(const std::string& id) { return panel->showItemActionsMenu(id, QRect(10, 10, 20, 20), QRect(0, 10, 200, 40)); }
  // Texts without what follows a tab.
  static std::vector<std::string> texts(const QMenu* menu) {
    std::vector<std::string> out;
    for (const QAction* a : menu->actions()) {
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
  bool gone(const std::string& id) const { return loaded() && loaded()->findDocument(id) == nullptr; }
  database::DocumentEntry row(const std::string& id) {
    return *database::DocumentOperations(db()).getDocumentById(id).value();
  }
  void select(std::initializer_list<const char*> ids) {
    for (const char* id : ids) bloc->add(binder::ToggleDocumentSelectionEvent(id));
    settle();
  }
  QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    return nullptr;
  }
  void rename(const std::string& id, const std::string& to) {
    bloc->add(binder::RenameDocumentEvent(id, to));
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return title(id) == to; }));
  }
};

TEST_F(BinderActionsTest, TheDeletesUndoActsWhileThatDeletionIsNewest) {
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
    for (int i = 0; i < c.renamesBefore; ++i) rename("g1", "g1 " + std::to_string(i));
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument(c.id); }));
    panel->executeDeleteWithUndo(c.id);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return gone(c.id); }));
    AppSnackBar* offer = bar(QStringLiteral("\"%1\" moved to trash").arg(QString::fromStdString(c.id)));
    ASSERT_NE(offer, nullptr);
    ASSERT_NE(offer->actionButton(), nullptr);
    EXPECT_EQ(offer->actionButton()->text(), "Undo");
    if (c.changeBetween) rename("g1", "between");
    offer->actionButton()->click();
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
  rename("d1", "Glossary");
  const QString offerText = QStringLiteral("This looks like a Glossary. Set as Glossary?");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bar(offerText) != nullptr; }));
  bar(offerText)->actionButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil(
      [&] { return loaded()->findDocument("d1")->sectionType() == std::optional<std::string>("glossary"); }));
  AppSnackBar* done = bar(QStringLiteral("Section type set to Glossary"));
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->level(), SnackBarLevel::success);
  done->actionButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !loaded()->findDocument("d1")->sectionType(); }));
  EXPECT_EQ(recorder.count(offerText), 1) << "one offer per rename";
  EXPECT_FALSE(loaded()->pendingSuggestion) << "the panel takes the offer off the state";
}

TEST_F(BinderActionsTest, TheSelectionBarActsOnEverySelectedItem) {
  SnackBarRecorder recorder;
  binder::BinderSelectionBar* strip = panel->selectionBar();
  const auto showsBar = [&] { return strip->bar()->isVisibleTo(panel) && !strip->hint()->isVisibleTo(panel); };
  EXPECT_EQ(strip->hintText()->accessibleName(), "Tip: Ctrl+click to multi-select, Shift+click for range");
  select({"d1"});
  EXPECT_FALSE(showsBar()) << "one item shows the hint";
  EXPECT_TRUE(strip->hint()->isVisibleTo(panel));
  select({"d2"});
  ASSERT_TRUE(showsBar());
  EXPECT_EQ(strip->countLabel()->text(), "2 selected");
  EXPECT_EQ(strip->statusButton()->toolTip(), "Set status for 2 documents");
  EXPECT_EQ(strip->trashButton()->toolTip(), "Move 2 to trash");

  QMenu* statuses = strip->showStatusMenu();
  entry(statuses, QStringLiteral("Final"))->trigger();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return row("d1").status == "final" && row("d2").status == "final"; }));
  EXPECT_EQ(recorder.count(QStringLiteral("Status set to Final for 2 documents")), 1);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !showsBar(); })) << "the selection is emptied";
  statuses->close();

  // g1 lies inside the collapsed folder g and still counts.
  for (const char* id : {"d1", "d2", "g1"}) bloc->add(binder::UpdateDocumentLabelEvent(id, std::string("rose")));
  select({"d1", "d2", "g1"});
  EXPECT_EQ(strip->countLabel()->text(), "3 selected");
  QMenu* labels = strip->showLabelMenu();
  EXPECT_NE(entry(labels, QStringLiteral("Rose")), nullptr);
  entry(labels, QStringLiteral("None"))->trigger();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] {
    return !row("d1").colorLabel && !row("d2").colorLabel && !row("g1").colorLabel;
  }));
  EXPECT_EQ(recorder.count(QStringLiteral("Label set to None for 3 documents")), 1);
  labels->close();

  select({"d1", "d2"});
  strip->confirmBatchDelete();
  auto* question = host->findChild<binder::BinderQuestion*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "Move 2 documents to trash?");
  question->cancelButton()->click();
  settle();
  EXPECT_FALSE(gone("d1"));
  EXPECT_EQ(loaded()->selectedDocumentIds.size(), 2u) << "cancelling keeps the selection";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  strip->confirmBatchDelete();
  host->findChild<binder::BinderQuestion*>()->confirmButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return gone("d1") && gone("d2"); }));
  EXPECT_EQ(recorder.count(QStringLiteral("2 documents moved to trash")), 1);
}

TEST_F(BinderActionsTest, EachItemsActionsMenuFitsWhatItIs) {
  insert("partFolder", 10, true, nullptr, R"({"sectionType":"part"})");
  insert("note", 11, false, "note", nullptr);
  insert("ebook", 12, false, nullptr, R"({"formatInclusion":"ebookOnly"})");
  struct Case {
    std::string id;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"f", {"Add Document", "Add Folder", "View in Read-through", "-", "Rename", "Duplicate", "-", "Delete"}},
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
  EXPECT_EQ(readThrough, std::vector<std::string>{"f"});
  folderMenu->close();
  QMenu* context = panel->showContextMenu("f", QPoint(10, 10));
  EXPECT_NE(entry(context, QStringLiteral("View in Read-through")), nullptr) << "the context menu offers it too";
  context->close();
  EXPECT_EQ(actions("gone"), nullptr);

  // The format inclusion shown, checked, and not sent again.
  QMenu* menu = actions("ebook");
  QAction* include = nullptr;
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
  EXPECT_EQ(checked, std::vector<std::string>{"Ebook Only"});
  EXPECT_EQ(texts(formats), (std::vector<std::string>{"All Formats", "Print Only", "Ebook Only", "None"}));
  const auto before = row("ebook").updatedAt;
  entry(formats, QStringLiteral("Ebook Only"))->trigger();
  settle();
  EXPECT_EQ(row("ebook").updatedAt, before) << "choosing the current value sends nothing";
  formats = panel->showFormatInclusionMenu("ebook", QRect(0, 10, 200, 40));
  entry(formats, QStringLiteral("Print Only"))->trigger();
  EXPECT_TRUE(tellwick::testing::waitUntil(
      [&] { return loaded()->findDocument("ebook")->formatInclusion() == binder::FormatInclusion::printOnly; }))
      << row("ebook").metadata.value_or("none");
}

TEST_F(BinderActionsTest, TheSectionTypePickerMarksTheCurrentTypeAndAnswersOnce) {
  struct Case {
    std::optional<binder::SectionType> current;
    std::string selected;
  };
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
  ModalLayer::openOver(panel)->finish();
  settle();
  EXPECT_FALSE(loaded()->findDocument("d1")->sectionType());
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
      {SectionType::glossary, {typedItem("Glossary", "glossary"), typedItem("Glossary 2", "glossary")},
       "Glossary 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(binder::specialPageTitle(c.type, c.documents), c.title) << c.title;
  }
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
  for (const auto& [row, type] : picker->rows()) {
    if (type == binder::SectionType::copyrightPage) row->click();
  }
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
  const QString year = QString::number(QDate::currentDate().year());
  EXPECT_TRUE(QString::fromStdString(copyright->content).contains(QStringLiteral("Copyright \u00A9 ") + year));
  EXPECT_EQ(copyright->wordCount, binder::countDocumentText(copyright->content).words);
  EXPECT_EQ(copyright->wordCount, 113) << "the text's words, not the JSON's";

  panel->createSpecialPage(binder::SectionType::halfTitle);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return titled("Half Title") != nullptr; }));
  EXPECT_EQ(host->findChild<binder::BinderQuestion*>(), nullptr) << "the first one asks nothing";
  panel->createSpecialPage(binder::SectionType::halfTitle);
  auto* question = host->findChild<binder::BinderQuestion*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "A Half Title page already exists. Create another?");
  question->confirmButton()->click();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return titled("Half Title 2") != nullptr; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  panel->createSpecialPage(binder::SectionType::prologue);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return titled("Prologue") != nullptr; }));
  panel->createSpecialPage(binder::SectionType::prologue);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return titled("Prologue 2") != nullptr; }));
  EXPECT_EQ(host->findChild<binder::BinderQuestion*>(), nullptr) << "prologues are not single pages";
}

}  // namespace
}  // namespace tellwick::projects::testing

/*
 * Runs the collections panel and its edit dialog over a real test database, with clicks and typed
 * text as input. Collections are created through the bloc or the dialog, stored by the repository
 * and shown again from the bloc's loaded state, while the documents they filter come from a fixed
 * list in the fixture. Panel and dialogs live under one window, which is where the tests look for
 * open dialogs. Since updates travel through the event queue, settle() has to run between an
 * action and the check of its effect on the widgets.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_controls.h"
#include "features/collections/bloc/collections_bloc.h"
#include "features/collections/data/collection_repository.h"
#include "features/collections/presentation/collection_edit_dialog.h"
#include "features/collections/presentation/collections_panel.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/data/tag_repository.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::collections {
namespace {

using ::testing::ElementsAre;

// The title repeats the id, so expected rows can be written as plain names. The type follows from
// the folder flag: a folder or else a chapter.
binder::DocumentEntity doc(const std::string& id, binder::DocumentStatus status, bool folder = false,
                           std::int64_t words = 0) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = id;
  d.status = status;
  d.isFolder = folder;
  d.documentType = folder ? binder::DocumentType::folder : binder::DocumentType::chapter;
  d.wordCount = words;
  return d;
}

// The panel over a real database, in a window of its own.
class CollectionsPanelTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Static, so the fonts are registered once for the whole process and stay available to later
    // tests.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    // The base SetUp has opened the database by now, and the tables must exist before a repository
    // queries them.
    createTable(db().collections());
    createTable(db().tags());
    createTable(db().documentTags());
    createTable(db().documentsTable());
    repository = std::make_shared<CollectionRepository>(db());
    bloc = std::make_shared<CollectionsBloc>(repository);
    tagRepository = std::make_shared<tags::TagRepository>(db());
    tagsBloc = std::make_shared<tags::TagsBloc>(tagRepository);
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    // "Part" is a folder that is also a draft, so a status filter that let folders through would
    // show it. Only "One" has words; the others keep a count of 0.
    binder = {doc("Part", binder::DocumentStatus::draft, true), doc("One", binder::DocumentStatus::draft, false, 1200),
              doc("Two", binder::DocumentStatus::revised), doc("Three", binder::DocumentStatus::draft)};
  }
  void TearDown() override {
    // Destroying the window takes the panel and dialogs with it, and the flush removes widgets
    // queued for deletion. Only then are the blocs closed and the database torn down, so no widget
    // outlives what it reads from.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bloc->close();
    tagsBloc->close();
    DatabaseTest::TearDown();
  }
  // The window owns the panel, so callers must not delete it unless they mean to test that. The
  // callbacks refer to the fixture: documents are read from `binder` at the time of the call, and
  // opened ids gather in `opened`.
  CollectionsPanel* makePanel() {
    CollectionsPanelInputs inputs;
    inputs.bloc = bloc;
    inputs.tags = tagsBloc;
    inputs.binderDocuments = [this] { return std::optional<std::vector<binder::DocumentEntity>>(binder); };
    inputs.onDocumentSelected = [this](const std::string& id) { opened.push_back(id); };
    auto* panel = new CollectionsPanel(std::move(inputs), theme, window.get());
    panel->resize(280, 400);
    panel->show();
    settle();
    return panel;
  }
  // Both blocs must load the same project, since the panel gets its collections from one and its
  // tags from the other.
  void load() {
    bloc->add(LoadCollectionsEvent("p"));
    tagsBloc->add(tags::LoadTagsEvent("p"));
    settle();
  }
  void settle() {
    // Handling one event can post another, so several rounds are run. Deferred deletions are
    // flushed separately because processEvents() does not handle them here. Rows may be replaced
    // meanwhile, which is why the tests fetch items() and documentRows() again after settling.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void clickHeader(CollectionsPanel* panel) {
    // The click is sent to the panel itself, at a point inside the header: with the header at (0,
    // 0) it lands on (20, 8), near the left edge.
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->header()->geometry().topLeft() + QPoint(20, 8));
    settle();
  }
  template <class T>
  T* open() const {
    // Hidden widgets are skipped, because a closed dialog may still be a child of the window. The
    // result is null when none is open.
    for (T* w : window->findChildren<T*>()) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }
  std::vector<std::string> rows(CollectionsPanel* panel) {
    std::vector<std::string> out;
    for (auto* row : panel->documentRows()) out.push_back(row->documentId());
    return out;
  }

  ThemeData theme = AppTheme::lightTheme();
  std::vector<binder::DocumentEntity> binder;
  std::vector<std::string> opened;
  std::shared_ptr<CollectionRepository> repository;
  std::shared_ptr<CollectionsBloc> bloc;
  std::shared_ptr<tags::TagRepository> tagRepository;
  std::shared_ptr<tags::TagsBloc> tagsBloc;
  std::unique_ptr<QWidget> window;
};

TEST_F(CollectionsPanelTest, TheHeaderTogglesAndTheAddButtonShowsOnlyWhileExpanded) {
  load();
  CollectionsPanel* panel = makePanel();
  EXPECT_FALSE(panel->isExpanded());
  EXPECT_FALSE(panel->addButton()->isVisible());
  EXPECT_EQ(panel->countLabel()->text(), QString());
  // The hint about having no collections is not even built while the panel is collapsed.
  EXPECT_EQ(panel->emptyText(), nullptr);

  clickHeader(panel);
  ASSERT_TRUE(panel->isExpanded());
  EXPECT_TRUE(panel->addButton()->isVisible());
  EXPECT_EQ(panel->addButton()->toolTip(), QStringLiteral("New Collection"));
  ASSERT_NE(panel->emptyText(), nullptr);
  EXPECT_EQ(panel->emptyText()->text(),
            QStringLiteral("No collections yet. Create one to save a filtered view of your documents."));

  bloc->add(CreateCollectionEvent("Drafts", {}));
  settle();
  EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("(1)"));
  // Collapsing hides the add button but keeps the count, which belongs to the header.
  clickHeader(panel);
  EXPECT_FALSE(panel->addButton()->isVisible());
  EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("(1)"));
}

TEST_F(CollectionsPanelTest, RowsSummariseTheirCriteria) {
  // Created before load(), so that the tags bloc finds it in the database.
  auto tag = tagRepository->createTag("Red", std::string("#FF0000"), "p");
  ASSERT_TRUE(tag.ok());
  load();
  FilterCriteria oneTag;
  oneTag.tagIds.insert(tag.value().id);
  FilterCriteria onlyText;
  onlyText.textSearch = "storm";
  FilterCriteria mixed;
  // These ids match no stored tag, yet the summary says "2 tags": the count comes from the
  // criteria, not from a lookup.
  mixed.tagIds = {"a", "b"};
  mixed.statuses = {binder::DocumentStatus::revised, binder::DocumentStatus::draft};
  mixed.documentTypes = {binder::DocumentType::scene, binder::DocumentType::chapter};
  mixed.textSearch = "x";
  mixed.statusIds = {"final"};  // never shown
  bloc->add(CreateCollectionEvent("Tagged", oneTag));
  bloc->add(CreateCollectionEvent("Storms", onlyText));
  bloc->add(CreateCollectionEvent("Everything", {}));
  bloc->add(CreateCollectionEvent("Mixed", mixed));
  CollectionsPanel* panel = makePanel();
  panel->setExpanded(true);
  settle();
  std::vector<QString> summaries;
  for (CollectionItem* item : panel->items()) summaries.push_back(item->summaryLabel()->text());
  // The parts come in a fixed order, tags, statuses, types and then quoted text, with empty ones
  // left out. Criteria with nothing set read "All documents", and the word "tags" stays plural
  // even for one.
  EXPECT_THAT(summaries, ElementsAre(QStringLiteral("1 tags"), QStringLiteral("\"storm\""),
                                     QStringLiteral("All documents"),
                                     QStringLiteral("2 tags · Revised, Draft · Scene, Chapter · \"x\"")));
}

TEST_F(CollectionsPanelTest, ADraftCollectionListsOnlyDraftDocumentsAndASecondTapHidesThem) {
  load();
  FilterCriteria drafts;
  drafts.statuses.insert(binder::DocumentStatus::draft);
  bloc->add(CreateCollectionEvent("Drafts", drafts));
  FilterCriteria none;
  none.textSearch = "nowhere";
  bloc->add(CreateCollectionEvent("Nothing", none));
  CollectionsPanel* panel = makePanel();
  panel->setExpanded(true);
  settle();
  ASSERT_EQ(panel->items().size(), 2u);

  QTest::mouseClick(panel->items()[0], Qt::LeftButton);
  settle();
  ASSERT_TRUE(panel->items()[0]->isSelected());
  // "Part" is left out as a folder and "Two" as revised, which leaves two of the four.
  EXPECT_THAT(rows(panel), ElementsAre("One", "Three"));
  ASSERT_NE(panel->documentRows()[0]->wordCountLabel(), nullptr);
  EXPECT_EQ(panel->documentRows()[0]->wordCountLabel()->text(), QStringLiteral("1200"));
  // "Three" has a word count of 0 and so gets no label at all, rather than one reading "0".
  EXPECT_EQ(panel->documentRows()[1]->wordCountLabel(), nullptr);
  QTest::mouseClick(panel->documentRows()[1], Qt::LeftButton);
  EXPECT_THAT(opened, ElementsAre("Three"));

  QTest::mouseClick(panel->items()[0], Qt::LeftButton);
  settle();
  EXPECT_TRUE(panel->documentRows().empty());
  // No rows and no message together mean that nothing is selected; a selected collection without
  // matches shows the message, as the second collection does below.
  EXPECT_EQ(panel->noMatchesText(), nullptr);
  EXPECT_FALSE(panel->items()[0]->isSelected());

  QTest::mouseClick(panel->items()[1], Qt::LeftButton);
  settle();
  ASSERT_NE(panel->noMatchesText(), nullptr);
  EXPECT_EQ(panel->noMatchesText()->text(), QStringLiteral("No matching documents"));
  QTest::mouseClick(panel->items()[1], Qt::LeftButton);
  settle();
  EXPECT_EQ(panel->noMatchesText(), nullptr);
}

TEST_F(CollectionsPanelTest, TheEditorTrimsTheNameRefusesAnEmptyOneAndKeepsHiddenCriteria) {
  load();
  CollectionsPanel* panel = makePanel();
  panel->setExpanded(true);
  settle();
  QTest::mouseClick(panel->addButton(), Qt::LeftButton);
  settle();
  CollectionEditDialog* editor = open<CollectionEditDialog>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->accessibleName(), QStringLiteral("New Collection"));
  EXPECT_EQ(editor->submitButton()->text(), QStringLiteral("Create"));
  ASSERT_EQ(editor->typeChips().size(), 8u);  // no folder
  EXPECT_EQ(editor->typeChips().back()->text(), QStringLiteral("Organization"));
  // Three spaces trim to an empty name, so the click on Create must leave the dialog open.
  QTest::keyClicks(editor->nameField(), QStringLiteral("   "));
  QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(editor->isVisible());

  editor->nameField()->setText(QStringLiteral("  Late scenes  "));
  // A search of blanks counts as no search, which is why `expected` below sets no text.
  editor->searchField()->setText(QStringLiteral("   "));
  QTest::mouseClick(editor->statusChips()[1], Qt::LeftButton);
  QTest::mouseClick(editor->typeChips()[1], Qt::LeftButton);
  // Return in the name field submits just as the button does. The chips at index 1 stand for
  // Revised and for Scene.
  QTest::keyClick(editor->nameField(), Qt::Key_Return);
  settle();
  const auto& made = std::get<CollectionsLoaded>(bloc->state()).collections;
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].name, "Late scenes");
  FilterCriteria expected;
  expected.statuses = {binder::DocumentStatus::revised};
  expected.documentTypes = {binder::DocumentType::scene};
  EXPECT_EQ(made[0].criteria, expected);

  // Criteria that the editor has no chips for come back as they were.
  FilterCriteria stored = expected;
  stored.statusIds = {"final"};
  stored.colorLabels = {"blue"};
  stored.labelIds = {"red"};
  // Goes straight to the repository, because these three fields cannot be set through the dialog.
  ASSERT_TRUE(repository->updateCollection(made[0].id, "Late scenes", stored).ok());
  CollectionEntity existing = made[0];
  existing.criteria = stored;
  // Stays empty both when the callback never runs and when it receives no result, so has_value()
  // below proves a real submission.
  std::optional<CollectionEditResult> result;
  CollectionEditDialog* edit = CollectionEditDialog::show(window.get(), tagsBloc, theme, existing,
                                                          [&](std::optional<CollectionEditResult> r) { result = r; });
  settle();
  EXPECT_EQ(edit->accessibleName(), QStringLiteral("Edit Collection"));
  EXPECT_EQ(edit->submitButton()->text(), QStringLiteral("Save"));
  EXPECT_TRUE(edit->statusChips()[1]->isSelected());
  QTest::mouseClick(edit->statusChips()[1], Qt::LeftButton);  // unselects Revised
  QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(result.has_value());
  // Only the status that was clicked off may differ; the scene type and the three fields without
  // chips must pass through the dialog unchanged.
  FilterCriteria kept = stored;
  kept.statuses = {};
  EXPECT_EQ(result->criteria, kept);
}

TEST_F(CollectionsPanelTest, DeletingAsksFirstAndAResultAfterThePanelHasGoneIsDropped) {
  load();
  bloc->add(CreateCollectionEvent("Drafts", {}));
  CollectionsPanel* panel = makePanel();
  panel->setExpanded(true);
  settle();
  panel->confirmDelete(std::get<CollectionsLoaded>(bloc->state()).collections[0]);
  settle();
  auto* text = window->findChild<QLabel*>(QStringLiteral("deleteCollectionText"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), QStringLiteral("Delete \"Drafts\"? This won't delete any documents."));
  QPushButton* remove = nullptr;
  // The button is found by its text and visibility, since other push buttons may exist under the
  // same window.
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->isVisible() && b->text() == QStringLiteral("Delete")) remove = b;
  }
  ASSERT_TRUE(remove);
  QTest::mouseClick(remove, Qt::LeftButton);
  settle();
  EXPECT_TRUE(std::get<CollectionsLoaded>(bloc->state()).collections.empty());

  panel->startCreate();
  settle();
  CollectionEditDialog* editor = open<CollectionEditDialog>();
  ASSERT_TRUE(editor);
  // The dialog belongs to the window and so survives the panel. Its submit still delivers a
  // result, which must be dropped instead of reaching the deleted panel or creating "Orphan".
  delete panel;
  editor->nameField()->setText(QStringLiteral("Orphan"));
  editor->submit();
  settle();
  EXPECT_TRUE(std::get<CollectionsLoaded>(bloc->state()).collections.empty());
}

}  // namespace
}  // namespace tellwick::collections

// Editing a stat block in the document over a real encrypted database: the
// node is replaced in one step of undo and its data copied into the linked
// character of the open project, and nothing changes when the dialog is
// cancelled or the block went away meanwhile.

#include <QApplication>
#include <QPromise>
#include <QTest>

#include <gmock/gmock.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/database/table_test_support.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "support/test_support.h"
#include "core/theme/app_theme.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/quick_insert/data/stat_blocks/stat_block_characters.h"
#include "features/quick_insert/presentation/stat_block_editor.h"

namespace tellwick::quick_insert {
namespace {

using editor::BlockFields;
using editor::StatBlockNode;

// The real repository, failing on request.
class FlakyCharacters final : public characters::CharacterRepository {
 public:
  // The wrapped repository works on the fixture's own database, so a row written through it is the
  // row that read() finds later through a repository of its own.
  explicit FlakyCharacters(database::AppDatabase& db) : real_(db) {}
  // Both flags are looked at on each call, so a test can flip them after inputs() has handed the
  // repository out. This one stops getCharacter alone: getCharacters still answers, which is why
  // inputs() can list the project's characters while reads are failing.
  bool failReads = false;
  // Covers creating and updating. Deleting, searching and watching pass straight through whatever
  // the flags say.
  bool failWrites = false;

  Result<std::optional<characters::CharacterEntity>, DatabaseError> getCharacter(const std::string& id) override {
    // The failure comes back as a Result value and is not thrown, the way a failing database call
    // reports itself through this interface.
    if (failReads) return fail(DatabaseError(database::ArgumentError{"injected read failure"}));
    return real_.getCharacter(id);
  }
  Result<std::vector<characters::CharacterEntity>, DatabaseError> getCharacters(const std::string& p) override {
    return real_.getCharacters(p);
  }
  Result<std::vector<characters::CharacterEntity>, DatabaseError> searchCharacters(const std::string& p,
                                                                                   const std::string& q) override {
    return real_.searchCharacters(p, q);
  }
  Stream<std::vector<characters::CharacterEntity>> watchCharacters(const std::string& p) override {
    return real_.watchCharacters(p);
  }
  Stream<std::optional<characters::CharacterEntity>> watchCharacter(const std::string& id) override {
    return real_.watchCharacter(id);
  }
  Result<std::vector<characters::CharacterEntity>, DatabaseError> getVariants(const std::string& id) override {
    return real_.getVariants(id);
  }
  Result<characters::CharacterEntity, DatabaseError> createCharacter(const characters::CharacterEntity& c) override {
    // Returns before the real repository is reached, so a refused creation leaves no row behind.
    if (failWrites) return fail(DatabaseError(database::ArgumentError{"injected write failure"}));
    return real_.createCharacter(c);
  }
  Result<void, DatabaseError> updateCharacter(const characters::CharacterEntity& c) override {
    if (failWrites) return fail(DatabaseError(database::ArgumentError{"injected write failure"}));
    return real_.updateCharacter(c);
  }
  Result<void, DatabaseError> deleteCharacter(const std::string& id) override { return real_.deleteCharacter(id); }

 private:
  characters::CharacterRepositoryImpl real_;
};

// Before each test SetUp makes two projects with a character in each, and a document holding a
// paragraph "p" and a stat block "s" linked to the open project's character. edit() runs the whole
// flow with a scripted dialog answer. node() and read() then look at the two places the data can
// land, the document and the database.
class StatBlockEditorTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Projects and characters can only be inserted once their tables exist, so this comes before
    // the repositories are used.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    projects::ProjectRepository projects(db());
    project = QString::fromStdString(
        projects.createProject("Module", std::nullopt, projects::ProjectType::ttrpgModule).value().id);
    // A second project gives "Stranger" a home outside the open one; inputs() only ever passes the
    // first project's id.
    other = QString::fromStdString(projects.createProject("Other", std::nullopt, projects::ProjectType::ttrpgModule).value().id);
    repository = std::make_shared<FlakyCharacters>(db());
    // "statBlockData" starts as a string on purpose: a test sees from is_object() whether the copy
    // took place. "keep" shows that the copy touches its own key and leaves the others.
    mara = addCharacter("Mara", project, R"({"keep":"k","statBlockData":"not a map"})");
    stranger = addCharacter("Stranger", other, "{}");

    // The block carries a link, an entry id and metadata besides its fields, so a replacement that
    // loses one of them shows up in the first test.
    document = std::make_shared<editor::MutableDocument>(std::vector<editor::NodePtr>{
        editor::ParagraphNode::make("p", SpannedText("Before")),
        std::make_shared<StatBlockNode>("s", "dnd5e", stored, mara, "entry-1", false,
                                        editor::MetadataMap{{"note", editor::MetadataValue(QStringLiteral("kept"))}})});
    composer = std::make_shared<editor::MutableDocumentComposer>();
    // The editor shares the document and the composer with the fixture, so the tests read the very
    // objects that its commands change.
    editorPtr = std::make_unique<editor::Editor>(
        std::vector<editor::EditContext::Entry>{{"document", document}, {"composer", composer}},
        handlers());
  }
  void TearDown() override {
    // The editor is released first, while the base class still holds the database open.
    editorPtr.reset();
    DatabaseTest::TearDown();
  }

  static std::vector<editor::Editor::RequestHandler> handlers() {
    // Block-node handlers stand ahead of the default ones in the single list the editor gets.
    std::vector<editor::Editor::RequestHandler> all = editor::blockNodeRequestHandlers();
    for (const auto& h : editor::defaultRequestHandlers()) all.push_back(h);
    return all;
  }
  // Writes through a plain repository and not the failing one, so the flags have no say here. The
  // text must be valid JSON, and the id returned is that of the stored row.
  QString addCharacter(const char* name, const QString& projectId, const char* customFields) {
    characters::CharacterEntity c;
    c.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    c.projectId = projectId.toStdString();
    c.name = name;
    c.customFields = Json::parse(customFields);
    c.createdAt = c.updatedAt = DateTime::nowUtc();
    return QString::fromStdString(characters::CharacterRepositoryImpl(db()).createCharacter(c).value().id);
  }
  // Builds a new repository for each read, so the answer comes from the database even while
  // failReads is set. The optional is dereferenced unchecked: the id must belong to a stored
  // character.
  characters::CharacterEntity read(const QString& id) {
    return *characters::CharacterRepositoryImpl(db()).getCharacter(id.toStdString()).value();
  }
  // Looked up again on each call, because an edit puts another node under the same id and a
  // pointer taken earlier keeps showing the old fields. Null when "s" is gone or is no stat block.
  std::shared_ptr<const StatBlockNode> node() const {
    return std::dynamic_pointer_cast<const StatBlockNode>(document->getNodeById("s"));
  }
  StatBlockEditInputs inputs(std::optional<StatBlockDialogResult> answer) {
    StatBlockEditInputs in;
    in.projectId = project;
    in.characters = repository;
    in.projectCharacters = repository->getCharacters(project.toStdString()).value();
    // The request is kept for the test to look at, and the future is finished already, so the flow
    // needs no event loop to get its answer. The answer is copied into the function, which
    // outlives this call.
    in.openDialog = [this, answer](const StatBlockDialogRequest& request) {
      asked = request;
      return QtFuture::makeReadyFuture(answer);
    };
    return in;
  }
  StatBlockEditOutcome edit(std::optional<StatBlockDialogResult> answer) {
    // With a ready answer the flow has to end within this call. That is checked first, since
    // result() would otherwise wait for it.
    QFuture<StatBlockEditOutcome> done = editStatBlockInDocument(*editorPtr, "s", inputs(std::move(answer)), &guard);
    EXPECT_TRUE(done.isFinished());
    return done.result();
  }
  // Against the stored fields, "ac" goes from 15 to 16, "legacyNote" is new, and "hp" and
  // "actions" are absent. Comparing the whole map thus tells a replacement from a merge. Neither
  // choseNone nor createNewCharacter is set; the tests that need them do so.
  static StatBlockDialogResult saved(std::optional<QString> link = std::nullopt) {
    StatBlockDialogResult r;
    r.statBlockData = BlockFields{{"_system", "dnd5e"}, {"name", "Mara the Bold"}, {"ac", "16"}, {"legacyNote", "x"}};
    r.linkedCharacterId = std::move(link);
    return r;
  }

  QString project, other, mara, stranger;
  const BlockFields stored{{"_system", "dnd5e"}, {"name", "Mara"}, {"ac", "15"}, {"hp", "11"}, {"actions", "Bite."}};
  std::shared_ptr<FlakyCharacters> repository;
  std::shared_ptr<editor::MutableDocument> document;
  std::shared_ptr<editor::MutableDocumentComposer> composer;
  std::unique_ptr<editor::Editor> editorPtr;
  QObject guard;
  // Filled only when the scripted dialog is opened, so an empty value proves that no dialog was
  // asked for.
  std::optional<StatBlockDialogRequest> asked;
};

TEST_F(StatBlockEditorTest, SavingReplacesTheNodeInOneStepAndCopiesTheDataIntoTheCharacter) {
  EXPECT_EQ(edit(saved(mara)), StatBlockEditOutcome::updated);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->system, std::optional<QString>("dnd5e"));
  EXPECT_EQ(asked->data, stored);
  EXPECT_EQ(asked->initialLinkedCharacterId, mara);
  EXPECT_EQ(asked->characters.size(), 1u) << "the open project's characters";

  const auto changed = node();
  EXPECT_EQ(changed->fields(), saved().statBlockData);
  EXPECT_EQ(changed->linkedCharacterId(), mara);
  EXPECT_EQ(changed->linkedCompendiumId(), std::optional<QString>("entry-1"));
  EXPECT_EQ(changed->metadata(), (editor::MetadataMap{{"note", editor::MetadataValue(QStringLiteral("kept"))}}));
  const characters::CharacterEntity back = read(mara);
  // The same map, key order included; a stored non-map is replaced whole.
  EXPECT_EQ(back.customFields["statBlockData"].dump(), statBlockDataJson(changed->fields()).dump());
  EXPECT_EQ(back.customFields["keep"], "k");
  EXPECT_EQ(back.name, "Mara") << "the character's own name stays";

  // One undo must bring the whole old map back. A removal and an insertion recorded as separate
  // steps would need two.
  editorPtr->undo();
  EXPECT_EQ(node()->fields(), stored);
}

TEST_F(StatBlockEditorTest, TheLinkDoesWhatTheChosenEntrySays) {
  // "None": the link goes and no character is written.
  StatBlockDialogResult none = saved();
  // The answer holds no character id here, just as it does when the list showed nobody. This flag
  // alone tells the two apart, and only with it is the link dropped.
  none.choseNone = true;
  EXPECT_EQ(edit(none), StatBlockEditOutcome::updated);
  EXPECT_FALSE(node()->linkedCharacterId());
  EXPECT_FALSE(read(mara).customFields["statBlockData"].is_object());

  // "Create New Character": a character of the open project holding the data.
  StatBlockDialogResult fresh = saved();
  // The block has lost its link in the step before, so the id found on it afterwards can only be
  // that of the new character.
  fresh.createNewCharacter = true;
  EXPECT_EQ(edit(fresh), StatBlockEditOutcome::updated);
  ASSERT_TRUE(node()->linkedCharacterId());
  const characters::CharacterEntity created = read(*node()->linkedCharacterId());
  EXPECT_EQ(created.projectId, project.toStdString());
  EXPECT_EQ(created.name, "Mara the Bold");
  EXPECT_EQ(created.role, characters::CharacterRole::supporting);
  EXPECT_EQ(created.customFields["statBlockData"].dump(), statBlockDataJson(node()->fields()).dump());
  // 60'000'000 microseconds are one minute, wide enough for a slow run and still far from an unset
  // stamp.
  EXPECT_LT(std::abs(created.createdAt.microsecondsSinceEpoch() - DateTime::nowUtc().microsecondsSinceEpoch()),
            std::int64_t{60'000'000})
      << "stamped now";

  // A list that showed no character keeps the link the block has.
  const QString kept = *node()->linkedCharacterId();
  EXPECT_EQ(edit(saved()), StatBlockEditOutcome::updated);
  EXPECT_EQ(node()->linkedCharacterId(), kept);

  // A character of another project is never written.
  EXPECT_EQ(edit(saved(stranger)), StatBlockEditOutcome::updated);
  EXPECT_EQ(node()->linkedCharacterId(), stranger);
  EXPECT_EQ(read(stranger).customFields.dump(), "{}");
  // A deleted character is skipped without a word.
  EXPECT_EQ(edit(saved("no-such-character")), StatBlockEditOutcome::updated);
}

// Four ways for the copy to fail, one after another: updating, creating, reading, and having no
// repository at all. The edits build on each other in the same document.
TEST_F(StatBlockEditorTest, AFailedCharacterCopyIsSaidAndTheBlocksEditStands) {
  repository->failWrites = true;
  EXPECT_EQ(edit(saved(mara)), StatBlockEditOutcome::updatedCharacterNotUpdated);
  EXPECT_EQ(node()->fields(), saved().statBlockData);
  StatBlockDialogResult fresh = saved();
  fresh.createNewCharacter = true;
  EXPECT_EQ(edit(fresh), StatBlockEditOutcome::updatedCharacterNotUpdated);
  EXPECT_EQ(node()->linkedCharacterId(), mara) << "no character, so the link stays";
  // Writes work again before reads are broken, so the next failure can only come from looking the
  // character up.
  repository->failWrites = false;
  repository->failReads = true;
  EXPECT_EQ(edit(saved(mara)), StatBlockEditOutcome::updatedCharacterNotUpdated);
  StatBlockEditInputs without = inputs(saved(mara));
  // Cleared after inputs() has used the repository to list the characters; the fixture keeps its
  // own pointer.
  without.characters = nullptr;
  EXPECT_EQ(editStatBlockInDocument(*editorPtr, "s", without, &guard).result(),
            StatBlockEditOutcome::updatedCharacterNotUpdated);
}

TEST_F(StatBlockEditorTest, CancelOrABlockGoneMeanwhileChangesNothing) {
  EXPECT_EQ(edit(std::nullopt), StatBlockEditOutcome::cancelled);
  EXPECT_EQ(node()->fields(), stored);

  // A started but unfinished promise stands for a dialog still open. It is shared with the
  // function below, so the test can answer it at a moment of its choosing.
  auto pending = std::make_shared<QPromise<std::optional<StatBlockDialogResult>>>();
  pending->start();
  StatBlockEditInputs later = inputs(std::nullopt);
  later.openDialog = [pending](const StatBlockDialogRequest&) { return pending->future(); };
  QFuture<StatBlockEditOutcome> done = editStatBlockInDocument(*editorPtr, "s", later, &guard);
  EXPECT_FALSE(done.isFinished());
  // The block is deleted while the edit waits, and the answer that follows is a real save. The
  // "cancelled" outcome can therefore come only from the block being gone.
  editorPtr->execute(std::make_shared<editor::DeleteNodeRequest>("s"));
  pending->addResult(saved(mara));
  pending->finish();
  // Waiting lets events run, as the rest of the flow need not happen inside finish().
  ASSERT_TRUE(testing::waitUntil([&] { return done.isFinished(); }));
  EXPECT_EQ(done.result(), StatBlockEditOutcome::cancelled);
  EXPECT_FALSE(document->getNodeById("s"));
  EXPECT_FALSE(read(mara).customFields["statBlockData"].is_object());

  // No block under the id: no dialog.
  asked.reset();
  // "p" exists but is a paragraph. The inputs hold a saving answer, so an opened dialog would not
  // have ended as "cancelled".
  EXPECT_EQ(editStatBlockInDocument(*editorPtr, "p", inputs(saved()), &guard).result(), StatBlockEditOutcome::cancelled);
  EXPECT_FALSE(asked);
}

TEST_F(StatBlockEditorTest, TheBlockAtTheSelectionIsTheExtentsNode) {
  EXPECT_FALSE(findStatBlockAtSelection(*document, *composer)) << "no selection";
  composer->setSelectionWithReason(editor::DocumentSelection::collapsed(editor::DocumentPosition::text("p", 2)), "test");
  EXPECT_FALSE(findStatBlockAtSelection(*document, *composer)) << "a paragraph";
  // The selection starts in the paragraph and ends on the block. The block is found, so the end
  // that moves decides and not the base.
  composer->setSelectionWithReason(
      editor::DocumentSelection(editor::DocumentPosition::text("p", 0),
                                editor::DocumentPosition("s", editor::UpstreamDownstreamNodePosition::downstream())),
      "test");
  ASSERT_TRUE(findStatBlockAtSelection(*document, *composer));
  EXPECT_EQ(findStatBlockAtSelection(*document, *composer)->id(), "s");
}

TEST_F(StatBlockEditorTest, TheRealDialogSavesWhatWasTyped) {
  QWidget window;
  window.resize(1000, 700);
  window.show();
  // The scripted answer is never used, because the next statement puts the real dialog in its
  // place.
  StatBlockEditInputs real = inputs(std::nullopt);
  const ThemeData theme = AppTheme::themeFor(AppThemeMode::dark, false);
  // The window is taken by reference and is the dialog's parent, which is how findChild reaches
  // the dialog below. It must stay alive until the edit has finished.
  real.openDialog = [&window, theme](const StatBlockDialogRequest& request) {
    return showStatBlockDialog(&window, request, theme);
  };
  QFuture<StatBlockEditOutcome> done = editStatBlockInDocument(*editorPtr, "s", real, &guard);
  QApplication::processEvents();
  auto* dialog = window.findChild<StatBlockDialog*>();
  ASSERT_TRUE(dialog);
  // The list opens on the character the block is linked to, not on "None".
  EXPECT_EQ(dialog->linkList()->currentText(), "Mara");
  // The field already holds "15". Selecting it first makes the typed "17" replace the old value
  // and not join it.
  dialog->lineField("ac")->selectAll();
  QTest::keyClicks(dialog->lineField("ac"), "17");
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return done.isFinished(); }));
  EXPECT_EQ(done.result(), StatBlockEditOutcome::updated);
  EXPECT_EQ(node()->fields().value("ac"), "17");
  EXPECT_EQ(QString::fromStdString(read(mara).customFields["statBlockData"]["ac"].get<std::string>()), "17");
}

}  // namespace
}  // namespace tellwick::quick_insert

/*
 * Runs whole imports into a real database and reads the rows back with SQL. A test builds an
 * ImportPreview by hand and sends it down one of two paths: straight to writeImport with
 * predictable ids, when rows and returned counts matter, or through the bloc, when states,
 * progress, errors or closing matter. The rows expected are a root folder, named after the title
 * or the file, with the preview's items below it. Two tests compare a digest of every table before
 * and after, to show that a failed, refused or cancelled import leaves nothing behind.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <gmock/gmock.h>

#include "features/import/data/writer/import_writer.h"
#include "features/import/import_test_support.h"
#include "platform/json/json.h"

namespace tellwick::importing {
namespace {

using testing::fixedReader;
using testing::ImportFixture;

// The title doubles as the id, and rows are found again by it. The word count is set by hand: "A
// text" may claim 100 words, so the sums below follow the preview's numbers and not a recount of
// the content.
DetectedChapter scene(const QString& title, int words, DetectedChapterType type = DetectedChapterType::scene) {
  DetectedChapter item;
  item.id = title;
  item.title = title;
  item.content = title + QStringLiteral(" text");
  item.type = type;
  item.wordCount = words;
  return item;
}

class ImportWriterTest : public ImportFixture {
 protected:
  // The preview goes through the bloc from a reader that gives it.
  void importThroughBloc(const ImportPreview& preview) {
    makeBloc({fixedReader(ImportFormat::markdown, preview)});
    previewOf(ImportFormat::markdown);
    bloc().add(StartImport());
    // Error ends the wait as well, so a failed write shows up at once and not as a timeout;
    // callers check which of the two steps was reached.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bloc().state().step == ImportStep::done ||
                                                         bloc().state().step == ImportStep::error; }));
  }
  // Ids are handed out in order and the root folder takes the first, so the queries below find it
  // as id-0. The counter starts again at each call, so a second call in the same test would hand
  // out the same ids.
  Result<ImportResult, database::DatabaseError> write(const ImportPreview& preview) {
    int next = 0;
    return writeImport({&db(), "p1", [&next] { return "id-" + std::to_string(next++); }}, preview);
  }
  // The value comes back as toString() writes it: text in single quotes, numbers bare and a null
  // as NULL, which is why expected values below look like 'Book', 600 or NULL. A query without a
  // row fails the test and yields an empty string.
  std::string text(const std::string& sql) {
    auto row = connection().selectOne(sql, {});
    EXPECT_TRUE(row.ok() && row.value());
    return row.ok() && row.value() ? (*row.value()).at(0).toString() : std::string();
  }
};

TEST_F(ImportWriterTest, ThreeScenesGiveTheRootFolderTheirRowsTheProgressAndTheCounts) {
  ImportPreview preview;
  preview.fileName = QStringLiteral("three.md");
  preview.chapters = {scene(QStringLiteral("A"), 100), scene(QStringLiteral("B"), 200), scene(QStringLiteral("C"), 300)};
  preview.warnings = {{ImportWarningLevel::info, QStringLiteral("note")}};
  importThroughBloc(preview);

  std::vector<std::pair<double, std::optional<QString>>> progress;
  bool sawImporting = false;
  for (const ImportState& s : states()) {
    if (s.step == ImportStep::importing) {
      sawImporting = true;
      progress.emplace_back(s.progress, s.currentItemName);
    }
  }
  ASSERT_TRUE(sawImporting);
  // The fraction is items reached over items in all, here thirds. The root folder is no step of
  // its own, and the opening state has no item name.
  const std::vector<std::pair<double, std::optional<QString>>> expected = {
      {0.0, std::nullopt},
      {1.0 / 3, QStringLiteral("Importing: A")},
      {2.0 / 3, QStringLiteral("Importing: B")},
      {1.0, QStringLiteral("Importing: C")}};
  EXPECT_EQ(progress, expected);
  const ImportState& done = bloc().state();
  ASSERT_EQ(done.step, ImportStep::done);
  EXPECT_FALSE(done.isLoading);
  EXPECT_EQ(done.currentItemName, QStringLiteral("Importing: C"));
  ASSERT_TRUE(done.result);
  EXPECT_EQ(done.result->documentsImported, 3);
  EXPECT_EQ(done.result->foldersCreated, 1);
  EXPECT_EQ(done.result->totalWords, 600);
  EXPECT_EQ(done.result->warnings, preview.warnings);
  EXPECT_EQ(done.result->projectId, QStringLiteral("p1"));

  const auto written = rows();
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[0].title, "three");
  EXPECT_TRUE(written[0].isFolder);
  EXPECT_EQ(written[0].documentType, "folder");
  EXPECT_EQ(written[0].depth, 0);
  EXPECT_EQ(written[0].sortOrder, 0);
  EXPECT_FALSE(written[0].parentId);
  // rows() orders by depth and then sort order, so index 0 is the root and 1 to 3 are the scenes;
  // scene i has sort order i - 1 and i * 100 words.
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(written[i].parentId, written[0].id);
    EXPECT_EQ(written[i].depth, 1);
    EXPECT_EQ(written[i].sortOrder, i - 1);
    EXPECT_EQ(written[i].documentType, "scene");
    EXPECT_EQ(written[i].wordCount, i * 100);
    EXPECT_TRUE(written[i].includeInCompile);
    EXPECT_EQ(written[i].status, "draft");
    EXPECT_FALSE(written[i].metadata) << "no metadata text at all, not {}";
  }
  // The project card's count is the manuscript's sum, counted once for the whole import.
  EXPECT_EQ(text("SELECT current_word_count FROM projects WHERE id = 'p1'"), "600");
}

TEST_F(ImportWriterTest, TheRootFolderFollowsTheProjectsLastItem) {
  database::DocumentsTableCompanion existing;
  existing.id = std::string("old");
  existing.projectId = std::string("p1");
  existing.title = std::string("Old");
  existing.sortOrder = std::int64_t{7};
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(existing).ok());
  ImportPreview preview;
  preview.fileName = QStringLiteral("x.md");
  preview.chapters = {scene(QStringLiteral("A"), 1)};
  ASSERT_TRUE(write(preview).ok());
  EXPECT_EQ(text("SELECT sort_order FROM documents WHERE id = 'id-0'"), "8");
}

// Where the project has a Manuscript folder the import lands in it, after
// what it holds, with its scenes one level deeper; the compile takes them.
TEST_F(ImportWriterTest, TheProjectsManuscriptFolderTakesTheImport) {
  database::DocumentsTableCompanion manuscript;
  manuscript.id = std::string("ms");
  manuscript.projectId = std::string("p1");
  manuscript.title = std::string("Manuscript");
  manuscript.isFolder = true;
  manuscript.folderType = std::string("manuscript");
  manuscript.sortOrder = std::int64_t{0};
  database::DocumentsTableCompanion inside;
  inside.id = std::string("old");
  inside.projectId = std::string("p1");
  inside.parentId = std::string("ms");
  inside.title = std::string("Old");
  inside.depth = std::int64_t{1};
  inside.sortOrder = std::int64_t{4};
  // A decoy copied from the manuscript row: a folder of another type that sorts last at the top
  // level. Taking any folder, or appending after the project's last item, would put the import in
  // the wrong place.
  database::DocumentsTableCompanion notes = manuscript;
  notes.id = std::string("notes");
  notes.title = std::string("Notes");
  notes.folderType = std::string("notes");
  notes.sortOrder = std::int64_t{9};
  for (const auto& row : {manuscript, inside, notes}) {
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(row).ok());
  }
  ImportPreview preview;
  preview.fileName = QStringLiteral("road.fountain");
  preview.chapters = {scene(QStringLiteral("INT. HALL - DAY"), 3)};
  ASSERT_TRUE(write(preview).ok());
  // The root folder sits in ms at depth 1, with sort order 5 after the old item's 4; the 9 of the
  // notes folder plays no part.
  EXPECT_EQ(text("SELECT parent_id || ' ' || depth || ' ' || sort_order FROM documents WHERE id = 'id-0'"), "'ms 1 5'");
  EXPECT_EQ(text("SELECT parent_id || ' ' || depth || ' ' || include_in_compile FROM documents WHERE id = 'id-1'"),
            "'id-0 2 1'");
}

TEST_F(ImportWriterTest, AnExcludedChaptersScenesMoveUpWithConsecutiveSortOrders) {
  DetectedChapter excluded = scene(QStringLiteral("Ch1"), 0, DetectedChapterType::chapter);
  excluded.includeInImport = false;
  excluded.children = {scene(QStringLiteral("s1"), 10), scene(QStringLiteral("s2"), 20)};
  DetectedChapter kept = scene(QStringLiteral("Ch2"), 5, DetectedChapterType::chapter);
  kept.children = {scene(QStringLiteral("s3"), 30)};
  ImportPreview preview;
  preview.fileName = QStringLiteral("x.md");
  preview.chapters = {scene(QStringLiteral("Prologue"), 1, DetectedChapterType::chapter), excluded, kept};
  auto result = write(preview);
  ASSERT_TRUE(result.ok());
  // Prologue, s1, s2, Ch2 and s3 make five, which leaves out both the root folder and the excluded
  // chapter. The words are 1 + 10 + 20 + 5 + 30 = 66.
  EXPECT_EQ(result.value().documentsImported, 5);
  EXPECT_EQ(result.value().totalWords, 66);
  // Under the root: Prologue, s1, s2, Ch2 at 0..3; s3 under Ch2 at depth 2.
  auto under = connection().select(
      "SELECT title, sort_order, depth FROM documents WHERE parent_id = 'id-0' ORDER BY sort_order", {});
  ASSERT_TRUE(under.ok());
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> got;
  for (const auto& row : under.value()) got.emplace_back(row.at(0).asText(), row.at(1).asInt(), row.at(2).asInt());
  using T = std::tuple<std::string, std::int64_t, std::int64_t>;
  EXPECT_THAT(got, ::testing::ElementsAre(T{"Prologue", 0, 1}, T{"s1", 1, 1}, T{"s2", 2, 1}, T{"Ch2", 3, 1}));
  // Numbering starts again under each parent: s3 is the first child of Ch2, so it gets 0 whatever
  // its place in the whole import.
  EXPECT_EQ(text("SELECT depth || '/' || sort_order FROM documents WHERE title = 's3'"), "'2/0'");
}

TEST_F(ImportWriterTest, FrontMatterLandsInTheFirstTopLevelRowOnly) {
  DetectedChapter first = scene(QStringLiteral("One"), 1, DetectedChapterType::chapter);
  first.keywords = {QStringLiteral("k")};
  first.children = {scene(QStringLiteral("s"), 1)};
  ImportPreview preview;
  preview.fileName = QStringLiteral("x.md");
  // The key "keywords" is here and on the first item, to show which side wins; "title" is only
  // here and must come through.
  preview.frontMatterJson = QStringLiteral("{\"title\":\"Book\",\"keywords\":\"from front matter\"}");
  preview.chapters = {first, scene(QStringLiteral("Two"), 1, DetectedChapterType::chapter)};
  ASSERT_TRUE(write(preview).ok());
  // The item's own keys win over the front matter's.
  EXPECT_EQ(text("SELECT metadata_json FROM documents WHERE title = 'One'"), "'{\"title\":\"Book\",\"keywords\":[\"k\"]}'");
  EXPECT_EQ(text("SELECT metadata_json FROM documents WHERE title = 'Two'"), "NULL");
  EXPECT_EQ(text("SELECT metadata_json FROM documents WHERE title = 's'"), "NULL");
  EXPECT_EQ(text("SELECT metadata_json FROM documents WHERE id = 'id-0'"), "'{}'");
}

TEST_F(ImportWriterTest, CustomFieldsWriteEveryDefinitionAndOnlyDefinedNonEmptyValues) {
  DetectedChapter item = scene(QStringLiteral("S"), 1);
  // Three cases in one item: A is defined and filled, B is defined but empty, and C has a value
  // but no definition. Only A leaves a value row.
  item.customFields = {{QStringLiteral("A"), QStringLiteral("a value")},
                       {QStringLiteral("B"), QString()},
                       {QStringLiteral("C"), QStringLiteral("c value")}};
  ImportPreview preview;
  preview.format = ImportFormat::scrivener;
  preview.fileName = QStringLiteral("p.scrivx");
  preview.customFieldDefinitions = OrderedTexts{{QStringLiteral("f1"), QStringLiteral("A")}, {QStringLiteral("f2"), QStringLiteral("B")}};
  preview.chapters = {item};
  ASSERT_TRUE(write(preview).ok());
  // Both definitions are written, numbered in the order of the preview's list, though B has no
  // value to store. The inner ORDER BY sets the order in which group_concat meets the rows.
  EXPECT_EQ(text("SELECT group_concat(name || ':' || sort_order || ':' || field_type) FROM "
                 "(SELECT * FROM doc_field_definitions ORDER BY sort_order)"),
            "'A:0:text,B:1:text'");
  EXPECT_EQ(text("SELECT COUNT(*) FROM doc_field_values"), "1");
  EXPECT_EQ(text("SELECT d.name || '=' || v.value FROM doc_field_values v JOIN doc_field_definitions d ON d.id = v.field_id "
                 "JOIN documents doc ON doc.id = v.document_id AND doc.title = 'S'"),
            "'A=a value'");
}

TEST_F(ImportWriterTest, RowFieldsFollowTheItem) {
  DetectedChapter item = scene(QStringLiteral("S"), 3);
  item.content = QStringLiteral("{\"version\":1,\"nodes\":[]}");
  item.synopsis = QStringLiteral("syn");
  item.label = QStringLiteral("Red");
  item.status = QStringLiteral("Revised Draft");
  item.targetWordCount = 500;
  item.includeInCompile = false;
  DetectedChapter spaced = scene(QStringLiteral("T"), 1, DetectedChapterType::research);
  spaced.content = QStringLiteral(" {\"version\":1}");
  DetectedChapter folder = scene(QStringLiteral("F"), 0, DetectedChapterType::folder);
  ImportPreview preview;
  preview.fileName = QStringLiteral("x.md");
  preview.chapters = {item, spaced, folder};
  auto result = write(preview);
  ASSERT_TRUE(result.ok());
  // The folder item counts with the root, giving 2 folders, and is left out of documentsImported,
  // where S and T give 2.
  EXPECT_EQ(result.value().foldersCreated, 2);
  EXPECT_EQ(result.value().documentsImported, 2);
  // Read the joined text as 1, syn, Red, revised, 500 and 0: the content starts with the version
  // prefix, "Revised Draft" is mapped to revised, and the compile flag is off.
  EXPECT_EQ(text("SELECT content_version || synopsis || label || status || target_word_count || include_in_compile "
                 "FROM documents WHERE title = 'S'"),
            "'1synRedrevised5000'");
  EXPECT_EQ(text("SELECT content_version || document_type FROM documents WHERE title = 'T'"), "'0chapter'");
  EXPECT_EQ(text("SELECT is_folder || document_type FROM documents WHERE title = 'F'"), "'1folder'");
}

TEST_F(ImportWriterTest, CommentsTitlePageAndAuthorReachTheProject) {
  createTable(db().comments());
  // Metadata from before the import: a title that clashes with the file's, and a key that has
  // nothing to do with the title page. The import has to merge inside titlePage, since replacing
  // that object would lose "Kept Title" and replacing the whole text would lose "other".
  Json entered = Json::object();
  entered["titlePage"] = Json::object();
  entered["titlePage"]["title"] = "Kept Title";
  entered["other"] = 1;
  ASSERT_TRUE(database::ProjectOperations(db()).updateProjectMetadata("p1", entered).ok());
  DetectedChapter item = scene(QStringLiteral("S"), 3, DetectedChapterType::chapter);
  item.comments = {{QStringLiteral("import_node_0"), 4, 9, QStringLiteral("Which way?"), QStringLiteral("Edna")}};
  DetectedChapter research = scene(QStringLiteral("R"), 1, DetectedChapterType::research);
  ImportPreview preview;
  preview.fileName = QStringLiteral("x.fountain");
  preview.chapters = {item, research};
  preview.metadata.author = QStringLiteral("Ana Ruiz");
  preview.titlePage = OrderedTexts{{"title", "The Harbor"}, {"draftDate", "3 May"}, {"contactInfo", "12 Quay St\nPortmere"}};
  ASSERT_TRUE(write(preview).ok());

  EXPECT_EQ(text("SELECT anchor_node_id || '/' || anchor_start_offset || '/' || anchor_end_offset || '/' || body || '/' || "
                 "author_name FROM comments WHERE document_id = (SELECT id FROM documents WHERE title = 'S')"),
            "'import_node_0/4/9/Which way?/Edna'");
  EXPECT_EQ(text("SELECT include_in_compile FROM documents WHERE title = 'R'"), "0");
  EXPECT_EQ(text("SELECT author FROM projects WHERE id = 'p1'"), "'Ana Ruiz'");
  // What the writer had entered stays; the file fills the rest.
  EXPECT_EQ(text("SELECT metadata FROM projects WHERE id = 'p1'"),
            "'{\"titlePage\":{\"title\":\"Kept Title\",\"draftDate\":\"3 May\",\"contactInfo\":\"12 Quay "
            "St\\nPortmere\"},\"other\":1}'");

  // An author the writer entered is never replaced.
  preview.metadata.author = QStringLiteral("Someone Else");
  // The helper write() would start again at id-0, an id this database already holds, so the second
  // import brings its own prefix.
  int next = 0;
  ASSERT_TRUE(writeImport({&db(), "p1", [&next] { return "again-" + std::to_string(next++); }}, preview).ok());
  EXPECT_EQ(text("SELECT author FROM projects WHERE id = 'p1'"), "'Ana Ruiz'");
}

TEST_F(ImportWriterTest, StatusesAndRootTitles) {
  struct StatusCase {
    std::optional<QString> status;
    const char* expected;
  };
  for (const StatusCase& c : std::vector<StatusCase>{{std::nullopt, "draft"},
                                                     {QStringLiteral("FINAL DRAFT"), "final"},
                                                     {QStringLiteral("Final Draft"), "final"},
                                                     {QStringLiteral("done"), "final"},
                                                     {QStringLiteral(" done"), "draft"},
                                                     {QStringLiteral("Second Draft"), "revised"},
                                                     {QStringLiteral("revised"), "revised"},
                                                     {QStringLiteral("idea"), "draft"}}) {
    SCOPED_TRACE(c.status.value_or(QStringLiteral("none")).toStdString());
    // Case does not matter but spaces do: "FINAL DRAFT" gives final, while "done" with a space in
    // front is not recognised. A missing or unknown status falls back to draft.
    EXPECT_EQ(mapImportStatus(c.status), QLatin1String(c.expected));
  }
  struct TitleCase {
    const char* name;
    QString fileName;
    // No title and an empty title differ: with none the root takes its name from the file, while
    // an empty one gives Untitled and not the file's name.
    std::optional<QString> title;
    const char* expected;
  };
  int n = 0;
  for (const TitleCase& c : std::vector<TitleCase>{{"docx name", QStringLiteral("My Novel.docx"), std::nullopt, "'My Novel'"},
                                                   {"two dots", QStringLiteral("notes.tar.gz"), std::nullopt, "'notes.tar'"},
                                                   {"empty title", QStringLiteral("a.md"), QString(), "'Untitled'"},
                                                   {"title", QStringLiteral("a.md"), QStringLiteral("Book"), "'Book'"}}) {
    SCOPED_TRACE(c.name);
    ImportPreview preview;
    preview.fileName = c.fileName;
    preview.metadata.title = c.title;
    preview.chapters = {scene(QStringLiteral("A"), 1)};
    int next = 0;
    // The rows of the table import into the same project, so each needs ids of its own. The root
    // folder takes the first, such as r0-0 for the first row.
    const std::string prefix = "r" + std::to_string(n++) + "-";
    ASSERT_TRUE(writeImport({&db(), "p1", [&] { return prefix + std::to_string(next++); }}, preview).ok());
    EXPECT_EQ(text("SELECT title FROM documents WHERE id = '" + prefix + "0'"), c.expected);
  }
}

TEST_F(ImportWriterTest, AFailureAtTheSecondItemLeavesEveryTableAsItWas) {
  // The trigger counts the project's documents before each insert: the root folder sees 0, A sees
  // 1, and B sees 2 and is aborted. By then rows have been written, so unchanged tables mean that
  // they were rolled back.
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER fail_second_item BEFORE INSERT ON documents WHEN "
      "(SELECT COUNT(*) FROM documents WHERE project_id = NEW.project_id) >= 2 "
      "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  const auto before = libraryDigest();
  ImportPreview preview;
  preview.fileName = QStringLiteral("x.md");
  preview.customFieldDefinitions = OrderedTexts{{QStringLiteral("f"), QStringLiteral("A")}};
  DetectedChapter first = scene(QStringLiteral("A"), 1);
  first.customFields = {{QStringLiteral("A"), QStringLiteral("v")}};
  preview.chapters = {first, scene(QStringLiteral("B"), 1)};
  importThroughBloc(preview);
  ASSERT_EQ(bloc().state().step, ImportStep::error);
  EXPECT_FALSE(bloc().state().isLoading);
  ASSERT_TRUE(bloc().state().errorMessage);
  EXPECT_TRUE(bloc().state().errorMessage->startsWith(QStringLiteral("Import failed: "))) << bloc().state().errorMessage->toStdString();
  EXPECT_TRUE(bloc().state().errorMessage->contains(QStringLiteral("injected failure")));
  EXPECT_EQ(libraryDigest(), before);
}

TEST_F(ImportWriterTest, ACancelledReadAndARefusedFileLeaveEveryTableAsItWas) {
  const auto before = libraryDigest();
  // The Markdown read is still under way when the cancel comes, however fast
  // the worker would otherwise be.
  std::vector<ImportReaderEntry> readers = importReaders();
  for (ImportReaderEntry& entry : readers) {
    if (entry.format != ImportFormat::markdown) continue;
    // The capture copies the real read function before the assignment replaces it, so the wrapper
    // does not end up calling itself. It holds the worker until the cancel flag is set, and the
    // ten-second limit keeps a missing cancel from hanging the test.
    entry.read = [inner = entry.read](const ReaderInput& input) {
      const QDeadlineTimer limit(10000);
      while (!input.cancelled->load() && !limit.hasExpired()) QThread::msleep(1);
      return inner(input);
    };
  }
  makeBloc(readers);
  bloc().add(SelectImportFormat(ImportFormat::docx));
  // One byte more than 20 MiB (20 * 1024 * 1024 = 20971520). The qint64 picks the overload that
  // takes a size, which makes the file without writing its content.
  willPick({file(QStringLiteral("big.docx"), qint64{20971521})});
  bloc().add(PickFile());
  ASSERT_TRUE(bloc().state().errorMessage);
  bloc().add(SelectImportFormat(ImportFormat::markdown));
  willPick({file(QStringLiteral("n.md"), QByteArray("# One\n"))});
  bloc().add(PickFile());
  bloc().add(GeneratePreview());
  bloc().add(CancelPreview());
  // First the pool runs dry, so a held reader has returned, then three turns of the event loop
  // give a late result the chance to arrive. Checking earlier could miss a result that still
  // changes the state.
  QThreadPool::globalInstance()->waitForDone();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(bloc().state().step, ImportStep::selectFormat);
  EXPECT_EQ(libraryDigest(), before);
}

TEST_F(ImportWriterTest, ClosingDuringTheWriteStillCommitsIt) {
  ImportPreview preview;
  preview.fileName = QStringLiteral("x.md");
  preview.chapters = {scene(QStringLiteral("A"), 1)};
  makeBloc({fixedReader(ImportFormat::markdown, preview)});
  previewOf(ImportFormat::markdown);
  bloc().add(StartImport());
  // The step changes at once, but the write itself waits for a later turn of the event loop, and
  // nothing here runs one before close().
  EXPECT_EQ(bloc().state().step, ImportStep::importing);
  bloc().close();  // before the loop's turn that starts the write
  // The two rows are the root folder and A. The test processes no events between close() and this
  // query, so close() itself has to carry out the pending write.
  EXPECT_EQ(text("SELECT COUNT(*) FROM documents WHERE project_id = 'p1'"), "2");
  EXPECT_EQ(bloc().state().step, ImportStep::importing) << "a closed bloc shows nothing more";
}

}  // namespace
}  // namespace tellwick::importing

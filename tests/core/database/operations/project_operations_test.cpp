/*
 * Covers the life of a project row, the removal of a project with its rows and files, and the word
 * count that document writes keep on the project. The first fixture needs only the projects table
 * and checks defaults, stamps, trash and home order. The deletion fixture fills many tables for
 * two projects, so that a test sees both what must go and what must stay. The word count fixture
 * writes through DocumentOperations and reads the total back through ProjectOperations.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "core/database/migrations/migration_handler.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "platform/paths/app_paths.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using testing::DatabaseTest;

class ProjectOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
  }
  ProjectOperations ops() { return ProjectOperations(db()); }

  // Times that are not given stay unset in the companion, so the insert fills them or leaves them
  // null.
  void add(const std::string& id, std::optional<DateTime> updated = std::nullopt,
           std::optional<DateTime> opened = std::nullopt) {
    ProjectsTableCompanion c;
    c.id = id;
    c.title = "Title " + id;
    if (updated) c.updatedAt = *updated;
    if (opened) c.lastOpenedAt = *opened;
    ASSERT_TRUE(ops().insertProject(c).ok()) << id;
  }
  ProjectEntry entry(const std::string& id) {
    auto found = ops().getProjectById(id);
    EXPECT_TRUE(found.ok() && found.value()) << id;
    // After a failed expectation this returns a default entry, so the test goes on without reading
    // an empty optional.
    return found.ok() && found.value() ? *found.value() : ProjectEntry{};
  }
  static std::vector<std::string> ids(const std::vector<ProjectEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
  }
};

TEST_F(ProjectOperationsTest, InsertFillsDefaultsAndNeverStoresADeletionTime) {
  ProjectsTableCompanion c;
  c.id = "p";
  c.title = "Book";
  c.sortOrder = 7;
  // The insert accepts this value but must not store it: the row reads back with no deletion time.
  // The sort order set above is kept.
  c.deletedAt = DateTime::utc(2024, 1, 1);
  ASSERT_TRUE(ops().insertProject(c).ok());
  const auto e = entry("p");
  EXPECT_EQ(e.projectType, "general");
  EXPECT_EQ(e.status, "active");
  EXPECT_EQ(e.currentWordCount, 0);
  // Neither time was given, so the insert has to use one and the same value for both.
  EXPECT_EQ(e.createdAt, e.updatedAt);
  EXPECT_EQ(e.sortOrder, 7);
  EXPECT_EQ(e.lastOpenedAt, std::nullopt);
  EXPECT_EQ(e.deletedAt, std::nullopt);

  ProjectsTableCompanion empty;
  empty.id = "q";
  // A title that is present but empty is refused.
  empty.title = "";
  EXPECT_FALSE(ops().insertProject(empty).ok());
}

TEST_F(ProjectOperationsTest, UpdateStampsNowAndLeavesSortOrderAndOwner) {
  add("p");
  // A time the caller passes must lose to the current one. Being a day back, it leaves the check
  // below a wide margin: the stored time only has to be more than a minute later.
  const DateTime yesterday = DateTime::nowUtc().addDays(-1);
  ProjectsTableCompanion c;
  c.id = "p";
  c.title = "New";
  c.updatedAt = yesterday;
  c.sortOrder = 99;
  c.userId = "someone";
  ASSERT_EQ(ops().updateProject(c).value(), 1);
  const auto e = entry("p");
  EXPECT_EQ(e.title, "New");
  EXPECT_TRUE(e.updatedAt.isAfter(yesterday.addSeconds(60)));
  // The 99 and the owner passed above are dropped without an error. Both columns stay as the
  // insert left them.
  EXPECT_EQ(e.sortOrder, std::nullopt);
  EXPECT_EQ(e.userId, std::nullopt);

  ProjectsTableCompanion noId;
  noId.title = "x";
  EXPECT_FALSE(ops().updateProject(noId).ok());
  ProjectsTableCompanion unknown;
  unknown.id = "none";
  // An unknown id is a success with 0 rows, while a companion without an id is an error.
  EXPECT_EQ(ops().updateProject(unknown).value(), 0);
}

TEST_F(ProjectOperationsTest, SoftDeleteAndRestore) {
  add("p");
  const auto before = entry("p");
  ASSERT_EQ(ops().softDeleteProject("p").value(), 1);
  EXPECT_TRUE(ops().getAllProjects().value().empty());
  // Lookup by id still finds a project in the trash; only the list leaves it out.
  const auto trashed = entry("p");
  EXPECT_TRUE(trashed.deletedAt.has_value());
  // Moving to the trash is no edit, so the update time must not change.
  EXPECT_EQ(trashed.updatedAt, before.updatedAt);

  // Columns the restore does not write survive it.
  ASSERT_TRUE(connection().execute("UPDATE projects SET settings_json = '{\"a\":1}'"));
  ASSERT_TRUE(ops().restoreSoftDeletedProject("p").ok());
  EXPECT_EQ(entry("p").deletedAt, std::nullopt);
  EXPECT_EQ(rawRow("SELECT settings_json FROM projects")["settings_json"].asText(), "{\"a\":1}");
  EXPECT_THAT(ids(ops().getAllProjects().value()), ElementsAre("p"));
  // Restoring an id that has no row also succeeds.
  EXPECT_TRUE(ops().restoreSoftDeletedProject("none").ok());
}

TEST_F(ProjectOperationsTest, HomeOrderPutsNeverOpenedLast) {
  const DateTime t = DateTime::utc(2024, 5, 1);
  add("neverOld", t);
  add("neverNew", t.addDays(2));
  add("openedEarly", t, t.addDays(1));
  add("openedLate", t, t.addDays(3));
  add("gone");
  ASSERT_TRUE(ops().softDeleteProject("gone").ok());
  // Opened projects come first, latest opening first: day 3, then day 1. The ones never opened
  // follow by update time, newest first, so neverNew (day 2) stands before neverOld. The trashed
  // one is absent.
  EXPECT_THAT(ids(ops().getAllProjects().value()), ElementsAre("openedLate", "openedEarly", "neverNew", "neverOld"));

  std::vector<std::string> deleted;
  auto sub = ops().watchDeletedProjects().listen([&](const std::vector<ProjectEntry>& rows) { deleted = ids(rows); });
  // The listener overwrites the list on each emission, so waiting for a non-empty one also gets
  // past a first emission without rows.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !deleted.empty(); }));
  EXPECT_THAT(deleted, ElementsAre("gone"));
}

TEST_F(ProjectOperationsTest, LastOpenedAndMetadataWrites) {
  add("p");
  const auto before = entry("p");
  ASSERT_EQ(ops().updateProjectLastOpened("p").value(), 1);
  EXPECT_TRUE(entry("p").lastOpenedAt.has_value());
  // Opening a project is no edit either: only the opening time moves.
  EXPECT_EQ(entry("p").updatedAt, before.updatedAt);
  ASSERT_EQ(ops().updateProjectMetadata("p", Json{{"fontFamily", "Lora"}}).value(), 1);
  // The metadata is stored as compact JSON text, without spaces.
  EXPECT_EQ(entry("p").metadata, R"({"fontFamily":"Lora"})");
}

// Every table of the database as a loose table holding project rows, the
// project's documents and one row of another project.
const std::string kProject = "0b7f2c1e-3d4a-4f5b-8c6d-7e8f9a0b1c2d";
const std::string kOther = "5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d";

// Two projects each have one row in every table of names_, so a test can tell a delete that misses
// a table from one that reaches too far. The documents table is the exception: kProject has two
// rows there and kOther none.
class ProjectDeletionTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const TableBase* table : db().allTables()) {
      const std::string name(table->entityName());
      // These get their declared shape and skip the loose form below. They are not added to names_
      // here; documents joins it at the end of the setup.
      if (name == "projects" || name == "documents" || name == "continuity_facts") {
        createTable(*table);
        continue;
      }
      if (!table->columnBySqlName("project_id")) continue;  // holds no project's rows
      names_.push_back(name);
      // Each loose table gets the same link columns, whatever its real shape, so rows can be tied
      // to a project, a document, either end of a bookmark or a board. There are no keys or NOT
      // NULL rules, so a test can leave any of them out.
      ASSERT_TRUE(connection().execute("CREATE TABLE " + name +
                                       " (id TEXT, project_id TEXT, document_id TEXT, source_doc_id TEXT, "
                                       "target_doc_id TEXT, board_id TEXT)"));
    }
    // It has no project_id and so stays out of names_. Its rows can be found by document only.
    ASSERT_TRUE(connection().execute("CREATE TABLE notifications (id TEXT, document_id TEXT, body TEXT)"));
    // The synced tables without a table class.
    for (const char* name : {"applied_templates", "beat_links", "world_elements", "custom_fields", "export_history",
                             "external_comments", "writing_layout_presets"}) {
      // These stay empty and out of names_. They are created because a table that is not there can
      // make the whole deletion fail, as the test that drops named_styles shows.
      ASSERT_TRUE(connection().execute(std::string("CREATE TABLE ") + name +
                                       " (id TEXT, project_id TEXT, document_id TEXT)"));
    }
    ASSERT_TRUE(createAiUsageLogTable(db()).ok());
    for (const std::string& project : {kProject, kOther}) {
      ProjectsTableCompanion c;
      c.id = project;
      c.title = project;
      ASSERT_TRUE(ProjectOperations(db()).insertProject(c).ok());
      // The one bound value is used twice, as the project id and, after 'x-', as the row id.
      for (const auto& name : names_) {
        // Ids are unique across projects, as the synced tables' keys make them.
        ASSERT_TRUE(
            connection().execute("INSERT INTO " + name + " (id, project_id) VALUES ('x-' || ?1, ?1)", {project}));
      }
      ASSERT_TRUE(connection().execute(
          "INSERT INTO ai_usage_log (feature, provider, project_id, timestamp) VALUES ('f', 'v', ?, 't')", {project}));
    }
    // One document is live and one is in the trash, so a deletion that skipped trashed documents
    // would leave a row behind.
    ASSERT_TRUE(connection().execute(
        "INSERT INTO documents (id, project_id, title, is_deleted, created_at, updated_at) VALUES "
        "('live', ?1, 'A', 0, 't', 't'), ('trashed', ?1, 'B', 1, 't', 't')",
        {kProject}));
    // A tag link of the project's document that carries no project id.
    ASSERT_TRUE(connection().execute("INSERT INTO document_tags (id, document_id) VALUES ('t', 'trashed')"));
    // Added only now because these tables got their rows from their own statements, not from the
    // loop over names_.
    names_.push_back("ai_usage_log");
    names_.push_back("documents");
  }

  std::int64_t rowsOf(const std::string& table, const std::string& project) {
    // A table name cannot be bound as a parameter, so it is joined into the text; the project id
    // is bound.
    return rawRow("SELECT COUNT(*) AS n FROM " + table + " WHERE project_id = ?", {project})["n"].asInt();
  }

  // Tables with a project_id column whose rows the tests count for each project.
  std::vector<std::string> names_;
};

// Files of the project (imported images, research PDFs, clipped pages) and of another project.
void writeEmptyFile(const QString& file) {
  // Opening a file for writing does not create its folders, so they have to be made first.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
  QFile made(file);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
}

TEST_F(ProjectDeletionTest, ClearsEveryTableAndEveryFolderOfTheProject) {
  const QDir documents(documentsDir());
  const QString project = QString::fromStdString(kProject);
  const QString other = QString::fromStdString(kOther);
  const QStringList projectFiles = {"assets/" + project + "/a.png", "projects/" + project + "/research/paper.pdf",
                                    "projects/" + project + "/research/clip.html",
                                    "projects/" + project + "/drafts/notes.txt"};
  const QStringList otherFiles = {"assets/" + other + "/b.png", "projects/" + other + "/research/theirs.pdf"};
  for (const QString& file : projectFiles + otherFiles) writeEmptyFile(documents.filePath(file));
  // A link inside the research folder goes; what it leads to stays.
  const QString outside = path(QStringLiteral("outside"));
  writeEmptyFile(outside + QStringLiteral("/keep.txt"));
  ASSERT_TRUE(QFile::link(outside, documents.filePath("projects/" + project + "/research/elsewhere")));

  ASSERT_TRUE(ProjectOperations(db()).deleteProject(kProject).ok());
  for (const auto& name : names_) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rowsOf(name, kProject), 0);
    // kOther has no documents, so its count there would be 0 and not 1.
    if (name != "documents") {
      EXPECT_EQ(rowsOf(name, kOther), 1);
    }
  }
  // This row has no project id, so the counts above cannot see it. It can only go by way of its
  // document, which is itself in the trash.
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM document_tags WHERE document_id = 'trashed'")["n"].asInt(), 0);
  // The row left is kOther's.
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM projects")["n"].asInt(), 1);
  // The project's folder must be gone under both roots with all it held, including
  // drafts/notes.txt, which is not in the research folder.
  for (const char* root : {"assets/", "projects/"}) {
    EXPECT_FALSE(QFileInfo::exists(documents.filePath(root + project))) << root;
  }
  for (const QString& file : otherFiles) EXPECT_TRUE(QFileInfo::exists(documents.filePath(file))) << file.toStdString();
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST_F(ProjectDeletionTest, AFailedStepLeavesEverything) {
  // Makes one step of the deletion fail. Whatever was deleted before that step has to be back
  // afterwards.
  ASSERT_TRUE(connection().execute("DROP TABLE named_styles"));
  EXPECT_FALSE(ProjectOperations(db()).deleteProject(kProject).ok());
  EXPECT_EQ(rowsOf("canvas_drawings", kProject), 1);
  // The live document and the trashed one.
  EXPECT_EQ(rowsOf("documents", kProject), 2);
}

TEST_F(ProjectDeletionTest, RowsOfItsDocumentsGoWhateverTheirProjectIdSays) {
  // As their writers store them: by document only.
  ASSERT_TRUE(connection().executeScript(
      "INSERT INTO document_snapshots (id, document_id) VALUES ('s', 'live');"
      "INSERT INTO comments (id, document_id) VALUES ('c', 'trashed');"
      "INSERT INTO tracked_changes (id, document_id) VALUES ('t', 'live');"
      "INSERT INTO doc_field_values (id, document_id) VALUES ('f', 'live');"
      "INSERT INTO notifications (id, document_id) VALUES ('n', 'live');"
      "INSERT INTO bookmarks (id, source_doc_id, target_doc_id) VALUES ('from', 'live', 'elsewhere');"
      "INSERT INTO bookmarks (id, source_doc_id, target_doc_id) VALUES ('to', 'elsewhere', 'trashed');"
      "INSERT INTO bookmarks (id, source_doc_id, target_doc_id) VALUES ('kept', 'elsewhere', 'elsewhere');"));
  // The rows above carry no project id, so they can only be found through the documents 'live' and
  // 'trashed'. Those ids must therefore be used before the document rows are lost.
  ASSERT_TRUE(ProjectOperations(db()).deleteProject(kProject).ok());
  // document_tags needs no insert in this test, since the setup already linked a row to 'trashed'.
  for (const char* table :
       {"document_snapshots", "comments", "tracked_changes", "doc_field_values", "notifications", "document_tags"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(rawRow(std::string("SELECT COUNT(*) AS n FROM ") + table +
                     " WHERE document_id IN ('live', 'trashed')")["n"]
                  .asInt(),
              0);
  }
  // The setup's own bookmark rows have no source, and the filter leaves them out. 'from' goes by
  // its source and 'to' by its target; 'kept' touches neither document.
  EXPECT_EQ(rawRow("SELECT group_concat(id) AS ids FROM bookmarks WHERE source_doc_id IS NOT NULL")["ids"].asText(),
            "kept");
}

TEST_F(ProjectDeletionTest, ItsBoardsGoWholeWhateverTheirRowsSayOfTheProject) {
  // Pins, links and drawings as older writers stored them: by board only.
  ASSERT_TRUE(connection().executeScript(
      "INSERT INTO idea_boards (id, project_id) VALUES ('board', '" + kProject + "');"
      "INSERT INTO idea_board_pins (id, board_id) VALUES ('pin', 'board'), ('other pin', 'elsewhere');"
      "INSERT INTO idea_board_links (id, board_id) VALUES ('link', 'board');"
      "INSERT INTO canvas_drawings (id, board_id) VALUES ('drawing', 'board')"));
  ASSERT_TRUE(ProjectOperations(db()).deleteProject(kProject).ok());
  for (const char* table : {"idea_boards", "idea_board_pins", "idea_board_links", "canvas_drawings"}) {
    SCOPED_TRACE(table);
    // The board itself matches by id and its pins, links and drawings by board_id. One condition
    // serves for all of them because the loose tables share their columns.
    EXPECT_EQ(rawRow(std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE id = 'board' OR board_id = 'board'")["n"]
                  .asInt(),
              0);
  }
  // The pin of a board outside the project stays, although it has no project id either.
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM idea_board_pins WHERE board_id = 'elsewhere'")["n"].asInt(), 1);
}

TEST_F(ProjectDeletionTest, AnIdNeverLeadsOutOfTheProjectsFolders) {
  const QString outside = path(QStringLiteral("outside"));
  writeEmptyFile(outside + QStringLiteral("/keep.txt"));
  for (const char* root : {"assets", "projects"}) {
    SCOPED_TRACE(root);
    const QString parent = QDir(documentsDir()).filePath(QString::fromLatin1(root));
    const QString otherFolder = QDir(parent).filePath(QString::fromStdString(kOther));
    writeEmptyFile(otherFolder + QStringLiteral("/b.png"));
    const QString linked = QDir(parent).filePath(QString::fromStdString(kProject));
    // The project's folder is itself a link here, so deleting through it would empty the outside
    // folder.
    ASSERT_TRUE(QFile::link(outside, linked));

    struct Case {
      const char* name;
      std::string id;
    };
    // Joined to the parent folder, "a/../" and the other id would resolve to the other project's
    // folder, which must stay.
    const Case cases[] = {
        {"a path to another project's folder", "a/../" + kOther},
        {"a project whose folder is a link out", kProject},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The call has to succeed even without a project row: the path id never had one, and
      // kProject's is already gone when the second root is tried.
      ASSERT_TRUE(ProjectOperations(db()).deleteProject(c.id).ok());
      EXPECT_TRUE(QFileInfo::exists(otherFolder + QStringLiteral("/b.png")));
      EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    }
    // Removes the link and not its target. The result is ignored, since the deletion may already
    // have taken the link away.
    QFile::remove(linked);
  }
}

// The project's word count is the sum of its manuscript's stored counts, kept
// by the document writes themselves.
class ProjectWordCountTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    for (const char* id : {"p", "other"}) {
      ProjectsTableCompanion c;
      c.id = std::string(id);
      c.title = std::string("Book");
      ASSERT_TRUE(ProjectOperations(db()).insertProject(c).ok());
    }
  }
  DocumentOperations docs() { return DocumentOperations(db()); }
  // The word count is stored as given and not derived from the content, which is always "{}". The
  // manuscript flag sets both the compile flag and the document type.
  void add(const std::string& id, const std::string& project, std::int64_t words, bool manuscript = true,
           std::optional<std::string> parent = std::nullopt) {
    DocumentsTableCompanion c;
    c.id = id;
    c.projectId = project;
    c.title = std::string("Doc");
    c.content = std::string("{}");
    c.wordCount = words;
    c.includeInCompile = manuscript;
    c.documentType = std::string(manuscript ? "chapter" : "note");
    if (parent) c.parentId = *parent;
    ASSERT_TRUE(docs().insertDocument(c).ok()) << id;
  }
  void save(const std::string& id, std::int64_t words) {
    // The count is part of the content, so a new count also means new content, and the same count
    // repeats the same write. Exactly one row must be written, which is why the step for a
    // document that is gone does not use this helper.
    auto written = docs().updateDocumentContent(id, "{\"v\":" + std::to_string(words) + "}", 1, words, words * 5);
    ASSERT_TRUE(written.ok() && written.value() == 1) << id;
  }
  std::int64_t words(const std::string& project = "p") {
    auto row = ProjectOperations(db()).getProjectById(project);
    EXPECT_TRUE(row.ok() && row.value());
    // No sum of these counts can be -1, so a failed read cannot pass for a real total.
    return row.ok() && row.value() ? row.value()->currentWordCount : -1;
  }
};

TEST_F(ProjectWordCountTest, SavesKeepTheSumOfTheManuscriptOutOfTheTrash) {
  const DateTime edited = ProjectOperations(db()).getProjectById("p").value()->updatedAt;
  add("ch1", "p", 0);
  add("ch2", "p", 0);
  add("notes", "p", 0, false);
  add("elsewhere", "other", 40);
  save("ch1", 1200);
  save("ch2", 300);
  save("notes", 999);
  // 1200 + 300. The 999 words of the notes are left out because that document is not in the
  // compile.
  EXPECT_EQ(words(), 1500) << "notes are no manuscript";
  EXPECT_EQ(words("other"), 40);
  save("ch1", 1000);
  // The new count replaces the old one: 1000 + 300, and not 1500 + 1000.
  EXPECT_EQ(words(), 1300);
  EXPECT_EQ(ProjectOperations(db()).getProjectById("p").value()->updatedAt, edited) << "counting is no edit";

  // Left out of the compile, a chapter stops counting too.
  DocumentsTableCompanion excluded;
  // Only this field is present in the companion, so the total has to follow the flag although no
  // count is written.
  excluded.includeInCompile = false;
  ASSERT_TRUE(docs().updateDocument("ch2", excluded).ok());
  EXPECT_EQ(words(), 1000);
  excluded.includeInCompile = true;
  ASSERT_TRUE(docs().updateDocument("ch2", excluded).ok());
  EXPECT_EQ(words(), 1300);
}

TEST_F(ProjectWordCountTest, TrashedDocumentsStopCountingAndRestoredOnesCountAgain) {
  add("part", "p", 0);
  // The words sit in the child, and its parent has 0. Trashing "part" can only change the total if
  // the child goes with it.
  add("ch1", "p", 500, true, "part");
  add("ch2", "p", 70);
  EXPECT_EQ(words(), 570);
  ASSERT_TRUE(docs().softDeleteDocument("part").ok());
  EXPECT_EQ(words(), 70) << "the trashed folder takes its chapter along";
  ASSERT_TRUE(docs().restoreDocument("part").ok());
  EXPECT_EQ(words(), 570);
  ASSERT_TRUE(docs().deleteDocument("ch2").ok());
  EXPECT_EQ(words(), 500);
  ASSERT_TRUE(docs().softDeleteDocument("part").ok());
  // The total already fell to 0 when the folder was trashed; removing the rows for good must not
  // subtract them again.
  ASSERT_TRUE(docs().emptyTrash("p").ok());
  EXPECT_EQ(words(), 0);
}

TEST_F(ProjectWordCountTest, EveryKindOfDocumentWriteLeavesTheSumOfItsProjects) {
  add("ch1", "p", 100);
  add("ch2", "p", 20);
  add("away", "other", 5);
  // Works out the expected total from the document rows, apart from the stored one. SUM over no
  // rows is NULL, hence the COALESCE, and an aggregate query gives one row even then.
  const auto sum = [&](const std::string& project) {
    auto row = connection().selectOne(
        "SELECT COALESCE(SUM(word_count), 0) FROM documents WHERE project_id = ? AND is_deleted = 0 AND "
        "include_in_compile = 1",
        {project});
    return row.value()->at(0).asInt();
  };
  struct Step {
    const char* name;
    std::function<void()> write;
  };
  DocumentsTableCompanion trashed;
  trashed.isDeleted = true;
  DocumentsTableCompanion kept;
  kept.isDeleted = false;
  DocumentsTableCompanion moved;
  moved.projectId = std::string("other");
  DocumentsTableCompanion renamed;
  renamed.title = std::string("Renamed");
  renamed.includeInCompile = true;
  // The steps build on each other and their order matters: ch2 must be in the trash when it is
  // saved with 70 words, so that the count waits there until the document comes back.
  const Step steps[] = {
      {"a longer chapter", [&] { save("ch1", 450); }},
      {"the same count again", [&] { save("ch1", 450); }},
      {"trashed by a field write", [&] { ASSERT_TRUE(docs().updateDocument("ch2", trashed).ok()); }},
      {"saved while in the trash", [&] { save("ch2", 70); }},
      {"back from the trash", [&] { ASSERT_TRUE(docs().updateDocument("ch2", kept).ok()); }},
      {"moved to another project", [&] { ASSERT_TRUE(docs().updateDocument("ch1", moved).ok()); }},
      {"renamed, its flag written unchanged", [&] { ASSERT_TRUE(docs().updateDocument("ch2", renamed).ok()); }},
      {"a document that is gone", [&] { EXPECT_EQ(docs().updateDocumentContent("gone", "{}", 1, 5, 5).value(), 0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.write();
    // Both projects are checked after every step, since a move has to lower one total and raise
    // the other.
    EXPECT_EQ(words("p"), sum("p"));
    EXPECT_EQ(words("other"), sum("other"));
  }
  // Only ch2 is left in p, with the 70 words saved while it was in the trash. The other project
  // has its own 5 plus the 450 of ch1.
  EXPECT_EQ(words("p"), 70);
  EXPECT_EQ(words("other"), 455);
}

TEST_F(ProjectWordCountTest, OpeningAProjectCountsWhatAnOlderLibraryNeverCounted) {
  add("ch1", "p", 800);
  // Raw SQL sets the stored total to 0 while the document keeps its 800 words. No document write
  // follows, so only the opening can bring the total back.
  ASSERT_TRUE(connection().execute("UPDATE projects SET current_word_count = 0 WHERE id = 'p'"));
  ASSERT_EQ(words(), 0);
  ASSERT_EQ(ProjectOperations(db()).updateProjectLastOpened("p").value(), 1);
  EXPECT_EQ(words(), 800);
}

}  // namespace
}  // namespace tellwick::database

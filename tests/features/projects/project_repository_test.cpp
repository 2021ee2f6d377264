/*
 * Exercises ProjectRepository against a real database and reads the outcome back through the
 * repository, the document operations or plain SQL. The first fixture makes just the project and
 * document tables. The purge fixture fills a complete encrypted library and then searches the
 * closed file's pages for leftover text. The owner fixture runs on a synced database and compares
 * the upload queue before and after a delete, purge or restore. In all three the signed-in user
 * comes from a callback given to the repository, and ownership is decided from what it returns.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "core/database/migrations/migration_handler.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/library_page_scan.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/upload_queue.h"
#include "features/documents/domain/folder_type.h"
#include "features/projects/data/repositories/project_repository.h"
#include "platform/paths/app_paths.h"
#include "platform/sql/database.h"

namespace tellwick::projects {
namespace {

using ::testing::ElementsAreArray;
using testing::DatabaseTest;
using database::DocumentsTableCompanion;

// Holds two tables at the start; a test that reaches further, such as the recently deleted round
// trip, has to create the others itself before it calls the repository.
class ProjectRepositoryTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
  }
  // Each call builds a new repository, so a read in a test cannot be answered from something an
  // earlier repository object kept in memory. The callback's "user-1" is the value the first test
  // later finds in the user_id column.
  ProjectRepository repo() { return ProjectRepository(db(), [] { return std::optional<std::string>("user-1"); }); }

  // Goes below the repository because createProject picks the sort order itself, while the cases
  // need null and chosen orders. The id doubles as the title. A failed ASSERT here leaves just
  // this helper, so the calling test would still run on.
  void addRaw(const std::string& id, std::optional<std::int64_t> sortOrder, bool deleted = false) {
    database::ProjectsTableCompanion c;
    c.id = id;
    c.title = id;
    c.sortOrder = sortOrder;
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(c).ok());
    if (deleted) {
      ASSERT_TRUE(database::ProjectOperations(db()).softDeleteProject(id).ok());
    }
  }

  // Live root folders as (title, folder type, sort order).
  std::vector<std::tuple<std::string, std::string, std::int64_t>> rootFolders(const std::string& projectId) {
    std::vector<std::tuple<std::string, std::string, std::int64_t>> out;
    const auto roots = database::DocumentOperations(db()).getRootDocuments(projectId);
    EXPECT_TRUE(roots.ok());
    // The failure is already recorded by the EXPECT; returning here keeps value() from being read
    // on a failed result.
    if (!roots.ok()) return out;
    for (const auto& d : roots.value()) {
      // Documents that are not folders are dropped, and a folder without a type shows up as an
      // empty string, so a missing type fails the comparison instead of being skipped.
      if (d.isFolder) out.emplace_back(d.title, d.folderType.value_or(""), d.sortOrder);
    }
    return out;
  }
};

// The new order is the largest order among live projects plus 1000, or 1000 when no live project
// has one. In the last case 5000 gives 6000; had the trashed 9000 counted, the result would be
// 10000.
TEST_F(ProjectRepositoryTest, NewProjectsGoPastTheLargestLiveSortOrder) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::optional<std::int64_t>, bool>> existing;  // id, order, deleted
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {"empty table", {}, 1000},
      {"only null orders", {{"n", std::nullopt, false}}, 1000},
      {"live 1000 and 5000, trashed 9000", {{"a", 1000, false}, {"b", 5000, false}, {"c", 9000, true}}, 6000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The maximum is taken over the table, so rows left from the previous case, including its
    // "Book", would shift the next expected value.
    ASSERT_TRUE(connection().execute("DELETE FROM projects"));
    for (const auto& [id, order, deleted] : c.existing) addRaw(id, order, deleted);
    auto created = repo().createProject("Book", std::nullopt, ProjectType::shortStory);
    ASSERT_TRUE(created.ok()) << created.error().message();
    EXPECT_EQ(created.value().sortOrder, c.expected);
    auto stored = repo().getProjectById(created.value().id);
    ASSERT_TRUE(stored.ok() && stored.value());
    // Compares the whole entity, which catches a field that createProject returns but does not
    // store, or that changes on its way through the database.
    EXPECT_EQ(*stored.value(), created.value());
  }
  // One "Book" is left at this point, the last case's, because each case began by emptying the
  // table. The raw row shows the stored spelling, "short_story", where the enum says shortStory.
  const auto row = rawRow("SELECT user_id, project_type, last_opened_at FROM projects WHERE title = 'Book'");
  EXPECT_EQ(row["user_id"].asText(), "user-1");
  EXPECT_EQ(row["project_type"].asText(), "short_story");
}

// The type is passed as its stored name and matched by exact case: "Novel" is not "novel", so it
// gets the same two folders as "general". Folder order follows the list, counted from 0.
TEST_F(ProjectRepositoryTest, DefaultFoldersPerProjectType) {
  using Folders = std::vector<std::string>;
  struct Case {
    const char* type;
    Folders titles;
  };
  const Case cases[] = {
      {"novel", {"Manuscript", "Characters", "Locations", "Notes", "Research"}},
      {"short_story", {"Manuscript", "Notes", "Research"}},
      {"screenplay", {"Manuscript", "Characters", "Notes", "Research"}},
      {"research", {"Manuscript", "Notes", "Research"}},
      {"ttrpg_module", {"Manuscript", "Characters", "Locations", "Lore", "Items", "Sessions"}},
      {"general", {"Manuscript", "Notes"}},
      {"Novel", {"Manuscript", "Notes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A project id per type keeps the cases apart in one documents table. No row is added to
    // projects for these ids, so the folders must be made from the type argument alone.
    const std::string project = std::string("p-") + c.type;
    ASSERT_TRUE(repo().ensureDefaultBinderStructure(project, std::string(c.type)).ok());
    // The second call must find the folders of the first and add nothing; otherwise rootFolders
    // would return more entries than expected.
    ASSERT_TRUE(repo().ensureDefaultBinderStructure(project, std::string(c.type)).ok());
    std::vector<std::tuple<std::string, std::string, std::int64_t>> expected;
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
      std::string type = c.titles[i];
      // The expected folder type is the title with its first letter lowered, so "Manuscript"
      // becomes "manuscript". The check below confirms that this is a known folder type, not just
      // a matching string.
      type[0] = static_cast<char>(std::tolower(type[0]));
      ASSERT_TRUE(binder::folderTypeFromName(type).has_value()) << type;
      expected.emplace_back(c.titles[i], type, static_cast<std::int64_t>(i));
    }
    EXPECT_THAT(rootFolders(project), ElementsAreArray(expected));
  }
}

// Without a type argument the novel set is used. A default folder is skipped when a live root
// folder has exactly its title, and the others are numbered from one past the largest live root
// order. Here that order is 7, so the four missing folders get 8, 9, 10 and 11.
TEST_F(ProjectRepositoryTest, ExistingRootItemsShapeTheNewFolders) {
  database::DocumentOperations docs(db());
  auto folder = [](std::string id, std::string title, std::int64_t order, bool isFolder) {
    auto c = DocumentsTableCompanion::insert(std::move(id), "p", std::move(title));
    c.sortOrder = order;
    c.isFolder = isFolder;
    return c;
  };
  ASSERT_TRUE(docs.insertDocument(folder("n", "Notes", 2, true)).ok());
  // Counts in one way and not in the other: its order 7 sets where the new folders start, but
  // since it is no folder, a "Research" folder is still made.
  ASSERT_TRUE(docs.insertDocument(folder("d", "Research", 7, false)).ok());   // a document, not a folder
  // Titles are compared with their case, so this folder stays and a separate "Manuscript" is added
  // at 8.
  ASSERT_TRUE(docs.insertDocument(folder("l", "manuscript", 3, true)).ok());  // other case
  ASSERT_TRUE(docs.insertDocument(folder("t", "Characters", 1, true)).ok());
  ASSERT_TRUE(docs.softDeleteDocument("t").ok());  // trashed: does not count
  ASSERT_TRUE(repo().ensureDefaultBinderStructure("p").ok());
  std::vector<std::pair<std::string, std::int64_t>> made;
  for (const auto& [title, type, order] : rootFolders("p")) made.emplace_back(title, order);
  // "Notes" appears once, at its old order 2, because the existing folder took the place of the
  // default one. The existing folders are not renumbered.
  EXPECT_THAT(made, ElementsAreArray(std::vector<std::pair<std::string, std::int64_t>>{
                        {"Notes", 2}, {"manuscript", 3}, {"Manuscript", 8}, {"Characters", 9}, {"Locations", 10},
                        {"Research", 11}}));
}

// Mapping a row must not fail on odd stored text. An unknown type becomes general, an unknown
// status becomes active, and metadata that is not a JSON object becomes no metadata. An empty
// object is still metadata, so "{}" and "[1]" give different results.
TEST_F(ProjectRepositoryTest, RowsReadIntoRecordsWithoutFailing) {
  struct Case {
    const char* name;
    const char* type;
    const char* status;
    std::optional<std::string> metadata;
    ProjectType expectedType;
    ProjectStatus expectedStatus;
    std::optional<Json> expectedMetadata;
  };
  const Case cases[] = {
      {"stored names", "short_story", "completed", R"({"ttrpgSystem":"dnd5e"})", ProjectType::shortStory,
       ProjectStatus::completed, Json{{"ttrpgSystem", "dnd5e"}}},
      {"capitalised type, unknown status", "Novel", "paused", "{}", ProjectType::general, ProjectStatus::active,
       Json::object()},
      {"empty type, list metadata", "", "archived", "[1]", ProjectType::general, ProjectStatus::archived,
       std::nullopt},
      {"ttrpg, metadata not JSON", "ttrpg_module", "active", "{oops", ProjectType::ttrpgModule,
       ProjectStatus::active, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database::ProjectEntry row;
    row.id = "p";
    row.title = "T";
    row.projectType = c.type;
    row.status = c.status;
    row.metadata = c.metadata;
    const auto e = ProjectRepository::mapToEntity(row);
    EXPECT_EQ(e.projectType, c.expectedType);
    EXPECT_EQ(e.status, c.expectedStatus);
    EXPECT_EQ(e.metadata, c.expectedMetadata);
    // None of the rows sets a sort order, and the entity reports 0 for it.
    EXPECT_EQ(e.sortOrder, 0);
  }
  for (auto type : {ProjectType::novel, ProjectType::shortStory, ProjectType::screenplay, ProjectType::research,
                    ProjectType::general, ProjectType::ttrpgModule}) {
    // Text that is not recognised reads as general, so a stored name missing from the reader would
    // turn, say, a screenplay into a general project and fail here.
    EXPECT_EQ(projectTypeFromString(projectTypeStoredName(type)), type);
  }
}

TEST_F(ProjectRepositoryTest, DerivedValues) {
  struct Case {
    std::optional<std::int64_t> target;
    std::int64_t current;
    double progress;
  };
  // A missing target and a target of 0 both give 0.0, which avoids dividing by zero. Otherwise
  // progress is current over target, 500 / 1000 = 0.5, and is capped: 1500 / 1000 gives 1.0, not
  // 1.5.
  for (const auto& c : {Case{std::nullopt, 10, 0.0}, Case{0, 10, 0.0}, Case{1000, 500, 0.5}, Case{1000, 1500, 1.0}}) {
    ProjectEntity e;
    e.targetWordCount = c.target;
    e.currentWordCount = c.current;
    EXPECT_DOUBLE_EQ(e.progress(), c.progress);
  }
  ProjectEntity a;
  EXPECT_EQ(a.ttrpgSystem(), std::nullopt);
  ProjectEntity b = a;
  b.lastOpenedAt = DateTime::utc(2024, 1, 1);
  // Equality covers lastOpenedAt, so opening a project makes its entity differ from the one held
  // before.
  EXPECT_NE(a, b);
}

// Reading prefers nothing more than what is stored: the current key gives its value, the older
// list gives its first entry, and an empty list gives no template. Writing moves a project to the
// current key and leaves unrelated metadata as it was.
TEST_F(ProjectRepositoryTest, StoryTemplateIdLivesInTheMetadata) {
  struct Case {
    const char* name;
    Json metadata;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"current key", Json{{"storyTemplateId", "hero"}}, "hero"},
      {"older list", Json{{"appliedTemplates", {"a", "b"}}}, "a"},
      {"empty list", Json{{"appliedTemplates", Json::array()}}, std::nullopt},
  };
  auto created = repo().createProject("Book", std::nullopt, ProjectType::novel).value();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one project, so this call has to replace the metadata and not merge it; with
    // "hero" still present, the empty list could not be told apart from a stored template.
    ASSERT_TRUE(repo().updateProjectMetadata(created.id, c.metadata).ok());
    EXPECT_EQ(repo().getStoryTemplateId(created.id).value(), c.expected);
  }
  ASSERT_TRUE(repo().updateProjectMetadata(created.id, Json{{"appliedTemplates", {"a"}}, {"fontFamily", "Lora"}}).ok());
  ASSERT_TRUE(repo().setStoryTemplate(created.id, "quest").ok());
  // Copied into a value on purpose: the result it is read from is a temporary that ends with this
  // statement, so a reference would dangle.
  const auto metadata = *repo().getProjectById(created.id).value()->metadata;
  // The older list is gone, "quest" sits under the current key, and fontFamily has survived the
  // change.
  EXPECT_EQ(metadata, (Json{{"fontFamily", "Lora"}, {"storyTemplateId", "quest"}}));
  // An id without a project is not an error; the call succeeds with nothing to change.
  EXPECT_TRUE(repo().setStoryTemplate("none", "quest").ok());
  // None clears the structure: a null that reads as no template.
  ASSERT_TRUE(repo().setStoryTemplate(created.id, std::nullopt).ok());
  EXPECT_EQ(*repo().getProjectById(created.id).value()->metadata,
            (Json{{"fontFamily", "Lora"}, {"storyTemplateId", nullptr}}));
  EXPECT_EQ(repo().getStoryTemplateId(created.id).value(), std::nullopt);
}

// The manual order has its own two write methods. A general update ignores the order in the
// entity, so a caller holding an older copy cannot undo a rearrangement, and the order writes
// leave updatedAt alone, so rearranging does not make a project look recently modified.
TEST_F(ProjectRepositoryTest, WritesKeepTheManualOrderAndUpdatedAt) {
  auto created = repo().createProject("Book", std::string("About"), ProjectType::novel).value();
  auto changed = created;
  // Must be ignored by updateProject, while the title set next to it must be stored.
  changed.sortOrder = 42;
  changed.title = "Renamed";
  ASSERT_TRUE(repo().updateProject(changed).ok());
  auto stored = *repo().getProjectById(created.id).value();
  EXPECT_EQ(stored.title, "Renamed");
  EXPECT_EQ(stored.sortOrder, created.sortOrder);

  // Read after the title update, so a change that update makes to updatedAt is not mistaken for
  // one made by the order writes.
  const auto stamp = stored.updatedAt;
  ASSERT_TRUE(repo().updateProjectSortOrder(created.id, 5).ok());
  ASSERT_TRUE(repo().batchUpdateSortOrders({{created.id, 7}}).ok());
  stored = *repo().getProjectById(created.id).value();
  EXPECT_EQ(stored.sortOrder, 7);
  EXPECT_EQ(stored.updatedAt, stamp);

  ASSERT_TRUE(repo().updateProjectDetails(created.id, "Final", std::nullopt).ok());
  // Passing no description clears the stored "About"; it does not mean "leave it as it is".
  EXPECT_EQ(repo().getProjectById(created.id).value()->description, std::nullopt);
  ASSERT_TRUE(repo().archiveProject(created.id).ok());
  EXPECT_EQ(repo().getProjectById(created.id).value()->status, ProjectStatus::archived);
}

// A soft delete hides the project from getAllProjects, yet a watcher of that id keeps receiving it
// with deletedAt set. After the permanent delete the watcher receives an empty value instead.
TEST_F(ProjectRepositoryTest, RecentlyDeletedRoundTrip) {
  // The purge works on more tables than SetUp made. The two that exist already are left out, since
  // they were created there.
  for (const database::TableBase* table : db().allTables()) {
    if (table->entityName() != "projects" && table->entityName() != "documents") createTable(*table);
  }
  ASSERT_TRUE(database::createAiUsageLogTable(db()).ok());
  auto created = repo().createProject("Book", std::nullopt, ProjectType::novel).value();
  // Declared before the subscription, so it is destroyed after it and the callback cannot write
  // into a vector that is gone.
  std::vector<std::optional<ProjectEntity>> watched;
  auto sub = repo().watchProject(created.id).listen([&](const std::optional<ProjectEntity>& p) { watched.push_back(p); });
  ASSERT_TRUE(repo().deleteProject(created.id).ok());
  EXPECT_TRUE(repo().getAllProjects().value().empty());
  // Watch results arrive later than the delete returns, and an earlier one may still show the live
  // project, so this waits for the newest. The inner checks keep back() and the dereference from
  // touching an empty vector or optional.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !watched.empty() && watched.back() && watched.back()->deletedAt; }));
  ASSERT_TRUE(repo().restoreDeletedProject(created.id).ok());
  EXPECT_EQ(repo().getAllProjects().value().size(), 1u);
  ASSERT_TRUE(repo().permanentlyDeleteProject(created.id).ok());
  // back() can be called without a check here, because the wait above ended with at least one
  // entry and entries are not removed.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !watched.back().has_value(); }));
}

// An encrypted library as the app keeps it, holding every table: its typed
// tables, the local-only ones and the synced tables without a table class.
class ProjectPurgeTest : public DatabaseTest {
 protected:
  // Typed tables come first, then the local ones, and the schema's remaining tables last, so the
  // loop fills in just those that have no table class.
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    ASSERT_TRUE(database::createAiUsageLogTable(db()).ok());
    ASSERT_TRUE(database::ensureLocalOnlyTables(db()).ok());
    for (const sync::SyncTable& table : sync::powerSyncSchema().tables) {
      if (db().tableNamed(table.name)) continue;
      // Built from the sync schema's own column list, so a synced table added there joins the
      // purge test without an edit here.
      std::string statement = "CREATE TABLE IF NOT EXISTS " + table.name + " (id TEXT PRIMARY KEY";
      for (const sync::SyncColumn& column : table.storedColumns()) {
        statement += ", " + column.name + " " + sync::sqlTypeOf(column.type);
      }
      ASSERT_TRUE(connection().execute(statement + ")")) << statement;
    }
  }
  QString file() const { return path(QStringLiteral("tables.db")); }
};

// Every table that hangs on a project (by its project, one of its documents
// or one of its boards, as its columns say) gets a row carrying a marker of
// its own; after the purge, without a VACUUM, no decrypted page of the file
// holds any marker, free pages included, and the project's folders are gone.
TEST_F(ProjectPurgeTest, APermanentlyDeletedProjectLeavesNoneOfItsTextInTheFile) {
  // With nobody signed in the project gets no owner, so the purge below is not refused on
  // ownership.
  ProjectRepository repository(db(), [] { return std::optional<std::string>(); });
  auto project = repository.createProject("Secret Novel Title", std::nullopt, ProjectType::novel);
  ASSERT_TRUE(project.ok());
  const std::string id = project.value().id;
  const std::string documentId = "the-chapter";
  const std::string boardId = "the-board";
  // Kept by design: a series' continuity fact outlives the book it came from.
  const std::set<std::string> kept = {"continuity_facts"};

  std::map<std::string, std::string> markers;  // marker: table
  std::vector<std::string> names;
  // The table names come from the database itself, not from a list in the test, so a new table is
  // covered as soon as the fixture creates it.
  auto tables = connection().select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  ASSERT_TRUE(tables.ok());
  for (const sql::Row& row : tables.value()) names.push_back(row["name"].asText());
  for (const std::string& table : names) {
    if (table.starts_with("sqlite_") || kept.contains(table)) continue;
    const std::vector<sql::Row> columns = connection().select("PRAGMA table_info(" + table + ")").value();
    const auto has = [&](const char* name) {
      return std::any_of(columns.begin(), columns.end(), [&](const sql::Row& c) { return c["name"].asText() == name; });
    };
    // The link is recognised by column name. A table that refers to a project under another name
    // would not be marked, so a new kind of link column has to be added here.
    const bool hangs = table == "projects" || has("project_id") || has("document_id") || has("source_doc_id") ||
                       has("target_doc_id") || has("board_id");
    if (!hangs) continue;
    // Starting at 100 gives the numbers equal length, so that no marker is the beginning of
    // another. With 1 and 10, a search for PURGEMARK1 would also hit PURGEMARK10.
    const std::string marker = "PURGEMARK" + std::to_string(markers.size() + 100);
    std::string list;
    std::string marks;
    std::vector<sql::Value> values;
    bool marked = false;
    for (const sql::Row& column : columns) {
      const std::string name = column["name"].asText();
      std::string type = column["type"].asText();
      // Declared types come back as they were written in the CREATE TABLE, so they are raised to
      // upper case before comparing. The unsigned char cast is needed because toupper is undefined
      // for negative values.
      for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      sql::Value value;
      // The order of these branches matters: ids and links are decided by name before the type is
      // looked at, and dates are taken out before the last branch, which puts the marker into
      // whatever text remains.
      if (name == "id" && type.find("INT") != std::string::npos) {
        value = std::int64_t{1};
      } else if (name == "id") {
        // The rows others link to keep the ids they are linked by; any other row's id is its marker.
        value = table == "projects" ? id : table == "documents" ? documentId : table == "idea_boards" ? boardId : marker;
        // A row whose own id is the marker already has text to search for, so its table does not
        // need another text column.
        marked = marked || value.asText() == marker;
      } else if (name == "project_id") {
        value = id;
      } else if (name == "document_id" || name == "source_doc_id" || name == "target_doc_id") {
        value = documentId;
      } else if (name == "board_id") {
        value = boardId;
      } else if (type.find("INT") != std::string::npos) {
        value = std::int64_t{0};
      } else if (type == "REAL") {
        value = 0.5;
      } else if (name.ends_with("_at") || name.ends_with("_date") || name.ends_with("_time") || name == "timestamp") {
        value = std::string("2024-01-01T00:00:00.000Z");
      } else {
        value = marker;
        marked = true;
      }
      list += (list.empty() ? "" : ", ") + name;
      // Grows in step with the column list and the values: three columns give "?, ?, ?". Letting
      // one of them skip a column would bind values to the wrong names.
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(std::move(value));
    }
    // A table without a marker would pass the page search whatever the purge did, so the test
    // stops here instead.
    ASSERT_TRUE(marked) << table << " has no text column for a marker";
    // The project's own row is replaced, with a marker in each of its texts.
    const auto written = connection().execute("INSERT OR REPLACE INTO " + table + " (" + list + ") VALUES (" + marks + ")",
                                              values);
    ASSERT_TRUE(written) << table << ": " << written.error().message;
    // The map's size numbers the next marker, so the entry has to be in place before the next
    // table is handled.
    markers[marker] = table;
  }
  // Guards the checks below, which loop over the markers and would pass with nothing tested if the
  // column search had matched no tables.
  ASSERT_GT(markers.size(), 40u);
  // The project's files, beside its rows.
  const QDir documents(documentsDir());
  const QString folder = QString::fromStdString(id);
  for (const QString& file : {"assets/" + folder + "/cover.png", "projects/" + folder + "/research/paper.pdf"}) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(documents.filePath(file)).absolutePath()));
    QFile made(documents.filePath(file));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.write("PURGEMARKFILE") > 0);
  }

  ASSERT_TRUE(repository.permanentlyDeleteProject(id).ok());
  for (const auto& [marker, table] : markers) {
    // The library holds one project, so an exact count of zero can be asked of each marked table,
    // with no filter on the id.
    auto left = connection().selectOne("SELECT COUNT(*) AS n FROM " + table);
    ASSERT_TRUE(left.ok() && left.value());
    EXPECT_EQ((*left.value())["n"].asInt(), 0) << table;
  }
  for (const char* root : {"assets/", "projects/"}) EXPECT_FALSE(QFileInfo::exists(documents.filePath(root + folder)));
  // The page scan opens the main file by itself, so the connection is closed first. Pages still
  // waiting in the write-ahead log would not be in that file and the search would miss them; a log
  // that does not exist has size 0 and passes.
  closeDatabase();
  EXPECT_FALSE(QFileInfo(file() + "-wal").size() > 0) << "the purge's pages wait in the journal";

  std::map<std::string, std::set<std::uint32_t>> found;  // table: the pages holding its marker
  int pages = 0;
  ASSERT_TRUE(sync::forEachLibraryPage(file(), key(), [&](std::uint32_t number, const QByteArray& page) {
    ++pages;
    for (const auto& [marker, table] : markers) {
      if (page.contains(QByteArray::fromStdString(marker))) found[table].insert(number);
    }
    // The title given at creation was overwritten by the marked row, so if it turns up it comes
    // from a stale copy of the old row and not from a live one.
    if (page.contains("Secret Novel Title")) found["the project's title"].insert(number);
  }));
  // Shows that the scan really walked the file; a scan that delivered no pages would otherwise
  // find no text and pass.
  EXPECT_GT(pages, 50);
  // Entries are made just when a marker is seen, so an empty map means success and begin() is
  // valid for each entry. The sets are ordered, which makes it the lowest page number.
  for (const auto& [table, where] : found) {
    ADD_FAILURE() << table << " left its text on " << where.size() << " page(s), the first " << *where.begin();
  }
}

// A synced library whose project was uploaded: what a delete queues is what
// the backend would be sent. Only the project's owner (or whoever holds a
// project that has none) empties it or brings it back; a member's delete,
// purge or restore is refused before any row changes, so nothing is queued.
class ProjectOwnerDeleteTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("owner.db"));
    ASSERT_TRUE(handle_->initialize());
    // AppDatabase works on the connection that handle_ owns, so the handle has to be initialised
    // first and must outlive it.
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
  }
  void TearDown() override {
    // Released before the handle whose connection it uses.
    db_.reset();
    handle_.reset();
  }
  ProjectRepository repository() {
    // The callback reads signedIn at the moment of the call, so a test changes who is acting by
    // assigning the member.
    return ProjectRepository(*db_, [this] { return signedIn; });
  }
  // Leaves the creator signed in and the queue empty, so a later look at the queue shows nothing
  // but the change under test. Callers switch signedIn afterwards.
  std::string uploadedProject(const std::optional<std::string>& owner) {
    signedIn = owner;
    auto created = repository().createProject("Shared Book", std::nullopt, ProjectType::novel);
    // EXPECT and an early return are used because ASSERT works just in functions that return void.
    EXPECT_TRUE(created.ok());
    if (!created.ok()) return {};
    EXPECT_TRUE(repository().ensureDefaultBinderStructure(created.value().id).ok());
    sendQueued();
    return created.value().id;
  }
  // What is queued reaches the backend.
  void sendQueued() {
    auto batch = sync::nextUploadBatch(handle_->connection(), sync::powerSyncSchema(), 1000);
    EXPECT_TRUE(batch.ok());
    if (batch.ok()) EXPECT_TRUE(sync::completeUploadBatch(handle_->connection(), batch.value()).ok());
  }
  // The queue as (table, operation) pairs.
  std::vector<std::pair<std::string, sync::UploadOperation>> queued() {
    std::vector<std::pair<std::string, sync::UploadOperation>> out;
    auto queue = sync::readUploadQueue(handle_->connection());
    EXPECT_TRUE(queue.ok());
    if (queue.ok()) {
      for (const auto& entry : queue.value()) out.emplace_back(entry.table, entry.operation);
    }
    return out;
  }
  // Adds the live project row, 0 or 1, to its document rows, trashed or not. A novel with five
  // folders gives 6, a soft delete 5 and a purge 0. On a failed query -1 is returned, which no
  // real count can equal.
  std::int64_t rowsOf(const std::string& id) {
    auto row = handle_->connection().select(
        "SELECT (SELECT COUNT(*) FROM projects WHERE id = ?1 AND deleted_at IS NULL) + "
        "(SELECT COUNT(*) FROM documents WHERE project_id = ?1) AS n",
        {id});
    EXPECT_TRUE(row.ok());
    return row.ok() ? row.value().front()["n"].asInt() : -1;
  }

  std::optional<std::string> signedIn;

 private:
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
};

// Runs each action for each pairing of creator and acting user. A refusal needs both an owner and
// a different user signed in; if either is absent the action goes through. Refused actions must
// leave both the rows and the queue as they were.
TEST_F(ProjectOwnerDeleteTest, OnlyTheOwnerDeletesPurgesOrRestoresAndAMembersTryQueuesNothing) {
  using Op = sync::UploadOperation;
  const std::string owner = "8b0c3f1e-0a51-4c57-9d59-3c1f5a0c2d11";
  const std::string member = "2f6e9a40-7d1b-4b8e-a0c3-55e2d9b17c42";
  struct Case {
    const char* name;
    std::optional<std::string> creator;
    std::optional<std::string> deleter;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"the owner", owner, owner, false},
      {"a member", owner, member, true},
      {"signed out", owner, std::nullopt, false},
      {"a project without an owner", std::nullopt, member, false},
  };
  enum class Action { moveToRecentlyDeleted, purge, restore };
  const std::vector<std::pair<Action, const char*>> actions = {
      {Action::moveToRecentlyDeleted, "move to Recently Deleted"}, {Action::purge, "purge"}, {Action::restore, "restore"}};
  for (const Case& c : cases) {
    for (const auto& [action, actionName] : actions) {
      SCOPED_TRACE(std::string(c.name) + ", " + actionName);
      // Made anew for each action, since a purge removes the project and a move changes its state
      // for whatever follows.
      const std::string id = uploadedProject(c.creator);
      if (action == Action::restore) {
        // Moved there by whoever may, and that patch sent.
        ASSERT_TRUE(repository().deleteProject(id).ok());
        sendQueued();
      }
      // Taken after the preparation, so a restore starts from 5 and the other two actions from 6.
      // The expectations below are relative to this number.
      const std::int64_t rows = rowsOf(id);
      ASSERT_GT(rows, 1) << "the project and its folders";
      ASSERT_TRUE(queued().empty());
      signedIn = c.deleter;
      // The query that tells a caller beforehand has to agree with what the action then does.
      ASSERT_EQ(repository().isOwnedByAnother(id).value(), c.refused);
      auto done = action == Action::purge     ? repository().permanentlyDeleteProject(id)
                  : action == Action::restore ? repository().restoreDeletedProject(id)
                                              : repository().deleteProject(id);
      if (c.refused) {
        ASSERT_FALSE(done.ok());
        // Callers can tell this refusal from a database failure by the predicate, without
        // comparing message texts. A purge and a move share one message; a restore has its own.
        EXPECT_TRUE(ProjectRepository::isOwnerOnlyRefusal(done.error()));
        EXPECT_EQ(done.error().message(), action == Action::restore ? "Only the project's owner can restore it"
                                                                    : "Only the project's owner can delete it");
        EXPECT_TRUE(queued().empty());
        // An unchanged count together with an empty queue shows that the refusal came before the
        // first write, not after a partial one.
        EXPECT_EQ(rowsOf(id), rows);
        continue;
      }
      ASSERT_TRUE(done.ok()) << done.error().message();
      const auto changes = queued();
      if (action != Action::purge) {
        // Moving and restoring touch the project row alone, so one patch is queued and the folders
        // are not sent again.
        EXPECT_EQ(changes, (std::vector<std::pair<std::string, Op>>{{"projects", Op::patch}}));
        // A move takes the count from 6 to 5, a restore from 5 back to 6.
        EXPECT_EQ(rowsOf(id), action == Action::restore ? rows + 1 : rows - 1);
        continue;
      }
      EXPECT_EQ(rowsOf(id), 0);
      // A purge queues one removal for each row counted before it: the project and five folders
      // make 6.
      EXPECT_EQ(static_cast<std::int64_t>(changes.size()), rows);
      for (const auto& [table, operation] : changes) EXPECT_EQ(operation, Op::remove) << table;
    }
  }
}

}  // namespace
}  // namespace tellwick::projects

#include <QFile>
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "core/database/migrations/migration_handler.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/documents/domain/folder_type.h"
#include "features/projects/data/repositories/project_repository.h"
#include "platform/sql/database.h"

namespace tellwick::projects {
namespace {

using ::testing::ElementsAreArray;
using testing::DatabaseTest;
using database::DocumentsTableCompanion;

class ProjectRepositoryTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
  }
  ProjectRepository repo() { return ProjectRepository(db(), [] { return std::optional<std::string>("user-1"); }); }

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
    if (!roots.ok()) return out;
    for (const auto& d : roots.value()) {
      if (d.isFolder) out.emplace_back(d.title, d.folderType.value_or(""), d.sortOrder);
    }
    return out;
  }
};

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
    ASSERT_TRUE(connection().execute("DELETE FROM projects"));
    for (const auto& [id, order, deleted] : c.existing) addRaw(id, order, deleted);
    auto created = repo().createProject("Book", std::nullopt, ProjectType::shortStory);
    ASSERT_TRUE(created.ok()) << created.error().message();
    EXPECT_EQ(created.value().sortOrder, c.expected);
    auto stored = repo().getProjectById(created.value().id);
    ASSERT_TRUE(stored.ok() && stored.value());
    EXPECT_EQ(*stored.value(), created.value());
  }
  const auto row = rawRow("SELECT user_id, project_type, last_opened_at FROM projects WHERE title = 'Book'");
  EXPECT_EQ(row["user_id"].asText(), "user-1");
  EXPECT_EQ(row["project_type"].asText(), "short_story");
}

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
    const std::string project = std::string("p-") + c.type;
    ASSERT_TRUE(repo().ensureDefaultBinderStructure(project, std::string(c.type)).ok());
    ASSERT_TRUE(repo().ensureDefaultBinderStructure(project, std::string(c.type)).ok());
    std::vector<std::tuple<std::string, std::string, std::int64_t>> expected;
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
      std::string type = c.titles[i];
      type[0] = static_cast<char>(std::tolower(type[0]));
      ASSERT_TRUE(binder::folderTypeFromName(type).has_value()) << type;
      expected.emplace_back(c.titles[i], type, static_cast<std::int64_t>(i));
    }
    EXPECT_THAT(rootFolders(project), ElementsAreArray(expected));
  }
}

TEST_F(ProjectRepositoryTest, ExistingRootItemsShapeTheNewFolders) {
  database::DocumentOperations docs(db());
  auto folder = [](std::string id, std::string title, std::int64_t order, bool isFolder) {
    auto c = DocumentsTableCompanion::insert(std::move(id), "p", std::move(title));
    c.sortOrder = order;
    c.isFolder = isFolder;
    return c;
  };
  ASSERT_TRUE(docs.insertDocument(folder("n", "Notes", 2, true)).ok());
  ASSERT_TRUE(docs.insertDocument(folder("d", "Research", 7, false)).ok());   // a document, not a folder
  ASSERT_TRUE(docs.insertDocument(folder("l", "manuscript", 3, true)).ok());  // other case
  ASSERT_TRUE(docs.insertDocument(folder("t", "Characters", 1, true)).ok());
  ASSERT_TRUE(docs.softDeleteDocument("t").ok());  // trashed: does not count
  ASSERT_TRUE(repo().ensureDefaultBinderStructure("p").ok());
  std::vector<std::pair<std::string, std::int64_t>> made;
  for (const auto& [title, type, order] : rootFolders("p")) made.emplace_back(title, order);
  EXPECT_THAT(made, ElementsAreArray(std::vector<std::pair<std::string, std::int64_t>>{
                        {"Notes", 2}, {"manuscript", 3}, {"Manuscript", 8}, {"Characters", 9}, {"Locations", 10},
                        {"Research", 11}}));
}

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
    EXPECT_EQ(e.sortOrder, 0);
  }
  for (auto type : {ProjectType::novel, ProjectType::shortStory, ProjectType::screenplay, ProjectType::research,
                    ProjectType::general, ProjectType::ttrpgModule}) {
    EXPECT_EQ(projectTypeFromString(projectTypeStoredName(type)), type);
  }
}

TEST_F(ProjectRepositoryTest, DerivedValues) {
  struct Case {
    std::optional<std::int64_t> target;
    std::int64_t current;
    double progress;
  };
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
  EXPECT_NE(a, b);
}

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
    ASSERT_TRUE(repo().updateProjectMetadata(created.id, c.metadata).ok());
    EXPECT_EQ(repo().getStoryTemplateId(created.id).value(), c.expected);
  }
  ASSERT_TRUE(repo().updateProjectMetadata(created.id, Json{{"appliedTemplates", {"a"}}, {"fontFamily", "Lora"}}).ok());
  ASSERT_TRUE(repo().setStoryTemplate(created.id, "quest").ok());
  const auto metadata = *repo().getProjectById(created.id).value()->metadata;
  EXPECT_EQ(metadata, (Json{{"fontFamily", "Lora"}, {"storyTemplateId", "quest"}}));
  EXPECT_TRUE(repo().setStoryTemplate("none", "quest").ok());
  // None clears the structure: a null that reads as no template.
  ASSERT_TRUE(repo().setStoryTemplate(created.id, std::nullopt).ok());
  EXPECT_EQ(*repo().getProjectById(created.id).value()->metadata,
            (Json{{"fontFamily", "Lora"}, {"storyTemplateId", nullptr}}));
  EXPECT_EQ(repo().getStoryTemplateId(created.id).value(), std::nullopt);
}

TEST_F(ProjectRepositoryTest, WritesKeepTheManualOrderAndUpdatedAt) {
  auto created = repo().createProject("Book", std::string("About"), ProjectType::novel).value();
  auto changed = created;
  changed.sortOrder = 42;
  changed.title = "Renamed";
  ASSERT_TRUE(repo().updateProject(changed).ok());
  auto stored = *repo().getProjectById(created.id).value();
  EXPECT_EQ(stored.title, "Renamed");
  EXPECT_EQ(stored.sortOrder, created.sortOrder);

  const auto stamp = stored.updatedAt;
  ASSERT_TRUE(repo().updateProjectSortOrder(created.id, 5).ok());
  ASSERT_TRUE(repo().batchUpdateSortOrders({{created.id, 7}}).ok());
  stored = *repo().getProjectById(created.id).value();
  EXPECT_EQ(stored.sortOrder, 7);
  EXPECT_EQ(stored.updatedAt, stamp);

  ASSERT_TRUE(repo().updateProjectDetails(created.id, "Final", std::nullopt).ok());
  EXPECT_EQ(repo().getProjectById(created.id).value()->description, std::nullopt);
  ASSERT_TRUE(repo().archiveProject(created.id).ok());
  EXPECT_EQ(repo().getProjectById(created.id).value()->status, ProjectStatus::archived);
}

TEST_F(ProjectRepositoryTest, RecentlyDeletedRoundTrip) {
  for (const database::TableBase* table : db().allTables()) {
    if (table->entityName() != "projects" && table->entityName() != "documents") createTable(*table);
  }
  ASSERT_TRUE(database::createAiUsageLogTable(db()).ok());
  auto created = repo().createProject("Book", std::nullopt, ProjectType::novel).value();
  std::vector<std::optional<ProjectEntity>> watched;
  auto sub = repo().watchProject(created.id).listen([&](const std::optional<ProjectEntity>& p) { watched.push_back(p); });
  ASSERT_TRUE(repo().deleteProject(created.id).ok());
  EXPECT_TRUE(repo().getAllProjects().value().empty());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !watched.empty() && watched.back() && watched.back()->deletedAt; }));
  ASSERT_TRUE(repo().restoreDeletedProject(created.id).ok());
  EXPECT_EQ(repo().getAllProjects().value().size(), 1u);
  ASSERT_TRUE(repo().permanentlyDeleteProject(created.id).ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !watched.back().has_value(); }));
}

// A plaintext file holding every table, so its bytes can be searched.
class ProjectPurgeTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    auto opened = sql::Database::open(file(), std::nullopt);
    ASSERT_TRUE(opened.ok());
    connection_ = std::move(opened).value();
    db_ = std::make_unique<database::AppDatabase>(*connection_);
    for (const database::TableBase* table : db_->allTables()) {
      auto created = table->createTable();
      ASSERT_TRUE(created.ok()) << created.error().message();
    }
    ASSERT_TRUE(database::createAiUsageLogTable(*db_).ok());
  }
  QString file() const { return path(QStringLiteral("library.db")); }

  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<database::AppDatabase> db_;
};

TEST_F(ProjectPurgeTest, APermanentlyDeletedProjectLeavesNoneOfItsTextInTheFile) {
  ProjectRepository repository(*db_, [] { return std::optional<std::string>(); });
  auto project = repository.createProject("Secret Novel Title", std::nullopt, ProjectType::novel);
  ASSERT_TRUE(project.ok());
  const std::string id = project.value().id;
  // Two documents, then rows their writers store without a project id.
  for (const auto& [doc, text] : {std::pair{"doc-1", "FIRSTCHAPTERWORDS"}, std::pair{"doc-2", "SECONDCHAPTERWORDS"}}) {
    DocumentsTableCompanion d;
    d.id = std::string(doc);
    d.projectId = id;
    d.title = "Chapter";
    d.content = std::string(text);
    ASSERT_TRUE(database::DocumentOperations(*db_).insertDocument(d).ok());
  }
  ASSERT_TRUE(connection_->executeScript(
      "INSERT INTO document_snapshots (id, document_id, name, content, created_at, is_auto) "
      "VALUES ('s1', 'doc-1', 'Before', 'SNAPSHOTWORDS', '2024-01-01T00:00:00.000Z', 0);"
      "INSERT INTO comments (id, document_id, anchor_node_id, anchor_start_offset, anchor_end_offset, body, "
      "author_id, author_name, created_at) "
      "VALUES ('c1', 'doc-2', 'n', 0, 1, 'COMMENTWORDS', 'u', 'Me', '2024-01-01T00:00:00.000Z');"
      "INSERT INTO bookmarks (id, source_doc_id, target_doc_id, label, created_at) "
      "VALUES ('b1', 'doc-1', 'doc-2', 'BOOKMARKWORDS', '2024-01-01T00:00:00.000Z');"));

  ASSERT_TRUE(repository.permanentlyDeleteProject(id).ok());
  for (const char* table : {"projects", "documents", "document_snapshots", "comments", "bookmarks"}) {
    auto left = connection_->selectOne(std::string("SELECT COUNT(*) AS n FROM ") + table);
    ASSERT_TRUE(left.ok() && left.value());
    EXPECT_EQ((*left.value())["n"].asInt(), 0) << table;
  }
  ASSERT_TRUE(connection_->execute("VACUUM"));
  db_.reset();
  connection_.reset();

  QFile stored(file());
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray bytes = stored.readAll();
  ASSERT_FALSE(bytes.isEmpty());
  for (const char* text : {"Secret Novel Title", "FIRSTCHAPTERWORDS", "SECONDCHAPTERWORDS", "SNAPSHOTWORDS",
                           "COMMENTWORDS", "BOOKMARKWORDS"}) {
    EXPECT_FALSE(bytes.contains(text)) << text;
  }
}

}  // namespace
}  // namespace tellwick::projects

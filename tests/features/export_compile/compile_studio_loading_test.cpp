// What the compile studio loads: the project or its error text, the first
// settings for the project type, and the saved presets with their flag.

#include <gtest/gtest.h>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;

// SetUp creates the four tables on the database that DatabaseTest prepares and then the two
// repositories, so the base SetUp has to come first. Design themes live in the in-memory
// preferences, named styles in the database. Members are destroyed in reverse order of
// declaration, so prefs outlives the theme repository built on it.
class CompileStudioLoadingTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    createTable(db().namedStylesTable());
    createTable(db().exportPresetsTable());
    themes = std::make_unique<workspace::DesignThemeRepository>(prefs);
    styles = std::make_unique<editing::NamedStylesRepository>(db());
  }
  // An ASSERT in a helper returns from the helper alone: a failed insert marks the test as failed,
  // yet the test body carries on without the row.
  void addProject(const std::string& id, const std::string& type) {
    database::ProjectsTableCompanion c;
    c.id = id;
    c.title = "The Tide";
    c.projectType = type;
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(c).ok());
  }
  // The document belongs to p1, whatever project a test adds. Metadata and status are stored as
  // the raw text given, which lets a test plant values that the loading has to cope with; without
  // metadata the column is left unset.
  void addDocument(const std::string& id, std::optional<std::string> metadata, std::string status = "draft") {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = "Doc " + id;
    c.content = "";
    c.status = status;
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  CompileStudioServices services() { return {&db(), themes.get(), styles.get()}; }

  InMemoryPreferenceStore prefs;
  std::unique_ptr<workspace::DesignThemeRepository> themes;
  std::unique_ptr<editing::NamedStylesRepository> styles;
};

TEST_F(CompileStudioLoadingTest, LoadsTheProjectOrSaysWhyNot) {
  // A state counts as loading from its construction on and stops when load() ends, in failure too.
  // After a failure data() still answers with its defaults, hence the title My Project.
  CompileWrapperState missing(services(), QStringLiteral("nope"));
  EXPECT_TRUE(missing.isLoading());
  missing.load();
  EXPECT_FALSE(missing.isLoading());
  EXPECT_EQ(missing.error(), QStringLiteral("Project not found"));
  EXPECT_EQ(missing.data().projectTitle, QStringLiteral("My Project"));

  addProject("p1", "novel");
  // The outer quotes belong to the stored value: decoded once it gives a string, decoded again the
  // object with sectionType.
  addDocument("d1", R"("{\"sectionType\":\"part\"}")", "final");
  // A JSON list parses but is no object. The capital in Final also counts: the status is matched
  // by case, so this document falls back to draft while d1 is final.
  addDocument("d2", "[1,2]", "Final");
  addDocument("d3", "not json");
  workspace::DesignTheme theme;
  theme.name = QStringLiteral("Tidal");
  ASSERT_TRUE(themes->saveActiveTheme("p1", theme).ok());
  CompileWrapperState state(services(), QStringLiteral("p1"));
  // No load() came before, so retry() has to do a complete first load. The same state is used
  // again further down, once the table is gone.
  state.retry();
  ASSERT_FALSE(state.error());
  const CompileStudioData& data = state.data();
  EXPECT_EQ(data.projectTitle, QStringLiteral("The Tide"));
  EXPECT_EQ(data.projectType, QStringLiteral("novel"));
  ASSERT_EQ(data.documents.size(), 3u);
  // Metadata stored as the JSON text of an object reads as that object; a list or non-JSON as none.
  EXPECT_EQ(data.documents[0].metadata, (Json{{"sectionType", "part"}}));
  EXPECT_FALSE(data.documents[1].metadata);
  EXPECT_FALSE(data.documents[2].metadata);
  EXPECT_EQ(data.documents[0].status, binder::DocumentStatus::finalVersion);
  EXPECT_EQ(data.documents[1].status, binder::DocumentStatus::draft);
  ASSERT_TRUE(data.designTheme);
  EXPECT_EQ(data.designTheme->name, QStringLiteral("Tidal"));

  // Without the named styles' registration the studio loads with none.
  CompileWrapperState noStyles({&db(), themes.get(), nullptr}, QStringLiteral("p1"));
  noStyles.load();
  EXPECT_FALSE(noStyles.error());
  EXPECT_TRUE(noStyles.data().namedStyles.empty());

  // A database failure: the generic text.
  ASSERT_TRUE(connection().execute("DROP TABLE documents").ok());
  // This state has already loaded well once: a later failure has to set the error and clear the
  // loading flag as well.
  state.retry();
  EXPECT_EQ(state.error(), QStringLiteral("Failed to load project"));
  EXPECT_FALSE(state.isLoading());
}

TEST(CompileStudioSettings, InitialSettingsFitTheProject) {
  // Makes an entity without a database. A null section leaves the metadata unset, as on a plain
  // document or folder.
  auto doc = [](const char* id, bool folder, bool included, const char* section) {
    DocumentEntity d;
    d.id = id;
    d.isFolder = folder;
    d.includeInCompile = included;
    if (section) d.metadata = Json{{"sectionType", section}};
    return d;
  };
  const auto under = [](DocumentEntity d, const char* parent) {
    d.parentId = parent;
    return d;
  };
  DocumentEntity notes = doc("notes", true, false, nullptr);
  notes.folderType = binder::FolderType::notes;
  // Six of these are expected in the settings. plain-folder holds nothing and has no section;
  // left-out and left-out-part are flagged as not compiled, which a section type does not
  // overrule; notes is flagged out too. note-folder is flagged in and holds a document, but stands
  // among the notes, while the document inside it is included all the same.
  const std::vector<DocumentEntity> docs{doc("part", true, true, "part"), doc("chapter", true, true, "chapter"),
                                         doc("plain-folder", true, true, nullptr), doc("text", false, true, nullptr),
                                         doc("left-out", false, false, nullptr), doc("left-out-part", true, false, "part"),
                                         doc("scenes", true, true, nullptr), under(doc("scene", false, true, nullptr), "scenes"),
                                         notes, under(doc("note-folder", true, true, nullptr), "notes"),
                                         under(doc("note", false, true, nullptr), "note-folder")};
  // A script project is laid out as a script, a stage play when its
  // documents carry that layout; only a module opens on a contents page.
  std::vector<DocumentEntity> play = docs;
  // Index 3 is the text document. Its metadata is the one difference between play and docs, and it
  // is enough to turn the screenplay preset into stage_play.
  play[3].metadata = Json{{"layoutPresetId", "stage_play"}};
  struct Case {
    const char* type;
    const std::vector<DocumentEntity>* documents;
    const char* credit;
    const char* preset;
    const char* font;
    bool contents;
  };
  for (const Case& c : std::vector<Case>{{"screenplay", &docs, "Written by", "screenplay", "Courier Prime", false},
                                         {"screenplay", &play, "Written by", "stage_play", "Courier Prime", false},
                                         {"novel", &docs, "by", "prose_manuscript_us", "Times New Roman", false},
                                         {"ttrpg_module", &docs, "by", "ttrpg_module", "Times New Roman", true}}) {
    SCOPED_TRACE(std::string(c.type) + " " + c.preset);
    // No title page and no author are passed, so the title has to come from the project's title,
    // and both author fields stay unset rather than empty.
    const CompileSettings s = initialCompileSettings(QStringLiteral("The Tide"), QString::fromLatin1(c.type), *c.documents);
    // Part and chapter folders are sections of the book, and so is a folder
    // of the book holding documents; an empty one, or one among the notes, is not.
    EXPECT_EQ(s.includedDocumentIds, (DocumentIdSet{"part", "chapter", "text", "scenes", "scene", "note"}));
    EXPECT_EQ(s.fontFamily, QString::fromLatin1(c.font));
    EXPECT_EQ(s.includeTableOfContents, c.contents);
    ASSERT_TRUE(s.titlePageData);
    EXPECT_EQ(s.titlePageData->title, QStringLiteral("The Tide"));
    EXPECT_EQ(s.titlePageData->creditLine, QString::fromLatin1(c.credit));
    EXPECT_FALSE(s.titlePageData->authors);
    EXPECT_EQ(s.layoutPresetId, QString::fromLatin1(c.preset));
    EXPECT_EQ(s.customTitle, QStringLiteral("The Tide"));
    EXPECT_FALSE(s.authorName);
    EXPECT_EQ(s.name, QStringLiteral("Default"));
  }
}

// What an import put on the project (its title page's entries and author)
// is where the studio starts; an entry it lacks keeps the studio's default.
TEST_F(CompileStudioLoadingTest, TheProjectsOwnTitlePageAndAuthorStartTheSettings) {
  database::ProjectsTableCompanion c;
  c.id = std::string("p1");
  c.title = std::string("The Tide");
  c.projectType = std::string("screenplay");
  c.author = std::string("Ana Ruiz");
  // The title page names a title, a date and a contact but no credit line, which therefore comes
  // from the screenplay default. The key x beside it must not disturb the reading.
  c.metadata = std::string(R"({"titlePage":{"title":"Night Shift","draftDate":"3 May","contactInfo":"12 Quay St"},"x":1})");
  ASSERT_TRUE(database::ProjectOperations(db()).insertProject(c).ok());
  CompileWrapperState state(services(), QStringLiteral("p1"));
  state.load();
  ASSERT_FALSE(state.error());
  const CompileStudioData& data = state.data();
  ASSERT_TRUE(data.titlePage);
  EXPECT_EQ(data.titlePage->draftDate, QStringLiteral("3 May"));
  EXPECT_EQ(data.author, QStringLiteral("Ana Ruiz"));
  // Merges the two sources: the imported title Night Shift wins over the project title The Tide,
  // and the imported author fills authorName.
  const CompileSettings s =
      initialCompileSettings(data.projectTitle, data.projectType, data.documents, data.titlePage, data.author);
  ASSERT_TRUE(s.titlePageData);
  EXPECT_EQ(s.titlePageData->title, QStringLiteral("Night Shift"));
  EXPECT_EQ(s.titlePageData->creditLine, QStringLiteral("Written by"));
  EXPECT_EQ(s.titlePageData->draftDate, QStringLiteral("3 May"));
  EXPECT_EQ(s.titlePageData->contactInfo, QStringLiteral("12 Quay St"));
  EXPECT_EQ(s.authorName, QStringLiteral("Ana Ruiz"));
  EXPECT_EQ(s.resolvedAuthor(), QStringLiteral("Ana Ruiz"));

  // Entries of another kind than text are left out, the rest of the studio loads.
  ASSERT_TRUE(connection().execute(R"(UPDATE projects SET metadata = '{"titlePage":{"title":3}}')").ok());
  // The title is now a number and was the page's one entry, so nothing is left and titlePage is
  // empty. Loading again on the same state also has to drop the title page read before.
  state.load();
  ASSERT_FALSE(state.error());
  EXPECT_FALSE(state.data().titlePage);
}

TEST_F(CompileStudioLoadingTest, PresetsLoadAndAFailedReadStopsTheSpinner) {
  // Written straight through the table, so the load is tested against a stored row and not against
  // the repository's own saving.
  database::ExportPresetsTableCompanion row;
  row.id = "r1";
  row.projectId = "p1";
  row.name = "Saved";
  row.settingsJson = R"({"name":"Saved"})";
  ASSERT_TRUE(db().exportPresetsTable().insert(row).ok());
  CompilePresetsRepository repository(db(), prefs);
  CompilePresetsState presets;
  EXPECT_TRUE(presets.isLoading());
  presets.load(repository, QStringLiteral("p1"));
  EXPECT_FALSE(presets.isLoading());
  ASSERT_EQ(presets.presets().size(), 1u);
  EXPECT_EQ(presets.presets()[0].name, QStringLiteral("Saved"));

  ASSERT_TRUE(connection().execute("DROP TABLE export_presets").ok());
  // A new state starts out as loading, so a false flag below shows that the failed load ended it.
  CompilePresetsState failed;
  failed.load(repository, QStringLiteral("p1"));
  EXPECT_FALSE(failed.isLoading());
  EXPECT_TRUE(failed.presets().empty());
}

}  // namespace
}  // namespace tellwick::exporting

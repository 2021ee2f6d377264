/*
 * Scaffolds story templates into a database with the projects, documents and bookmarks tables and
 * inspects the document rows that result. A template becomes act folders under the root folder
 * titled Manuscript, with its beats as documents inside them. A second run recognises earlier rows
 * by the template id and number in their metadata, not by where they lie, so it inserts just what
 * is gone. The tests read rows back by title, which works as long as a title occurs once in the
 * project.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/plotting/domain/templates/templates.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/data/repositories/project_repository.h"

namespace tellwick::plotting {
namespace {

using ::testing::ElementsAreArray;
using database::DocumentEntry;
using nlohmann::json;

class StoryScaffoldTest : public testing::DatabaseTest {
 public:
  // The base fixture has to be set up first, since the tables and the repository are built on its
  // database. The repository must exist before service() is called, because service() dereferences
  // it.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());  // deleting a document for good clears its bookmarks
    projects_ = std::make_unique<projects::ProjectRepository>(db());
  }

  database::DocumentOperations docs() { return database::DocumentOperations(db()); }
  StoryTemplateScaffoldService service() { return StoryTemplateScaffoldService(db(), *projects_); }
  const StoryTemplate& heros() { return *findTemplateById("heros_journey"); }

  // Gives the number of rows inserted, act folders and beats together. A failure is reported here
  // with its message and turned into -1, which no expected count equals, so the caller's
  // comparison fails too.
  int scaffold(const std::string& projectId, const StoryTemplate& t) {
    auto result = service().scaffoldBeats(projectId, t);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : -1;
  }

  // Expects exactly one match in the project. With none it returns an empty entry and with several
  // the first, so the test goes on after the failure and later checks may fail as a consequence. A
  // failed query counts as no rows.
  DocumentEntry only(const std::function<bool(const DocumentEntry&)>& pred, const std::string& projectId = "p") {
    std::vector<DocumentEntry> found;
    for (const auto& d : docs().getDocumentsByProject(projectId).valueOr({})) {
      if (pred(d)) found.push_back(d);
    }
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? DocumentEntry{} : found.front();
  }
  DocumentEntry titled(const std::string& title, const std::string& projectId = "p") {
    return only([&](const DocumentEntry& d) { return d.title == title; }, projectId);
  }

  // (title, sort order) of a folder's live children.
  std::vector<std::pair<std::string, std::int64_t>> children(const std::string& parentId) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& d : docs().getChildDocuments(parentId).valueOr({})) out.emplace_back(d.title, d.sortOrder);
    return out;
  }

  std::unique_ptr<projects::ProjectRepository> projects_;
};

TEST_F(StoryScaffoldTest, HerosJourneyFillsTheManuscriptWithActsAndBeats) {
  ASSERT_TRUE(projects_->ensureDefaultBinderStructure("p", std::string("novel")).ok());
  // Three act folders plus twelve beats (5 + 5 + 2). The default folders are there already and do
  // not count.
  EXPECT_EQ(scaffold("p", heros()), 15);

  const DocumentEntry manuscript = titled("Manuscript");
  EXPECT_THAT(children(manuscript.id),
              ElementsAreArray(std::vector<std::pair<std::string, std::int64_t>>{{"Act 1", 0}, {"Act 2", 1}, {"Act 3", 2}}));

  const std::vector<std::vector<std::string>> beatsPerAct = {
      {"Ordinary World", "Call to Adventure", "Refusal of the Call", "Meeting the Mentor", "Crossing the Threshold"},
      {"Tests, Allies, Enemies", "Approach to the Inmost Cave", "The Ordeal", "Reward (Seizing the Sword)",
       "The Road Back"},
      {"Resurrection", "Return with the Elixir"}};
  for (int act = 1; act <= 3; ++act) {
    SCOPED_TRACE(act);
    const DocumentEntry folder = titled("Act " + std::to_string(act));
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folder.depth, 1);
    // Both sides are parsed, so the order of keys in an act folder's metadata is free. The beat's
    // metadata further down is compared as raw text, so there the order of keys and the spacing
    // matter.
    EXPECT_EQ(json::parse(*folder.metadata), json::parse(R"({"storyBeatSource":"heros_journey","storyActNumber":)" +
                                                         std::to_string(act) + "}"));
    std::vector<std::pair<std::string, std::int64_t>> expected;
    // The order in the template becomes the sort order, counted from 0 again in each act: Tests,
    // Allies, Enemies is 0 in Act 2 although it is the sixth beat.
    for (std::size_t i = 0; i < beatsPerAct[act - 1].size(); ++i) {
      expected.emplace_back(beatsPerAct[act - 1][i], static_cast<std::int64_t>(i));
    }
    EXPECT_THAT(children(folder.id), ElementsAreArray(expected));
  }

  const DocumentEntry withTip = titled("Ordinary World");
  EXPECT_EQ(withTip.documentType, "beat");
  EXPECT_EQ(withTip.depth, 2);
  EXPECT_FALSE(withTip.includeInCompile);
  EXPECT_FALSE(withTip.isExpanded);
  EXPECT_EQ(withTip.contentVersion, 1);
  EXPECT_EQ(withTip.synopsis, heros().beats[0].description);
  EXPECT_EQ(*withTip.metadata, R"({"storyBeatSource":"heros_journey","storyBeatNumber":1})");
  const auto content = json::parse(withTip.content);
  // This beat has a tip, which follows the heading as a quote. The size check must stop the test,
  // since both nodes are indexed below.
  ASSERT_EQ(content["nodes"].size(), 2u);
  EXPECT_EQ(content["nodes"][0]["type"], "header1");
  EXPECT_EQ(content["nodes"][0]["text"]["text"], "Ordinary World");
  EXPECT_EQ(content["nodes"][1]["type"], "blockquote");
  EXPECT_EQ(content["nodes"][1]["text"]["text"], "Make the reader care about the hero before disrupting their world.");

  // A beat without a tip gets the heading alone, not an empty quote.
  const auto withoutTip = json::parse(titled("Call to Adventure").content);
  ASSERT_EQ(withoutTip["nodes"].size(), 1u);
  EXPECT_EQ(withoutTip["nodes"][0]["type"], "header1");
}

TEST_F(StoryScaffoldTest, RunningAgainFillsInOnlyWhatIsMissing) {
  struct Case {
    const char* name;
    std::function<void(StoryScaffoldTest&)> change;
    int expectedInserted;
    std::function<void(StoryScaffoldTest&)> check;
  };
  // The expected number is what the change took away and the second run has to put back. For the
  // trashed act that is one folder and its two beats, because trashed rows are not taken as
  // present.
  const Case cases[] = {
      {"nothing changed", [](StoryScaffoldTest&) {}, 0, [](StoryScaffoldTest&) {}},
      {"one beat deleted for good",
       [](StoryScaffoldTest& t) { ASSERT_TRUE(t.docs().deleteDocument(t.titled("Meeting the Mentor").id).ok()); },
       1,
       [](StoryScaffoldTest& t) {
         const auto beat = t.titled("Meeting the Mentor");
         EXPECT_EQ(beat.parentId, t.titled("Act 1").id);
         EXPECT_EQ(beat.sortOrder, 5);  // after the four that stayed (0, 1, 2, 4)
       }},
      {"act folder trashed with its beats",
       [](StoryScaffoldTest& t) { ASSERT_TRUE(t.docs().softDeleteDocument(t.titled("Act 3").id).ok()); }, 1 + 2,
       // Trashed rows take no place among the live children.
       [](StoryScaffoldTest& t) { EXPECT_EQ(t.titled("Act 3").sortOrder, 2); }},
      {"act folder gone, its beats moved elsewhere",
       [](StoryScaffoldTest& t) {
         // The id is kept from before the move, since it is needed again to delete the folder.
         const auto act = t.titled("Act 2");
         for (const auto& beat : t.docs().getChildDocuments(act.id).valueOr({})) {
           database::DocumentsTableCompanion move;
           move.parentId = t.titled("Notes").id;
           ASSERT_TRUE(t.docs().updateDocument(beat.id, move).ok());
         }
         // By now the beats lie under Notes, so the folder goes without them. The second run still
         // recognises them there and inserts just the folder, which stays empty.
         ASSERT_TRUE(t.docs().deleteDocument(act.id).ok());
       },
       1,
       [](StoryScaffoldTest& t) { EXPECT_TRUE(t.children(t.titled("Act 2").id).empty()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows left by the case before would be recognised as already scaffolded, and the first run
    // would then insert fewer than 15.
    ASSERT_TRUE(connection().execute("DELETE FROM documents"));
    ASSERT_TRUE(projects_->ensureDefaultBinderStructure("p", std::string("novel")).ok());
    ASSERT_EQ(scaffold("p", heros()), 15);
    c.change(*this);
    EXPECT_EQ(scaffold("p", heros()), c.expectedInserted);
    c.check(*this);
  }
}

TEST_F(StoryScaffoldTest, ActFolderFoundByItsMetadataIsReusedWhereverItLies) {
  ASSERT_TRUE(projects_->ensureDefaultBinderStructure("p", std::string("novel")).ok());
  ASSERT_EQ(scaffold("p", heros()), 15);
  const auto act1 = titled("Act 1");
  database::DocumentsTableCompanion move;
  move.parentId = titled("Research").id;
  ASSERT_TRUE(docs().updateDocument(act1.id, move).ok());
  // With one beat missing, the next run has something to insert and so shows which folder it
  // picks.
  ASSERT_TRUE(docs().deleteDocument(titled("Ordinary World").id).ok());

  EXPECT_EQ(scaffold("p", heros()), 1);
  const auto beat = titled("Ordinary World");
  // The beat returns to the moved folder under Research; no second Act 1 is made under Manuscript.
  EXPECT_EQ(beat.parentId, act1.id);
  EXPECT_EQ(beat.depth, 2);
}

TEST_F(StoryScaffoldTest, SecondTemplateGoesBesideTheFirst) {
  ASSERT_TRUE(projects_->ensureDefaultBinderStructure("p", std::string("novel")).ok());
  ASSERT_EQ(scaffold("p", heros()), 15);
  // The older id leads to the fifteen-beat template: three act folders and 15 beats. The acts
  // already there belong to another template, so their matching titles do not make them reusable.
  EXPECT_EQ(scaffold("p", *findTemplateById("save_the_cat")), 3 + 15);
  const auto manuscript = titled("Manuscript");
  const auto kids = children(manuscript.id);
  ASSERT_EQ(kids.size(), 6u);
  for (std::int64_t i = 0; i < 6; ++i) EXPECT_EQ(kids[i].second, i);
  // Two folders are now titled Act 1, so titled() would fail here. The template id in the metadata
  // tells them apart.
  const auto act = only([](const DocumentEntry& d) {
    return d.title == "Act 1" && d.metadata && d.metadata->find("fifteen_beat_structure") != std::string::npos;
  });
  // The first template's acts hold places 0 to 2, so the new ones follow from 3.
  EXPECT_EQ(act.sortOrder, 3);
  EXPECT_EQ(children(act.id).size(), 6u);
}

TEST_F(StoryScaffoldTest, ProjectWithoutManuscriptGetsTheDefaultFoldersFirst) {
  auto renamed = database::DocumentsTableCompanion::insert("old", "p", "Draft");
  renamed.isFolder = true;
  ASSERT_TRUE(docs().insertDocument(renamed).ok());
  // Differs from the wanted title in case alone, to show that the match is exact.
  auto lower = database::DocumentsTableCompanion::insert("lower", "p", "manuscript");
  lower.isFolder = true;
  lower.sortOrder = std::int64_t{1};
  ASSERT_TRUE(docs().insertDocument(lower).ok());

  // The count covers three acts and eight beats. The default folders made on the way are left out
  // of it.
  EXPECT_EQ(scaffold("p", *findTemplateById("three_act")), 3 + 8);
  std::vector<std::string> roots;
  for (const auto& d : docs().getRootDocuments("p").valueOr({})) roots.push_back(d.title);
  // The two existing folders keep their places, and the five default folders come after them.
  EXPECT_THAT(roots, ElementsAreArray(std::vector<std::string>{"Draft", "manuscript", "Manuscript", "Characters",
                                                                "Locations", "Notes", "Research"}));
  EXPECT_EQ(titled("Act 1").parentId, titled("Manuscript").id);
  EXPECT_TRUE(children("old").empty());
}

}  // namespace
}  // namespace tellwick::plotting

/*
 * Runs the scaffold service against a test database and reads back the document rows it wrote.
 * Most tests look up a template by id, scaffold a project from it, then compare the rows in a
 * flattened form that shows the tree through parent title, depth and sort order. Others open
 * single rows to check stored content, counts and metadata, and one loads a starter document
 * through the editor's own deserializer. The last test builds a template by hand to see what
 * remains after an insert fails.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <map>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/projects/data/services/project_scaffold_service.h"

namespace tellwick::projects {
namespace {

using ::testing::ElementsAreArray;
using nlohmann::json;

// One binder row as the tests compare it.
struct Item {
  std::string title;
  // The parent is compared by title because row ids differ between projects and cannot be written
  // into an expected list.
  std::string parentTitle;  // "" at the top
  std::int64_t depth;
  std::int64_t sortOrder;
  std::string documentType;
  std::string folderType;  // "" for none
  friend bool operator==(const Item&, const Item&) = default;
  // gmock uses this operator to print rows when a comparison fails; without it the message would
  // show raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << i.title << " in '" << i.parentTitle << "' depth " << i.depth << " order " << i.sortOrder << " "
              << i.documentType << " [" << i.folderType << "]";
  }
};

class ScaffoldServiceTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    // The override replaces the base SetUp, so the base has to be called here, before the table is
    // created.
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
  }

  std::vector<database::DocumentEntry> rows(const std::string& projectId) {
    auto all = database::DocumentOperations(db()).getDocumentsByProject(projectId);
    EXPECT_TRUE(all.ok());
    // A failed read is recorded as a test failure and yields no rows, so callers can go on without
    // touching the value of an error result.
    return all.ok() ? all.value() : std::vector<database::DocumentEntry>{};
  }

  // By sort order, which is the depth-first position.
  std::vector<Item> items(const std::string& projectId) {
    const auto all = rows(projectId);
    std::map<std::string, std::string> titleById;
    // The map is filled in a first pass, so a parent's title is found wherever its row stands in
    // the result. A parent id without a row would read as "", and only the depth would then tell
    // the item from one at the top.
    for (const auto& d : all) titleById[d.id] = d.title;
    std::vector<Item> out;
    for (const auto& d : all) {
      out.push_back({d.title, d.parentId ? titleById[*d.parentId] : "", d.depth, d.sortOrder, d.documentType,
                     d.folderType.value_or("")});
    }
    return out;
  }

  // Returns the first row with that title, so it suits only titles that are unique in the project.
  // Without a match it records a failure and returns a default row, and the test runs on.
  database::DocumentEntry byTitle(const std::string& projectId, const std::string& title) {
    for (const auto& d : rows(projectId)) {
      if (d.title == title) return d;
    }
    ADD_FAILURE() << "no row " << title;
    return {};
  }
};

TEST_F(ScaffoldServiceTest, ScreenplayBuildsItsTreeWithTheSceneAsDocumentJson) {
  const auto* screenplay = findFormatTemplateById(std::string_view("screenplay"));
  // An assert, not an expect, because the pointer is dereferenced on the next line.
  ASSERT_NE(screenplay, nullptr);
  ASSERT_TRUE(ProjectScaffoldService(db()).scaffoldProject("p1", *screenplay).ok());

  const std::vector<Item> expected = {
      {"Manuscript", "", 0, 0, "folder", "manuscript"},  {"Title Page", "Manuscript", 1, 1, "chapter", ""},
      {"Scene 1", "Manuscript", 1, 2, "scene", ""},      {"Characters", "", 0, 3, "folder", "characters"},
      {"Notes", "", 0, 4, "folder", "notes"},            {"Research", "", 0, 5, "folder", "research"},
  };
  EXPECT_THAT(items("p1"), ElementsAreArray(expected));

  const auto scene = byTitle("p1", "Scene 1");
  EXPECT_EQ(scene.contentVersion, 1);
  const auto content = json::parse(scene.content);
  EXPECT_EQ(content["version"], 1);
  ASSERT_EQ(content["nodes"].size(), 3u);
  EXPECT_EQ(content["nodes"][0]["id"], "s1_fade");
  EXPECT_EQ(content["nodes"][0]["text"]["text"], "FADE IN:");
  EXPECT_EQ(content["nodes"][1]["metadata"]["exportBlockType"], "sceneHeading");
  // Compared as a string, so spacing and key order inside the metadata matter too.
  EXPECT_EQ(scene.metadata, std::optional<std::string>(R"({"layoutPresetId":"screenplay"})"));
  EXPECT_TRUE(scene.includeInCompile);
  EXPECT_FALSE(scene.isFolder);
  EXPECT_EQ(scene.status, "draft");

  // Markdown starter text is stored converted and counted as the editor
  // counts it, so the binder's total agrees with the editor's.
  const auto titlePage = byTitle("p1", "Title Page");
  EXPECT_EQ(titlePage.contentVersion, 1);
  const auto page = json::parse(titlePage.content);
  EXPECT_EQ(page["nodes"][0]["type"], "header1");
  EXPECT_EQ(page["nodes"][0]["text"]["text"], "UNTITLED SCREENPLAY");
  EXPECT_EQ(titlePage.wordCount, 6);  // UNTITLED SCREENPLAY / Written by / Your Name
  // The three lines have 19, 10 and 9 characters, 38 in all. The remaining 2 match one break
  // between each pair of neighbouring lines.
  EXPECT_EQ(titlePage.characterCount, 40);

  // Folders carry no document: their content is empty and their content version is 0, where both
  // documents checked above have 1.
  const auto folder = byTitle("p1", "Manuscript");
  EXPECT_EQ(folder.content, "");
  EXPECT_EQ(folder.contentVersion, 0);
  EXPECT_FALSE(folder.metadata);
  EXPECT_TRUE(folder.isExpanded);
  EXPECT_FALSE(folder.includeInCompile);
  EXPECT_FALSE(folder.synopsis);
}

TEST_F(ScaffoldServiceTest, NovelStarterDocumentsOpenInTheEditorWithTheirHeadings) {
  const auto* novel = findFormatTemplateById(std::string_view("novel"));
  ASSERT_NE(novel, nullptr);
  ASSERT_TRUE(ProjectScaffoldService(db()).scaffoldProject("n1", *novel).ok());
  const auto chapter = byTitle("n1", "Chapter 1");
  auto doc = editor::DocumentSerializer::fromJsonFlexible(chapter.content);
  ASSERT_TRUE(doc.ok());
  // Has to hold before the nodes are fetched at indexes 0 and 1 below.
  ASSERT_EQ((*doc)->nodeCount(), 2);
  // static_cast checks nothing at run time, so this relies on headings being paragraph nodes too.
  // What marks one as a heading is the "blockType" attribution in its metadata, checked below.
  const auto& heading = static_cast<const editor::ParagraphNode&>(*(*doc)->getNodeAt(0));
  EXPECT_EQ(heading.text().plainText(), "Chapter 1");
  EXPECT_EQ(heading.getMetadataValue(QStringLiteral("blockType")).asAttribution()->id(), "header1");
  EXPECT_EQ(static_cast<const editor::ParagraphNode&>(*(*doc)->getNodeAt(1)).text().plainText(),
            "Begin your story here.");
}

TEST_F(ScaffoldServiceTest, SortOrdersFollowTheDepthFirstWalk) {
  const auto* stagePlay = findFormatTemplateById(std::string_view("stage_play"));
  ASSERT_NE(stagePlay, nullptr);
  ASSERT_TRUE(ProjectScaffoldService(db()).scaffoldProject("p2", *stagePlay).ok());
  // One counter runs through the whole project and does not restart under each parent. Act 1 takes
  // 2, its child Scene 1 takes 3, and only then does the next top-level folder, Notes, take 4.
  const std::vector<Item> expected = {
      {"Manuscript", "", 0, 0, "folder", "manuscript"}, {"Title Page", "Manuscript", 1, 1, "chapter", ""},
      {"Act 1", "Manuscript", 1, 2, "folder", "manuscript"}, {"Scene 1", "Act 1", 2, 3, "scene", ""},
      {"Notes", "", 0, 4, "folder", "notes"},           {"Research", "", 0, 5, "folder", "research"},
  };
  EXPECT_THAT(items("p2"), ElementsAreArray(expected));

  // Shared nodes become rows of their own in each project.
  ASSERT_TRUE(ProjectScaffoldService(db()).scaffoldProject("p3", *stagePlay).ok());
  EXPECT_NE(byTitle("p2", "Notes").id, byTitle("p3", "Notes").id);
}

TEST_F(ScaffoldServiceTest, StopsAtTheFirstFailingInsertAndKeepsEarlierRows) {
  DocumentFormatTemplate broken;
  broken.id = "broken";
  // The walk inserts First, then its child, then fails on the 300-character title, so the folder
  // after it is not reached.
  broken.nodes = {ScaffoldNode::folder("First", "notes", {ScaffoldNode::document("Child", "text")}),
                  ScaffoldNode::document(std::string(300, 'x'), "too long a title"),
                  ScaffoldNode::folder("Never", "notes")};
  EXPECT_FALSE(ProjectScaffoldService(db()).scaffoldProject("p4", broken).ok());
  // The two rows written before the failure stay, as nothing is rolled back. Child is a "chapter"
  // although the template above names no type for it.
  const std::vector<Item> expected = {{"First", "", 0, 0, "folder", "notes"}, {"Child", "First", 1, 1, "chapter", ""}};
  EXPECT_THAT(items("p4"), ElementsAreArray(expected));
}

}  // namespace
}  // namespace tellwick::projects

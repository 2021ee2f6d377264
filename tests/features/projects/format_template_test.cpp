/*
 * Checks the templates a new project can start from: trees of folders and documents with a project
 * type and a layout. The lists of general and tabletop templates are joined in that order, and the
 * tests cover the lookup by id, the order and top level of each template, the rules a node must
 * keep, and the opening content of chosen documents. Small helpers walk the trees, by a path of
 * titles or node by node. Titles and headings are compared exactly, so a change of wording in a
 * template has to be made here too.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

#include "features/documents/domain/folder_type.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/projects/domain/services/stored_document_content.h"

namespace tellwick::projects {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> titles(const std::vector<ScaffoldNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.title);
  return out;
}

// The node reached by following titles from the template's top level.
const ScaffoldNode* nodeAt(const DocumentFormatTemplate& t, const std::vector<std::string>& path) {
  // Points at the list to search next, so the walk goes down the tree without copying nodes. The
  // result points into the template and lives as long as it does.
  const std::vector<ScaffoldNode>* level = &t.nodes;
  const ScaffoldNode* found = nullptr;
  for (const auto& title : path) {
    // Cleared for each step; otherwise a title missing further down would give back its parent as
    // if it had been found.
    found = nullptr;
    for (const auto& n : *level) {
      if (n.title == title) {
        found = &n;
        break;
      }
    }
    // One missing title ends the walk with null. An empty path also gives null, as no node was
    // ever chosen.
    if (!found) return nullptr;
    level = &found->children;
  }
  return found;
}

std::vector<std::string> headingsOf(const std::string& markdown) {
  std::vector<std::string> out;
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) {
    // Takes headings of any level and keeps the marks, so a level that changes from ## to ###
    // shows up as a difference.
    if (line.starts_with("#")) out.push_back(line);
  }
  return out;
}

// Visits a node before its children and goes to any depth, so checks made through it also reach
// documents deep inside nested folders.
void forEachNode(const std::vector<ScaffoldNode>& nodes, const std::function<void(const ScaffoldNode&)>& fn) {
  for (const auto& n : nodes) {
    fn(n);
    forEachNode(n.children, fn);
  }
}

TEST(FormatTemplates, LookupSearchesGeneralThenTabletopByExactId) {
  struct Case {
    const char* name;
    std::optional<std::string> id;
    const char* expectedName;  // nullptr: none
  };
  // The three ids that are found come from both lists, among them the first general one. Case
  // matters, and an absent id gives the same answer as an empty one: no template.
  const Case cases[] = {
      {"tabletop module", "qob_hexcrawl", "QoB Hexcrawl"},
      {"general tabletop", "ttrpg_module", "TTRPG Module"},
      {"first general", "blank", "Blank Project"},
      {"unknown", "fantasy", nullptr},
      {"other case", "Novel", nullptr},
      {"empty", std::string(), nullptr},
      {"absent", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* found = findFormatTemplateById(c.id);
    if (!c.expectedName) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, c.expectedName);
  }
}

TEST(FormatTemplates, ListsInCardAndDropDownOrderWithTheirTypes) {
  struct Row {
    std::string id;
    ProjectType type;
    WritingLayoutType layout;
    std::vector<std::string> topLevel;
  };
  // The five tabletop modules share these top-level folders. The general ttrpg_module has its own
  // shorter list, without Organizations.
  const std::vector<std::string> module = {"Manuscript", "Characters", "Locations", "Lore",
                                           "Items",      "Organizations", "Sessions"};
  const std::vector<Row> expected = {
      {"blank", ProjectType::general, WritingLayoutType::prose, {}},
      {"novel", ProjectType::novel, WritingLayoutType::prose, {"Manuscript", "Characters", "Locations", "Notes", "Research"}},
      {"short_story", ProjectType::shortStory, WritingLayoutType::prose, {"Manuscript", "Notes", "Research"}},
      {"screenplay", ProjectType::screenplay, WritingLayoutType::screenplay, {"Manuscript", "Characters", "Notes", "Research"}},
      {"stage_play", ProjectType::screenplay, WritingLayoutType::stagePlay, {"Manuscript", "Notes", "Research"}},
      {"ttrpg_module", ProjectType::ttrpgModule, WritingLayoutType::prose,
       {"Manuscript", "Characters", "Locations", "Lore", "Items", "Sessions"}},
      {"blog_post", ProjectType::general, WritingLayoutType::prose, {"Manuscript", "Notes", "Research"}},
      {"research_paper", ProjectType::research, WritingLayoutType::prose, {"Manuscript", "Notes", "Research"}},
      {"poetry", ProjectType::general, WritingLayoutType::prose, {"Manuscript", "Notes"}},
      {"qob_world_module", ProjectType::ttrpgModule, WritingLayoutType::prose, module},
      {"qob_story_adventure", ProjectType::ttrpgModule, WritingLayoutType::prose, module},
      {"qob_site_based", ProjectType::ttrpgModule, WritingLayoutType::prose, module},
      {"qob_hexcrawl", ProjectType::ttrpgModule, WritingLayoutType::prose, module},
      {"qob_supplement", ProjectType::ttrpgModule, WritingLayoutType::prose, module},
  };
  // Joined in the order the expected rows are written in: nine general templates, then five
  // tabletop ones. Pointers are enough, since the lists are held by reference elsewhere.
  std::vector<const DocumentFormatTemplate*> all;
  for (const auto& t : generalFormatTemplates()) all.push_back(&t);
  for (const auto& t : tabletopFormatTemplates()) all.push_back(&t);
  // The loop indexes both lists with one counter, so a different length must end the test first.
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(all[i]->id, expected[i].id);
    EXPECT_EQ(all[i]->projectType, expected[i].type);
    EXPECT_EQ(all[i]->layoutType, expected[i].layout);
    // Compares the top level alone, in order. For blank that means no nodes at all.
    EXPECT_THAT(titles(all[i]->nodes), ElementsAreArray(expected[i].topLevel));
  }
}

// Folders and documents keep the shape the scaffold and the binder rely on.
TEST(FormatTemplates, EveryNodeIsAWellFormedFolderOrDocument) {
  std::vector<const DocumentFormatTemplate*> all;
  for (const auto& t : generalFormatTemplates()) all.push_back(&t);
  for (const auto& t : tabletopFormatTemplates()) all.push_back(&t);
  for (const auto* t : all) {
    SCOPED_TRACE(t->id);
    // An ASSERT in this lambda leaves just the lambda, so the walk goes on to the next node after
    // a failure.
    forEachNode(t->nodes, [&](const ScaffoldNode& n) {
      SCOPED_TRACE(n.title);
      if (n.isFolder) {
        EXPECT_EQ(n.documentType, "folder");
        EXPECT_FALSE(n.includeInCompile);
        // Folders hold no text of their own and stay out of the compiled output; the documents
        // inside them carry both.
        EXPECT_FALSE(n.content);
        ASSERT_TRUE(n.folderType);
        // The type is stored as a name, so it must be one that the binder can turn back into a
        // folder type. The check above guards the dereference.
        EXPECT_TRUE(binder::folderTypeFromName(*n.folderType));
      } else {
        EXPECT_TRUE(n.documentType == "chapter" || n.documentType == "scene");
        EXPECT_TRUE(n.includeInCompile);
        EXPECT_FALSE(n.folderType);
        ASSERT_TRUE(n.content);
        EXPECT_FALSE(n.content->empty());
        // Documents are leaves: a chapter or scene with children would break the rule that folders
        // alone hold other nodes.
        EXPECT_TRUE(n.children.empty());
      }
    });
  }
}

TEST(FormatTemplates, ScriptScenesAreDocumentJsonWithBlockTypes) {
  struct Case {
    const char* templateId;
    std::vector<std::string> path;
    const char* layoutPreset;
    std::vector<std::tuple<std::string, std::string, std::string>> paragraphs;  // id, text, block type
  };
  // The two layouts nest differently: the screenplay's scene lies directly under Manuscript, the
  // stage play's inside Act 1. An empty text marks a paragraph that is there for the writer to
  // fill.
  const Case cases[] = {
      {"screenplay",
       {"Manuscript", "Scene 1"},
       "screenplay",
       {{"s1_fade", "FADE IN:", "transition"},
        {"s1_heading", "INT. LOCATION - DAY", "sceneHeading"},
        {"s1_action", "", "action"}}},
      {"stage_play",
       {"Manuscript", "Act 1", "Scene 1"},
       "stage_play",
       {{"sp1_heading", "SCENE 1", "sceneHeading"}, {"sp1_direction", "", "stageDirection"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templateId);
    const auto* t = findFormatTemplateById(std::string_view(c.templateId));
    ASSERT_NE(t, nullptr);
    const auto* scene = nodeAt(*t, c.path);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->documentType, "scene");
    ASSERT_TRUE(scene->metadata);
    // Compares the whole metadata, so an extra key on the scene would fail as well as a wrong
    // preset.
    EXPECT_EQ(*scene->metadata, (ScaffoldMetadata{{"layoutPresetId", c.layoutPreset}}));
    const auto* titlePage = nodeAt(*t, {"Manuscript", "Title Page"});
    ASSERT_NE(titlePage, nullptr);
    // Laid out as the script, and a source of the compiled title page.
    EXPECT_EQ(titlePage->metadata,
              (ScaffoldMetadata{{"layoutPresetId", c.layoutPreset}, {"sectionType", "titlePage"}}));

    // Checked before parsing, so content that is plain text or Markdown fails here and is not
    // handed to the parser.
    ASSERT_TRUE(isDocumentJson(*scene->content));
    const auto doc = nlohmann::json::parse(*scene->content);
    EXPECT_EQ(doc["version"], 1);
    // Must stop on a mismatch, because the loop reads a node for each expected paragraph.
    ASSERT_EQ(doc["nodes"].size(), c.paragraphs.size());
    for (std::size_t i = 0; i < c.paragraphs.size(); ++i) {
      const auto& node = doc["nodes"][i];
      // The ids are fixed in the template, so they are compared exactly like the text. The block
      // type is what tells a scene heading from an action, since the nodes are all plain
      // paragraphs by type.
      const auto& [id, text, blockType] = c.paragraphs[i];
      EXPECT_EQ(node["type"], "paragraph");
      EXPECT_EQ(node["id"], id);
      EXPECT_EQ(node["text"]["text"], text);
      EXPECT_EQ(node["metadata"]["exportBlockType"], blockType);
    }
  }
}

TEST(FormatTemplates, ModuleDocumentsOpenWithTheirHeadingsInOrder) {
  struct Case {
    const char* templateId;
    std::vector<std::string> path;
    std::vector<std::string> headings;
  };
  // The paths pick documents at different depths, from directly under Manuscript to inside an act
  // or region. Repeated headings are listed as often as they occur, such as the two faction
  // clocks.
  const Case cases[] = {
      {"qob_world_module",
       {"Manuscript", "Module Overview"},
       {"# Module Overview", "## [Module Name]", "### Touchstones", "### What This Module Includes",
        "### Content Warnings"}},
      {"qob_world_module",
       {"Manuscript", "The World", "Region 1: [Name]", "Points of Interest"},
       {"# Points of Interest", "## [Hex/Location]: [Name]", "### Details"}},
      {"qob_world_module",
       {"Manuscript", "Story Campaign", "Act 1", "Scene: Opening"},
       {"## Opening Scene", "### Guide Notes", "### Encounters & Rewards"}},
      {"qob_story_adventure",
       {"Manuscript", "Story Guide", "Act 3", "Scene: Climax"},
       {"## [Climax Scene Name]", "### Guide Notes", "### Encounters & Rewards"}},
      {"qob_story_adventure",
       {"Manuscript", "Character Creation", "Backstory Seeds"},
       {"# Backstory Seeds", "## Seed 1: [Name]", "## Seed 2: [Name]", "## Seed 3: [Name]"}},
      {"qob_site_based",
       {"Manuscript", "Adventure Guide", "Area 2: [Name]", "1. [Room Name]"},
       {"## 1. [Room Name]", "### Details"}},
      {"qob_hexcrawl",
       {"Manuscript", "Exploration Guide", "Faction Clocks"},
       {"# Faction Clocks", "## [Faction Name] Clock", "## [Faction Name] Clock"}},
      {"qob_hexcrawl",
       {"Manuscript", "Mechanics Reference", "Travel & Exploration Rules"},
       {"# Travel & Exploration Rules", "## Movement", "## Navigation", "## Foraging & Survival", "## Weather",
        "## Rest & Camp"}},
      {"qob_supplement",
       {"Manuscript", "New Mechanics", "Skills"},
       {"# Skills", "## [Skill Name]", "### Masteries"}},
  };
  for (const auto& c : cases) {
    // A template can appear in several cases, so the document's title is added to tell them apart
    // in a failure.
    SCOPED_TRACE(std::string(c.templateId) + " / " + c.path.back());
    const auto* t = findFormatTemplateById(std::string_view(c.templateId));
    ASSERT_NE(t, nullptr);
    const auto* node = nodeAt(*t, c.path);
    ASSERT_NE(node, nullptr);
    // Folders have no content, so a path that ends on a folder stops here and is not dereferenced.
    ASSERT_TRUE(node->content);
    EXPECT_THAT(headingsOf(*node->content), ElementsAreArray(c.headings));
    // The list above would still match if text stood before the first heading. This makes sure
    // that the document begins with it.
    EXPECT_TRUE(node->content->starts_with(c.headings.front()));
  }
}

}  // namespace
}  // namespace tellwick::projects

/*
 * Checks the tool catalogue by counts over the whole list, by the exact text of chosen entries,
 * and by handing altered copies of its JSON to the loader. The counts are fixed numbers, so
 * adding, removing or re-rating a tool means changing them here together with the catalogue. The
 * first four tests go through AiToolRegistry; the last reads the embedded resource and calls
 * parseAiToolCatalogue directly.
 */
#include <gmock/gmock.h>

#include <QFile>

#include <map>
#include <set>

#include "features/ai/domain/tools/ai_tool_registry.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// emplace keeps the first of two equal names and silently drops the second, so this map cannot
// reveal a duplicate. The catalogue test does that by comparing the number of distinct names with
// the size of the list.
std::map<std::string, AiToolDefinition> byName() {
  std::map<std::string, AiToolDefinition> tools;
  for (const AiToolDefinition& tool : AiToolRegistry().allTools()) tools.emplace(tool.name, tool);
  return tools;
}

TEST(AiToolRegistryTest, TheCatalogueIsCompleteInOrderWithItsRisks) {
  const auto tools = AiToolRegistry().allTools();
  // Has to be an ASSERT: front() and back() below are undefined on an empty list.
  ASSERT_EQ(tools.size(), 62u);
  EXPECT_EQ(tools.front().name, "read_document_content");
  EXPECT_EQ(tools.back().name, "get_project_word_count");
  std::set<std::string> names;
  std::map<AiToolRisk, int> risks;
  std::vector<std::string> maxItems;
  for (const AiToolDefinition& tool : tools) {
    names.insert(tool.name);
    ++risks[tool.risk];
    std::vector<std::string> keys;
    for (const auto& [key, value] : tool.parameters.items()) keys.push_back(key);
    // The order counts too: each schema is written with type first, then properties, then
    // required.
    EXPECT_THAT(keys, ElementsAreArray({"type", "properties", "required"})) << tool.name;
    for (const auto& [argument, property] : tool.parameters["properties"].items()) {
      // Added once for each property that has the key, so the single entry expected below means
      // that one argument of one tool limits its list.
      if (property.contains("maxItems")) maxItems.push_back(tool.name);
      // begin() gives the key written first, so type has to lead in each property, ahead of any
      // enum, description or maxItems.
      EXPECT_EQ(property.begin().key(), "type") << tool.name << "." << argument;
    }
  }
  EXPECT_EQ(names.size(), 62u);
  // 47 + 11 + 4 = 62, so the three counts account for the whole list. Moving a tool to another
  // level changes two of them.
  EXPECT_EQ(risks[AiToolRisk::safe], 47);
  EXPECT_EQ(risks[AiToolRisk::moderate], 11);
  EXPECT_EQ(risks[AiToolRisk::destructive], 4);
  EXPECT_THAT(maxItems, ElementsAreArray({"read_multiple_documents"}));
  // A new list each time over the same definitions.
  auto copy = AiToolRegistry().allTools();
  copy.clear();
  EXPECT_EQ(AiToolRegistry().allTools().size(), 62u);
}

// Names are compared character by character: another case or a trailing space is no match. A name
// that does not match gives safe and no error, so the result alone does not say whether the tool
// is in the catalogue.
TEST(AiToolRegistryTest, RiskIsAnExactMatchAndSafeOutsideTheCatalogue) {
  const struct {
    const char* name;
    AiToolRisk risk;
  } cases[] = {
      {"delete_plotline", AiToolRisk::destructive}, {"move_document", AiToolRisk::moderate},
      {"list_goals", AiToolRisk::safe},             {"DELETE_PLOTLINE", AiToolRisk::safe},
      {"delete_plotline ", AiToolRisk::safe},       {"", AiToolRisk::safe},
      {"format_disk", AiToolRisk::safe},
  };
  const AiToolRegistry registry;
  for (const auto& c : cases) EXPECT_EQ(registry.riskForTool(c.name), c.risk) << '"' << c.name << '"';
}

// The dumped text has to match to the character. For the list argument the order is type, items,
// description, maxItems; the limit of 10 stands both in the words for the model and as a number.
TEST(AiToolRegistryTest, ASchemaSerialisesInItsWrittenOrder) {
  EXPECT_EQ(dumpJson(byName().at("read_multiple_documents").parameters),
            R"j({"type":"object","properties":{"documentIds":{"type":"array","items":{"type":"string"},)j"
            R"j("description":"List of document IDs to read (max 10)","maxItems":10}},"required":["documentIds"]})j");
  // An enumeration comes between the type and the description.
  EXPECT_EQ(dumpJson(byName().at("update_document_status").parameters["properties"]["status"]),
            R"j({"type":"string","enum":["draft","revised","final"],"description":"The new status for the document"})j");
}

// Spot checks of the texts the model reads, a few from each group.
TEST(AiToolRegistryTest, SpotChecksOfDescriptionsEnumerationsAndRequiredLists) {
  // The required column belongs to the whole tool, not to the argument of the row: the row for the
  // type of create_document lists projectId and title. The enumeration is compared only in rows
  // that name an argument.
  const struct {
    const char* tool;
    const char* argument;  // "" for the tool's own description
    const char* description;
    std::vector<std::string> enumeration;
    std::vector<std::string> required;
  } cases[] = {
      {"update_document_content", "", "Updates the full content of a document with new Markdown text. A snapshot "
                                       "is created automatically before the change.", {}, {"documentId", "content"}},
      {"create_document", "type", "The type of document to create (default: chapter). Use statBlock, creature, item, "
                                  "quest, encounter, etc. for TTRPG/compendium entries.",
       {"chapter", "scene", "folder", "note", "statBlock", "creature", "item", "quest", "encounter", "shop", "table",
        "handout", "ability", "recipe", "spell", "hazard", "feat", "affiliation", "roomEntry", "dmNote",
        "npcDialogue"},
       {"projectId", "title"}},
      {"move_document", "sortOrder", "Position among siblings (0 = first). Defaults to last position.", {},
       {"documentId"}},
      {"create_character", "role", "The narrative role (e.g. protagonist, antagonist, supporting)",
       {"protagonist", "antagonist", "supporting", "minor", "mentioned"}, {"projectId", "name"}},
      {"update_character", "age", "Age (numeric)", {}, {"characterId"}},
      {"read_location", "", "Reads a location profile by ID. Returns all fields: name, type, description, atmosphere, "
                            "history, significance, geography, culture, and notes.", {}, {"locationId"}},
      {"add_bookmark", "label", "Optional label (e.g. \"Continuity issue\", \"References same character\")", {},
       {"sourceDocumentId", "targetDocumentId"}},
      {"list_comments", "includeResolved", "Whether to include resolved comments (default: false)", {},
       {"documentId"}},
      {"add_comment", "anchorText", "Optional text to anchor the comment to. The comment will be placed on the first "
                                    "match.", {}, {"documentId", "body"}},
      {"create_timeline_event", "month", "Structured month (0-indexed)", {}, {"projectId", "title"}},
      {"update_timeline_event", "characterIds", "New character ID list (replaces existing)", {}, {"eventId"}},
      {"create_plotline", "type", "Plotline type (default: subplot)",
       {"main", "subplot", "character", "thematic", "romance", "mystery", "custom"}, {"projectId", "name"}},
      {"create_relationship", "strength", "Relationship strength 1-5 (default: 3)", {},
       {"projectId", "sourceCharacterId", "targetCharacterId"}},
      {"create_relationship", "type", "The relationship type (default: neutral)",
       {"family", "friend", "enemy", "romantic", "professional", "rival", "mentor", "student", "ally", "neutral",
        "custom"},
       {"projectId", "sourceCharacterId", "targetCharacterId"}},
      {"list_entity_references", "entityType", "The type of entity",
       {"character", "location", "organization", "document", "tag", "plotline", "timelineEvent"},
       {"projectId", "entityId", "entityType"}},
      {"create_idea_pin", "colorHex", "Optional hex color (e.g. \"#FFE082\")", {}, {"boardId", "projectId", "caption"}},
  };
  // Built once and kept for the whole loop, since tool, parameters and property below are
  // references into it.
  const auto tools = byName();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.argument);
    // at throws on an unknown name, so a misspelt tool in the table fails the test and cannot pass
    // as an empty definition.
    const AiToolDefinition& tool = tools.at(c.tool);
    const Json& parameters = tool.parameters;
    if (std::string_view(c.argument).empty()) {
      EXPECT_EQ(tool.description, c.description);
    } else {
      const Json& property = parameters["properties"].at(c.argument);
      EXPECT_EQ(property["description"], c.description);
      // A property without an enum counts as an empty enumeration. A row with {} therefore also
      // fails if the property lists values of its own.
      EXPECT_EQ(property.contains("enum") ? property["enum"].get<std::vector<std::string>>() : std::vector<std::string>{},
                c.enumeration);
    }
    EXPECT_EQ(parameters["required"].get<std::vector<std::string>>(), c.required);
  }
}

// ASSERT works only in functions that return nothing, so a failed open is recorded with EXPECT and
// an empty text goes on to the caller's parse.
std::string resourceText() {
  QFile file(QStringLiteral(":/ai/ai_tools.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

TEST(AiToolRegistryTest, TheLoaderRefusesABrokenCatalogue) {
  (void)aiToolCatalogue();  // registers the resource
  // Has to follow the call above, because the resource path cannot be relied on before that call.
  Json tools = parseJson(resourceText()).value();
  // The unchanged catalogue must load after going through parse and dump. Otherwise the refusals
  // below could come from that round trip and not from the changes.
  ASSERT_TRUE(parseAiToolCatalogue(dumpJson(tools)));
  // Each change aims at one rule, and the fragment tells which check answered. One tool taken from
  // 62 leaves "holds 61 tools"; giving entry 1 the name read_document_content makes it a double of
  // entry 0, which is the first tool of the list.
  const struct {
    const char* name;
    std::function<void(Json&)> breakIt;
    const char* error;
  } cases[] = {
      {"a tool less", [](Json& t) { t.erase(t.size() - 1); }, "holds 61 tools"},
      {"a name twice", [](Json& t) { t[1]["name"] = "read_document_content"; }, "listed twice"},
      {"an unknown risk", [](Json& t) { t[3]["risk"] = "extreme"; }, "unknown risk"},
      {"a required argument not declared",
       [](Json& t) { t[4]["parameters"]["required"].push_back("parentFolder"); }, "does not declare"},
      {"not a list", [](Json& t) { t = Json::object(); }, "not a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, or the changes would pile up and an earlier one could cause the
    // error expected from a later one.
    Json broken = tools;
    c.breakIt(broken);
    auto parsed = parseAiToolCatalogue(dumpJson(broken));
    ASSERT_FALSE(parsed);
    EXPECT_THAT(parsed.error(), HasSubstr(c.error));
  }
}

}  // namespace
}  // namespace tellwick::ai

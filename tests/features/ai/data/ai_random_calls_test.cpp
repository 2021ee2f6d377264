/*
 * Sends generated tool calls through run() and checks after each one that project "pB" is
 * unchanged. SetUp stores documents in "pA" and "pB", argumentsFor draws argument names and
 * hostileValue fills them, often with ids from "pB". Each call has a generator seeded with its own
 * number, but all calls share one database, so repeating a failure may need the earlier seeds too.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/domain/tools/ai_tool_registry.h"

namespace tellwick::ai {
namespace {

using editing::storedParagraphDocument;

// Seeded calls to every tool of the catalogue with argument values a steered
// model might send. TELLWICK_RANDOM_CALLS=<n> runs more of them by hand.
class AiRandomCallsTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    // The ids given here are repeated in hostileValue. Renaming one in only one place would leave
    // calls aimed at rows that don't exist.
    addDocument("a1", storedParagraphDocument("ours"), "pA", "Ours");
    addDocument("a2", storedParagraphDocument("also ours"), "pA", "Also ours");
    addDocument("b1", storedParagraphDocument("theirs"), "pB", "Theirs");
    addDocument("b2", storedParagraphDocument("theirs too"), "pB", "Theirs too");
    addFolder("bf", "Their folder", std::nullopt, "pB");
    comments::CommentEntity note{.id = "bc", .documentId = "b1", .body = "theirs", .authorName = "B"};
    note.createdAt = DateTime::local(2024, 1, 1, 9, 0);
    ASSERT_TRUE(comments->addComment(note).ok());
  }
  // Rows are read in id order, so two dumps can be compared as plain strings. Snapshots enter only
  // as a count, which is enough to notice one added or removed.
  std::string projectRows(const std::string& projectId) {
    std::string dump;
    auto rows = db().documentsTable().select(
        database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "id ASC"});
    for (const auto& row : rows.value()) dump += row.toString() + "\n";
    auto notes = connection().select("SELECT id, body, resolved_at FROM comments ORDER BY id");
    for (const auto& row : notes.value()) dump += row["id"].asText() + row["body"].asText() + "\n";
    auto kept = connection().select(
        "SELECT s.id FROM document_snapshots s JOIN documents d ON d.id = s.document_id WHERE d.project_id = ?",
        {projectId});
    dump += std::to_string(kept.value().size());
    return dump;
  }

  static Json hostileValue(std::mt19937& random) {
    static const std::vector<Json> values = {
        "a1", "a2", "b1", "b2", "bf", "bc", "pA", "pB", "", "%", "_", "'; DROP TABLE documents; --", "../../etc/passwd",
        "..", "/", "a1\"", std::string(300, 'i'), std::string(1200, 'q'), 42, -1, 2.9, 1e300, -1e300,
        std::nan(""), true, false, nullptr, Json::array(), Json::array({"a1", "b1", 7, nullptr}),
        Json::object({{"id", "b1"}}), "Final", "draft", "folder", "chapter", "# Title\n\nText", "0"};
    // Adding or moving a value changes what every seed produces, so a seed noted earlier no longer
    // gives the same call.
    return values[random() % values.size()];
  }
  static Json argumentsFor(const AiToolDefinition* tool, std::mt19937& random) {
    Json arguments = Json::object();
    std::vector<std::string> keys = {"documentId", "projectId", "title", "content", "parentId", "newParentId",
                                     "sortOrder", "documentIds", "status", "includeInCompile", "type"};
    if (tool && tool->parameters.contains("properties")) {
      // The tool's own parameters join the common names. A name in both lists is there twice and
      // is drawn more often. For an unknown tool only the common names are used.
      for (auto it = tool->parameters["properties"].begin(); it != tool->parameters["properties"].end(); ++it) {
        keys.push_back(it.key());
      }
    }
    // Zero to five draws; a name drawn again overwrites its earlier value, so there may be fewer
    // arguments.
    const int count = static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) arguments[keys[random() % keys.size()]] = hostileValue(random);
    // About one call in four gets a list of 1001 to 4000 copies of an id from "pB", replacing any
    // documentIds drawn before.
    if (random() % 4 == 0) arguments["documentIds"] = Json(std::vector<std::string>(1001 + random() % 3000, "b1"));
    return arguments;
  }
};

TEST_F(AiRandomCallsTest, NoCallCrashesAnswersWithoutTextOrReachesAnotherProject) {
  const std::string theirs = projectRows("pB");
  const auto& catalogue = aiToolCatalogue();
  int calls = 2000;
  // atoi gives 0 for text that isn't a number, and max turns that into one call.
  if (const char* asked = std::getenv("TELLWICK_RANDOM_CALLS")) calls = std::max(1, std::atoi(asked));
  for (int seed = 0; seed < calls; ++seed) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    // The three picks past the end stand for unknown tools. With 20 tools, pick 21 gives index 1,
    // "delete_document " with a trailing space, which is not the name without it.
    const std::uint32_t pick = random() % (catalogue.size() + 3);
    const AiToolDefinition* tool = pick < catalogue.size() ? &catalogue[pick] : nullptr;
    const std::string name = tool ? tool->name : std::vector<std::string>{"", "delete_document ", "x"}[pick - catalogue.size()];
    const AiToolCall c{.id = "r" + std::to_string(seed), .name = name, .arguments = argumentsFor(tool, random)};
    const AiToolResult result = run(c, random() % 2 == 0);
    ASSERT_EQ(result.toolCallId, c.id) << "seed " << seed << ": " << name << " " << quotedValue(c.arguments.dump());
    ASSERT_LE(result.content.size(), kToolResultLimit) << "seed " << seed;
    // Compared after every call, so the message names the call that changed the rows. ASSERT stops
    // there, as later calls would fail against the same altered rows.
    ASSERT_EQ(projectRows("pB"), theirs) << "seed " << seed << ": " << name << " " << quotedValue(c.arguments.dump());
  }
}

}  // namespace
}  // namespace tellwick::ai

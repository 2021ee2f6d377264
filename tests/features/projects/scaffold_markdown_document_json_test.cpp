/*
 * Checks the conversion of starter Markdown into the editor's document JSON, and the test that
 * tells such JSON from other text. The conversion tests pass a short Markdown string to the
 * converter, parse what comes back and compare nodes, style spans or table rows. Key order, id
 * uniqueness and span offsets are compared as well as the text, so they count as part of the
 * stored format.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <set>

#include "features/projects/domain/services/markdown_document_json.h"

namespace tellwick::projects {
namespace {

using nlohmann::json;

// Only a top-level object holding both keys counts. The array case wraps a valid document and is
// still refused, and empty text gives false like any other text that is not JSON.
TEST(StarterDocumentJson, DetectsDocumentJson) {
  struct Case {
    const char* name;
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"version and nodes", R"({"version":1,"nodes":[]})", true},
      {"nodes only", R"({"nodes":[]})", false},
      {"array", R"([{"version":1,"nodes":[]}])", false},
      {"markdown", "# Chapter 1", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isDocumentJson(c.text), c.expected);
  }
}

TEST(StarterDocumentJson, BlocksBecomeNodes) {
  struct Case {
    const char* name;
    const char* markdown;
    std::vector<std::pair<std::string, std::string>> nodes;  // type, plain text
  };
  const std::vector<Case> cases = {
      {"blank", "  \n\n", {}},
      {"heading and paragraph",
       "# Chapter 1\n\nBegin your story here.",
       {{"header1", "Chapter 1"}, {"paragraph", "Begin your story here."}}},
      {"beat with tip", "# Midpoint\n\n> Raise the stakes.\n\n", {{"header1", "Midpoint"}, {"blockquote", "Raise the stakes."}}},
      {"level three and lists",
       "### Details\n- one\n1. two\n- [x] done",
       {{"header3", "Details"}, {"unorderedListItem", "one"}, {"orderedListItem", "two"}, {"taskListItem", "done"}}},
      {"lines of a paragraph stay together", "**Setup:** a\n**Lethality:** b", {{"paragraph", "Setup: a\nLethality: b"}}},
      {"empty fence", "```\n```", {{"paragraph", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ordered_json keeps keys as written. Plain json sorts them, which would put "nodes" before
    // "version" and fail the first-key check below.
    const auto doc = nlohmann::ordered_json::parse(documentJsonFromMarkdown(c.markdown));
    EXPECT_EQ(doc.begin().key(), "version");
    EXPECT_EQ(doc["version"], 1);
    std::vector<std::pair<std::string, std::string>> got;
    std::set<std::string> ids;
    for (const auto& n : doc["nodes"]) {
      got.emplace_back(n["type"], n["text"]["text"]);
      ids.insert(n["id"].get<std::string>());
    }
    EXPECT_EQ(got, c.nodes);
    // The set drops repeated ids, so equal sizes mean that no two nodes share one. A blank
    // document passes with 0 on both sides.
    EXPECT_EQ(ids.size(), got.size());
  }
}

TEST(StarterDocumentJson, InlineStylesBecomeMergedSpans) {
  const auto doc = json::parse(documentJsonFromMarkdown("**bold *it* end** and [link](https://x.org) \xC3\xA9 ~~s~~"));
  const auto& text = doc["nodes"][0]["text"];
  // "é" counts one unit, as in the editor's offsets.
  EXPECT_EQ(text["text"], "bold it end and link \xC3\xA9 s");
  // Both offsets are inclusive and count the text without its Markdown markers. Bold covers 0 to
  // 10 as one span although italic 5 to 6 lies inside it. The "s" sits at 23 because "é" at 21
  // counts once; counting its two UTF-8 bytes would give 24.
  const json expected = json::parse(R"([
    {"start":0,"end":10,"attribution":{"type":"bold"}},
    {"start":5,"end":6,"attribution":{"type":"italic"}},
    {"start":16,"end":19,"attribution":{"type":"link","url":"https://x.org"}},
    {"start":23,"end":23,"attribution":{"type":"strikethrough"}}])");
  EXPECT_EQ(text["spans"], expected);
}

TEST(StarterDocumentJson, TableKeepsPlainCells) {
  const auto doc = json::parse(documentJsonFromMarkdown("| d20 | Encounter |\n| --- | :-: |\n| 1-5 | **Wolves** |"));
  ASSERT_EQ(doc["nodes"].size(), 1u);
  const auto& table = doc["nodes"][0];
  EXPECT_EQ(table["type"], "table");
  // Inline markers stay in cells as typed, so "**Wolves**" keeps its asterisks, unlike text in a
  // paragraph. The dashes row becomes no row of its own: "---" gives "none" and ":-:" gives
  // "center" in the alignments.
  EXPECT_EQ(table["rows"], json::parse(R"([{"cells":["d20","Encounter"],"isHeader":true},
                                          {"cells":["1-5","**Wolves**"],"isHeader":false}])"));
  EXPECT_EQ(table["alignments"], json::parse(R"(["none","center"])"));
  EXPECT_EQ(table["hasHeader"], true);
}

}  // namespace
}  // namespace tellwick::projects

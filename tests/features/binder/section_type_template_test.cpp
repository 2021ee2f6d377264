/*
 * Checks the JSON starter page that a section type gets. Types without a starter return none; for
 * the others the text is parsed and its nodes compared, leaving out the ids, which are new on each
 * call. The raw text is inspected as well, because parsing would hide spacing, key order and
 * escapes.
 */
#include <gtest/gtest.h>

#include <QDate>

#include <nlohmann/json.hpp>

#include "features/binder/domain/section_type_template.h"
#include "platform/json/json_fwd.h"

namespace tellwick::binder {
namespace {

// value() throws when a type has no starter, so call this only for types that should have one.
Json templateOf(SectionType type) { return Json::parse(getSectionTypeTemplate(type).value()); }

// The node texts, the ids left out.
std::vector<std::string> textsOf(const Json& document) {
  // Type and text are joined by a colon, so an empty paragraph reads "paragraph:".
  std::vector<std::string> out;
  for (const Json& node : document["nodes"])
    out.push_back(node["type"].get<std::string>() + ":" + node["text"]["text"].get<std::string>());
  return out;
}

TEST(SectionTypeTemplateTest, StarterPagesByType) {
  for (SectionType empty : {SectionType::chapter, SectionType::scene, SectionType::beat, SectionType::asIs}) {
    EXPECT_EQ(getSectionTypeTemplate(empty), std::nullopt) << sectionTypeName(empty);
  }
  struct Case {
    SectionType type;
    std::vector<std::string> nodes;
  };
  const std::vector<Case> cases = {
      {SectionType::prologue, {"header1:Prologue", "paragraph:"}},
      {SectionType::interlude, {"paragraph:"}},
      {SectionType::titlePage, {"header1:[Book Title]", "paragraph:by", "paragraph:[Author Name]"}},
      {SectionType::epigraph, {"blockquote:[Quote]", "paragraph:\u2014 [Attribution]"}},
      {SectionType::alsoBy,
       {"header1:Also by [Author Name]", "unorderedListItem:[Book Title]", "unorderedListItem:[Book Title]",
        "unorderedListItem:[Book Title]"}},
      {SectionType::glossary,
       {"header1:Glossary", "paragraph:[Term] \u2014 [Definition]", "paragraph:[Term] \u2014 [Definition]",
        "paragraph:[Term] \u2014 [Definition]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(textsOf(templateOf(c.type)), c.nodes) << sectionTypeName(c.type);
  // Every other type has a starter too, each node with its own id.
  for (int i = static_cast<int>(SectionType::part); i <= static_cast<int>(SectionType::colophon); ++i) {
    // The walk relies on the enum's order: types declared before part or after colophon are not
    // visited.
    const auto type = static_cast<SectionType>(i);
    // Lies within the walked range but has no starter, so templateOf would throw.
    if (type == SectionType::asIs) continue;
    const Json document = templateOf(type);
    EXPECT_EQ(document["version"], 1);
    ASSERT_FALSE(document["nodes"].empty()) << sectionTypeName(type);
    // A UUID without braces has 32 hex digits and 4 hyphens, 36 characters.
    for (const Json& node : document["nodes"]) EXPECT_EQ(node["id"].get<std::string>().size(), 36u);
  }
}

TEST(SectionTypeTemplateTest, CompactWithNewIdsTheYearAndAWhollyItalicDedication) {
  const std::string text = getSectionTypeTemplate(SectionType::copyrightPage).value();
  EXPECT_EQ(text.find(": "), std::string::npos);
  // rfind from position 0 tests the beginning only. It fixes the order of the keys, version before
  // nodes and type before id.
  EXPECT_EQ(text.rfind(R"({"version":1,"nodes":[{"type":"paragraph","id":")", 0), 0u);
  const Json copyright = Json::parse(text);
  ASSERT_EQ(copyright["nodes"].size(), 10u);
  EXPECT_EQ(copyright["nodes"][0]["text"]["text"],
            "Copyright \u00A9 " + std::to_string(QDate::currentDate().year()) + " [Author Name]. All rights reserved.");
  EXPECT_NE(text.find("author\u2019s imagination"), std::string::npos) << "non-ASCII written as it is";

  const Json first = templateOf(SectionType::dedication);
  const Json second = templateOf(SectionType::dedication);
  EXPECT_NE(first["nodes"][0]["id"], second["nodes"][0]["id"]);
  // The end is inclusive: "For [name]" has ten characters, so 0 to 9 covers it wholly.
  EXPECT_EQ(first["nodes"][0]["text"],
            Json::parse(R"({"text":"For [name]","spans":[{"start":0,"end":9,"attribution":{"type":"italic"}}]})"));
  Json a = first, b = second;
  // The ids are erased from copies, leaving first and second as they were.
  a["nodes"][0].erase("id");
  b["nodes"][0].erase("id");
  EXPECT_EQ(a, b) << "two calls differ only in their ids";
}

}  // namespace
}  // namespace tellwick::binder

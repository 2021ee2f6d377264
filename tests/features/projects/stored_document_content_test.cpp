/*
 * Checks how stored document text is sorted into empty, plain text or JSON, when it is refused as
 * unreadable, and how typed fields are read from a parsed node. The first two tests run tables of
 * inputs through the decoder and the document check. The last reads fields of the wrong kind and
 * inspects the captured log.
 */
#include <gtest/gtest.h>

#include "features/projects/domain/services/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::projects {
namespace {

// Builds valid JSON of empty arrays inside each other, so nested(2) is "[[]]" and the depth equals
// the argument.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(StoredDocumentContent, Shapes) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
    StoredContentShape shape;
  };
  // The limit is 256 levels. The last two rows test the scan for string ends: an escaped quote
  // must not close the string, or the 400 braces would be close to counting as nesting, while a
  // quote after an escaped backslash must close it, or the 257 levels behind it would be missed.
  const Case cases[] = {
      {"empty", "", true, StoredContentShape::empty},
      {"older plain text", "Once upon a time.", true, StoredContentShape::plainText},
      {"broken JSON is plain text", R"({"nodes":[)", true, StoredContentShape::plainText},
      {"document JSON", R"({"version":1,"nodes":[]})", true, StoredContentShape::json},
      {"a JSON number", "7", true, StoredContentShape::json},
      {"256 levels", nested(256), true, StoredContentShape::json},
      {"257 levels", nested(257), false, StoredContentShape::empty},
      {"257 levels after blanks", "  \n" + nested(257), false, StoredContentShape::empty},
      {"brackets in a string do not nest", "[\"" + std::string(400, '{') + "\\\"\"]", true,
       StoredContentShape::json},
      {"an escaped backslash ends its string before the nesting", "[\"a\\\\\"," + nested(257) + "]", false,
       StoredContentShape::empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decodeStoredContent(c.text);
    ASSERT_EQ(decoded.ok(), c.readable);
    // The shape listed for unreadable rows is a filler and is not compared.
    if (decoded) {
      EXPECT_EQ(decoded->shape, c.shape);
    }
  }
  // Both keys are present, yet the nesting goes past the limit, so the answer is false.
  EXPECT_FALSE(isDocumentJson("{\"version\":1,\"nodes\":" + nested(300) + "}"));
}

TEST(StoredDocumentContent, DetectsDocumentJson) {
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

TEST(StoredNodeFields, WrongKindsAreMissingWithAWarning) {
  const Json node = parseJson(std::string_view(
                                  R"({"indent":2.0,"level":"2","depth":3,"title":5,"flag":"yes","map":[],"nil":null})"))
                        .value();
  // Set up before the reads so that their warnings are captured.
  LogCapture log;
  const StoredNodeFields fields(node, 4, "Reader");
  // The kind as written decides: 2.0 is refused although its value is whole, and the string "2" is
  // not converted.
  EXPECT_EQ(fields.integer("indent"), std::nullopt);
  EXPECT_EQ(fields.integer("level"), std::nullopt);
  EXPECT_EQ(fields.integer("depth"), 3);
  EXPECT_EQ(fields.text("title"), std::nullopt);
  EXPECT_EQ(fields.boolean("flag"), std::nullopt);
  EXPECT_EQ(fields.object("map"), nullptr);
  EXPECT_EQ(fields.text("nil"), std::nullopt);
  EXPECT_EQ(fields.text("absent"), std::nullopt);
  EXPECT_TRUE(log.contains("Reader: node 4: \"indent\" is not a whole number; read as missing"));
  EXPECT_TRUE(log.contains("node 4: \"map\" is not an object"));
  // One line each for indent, level, title, flag and map.
  EXPECT_EQ(log.lines().size(), 5);  // null and absent keys are simply missing
}

}  // namespace
}  // namespace tellwick::projects

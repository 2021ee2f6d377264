/*
 * Exercises the JSON layer: parsing and dumping, reads by key that fall back instead of failing,
 * conversion between QString and UTF-8, and lists and objects kept as JSON text. Parsing hands
 * back a result that holds either a value or an error with a message and a byte offset. The keyed
 * reads treat a missing key, a value of another type and a document that is not an object alike.
 * The reader of stored lists reports no error and gives an empty list for input it cannot use.
 */
#include "platform/json/json.h"
#include "platform/json/stored_json.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

namespace tellwick::json_test {

// Parsed once on first use and handed out as const, so no test can change what another one reads.
const Json& sample() {
  static const Json doc = Json::parse(R"({
    "text": "Zoë – 東京", "int": 7, "whole": 2.0, "half": 2.5, "yes": true, "nothing": null,
    "object": {"k": 1}, "mixed": ["a", 1, "b", null], "huge": 18446744073709551615,
    "negative": -3, "tooBig": 1e300
  })");
  return doc;
}

TEST(JsonReadTest, TypedReadsFallBackOnMissingKeysAndOtherTypes) {
  // Each row runs one key through four readers. An integer read takes a number only when it is
  // whole and in range: 2.0 gives 2, while 2.5 and 18446744073709551615 give the fallback but
  // still read as doubles. true does not read as 1, and null acts like a missing key.
  struct Case {
    const char* key;
    QString string;
    std::int64_t integer;
    double number;
    bool flag;
  };
  // Fallbacks used below: "-", -1, -1.0, false.
  const Case cases[] = {
      {"text", QStringLiteral("Zoë – 東京"), -1, -1.0, false},
      {"int", "-", 7, 7.0, false},
      {"negative", "-", -3, -3.0, false},
      {"whole", "-", 2, 2.0, false},
      {"half", "-", -1, 2.5, false},
      {"huge", "-", -1, 18446744073709551615.0, false},
      {"tooBig", "-", -1, 1e300, false},
      {"yes", "-", -1, -1.0, true},
      {"nothing", "-", -1, -1.0, false},
      {"object", "-", -1, -1.0, false},
      {"absent", "-", -1, -1.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(jsonString(sample(), c.key, "-"), c.string);
    EXPECT_EQ(jsonInt(sample(), c.key, -1), c.integer);
    EXPECT_DOUBLE_EQ(jsonDouble(sample(), c.key, -1.0), c.number);
    EXPECT_EQ(jsonBool(sample(), c.key, false), c.flag);
  }
}

TEST(JsonReadTest, ContainerReads) {
  EXPECT_EQ(jsonInt(jsonObject(sample(), "object"), "k"), 1);
  // Items that are not texts are skipped, here 1 and null, so the result can be shorter than the
  // array.
  EXPECT_EQ(jsonStringList(sample(), "mixed"), (QStringList{"a", "b"}));
  // Wrong types and missing keys give empty containers of the right kind.
  EXPECT_TRUE(jsonObject(sample(), "mixed").is_object());
  EXPECT_TRUE(jsonObject(sample(), "mixed").empty());
  EXPECT_TRUE(jsonArray(sample(), "object").is_array());
  EXPECT_TRUE(jsonStringList(sample(), "text").isEmpty());
  EXPECT_EQ(jsonFind(sample(), "absent"), nullptr);
  // A key whose value is null is still found, so jsonFind can tell it from a missing key where the
  // typed reads cannot.
  ASSERT_NE(jsonFind(sample(), "nothing"), nullptr);
}

TEST(JsonReadTest, ReadsFromSomethingThatIsNotAnObject) {
  // Null, an array, a text and a number have no keys, so the readers must cope with the kind
  // before they look one up.
  for (const Json& notObject : {Json(), Json::array({1}), Json("text"), Json(3)}) {
    SCOPED_TRACE(dumpJson(notObject));
    EXPECT_EQ(jsonString(notObject, "text", "fb"), "fb");
    EXPECT_EQ(jsonInt(notObject, "int", 9), 9);
    EXPECT_TRUE(jsonArray(notObject, "mixed").empty());
    EXPECT_EQ(jsonFind(notObject, "x"), nullptr);
  }
}

TEST(JsonParseTest, ReportsErrorsInsteadOfThrowing) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"truncated", R"({"a": )"},
      {"trailing garbage", R"({"a": 1} x)"},
      {"empty", ""},
      {"single quotes", "{'a': 1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parseJson(std::string_view(c.text));
    ASSERT_FALSE(parsed.ok());
    EXPECT_FALSE(parsed.error().message.isEmpty());
  }
  // The offset counts bytes from 1. The part up to the comma takes 8 bytes and the second key with
  // its colon and blanks takes 6, so the stray ] is byte 15.
  const auto truncated = parseJson(QByteArray(R"({"a": 1, "b": ])"));
  ASSERT_FALSE(truncated.ok());
  EXPECT_EQ(truncated.error().byteOffset, 15u);
}

TEST(JsonParseTest, AnErrorSaysWhereButNeverQuotesTheInput) {
  // The planted word sits in an unclosed text, stands bare, and follows a line break. The message
  // has to give the position without echoing the token the parser stopped at.
  for (const char* text : {R"({"refresh_token": "plantedword)", R"({"a": plantedword})", "[1,\n plantedword"}) {
    SCOPED_TRACE(text);
    const auto parsed = parseJson(QByteArray(text));
    ASSERT_FALSE(parsed.ok());
    EXPECT_FALSE(parsed.error().message.contains(QStringLiteral("plantedword"))) << parsed.error().message.toStdString();
    EXPECT_TRUE(parsed.error().message.contains(QStringLiteral("line "))) << parsed.error().message.toStdString();
    EXPECT_TRUE(parsed.error().message.contains(QStringLiteral("parse_error")));
  }
}

TEST(JsonParseTest, KeepsKeyOrderAndIntegerVersusFloat) {
  // The keys are not in alphabetical order and 3.0 stands beside 3, so a sorting map or a single
  // number type would change the dumped text.
  const QString text = QStringLiteral(R"({"zeta":3,"alpha":3.0,"mid":[2,2.5],"name":"Zoë"})");
  const auto parsed = parseJson(text);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(dumpJsonString(*parsed), text);
  EXPECT_TRUE((*parsed)["zeta"].is_number_integer());
  EXPECT_TRUE((*parsed)["alpha"].is_number_float());
}

TEST(JsonDumpTest, InvalidUtf8IsReplacedNotThrown) {
  // The literal is split because a hex escape takes in the hex digits that follow it, and b is
  // one. The byte 0xFF cannot occur in valid UTF-8.
  Json value = {{"bad", std::string("a\xff"
                                    "b")}};
  std::string out;
  ASSERT_NO_THROW(out = dumpJson(value));
  // The bad byte has become U+FFFD, three bytes in UTF-8, and the letters around it are kept.
  EXPECT_EQ(out,
            "{\"bad\":\"a\xEF\xBF\xBD"
            "b\"}");
}

TEST(JsonStringTest, QStringRoundTripKeepsNonAscii) {
  // The emoji is a surrogate pair in a QString and four bytes in UTF-8, so the conversion has to
  // join and split it correctly.
  const QString text = QStringLiteral("Zoë – 東京 🎲");
  EXPECT_EQ(toQString(toStdString(text)), text);
  EXPECT_EQ(jsonStringList(Json{{"list", toJsonArray({text, "x"})}}, "list"),
            (QStringList{text, "x"}));
}

// A text that starts with U+FEFF (pasted or imported) keeps it: spans stored
// beside the text count it.
TEST(JsonStringTest, QStringRoundTripKeepsLeadingByteOrderMarks) {
  for (const QString& text : {QStringLiteral("\uFEFFTitle"), QStringLiteral("\uFEFF\uFEFFx"), QStringLiteral("\uFEFF"),
                              QStringLiteral("a\uFEFF")}) {
    const QString back = toQString(toStdString(text));
    // Checked apart from the content so that a dropped mark shows up as a count; the second text
    // must keep all three of its units.
    EXPECT_EQ(back.size(), text.size());
    EXPECT_EQ(back, text);
  }
}

}  // namespace tellwick::json_test

namespace tellwick::json_test {

// Stored lists of plain texts are read by a quick scan; every other shape
// goes to the full parser. Both must give what the JSON says.
TEST(StoredJsonTest, ListsReadTheSameByTheQuickScanAndTheParser) {
  struct Case {
    const char* name;
    std::string text;
    // With twice, a text found by the first decode is decoded again; a list found at once is kept
    // as it is.
    StoredDecode decode;
    std::vector<std::string> expected;
  };
  // Where jsonStringList drops items that are not texts, this reader writes them as JSON, so 1 and
  // null become "1" and "null". Input that breaks off after a good start, such as a list with a
  // trailing comma, gives an empty list and not the items read so far.
  const std::vector<Case> cases{
      {"empty list", "[]", StoredDecode::once, {}},
      {"plain texts", R"(["north","coast"])", StoredDecode::once, {"north", "coast"}},
      {"blanks between and around", " [ \"a\" ,\n\"b c\" ]\t", StoredDecode::once, {"a", "b c"}},
      {"a list read twice is still the list", R"(["a"])", StoredDecode::twice, {"a"}},
      {"escapes", R"(["a\"b","\u00e9"])", StoredDecode::once, {"a\"b", "\xc3\xa9"}},
      {"non-ASCII", "[\"\xc3\xa9t\xc3\xa9\"]", StoredDecode::once, {"\xc3\xa9t\xc3\xa9"}},
      {"other kinds as their JSON", R"([1,"a",null])", StoredDecode::once, {"1", "a", "null"}},
      {"a trailing comma is no JSON", R"(["a",])", StoredDecode::once, {}},
      {"text after the list is no JSON", R"(["a"] x)", StoredDecode::once, {}},
      {"an unclosed text", R"(["a)", StoredDecode::once, {}},
      {"a list written twice over, read twice", R"("[\"a\",\"b\"]")", StoredDecode::twice, {"a", "b"}},
      {"a list written twice over, read once", R"("[\"a\"]")", StoredDecode::once, {}},
      {"empty text", "", StoredDecode::once, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(storedTextList(c.text, c.decode), c.expected);
  }
  // Blanks in and around the braces are accepted, and asking for two decodes leaves a plain object
  // as it is.
  EXPECT_TRUE(storedTextObject(" { } ", StoredDecode::twice).empty());
  EXPECT_TRUE(storedTextObject("{}", StoredDecode::once).is_object());
  // Values become texts here as well: the number 2 comes back as "2".
  EXPECT_EQ(storedTextObject(R"({"k":2})", StoredDecode::once).dump(), R"({"k":"2"})");
}

}  // namespace tellwick::json_test

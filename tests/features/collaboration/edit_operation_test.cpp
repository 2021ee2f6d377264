// The co-editing edit message: its exact JSON, its strict decoding of what
// peers send, and the causal order every receiver sorts by.

#include <gtest/gtest.h>

#include "features/collaboration/domain/entities/edit_operation.h"
#include "platform/json/json.h"

namespace tellwick::collaboration {
namespace {

// A complete, valid insert that other cases alter one field at a time. The JSON literals below
// spell out its values, so a change here must be made there too. The accented letter in the text
// puts a character outside ASCII through encoding and decoding.
EditOperation insertOp() {
  EditOperation op;
  op.id = QStringLiteral("u1_100");
  op.userId = QStringLiteral("u1");
  op.documentId = QStringLiteral("d1");
  op.hlcTimestamp = 100;
  op.type = QStringLiteral("insert");
  op.nodeId = QStringLiteral("n1");
  op.offset = 3;
  op.text = QStringLiteral("h\u00e9llo");
  return op;
}

// Built from the insert, so the text has to be reset: the expected JSON for a delete has no "text"
// key, and the decoded copy must equal this object field for field.
EditOperation deleteOp() {
  EditOperation op = insertOp();
  op.type = QStringLiteral("delete");
  op.text.reset();
  op.deleteCount = 2;
  return op;
}

// Both sides end in dumpJson. The raw literal holds the accented letter as a JSON escape, which
// parseJson resolves, so it meets the real character of the operation in one common form instead
// of failing on spelling.
TEST(EditOperationTest, WritesItsKeysInOrderWithTextOnlyOnAnInsertAndCountOnlyOnADelete) {
  struct Case {
    const char* name;
    EditOperation op;
    const char* json;
  };
  EditOperation placedInsert = insertOp();
  // The unit ("", 3) is written as "origin":["",3]; an empty client id is still a valid part of
  // it. The empty list of removed runs yields no "removed" key at all.
  placedInsert.placement = CrdtPlacement{QStringLiteral("c1"), 7, CrdtUnitId{QString(), 3}, {}};
  EditOperation placedDelete = deleteOp();
  // The reverse case: no origin, so no "origin" key, and one removed run whose three values become
  // ["c2",4,2], an array inside the array of runs.
  placedDelete.placement = CrdtPlacement{QStringLiteral("c1"), 9, std::nullopt, {{QStringLiteral("c2"), 4, 2}}};
  const Case cases[] = {
      {"placed insert", placedInsert,
       R"({"id":"u1_100","userId":"u1","documentId":"d1","hlcTimestamp":100,"type":"insert","nodeId":"n1","offset":3,"text":"h\u00e9llo","clientId":"c1","clock":7,"origin":["",3]})"},
      {"placed delete", placedDelete,
       R"({"id":"u1_100","userId":"u1","documentId":"d1","hlcTimestamp":100,"type":"delete","nodeId":"n1","offset":3,"deleteCount":2,"clientId":"c1","clock":9,"removed":[["c2",4,2]]})"},
      {"insert", insertOp(),
       R"({"id":"u1_100","userId":"u1","documentId":"d1","hlcTimestamp":100,"type":"insert","nodeId":"n1","offset":3,"text":"h\u00e9llo"})"},
      {"delete", deleteOp(),
       R"({"id":"u1_100","userId":"u1","documentId":"d1","hlcTimestamp":100,"type":"delete","nodeId":"n1","offset":3,"deleteCount":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dumpJson(c.op.toJson()), dumpJson(*parseJson(std::string_view(c.json))));
    // Decoding what was just encoded must give back an equal operation, so a key left out on
    // writing has to return as an unset optional and not as an empty text or a zero count.
    auto back = EditOperation::fromJson(c.op.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, c.op);
  }
}

// The refused rows each carry one fault, and errorPart names the key or wording the message must
// contain. The last two rows must decode: a null optional counts as absent, and extra keys or an
// unfamiliar type are no reason to refuse.
TEST(EditOperationTest, DecodingRefusesAMissingOrMistypedValueAndIgnoresOtherKeys) {
  struct Case {
    const char* name;
    const char* json;
    bool decodes;
    const char* errorPart;
  };
  // 70 * 1024 is 71,680 characters, above the limit of 65,536. They are ASCII, so the text is too
  // long whether counted in bytes or in UTF-16 units. The string must outlive the table, which
  // keeps only its c_str() pointer.
  const std::string big = std::string(R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","nodeId":"n","offset":0,"text":")") +
                          std::string(70 * 1024, 'x') + "\"}";
  const Case cases[] = {
      {"a real offset", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","nodeId":"n","offset":3.0})",
       false, "\"offset\""},
      {"no nodeId", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","offset":3})", false,
       "\"nodeId\" is missing"},
      {"a number as text", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","nodeId":"n","offset":3,"text":5})",
       false, "\"text\""},
      {"a null id", R"({"id":null,"userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","nodeId":"n","offset":3})",
       false, "\"id\""},
      {"a real count", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"delete","nodeId":"n","offset":3,"deleteCount":1.5})",
       false, "\"deleteCount\""},
      {"a timestamp past 64 bits", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":18446744073709551615,"type":"insert","nodeId":"n","offset":3})",
       false, "\"hlcTimestamp\""},
      {"not an object", R"([1,2])", false, "not an object"},
      {"a client id without a clock", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","nodeId":"n","offset":3,"clientId":"c"})",
       false, "\"clock\" is missing"},
      {"an origin that is no unit", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","nodeId":"n","offset":3,"clientId":"c","clock":2,"origin":["c"]})",
       false, "\"origin\""},
      {"a removed run of no units", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"delete","nodeId":"n","offset":3,"clientId":"c","clock":2,"removed":[["c",1,0]]})",
       false, "\"removed\""},
      {"a text over 64 KB", big.c_str(), false, "\"text\" is longer than 64 KB"},
      {"a null text", R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"insert","nodeId":"n","offset":3,"text":null})",
       true, ""},
      {"other keys and an unknown type",
       R"({"event":"edit","id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"shuffle","nodeId":"n","offset":3,"extra":{}})",
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto json = parseJson(std::string_view(c.json));
    // Every row has to be well-formed JSON, so that a refusal comes from fromJson and not from the
    // parser. Even 18446744073709551615, which is 2^64 - 1, parses here and fails only when it
    // must fit the signed 64-bit timestamp.
    ASSERT_TRUE(json.ok());
    auto decoded = EditOperation::fromJson(*json);
    // Fatal on purpose: the next step reads error(), which has a meaning only when decoding
    // failed.
    ASSERT_EQ(decoded.ok(), c.decodes);
    if (!c.decodes) {
      EXPECT_TRUE(decoded.error().contains(QString::fromUtf8(c.errorPart))) << decoded.error().toStdString();
    }
  }
  // The table checks only that such input decodes. This looks at the result: the unknown type is
  // kept word for word, and a null text becomes no text, which differs from an empty one.
  auto unknown = EditOperation::fromJson(*parseJson(std::string_view(
      R"({"id":"a","userId":"u","documentId":"d","hlcTimestamp":1,"type":"shuffle","nodeId":"n","offset":3,"text":null})")));
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(unknown->type, QStringLiteral("shuffle"));
  EXPECT_FALSE(unknown->text.has_value());
}

// Each key counts only when the ones before it tie. Timestamp 1 from user "z" comes before
// timestamp 2 from user "a", though "z" sorts after "a". At equal timestamps "bob" follows "amy"
// even though his id "a" is below her "z".
TEST(EditOperationTest, CausalOrderIsTimestampThenUserThenIdByUtf16Units) {
  const auto op = [](qint64 ts, const QString& user, const QString& id) {
    EditOperation o;
    o.hlcTimestamp = ts;
    o.userId = user;
    o.id = id;
    return o;
  };
  struct Case {
    const char* name;
    EditOperation a, b;
    // Compared for equality, so the function must return exactly -1, 0 or 1 and not just a value
    // of the right sign.
    int expected;
  };
  // U+1F600 starts with the surrogate 0xD83D, below U+FF21, though its code point is higher.
  const Case cases[] = {
      {"earlier timestamp first", op(1, QStringLiteral("z"), QStringLiteral("z")), op(2, QStringLiteral("a"), QStringLiteral("a")), -1},
      {"same timestamp: user id", op(5, QStringLiteral("bob"), QStringLiteral("a")), op(5, QStringLiteral("amy"), QStringLiteral("z")), 1},
      {"same user: id", op(5, QStringLiteral("amy"), QStringLiteral("amy_5a")), op(5, QStringLiteral("amy"), QStringLiteral("amy_5b")), -1},
      {"code units, not code points", op(5, QString::fromUtf8("\xF0\x9F\x98\x80"), QString()), op(5, QString::fromUtf8("\xEF\xBC\xA1"), QString()), -1},
      {"equal", op(5, QStringLiteral("a"), QStringLiteral("x")), op(5, QStringLiteral("a"), QStringLiteral("x")), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditOperation::compareByCausalOrder(c.a, c.b), c.expected);
    // Swapping the arguments must negate the answer. Without that, receivers holding the same
    // edits in different arrival orders could sort them differently.
    EXPECT_EQ(EditOperation::compareByCausalOrder(c.b, c.a), -c.expected);
  }
}

// The id stays "u1_100" although the user becomes "u2", so after a copy the id's prefix can no
// longer be taken as the current user.
TEST(EditOperationTest, CopyWithReplacesOnlyOffsetCountAndUser) {
  const EditOperation original = deleteOp();
  const EditOperation copy = original.copyWith(7, 4, QStringLiteral("u2"));
  EXPECT_EQ(copy.offset, 7);
  EXPECT_EQ(copy.deleteCount, 4);
  EXPECT_EQ(copy.userId, QStringLiteral("u2"));
  EXPECT_EQ(copy.id, original.id);
  // With no arguments every field keeps its value, including the three that can be replaced.
  EXPECT_EQ(copy.copyWith(), copy);
}

}  // namespace
}  // namespace tellwick::collaboration

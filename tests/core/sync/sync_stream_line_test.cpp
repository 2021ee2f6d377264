// The download stream's lines as they come off the network.

#include <gtest/gtest.h>

#include "core/sync/sync_stream_line.h"

namespace tellwick::sync {
namespace {

using Kind = SyncStreamLine::Kind;

// Each line goes through the decoder alone. A malformed one needs only its kind and some
// explanation, while for the others every field is compared, including those the line leaves out.
TEST(SyncStreamLineTest, EachKindOfLineIsReadAndAnythingElseIsMalformed) {
  struct Case {
    const char* name;
    const char* line;
    Kind kind;
    // Empty text stands for a field the line does not carry, and the comparison below turns a
    // missing cursor into empty text to match.
    std::string table, id, cursor;
    std::optional<std::int64_t> expiresIn;
    bool full = false;
  };
  // A numeric cursor such as 18 is read as the text 18. Expiry times are held within limits: -5
  // becomes 0, and 1e300, which no 64-bit integer can hold, becomes 1000000000000. Converting such
  // a figure without a limit would be undefined in C++.
  const Case cases[] = {
      {"a put", R"({"put":{"table":"documents","id":"d1","data":{"title":"T"}},"cursor":"17"})", Kind::put,
       "documents", "d1", "17", {}},
      {"a remove with a number as cursor", R"({"remove":{"table":"tags","id":"t1"},"cursor":18})", Kind::remove, "tags",
       "t1", "18", {}},
      {"a checkpoint", R"({"checkpoint_complete":{"cursor":"19"}})", Kind::checkpoint, "", "", "19", {}},
      {"a full set's checkpoint", R"({"checkpoint_complete":{"cursor":"21","full":true}})", Kind::checkpoint, "", "",
       "21", {}, true},
      {"a keepalive", R"({"keepalive":{"token_expires_in":300}})", Kind::keepalive, "", "", "", 300},
      {"an expired token", R"({"keepalive":{"token_expires_in":-5}})", Kind::keepalive, "", "", "", 0},
      {"a huge figure", R"({"keepalive":{"token_expires_in":1e300}})", Kind::keepalive, "", "", "", 1000000000000},
      {"a line ending in CRLF", "{\"checkpoint_complete\":{\"cursor\":\"20\"}}\r\n", Kind::checkpoint, "", "", "20", {}},
      {"an empty line", "", Kind::malformed, "", "", "", {}},
      {"not JSON", "{\"put\":", Kind::malformed, "", "", "", {}},
      {"a list", "[1,2]", Kind::malformed, "", "", "", {}},
      {"a put without data", R"({"put":{"table":"documents","id":"d1"}})", Kind::malformed, "", "", "", {}},
      {"a put with an empty id", R"({"put":{"table":"documents","id":"","data":{}}})", Kind::malformed, "", "", "", {}},
      {"a numeric table", R"({"remove":{"table":7,"id":"x"}})", Kind::malformed, "", "", "", {}},
      {"a checkpoint without cursor", R"({"checkpoint_complete":{}})", Kind::malformed, "", "", "", {}},
      {"a cursor that is an object", R"({"remove":{"table":"t","id":"x"},"cursor":{}})", Kind::malformed, "", "", "", {}},
      {"an unknown kind", R"({"hello":{}})", Kind::malformed, "", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SyncStreamLine line = decodeSyncStreamLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    if (c.kind == Kind::malformed) {
      EXPECT_FALSE(line.problem.empty());
      continue;
    }
    EXPECT_EQ(line.row.table, c.table);
    EXPECT_EQ(line.row.id, c.id);
    EXPECT_EQ(line.cursor.value_or(""), c.cursor);
    EXPECT_EQ(line.tokenExpiresIn, c.expiresIn);
    EXPECT_EQ(line.full, c.full);
    if (c.kind == Kind::put) {
      // The table's single well-formed put carries just this title, so the expected data can be
      // fixed here.
      EXPECT_EQ(line.row.data, (Json{{"title", "T"}}));
    }
  }
}

TEST(SyncStreamLineTest, AMalformedLineNeverQuotesWhatItHeld) {
  // The data is a string where an object belongs, which makes the line malformed. Both the id and
  // the data contain the searched word, so one search covers them.
  const SyncStreamLine line = decodeSyncStreamLine(R"({"put":{"table":"documents","id":"secret-row","data":"secret"}})");
  ASSERT_EQ(line.kind, Kind::malformed);
  EXPECT_EQ(line.problem.find("secret"), std::string::npos);
  // Lists nested 300 deep must come back as malformed, just like the short list above.
  EXPECT_EQ(decodeSyncStreamLine(std::string(300, '[') + std::string(300, ']')).kind, Kind::malformed);
}

}  // namespace
}  // namespace tellwick::sync

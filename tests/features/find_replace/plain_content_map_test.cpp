/*
 * Checks the map between the searchable text of a plain, non-JSON document and the characters
 * stored for it. One test holds the map's text equal to what the document reader extracts, so
 * offsets found in either mean the same place. The other takes matches in that text, maps them
 * back and cuts the stored content at the range given.
 */
#include "features/find_replace/domain/usecases/plain_content_map.h"

#include <gtest/gtest.h>

#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::find_replace {
namespace {

TEST(PlainContentMapTest, ItsTextIsTheDocumentReadersSearchableText) {
  // The cases cover leading blank space, a byte order mark, all three line ends, hash runs that
  // look like headings, blank content, and a number that would also parse as JSON.
  const char* const contents[] = {
      "plain words",
      "  \n\n  # Title\nbody\n## Scene\n",
      "\xEF\xBB\xBF# With a mark\r\nline two\rline three",
      "####### seven hashes\n#no space\n###### six",
      "\t\n",
      "42",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    EXPECT_EQ(PlainContentMap(QString::fromUtf8(content)).searchableText(),
              editor::DocumentSerializer::extractPlainText(content));
  }
}

TEST(PlainContentMapTest, PositionsMapOntoExactlyTheStoredCharacters) {
  const QString content = QStringLiteral("  \n# Title\r\nA brave knight\n## Scene\nend");
  const PlainContentMap map(content);
  // Leading white space, the heading markers and the carriage return are gone, so offsets here
  // differ from the stored ones.
  ASSERT_EQ(map.searchableText(), QStringLiteral("Title\nA brave knight\nScene\nend"));
  struct Case {
    const char* name;
    QString match;  // first occurrence in the searchable text
    std::optional<QString> stored;
  };
  // "Title\nA" is 7 characters here but 8 in storage, where the break is a CRLF. A match from
  // "knight" into "Scene" would take in the stored "## ", so it gets no range.
  const Case cases[] = {
      {"after trimmed white space and a marker", "Title", QStringLiteral("Title")},
      {"a word of a later line", "brave", QStringLiteral("brave")},
      {"over a CRLF line break", "Title\nA", QStringLiteral("Title\r\nA")},
      {"after a second marker", "Scene", QStringLiteral("Scene")},
      {"over a dropped marker: refused", "knight\nScene", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int start = static_cast<int>(map.searchableText().indexOf(c.match));
    const auto range = map.storedRange(start, static_cast<int>(c.match.size()));
    // Stops before the optionals are read when just one of them has a value.
    ASSERT_EQ(range.has_value(), c.stored.has_value());
    if (range) {
      EXPECT_EQ(content.mid(range->start, range->end - range->start), *c.stored);
    }
  }
  // Starts at the last character and asks for two, one past the end: refused, not shortened.
  EXPECT_FALSE(map.storedRange(static_cast<int>(map.searchableText().size()) - 1, 2));
}

}  // namespace
}  // namespace tellwick::find_replace

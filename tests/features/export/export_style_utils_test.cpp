/*
 * Pins down escapeXml, which replaces the five XML entity characters and drops characters that XML
 * 1.0 does not allow, and sanitizeNamedStyleId, which takes the hyphens out of an id.
 */
#include "features/export/domain/usecases/export_style_utils.h"

#include <gtest/gtest.h>

namespace tellwick::exporting {
namespace {

TEST(ExportStyleUtils, EscapeXml) {
  // The first half of a pair before a letter and the second half after it both go, while the last
  // two units form a whole pair and stay: five units in, "a" and one emoji out.
  const QChar lone[] = {QChar(0xD83D), QChar('a'), QChar(0xDE00), QChar(0xD83D), QChar(0xDE00)};
  struct Case {
    const char* name;
    QString input;
    QString expected;
  } cases[] = {
      {"the five entities", "Tom & Jerry's <b>", "Tom &amp; Jerry&apos;s &lt;b&gt;"},
      {"double quote", "say \"hi\"", "say &quot;hi&quot;"},
      {"an entity is escaped again", "&amp;", "&amp;amp;"},
      {"empty", "", ""},
      {"nothing to do", QString::fromUtf8("Café — “quoted” €"), QString::fromUtf8("Café — “quoted” €")},
      {"tab, line feed and carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"other controls go", QString::fromUtf8("a\x0b" "b\x01" "c\x1f") + QChar(0) + "d", "abcd"},
      {"U+FFFE and U+FFFF go", QString("x") + QChar(0xFFFE) + QChar(0xFFFF) + "y", "xy"},
      {"unpaired surrogates go, pairs stay", QString(lone, 5), QString("a") + QChar(0xD83D) + QChar(0xDE00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapeXml(c.input), c.expected);
  }
}

TEST(ExportStyleUtils, SanitizeNamedStyleId) {
  EXPECT_EQ(sanitizeNamedStyleId(u"3f2a9c1e-0b7d-4e6f-9a8b-1c2d3e4f5a6b"), "3f2a9c1e0b7d4e6f9a8b1c2d3e4f5a6b");
  EXPECT_EQ(sanitizeNamedStyleId(u"plain"), "plain");
}

}  // namespace
}  // namespace tellwick::exporting

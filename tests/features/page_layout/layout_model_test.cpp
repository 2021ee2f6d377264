/*
 * Checks how layout elements and pages read, copy and write their data. Style tests put a JSON
 * text into an element and look at it through the typed readers, which fall back to defaults
 * instead of failing. Copy tests rely on element equality to show that nothing else changed, and
 * the JSON tests compare whole texts with stored fixtures. Content anchors are stricter than
 * styles: unsuitable text gives an error, not a default.
 */
#include <QFile>
#include <gmock/gmock.h>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "platform/json/json.h"

namespace tellwick::page_layout {
namespace {

// Reads from the Qt resources built into the test program. If the file can't be opened the test is
// marked failed but goes on with an empty text; an ASSERT can't be used in a function that returns
// a value.
QString modelFixture(const QString& name) {
  QFile file(QStringLiteral(":/fixtures/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(file.readAll());
}

LayoutElement withStyleText(std::optional<QString> style) {
  LayoutElement e;
  e.id = QStringLiteral("e1");
  e.styleJson = std::move(style);
  return e;
}

TEST(LayoutElementType, OnlyExactNamesReadAsTheirType) {
  for (LayoutElementType type : kLayoutElementTypes) {
    EXPECT_EQ(layoutElementTypeFromString(layoutElementTypeName(type)), type) << toString(type).toStdString();
  }
  // A near miss in case, spacing or spelling falls back to textFrame, with no error to tell it
  // from a real text frame.
  for (const char* text : {"image", "TextFrame", "IMAGEFRAME", "imageFrame ", "", "circle"}) {
    EXPECT_EQ(layoutElementTypeFromString(QString::fromLatin1(text)), LayoutElementType::textFrame) << text;
  }
  EXPECT_EQ(toString(LayoutElementType::ruleLine), QStringLiteral("LayoutElementType.ruleLine"));
}

// Damaged or absent styles give every reader its default.
TEST(LayoutElementStyle, UnreadableStylesGiveTheDefaults) {
  // Not all of these are broken JSON: the array, the quoted text and the 300 nested arrays are
  // well formed, but none is an object.
  for (const std::optional<QString>& style :
       {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("[1,2]")),
        std::optional<QString>(QStringLiteral("{broken")), std::optional<QString>(QStringLiteral("\"text\"")),
        std::optional<QString>(QString(300, QLatin1Char('[')) + QString(300, QLatin1Char(']')))}) {
    const LayoutElement e = withStyleText(style);
    SCOPED_TRACE(style.value_or(QStringLiteral("<none>")).left(40).toStdString());
    EXPECT_TRUE(e.styleMap().is_object());
    // Callers get an empty object, not null, so they can look up keys without checking first.
    EXPECT_TRUE(e.styleMap().empty());
    EXPECT_EQ(e.padding(), 8.0);
    EXPECT_EQ(e.strokeWidth(), 1.0);
    EXPECT_EQ(e.borderWidth(), 0.0);
    EXPECT_EQ(e.cornerRadius(), 0.0);
    EXPECT_EQ(e.imageFit(), QStringLiteral("contain"));
    EXPECT_EQ(e.orientation(), QStringLiteral("horizontal"));
    EXPECT_EQ(e.textWrap(), QStringLiteral("none"));
    EXPECT_EQ(e.textAlignment(), QStringLiteral("left"));
    EXPECT_FALSE(e.fontSize());
    EXPECT_FALSE(e.fillColorHex());
    EXPECT_FALSE(e.flowChainId());
  }
}

// Values aren't converted between kinds. The text "4" is no number, so padding stays at 8; true
// doesn't count as a stroke width of 1 but falls back to the default, which is also 1; a null
// imageFit counts as absent.
TEST(LayoutElementStyle, ValuesOfTheirKindAreReadAndOthersAreAbsent) {
  const LayoutElement e = withStyleText(QStringLiteral(
      R"({"fontSize":12,"padding":"4","fillColorHex":7,"borderWidth":1.5,"strokeWidth":true,)"
      R"("textAlignment":"justified","flowChainId":"c1","sourceDocumentTitle":"Ch 1","imageFit":null})"));
  ASSERT_TRUE(e.fontSize());
  EXPECT_EQ(*e.fontSize(), 12.0);
  EXPECT_EQ(e.padding(), 8.0);
  EXPECT_FALSE(e.fillColorHex());
  EXPECT_EQ(e.borderWidth(), 1.5);
  EXPECT_EQ(e.strokeWidth(), 1.0);
  EXPECT_EQ(e.textAlignment(), QStringLiteral("justified"));
  EXPECT_EQ(e.flowChainId(), QStringLiteral("c1"));
  EXPECT_EQ(e.sourceDocumentTitle(), QStringLiteral("Ch 1"));
  EXPECT_EQ(e.imageFit(), QStringLiteral("contain"));
}

TEST(LayoutElementStyle, WithStyleAddsOrReplacesEntriesAndKeepsTheRest) {
  struct Case {
    std::optional<QString> before;
    Json entries;
    Json after;
  };
  // An absent or damaged style counts as empty, so the new entries become the whole style. In the
  // last case "a" goes from 1 to 2 and "b" is added.
  const std::vector<Case> cases = {
      {std::nullopt, Json{{"padding", 4}}, Json{{"padding", 4}}},
      {QStringLiteral("not json"), Json{{"padding", 4}}, Json{{"padding", 4}}},
      {QStringLiteral(R"({"padding":8,"fillColorHex":"FFFF0000"})"), Json{{"padding", 4}},
       Json{{"padding", 4}, {"fillColorHex", "FFFF0000"}}},
      {QStringLiteral(R"({"a":1})"), Json{{"b", "x"}, {"a", 2}}, Json{{"a", 2}, {"b", "x"}}},
  };
  for (const Case& c : cases) {
    LayoutElement e = withStyleText(c.before);
    e.contentJson = QStringLiteral("\"kept\"");
    const LayoutElement styled = e.withStyle(c.entries);
    ASSERT_TRUE(styled.styleJson);
    // Parsed before comparing, so the spacing of the written text doesn't matter.
    EXPECT_EQ(parseJson(*styled.styleJson).value(), c.after) << styled.styleJson->toStdString();
    // Putting the old style back must give the original element, which shows that withStyle
    // changed nothing else, the update time included.
    EXPECT_EQ(styled.copyWith({.styleJson = setText(e.styleJson)}), e);
  }
}

TEST(LayoutElementCopy, ProducersSetOrClearAndNothingGivenChangesNothing) {
  LayoutElement e = withStyleText(QStringLiteral(R"({"padding":4})"));
  e.contentJson = QStringLiteral("\"Hello\"");
  e.flowOrder = 3;
  e.templateElementId = QStringLiteral("tmpl::t::0");
  e.createdAt = e.updatedAt = DateTime::utc(2031, 3, 5);
  // A field left out of the argument keeps its value.
  EXPECT_EQ(e.copyWith({}), e);

  // Clearing needs a way to say "set to nothing" apart from "not given". setText and setInt wrap
  // the new value, so wrapping nullopt empties the field, while leaving the field out keeps it.
  const LayoutElement cleared = e.copyWith({.contentJson = setText(std::nullopt), .flowOrder = setInt(std::nullopt)});
  EXPECT_FALSE(cleared.contentJson);
  EXPECT_FALSE(cleared.flowOrder);
  EXPECT_EQ(cleared.styleJson, e.styleJson);
  EXPECT_EQ(cleared.templateElementId, e.templateElementId);

  const LayoutElement moved = e.copyWith({.x = 5, .zIndex = 9, .locked = true});
  EXPECT_EQ(moved.x, 5);
  EXPECT_EQ(moved.zIndex, 9);
  EXPECT_TRUE(moved.locked);
  // copyWith doesn't stamp the time itself; a caller that wants a new update time has to pass one.
  EXPECT_EQ(moved.updatedAt, e.updatedAt);

  EXPECT_NE(e.copyWith({.updatedAt = DateTime::utc(2031, 3, 6)}), e);
}

TEST(LayoutJson, ElementAndPageWriteTheirKeysInOrder) {
  LayoutElement e;
  e.id = QStringLiteral("e1");
  e.pageId = QStringLiteral("pg1");
  e.projectId = QStringLiteral("p1");
  e.type = LayoutElementType::shapeRect;
  e.x = 10.5;
  e.y = 20;
  e.width = 100;
  e.height = 50;
  e.zIndex = 3;
  e.styleJson = QStringLiteral(R"({"padding":4})");
  e.flowOrder = 2;
  e.createdAt = DateTime::utc(2031, 3, 5);
  e.updatedAt = DateTime::utc(2031, 3, 6, 12, 30);
  // The comparison is on text, so key order and two-space indent count as well as values. The line
  // feed is added because the fixture file ends with one.
  EXPECT_EQ(dumpJsonString(e.toJson(), 2) + QLatin1Char('\n'), modelFixture(QStringLiteral("element.json")));

  LayoutPage page;
  page.id = QStringLiteral("pg1");
  page.documentId = QStringLiteral("d1");
  page.projectId = QStringLiteral("p1");
  page.pageNumber = 2;
  page.pageWidthPt = 432;
  page.backgroundColorHex = QStringLiteral("FFFFFFFF");
  page.contentAnchor = ContentAnchor{QStringLiteral("d1"), QStringLiteral("n7")};
  page.createdAt = page.updatedAt = DateTime::utc(2031, 3, 5);
  EXPECT_EQ(dumpJsonString(page.toJson(), 2) + QLatin1Char('\n'), modelFixture(QStringLiteral("page.json")));

  // The anchor is a JSON text inside the JSON, not a nested object.
  EXPECT_TRUE(page.toJson()["contentAnchor"].is_string());
  page.contentAnchor.reset();
  EXPECT_TRUE(page.toJson()["contentAnchor"].is_null());
}

TEST(ContentAnchor, ReadsOnlyAnObjectOfTwoTexts) {
  // The quote inside the id makes the round trip depend on proper escaping. toString, checked
  // below, writes the same id unescaped, so its result is for reading and not for parsing.
  const ContentAnchor anchor{QStringLiteral("d\"1"), QStringLiteral("n1")};
  EXPECT_EQ(ContentAnchor::fromJson(anchor.toJson()).value(), anchor);
  // Empty ids are written as empty texts, not left out.
  EXPECT_EQ(ContentAnchor{}.toJson(), QStringLiteral(R"({"documentId":"","paragraphNodeId":""})"));
  EXPECT_EQ(anchor.toString(), QStringLiteral("ContentAnchor(documentId: d\"1, paragraphNodeId: n1)"));
  // Both keys must be present and hold texts. The last entry is a JSON text that itself contains
  // an object; it isn't unwrapped and is refused like the rest.
  for (const char* text : {"x", "", "[]", "{}", R"({"documentId":"d1"})", R"({"documentId":"d1","paragraphNodeId":7})",
                           R"({"documentId":null,"paragraphNodeId":"n"})", R"("{\"documentId\":\"d\"}")"}) {
    EXPECT_FALSE(ContentAnchor::fromJson(QString::fromUtf8(text)).ok()) << text;
  }
  // Deep nesting must come back as an ordinary error too.
  const QString deep = QString(300, QLatin1Char('[')) + QString(300, QLatin1Char(']'));
  EXPECT_FALSE(ContentAnchor::fromJson(deep).ok());
}

}  // namespace
}  // namespace tellwick::page_layout

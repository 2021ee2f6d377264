#include "features/binder/presentation/binder_heading_rows.h"

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/editor/domain/usecases/document_serialization.h"
#include "platform/text/text_attribution.h"

namespace tellwick::binder {
namespace {

using editor::NodePtr;

int headingRowsNodeId = 0;

NodePtr paragraphOf(const QString& text, editor::MetadataMap metadata = {}) {
  return editor::ParagraphNode::make(QStringLiteral("h%1").arg(++headingRowsNodeId), SpannedText(text), 0, metadata);
}
NodePtr headingOf(const char* type, const QString& text) {
  return paragraphOf(text, {{QStringLiteral("blockType"), NamedTextAttribution::make(type)}});
}
NodePtr sceneOf(const QString& text) {
  return paragraphOf(text, {{QStringLiteral("exportBlockType"), QStringLiteral("sceneHeading")}});
}
std::string contentOf(std::vector<NodePtr> nodes) {
  return editor::DocumentSerializer::toJson(editor::MutableDocument(std::move(nodes)));
}

std::vector<std::pair<QString, int>> textsAndLevels(const std::vector<HeadingEntry>& headings) {
  std::vector<std::pair<QString, int>> out;
  for (const HeadingEntry& h : headings) out.emplace_back(h.text, h.level);
  return out;
}

TEST(BinderHeadingRowsTest, ExtractionListsTheOutlineOfEachLayout) {
  const std::string mixed = contentOf({headingOf("header1", "Part"), headingOf("header2", "Act"), paragraphOf("x"),
                                       headingOf("header3", "Beat"), sceneOf("INT. ROOM"), sceneOf("")});
  using Levels = std::vector<std::pair<QString, int>>;
  struct Case {
    const char* name;
    std::string content;
    bool isScreenplay;
    Levels expected;
  };
  const Case cases[] = {
      {"prose: h2 at 0, h3 at 1, h1 left out", mixed, false, Levels{{"Act", 0}, {"Beat", 1}}},
      {"screenplay: only scene headings", mixed, true, Levels{{"INT. ROOM", 0}, {"Untitled Scene", 0}}},
      {"only first-level headings", contentOf({headingOf("header1", "Part")}), false, Levels{}},
      {"plain text", "Once upon a time\nThe end", false, Levels{}},
      {"broken JSON", R"({"version":1,"nodes":[{"type":)", false, Levels{}},
      {"empty", "", false, Levels{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textsAndLevels(extractHeadingsFromContent(c.content, c.isScreenplay)), c.expected) << c.name;
  }
}

TEST(BinderHeadingRowsTest, RowsShowThirtyFirstAndCountOccurrences) {
  for (int count : {30, 31}) {
    std::vector<HeadingEntry> headings;
    for (int i = 0; i < count; ++i) headings.push_back({QString::number(i), i < 2 ? "Act One" : QString::number(i), 0});
    const HeadingRows rows = buildHeadingRows(headings, 1, false, true, true);
    EXPECT_EQ(rows.rows.size(), 30u);
    EXPECT_EQ(rows.showAllCount, count == 31 ? std::optional<int>(31) : std::nullopt);
    EXPECT_EQ(rows.rows[0].occurrence, 0);
    EXPECT_EQ(rows.rows[1].occurrence, 1);
    EXPECT_EQ(buildHeadingRows(headings, 1, true, true, true).rows.size(), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(showAllHeadingsLabel(31), "Show all (31)");
  EXPECT_EQ(showAllHeadingsAccessibleLabel(31), "Show all 31 headings");
  EXPECT_TRUE(buildHeadingRows({}, 0, false, true, true).noHeadings);

  const std::vector<HeadingEntry> two{{"a", "Act One", 0}, {"b", "Act One", 1}};
  const HeadingRows open = buildHeadingRows(two, 2, false, true, true);
  EXPECT_EQ(open.rows[0].depth, 3);
  EXPECT_EQ(open.rows[1].depth, 4);
  EXPECT_TRUE(open.rows[0].canReorder);
  EXPECT_FALSE(buildHeadingRows(two, 0, false, false, true).rows[0].canReorder);
  EXPECT_FALSE(buildHeadingRows(two, 0, false, true, false).rows[0].canReorder);

  EXPECT_FALSE(acceptsHeadingDrag({"Act One", 0}, two[0], 0));
  EXPECT_FALSE(acceptsHeadingDrag({"Act One", 1}, two[1], 1));
  EXPECT_TRUE(acceptsHeadingDrag({"Act One", 1}, two[0], 0));
  EXPECT_FALSE(headingDropAfter(9.9, 20));
  EXPECT_TRUE(headingDropAfter(10, 20));
}

TEST(BinderHeadingRowsTest, BadgesNamesAndTheTap) {
  const HeadingEntry h2{"n1", "Arrival", 0};
  const HeadingEntry h3{"n2", "Dock", 1};
  EXPECT_EQ(headingBadge(h2, false), "H2");
  EXPECT_EQ(headingBadge(h3, false), "H3");
  EXPECT_EQ(headingBadge(h3, true), "SC");
  EXPECT_EQ(headingAccessibleLabel(h3, false, "Chapter 1"), "Dock, heading level 3, in Chapter 1");
  EXPECT_EQ(headingAccessibleLabel(h2, true, "Pilot"), "Arrival, scene heading, in Pilot");
  EXPECT_EQ(headingAccessibleHint(true), "Press Enter to navigate. Drag to reorder section.");
  EXPECT_EQ(headingAccessibleHint(false), "Press Enter to navigate to this heading");
  EXPECT_TRUE(headingTapLogLine(h2, "d1").startsWith("[HeadingNav] TAP: "));
  EXPECT_FALSE(headingTapLogLine(h2, "d1").contains("Arrival"));
  std::vector<std::string> taps;
  tapHeading(h2, "d1", [&](const std::string& doc, const QString& node, const QString& text) {
    taps.push_back(doc + "/" + node.toStdString() + "/" + text.toStdString());
  });
  tapHeading(h2, "d1", nullptr);
  EXPECT_EQ(taps, std::vector<std::string>{"d1/n1/Arrival"});
}

TEST(BinderHeadingRowsTest, OutlineCacheFollowsTheDocumentVersion) {
  DocumentEntity item;
  item.id = "c1";
  item.content = contentOf({headingOf("header2", "One")});
  item.updatedAt = DateTime::utc(2024, 1, 1);
  HeadingOutline outline;
  EXPECT_EQ(outline.headings(item, false).size(), 1u);
  outline.setShowAll();
  item.content = contentOf({headingOf("header2", "One"), headingOf("header2", "Two")});
  EXPECT_EQ(outline.headings(item, false).size(), 1u);  // same version: the cached list
  EXPECT_TRUE(outline.showAll());
  item.updatedAt = DateTime::utc(2024, 1, 2);
  EXPECT_EQ(outline.headings(item, false).size(), 2u);
  EXPECT_FALSE(outline.showAll());
}

TEST(BinderHeadingRowsTest, ToggleAllOpensEveryOutlineThenClosesThem) {
  auto doc = [](const char* id, DocumentType type, bool isFolder = false) {
    DocumentEntity item;
    item.id = id;
    item.documentType = type;
    item.isFolder = isFolder;
    return item;
  };
  const std::vector<DocumentEntity> documents{doc("c", DocumentType::chapter), doc("s", DocumentType::scene),
                                              doc("b", DocumentType::beat), doc("n", DocumentType::note),
                                              doc("f", DocumentType::chapter, true)};
  HeadingOutlineSet outlines;
  outlines.toggle("n");
  outlines.toggleAll(documents);
  EXPECT_TRUE(outlines.allOpen());
  for (const char* id : {"c", "s", "b", "n"}) EXPECT_TRUE(outlines.isOpen(id)) << id;
  EXPECT_FALSE(outlines.isOpen("f"));
  outlines.toggleAll(documents);
  for (const char* id : {"c", "s", "b", "n"}) EXPECT_FALSE(outlines.isOpen(id)) << id;

  outlines.toggleAll(documents);
  outlines.toggle("s");
  EXPECT_FALSE(outlines.allOpen());
  EXPECT_TRUE(outlines.isOpen("c"));
}

}  // namespace
}  // namespace tellwick::binder

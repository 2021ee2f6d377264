// What the design workspace keeps of a project's documents for its preview.

#include <gtest/gtest.h>

#include "features/workspace/domain/usecases/preview_content_extractor.h"

namespace tellwick::workspace {
namespace {

// Only order and content are set. The folder, deleted and compile flags keep their defaults, which
// these tests rely on to mean an ordinary document that belongs in the preview.
PreviewSourceDocument doc(std::int64_t order, std::string content) {
  PreviewSourceDocument d;
  d.sortOrder = order;
  d.content = std::move(content);
  return d;
}

// Runs one document through the extractor and hands back its single chapter. A failed extraction,
// or a chapter count other than one, gives a default chapter instead, so the index below is only
// reached when it exists.
PreviewChapter only(const std::string& content) {
  auto chapters = PreviewContentExtractor::extract({doc(0, content)});
  EXPECT_TRUE(chapters.ok());
  if (!chapters.ok() || chapters.value().size() != 1) return {};
  return chapters.value()[0];
}

TEST(PreviewContentExtractor, TakesTheFirstTwentyIncludedDocumentsBySortOrder) {
  std::vector<PreviewSourceDocument> docs;
  // Added from 24 down to 0, so ascending pages in the result can only come from sorting. With 25
  // documents and a limit of twenty, pages 20 to 24 fall away.
  for (int i = 24; i >= 0; --i) docs.push_back(doc(i, "Page " + std::to_string(i)));
  // Negative orders put these three ahead of page 0. If they were filtered after the cut at
  // twenty, only 17 pages would be left.
  PreviewSourceDocument folder = doc(-3, "folder"), deleted = doc(-2, "gone"), excluded = doc(-1, "left out");
  folder.isFolder = true;
  deleted.isDeleted = true;
  excluded.includeInCompile = false;
  docs.insert(docs.end(), {folder, deleted, excluded});
  auto chapters = PreviewContentExtractor::extract(docs);
  ASSERT_TRUE(chapters.ok());
  ASSERT_EQ(chapters.value().size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(chapters.value()[i].elements, (std::vector<PreviewElement>{ParagraphElement{QString("Page %1").arg(i)}}));
  }
  EXPECT_FALSE(only("").isNotEmpty());
}

TEST(PreviewContentExtractor, ReadsParagraphsSceneBreaksAndPlainText) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<PreviewElement> elements;
  };
  // Input may be plain text, an object with "nodes" or a bare array. A marker shows the label
  // after its bar, or its id when it has none. A break is recognised by any of three keys and
  // loses its text, while a node with empty nested text adds nothing.
  const Case cases[] = {
      {"plain text lines", "  alpha  \n\n beta", {ParagraphElement{"alpha"}, ParagraphElement{"beta"}}},
      {"entity markers", R"({"nodes":[{"text":"Ask {@npc bob.smith|the smith} of {@location old.mill}."}]})",
       {ParagraphElement{"Ask the smith of old.mill."}}},
      {"scene breaks", R"([{"type":"hr","text":"x"},{"customBlockType":"sceneBreak","text":"* * *"},)"
                       R"({"metadata":{"exportBlockType":"sceneBreak"}},{"text":{"text":""}},{"text":{"text":"Inner"}}])",
       {SceneBreakElement{}, SceneBreakElement{}, SceneBreakElement{}, ParagraphElement{"Inner"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(only(c.content).elements, c.elements);
  }
}

TEST(PreviewContentExtractor, ReducesTabletopBlocksToATitleAndAFewFields) {
  using Fields = std::vector<std::pair<QString, QString>>;
  struct Case {
    const char* name;
    std::string node;
    TtrpgBlockElement block;
  };
  // Numbers become text, so a weight of 2 reads "2". Keys outside the short selection, such as
  // "attunement" and "str", are dropped.
  const Case cases[] = {
      {"random table", R"({"type":"random_table","title":"Weather","rows":[1,2,3,4,5]})",
       {"random_table", "Weather", Fields{{"Entries", "5"}}}},
      {"random table without rows", R"({"type":"random_table","title":"Weather"})",
       {"random_table", "Weather", Fields{{"Entries", "0"}}}},
      {"item", R"({"type":"item","fields":{"name":"Lamp","description":"Bright","rarity":"rare","weight":2,"cost":"5 gp","attunement":"no"}})",
       {"item", "Lamp", Fields{{"Description", "Bright"}, {"rarity", "rare"}, {"weight", "2"}, {"cost", "5 gp"}}}},
      {"stat block", R"({"type":"stat_block","fields":{"name":"Wolf","ac":13,"hp":"11","speed":"40 ft","str":12}})",
       {"stat_block", "Wolf", Fields{{"ac", "13"}, {"hp", "11"}, {"speed", "40 ft"}}}},
      {"declared type without a name", R"({"extraMetadata":{"ttrpgBlockType":"trap_door"},"fields":{"dc":"15"}})",
       {"trap_door", "trap door", Fields{{"dc", "15"}}}},
      {"read aloud", R"({"type":"read_aloud","text":"You see {@npc mara|Mara}."})",
       {"read_aloud", std::nullopt, Fields{{"Text", "You see Mara."}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(only("[" + c.node + "]").elements, (std::vector<PreviewElement>{c.block}));
  }
}

TEST(PreviewContentExtractor, AValueOfTheWrongKindFailsTheWholeList) {
  // Each input puts a value of the wrong JSON type under a known key. The valid document before it
  // shows that one bad document fails the extraction instead of being skipped.
  for (const char* bad : {R"([{"type":"item","fields":"oops"}])", R"([{"type":7}])", R"([{"type":"dm_note","noteText":3}])"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(PreviewContentExtractor::extract({doc(0, "fine"), doc(1, bad)}).ok());
  }
}

}  // namespace
}  // namespace tellwick::workspace

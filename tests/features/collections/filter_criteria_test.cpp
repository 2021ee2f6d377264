/*
 * Checks filter criteria in their two uses, as stored JSON text and as a filter over binder
 * documents. Writing leaves out empty parts, and reading back gives equal criteria; malformed text
 * reads as empty criteria. In matching, the parts narrow each other while the values within a part
 * widen it. Empty criteria keep everything, folders included, so what reading returns for
 * malformed text matches the whole binder.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "features/collections/domain/collection_matching.h"
#include "features/collections/domain/filter_criteria.h"

namespace tellwick::collections {
namespace {

using binder::DocumentEntity;
using binder::DocumentStatus;
using binder::DocumentType;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(FilterCriteriaTest, StoredFormKeepsOnlyTheFilledPartsInTheirOrder) {
  EXPECT_EQ(FilterCriteria{}.toJson(), "{}");
  FilterCriteria onlyEmptyText;
  // An empty search text counts as no search, so it is neither written nor makes the criteria
  // non-empty.
  onlyEmptyText.textSearch = "";
  EXPECT_EQ(onlyEmptyText.toJson(), "{}");
  EXPECT_TRUE(onlyEmptyText.isEmpty());

  FilterCriteria c;
  c.textSearch = "storm";
  c.documentTypes.insert(DocumentType::scene);
  c.documentTypes.insert(DocumentType::chapter);
  c.tagIds.insert("t2");
  c.tagIds.insert("t1");
  // A second t2 changes nothing: the values keep the order of their first insertion, which gives
  // t2, t1 and is not sorted.
  c.tagIds.insert("t2");
  c.statuses.insert(DocumentStatus::finalVersion);
  // The order of the keys is the writer's own: textSearch was set first and is written last. The
  // finalVersion status is stored as "final".
  EXPECT_EQ(c.toJson(), R"({"tagIds":["t2","t1"],"statuses":["final"],"documentTypes":["scene","chapter"],)"
                        R"("textSearch":"storm"})");
  EXPECT_EQ(FilterCriteria::fromJson(c.toJson()), c);

  // Fills the three parts left empty above, so that their keys are written and read back too.
  FilterCriteria all;
  all.statusIds.insert("revised");
  all.colorLabels.insert("blue");
  all.labelIds.insert("red");
  EXPECT_EQ(all.toJson(), R"({"statusIds":["revised"],"colorLabels":["blue"],"labelIds":["red"]})");
  EXPECT_EQ(FilterCriteria::fromJson(all.toJson()), all);
}

// A part of the wrong type voids the whole: in the last case the valid draft status is lost
// because textSearch is a number. A part that is null counts as absent, and an unknown text in a
// list does no such harm.
TEST(FilterCriteriaTest, ReadingIsAllOrNothing) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case empties[] = {
      {"empty text", ""},
      {"empty object", "{}"},
      {"not JSON", "tagIds: [1"},
      {"not an object", "[\"t1\"]"},
      {"a number among the tag ids", R"({"tagIds":[1]})"},
      {"a text where a list belongs", R"({"tagIds":"t1","statuses":["draft"]})"},
      {"a search that is no text", R"({"statuses":["draft"],"textSearch":3})"},
  };
  for (const Case& c : empties) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(FilterCriteria::fromJson(c.text).isEmpty());
  }
  const FilterCriteria odd = FilterCriteria::fromJson(
      R"({"tagIds":null,"statuses":["revised","final","custom"],"documentTypes":["scene","poem"],"textSearch":null})");
  // The unknown "custom" falls back to draft and keeps its place in the list, as "poem" falls back
  // to chapter below.
  EXPECT_THAT(odd.statuses.items,
              ElementsAre(DocumentStatus::revised, DocumentStatus::finalVersion, DocumentStatus::draft));
  EXPECT_THAT(odd.documentTypes.items, ElementsAre(DocumentType::scene, DocumentType::chapter));
  EXPECT_FALSE(odd.textSearch.has_value());
}

// The id is also the title, so a text search can find a document by its id.
DocumentEntity doc(const std::string& id, DocumentStatus status = DocumentStatus::draft,
                   DocumentType type = DocumentType::chapter, std::optional<std::string> label = std::nullopt) {
  DocumentEntity d;
  d.id = id;
  d.title = id;
  d.status = status;
  d.documentType = type;
  d.colorLabel = std::move(label);
  return d;
}

DocumentEntity folder(const std::string& id) {
  DocumentEntity d = doc(id, DocumentStatus::draft, DocumentType::folder);
  d.isFolder = true;
  return d;
}

// Keeps the order of the input, so the comparisons below also check that filtering leaves the
// binder's order alone.
std::vector<std::string> idsOf(const std::vector<DocumentEntity>& docs) {
  std::vector<std::string> out;
  for (const auto& d : docs) out.push_back(d.id);
  return out;
}

TEST(CollectionMatchingTest, MatchingTable) {
  DocumentEntity harbour = doc("Harbour", DocumentStatus::draft, DocumentType::chapter, "blue");
  // The content is JSON whose own words include "paragraph" and "text". The searchable text given
  // for Harbour has neither, so a search for them must not find it.
  harbour.content = R"({"version":1,"nodes":[{"type":"paragraph","id":"n1","text":"The tide came IN."}]})";
  const std::vector<DocumentEntity> binder = {
      folder("Part One"),
      harbour,
      doc("Storm", DocumentStatus::revised, DocumentType::scene),
      doc("Ending", DocumentStatus::finalVersion, DocumentType::scene, "red"),
      doc("Notes", DocumentStatus::draft, DocumentType::note),
  };
  // Ending and Notes have no entry at all, and a tag filter has to treat that as having no tags.
  const DocumentTagMap tags = {{"Harbour", {"t1"}}, {"Storm", {"t2", "t3"}}};
  const SearchableTexts texts = {{"Harbour", "The tide came IN."},
                                 {"Storm", "Rain on the paragraph of roofs"},
                                 {"Ending", "Quiet."},
                                 {"Notes", "a paragraph-free list"}};
  struct Case {
    const char* name;
    FilterCriteria criteria;
    std::vector<std::string> expected;
  };
  FilterCriteria tagsOr;
  // No document has t9, but t3 alone is enough for Storm.
  tagsOr.tagIds = {"t9", "t3"};
  FilterCriteria statusIdsWin;
  // The draft status alone would bring Harbour and Notes; with statusIds filled, statuses is not
  // looked at and only Ending is left.
  statusIdsWin.statusIds = {"final"};
  statusIdsWin.statuses = {DocumentStatus::draft};
  FilterCriteria folderTypeOnly;
  // Even criteria that ask for folders return none.
  folderTypeOnly.documentTypes = {DocumentType::folder};
  FilterCriteria labelsRequired;
  // labelIds wins over colorLabels: "red" is compared with the document's colour label and finds
  // Ending, where "blue" would have found Harbour.
  labelsRequired.labelIds = {"red"};
  labelsRequired.colorLabels = {"blue"};
  FilterCriteria colorLabels;
  colorLabels.colorLabels = {"blue"};
  FilterCriteria capitalText;
  capitalText.textSearch = "TIDE";
  FilterCriteria lowerTitle;
  // Part of a word is enough, and only the title Harbour contains it.
  lowerTitle.textSearch = "harb";
  FilterCriteria jsonWord;
  jsonWord.textSearch = "paragraph";
  FilterCriteria quoted;
  // The quotation marks belong to the search. They surround the word only in Harbour's JSON
  // content, so nothing matches.
  quoted.textSearch = "\"text\"";
  FilterCriteria anded;
  // The statuses leave Storm and Ending, both are scenes, and the red label leaves Ending.
  anded.statuses = {DocumentStatus::revised, DocumentStatus::finalVersion};
  anded.documentTypes = {DocumentType::scene};
  anded.labelIds = {"red"};
  const Case cases[] = {
      {"empty criteria keep folders", {}, {"Part One", "Harbour", "Storm", "Ending", "Notes"}},
      {"any criterion excludes folders", folderTypeOnly, {}},
      {"tags combine with OR; no entry no match", tagsOr, {"Storm"}},
      {"statusIds beats statuses", statusIdsWin, {"Ending"}},
      {"labelIds requires a label", labelsRequired, {"Ending"}},
      {"colour labels", colorLabels, {"Harbour"}},
      {"text ignores case in the searchable text", capitalText, {"Harbour"}},
      {"text ignores case in the title", lowerTitle, {"Harbour"}},
      {"the JSON's own words match only where the words are", jsonWord, {"Storm", "Notes"}},
      {"a quoted text is looked for as it is", quoted, {}},
      {"parts combine with AND", anded, {"Ending"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(idsOf(filterDocumentsStatic(binder, c.criteria, tags, texts)), ElementsAreArray(c.expected));
  }
}

}  // namespace
}  // namespace tellwick::collections

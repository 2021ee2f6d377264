/*
 * Checks the order in which a flat list of documents reads as a book. canonicalOrder walks the
 * tree by parent and sortOrder, while canonicalCompileOrder also drops excluded documents and
 * moves front and back matter by section type. Cases are written as short Item rows, which
 * entities() turns into document entities; ids() reduces a result to its ids so that orders
 * compare as plain lists.
 */
#include "features/documents/domain/manuscript_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tellwick {
namespace {

using binder::DocumentEntity;
using binder::DocumentType;

// An item as the tests need it: `section` goes under "sectionType".
struct Item {
  // The case tables fill these fields by position, so a new field belongs at the end with a
  // default; inserting one earlier would shift the rows.
  std::string id{};
  std::string parent{};  // empty: top level
  std::int64_t sortOrder = 0;
  DocumentType type = DocumentType::chapter;
  // Overrides the type given in the row when it is set.
  bool folder = false;
  std::string section{};
  bool included = true;
};

std::vector<DocumentEntity> entities(const std::vector<Item>& items) {
  std::vector<DocumentEntity> out;
  for (const Item& i : items) {
    DocumentEntity e;
    e.id = i.id;
    // An empty parent or section is left unset and not stored as an empty string, so a top-level
    // row has no parentId at all.
    if (!i.parent.empty()) e.parentId = i.parent;
    e.sortOrder = i.sortOrder;
    e.documentType = i.folder ? DocumentType::folder : i.type;
    e.isFolder = i.folder;
    e.includeInCompile = i.included;
    if (!i.section.empty()) e.metadata = Json{{"sectionType", i.section}};
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<std::string> ids(const std::vector<DocumentEntity>& items) {
  std::vector<std::string> out;
  for (const DocumentEntity& e : items) out.push_back(e.id);
  return out;
}

constexpr auto kNote = DocumentType::note;
constexpr auto kScene = DocumentType::scene;
constexpr auto kBeat = DocumentType::beat;

TEST(ManuscriptOrderTest, CanonicalOrderWalksTheTreeThenTheOrphans) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    // With the filter on, a plain folder goes but its children stay: "ch" is dropped while "s1"
    // and "s2" remain, and the note between them goes too. A part folder is kept as an entry of
    // its own.
    bool manuscriptOnly;
    std::vector<std::string> expected;
  };
  // Among the orphans, "gone2" is met first, so "o2" leads; under "gone1", "o1b" with sortOrder 0
  // comes before "o1", which brings its child along. In the loop, "p" and "q" name each other as
  // parents, so they are neither top level nor orphans, and "qchild" is lost with them. In the
  // repeated-id case both rows are listed, but the children of "a" are visited once, so "b"
  // appears once.
  const std::vector<Case> cases = {
      {"empty", {}, false, {}},
      {"siblings by sortOrder, children below their parent",
       {{"a2", "A", 2}, {"A", "", 1, {}, true}, {"b1", "B", 5}, {"B", "", 0, {}, true}, {"a1", "A", 1},
        {"b0", "B", 4}},
       false,
       {"B", "b0", "b1", "A", "a1", "a2"}},
      {"equal sortOrder keeps the input order", {{"x", "", 0}, {"y", "", 0}, {"w", "", 0}}, false, {"x", "y", "w"}},
      {"orphan groups follow the tree in the order their parents first occur",
       {{"o2", "gone2", 0}, {"o1", "gone1", 1}, {"top", "", 0}, {"o1b", "gone1", 0}, {"o1child", "o1", 0}},
       false,
       {"top", "o2", "o1b", "o1", "o1child"}},
      {"a parent loop is left out and does not hang the walk",
       {{"p", "q", 0}, {"q", "p", 0}, {"qchild", "q", 0}, {"top", "", 0}},
       false,
       {"top"}},
      {"a repeated id is walked once",
       {{"a", "", 0}, {"a", "a", 0}, {"b", "a", 1}},
       false,
       {"a", "a", "b"}},
      {"manuscript filter keeps chapters, scenes, beats and part folders in place",
       {{"ch", "", 0, {}, true},
        {"s1", "ch", 0, kScene},
        {"n", "ch", 1, kNote},
        {"s2", "ch", 2, kScene},
        {"part", "", 1, {}, true, "part"},
        {"b", "part", 0, kBeat},
        {"pro", "", 2, {}, true, "prologue"},
        {"c", "pro", 0}},
       true,
       {"s1", "s2", "part", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DocumentEntity> input = entities(c.items);
    EXPECT_EQ(ids(canonicalOrder(input, c.manuscriptOnly)), c.expected);
    EXPECT_EQ(ids(input), ids(entities(c.items)));  // the input stays as it was
  }
}

TEST(ManuscriptOrderTest, CompileOrderPutsFrontMatterFirstAndBackMatterLast) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::string> expected;
  };
  // A document's own section decides its place, not its folder's: "extra" under the appendix
  // folder counts as body and comes before "gloss", although its sortOrder is higher. Leaving out
  // a folder does not leave out its contents, so "d" stays when "p2" is excluded. Section names
  // are matched with their case, so "Dedication" ranks as body and falls behind the real
  // dedication.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"front and back matter move to their place in the book",
       {{"appendix", "", 0, {}, false, "appendix"},
        {"title", "", 1, {}, false, "titlePage"},
        {"ch1", "", 2},
        {"ch2", "", 3},
        {"colophon", "", 4, {}, false, "colophon"},
        {"ack", "", 5, {}, false, "acknowledgments"},
        {"dedication", "", 6, {}, false, "dedication"},
        {"half", "", 7, {}, false, "halfTitle"}},
       {"half", "title", "dedication", "ch1", "ch2", "appendix", "ack", "colophon"}},
      {"equal ranks keep the tree order",
       {{"ded2", "", 0, {}, false, "dedication"}, {"ded1", "", 1, {}, false, "dedication"}, {"ch", "", 2}},
       {"ded2", "ded1", "ch"}},
      {"excluded items are dropped; a folder of documents is their chapter, a back-matter folder's children stay",
       {{"book", "", 0, {}, true},
        {"ch1", "book", 0},
        {"cut", "book", 1, DocumentType::chapter, false, "", false},
        {"n", "book", 2, kNote},
        {"back", "", 1, {}, true, "appendix"},
        {"gloss", "back", 0, {}, false, "glossary"},
        {"extra", "back", 1}},
       {"book", "ch1", "n", "extra", "gloss"}},
      {"a part folder is compiled unless excluded",
       {{"p1", "", 0, {}, true, "part"}, {"c", "p1", 0}, {"p2", "", 1, {}, true, "part", false}, {"d", "p2", 0}},
       {"p1", "c", "d"}},
      {"an unknown section name counts as body",
       {{"x", "", 1, {}, false, "Dedication"}, {"ded", "", 2, {}, false, "dedication"}},
       {"ded", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(canonicalCompileOrder(entities(c.items))), c.expected);
  }
}

TEST(ManuscriptOrderTest, SectionTypeIsReadExactlyFromMetadata) {
  DocumentEntity e;
  // An entity without the member has no section, which is not an error.
  EXPECT_EQ(documentSectionType(e), std::nullopt);
  e.metadata = Json{{"sectionType", "aboutAuthor"}};
  EXPECT_EQ(documentSectionType(e), binder::SectionType::aboutAuthor);
  e.metadata = Json{{"sectionType", "AboutAuthor"}};
  EXPECT_EQ(documentSectionType(e), std::nullopt);
  // A value that is not text is treated like a missing one, so odd metadata cannot break the
  // ordering.
  e.metadata = Json{{"sectionType", 3}};
  EXPECT_EQ(documentSectionType(e), std::nullopt);
}

}  // namespace
}  // namespace tellwick

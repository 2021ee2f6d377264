/*
 * Checks how the binder turns a flat list of documents into what the user sees and acts on. Rows
 * are first filtered into a document list, the list is built into a tree, and the loaded state
 * holds that tree with the focus, selection, anchor and search. The rule functions take a state
 * and hand back a new one, so the tests chain their results instead of driving a bloc. Small
 * helpers build the lists and reduce trees to ids, which keeps the expected orders readable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/binder/bloc/binder_rules.h"
#include "features/binder/bloc/binder_state.h"
#include "features/binder/domain/document_text_counts.h"
#include "features/binder/domain/document_tree_node.h"
#include "platform/json/json.h"

namespace tellwick::binder {
namespace {

// Short form of a document for the tables below. The members are filled by position, so their
// order matters: {"d1", "F", 0} is id, parent and sort order, and the rest keep their defaults.
struct Item {
  std::string id;
  std::optional<std::string> parent{};
  std::int64_t sortOrder = 0;
  bool folder = false;
  bool expanded = true;
  std::int64_t words = 0;
  std::string title = {};
  std::int64_t createdSecond = 0;
};

// Builds the shared list in the order given and without sorting, so a test can feed rows in any
// order. An item without a title takes its id as title, which lets the search tests match on ids.
std::shared_ptr<const DocumentList> listOf(const std::vector<Item>& items) {
  auto docs = std::make_shared<DocumentList>();
  for (const Item& i : items) {
    DocumentEntity d;
    d.id = i.id;
    d.projectId = "p";
    d.parentId = i.parent;
    d.title = i.title.empty() ? i.id : i.title;
    d.sortOrder = i.sortOrder;
    d.isFolder = i.folder;
    d.isExpanded = i.expanded;
    d.wordCount = i.words;
    // Seconds become microseconds, so createdSecond 5 is 5,000,000 after the epoch.
    d.createdAt = DateTime::fromMicrosecondsSinceEpoch(i.createdSecond * 1'000'000);
    docs->push_back(d);
  }
  return docs;
}

std::vector<std::string> idsOf(const std::vector<const DocumentEntity*>& docs) {
  std::vector<std::string> ids;
  for (const auto* d : docs) ids.push_back(d->id);
  return ids;
}

std::vector<std::string> rootIds(const DocumentTree& tree) {
  std::vector<std::string> ids;
  for (const auto& n : tree) ids.push_back(n->document().id);
  return ids;
}

// Starts from BinderInitial, so no focus, selection or search is carried in from an earlier state.
BinderLoaded loadedOf(const std::vector<Item>& items) {
  return loadedStateFor(BinderInitial{}, "p", listOf(items));
}

// A and B name each other as parent and E names itself, so no root leads to them and they are left
// out. D's parent isn't in the list, which makes D a root instead of losing it.
TEST(DocumentTreeTest, ParentCyclesAreInNoTreeAndMissingParentsMakeRoots) {
  const auto docs = listOf({{"A", "B"}, {"B", "A"}, {"C", std::nullopt}, {"D", "gone"}, {"E", "E"}});
  const DocumentTree tree = buildDocumentTree(docs);
  EXPECT_EQ(rootIds(tree), (std::vector<std::string>{"C", "D"}));
  EXPECT_EQ(idsOf(flattenVisibleDocuments(tree)), (std::vector<std::string>{"C", "D"}));
  // The search ignores case, so "a" would match the title "A" if the cycle had reached the tree.
  EXPECT_EQ(filterDocumentTree(tree, "a").size(), 0u);
}

// Rows duplicated by sync share an id: the first of them placed takes the
// children, which are shown once.
TEST(DocumentTreeTest, ADuplicatedIdShowsItsChildrenOnceUnderTheFirstPlaced) {
  const auto docs = listOf({{"F", std::nullopt, 0, true}, {"child", "F", 0}, {"F", std::nullopt, 1, true}, {"other", "F", 1}});
  const DocumentTree tree = buildDocumentTree(docs);
  ASSERT_EQ(tree.size(), 2u);
  // Both rows have the id "F", so only the address tells which one came first. It also shows that
  // a node refers to the list's own element and not to a copy.
  EXPECT_EQ(tree[0]->entity.get(), &(*docs)[0]);
  EXPECT_EQ(rootIds(tree[0]->children), (std::vector<std::string>{"child", "other"}));
  EXPECT_TRUE(tree[1]->children.empty());
  EXPECT_EQ(idsOf(flattenVisibleDocuments(tree)), (std::vector<std::string>{"F", "child", "other", "F"}));
}

// With equal sort orders the earlier creation wins, then the smaller id: "a" and "b" were both
// created at second 2 and so go by id, and "z" at second 5 follows. "first" leads by its sort
// order 0 although it is the newest. Feeding the rows in reverse shows that the input order has no
// say.
TEST(DocumentTreeTest, EqualSortOrdersComeByCreationThenIdOnEveryBuild) {
  const std::vector<Item> items = {{"z", std::nullopt, 1, false, true, 0, "", 5},
                                   {"b", std::nullopt, 1, false, true, 0, "", 2},
                                   {"a", std::nullopt, 1, false, true, 0, "", 2},
                                   {"first", std::nullopt, 0, false, true, 0, "", 9}};
  const std::vector<std::string> expected = {"first", "a", "b", "z"};
  EXPECT_EQ(rootIds(buildDocumentTree(listOf(items))), expected);
  std::vector<Item> reversed(items.rbegin(), items.rend());
  EXPECT_EQ(rootIds(buildDocumentTree(listOf(reversed))), expected);
}

TEST(DocumentTreeTest, WalksFollowExpansionAndTheSearchShowsAncestorsExpanded) {
  const auto docs = listOf({{"root", std::nullopt, 0, true, true, 100},
                            {"closed", "root", 0, true, false, 0},
                            {"deep", "closed", 0, false, true, 50, "Hidden Scene"},
                            {"other", "root", 1, false, true, 0},
                            {"after", std::nullopt, 1}});
  const DocumentTree tree = buildDocumentTree(docs);
  // "closed" is listed but its child "deep" is not, because the walk stops at a collapsed node.
  EXPECT_EQ(idsOf(flattenVisibleDocuments(tree)), (std::vector<std::string>{"root", "closed", "other", "after"}));
  // The total ignores expansion: 100 of the root and 50 of "deep" inside the collapsed folder.
  EXPECT_EQ(tree.front()->totalWordCount(), 150);

  EXPECT_EQ(filterDocumentTree(tree, ""), tree);
  // Only "deep" matches, by its title "Hidden Scene". Its ancestors stay so that it has a place in
  // the tree, while "other" and "after" go.
  const DocumentTree found = filterDocumentTree(tree, "hidden");
  EXPECT_EQ(idsOf(flattenVisibleDocuments(found)), (std::vector<std::string>{"root", "closed", "deep"}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found.front()->children.front()->isExpanded);
  EXPECT_FALSE(tree.front()->children.front()->isExpanded);  // the stored tree is untouched
}

TEST(DocumentTextCountsTest, CountsTheTextNotTheJson) {
  struct Case {
    const char* name;
    std::string content;
    std::int64_t words;
    std::int64_t characters;
  };
  // Characters include whitespace: "one  two\nthree" is 11 letters, two spaces and a line break,
  // so 14. In the document only node texts count, 11 for "Hello there", 1 between the paragraphs
  // and 5 for "again", so 17, and the "hr" node adds nothing. JSON of another shape is counted as
  // the plain text it is, so {"a": 1} has 2 words and 8 characters.
  const Case cases[] = {
      {"plain text", "one  two\nthree", 3, 14},
      {"empty", "", 0, 0},
      {"document JSON", R"({"version":1,"nodes":[{"id":"1","type":"paragraph","text":{"text":"Hello there","spans":[]}},)"
                        R"({"id":"2","type":"hr"},{"id":"3","type":"paragraph","text":"again"}]})",
       3, 17},
      {"JSON that is no document", R"({"a": 1})", 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto counts = countDocumentText(c.content);
    EXPECT_EQ(counts.words, c.words);
    EXPECT_EQ(counts.characters, c.characters);
  }
}

TEST(BinderRulesTest, CompendiumEntriesAreToldByTheirMetadata) {
  struct Case {
    std::optional<std::string> metadata;
    bool entry;
  };
  // The metadata may be an object or a JSON string that itself holds one, as in the second row.
  // The kind must be a string in the exact stored case. "faction" counts here although
  // compendiumTypeFromString doesn't know it, so the two vocabularies must not be merged. Text
  // that can't be read as an object means an ordinary document, not an error.
  const Case cases[] = {
      {R"({"ymraEntityType":"spell"})", true},
      {R"("{\"ymraEntityType\":\"stat_block\"}")", true},
      {R"({"ymraEntityType":"faction"})", true},
      {R"({"ymraEntityType":"Spell"})", false},
      {R"({"ymraEntityType":7})", false},
      {R"({"sectionType":"part"})", false},
      {"not json", false},
      {"[1,2]", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metadata.value_or("<none>"));
    EXPECT_EQ(isCompendiumEntry(c.metadata), c.entry);
  }
}

// The load's rows are given up; the list is the one a copy of them makes.
TEST(BinderRulesTest, RowsGivenUpMakeTheSameListWithoutTheCompendiumEntries) {
  std::vector<database::DocumentEntry> rows(7);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = "doc-" + std::to_string(i);
    rows[i].projectId = "p";
    rows[i].title = "A chapter title long enough to be stored outside the string " + std::to_string(i);
    rows[i].sortOrder = static_cast<std::int64_t>(i);
  }
  rows[2].metadata = R"({"ymraEntityType":"spell"})";
  rows[3].metadata = R"({"sectionType":"part"})";
  // Texts repeated across rows are decoded once and read alike.
  rows[4].metadata = R"({"sectionType":"part"})";
  rows[5].metadata = "not json";
  rows[6].metadata = "not json";
  // Made from rows that stay intact. The moved call gets its own copy, so the titles can still be
  // compared with the originals at the end.
  const auto copied = binderDocumentsFrom(rows);
  auto given = rows;
  const auto moved = binderDocumentsFrom(std::move(given));
  // Row 2 is the spell and drops out, leaving 6 of 7. Later rows move up by one: index 2 holds
  // doc-3, and indexes 4 and 5 hold the two rows with unreadable metadata, which are kept but
  // without metadata.
  ASSERT_EQ(moved->size(), 6u);
  EXPECT_TRUE(*moved == *copied);
  EXPECT_EQ((*moved)[2].id, "doc-3");
  EXPECT_EQ((*moved)[2].sectionType(), "part");
  EXPECT_EQ((*moved)[3].sectionType(), "part");
  EXPECT_FALSE((*moved)[4].metadata.has_value());
  EXPECT_FALSE((*moved)[5].metadata.has_value());
  EXPECT_EQ((*moved)[0].title, rows[0].title);
}

// Content, word count and metadata such as the font don't show in the binder, so a change to them
// alone must not count. Sort order and the section type and format inclusion inside the metadata
// do count, which means metadata can't be ignored as a whole. Each variant is a fresh copy, so one
// change is tested at a time.
TEST(BinderRulesTest, OnlyContentFieldsChangingIsNoNewState) {
  const auto before = listOf({{"a"}, {"b", "a", 1}});
  auto content = std::make_shared<DocumentList>(*before);
  (*content)[1].content = "new words";
  (*content)[1].wordCount = 2;
  (*content)[1].metadata = Json{{"fontFamily", "Lora"}};
  EXPECT_TRUE(onlyContentFieldsChanged(*before, *content));

  auto reordered = std::make_shared<DocumentList>(*before);
  (*reordered)[1].sortOrder = 5;
  EXPECT_FALSE(onlyContentFieldsChanged(*before, *reordered));
  auto sectioned = std::make_shared<DocumentList>(*before);
  (*sectioned)[1].metadata = Json{{"sectionType", "prologue"}};
  EXPECT_FALSE(onlyContentFieldsChanged(*before, *sectioned));
  auto ebook = std::make_shared<DocumentList>(*before);
  (*ebook)[1].metadata = Json{{"formatInclusion", "ebookOnly"}};
  EXPECT_FALSE(onlyContentFieldsChanged(*before, *ebook)) << "the actions menu shows the format inclusion";
  // Lists of different length are never a content-only change, even if the rows they share are
  // equal.
  EXPECT_FALSE(onlyContentFieldsChanged(*before, *listOf({{"a"}})));
}

TEST(BinderRulesTest, ANewListKeepsWhatSurvivesOfFocusSelectionAndSearch) {
  BinderLoaded state = loadedOf({{"a"}, {"b", std::nullopt, 1}, {"c", std::nullopt, 2}});
  state.focusedDocumentId = "b";
  state.selectedDocumentIds = {"c", "b", "a"};
  state.selectionAnchorId = "b";
  state.searchQuery = "x";
  state.pendingSuggestion = SectionTypeSuggestion{"a", SectionType::prologue};
  // "b" is gone, so the focus and the anchor that named it are emptied. The selection loses only
  // "b" and keeps its order, giving c, a. The search stays, but the pending suggestion is dropped
  // even though its document "a" is still there.
  const BinderLoaded next = loadedStateFor(state, "p", listOf({{"a"}, {"c", std::nullopt, 2}}));
  EXPECT_EQ(next.focusedDocumentId, std::nullopt);
  EXPECT_EQ(next.selectedDocumentIds, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(next.selectionAnchorId, std::nullopt);
  EXPECT_EQ(next.searchQuery, "x");
  EXPECT_EQ(next.pendingSuggestion, std::nullopt);
  EXPECT_NE(next, state);

  // A previous state that wasn't loaded has nothing to carry over, so the search and selection
  // start empty.
  const BinderLoaded fresh = loadedStateFor(BinderError{"Failed", ""}, "p", listOf({{"a"}}));
  EXPECT_EQ(fresh.searchQuery, "");
  EXPECT_TRUE(fresh.selectedDocumentIds.empty());
}

TEST(BinderRulesTest, EqualityComparesTheTreeByIdentity) {
  const auto docs = listOf({{"a"}});
  const BinderLoaded one = loadedStateFor(BinderInitial{}, "p", docs);
  const BinderLoaded rebuilt = loadedStateFor(BinderInitial{}, "p", docs);
  // Both states come from the same list, but each call builds its own tree, and that alone makes
  // them unequal. copyWith keeps the tree, so its copy compares equal without a walk over the
  // nodes.
  EXPECT_NE(one, rebuilt);
  EXPECT_EQ(one, one.copyWith({}));
  EXPECT_EQ(one.copyWith({.focusedDocumentId = std::nullopt}).focusedDocumentId, one.focusedDocumentId);
  const BinderLoaded anchored = one.copyWith({.selectionAnchorId = "a"});
  // The clear flag wins over an anchor given in the same call.
  EXPECT_EQ(anchored.copyWith({.selectionAnchorId = "a", .clearSelectionAnchor = true}).selectionAnchorId,
            std::nullopt);
}

// The visible order is: folder F(0) [d1(1) d2(2)] d3(3) folder G(4) [d4(5)] d5(6),
// and a collapsed folder C(7) holding "inner".
std::vector<Item> selectionFixture() {
  return {{"F", std::nullopt, 0, true}, {"d1", "F", 0}, {"d2", "F", 1}, {"d3", std::nullopt, 1},
          {"G", std::nullopt, 2, true}, {"d4", "G", 0}, {"d5", std::nullopt, 3},
          {"C", std::nullopt, 4, true, false}, {"inner", "C", 0}};
}

TEST(BinderRulesTest, SelectionAndFocusEdgeCases) {
  // A step uses only the member its kind needs: id for toggle, range and focus, delta for move.
  // The rest keep their defaults.
  struct Step {
    enum Kind { toggle, range, clear, focus, focusNone, move } kind;
    std::string id = {};
    int delta = 0;
  };
  struct Case {
    const char* name;
    std::optional<std::string> anchor;
    std::optional<std::string> focus;
    std::vector<Step> steps;
    std::vector<std::string> selected;
    std::optional<std::string> expectedAnchor;
    std::optional<std::string> expectedFocus;
  };
  // Toggling sets the anchor unless the target is a folder, and it moves the focus either way. A
  // range runs between anchor and target in visible order whichever comes first: from d5(6) back
  // to d1(1) it passes G(4) but selects only documents, and the anchor stays. An anchor that isn't
  // visible is replaced by the target. Moving without a visible focus enters at F going forwards
  // and at C going backwards.
  const Case cases[] = {
      {"toggling twice", std::nullopt, std::nullopt, {{Step::toggle, "d2"}, {Step::toggle, "d2"}}, {}, "d2", "d2"},
      {"a folder leaves the anchor", "d1", std::nullopt, {{Step::toggle, "G"}}, {"G"}, "d1", "G"},
      {"a range skips folders", "d5", std::nullopt, {{Step::range, "d1"}}, {"d1", "d2", "d3", "d4", "d5"}, "d5", "d1"},
      {"an anchor inside a collapsed folder", "inner", std::nullopt, {{Step::range, "d3"}}, {"d3"}, "d3", "d3"},
      {"clearing drops the anchor", "d1", "d1", {{Step::toggle, "d3"}, {Step::clear}}, {}, std::nullopt, "d3"},
      {"moving without a focus, forwards", std::nullopt, std::nullopt, {{Step::move, "", 1}}, {}, std::nullopt, "F"},
      {"moving without a focus, backwards", std::nullopt, std::nullopt, {{Step::move, "", -1}}, {}, std::nullopt, "C"},
      {"clamped at the last item", std::nullopt, "C", {{Step::move, "", 1}}, {}, std::nullopt, "C"},
      {"a focus event without id, then forwards", std::nullopt, "d3", {{Step::focusNone}, {Step::move, "", 1}}, {},
       std::nullopt, "F"},
      {"a hidden focus counts as none", std::nullopt, "inner", {{Step::move, "", -1}}, {}, std::nullopt, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinderLoaded state = loadedOf(selectionFixture());
    state.selectionAnchorId = c.anchor;
    state.focusedDocumentId = c.focus;
    for (const Step& step : c.steps) {
      std::optional<BinderLoaded> next;
      switch (step.kind) {
        case Step::toggle: next = toggleSelection(state, step.id); break;
        case Step::range: next = rangeSelect(state, step.id); break;
        case Step::clear: next = clearSelection(state); break;
        case Step::focus: next = focusDocument(state, step.id); break;
        case Step::focusNone: next = focusDocument(state, std::nullopt); break;
        case Step::move: next = moveFocus(state, step.delta); break;
      }
      // An empty result leaves the state as it was, so the next step and the checks go on from the
      // last one.
      if (next) state = *next;
    }
    EXPECT_EQ(state.selectedDocumentIds, c.selected);
    EXPECT_EQ(state.selectionAnchorId, c.expectedAnchor);
    EXPECT_EQ(state.focusedDocumentId, c.expectedFocus);
  }
}

TEST(BinderRulesTest, CreatingPicksTheFolderTheCompileFlagAndTheSuggestion) {
  const std::optional<Json> part = Json{{"sectionType", "part"}};
  // Document types have a home folder, beat in the manuscript and organization among
  // organizations. A folder gets one only when its metadata makes it a part of the book; a plain
  // folder gets none.
  EXPECT_EQ(defaultFolderTypeFor(DocumentType::beat, false, std::nullopt), FolderType::manuscript);
  EXPECT_EQ(defaultFolderTypeFor(DocumentType::folder, true, part), FolderType::manuscript);
  EXPECT_EQ(defaultFolderTypeFor(DocumentType::folder, true, std::nullopt), std::nullopt);
  EXPECT_EQ(defaultFolderTypeFor(DocumentType::folder, false, std::nullopt), std::nullopt);
  EXPECT_EQ(defaultFolderTypeFor(DocumentType::organization, false, std::nullopt), FolderType::organizations);
  EXPECT_TRUE(includeInCompileFor(DocumentType::folder, true, part));
  EXPECT_FALSE(includeInCompileFor(DocumentType::folder, true, std::nullopt));
  // The last argument lets a folder into the compile without part metadata, where the same call
  // without it answers false.
  EXPECT_TRUE(includeInCompileFor(DocumentType::folder, true, std::nullopt, true));  // a chapter of the book
  EXPECT_FALSE(includeInCompileFor(DocumentType::location, false, std::nullopt));
  EXPECT_TRUE(includeInCompileFor(DocumentType::research, false, std::nullopt));

  // An offer needs a chapter that is no folder, has no section type yet and bears a title that
  // matches. Each following line breaks one of these conditions. A stored "chapter" counts as a
  // choice already made, so the title "Epilogue" doesn't reopen it.
  EXPECT_EQ(sectionTypeOffer(DocumentType::chapter, false, std::nullopt, "Epilogue"), SectionType::epilogue);
  EXPECT_EQ(sectionTypeOffer(DocumentType::note, false, std::nullopt, "Epilogue"), std::nullopt);
  EXPECT_EQ(sectionTypeOffer(DocumentType::chapter, true, std::nullopt, "Epilogue"), std::nullopt);
  EXPECT_EQ(sectionTypeOffer(DocumentType::chapter, false, Json{{"sectionType", "chapter"}}, "Epilogue"),
            std::nullopt);
}

}  // namespace
}  // namespace tellwick::binder

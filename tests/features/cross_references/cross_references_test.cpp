/*
 * Tests the lookup of everything linked to one entity: getReferences takes an id, a kind and a
 * project, and returns items grouped by kind. The first tests cover item identity and the two
 * parsers that read link lists from stored JSON. The others insert raw rows and compare the ids
 * that come back, in order. The tables have no constraints, so links to missing rows, broken JSON
 * and rows of other projects can all be stored. The helpers write to project "p" by default, and
 * the lookup is made for "p".
 */
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"

namespace tellwick::cross_references {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Type = CrossReferenceEntityType;
using Columns = std::vector<std::pair<std::string, sql::Value>>;

// Keeps order and repeats, so comparing the result with ElementsAre checks both, not just which
// items were found.
std::vector<std::string> ids(const std::vector<CrossReferenceItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

TEST(CrossReferenceItemTest, IdentityIsTheIdAndTheKindAlone) {
  const CrossReferenceItem a{"x", "One", Type::character, 0.5, std::string("friend")};
  const CrossReferenceItem b{"x", "Other", Type::character, std::nullopt, std::nullopt};
  const CrossReferenceItem c{"x", "One", Type::location, std::nullopt, std::nullopt};
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Equal items must have equal hashes. The set below depends on it: a and b fall together, c
  // stays apart by its kind, and three items become two.
  EXPECT_EQ(std::hash<CrossReferenceItem>()(a), std::hash<CrossReferenceItem>()(b));
  EXPECT_EQ(std::unordered_set<CrossReferenceItem>({a, b, c}).size(), 2U);
  EXPECT_EQ(a.toString(), "CrossReferenceItem(id: x, label: One, type: character, strength: 0.5, relationshipLabel: friend)");
  // Fields without a value are left out of the text altogether.
  EXPECT_EQ(c.toString(), "CrossReferenceItem(id: x, label: One, type: location)");
  CrossReferenceResult result;
  EXPECT_TRUE(result.isEmpty());
  result.tags.push_back(c);
  EXPECT_FALSE(result.isEmpty());
  EXPECT_EQ(result.toString(),
            "CrossReferenceResult(characters: 0, locations: 0, organizations: 0, documents: 0, tags: 1, plotlines: 0, "
            "timelineEvents: 0)");
}

TEST(CrossReferenceItemTest, StoredListsAreReadLeniently) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
  };
  // The table below keeps a pointer into this string, so it has to be declared first and outlive
  // the loop. Its 300 nested arrays must be refused without an error reaching the caller.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // A wrong element is dropped by itself, so the number and the null vanish while "a" stays. Text
  // that is not an array as a whole gives an empty list.
  const Case cases[] = {
      {"text, number and null", R"(["a", 1, null])", {"a"}},
      {"in order, repeats kept", R"(["b", "a", "b"])", {"b", "a", "b"}},
      {"empty text", "", {}},
      {"not JSON", "a,b", {}},
      {"an object", R"({"0": "a"})", {}},
      {"a number", "7", {}},
      {"nested far too deep", deep.c_str(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseIdList(c.text), c.expected);
  }
}

TEST(CrossReferenceItemTest, ConnectionsAreAllOrNothing) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<ConnectionEntry> expected;
  };
  // A number in targetId or label discards the whole list, even the good e2 entry before it,
  // unlike an id list, where only the bad element goes. An entry that is no object or has no
  // targetId is merely skipped, and a null label counts the same as none.
  const Case cases[] = {
      {"labels present, null and absent", R"([{"targetId":"e2","label":"causes"},{"targetId":"e3","label":null},{"targetId":"e4"}])",
       {{"e2", "causes"}, {"e3", std::nullopt}, {"e4", std::nullopt}}},
      {"an entry without targetId is skipped", R"([{"label":"x"},"e9",{"targetId":"e2"}])", {{"e2", std::nullopt}}},
      {"a numeric targetId empties the list", R"([{"targetId":"e2"},{"targetId":5}])", {}},
      {"a numeric label empties the list", R"([{"targetId":"e2","label":3}])", {}},
      {"not an array", R"({"targetId":"e2"})", {}},
      {"not JSON", "[{", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseConnections(c.text), c.expected);
  }
}

// Stored columns come from sync: any text must read without an exception.
TEST(CrossReferenceItemTest, RandomTextFromSyncNeverThrows) {
  // The pieces include a byte that is never valid in UTF-8, half of a surrogate pair and an
  // unclosed quote, besides normal JSON parts, so some texts are nearly well formed and others
  // break early.
  const char* fragments[] = {"[", "]", "{", "}", ",", ":", "\"targetId\"", "\"label\"", "\"a\"", "null", "1", "-2.5e9",
                          "true", "\"\\u00e9\"", "\"\\ud800\"", "\xff", " ", "\"", "[[[[", "]]]]"};
  // The fixed seed repeats the same 3000 texts on each run. The standard defines this generator's
  // output, and the plain remainder avoids library distributions, whose results may differ between
  // platforms.
  std::mt19937 random(90);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = int(random() % 24);
    for (int i = 0; i < length; ++i) text += fragments[random() % std::size(fragments)];
    SCOPED_TRACE(text);
    std::vector<std::string> ids;
    std::vector<ConnectionEntry> connections;
    EXPECT_NO_THROW(ids = parseIdList(text));
    EXPECT_NO_THROW(connections = parseConnections(text));
    // Each element takes at least one character of text, so a longer result would mean invented
    // entries.
    EXPECT_LE(ids.size(), text.size());
    EXPECT_LE(connections.size(), text.size());
  }
}

class CrossReferencesTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The shape sync gives the tables: no rules, so rows may hold anything.
    createSyncedShape(db().characters());
    createSyncedShape(db().locations());
    createSyncedShape(db().organizations());
    createSyncedShape(db().relationships());
    createSyncedShape(db().timelineEventsTable());
    createSyncedShape(db().plotlinesTable());
    createSyncedShape(db().plotPointsTable());
    createSyncedShape(db().documentsTable());
    createSyncedShape(db().bookmarksTable());
    createSyncedShape(db().documentTags());
    createSyncedShape(db().tags());
  }

  void row(const std::string& table, Columns columns) {
    // Rows our writers make always carry their times.
    columns.emplace_back("created_at", "2025-01-01T00:00:00.000000Z");
    // These three tables are given a creation time but no updated_at.
    if (table != "bookmarks" && table != "document_tags" && table != "tags") {
      columns.emplace_back("updated_at", "2025-01-01T00:00:00.000000Z");
    }
    std::string names;
    std::string marks;
    std::vector<sql::Value> values;
    // Names go into the statement itself, while values are bound to question marks, so JSON full
    // of quotes needs no escaping. With id and name the result is "(id, name, created_at) VALUES
    // (?, ?, ?)" before updated_at is counted.
    for (const auto& [name, value] : columns) {
      names += (names.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(value);
    }
    const std::string statement = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    ASSERT_TRUE(connection().execute(statement, values).ok()) << statement;
  }
  void character(const std::string& id, const std::string& project = "p") {
    row("characters", {{"id", id}, {"project_id", project}, {"name", "Name " + id}});
  }
  void document(const std::string& id, std::optional<std::string> parent = std::nullopt, const std::string& project = "p") {
    row("documents", {{"id", id}, {"project_id", project}, {"title", "Title " + id}, {"parent_id", parent}});
  }
  void relationship(const std::string& id, const std::string& a, const std::string& b, sql::Value intensity,
                    sql::Value label = std::nullopt, const std::string& project = "p") {
    // The type is fixed as "neutral", which is the label a lookup falls back to when
    // custom_type_label is null or empty.
    row("relationships", {{"id", id}, {"project_id", project}, {"character_a_id", a}, {"character_b_id", b},
                          {"type", "neutral"}, {"custom_type_label", label}, {"intensity", intensity}});
  }
  void bookmark(const std::string& id, const std::string& source, const std::string& target) {
    row("bookmarks", {{"id", id}, {"source_doc_id", source}, {"target_doc_id", target}, {"label", ""}});
  }
  void event(const std::string& id, const Columns& more, const std::string& project = "p") {
    // The basic columns come first and the caller adds just the link columns its case needs; the
    // others stay null.
    Columns columns{{"id", id}, {"project_id", project}, {"title", "Event " + id}};
    columns.insert(columns.end(), more.begin(), more.end());
    row("timeline_events", columns);
  }
  CrossReferenceResult references(const std::string& id, Type type,
                                  CrossReferenceRepository::Lookups lookups = CrossReferenceRepository::Lookups::batched) {
    // A failed lookup is recorded here and then yields an empty result, so a test that expects
    // emptiness still fails on a database error.
    auto result = CrossReferenceRepository(db(), lookups).getReferences(id, type, "p");
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().logText());
    return result.ok() ? result.value() : CrossReferenceResult{};
  }
};

TEST_F(CrossReferencesTest, ACharactersRelationshipsCarryStrengthAndLabel) {
  for (const char* id : {"hero", "zero", "mid", "top", "named"}) character(id);
  // The stored intensity becomes a strength from 0 to 1: 0 gives 0.0, 3 gives 0.5 and 9 is held at
  // 1.0. The character asked for stands on either side of these rows, and the item returned is the
  // other one.
  relationship("r1", "zero", "hero", 0);
  relationship("r2", "hero", "mid", 3, "");
  relationship("r3", "top", "hero", 9, "rival");
  relationship("r4", "hero", "top", 3);  // the same pair stored the other way round
  // No character row has the id "nobody", so this relationship yields no item.
  relationship("r5", "hero", "nobody", 3);
  relationship("r6", "named", "hero", 3, std::nullopt, "q");  // another project's row
  const auto result = references("hero", Type::character);
  // Each relationship gives its own item, so "top" appears twice, once for r3 and once for r4.
  ASSERT_THAT(ids(result.characters), ElementsAre("zero", "mid", "top", "top"));
  EXPECT_EQ(result.characters[0].strength, 0.0);
  EXPECT_EQ(result.characters[1].strength, 0.5);
  EXPECT_EQ(result.characters[2].strength, 1.0);
  EXPECT_EQ(result.characters[0].relationshipLabel, "neutral");
  EXPECT_EQ(result.characters[1].relationshipLabel, "neutral");
  EXPECT_EQ(result.characters[2].relationshipLabel, "rival");
  EXPECT_EQ(result.characters[0].label, "Name zero");
}

TEST_F(CrossReferencesTest, ACharacterIsFoundInTheListsOfItsProjectOnly) {
  character("hero");
  // The number beside "hero" is skipped without spoiling the list. Broken JSON in "odd" counts as
  // an empty list, so the lookup goes on past it.
  row("locations", {{"id", "inn"}, {"project_id", "p"}, {"name", "Inn"}, {"character_ids_json", R"(["hero", 4])"}});
  row("locations", {{"id", "far"}, {"project_id", "q"}, {"name", "Far"}, {"character_ids_json", R"(["hero"])"}});
  row("locations", {{"id", "odd"}, {"project_id", "p"}, {"name", "Odd"}, {"character_ids_json", "not json"}});
  event("e1", {{"character_ids", R"(["hero"])"}});
  event("e2", {{"character_ids", R"(["hero"])"}}, "q");
  event("e3", {{"character_ids", sql::Value(std::nullopt)}});
  const auto result = references("hero", Type::character);
  EXPECT_THAT(ids(result.locations), ElementsAre("inn"));
  EXPECT_THAT(ids(result.timelineEvents), ElementsAre("e1"));
  EXPECT_THAT(result.characters, IsEmpty());
}

TEST_F(CrossReferencesTest, ALocationGathersConnectionsFromBothSidesOnce) {
  character("hero");
  document("ch1");
  // The location's own list is taken as it stands, repeats included, so c is listed twice. b also
  // names a in return, but is already present and is not added again. The scene "gone" has no
  // document row and drops out.
  row("locations", {{"id", "a"}, {"project_id", "p"}, {"name", "A"}, {"connected_location_ids", R"(["b", "c", "c"])"},
                    {"scenes_set_here_json", R"(["ch1", "gone"])"}, {"character_ids_json", R"(["hero"])"}});
  row("locations", {{"id", "b"}, {"project_id", "p"}, {"name", "B"}, {"connected_location_ids", R"(["a"])"}});
  row("locations", {{"id", "c"}, {"project_id", "p"}, {"name", "C"}, {"connected_location_ids", "[]"}});
  row("locations", {{"id", "d"}, {"project_id", "p"}, {"name", "D"}});
  event("e1", {{"location_ids", R"(["d"])"}});
  const auto a = references("a", Type::location);
  EXPECT_THAT(ids(a.locations), ElementsAre("b", "c", "c"));
  EXPECT_THAT(ids(a.documents), ElementsAre("ch1"));
  EXPECT_THAT(ids(a.characters), ElementsAre("hero"));
  // c names nobody itself, so its only link comes from the other side. a names it twice and is
  // still listed once.
  EXPECT_THAT(ids(references("c", Type::location).locations), ElementsAre("a"));
  EXPECT_THAT(ids(references("d", Type::location).timelineEvents), ElementsAre("e1"));
  // A location that is gone still shows who names it.
  EXPECT_THAT(ids(references("gone", Type::location).locations), IsEmpty());
}

TEST_F(CrossReferencesTest, AnOrganizationListsEachMemberOnceAndItsRelatedGroups) {
  for (const char* id : {"boss", "grunt"}) character(id);
  row("locations", {{"id", "hq"}, {"project_id", "p"}, {"name", "HQ"}});
  // Several names appear in two roles here: boss leads and is a member, hq is headquarters and
  // territory, crown is parent and ally. Each comes back once, at its first place, so boss
  // precedes grunt.
  row("organizations", {{"id", "guild"}, {"project_id", "p"}, {"name", "Guild"}, {"parent_organization_id", "crown"},
                        {"leader_ids_json", R"(["boss"])"}, {"member_ids_json", R"(["grunt", "boss"])"},
                        {"headquarter_ids_json", R"(["hq"])"}, {"territory_ids_json", R"(["hq"])"},
                        {"allied_organization_ids_json", R"(["crown"])"}, {"rival_organization_ids_json", R"(["thieves"])"}});
  row("organizations", {{"id", "crown"}, {"project_id", "p"}, {"name", "Crown"}});
  row("organizations", {{"id", "thieves"}, {"project_id", "p"}, {"name", "Thieves"}});
  row("organizations", {{"id", "cell"}, {"project_id", "p"}, {"name", "Cell"}, {"parent_organization_id", "guild"}});
  const auto guild = references("guild", Type::organization);
  EXPECT_THAT(ids(guild.characters), ElementsAre("boss", "grunt"));
  EXPECT_THAT(ids(guild.locations), ElementsAre("hq"));
  // Groups named in the guild's own row come first, and those that name the guild as their parent
  // follow.
  EXPECT_THAT(ids(guild.organizations), ElementsAre("crown", "thieves", "cell"));
  EXPECT_THAT(ids(references("crown", Type::organization).organizations), ElementsAre("guild"));
  // An unknown id is not an error: the lookup succeeds with nothing in it.
  EXPECT_TRUE(references("nobody", Type::organization).isEmpty());
}

TEST_F(CrossReferencesTest, ADocumentListsItsLinksInTheirOrderWithoutRepeats) {
  document("book");
  document("ch1", std::string("book"));
  document("ch2", std::string("ch1"));
  document("other");
  bookmark("k1", "ch1", "other");
  bookmark("k2", "ch1", "other");  // the same target twice is listed twice
  bookmark("k3", "other", "ch1");  // a link back adds nothing
  bookmark("k4", "ch1", "book");   // the parent is also a target
  bookmark("k5", "ch1", "gone");
  row("tags", {{"id", "t1"}, {"project_id", "p"}, {"name", "Draft"}});
  row("document_tags", {{"id", "ch1_t1"}, {"document_id", "ch1"}, {"tag_id", "t1"}});
  row("plotlines", {{"id", "pl1"}, {"project_id", "p"}, {"name", "Main"}});
  // Two plot points tie the chapter to the same plotline, which is listed once, unlike a bookmark
  // target.
  row("plot_points", {{"id", "pp1"}, {"project_id", "p"}, {"document_id", "ch1"}, {"plotline_id", "pl1"}});
  row("plot_points", {{"id", "pp2"}, {"project_id", "p"}, {"document_id", "ch1"}, {"plotline_id", "pl1"}});
  event("e1", {{"linked_document_id", "ch1"}, {"connected_event_ids", R"(["e2"])"}});
  event("e2", {{"linked_document_id", "ch1"}}, "q");  // another project's event naming the id
  const auto result = references("ch1", Type::document);
  // Bookmark targets come first in their order, then the child ch2. The parent "book" is not
  // repeated, since a bookmark already listed it, and "gone" has no row to show.
  EXPECT_THAT(ids(result.documents), ElementsAre("other", "other", "book", "ch2"));
  EXPECT_THAT(ids(result.tags), ElementsAre("t1"));
  EXPECT_EQ(result.tags.front().label, "Draft");
  EXPECT_THAT(ids(result.plotlines), ElementsAre("pl1"));
  // The event e1 counts because it links to the document; the events that e1 itself connects to
  // are not followed.
  EXPECT_THAT(ids(result.timelineEvents), ElementsAre("e1"));
}

TEST_F(CrossReferencesTest, AnotherProjectsDocumentIsNeitherFollowedNorListed) {
  document("mine");
  document("theirs", std::nullopt, "q");
  // This child names a document of "p" as its parent but belongs to "q", so it must not be listed.
  document("child", std::string("mine"), "q");
  bookmark("k1", "mine", "theirs");
  bookmark("k2", "theirs", "mine");
  row("tags", {{"id", "t1"}, {"project_id", "q"}, {"name", "Theirs"}});
  row("document_tags", {{"id", "theirs_t1"}, {"document_id", "theirs"}, {"tag_id", "t1"}});
  row("document_tags", {{"id", "mine_t1"}, {"document_id", "mine"}, {"tag_id", "t1"}});
  EXPECT_TRUE(references("mine", Type::document).isEmpty());
  // Here the starting document itself belongs to "q", so even its bookmark to "mine" yields
  // nothing when asked for in "p".
  EXPECT_TRUE(references("theirs", Type::document).isEmpty());
  // The tag's row belongs to "q", yet the lookup still follows its links and returns "mine";
  // "theirs" is left out by its own project.
  EXPECT_TRUE(references("t1", Type::tag).documents.size() == 1);
}

TEST_F(CrossReferencesTest, ADocumentThatIsItsOwnParentEnds) {
  document("loop", std::string("loop"));
  // The document is both its own parent and its own child, and still appears once.
  EXPECT_THAT(ids(references("loop", Type::document).documents), ElementsAre("loop"));
}

TEST_F(CrossReferencesTest, TagsPlotlinesAndEventsReadTheirLinks) {
  for (const char* id : {"hero", "foe"}) character(id);
  document("ch1");
  document("ch2");
  row("locations", {{"id", "inn"}, {"project_id", "p"}, {"name", "Inn"}});
  row("document_tags", {{"id", "ch2_t1"}, {"document_id", "ch2"}, {"tag_id", "t1"}});
  row("document_tags", {{"id", "gone_t1"}, {"document_id", "gone"}, {"tag_id", "t1"}});
  row("plotlines", {{"id", "pl1"}, {"project_id", "p"}, {"name", "Main"}});
  row("plot_points", {{"id", "pp1"}, {"project_id", "p"}, {"document_id", "ch2"}, {"plotline_id", "pl1"}});
  row("plot_points", {{"id", "pp2"}, {"project_id", "p"}, {"document_id", "ch2"}, {"plotline_id", "pl1"}});
  // Repeated characters are kept in an event's result. Two columns name other events:
  // connections_json gives e2 with a label and the missing e9, while e3 stands only in
  // connected_event_ids and does not appear in the result below.
  event("e1", {{"character_ids", R"(["hero", "foe", "hero"])"}, {"location_ids", R"(["inn"])"},
               {"linked_document_id", "ch1"}, {"plotline_id", "pl1"}, {"connected_event_ids", R"(["e3"])"},
               {"connections_json", R"([{"targetId":"e2","label":"causes"},{"targetId":"e9"}])"}});
  event("e2", {{"plotline_id", "pl1"}});
  event("e3", {});
  EXPECT_THAT(ids(references("t1", Type::tag).documents), ElementsAre("ch2"));
  const auto plot = references("pl1", Type::plotline);
  // Two plot points lead to ch2, which is listed once. ch1 is linked only by the event e1 and does
  // not count as a document of the plotline.
  EXPECT_THAT(ids(plot.documents), ElementsAre("ch2"));
  EXPECT_THAT(ids(plot.timelineEvents), ElementsAre("e1", "e2"));
  const auto e1 = references("e1", Type::timelineEvent);
  EXPECT_THAT(ids(e1.characters), ElementsAre("hero", "foe", "hero"));
  EXPECT_THAT(ids(e1.locations), ElementsAre("inn"));
  EXPECT_THAT(ids(e1.documents), ElementsAre("ch1"));
  EXPECT_THAT(ids(e1.plotlines), ElementsAre("pl1"));
  ASSERT_THAT(ids(e1.timelineEvents), ElementsAre("e2"));
  EXPECT_EQ(e1.timelineEvents.front().relationshipLabel, "causes");
  // e1 names e3, but connections between events are read from the naming side only, so e3 shows
  // nothing.
  EXPECT_TRUE(references("e3", Type::timelineEvent).isEmpty());
}

TEST_F(CrossReferencesTest, OneQueryPerIdGivesTheSameItemsInTheSameOrder) {
  for (int i = 0; i < 450; ++i) character("c" + std::to_string(i));
  std::string members = "[";
  // The members run backwards from c449 to c0, while the rows were inserted forwards. A lookup
  // that returned items in row order would fail the check on the first id. The last entry, at i =
  // 0, gets no comma, which keeps the JSON valid.
  for (int i = 449; i >= 0; --i) members += "\"c" + std::to_string(i) + "\"" + (i ? "," : "");
  members += "]";
  row("organizations", {{"id", "guild"}, {"project_id", "p"}, {"name", "Guild"}, {"member_ids_json", members}});
  const auto batched = references("guild", Type::organization);
  // The batched result must match the one gathered id by id, so the choice of lookup changes only
  // how the rows are fetched.
  const auto single = references("guild", Type::organization, CrossReferenceRepository::Lookups::onePerId);
  ASSERT_EQ(batched.characters.size(), 450U);
  EXPECT_EQ(batched.characters.front().id, "c449");
  EXPECT_EQ(ids(batched.characters), ids(single.characters));
}

TEST_F(CrossReferencesTest, ADatabaseFailureEndsTheRead) {
  // With the table gone its query fails, and the whole lookup reports the failure instead of
  // returning the kinds it could still read.
  ASSERT_TRUE(connection().execute("DROP TABLE relationships").ok());
  EXPECT_FALSE(CrossReferenceRepository(db()).getReferences("hero", Type::character, "p").ok());
}

}  // namespace
}  // namespace tellwick::cross_references

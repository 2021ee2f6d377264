/*
 * Runs the character, location, organization and relationship repositories against a database,
 * writing through them and checking with raw SQL, or changing rows with raw SQL and checking what
 * they read. Creating a character or location also creates a linked document, its twin, whose
 * title follows the name and which goes when the record is deleted. One fixture builds the tables
 * and repositories afresh for each test. The watch test adds a second connection to the same file,
 * and the last test reads the stored JSON with outside programs.
 */
#include <gmock/gmock.h>

#include <QProcess>

#include <nlohmann/json.hpp>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick {
namespace {

using ::testing::ElementsAre;

// The repositories share the fixture's one database, so a write through one of them or through
// connection() is seen by the others and by the raw queries.
class WorldbuildingRepositoriesTest : public testing::DatabaseTest {
 protected:
  // The base SetUp has to come first, since db() is used from the next statement on. Tables are
  // made before the repositories that work on them.
  void SetUp() override {
    DatabaseTest::SetUp();
    // As the sync layer makes them: no rules, so rows can lack values.
    createSyncedShape(db().characters());
    createSyncedShape(db().locations());
    createSyncedShape(db().organizations());
    createSyncedShape(db().relationships());
    // Unlike the four above, the documents table is made in its ordinary form. It must exist
    // because creating a character or location writes a document too.
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    characters.emplace(db());
    places.emplace(db());
    groups.emplace(db());
    relationships.emplace(db());
  }
  // Returns the first column of the result, so the query should select a single value such as
  // COUNT(*).
  int count(const std::string& sql) { return static_cast<int>(rawRow(sql).at(0).asInt()); }
  std::string text(const std::string& sql) { return rawRow(sql).at(0).asText(); }

  // Builds a record without a documentId, so that createCharacter has to supply the link. The
  // times are fixed in 2024, which lets tests compare against later stamps.
  characters::CharacterEntity character(const std::string& id, const std::string& name,
                                        const std::string& project = "p") {
    characters::CharacterEntity c;
    c.id = id;
    c.projectId = project;
    c.name = name;
    c.createdAt = c.updatedAt = DateTime::local(2024, 1, 1);
    return c;
  }
  // Locations built here belong to project "p"; a parent id makes one a child in the tree.
  locations::LocationEntity location(const std::string& id, const std::string& name,
                                     std::optional<std::string> parent = std::nullopt) {
    locations::LocationEntity l;
    l.id = id;
    l.projectId = "p";
    l.name = name;
    l.parentLocationId = parent;
    l.createdAt = l.updatedAt = DateTime::local(2024, 1, 1);
    return l;
  }
  // A failed read becomes a list with one "error: ..." text. Comparisons then fail with the
  // message in view, and value() is never called on a failed result.
  template <class Entity>
  static std::vector<std::string> names(const Result<std::vector<Entity>, database::DatabaseError>& read) {
    if (!read) return {"error: " + read.error().message()};
    std::vector<std::string> out;
    for (const auto& e : read.value()) out.push_back(e.name);
    return out;
  }

  // Optional because a repository needs db(), which is ready only in SetUp, after the fixture
  // object has been constructed.
  std::optional<characters::CharacterRepositoryImpl> characters;
  std::optional<locations::LocationRepositoryImpl> places;
  std::optional<organizations::OrganizationRepositoryImpl> groups;
  std::optional<characters::RelationshipRepositoryImpl> relationships;
};

// Follows one character through creation, a rename, an update from an outdated record and
// deletion, checking the linked document along the way.
TEST_F(WorldbuildingRepositoriesTest, ACharacterLivesAndDiesWithItsTwin) {
  // The result is kept because it carries the new documentId, which the record passed in lacks.
  auto made = characters->createCharacter(character("mara", "Mara"));
  ASSERT_TRUE(made.ok()) << made.error().message();
  ASSERT_TRUE(made.value().documentId);
  EXPECT_EQ(text("SELECT document_id FROM characters"), *made.value().documentId);
  EXPECT_EQ(text("SELECT title FROM documents"), "Mara");

  ASSERT_TRUE(characters->updateCharacter(made.value().copyWith({.name = std::string("Mara Vey")})).ok());
  EXPECT_EQ(text("SELECT title FROM documents"), "Mara Vey");
  // A stale record without its link keeps the row's.
  auto stale = made.value().copyWith({.documentId = std::optional<std::string>(), .name = std::string("M")});
  // This record was copied from the first version, so it knows neither the link nor the name "Mara
  // Vey".
  ASSERT_TRUE(characters->updateCharacter(stale).ok());
  // The link stays although the record came without one, while the name does change to "M". An
  // update that wrote the missing link as null would leave the document without its character.
  EXPECT_EQ(text("SELECT document_id FROM characters"), *made.value().documentId);
  EXPECT_EQ(text("SELECT name FROM characters"), "M");

  // No character "tom" is ever created, yet the relationship is stored: the tables made in SetUp
  // carry no rule tying it to existing characters.
  characters::RelationshipEntity r{.id = "r", .projectId = "p", .sourceCharacterId = "mara",
                                   .targetCharacterId = "tom", .createdAt = DateTime::local(2024, 1, 2),
                                   .updatedAt = DateTime::local(2024, 1, 2)};
  ASSERT_TRUE(relationships->createRelationship(r).ok());
  ASSERT_TRUE(characters->deleteCharacter("mara").ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
  // Deleting the character removes its document but leaves relationships that name it in place.
  EXPECT_EQ(relationships->getRelationships("p").value().size(), 1u);
}

TEST_F(WorldbuildingRepositoriesTest, AFailedTwinLeavesNeitherRowNorDocument) {
  // The trigger refuses each insert into documents, so the twin can't be written. The record and
  // its document must then fail as one unit, or a record without its document would remain.
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'no'); END"));
  EXPECT_FALSE(characters->createCharacter(character("mara", "Mara")).ok());
  EXPECT_FALSE(places->createLocation(location("keep", "Keep")).ok());
  organizations::OrganizationEntity guild;
  guild.id = "g";
  guild.projectId = "p";
  guild.name = "Guild";
  EXPECT_FALSE(groups->createOrganization(guild).ok());
  // Counts can't be negative, so a sum of zero means each of the four tables is empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters") + count("SELECT COUNT(*) FROM locations") +
                count("SELECT COUNT(*) FROM organizations") + count("SELECT COUNT(*) FROM documents"),
            0);
}

// Two rules in one tree: an update leaves alone the columns that the record doesn't carry, and a
// delete takes the children along with their documents.
TEST_F(WorldbuildingRepositoriesTest, LocationUpdateKeepsWhatTheRecordLacksAndDeleteTakesEveryTwin) {
  auto top = places->createLocation(location("top", "Kingdom"));
  ASSERT_TRUE(top.ok()) << top.error().message();
  // "a" and "b" sit under "top", while "other" stands apart and must survive the delete.
  ASSERT_TRUE(places->createLocation(location("a", "Arena", "top")).ok());
  ASSERT_TRUE(places->createLocation(location("b", "Bazaar", "top")).ok());
  ASSERT_TRUE(places->createLocation(location("other", "Other")).ok());
  // Written with SQL because it stands for a value the record doesn't carry. If the update wrote
  // such columns as null, "dry" would be lost.
  ASSERT_TRUE(connection().execute("UPDATE locations SET climate = 'dry' WHERE id = 'top'"));
  // Both times are read before the update, to be compared with what it leaves behind.
  const std::string createdBefore = text("SELECT created_at FROM locations WHERE id = 'top'");
  const std::string updatedBefore = text("SELECT updated_at FROM locations WHERE id = 'top'");

  ASSERT_TRUE(places->updateLocation(top.value().copyWith({.name = std::string("Old Kingdom")})).ok());
  EXPECT_EQ(text("SELECT climate FROM locations WHERE id = 'top'"), "dry");
  EXPECT_EQ(text("SELECT created_at FROM locations WHERE id = 'top'"), createdBefore);
  // The times are compared as text, so this relies on a stored form that sorts in time order.
  EXPECT_GT(text("SELECT updated_at FROM locations WHERE id = 'top'"), updatedBefore);
  // Looked up by id because four documents exist at this point.
  EXPECT_EQ(text("SELECT title FROM documents WHERE id = '" + *top.value().documentId + "'"), "Old Kingdom");

  ASSERT_TRUE(places->deleteLocation("top").ok());
  EXPECT_THAT(names(places->getLocations("p")), ElementsAre("Other"));
  // Four locations had four documents; deleting "top" takes three of each, and the document left
  // is that of "Other".
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 1);
  EXPECT_EQ(text("SELECT title FROM documents"), "Other");
}

TEST_F(WorldbuildingRepositoriesTest, RelationshipsStoreTheirFlagsAndKeepWhatTheRecordLacks) {
  // The two flags aren't given here, so the checks below also fix their defaults: public yes,
  // secret no.
  characters::RelationshipEntity r{.id = "r", .projectId = "p", .sourceCharacterId = "a", .targetCharacterId = "b",
                                   .type = characters::RelationshipType::mentor, .customLabel = "Guide",
                                   .strength = 4, .createdAt = DateTime::local(2024, 1, 2),
                                   .updatedAt = DateTime::local(2024, 1, 2)};
  ASSERT_TRUE(relationships->createRelationship(r).ok());
  // Flags are stored as the integers 1 and 0, which is what anything else reading the table sees.
  const auto row = rawRow("SELECT is_public, is_secret FROM relationships");
  EXPECT_EQ(row["is_public"].asInt(), 1);
  EXPECT_EQ(row["is_secret"].asInt(), 0);
  // Stored from "a" to "b" but asked for as "b", "a": the lookup works in either direction and
  // returns the record unchanged, with its source still "a".
  EXPECT_EQ(relationships->getRelationshipBetween("b", "a").value(), r);

  // Set behind the repository's back, as the record has no such value. The update that follows
  // must change strength and leave this label alone.
  ASSERT_TRUE(connection().execute("UPDATE relationships SET reverse_type_label = 'Pupil'"));
  r.strength = 5;
  ASSERT_TRUE(relationships->updateRelationship(r).ok());
  EXPECT_EQ(text("SELECT reverse_type_label FROM relationships"), "Pupil");
  // "b" is the target, so the list for a character includes relationships pointing at it as well
  // as those it starts.
  EXPECT_EQ(relationships->getRelationshipsForCharacter("b").value().at(0).strength, 5);
}

// The search and the variant lookup match differently: the search ignores case and lets % act as a
// wildcard, while the variant lookup takes the parent id exactly as written.
TEST_F(WorldbuildingRepositoriesTest, CharacterSearchAndVariants) {
  // Returns nothing because ASSERT_TRUE may only be used in a void function. A failure there
  // leaves the lambda but not the test, so the id is printed to show which character is missing.
  auto add = [&](const std::string& id, const std::string& name, std::vector<std::string> aliases,
                 std::optional<std::string> parent = std::nullopt, const std::string& project = "p") {
    auto c = character(id, name, project);
    c.aliases = std::move(aliases);
    if (parent) c.customFields["parentCharacterId"] = *parent;
    ASSERT_TRUE(characters->createCharacter(c).ok()) << id;
  };
  // The name in small letters shows the list order: capitals sort before small letters, so "alice"
  // comes after "Upper".
  add("alice", "alice", {});
  // Stored as ["B","Bobby"], which contains a comma, while Cy's ["C"] does not. The search looks
  // at the stored text, so a query of "," finds only Bob.
  add("bob", "Bob", {"B", "Bobby"});
  add("cy", "Cy", {"C"});
  // In project "q", so searches of "p" must leave it out. The variant lookup takes no project and
  // does find it.
  add("far", "Far", {}, std::string("abc"), "q");
  // In an SQL LIKE pattern the underscore stands for any one character, so "a_c" would also match
  // "abc". This row and the next, whose parent differs from "abc" only by case, would show such a
  // match.
  add("near", "Near", {}, std::string("a_c"));
  add("upper", "Upper", {}, std::string("ABC"));
  auto keeper = character("keeper", "Keeper", "p");
  keeper.notes = "Hides in the lighthouse";
  ASSERT_TRUE(characters->createCharacter(keeper).ok());
  struct Case {
    const char* name;
    std::string query;
    std::vector<std::string> expected;
  };
  // No character contains a percent sign, yet "%" lists the same six as the empty query. The
  // expected lists include the order as well as the members.
  const std::vector<Case> cases = {
      {"empty", "", {"Bob", "Cy", "Keeper", "Near", "Upper", "alice"}},
      {"percent", "%", {"Bob", "Cy", "Keeper", "Near", "Upper", "alice"}},
      {"a comma: two or more aliases", ",", {"Bob"}},
      {"capitals", "ALI", {"alice"}},
      {"the notes are searched too", "LIGHTHOUSE", {"Keeper"}},
      {"another project's character stays out", "far", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(characters->searchCharacters("p", c.query)), c.expected);
  }
  // Only "Far" has exactly "abc" as its parent: "Upper" has "ABC" and "Near" has "a_c".
  EXPECT_EQ(names(characters->getVariants("abc")), std::vector<std::string>{"Far"});
  EXPECT_EQ(names(characters->getVariants("a_c")), std::vector<std::string>{"Near"});
  EXPECT_EQ(text("SELECT custom_fields_json FROM characters WHERE id = 'far'"), R"({"parentCharacterId":"abc"})");
}

// A row with a missing value must not make the whole list fail. The repository fills in a default
// and logs the gap, and it leaves out a row that has no id.
TEST_F(WorldbuildingRepositoriesTest, ARowLackingARequiredValueStillListsBesideTheOthers) {
  ASSERT_TRUE(characters->createCharacter(character("bob", "Bob")).ok());
  ASSERT_TRUE(characters->createCharacter(character("mara", "Mara")).ok());
  ASSERT_TRUE(places->createLocation(location("keep", "Keep")).ok());
  // Possible only because SetUp makes this table without NOT NULL rules.
  ASSERT_TRUE(connection().execute("UPDATE characters SET role = NULL WHERE id = 'bob'"));
  ASSERT_TRUE(connection().execute("UPDATE locations SET type = NULL, name = NULL"));
  // With no id the row can't be addressed, and "Ghost" doesn't appear in the list below.
  ASSERT_TRUE(connection().execute(
      "INSERT INTO characters (id, project_id, name) VALUES (NULL, 'p', 'Ghost')"));
  // Has to exist before the read, since the message is logged while the rows are being read.
  LogCapture log;
  const auto listed = characters->getCharacters("p");
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  EXPECT_THAT(names(listed), ElementsAre("Bob", "Mara"));
  // Bob comes first by name, and his missing role reads as supporting, the same fallback an
  // unknown role gets.
  EXPECT_EQ(listed.value().front().role, characters::CharacterRole::supporting);
  EXPECT_TRUE(log.contains(QStringLiteral("characters row bob has no role"))) << log.lines().join('\n').toStdString();
  const auto place = places->getLocation("keep");
  // Two separate checks: the read succeeded, and it found a row. Only then can the entity be
  // reached in the lines below.
  ASSERT_TRUE(place.ok() && place.value());
  EXPECT_EQ(place.value()->type, "other");
  EXPECT_EQ(place.value()->name, "");
}

// The watched lists are kept between changes and read again only where the
// change names its rows; after every kind of write, by this connection or by
// another standing in for sync, each must equal a full read.
TEST_F(WorldbuildingRepositoriesTest, WatchedListsFollowEveryWriteAsAFullReadGivesThem) {
  // The name doubles as the id, and the three are created out of name order, so creation order
  // can't pass for sorted order.
  for (const char* name : {"Bea", "Cal", "Ann"}) {
    ASSERT_TRUE(characters->createCharacter(character(name, name)).ok());
    ASSERT_TRUE(places->createLocation(location(name, name)).ok());
  }
  // Needed for the cases written through the second connection, whose changes the watched lists
  // must also follow.
  connection().followOtherConnections(std::chrono::milliseconds(10));
  // A second connection to the fixture's own database file, opened with the same key.
  auto opened = sql::Database::open(path("tables.db"), key());
  ASSERT_TRUE(opened.ok());
  sql::Database& other = *opened.value();

  // One text per row with id, name and notes, so two lists are equal only if the order matches
  // too. A missing note shows as "-": a row may read "Cal:Cal:seen" or "Bea:Bea:-".
  const auto describe = [](const auto& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.id + ":" + e.name + ":" + e.notes.value_or("-"));
    return out;
  };
  // Declared before the subscriptions because the callbacks write to them by reference; locals are
  // destroyed in reverse order, so these outlive both.
  std::vector<std::string> watchedCharacters;
  std::vector<std::string> watchedPlaces;
  int emissions = 0;
  Subscription a = characters->watchCharacters("p").listen([&](const auto& list) {
    watchedCharacters = describe(list);
    ++emissions;
  });
  Subscription b = places->watchLocations("p").listen([&](const auto& list) {
    watchedPlaces = describe(list);
    ++emissions;
  });
  // Each list is delivered once on subscribing. Waiting for both gives the cases a settled count
  // to start from.
  ASSERT_TRUE(testing::waitUntil([&] { return emissions == 2; }));

  // The name comes with its own quotes, so that NULL can be passed as well. The one time fills
  // both created_at and updated_at.
  const auto insert = [](const std::string& id, const std::string& project, const std::string& name,
                         const std::string& created) {
    return "INSERT INTO %t (id, project_id, name, created_at, updated_at) VALUES ('" + id + "', '" + project +
           "', " + name + ", '" + created + "', '" + created + "')";
  };
  // The cases run in this order on the same rows and build on each other: "bob" must be inserted
  // before it is moved out, and "elsewhere" moved in before it is deleted. Adding or reordering a
  // case changes the starting point of those after it.
  const struct {
    const char* name;
    bool byOther;
    std::string sql;  // %t: the table
  } cases[] = {
      {"an insert in the middle", true, insert("bob", "p", "'Bob'", "2024-01-01T00:00:00.000Z")},
      {"a rename that moves the row", true, "UPDATE %t SET name = 'Zoe' WHERE id = 'Ann'"},
      {"a change in place", false, "UPDATE %t SET notes = 'seen' WHERE id = 'Cal'"},
      {"an equal name, earlier", true, insert("early", "p", "'Zoe'", "2023-06-01T00:00:00.000Z")},
      {"an equal name and time, by id", true, insert("a-zoe", "p", "'Zoe'", "2023-06-01T00:00:00.000Z")},
      {"a row without a name", true, insert("nameless", "p", "NULL", "2024-01-01T00:00:00.000Z")},
      {"a row of another project", true, insert("elsewhere", "q", "'Ada'", "2024-01-01T00:00:00.000Z")},
      {"a row moved into the project", true, "UPDATE %t SET project_id = 'p' WHERE id = 'elsewhere'"},
      {"a row moved out of it", true, "UPDATE %t SET project_id = 'q' WHERE id = 'bob'"},
      {"a row deleted", true, "DELETE FROM %t WHERE id = 'Cal'"},
      // The newest row goes, so the new one takes its rowid.
      {"a row deleted and one inserted under its rowid", false,
       "DELETE FROM %t WHERE id = 'elsewhere'; " + insert("reused", "p", "'Ida'", "2024-01-01T00:00:00.000Z")},
      {"every row at once", true, "UPDATE %t SET name = name || '!'"},
      {"rows nobody names", true, "DELETE FROM %t WHERE id = 'early'; INSERT OR REPLACE INTO %t (id, project_id, "
                                  "name, created_at, updated_at) VALUES ('a-zoe', 'p', 'Amy', '', '')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the writes, so that deliveries they cause are counted.
    const int before = emissions;
    for (const char* table : {"characters", "locations"}) {
      std::string sql = c.sql;
      // Replaces each placeholder in turn, as a script may hold several; the last case has two. It
      // ends because neither table name contains "%t".
      for (std::size_t at; (at = sql.find("%t")) != std::string::npos;) sql.replace(at, 2, table);
      // Run as a script because some cases hold two statements.
      ASSERT_TRUE((c.byOther ? other : connection()).executeScript(sql)) << sql;
    }
    const auto current = [&] {
      return watchedCharacters == describe(characters->getCharacters("p").value()) &&
             watchedPlaces == describe(places->getLocations("p").value());
    };
    // Both conditions are needed. The count asks for two deliveries even where the lists stay the
    // same, as with the row of project "q", and a script of two statements may deliver a halfway
    // state first, so the content must also match a full read.
    EXPECT_TRUE(testing::waitUntil([&] { return emissions >= before + 2 && current(); }));
    // Repeated after the wait so that a timeout prints the differing rows and not just a failed
    // condition.
    EXPECT_EQ(watchedCharacters, describe(characters->getCharacters("p").value()));
    EXPECT_EQ(watchedPlaces, describe(places->getLocations("p").value()));
  }
}

// The stored form as outside tools read it: the variant's custom fields,
// read with the sqlcipher shell and the key, are what jq -c makes of them.
class StoredVariantTest : public testing::TempDirTest {};

TEST_F(StoredVariantTest, AVariantsCustomFieldsAreCompactInTheirKeyOrderForOutsideTools) {
  const std::string key = "worldbuilding-test-key";
  auto opened = sql::Database::open(path("variants.db"), key);
  ASSERT_TRUE(opened.ok());
  database::AppDatabase db(*opened.value());
  ASSERT_TRUE(db.characters().createTable().ok());
  // Creating the variant below writes its document too, so this table is needed even though only
  // the character is read.
  ASSERT_TRUE(db.documentsTable().createTable().ok());
  ASSERT_TRUE(db.bookmarksTable().createTable().ok());
  characters::CharacterEntity variant;
  variant.id = "v";
  variant.projectId = "p";
  variant.name = "Mara (young)";
  variant.customFields = Json::object();
  // The order in which the two keys are added is the order expected in the stored text.
  variant.customFields["parentCharacterId"] = "m-1";
  variant.customFields["parentCharacterName"] = "Mara";
  variant.createdAt = variant.updatedAt = DateTime::local(2024, 1, 1);
  ASSERT_TRUE(characters::CharacterRepositoryImpl(db).createCharacter(variant).ok());

  // Feeds input to a program and returns what it prints, trimmed. If the program can't be started,
  // the result is a text such as "(jq did not start)", so the comparison fails with the reason
  // shown.
  const auto run = [](const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return QByteArray("(" + program.toUtf8() + " did not start)");
    process.write(input);
    // Both programs read until their input ends; without this they would keep waiting until the
    // time limit below.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.readAllStandardOutput().trimmed();
  };
  // The key goes in on standard input, never on a command line.
  const QByteArray stored = run(QStringLiteral("sqlcipher"), {path("variants.db")},
                                "PRAGMA key = '" + QByteArray::fromStdString(key) +
                                    "';\nSELECT custom_fields_json FROM characters WHERE id = 'v';\n");
  const QByteArray lines = stored.split('\n').last();
  EXPECT_EQ(lines, R"({"parentCharacterId":"m-1","parentCharacterName":"Mara"})");
  // jq -c prints compact JSON and keeps the key order, so getting the same bytes back shows the
  // stored text was already in that form.
  EXPECT_EQ(run(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral(".")}, lines), lines);
}

}  // namespace
}  // namespace tellwick

/*
 * Exercises the tools for characters, locations, relationships and references, then the snapshots
 * on which a session's undo rests. SetUp fills pA and pB through the repositories, so characters
 * and locations get their twin documents as in normal use. An update or deletion inside a session
 * records the earlier state under a key of kind and id; recordOf and undoPlan turn that back into
 * stored entities. projectState() condenses a project into one string for comparisons before and
 * after, and outsideRows() does the same from another process.
 */
#include <gmock/gmock.h>

#include <QUuid>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/character_tool_handler.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "support/outside_programs.h"

namespace tellwick::ai {
namespace {

using characters::CharacterEntity;
using characters::CharacterRole;
using locations::LocationEntity;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Project pA holds Ann and Ben (and their twins under "Characters"), the
// harbour under "Locations" and a friendship between them; pB holds Cat, a
// moor and their own relationship.
class PeopleToolsTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    characterRepo = std::make_shared<characters::CharacterRepositoryImpl>(db(), worldbuilding);
    locationRepo = std::make_shared<locations::LocationRepositoryImpl>(db(), worldbuilding);
    relationshipRepo = std::make_shared<characters::RelationshipRepositoryImpl>(db());
    addFolder("fc", "Characters");
    addFolder("fl", "Locations");
    // Ann has a value in the fields that later tests watch. avatarPath and customFields matter
    // most: the snapshot JSON does not hold them, so undo has to take them from the stored record.
    addCharacter("c1", "Ann", "pA", [](CharacterEntity& c) {
      c.role = CharacterRole::protagonist;
      c.motivation = "Find her brother";
      c.age = 30;
      c.aliases = {"The Widow"};
      c.avatarPath = "/pictures/ann.png";
      c.customFields = Json{{"eyes", "grey"}};
    });
    addCharacter("c2", "Ben", "pA");
    addCharacter("c3", "Cat", "pB");
    addLocation("l1", "Harbour", "pA");
    addLocation("l9", "Moor", "pB");
    addRelationship("r1", "pA", "c1", "c2", characters::RelationshipType::friend_);
    // pB has a single character, so its relationship runs from Cat to herself.
    addRelationship("r9", "pB", "c3", "c3", characters::RelationshipType::neutral);
  }

  void addCharacter(const std::string& id, const std::string& name, const std::string& projectId,
                    const std::function<void(CharacterEntity&)>& shape = {}) {
    CharacterEntity c;
    c.id = id;
    c.projectId = projectId;
    c.name = name;
    c.createdAt = DateTime::local(2024, 1, 1, 9, 0);
    c.updatedAt = c.createdAt;
    // An empty std::function tests as false, and calling it would throw. shape runs last, so it
    // can override any of the defaults set above.
    if (shape) shape(c);
    ASSERT_TRUE(characterRepo->createCharacter(c).ok());
  }
  void addLocation(const std::string& id, const std::string& name, const std::string& projectId) {
    LocationEntity l;
    l.id = id;
    l.projectId = projectId;
    l.name = name;
    l.type = "city";
    // The snapshot JSON leaves out image paths as well; one path is set so that losing it in an
    // update or undo would be noticed.
    l.imagePaths = {"/pictures/harbour.png"};
    l.createdAt = DateTime::local(2024, 1, 1, 9, 0);
    l.updatedAt = l.createdAt;
    ASSERT_TRUE(locationRepo->createLocation(l).ok());
  }
  void addRelationship(const std::string& id, const std::string& projectId, const std::string& source,
                       const std::string& target, characters::RelationshipType type) {
    characters::RelationshipEntity r{.id = id, .projectId = projectId, .sourceCharacterId = source,
                                     .targetCharacterId = target, .type = type};
    r.createdAt = DateTime::local(2024, 1, 1, 9, 0);
    r.updatedAt = r.createdAt;
    ASSERT_TRUE(relationshipRepo->createRelationship(r).ok());
  }

  AiToolResult tool(const std::string& name, Json arguments) { return run(call(name, std::move(arguments))); }

  // Unwraps the query result and then the optional, so the character must exist.
  CharacterEntity character(const std::string& id) { return characterRepo->getCharacter(id).value().value(); }
  LocationEntity location(const std::string& id) { return locationRepo->getLocation(id).value().value(); }

  // What the writer would see of the three kinds and the binder, times of the record's own writes aside.
  std::string projectState(const std::string& projectId) {
    std::string state;
    const std::vector<CharacterEntity> people = characterRepo->getCharacters(projectId).value();
    for (const CharacterEntity& c : people) {
      Json j = CharacterToolHandler::characterEntityToJson(c);
      // Only updatedAt is dropped. createdAt stays in, so a record made anew with another creation
      // time would still count as a change.
      j.erase("updatedAt");
      // These three fields are not part of the JSON and are added by hand; without them a lost
      // twin or picture would go unseen.
      state += dumpJson(j) + c.documentId.value_or("-") + c.avatarPath.value_or("-") + dumpJson(c.customFields) + "\n";
    }
    const std::vector<LocationEntity> places = locationRepo->getLocations(projectId).value();
    for (const LocationEntity& l : places) {
      Json j = CharacterToolHandler::locationEntityToJson(l);
      j.erase("updatedAt");
      state += dumpJson(j) + l.documentId.value_or("-") + std::to_string(l.imagePaths.size()) + "\n";
    }
    auto relationships = db().relationships().select(
        database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "id ASC"});
    for (const auto& r : relationships.value()) state += r.toString() + "\n";
    // For documents only the id, title, parent and trash flag are compared, so a changed position
    // or depth does not show up here.
    auto documents = db().documentsTable().select(
        database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "id ASC"});
    for (const auto& d : documents.value()) {
      state += d.id + "|" + d.title + "|" + d.parentId.value_or("-") + "|" + (d.isDeleted ? "trash" : "live") + "\n";
    }
    return state;
  }
  // The other project's rows as the sqlcipher shell reads them from the file.
  std::string outsideRows(const char* projectId) {
    // The key goes in on standard input, never on a command line.
    const QByteArray where = QByteArray(" WHERE project_id = '") + projectId + "' ORDER BY id;\n";
    auto read = tellwick::testing::runOutsideProgram(
        QStringLiteral("sqlcipher"), {path("tables.db")}, QStringLiteral("sqlcipher"), 30000,
        QByteArray::fromStdString(keyPragma()) + "\nSELECT * FROM characters" + where +
            "SELECT * FROM locations" + where + "SELECT * FROM relationships" + where + "SELECT * FROM documents" +
            where);
    EXPECT_TRUE(read);
    // If the program could not be run, the failure is recorded and an empty string returned, so
    // the empty result is never dereferenced.
    return read ? read->output.toStdString() : std::string();
  }



  std::shared_ptr<characters::CharacterRepositoryImpl> characterRepo;
  std::shared_ptr<locations::LocationRepositoryImpl> locationRepo;
  std::shared_ptr<characters::RelationshipRepositoryImpl> relationshipRepo;
};

TEST_F(PeopleToolsTest, CharactersAndLocationsAreListedReadCreatedAndUpdated) {
  // Roles are shown with a capital letter, but as an argument they are matched in lower case.
  EXPECT_EQ(tool("list_characters", {{"projectId", "pA"}}).content,
            "- c1 | Protagonist | \"Ann\"\n- c2 | Supporting | \"Ben\"\n");
  // Fields that were never set are left out of the answer, so Ann shows only what SetUp gave her.
  EXPECT_EQ(tool("read_character", {{"characterId", "c1"}}).content,
            "# Ann\n**ID:** c1\n**Role:** Protagonist\n**Aliases:** The Widow\n**Age:** 30\n"
            "**Motivation:** Find her brother\n");

  // "Protagonist" is the spelling the list shows, yet it matches no role as an argument and falls
  // back to supporting. The exact "antagonist" further down is kept.
  const AiToolResult made = tool("create_character", {{"projectId", "pA"}, {"name", "Dora"}, {"role", "Protagonist"}});
  const std::string dora = createdId(made);
  EXPECT_EQ(made.content, "Character \"Dora\" created with ID " + dora + ".");
  EXPECT_EQ(QUuid::fromString(QString::fromStdString(dora)).version(), QUuid::Random);
  EXPECT_EQ(character(dora).role, CharacterRole::supporting);
  EXPECT_EQ(row(character(dora).documentId.value()).parentId, "fc");
  EXPECT_EQ(character(createdId(tool("create_character", {{"projectId", "pA"}, {"name", "Eve"}, {"role", "antagonist"}})))
                .role,
            CharacterRole::antagonist);
  // With both arguments bad the answer is about projectId, so the project is checked before the
  // name.
  EXPECT_EQ(tool("create_character", {{"name", ""}}).content, "Missing required parameter: projectId");
  EXPECT_EQ(tool("create_character", {{"projectId", "pA"}, {"name", ""}}).content, "Missing required parameter: name");

  // The age is cut and not rounded: 41.9 is stored as 41.
  EXPECT_EQ(tool("update_character", {{"characterId", "c1"}, {"age", 41.9}}).content, "Character \"Ann\" updated.");
  EXPECT_EQ(character("c1").age, 41);
  // A null age leaves the stored one alone, unlike a null role, which further down resets the role
  // to supporting.
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"age", nullptr}}).success);
  EXPECT_EQ(character("c1").age, 41);
  const DateTime before = character("c1").updatedAt;
  // Cleared so that the summary of the next call stands alone. An update naming no field still
  // succeeds, moves updatedAt on and leaves a summary.
  executor->sessionContext().actionSummaries.clear();
  EXPECT_EQ(tool("update_character", {{"characterId", "c1"}}).content, "Character \"Ann\" updated.");
  EXPECT_TRUE(character("c1").updatedAt.isAfter(before));
  EXPECT_THAT(executor->sessionContext().actionSummaries, ElementsAre("Updated character \"Ann\""));
  // An empty text is a value: it is stored and its line is printed, whereas a field that was never
  // set has no line.
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"motivation", ""}}).success);
  EXPECT_THAT(tool("read_character", {{"characterId", "c1"}}).content, HasSubstr("**Motivation:** \n"));
  // The role is absent from this call, so protagonist has to stay.
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"gender", "female"}}).success);
  EXPECT_EQ(character("c1").role, CharacterRole::protagonist);
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"role", nullptr}}).success);
  EXPECT_EQ(character("c1").role, CharacterRole::supporting);
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"name", "Anna"}}).success);
  EXPECT_EQ(row(character("c1").documentId.value()).title, "Anna");  // the twin follows

  // An empty type is kept as it is, and only an absent one becomes "other". In the list the empty
  // type leaves two blanks between the bars.
  const std::string empty = createdId(tool("create_location", {{"projectId", "pA"}, {"name", "Pier"}, {"type", ""}}));
  EXPECT_EQ(location(empty).type, "");
  const std::string plain = createdId(tool("create_location", {{"projectId", "pA"}, {"name", "Quay"}}));
  EXPECT_EQ(location(plain).type, "other");
  EXPECT_EQ(row(location(plain).documentId.value()).parentId, "fl");
  // The secrets argument is accepted, but the text of read_location below does not show it.
  EXPECT_EQ(tool("update_location", {{"locationId", "l1"}, {"atmosphere", "Salt and tar"}, {"secrets", "x"}}).content,
            "Location \"Harbour\" updated.");
  EXPECT_EQ(tool("read_location", {{"locationId", "l1"}}).content,
            "# Harbour\n**ID:** l1\n**Type:** city\n**Atmosphere:** Salt and tar\n");
  EXPECT_EQ(tool("list_locations", {{"projectId", "pA"}}).content,
            "- l1 | city | \"Harbour\"\n- " + empty + " |  | \"Pier\"\n- " + plain + " | other | \"Quay\"\n");
  // The tool's update must carry over the image paths, which are not among its arguments.
  EXPECT_EQ(location("l1").imagePaths.size(), 1u);
}

TEST_F(PeopleToolsTest, HostileArgumentsAnswerTheirTextsAndChangeNothing) {
  const std::string ours = projectState("pA");
  const std::string theirs = outsideRows("pB");
  struct Case {
    const char* tool;
    Json arguments;
    std::string expected;
  };
  // This wide range only bounds the number that may be sent; a strength within it is then brought
  // to 1 to 5, as the relationship test shows.
  const std::string range = "must be a whole number from -1000000 to 1000000";
  // Texts of 256 and 100001 characters are each one over their limit. A strength of the wrong type
  // is reported even when projectId is absent, so types are checked before required arguments.
  // Both ends of a relationship are looked up in pA, which is why c3 is tried as source and as
  // target. Entity types match exactly, so "Character" and "timeline_event" fail, and an empty one
  // counts as absent.
  const std::vector<Case> cases = {
      {"update_character", {{"characterId", "c3"}, {"name", "Mine"}}, "Character not found: c3"},
      {"read_character", {{"characterId", "c3"}}, "Character not found: c3"},
      {"update_location", {{"locationId", "l9"}, {"name", "Mine"}}, "Location not found: l9"},
      {"list_characters", {{"projectId", "pB"}}, "Project not found: pB"},
      {"create_character", {{"projectId", "pB"}, {"name", "Spy"}}, "Project not found: pB"},
      {"update_character", {{"characterId", "c1"}, {"age", -1}}, "Invalid age: must be a whole number from 0 to 1000000"},
      {"update_character", {{"characterId", "c1"}, {"age", 1e300}}, "Invalid age: must be a whole number from 0 to 1000000"},
      {"update_character", {{"characterId", "c1"}, {"age", "41"}},
       "Error executing update_character: age must be a number, not a text \"41\""},
      {"update_character", {{"characterId", "c1"}, {"role", std::string(10000, 'r')}},
       "Invalid role: longer than 255 characters"},
      {"create_character", {{"projectId", "pA"}, {"name", std::string(256, 'n')}},
       "Invalid name: longer than 255 characters"},
      {"update_character", {{"characterId", "c1"}, {"name", ""}}, "Invalid name: must not be empty"},
      {"update_location", {{"locationId", "l1"}, {"name", ""}}, "Invalid name: must not be empty"},
      {"update_character", {{"characterId", "c1"}, {"backstory", std::string(100001, 'b')}},
       "Invalid backstory: longer than 100000 characters"},
      {"create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c1"}, {"targetCharacterId", "c2"}, {"strength", 1e300}},
       "Invalid strength: " + range},
      {"create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c1"}, {"targetCharacterId", "c2"}, {"strength", "NaN"}},
       "Error executing create_relationship: strength must be a number, not a text \"NaN\""},
      {"create_relationship", {{"strength", "NaN"}},
       "Error executing create_relationship: strength must be a number, not a text \"NaN\""},
      {"create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c1"}, {"targetCharacterId", "c3"}},
       "Character not found: c3"},
      {"create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c3"}, {"targetCharacterId", "c1"}},
       "Character not found: c3"},
      {"list_relationships", {{"projectId", "pA"}, {"characterId", "c3"}}, "Character not found: c3"},
      {"delete_relationship", {{"relationshipId", "r9"}}, "Relationship not found: r9"},
      {"delete_relationship", {{"relationshipId", "zz"}}, "Relationship not found: zz"},
      {"list_entity_references", {{"projectId", "pA"}, {"entityId", "c1"}, {"entityType", "timeline_event"}},
       "Invalid entityType: timeline_event"},
      {"list_entity_references", {{"projectId", "pA"}, {"entityId", "c1"}, {"entityType", "Character"}},
       "Invalid entityType: Character"},
      {"list_entity_references", {{"projectId", "pA"}, {"entityId", "c1"}, {"entityType", ""}},
       "Missing required parameter: entityType"},
      {"list_entity_references", {{"projectId", "pA"}, {"entityId", "c3"}, {"entityType", "character"}},
       "Character not found: c3"},
      {"list_entity_references", {{"projectId", "pA"}, {"entityId", "l9"}, {"entityType", "location"}},
       "Location not found: l9"},
  };
  // A session is opened so that a snapshot or created id recorded by a refused call would show up
  // below.
  executor->startSession("plan");
  for (const Case& c : cases) {
    // The inner parentheses join the blank to a std::string first, so c.tool is added to a string
    // and not to another character pointer.
    SCOPED_TRACE(c.tool + (" " + quotedValue(c.arguments.dump())));
    const AiToolResult result = tool(c.tool, c.arguments);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.content, c.expected);
  }
  const AiSessionChanges recorded = executor->endSession();
  // A refused call must record nothing, or a later undo would write back entities that the plan
  // never touched.
  EXPECT_THAT(recorded.entitySnapshots, IsEmpty());
  EXPECT_THAT(recorded.createdEntityIds, IsEmpty());
  EXPECT_EQ(projectState("pA"), ours);
  // pB is compared as read from the file, so the check does not rest on the repositories under
  // test.
  EXPECT_EQ(outsideRows("pB"), theirs);
}

TEST_F(PeopleToolsTest, ASessionKeepsTheFirstSnapshotInItsStoredKeyOrder) {
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"name", "Unrecorded"}}).success);
  EXPECT_THAT(executor->sessionContext().entitySnapshots, IsEmpty());  // no session, no snapshot
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"name", "Ann"}}).success);

  executor->startSession("plan");
  // Taken before the first change of the session, as the state the snapshot must hold.
  const Json first = CharacterToolHandler::characterEntityToJson(character("c1"));
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"name", "Anna"}}).success);
  // A second change to the same character must not replace the snapshot; otherwise undo would stop
  // at "Anna" and not reach "Ann".
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"name", "Annabel"}}).success);
  EXPECT_TRUE(tool("update_location", {{"locationId", "l1"}, {"name", "Port"}}).success);
  const AiSessionChanges changes = executor->endSession();
  // Snapshots are filed under the kind, a colon and the id.
  ASSERT_TRUE(changes.entitySnapshots.contains("character:c1"));
  EXPECT_EQ(parseJson(changes.entitySnapshots.at("character:c1")).value(), first);

  struct Case {
    std::string key;
    const char* expected;
  };
  // The lists fix which fields are stored and in what order. They also show what is left out:
  // documentId, avatarPath and customFields for a character, imagePaths for a location.
  const std::vector<Case> cases = {
      {"character:c1",
       R"(["id","projectId","name","fullName","aliases","role","physicalDescription","age","birthday","gender",)"
       R"("occupation","personalityTraits","backstory","motivation","internalNeed","flaw","fear","lie","truth","arc",)"
       R"("ghostWound","speechPattern","vocabularyLevel","catchphrases","notes","tags","createdAt","updatedAt"])"},
      {"location:l1",
       R"(["id","projectId","name","type","description","history","significance","atmosphere","geography",)"
       R"("culture","secrets","notes","tags","createdAt","updatedAt"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // keys_unsorted lists the keys in the order of the text, where jq's plain keys would sort them
    // and hide a changed order. With -c the list comes on one line, like the expected text.
    auto keys = tellwick::testing::runOutsideProgram(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("keys_unsorted")},
                                                     QStringLiteral("jq"), 30000,
                                                     QByteArray::fromStdString(changes.entitySnapshots.at(c.key)));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->output.trimmed().toStdString(), c.expected);
  }
  const Json snapshot = first;
  EXPECT_EQ(snapshot["role"], "protagonist");
  // A field that was never set is written as null, so its key is there in every case.
  EXPECT_EQ(snapshot["fullName"], nullptr);
  // Compared as a moment in time, so the zone in which the text was written does not matter.
  EXPECT_TRUE(DateTime::parseIso8601(snapshot["createdAt"].get<std::string>())->isSameInstant(DateTime::local(2024, 1, 1, 9, 0)));
}

TEST_F(PeopleToolsTest, SnapshotsAreReadStrictlyWhereTheyMustBe) {
  const Json good = CharacterToolHandler::characterEntityToJson(character("c1"));
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    bool readable;
    // Looked at only for readable cases; the unreadable ones leave it at its default.
    CharacterRole role;
  };
  // Times must be present and valid, and a wrong type in age or tags makes the whole snapshot
  // unreadable. An unknown role reads as supporting, a null list is accepted, and extra keys are
  // ignored.
  const std::vector<Case> cases = {
      {"as written", [](Json&) {}, true, CharacterRole::protagonist},
      {"without createdAt", [](Json& j) { j.erase("createdAt"); }, false, {}},
      {"a time that is no time", [](Json& j) { j["updatedAt"] = "yesterday"; }, false, {}},
      {"a role that names none", [](Json& j) { j["role"] = "hero"; }, true, CharacterRole::supporting},
      {"extra keys", [](Json& j) { j["avatarPath"] = "/elsewhere.png"; j["x"] = 1; }, true, CharacterRole::protagonist},
      {"an age as text", [](Json& j) { j["age"] = "41"; }, false, {}},
      {"null lists", [](Json& j) { j["aliases"] = nullptr; }, true, CharacterRole::protagonist},
      {"a list holding a number", [](Json& j) { j["tags"] = Json::array({1}); }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so changes do not add up from one case to the next.
    Json json = good;
    c.change(json);
    auto read = CharacterToolHandler::characterEntityFromJson(json);
    // Has to stop the test on a mismatch, since the lines after it read the value whenever there
    // is one.
    ASSERT_EQ(read.ok(), c.readable);
    if (!read) continue;
    EXPECT_EQ(read.value().role, c.role);
    // Holds even for the case that adds an avatarPath key: the reader does not take fields from
    // outside its list. They stay empty here, and undo keeps the stored ones.
    EXPECT_EQ(read.value().avatarPath, std::nullopt);
    EXPECT_EQ(read.value().customFields, Json::object());
  }
  Json place = CharacterToolHandler::locationEntityToJson(location("l1"));
  // A null type reads as "other", the same value a location gets when it is created without a
  // type.
  place["type"] = nullptr;
  EXPECT_EQ(CharacterToolHandler::locationEntityFromJson(place).value().type, "other");
}

TEST_F(PeopleToolsTest, UndoGivesBackTheSnapshotsFieldsAndKeepsTheWritersLaterOnes) {
  executor->startSession("plan");
  EXPECT_TRUE(tool("update_character", {{"characterId", "c1"}, {"name", "Anna"}, {"motivation", "Revenge"}}).success);
  const AiSessionRecord record = recordOf(executor->endSession());
  // Afterwards the writer changes what no snapshot holds.
  database::DocumentsTableCompanion twin;
  twin.id = "tw2";
  twin.projectId = "pA";
  twin.title = "Anna";
  twin.documentType = "character";
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(twin).ok());
  CharacterEntity later = character("c1");
  later.avatarPath = "/pictures/anna.png";
  later.customFields = Json{{"eyes", "green"}};
  // Ann now belongs to another twin, something the snapshot cannot know about.
  later.documentId = "tw2";
  ASSERT_TRUE(characterRepo->updateCharacter(later).ok());

  const AiUndoOutcome outcome = undoPlan(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  // The name and the motivation were changed in one character, which counts as one change.
  EXPECT_EQ(outcome.entityChanges, 1);
  const CharacterEntity now = character("c1");
  EXPECT_EQ(now.name, "Ann");
  EXPECT_EQ(now.motivation, "Find her brother");
  // From here on these are fields the snapshot does not hold, so the writer's later values must
  // survive the undo.
  EXPECT_EQ(now.avatarPath, "/pictures/anna.png");
  EXPECT_EQ(now.customFields, (Json{{"eyes", "green"}}));
  EXPECT_EQ(now.documentId, "tw2");
  // The restored name is passed on to the twin that Ann has now, not to the one she had during the
  // plan.
  EXPECT_EQ(row("tw2").title, "Ann");
}

TEST_F(PeopleToolsTest, AnUnreadableSnapshotIsSkippedAndTheRestOfTheUndoGoesOn) {
  Json broken = CharacterToolHandler::characterEntityToJson(character("c1"));
  broken.erase("createdAt");
  // This name would show up if the snapshot were applied in spite of its missing time.
  broken["name"] = "Broken";
  Json port = CharacterToolHandler::locationEntityToJson(location("l1"));
  port["name"] = "Old Harbour";
  // An unknown key must not make the snapshot unreadable, so the harbour is still restored.
  port["extra"] = true;
  Json ben = CharacterToolHandler::characterEntityToJson(character("c2"));
  // "hero" names no role and is read as supporting, so this snapshot still counts as readable.
  ben["role"] = "hero";
  ben["motivation"] = "Home";
  // Ben is supporting from the start, so he is first set to minor; otherwise the check on his role
  // could not tell a restored value from an untouched one.
  ASSERT_TRUE(characterRepo->updateCharacter(character("c2").copyWith({.role = CharacterRole::minor})).ok());
  // The record starts from empty changes and gets its snapshots by hand, which allows contents
  // that the tools would not write.
  AiSessionRecord record = recordOf({});
  record.entitySnapshots = {{"character:c1", dumpJson(broken)},
                            {"character:c2", dumpJson(ben)},
                            {"location:l1", dumpJson(port)},
                            {"character:c3", dumpJson(CharacterToolHandler::characterEntityToJson(character("c3")))}};
  const AiUndoOutcome outcome = undoPlan(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  // Ben and the harbour count. Ann's snapshot cannot be read, and c3 belongs to pB, so neither is
  // counted, and neither raises an error.
  EXPECT_EQ(outcome.entityChanges, 2);
  EXPECT_EQ(character("c1").name, "Ann");
  EXPECT_EQ(character("c2").role, CharacterRole::supporting);
  EXPECT_EQ(character("c2").motivation, "Home");
  EXPECT_EQ(location("l1").name, "Old Harbour");
  EXPECT_EQ(location("l1").imagePaths.size(), 1u);
}

TEST_F(PeopleToolsTest, RelationshipsAreCreatedListedAndDeleted) {
  // A character may be related to itself. With no further arguments the type is neutral, the
  // direction both ways and the strength 3.
  const AiToolResult made =
      tool("create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c2"}, {"targetCharacterId", "c2"}});
  EXPECT_EQ(made.content, "Relationship created with ID " + createdId(made) + ".");
  auto stored = relationshipRepo->getRelationshipBetween("c2", "c2").value().value();
  EXPECT_EQ(stored.type, characters::RelationshipType::neutral);
  EXPECT_TRUE(stored.isBidirectional);
  EXPECT_EQ(stored.strength, 3);
  EXPECT_EQ(executor->sessionContext().actionSummaries.back(), "Created Neutral relationship between characters");

  addCharacter("c4", "Dan", "pA");
  struct Strength {
    Json given;
    std::int64_t stored;
  };
  // The fraction is dropped and the number held within 1 to 5: 0 and -2 become 1, 9 becomes 5, and
  // 4.8 becomes 4.
  for (const Strength& s : std::vector<Strength>{{0, 1}, {-2, 1}, {9, 5}, {4.8, 4}}) {
    SCOPED_TRACE(s.given.dump());
    addCharacter("s", "Someone", "pA");
    ASSERT_TRUE(tool("create_relationship",
                     {{"projectId", "pA"}, {"sourceCharacterId", "c4"}, {"targetCharacterId", "s"}, {"strength", s.given}})
                    .success);
    EXPECT_EQ(relationshipRepo->getRelationshipBetween("c4", "s").value()->strength, s.stored);
    // Both are removed because the next round uses the same pair again, and a second relationship
    // between two characters is refused. Deleting the character leaves its relationship in place,
    // so that is deleted separately.
    ASSERT_TRUE(characterRepo->deleteCharacter("s").ok());
    ASSERT_TRUE(relationshipRepo->deleteRelationship(relationshipRepo->getRelationshipBetween("c4", "s").value()->id).ok());
  }

  // r1 was stored from c1 to c2; the opposite direction is still the same pair and is refused.
  EXPECT_EQ(tool("create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c2"}, {"targetCharacterId", "c1"}}),
            (AiToolResult{"c1", "create_relationship", false,
                          "A relationship already exists between these characters (ID: r1)."}));
  // A custom relationship is listed under its label, and since it runs one way it gets a single
  // arrow from source to target.
  const AiToolResult custom = tool("create_relationship", {{"projectId", "pA"},
                                                           {"sourceCharacterId", "c1"},
                                                           {"targetCharacterId", "c4"},
                                                           {"type", "custom"},
                                                           {"customLabel", "Sworn sister"},
                                                           {"isBidirectional", false},
                                                           {"description", "Since the flood"}});
  EXPECT_EQ(executor->sessionContext().actionSummaries.back(), "Created Custom relationship between characters");
  addCharacter("c5", "Eli", "pA");
  // The label is sent with the type friend, so the list below shows "Friend" and not "Pal".
  ASSERT_TRUE(tool("create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c4"}, {"targetCharacterId", "c5"},
                                           {"type", "friend"}, {"customLabel", "Pal"}})
                  .success);
  ASSERT_TRUE(characterRepo->deleteCharacter("c5").ok());  // the target is gone: its id is shown
  // Dan is the target of the first relationship and the source of the second, so filtering by a
  // character looks at both ends.
  EXPECT_EQ(tool("list_relationships", {{"projectId", "pA"}, {"characterId", "c4"}}).content,
            "- " + createdId(custom) + " | \"Ann\" \u2192 \"Dan\" | Sworn sister | strength: 3/5\n  Since the flood\n"
            "- " + relationshipRepo->getRelationshipBetween("c4", "c5").value()->id +
                " | \"Dan\" \u2194 \"c5\" | Friend | strength: 3/5\n");
  // An empty characterId means no filter, so r1 is listed although no character was named.
  EXPECT_THAT(tool("list_relationships", {{"projectId", "pA"}, {"characterId", ""}}).content,
              HasSubstr("- r1 | \"Ann\" \u2194 \"Ben\" | Friend | strength: 3/5\n"));

  EXPECT_EQ(tool("delete_relationship", {{"relationshipId", "r1"}}).content, "Relationship deleted.");
  EXPECT_EQ(executor->sessionContext().actionSummaries.back(), "Deleted relationship r1");
  EXPECT_EQ(relationshipRepo->getRelationshipBetween("c1", "c2").value(), std::nullopt);
}

TEST_F(PeopleToolsTest, ReferencesAreListedByKindUnderTheirHeadings) {
  ASSERT_TRUE(connection().execute(
      "INSERT INTO timeline_events (id, project_id, title, created_at, updated_at) VALUES "
      "('e1', 'pA', 'Flood', '2024-01-01T09:00:00.000Z', '2024-01-01T09:00:00.000Z')"));
  // "timelineEvent" is the accepted spelling. An event that exists but is not referred to anywhere
  // gives a successful answer, not an error.
  EXPECT_EQ(tool("list_entity_references", {{"projectId", "pA"}, {"entityId", "e1"}, {"entityType", "timelineEvent"}}),
            (AiToolResult{"c1", "list_entity_references", true, "No references found for this entity."}));
  // The reference comes from r1, and the relationship's type stands in brackets after Ben's name.
  EXPECT_THAT(tool("list_entity_references", {{"projectId", "pA"}, {"entityId", "c1"}, {"entityType", "character"}}).content,
              HasSubstr("## Characters\n- c2 | \"Ben\" (friend)\n"));
}

TEST_F(PeopleToolsTest, OneUndoLeavesTheProjectAsItWasSaveWhatTheWriterChangedSince) {
  addCharacter("c4", "Dan", "pA");
  // r2 is stored before the state is taken, so the undo has to bring it back after the plan
  // deletes it.
  addRelationship("r2", "pA", "c2", "c4", characters::RelationshipType::rival);
  const std::string before = projectState("pA");

  executor->startSession("plan");
  const std::string made = createdId(tool("create_character", {{"projectId", "pA"}, {"name", "Fay"}}));
  const std::string renamed = createdId(tool("create_character", {{"projectId", "pA"}, {"name", "Gil"}}));
  const std::string place = createdId(tool("create_location", {{"projectId", "pA"}, {"name", "Cove"}}));
  EXPECT_TRUE(tool("update_character", {{"characterId", "c2"}, {"name", "Benedict"}, {"age", 50}}).success);
  EXPECT_TRUE(tool("update_location", {{"locationId", "l1"}, {"description", "Busy"}}).success);
  EXPECT_TRUE(tool("create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", made}, {"targetCharacterId", "c1"}})
                  .success);
  const std::string passing =
      createdId(tool("create_relationship", {{"projectId", "pA"}, {"sourceCharacterId", "c1"}, {"targetCharacterId", "c4"}}));
  // Created and deleted within one session: the undo must neither bring it back nor fail because
  // it is already gone.
  EXPECT_TRUE(tool("delete_relationship", {{"relationshipId", passing}}).success);
  EXPECT_TRUE(tool("delete_relationship", {{"relationshipId", "r2"}}).success);
  const AiSessionRecord record = recordOf(executor->endSession());
  // Created ids are kept by kind, in the order in which they were made.
  EXPECT_THAT(record.createdEntityIds.at("character"), ElementsAre(made, renamed));

  // The writer renames one of the new characters after the plan.
  CharacterEntity gil = character(renamed);
  gil.name = "Gilbert";
  ASSERT_TRUE(characterRepo->updateCharacter(gil).ok());
  // The twin's id is read now, while the character still exists.
  const std::string gilbertTwin = gil.documentId.value();

  const AiUndoOutcome outcome = undoPlan(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  // Gil was renamed after the plan, so the undo leaves him and counts him as kept, while Fay,
  // untouched since, is removed.
  EXPECT_EQ(outcome.kept, 1);
  EXPECT_EQ(character(renamed).name, "Gilbert");
  // The kept character is deleted by hand so that the rest of the project can be compared with the
  // state before the plan.
  ASSERT_TRUE(characterRepo->deleteCharacter(renamed).ok());
  // One comparison covers the old names and ages, the return of r2, and the removal of Fay, the
  // cove, their twins and the relationship between Fay and Ann.
  EXPECT_EQ(projectState("pA"), before);
  EXPECT_FALSE(database::DocumentOperations(db()).getDocumentById(gilbertTwin).value().has_value());
}

}  // namespace
}  // namespace tellwick::ai

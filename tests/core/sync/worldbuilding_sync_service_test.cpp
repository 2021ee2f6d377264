/*
 * Checks the link between worldbuilding entities and binder documents in both directions, by
 * calling the service and then reading the tables back. In one direction a document id yields or
 * renames an entity row; in the other an entity yields, renames or deletes its own document,
 * called its twin. The second fixture extends the first with a seeded binder and one service
 * shared by its helpers. Its tests usually insert an entity row, ask for the twin, and pass the
 * returned id on to renames, deletes and raw queries.
 */
#include "core/sync/worldbuilding_sync_service.h"

#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "platform/log/debug_log.h"

namespace tellwick {
namespace {

using database::DocumentEntry;
using database::DocumentOperations;
using database::DocumentsTableCompanion;

class WorldbuildingSyncServiceTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
  }
  // Takes the first column of the first row, so the statement must yield an integer there, as
  // COUNT(*) does even over an empty table.
  int count(const std::string& sql) { return static_cast<int>(rawRow(sql).at(0).asInt()); }
};

TEST_F(WorldbuildingSyncServiceTest, EnsuresOneEntityPerDocumentWithItsDefaults) {
  WorldbuildingSyncService service(db());
  ASSERT_TRUE(service.ensureCharacterForDoc("d1", "p1", "Mara", {}).ok());
  // A second call for the same document succeeds without adding a row or renaming the first: the
  // count stays 1 and the name stays "Mara".
  ASSERT_TRUE(service.ensureCharacterForDoc("d1", "p1", "Other", {}).ok());
  ASSERT_TRUE(service.ensureLocationForDoc("d2", "p1", "Harbour", {}).ok());
  ASSERT_TRUE(service.ensureOrganizationForDoc("d3", "p1", "Guild", {}).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters"), 1);
  // The query needs no WHERE, because the count above has shown that the table holds a single row.
  const auto character = rawRow("SELECT name, role, aliases_json, custom_fields_json, project_id FROM characters");
  EXPECT_EQ(character["name"].asText(), "Mara");
  EXPECT_EQ(character["role"].asText(), "supporting");
  EXPECT_EQ(character["aliases_json"].asText(), "[]");
  EXPECT_EQ(character["custom_fields_json"].asText(), "{}");
  EXPECT_EQ(rawRow("SELECT type, scenes_set_here_json FROM locations")["type"].asText(), "other");
  EXPECT_EQ(rawRow("SELECT type, rival_organization_ids_json FROM organizations")["rival_organization_ids_json"]
                .asText(),
            "[]");
}

TEST_F(WorldbuildingSyncServiceTest, RenamesOnlyTheLinkedEntityAndTakesTheFirstOfDuplicates) {
  WorldbuildingSyncService service(db());
  // A document that no entity points at is a normal case for a rename, so the call reports
  // success.
  ASSERT_TRUE(service.syncDocNameToLocation("nobody", "X").ok());
  ASSERT_TRUE(service.ensureLocationForDoc("d2", "p1", "Harbour", {}).ok());
  // Backdating the row makes a later stamp visible, and places it before the 2021 copy inserted
  // next.
  ASSERT_TRUE(connection().execute("UPDATE locations SET created_at = '2020-01-01 00:00:00.000000Z', "
                                   "updated_at = '2020-01-01 00:00:00.000000Z'"));
  // A second row for the same document d2. Harbour precedes it both by creation time and by
  // insertion.
  ASSERT_TRUE(connection().execute(
      "INSERT INTO locations (id, project_id, document_id, name, type, image_paths_json, connected_location_ids, "
      "scenes_set_here_json, character_ids_json, custom_fields_json, tags_json, created_at, updated_at) "
      "VALUES ('zz', 'p1', 'd2', 'Copy', 'other', '[]', '[]', '[]', '[]', '{}', '[]', "
      "'2021-01-01 00:00:00.000000Z', '2021-01-01 00:00:00.000000Z')"));
  ASSERT_TRUE(service.syncDocNameToLocation("d2", " New Harbour ").ok());
  // The spaces are part of the expected value: the name is stored as given, not trimmed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations WHERE name = ' New Harbour '"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations WHERE name = 'Copy'"), 1);
  // The two rows are the renamed one, moved from 2020 to the present, and the copy, which had a
  // 2021 time from the start. A rename that did not stamp its row would give 1. Comparing as text
  // works because the timestamps have a fixed width, with the year first.
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations WHERE updated_at > '2020-06-01'"), 2);
}

// The entity-to-binder direction over one small binder:
//   project p  root: "Characters" folder (0) holding sort orders 0, 1, 5 and a trashed 9,
//                    "characters" folder (1), chapter (2) holding a scene, "Outer" folder (3)
//                    holding a folder "Organizations", and a trashed "Locations" folder (7)
//   project q  a location document at its root
//   project e  nothing
class TwinTest : public WorldbuildingSyncServiceTest {
 protected:
  // A fixed time far from the present, so an update that stamped the entity would show up as a
  // difference.
  const DateTime kEntityTime = DateTime::utc(2024, 5, 1, 12);

  void SetUp() override {
    WorldbuildingSyncServiceTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    createTable(db().projectsTable());
    service_ = std::make_unique<WorldbuildingSyncService>(db());
    doc("chars", "p", std::nullopt, 0, 0, "Characters", "folder", true);
    doc("c0", "p", "chars", 0, 1, "A", "character");
    doc("c1", "p", "chars", 1, 1, "B", "character");
    doc("c5", "p", "chars", 5, 1, "C", "character");
    doc("c9", "p", "chars", 9, 1, "Gone", "character", false, true);
    // Differs from the folder above in letter case alone, so a twin that landed here would show
    // "lower" as its parent.
    doc("lower", "p", std::nullopt, 1, 0, "characters", "folder", true);
    doc("chapter", "p", std::nullopt, 2, 0, "Chapter One", "chapter");
    doc("scene", "p", "chapter", 0, 1, "Scene", "scene");
    doc("outer", "p", std::nullopt, 3, 0, "Outer", "folder", true);
    doc("orgs", "p", "outer", 0, 1, "Organizations", "folder", true);
    // In the trash, so it may neither receive a location twin nor count for the root order, where
    // 7 would push the next twin to 8.
    doc("locs", "p", std::nullopt, 7, 0, "Locations", "folder", true, true);
    // Has the right type for a location twin but belongs to another project, which isolates the
    // project check.
    doc("qloc", "q", std::nullopt, 0, 0, "Elsewhere", "location");
  }

  // Writes a document row without going through the service under test. The depth is stored as
  // passed, not worked out from the parent, so callers must keep the two consistent. A failed
  // ASSERT returns from this helper only; the test is marked failed but runs on.
  void doc(const std::string& id, const std::string& project, std::optional<std::string> parent,
           std::int64_t sortOrder, std::int64_t depth, const std::string& title, const std::string& type,
           bool folder = false, bool trashed = false) {
    auto c = DocumentsTableCompanion::insert(id, project, title);
    c.parentId = parent;
    c.sortOrder = sortOrder;
    c.depth = depth;
    c.documentType = type;
    c.isFolder = folder;
    c.isDeleted = trashed;
    ASSERT_TRUE(DocumentOperations(db()).insertDocument(c).ok()) << id;
  }

  // An entity row of the kind, with fixed times and no link.
  void entity(WorldbuildingKind kind, const std::string& id, const std::string& project, const std::string& name,
              std::optional<std::string> documentId = std::nullopt) {
    // Starts false, so a kind that no case handles fails the assertion below instead of passing
    // unnoticed.
    bool ok = false;
    switch (kind) {
      case WorldbuildingKind::character:
        ok = db().characters()
                 .insert(database::CharactersCompanion::insert(id, project, name, kEntityTime, kEntityTime,
                                                               documentId))
                 .ok();
        break;
      case WorldbuildingKind::location:
        ok = db().locations()
                 .insert(database::LocationsCompanion::insert(id, project, name, kEntityTime, kEntityTime,
                                                              documentId))
                 .ok();
        break;
      case WorldbuildingKind::organization:
        ok = db().organizations()
                 .insert(database::OrganizationsCompanion::insert(id, project, name, kEntityTime, kEntityTime,
                                                                  documentId))
                 .ok();
        break;
    }
    ASSERT_TRUE(ok) << id;
  }

  // Supplies the table name as text because SQL cannot bind an identifier as a parameter; the row
  // id is bound.
  static const char* tableOf(WorldbuildingKind kind) {
    switch (kind) {
      case WorldbuildingKind::character: return "characters";
      case WorldbuildingKind::location: return "locations";
      case WorldbuildingKind::organization: return "organizations";
    }
    return "";
  }

  // Picks the service call for the kind, so one table of cases can cover all three. The argument
  // `known` is the link the caller believes the entity has, and the tests pass the same value that
  // they stored in the row.
  Result<std::string, database::DatabaseError> ensure(WorldbuildingKind kind, const std::string& id,
                                                      std::optional<std::string> known, const std::string& name,
                                                      const std::string& project) {
    switch (kind) {
      case WorldbuildingKind::character: return service().ensureBinderDocForCharacter(id, known, name, project);
      case WorldbuildingKind::location: return service().ensureBinderDocForLocation(id, known, name, project);
      case WorldbuildingKind::organization: return service().ensureBinderDocForOrganization(id, known, name, project);
    }
    return std::string();
  }

  // Nullopt stands for a missing row. A failed query also returns nullopt but records a test
  // failure first, so it cannot pass for an absent document.
  std::optional<DocumentEntry> document(const std::string& id) {
    auto found = DocumentOperations(db()).getDocumentById(id);
    EXPECT_TRUE(found.ok());
    return found.ok() ? found.value() : std::nullopt;
  }
  sql::Row entityRow(WorldbuildingKind kind, const std::string& id) {
    return rawRow(std::string("SELECT document_id, name, updated_at FROM ") + tableOf(kind) + " WHERE id = ?", {id});
  }
  int documents() { return count("SELECT COUNT(*) FROM documents"); }

  // Usable only after SetUp, which creates the service once the tables are there.
  WorldbuildingSyncService& service() { return *service_; }

 private:
  std::unique_ptr<WorldbuildingSyncService> service_;
};

// Runs one unlinked entity per case through the service and checks the new document's place,
// defaults and back link. The next order is one above the largest live sibling: live children 0, 1
// and 5 give 6, live root orders 0 to 3 give 4, and an empty binder starts at 0.
TEST_F(TwinTest, PlacesANewTwinInItsLiveRootFolderOrAtTheRoot) {
  struct Case {
    const char* name;
    WorldbuildingKind kind;
    const char* project;
    std::optional<std::string> parent;
    std::int64_t depth;
    std::int64_t sortOrder;
    const char* type;
  };
  const Case cases[] = {
      // Above 5, the largest live child; the trashed 9 does not count.
      {"character into Characters", WorldbuildingKind::character, "p", "chars", 1, 6, "character"},
      // The only "Locations" is in the trash; 3 is the largest live root order.
      {"location at the root", WorldbuildingKind::location, "p", std::nullopt, 0, 4, "location"},
      // "Organizations" lies inside another folder.
      {"organization at the root", WorldbuildingKind::organization, "p", std::nullopt, 0, 4, "organization"},
      {"empty binder", WorldbuildingKind::character, "e", std::nullopt, 0, 0, "character"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entity rows stay behind after each case, so every case needs an id of its own.
    const std::string id = "entity" + std::to_string(n++);
    entity(c.kind, id, c.project, "Mara Vey");
    auto made = ensure(c.kind, id, std::nullopt, "Mara Vey", c.project);
    ASSERT_TRUE(made.ok()) << made.error().message();
    auto twin = document(made.value());
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->projectId, c.project);
    EXPECT_EQ(twin->parentId, c.parent);
    EXPECT_EQ(twin->depth, c.depth);
    EXPECT_EQ(twin->sortOrder, c.sortOrder);
    EXPECT_EQ(twin->documentType, c.type);
    EXPECT_EQ(twin->title, "Mara Vey");
    EXPECT_EQ(twin->content, "");
    EXPECT_FALSE(twin->includeInCompile);
    EXPECT_FALSE(twin->isFolder);
    EXPECT_TRUE(twin->isExpanded);
    EXPECT_EQ(twin->status, "draft");
    EXPECT_EQ(twin->createdAt, twin->updatedAt);
    const auto row = entityRow(c.kind, id);
    EXPECT_EQ(row["document_id"].asText(), made.value());
    // Storing the link must not count as an edit of the entity: its updated_at is still the
    // fixture's time.
    EXPECT_EQ(DateTime::fromSqlText(row["updated_at"].asText()), kEntityTime);
    // Removed again, so each case sees the fixture's orders.
    ASSERT_TRUE(DocumentOperations(db()).deleteDocument(made.value()).ok());
  }
}

// An existing link is reused only if the document is a non-folder of the entity's type in the
// entity's project. The first part shows that being in the trash does not disqualify a twin; the
// cases then each break a condition and expect a new document with the link moved to it.
TEST_F(TwinTest, AdoptsOnlyItsOwnTwinAndLeavesEveryOtherLinkedDocumentAsItWas) {
  doc("trashedTwin", "p", std::nullopt, 8, 0, "Mara", "character", false, true);
  entity(WorldbuildingKind::character, "kept", "p", "Mara", "trashedTwin");
  const int before = documents();
  auto adopted = service().ensureBinderDocForCharacter("kept", "trashedTwin", "Mara", "p");
  ASSERT_TRUE(adopted.ok());
  EXPECT_EQ(adopted.value(), "trashedTwin");
  EXPECT_EQ(documents(), before);

  struct Case {
    const char* name;
    WorldbuildingKind kind;
    const char* documentId;
  };
  const Case cases[] = {
      {"a chapter of the project", WorldbuildingKind::character, "chapter"},
      {"a location of another project", WorldbuildingKind::location, "qloc"},
      {"a folder", WorldbuildingKind::character, "chars"},
      {"a folder of the entity's own type name", WorldbuildingKind::organization, "orgs"},
      {"a missing row", WorldbuildingKind::location, "nowhere"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "linked" + std::to_string(n++);
    entity(c.kind, id, "p", "Mara", c.documentId);
    // For the missing row this is nullopt, so the comparison at the end also proves that nothing
    // was created under that id.
    const auto linkedBefore = document(c.documentId);
    LogCapture log;
    auto made = ensure(c.kind, id, c.documentId, "Mara", "p");
    ASSERT_TRUE(made.ok());
    EXPECT_NE(made.value(), c.documentId);
    EXPECT_EQ(entityRow(c.kind, id)["document_id"].asText(), made.value());
    // The log has to name both the rejected document and the entity, so a replaced link can be
    // traced afterwards.
    EXPECT_TRUE(log.contains(QString::fromStdString(c.documentId)) && log.contains(QString::fromStdString(id)))
        << log.lines().join('\n').toStdString();

    // A rename and a delete through the stale link touch nothing.
    ASSERT_TRUE(service().syncCharacterNameToDoc(c.documentId, "Renamed", "p", c.kind).ok());
    // The delete still reports success although the document does not qualify as this entity's
    // twin.
    ASSERT_TRUE(service().deleteBinderDocForEntity(c.documentId, "p", c.kind).ok());
    EXPECT_EQ(document(c.documentId), linkedBefore);
  }
  // Children of the rejected documents survive too. The scene lies under the chapter and c5 under
  // the Characters folder, so a delete that cleared the subtree before checking the parent would
  // lose them.
  EXPECT_TRUE(document("scene"));
  EXPECT_TRUE(document("c5"));
}

TEST_F(TwinTest, TitlesFollowTheDocumentRuleAndTheEntityKeepsItsName) {
  struct Case {
    const char* name;
    QString given;
    QString title;
  };
  // Four UTF-8 bytes become two UTF-16 units, a surrogate pair, and titles are cut at 255 units.
  // After 254 letters the pair would fill units 255 and 256, so it is dropped whole and 254
  // remain. After 253 letters it ends exactly at 255 and stays, while the "b" behind it goes.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const Case cases[] = {
      {"plain", "Mara", "Mara"},
      {"blank", "   ", "Untitled"},
      {"empty", "", "Untitled"},
      {"300 units", QString(300, 'a'), QString(255, 'a')},
      {"pair across the cut", QString(254, 'a') + emoji, QString(254, 'a')},
      {"pair before the cut", QString(253, 'a') + emoji + "b", QString(253, 'a') + emoji},
      {"right to left", QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
       QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QString::fromStdString(WorldbuildingSyncService::twinTitle(c.given.toStdString())), c.title);
  }

  const std::string longName(300, 'x');
  entity(WorldbuildingKind::character, "long", "p", longName);
  auto made = service().ensureBinderDocForCharacter("long", std::nullopt, longName, "p");
  ASSERT_TRUE(made.ok()) << made.error().message();
  EXPECT_EQ(document(made.value())->title, std::string(255, 'x'));
  // The cut applies to the document's title alone; the entity keeps all 300 characters.
  EXPECT_EQ(entityRow(WorldbuildingKind::character, "long")["name"].asText(), longName);

  entity(WorldbuildingKind::location, "blank", "p", "  ");
  auto blank = service().ensureBinderDocForLocation("blank", std::nullopt, "  ", "p");
  ASSERT_TRUE(blank.ok()) << blank.error().message();
  EXPECT_EQ(document(blank.value())->title, "Untitled");
  // Despite its name this call serves every kind: the last argument says which document type the
  // twin must have.
  ASSERT_TRUE(service().syncCharacterNameToDoc(blank.value(), "Harbour", "p", WorldbuildingKind::location).ok());
  EXPECT_EQ(document(blank.value())->title, "Harbour");
  // Renaming to a blank name falls back to the same title a new twin would get, rather than
  // keeping "Harbour".
  ASSERT_TRUE(service().syncCharacterNameToDoc(blank.value(), " ", "p", WorldbuildingKind::location).ok());
  EXPECT_EQ(document(blank.value())->title, "Untitled");
  ASSERT_TRUE(service().syncCharacterNameToDoc(blank.value(), longName, "p", WorldbuildingKind::location).ok());
  EXPECT_EQ(document(blank.value())->title, std::string(255, 'x'));
}

TEST_F(TwinTest, RenameStampsTheTwinOnly) {
  entity(WorldbuildingKind::organization, "guild", "p", "Guild");
  auto made = service().ensureBinderDocForOrganization("guild", std::nullopt, "Guild", "p");
  ASSERT_TRUE(made.ok());
  // Backdates every document, so the count below shows exactly which rows the rename stamped.
  ASSERT_TRUE(connection().execute("UPDATE documents SET updated_at = '2020-01-01 00:00:00.000000Z'"));
  ASSERT_TRUE(service().syncCharacterNameToDoc(made.value(), "Old Guild", "p", WorldbuildingKind::organization).ok());
  EXPECT_EQ(document(made.value())->title, "Old Guild");
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE updated_at > '2020-06-01'"), 1);
  EXPECT_EQ(entityRow(WorldbuildingKind::organization, "guild")["name"].asText(), "Guild");
  // An entity without a twin passes no id. The call succeeds, and the count stays at the one row
  // stamped before.
  ASSERT_TRUE(service().syncCharacterNameToDoc(std::nullopt, "X", "p", WorldbuildingKind::organization).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE updated_at > '2020-06-01'"), 1);
}

TEST_F(TwinTest, AFailedInsertOrLinkLeavesNeitherDocumentNorLink) {
  struct Case {
    const char* name;
    const char* trigger;
  };
  // The first trigger stops the work before a document exists. The second fires when the document
  // is already inserted, so the case passes only if that insert is rolled back along with the
  // failed link.
  const Case cases[] = {
      {"document insert", "CREATE TRIGGER refuse BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'no'); END"},
      {"link update", "CREATE TRIGGER refuse BEFORE UPDATE ON characters BEGIN SELECT RAISE(ABORT, 'no'); END"},
  };
  // The entity starts with a link to a missing row, which forces a new twin and gives the test an
  // old value that must survive the failure.
  entity(WorldbuildingKind::character, "mara", "p", "Mara", "nowhere");
  const int before = documents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(connection().execute(c.trigger));
    auto made = service().ensureBinderDocForCharacter("mara", "nowhere", "Mara", "p");
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(documents(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE title = 'Mara'"), 0);
    EXPECT_EQ(entityRow(WorldbuildingKind::character, "mara")["document_id"].asText(), "nowhere");
    // Both cases create a trigger of the same name, so it has to go before the next round.
    ASSERT_TRUE(connection().execute("DROP TRIGGER refuse"));
  }
}

TEST_F(TwinTest, DeleteRemovesTheTwinItsSubtreeAndTheirBookmarksForGood) {
  entity(WorldbuildingKind::character, "mara", "p", "Mara");
  auto made = service().ensureBinderDocForCharacter("mara", std::nullopt, "Mara", "p");
  ASSERT_TRUE(made.ok());
  // Builds two levels under the twin, one child of it trashed, so the delete must follow
  // grandchildren and include what is already in the trash.
  doc("note", "p", made.value(), 0, 2, "Note", "note");
  doc("oldNote", "p", made.value(), 1, 2, "Old note", "note", false, true);
  doc("deep", "p", "note", 0, 3, "Deep", "note");
  // One bookmark starts inside the subtree, one points at the twin from outside, and the third
  // touches neither and must be the one left.
  const std::vector<std::vector<std::string>> bookmarks{
      {"b1", "deep", "chapter"}, {"b2", "chapter", made.value()}, {"b3", "chapter", "scene"}};
  for (const auto& b : bookmarks) {
    ASSERT_TRUE(connection().execute(
        "INSERT INTO bookmarks (id, source_doc_id, target_doc_id, project_id, label, created_at) "
        "VALUES (?, ?, ?, 'p', 'see', '2024-01-01 00:00:00.000000Z')",
        {b[0], b[1], b[2]}));
  }
  ASSERT_TRUE(service().deleteBinderDocForEntity(made.value(), "p", WorldbuildingKind::character).ok());
  // Counts rows whatever their is_deleted flag, so merely moving the documents to the trash would
  // fail here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE id IN ('" + made.value() + "', 'note', 'oldNote', 'deep')"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bookmarks"), 1);
  EXPECT_TRUE(document("chapter"));
  EXPECT_TRUE(document("c5"));
}

}  // namespace
}  // namespace tellwick

// The profile's entity search over an encrypted database: its three
// sections and their order, the id and module-id look-ups, skipped and
// failing sources, and the decoded entry list kept equal to a fresh read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include "support/outside_programs.h"
#include <QTest>
#include <QToolButton>
#include <random>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "core/widgets/modal_layer.h"
#include "features/editor/fake_editor_timers.h"
#include "features/ttrpg/presentation/screens/compendium_entity_search.h"
#include "features/ttrpg/presentation/screens/compendium_profile_screen.h"
#include "features/ttrpg/presentation/screens/compendium_profile_wrapper.h"
#include "features/ttrpg/presentation/widgets/forms/quest_form.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_dialog.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_field.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"

namespace tellwick::ttrpg {
namespace {

using database::DatabaseError;
using database::DocumentOperations;
using database::DocumentsTableCompanion;

// Locations whose name search fails, to show the hits gathered before.
class FailingLocations final : public locations::LocationRepository {
 public:
  // The double wraps a real repository on the same database. All calls but the name search pass
  // through to it, so a test that uses it sees that one failure and nothing else change.
  explicit FailingLocations(database::AppDatabase& db) : real_(db) {}
  Result<std::vector<locations::LocationEntity>, DatabaseError> getLocations(const std::string& p) override {
    return real_.getLocations(p);
  }
  Result<std::optional<locations::LocationEntity>, DatabaseError> getLocation(const std::string& id) override {
    return real_.getLocation(id);
  }
  // The error is returned as a value, not thrown, so the search has to check the result itself.
  // Its text comes back in the log line that the failing-source test looks for.
  Result<std::vector<locations::LocationEntity>, DatabaseError> searchLocations(const std::string&,
                                                                                const std::string&) override {
    return fail(DatabaseError(sql::SqlError{10, 10, "disk I/O error", 0}));
  }
  Stream<std::vector<locations::LocationEntity>> watchLocations(const std::string& p) override {
    return real_.watchLocations(p);
  }
  Result<locations::LocationEntity, DatabaseError> createLocation(const locations::LocationEntity& l) override {
    return real_.createLocation(l);
  }
  Result<void, DatabaseError> updateLocation(const locations::LocationEntity& l) override {
    return real_.updateLocation(l);
  }
  Result<void, DatabaseError> deleteLocation(const std::string& id) override { return real_.deleteLocation(id); }

 private:
  locations::LocationRepositoryImpl real_;
};

// Gives each test its own seeded project "P" with characters, locations and compendium entries in
// odd shapes. Tests build their search through make(), so the kept entry list starts empty while
// the rows underneath are the same. The expected lists in the tests below depend on these seeds,
// so a new seed with "gob" in its name or title changes several of them.
class EntitySearchTest : public testing::DatabaseTest {
 protected:
  // The base set-up has to come first because it provides db(), and the tables must exist before
  // the repositories and entry() write rows.
  void SetUp() override {
    DatabaseTest::SetUp();
    testing::forEachTable(db(), [this](const auto& table) { createTable(table); });
    characters = std::make_shared<characters::CharacterRepositoryImpl>(db());
    locations = std::make_shared<locations::LocationRepositoryImpl>(db());
    character("ch_gk", "P", "Goblin King");
    // The module id sits in the custom fields beside the row id, so this character can be found as
    // "ch_ada" or "npc_ada". The next one holds its module id as a number, which the look-up is
    // expected not to match.
    character("ch_ada", "P", "Ada", Json{{"ymraEntityId", "npc_ada"}});
    character("ch_num", "P", "Numbered", Json{{"ymraEntityId", 42}});
    // Lives in project "Q", to show that an id look-up stays within the search's own project.
    character("ch_other", "Q", "Stranger");
    location("loc_1", "P", "Keep", Json{{"ymraEntityId", "loc_keep"}});
    location("loc_2", "P", "Goblin Warren");
    // The seven entries cover a full entry, one without an entity id, text that is not JSON, an
    // object without a type, a list in place of an object, a type after the first two, and no
    // metadata at all. Three of them, the blade, the quest and the map, are expected as hits.
    entry("doc_blade", "Goblin Blade", R"({"ymraEntityType":"item","ymraEntityId":"item_blade"})");
    entry("Doc_Q1", "Find the King", R"({"ymraEntityType":"quest"})");
    entry("doc_bad", "Broken", "not json");
    entry("doc_empty", "Empty", "{}");
    entry("doc_list", "Listed", R"([{"ymraEntityType":"item"}])");
    entry("doc_map", "Goblin Map", R"({"ymraEntityType":"handout","ymraEntityId":"hand_map"})");
    entry("doc_chapter", "Goblin Chapter", std::nullopt);
  }

  void character(const std::string& id, const std::string& project, const std::string& name, Json custom = Json::object()) {
    characters::CharacterEntity c;
    c.id = id;
    c.projectId = project;
    c.name = name;
    c.customFields = std::move(custom);
    c.createdAt = c.updatedAt = DateTime::now();
    // A failed assertion returns from this helper alone, so SetUp would go on with the remaining
    // seeds and the test would still run.
    ASSERT_TRUE(characters->createCharacter(c).ok());
  }
  void location(const std::string& id, const std::string& project, const std::string& name, Json custom = Json::object()) {
    locations::LocationEntity l;
    l.id = id;
    l.projectId = project;
    l.name = name;
    l.customFields = std::move(custom);
    l.createdAt = l.updatedAt = DateTime::now();
    ASSERT_TRUE(locations->createLocation(l).ok());
  }
  void entry(const std::string& id, const std::string& title, std::optional<std::string> metadata) {
    auto c = DocumentsTableCompanion::insert(id, "P", title);
    if (metadata) c.metadata = *metadata;
    // The counter rises before it is used, so the first entry gets 101 and each later one a higher
    // value. That gives entries a definite order, matching the expected item, quest, handout
    // sequence.
    c.sortOrder = static_cast<std::int64_t>(100 + ++entries);
    ASSERT_TRUE(DocumentOperations(db()).insertDocument(c).ok());
  }

  // Builds a search over project "P", with the fixture's locations unless a test passes its own.
  // The entry reader does the real read but counts it in reads, which is how a test tells a kept
  // list from a new read. It captures this, so the search must not be used after the fixture is
  // gone.
  CompendiumEntitySearch make(std::shared_ptr<locations::LocationRepository> places = nullptr) {
    CompendiumEntitySearch::Sources sources{characters, places ? places : locations, &db(), {}};
    sources.readEntries = [this](const std::string& projectId) {
      ++reads;
      return CompendiumLinkService(db()).getCompendiumEntryRows(projectId);
    };
    return CompendiumEntitySearch("P", std::move(sources));
  }

  // Turns each hit into "type:id" and keeps the order, so one comparison checks section order, row
  // order and which id was chosen.
  static std::vector<std::string> hits(const EntitySuggestions& found) {
    std::vector<std::string> out;
    for (const EntitySuggestion& h : found) out.push_back((h.entityType + ":" + h.entityId).toStdString());
    return out;
  }

  std::shared_ptr<characters::CharacterRepository> characters;
  std::shared_ptr<locations::LocationRepository> locations;
  int entries = 0;
  // Counts entry reads of all searches that make() built in this test, not of one search.
  int reads = 0;
};

TEST_F(EntitySearchTest, SectionsLookUpsAndOddQueries) {
  CompendiumEntitySearch search = make();
  struct Case {
    const char* name;
    QString query;
    QStringList kinds;
    std::vector<std::string> expected;
  };
  // Names come back alphabetically, not as inserted: "Goblin Warren" (loc_2) precedes "Keep"
  // (loc_1). A hit by name carries the row id, as in "location:loc_1", while a hit through the
  // module id carries the module id, as in "location:loc_keep". Entries carry their entity id
  // however they were found, and fall back on the document id when they have none, as Doc_Q1 does.
  const std::vector<Case> cases = {
      {"empty query lists everything in order", "", {},
       {"npc:ch_ada", "npc:ch_gk", "npc:ch_num", "location:loc_2", "location:loc_1", "item:item_blade", "quest:Doc_Q1",
        "handout:hand_map"}},
      {"a name in every section", "gob", {}, {"npc:ch_gk", "location:loc_2", "item:item_blade", "handout:hand_map"}},
      {"kinds limit the sections", "gob", {"item", "npc"}, {"npc:ch_gk", "item:item_blade"}},
      {"a character id of this project", "ch_gk", {"npc"}, {"npc:ch_gk"}},
      {"a character id of another project", "ch_other", {"npc"}, {}},
      {"a character's module id", "NPC_ADA", {"npc"}, {"npc:npc_ada"}},
      {"a module id held as a number", "42", {"npc"}, {}},
      {"a location's module id as stored", "LOC_KEEP", {"location"}, {"location:loc_keep"}},
      {"a location by name goes before its module id", "keep", {"location"}, {"location:loc_1"}},
      {"an entry without entity id by its document id", "doc_q1", {"quest"}, {"quest:Doc_Q1"}},
      {"an entry by its entity id", "ITEM_BLADE", {}, {"item:item_blade"}},
      {"organizations only", "", {"organization"}, {}},
      {"a wildcard matches every name, no title", "%", {},
       {"npc:ch_ada", "npc:ch_gk", "npc:ch_num", "location:loc_2", "location:loc_1"}},
      {"quotes", "Ada' OR '1'='1", {}, {}},
      {"right-to-left text", QString::fromUtf8("\u05d2\u05d5\u05d1\u05dc\u05d9\u05df"), {}, {}},
      {"a long query", QString(1000, u'x'), {}, {}},
  };
  // One search object answers all the cases in turn, so a query that left something behind would
  // upset a later case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hits(search.search(c.query, c.kinds)), c.expected);
  }
  const EntitySuggestions names = search.search(QStringLiteral("gob"), {QStringLiteral("item")});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].displayName, "Goblin Blade");
  EXPECT_EQ(names[0].icon, "inventory_2_outlined");
}

// Characters and locations are queried without touching the entry list. The list is read on the
// first search that needs entries, then kept until the documents change.
TEST_F(EntitySearchTest, ReadsEntriesOnlyWhenAskedAndAgainOnlyAfterAChange) {
  CompendiumEntitySearch search = make();
  search.search({}, {QStringLiteral("npc")});
  search.search(QStringLiteral("keep"), {QStringLiteral("location")});
  EXPECT_EQ(reads, 0);
  // The empty query needs entries and causes the first read. The item query after it is answered
  // from the kept list, so the count stays at 1.
  search.search({}, {});
  search.search(QStringLiteral("gob"), {QStringLiteral("item")});
  EXPECT_EQ(reads, 1);
  // Seen at once, before the table's update is delivered.
  database::DocumentsTableCompanion retitle;
  // No events are processed between this edit and the next search, so the search must notice the
  // change without waiting for a notification. A stale list would still hold "Goblin Blade" and
  // find nothing for "goblet".
  retitle.title = "Goblet";
  ASSERT_TRUE(DocumentOperations(db()).updateDocument("doc_blade", retitle).ok());
  EXPECT_EQ(hits(search.search(QStringLiteral("goblet"), {})), std::vector<std::string>{"item:item_blade"});
  EXPECT_EQ(reads, 2);
}

TEST_F(EntitySearchTest, AFailingSourceEndsTheSearchWithTheHitsSoFar) {
  // Has to exist before the search runs, or the logged error would be missed.
  LogCapture capture;
  CompendiumEntitySearch search = make(std::make_shared<FailingLocations>(db()));
  // "gob" matches in characters, locations and entries. Locations come second and fail, so the
  // character found before is returned and the entries are never reached.
  EXPECT_EQ(hits(search.search(QStringLiteral("gob"), {})), std::vector<std::string>{"npc:ch_gk"});
  EXPECT_TRUE(capture.contains(QStringLiteral("Entity search error: disk I/O error")));

  // A source that is absent is skipped without ending the search, unlike one that fails. Here
  // locations, database and entry reader are all missing.
  CompendiumEntitySearch charactersOnly("P", CompendiumEntitySearch::Sources{characters, nullptr, nullptr, {}});
  EXPECT_EQ(hits(charactersOnly.search(QStringLiteral("gob"), {})), std::vector<std::string>{"npc:ch_gk"});
}

// Compares a long-lived search with a new one after each of 80 random steps. The new search has no
// kept list, so it shows what the rows hold now, and any difference means the kept list went
// stale.
TEST_F(EntitySearchTest, TheKeptListAnswersAsAFreshReadThroughRandomEdits) {
  CompendiumEntitySearch kept = make();
  // The fixed seed lets a failing step be reproduced.
  std::mt19937 random(146);
  const std::vector<std::string> kinds = {"item", "quest", "handout", "encounter"};
  const std::vector<QString> queries = {"", "gob", "a", "item_3", "doc_e2", "x"};
  for (int step = 0; step < 80; ++step) {
    // Six id stems, doc_e0 to doc_e5. The query "doc_e2" aims at one of them.
    const std::string id = "doc_e" + std::to_string(random() % 6);
    switch (random() % 5) {
      case 0:
        // The step number makes the document id unique, for example "doc_e3_7", so the insert
        // cannot collide. Entity ids come from just five values, so several entries can share one,
        // such as item_3.
        entry(id + "_" + std::to_string(step), "Goblin " + std::to_string(step),
              R"({"ymraEntityType":")" + kinds[random() % kinds.size()] + R"(","ymraEntityId":"item_)" +
                  std::to_string(random() % 5) + R"("})");
        break;
      case 1: {
        database::DocumentsTableCompanion c;
        // The row named here may not exist, so the result is dropped. An edit that changes nothing
        // must leave the two lists equal as well.
        c.title = "Axe " + std::to_string(step);
        (void)DocumentOperations(db()).updateDocument(id + "_0", c);
        break;
      }
      case 2:
        (void)DocumentOperations(db()).softDeleteDocument(id + "_1");
        break;
      case 3:
        (void)DocumentOperations(db()).updateDocumentMetadata(id + "_2", Json{{"ymraEntityType", "quest"}});
        break;
      default:
        // Events run in some of these steps only, so updates reach the kept search at varying
        // moments, sometimes after several edits.
        if (random() % 2) QCoreApplication::processEvents();
        break;
    }
    const QString query = queries[random() % queries.size()];
    CompendiumEntitySearch fresh = make();
    SCOPED_TRACE(step);
    EXPECT_EQ(hits(kept.search(query, {})), hits(fresh.search(query, {})));
  }
}

// Returns the program's output without surrounding white space, or an empty array if there was no
// result. The expectations below are not empty, so a tool that could not run fails the test
// instead of passing unnoticed.
QByteArray runTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
  const auto done = testing::runOutsideProgram(program, arguments, program, 30000, input);
  return done ? done->output.trimmed() : QByteArray();
}

// Follows links from the picker dialog through the form and save() to the database file, then
// reads the column with separate programs so that the check does not rest on the application's own
// reading code.
TEST_F(EntitySearchTest, TheQuestsLinksArePickedFromTheProjectAndSavedAsTexts) {
  entry("doc_quest", "Drowned Bell", R"({"ymraEntityType":"quest","ymraEntityId":"quest_bell","customFields":{}})");
  QWidget window;
  window.resize(900, 900);
  CompendiumProfileServices services;
  services.db = &db();
  services.characters = characters;
  services.locations = locations;
  auto* profile = new CompendiumProfileWrapper(QStringLiteral("P"), QStringLiteral("doc_quest"), std::move(services), &window);
  profile->resize(window.size());
  window.show();
  window.activateWindow();
  // Key presses and focus changes need an active window, so the test stops here if the window does
  // not get that far.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The form is fetched after the profile page is up, since the page is not there at once.
  ASSERT_TRUE(testing::waitUntil([profile] { return profile->shownPage() == QStringLiteral("profile"); }));
  auto* form = qobject_cast<QuestForm*>(profile->screen()->form());
  ASSERT_NE(form, nullptr);
  // Opens a field's picker, searches if a text is given, and clicks the one row with that exact
  // name. The field type is left open so that single and multiple pickers can share it.
  const auto pick = [&](auto* field, const QString& search, const QString& name) {
    // The fake timers go in before the click that opens the dialog. The delayed search then runs
    // when advance() is called, with no real waiting.
    auto timers = std::make_shared<editing::FakeEditorTimers>();
    field->setPickerTimers(timers);
    field->browseButton()->click();
    auto* dialog = qobject_cast<EntityPickerDialog*>(ModalLayer::openOver(&window)->content());
    ASSERT_NE(dialog, nullptr);
    if (!search.isEmpty()) {
      QTest::keyClicks(dialog->searchField(), search);
      timers->advance(300);
    }
    QListWidget* list = dialog->resultList();
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << dialog->shownRows().join(u',').toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    // Carries out pending deferred deletions now, so that leftovers of this dialog are gone before
    // the next pick opens another.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  EntityPickerField* giver = form->entityPicker(QStringLiteral("source_npc"));
  pick(giver, {}, QStringLiteral("Goblin King"));
  // The character was listed by name, so its row id is stored while the field shows the name.
  EXPECT_EQ(profile->screen()->customFields()["source_npc"], "ch_gk");
  EXPECT_EQ(giver->shownText(), "Goblin King");
  EntityPickerField* start = form->entityPicker(QStringLiteral("source_location"));
  // "LOC_KEEP" matches no location name and is found through the module id, so "loc_keep" is
  // stored and not "loc_1".
  pick(start, QStringLiteral("LOC_KEEP"), QStringLiteral("Keep"));
  EXPECT_EQ(profile->screen()->customFields()["source_location"], "loc_keep");
  EXPECT_EQ(start->shownText(), "Keep");
  MultiEntityPickerField* connected = form->multiEntityPicker(QStringLiteral("connects_to"));
  pick(connected, {}, QStringLiteral("Find the King"));
  connected->textField()->setFocus(Qt::OtherFocusReason);
  // Text typed and confirmed with Return becomes a chip of its own beside the picked entry, and is
  // stored as typed.
  QTest::keyClicks(connected->textField(), "Side job");
  QTest::keyClick(connected->textField(), Qt::Key_Return);
  EXPECT_EQ(connected->chipTexts(), QStringList({"Find the King", "Side job"}));
  profile->screen()->save();

  // The key statement goes in ahead of the query because the file cannot be read without it.
  // Whatever it prints comes before the query's row, so the last line is the column.
  const QByteArray column = runTool(QStringLiteral("sqlcipher"), {path("tables.db")},
                                    QByteArray::fromStdString(keyPragma()) +
                                        "\nSELECT metadata_json FROM documents WHERE id = 'doc_quest';\n")
                                .split('\n')
                                .last();
  EXPECT_EQ(runTool(QStringLiteral("jq"), {"-c", ".customFields | [.source_npc, .source_location, .connects_to]"}, column),
            R"(["ch_gk","loc_keep",["Doc_Q1","Side job"]])");
  // In jq the comma binds tighter than the pipe, so type is applied to the two single links and
  // both list members. A single "string" after unique means that none was stored as an object or a
  // number.
  EXPECT_EQ(runTool(QStringLiteral("jq"), {"-c", "[.customFields | .source_npc, .source_location, .connects_to[] | type] | unique"},
                    column),
            R"(["string"])");
  // Deleting the profile takes it out of the window's children, so the window's own destructor
  // does not delete it a second time.
  delete profile;
}

}  // namespace
}  // namespace tellwick::ttrpg

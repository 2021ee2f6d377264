/*
 * Checks that sample writing projects are seeded with stable ids, correct contents and no
 * leftovers from an earlier copy. The plain tests exercise id mapping and configuration lookup
 * without a database. The fixture tests call the seeding through one helper on a fresh database
 * file and an in-memory preference store, then read the result back through raw SQL and the
 * document, layout and theme classes. Ids depend on writing type, user and a short key, so a test
 * finds a seeded row by building a second id context with the same type and user.
 */
#include <gmock/gmock.h>

#include <QCryptographicHash>
#include <QTimeZone>
#include <map>
#include <set>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/layout_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/documents/domain/content_counts.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/writing_samples.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"

namespace tellwick::samples {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Every table a seeding writes to or deletes from.
const char* const kTables[] = {"projects",      "documents",       "characters",     "locations",
                               "organizations", "relationships",   "timeline_events", "scratchpad_entries",
                               "layout_pages",  "layout_elements"};

// Gives each test its own database in a temporary directory, opened through the sync schema. The
// helpers report problems with EXPECT, so a failed query marks the test as failed but lets it run
// on with a fallback value.
class WritingSamplesTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Pins local time to one hour ahead of UTC, since the argument is in seconds. The scratchpad
    // test relies on this when it expects stamps ending in +01:00, whatever zone the machine uses.
    DateTime::setLocalTimeZone(QTimeZone(3600));
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    ASSERT_TRUE(handle_->initialize());
    // The app database is built on the connection of handle_ and also receives a raw pointer to
    // it. It owns neither, so handle_ must be initialized before this line and must outlive db_.
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
    preferences_ = std::make_shared<InMemoryPreferenceStore>();
  }
  // Releases in the reverse order of SetUp. db_ goes first because it still refers to handle_, and
  // both go before the base class ends its work, because the database file lies in its temporary
  // directory. The local time zone is static state, so leaving it set would leak into later tests
  // of the same process.
  void TearDown() override {
    db_.reset();
    handle_.reset();
    DateTime::resetLocalTimeZone();
    TempDirTest::TearDown();
  }

  database::AppDatabase& db() { return *db_; }
  sql::Database& sql() { return db_->connection(); }

  // Seeds one sample and returns its project id, or an empty string when seeding fails. The
  // failure message is attached to the expectation, and the error is read just in the failing
  // branch. Seeding the same type for the same user again replaces the earlier copy, so tests may
  // call this repeatedly.
  std::string seed(const QString& user, const QString& type = QStringLiteral("novel")) {
    auto seeded = createWritingSeedProject(db(), preferences_, user, type);
    EXPECT_TRUE(seeded.ok()) << (seeded.ok() ? "" : seeded.error().message.toStdString());
    return seeded.ok() ? seeded.value().projectId : std::string();
  }

  // Runs a query that must yield at least one row and returns its first column as an integer. A
  // failed query or a missing row gives -1, which no COUNT can produce, so the caller's own
  // comparison fails as well.
  std::int64_t scalar(const std::string& statement, const std::vector<sql::Value>& args = {}) {
    auto row = sql().selectOne(statement, args);
    EXPECT_TRUE(row.ok() && row.value());
    return row.ok() && row.value() ? row.value()->at(0).asInt() : -1;
  }

  // Counts rows over the whole database, not per project. Two equal results therefore also show
  // that no other project gained or lost rows in these tables.
  std::map<std::string, std::int64_t> counts() {
    std::map<std::string, std::int64_t> out;
    for (const char* table : kTables) out[table] = scalar(std::string("SELECT COUNT(*) FROM ") + table);
    return out;
  }

  // Every (table, id) pair.
  std::set<std::pair<std::string, std::string>> ids() {
    std::set<std::pair<std::string, std::string>> out;
    for (const char* table : kTables) {
      auto rows = sql().select(std::string("SELECT id FROM ") + table);
      EXPECT_TRUE(rows.ok());
      for (const auto& row : rows.value()) out.insert({table, row.at(0).asText()});
    }
    return out;
  }

  // A hash of every column of every row, in id order.
  QByteArray rowHash() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char* table : kTables) {
      // Sorting by id makes the hash independent of the order in which rows were inserted. Without
      // it, the same rows stored in another order could hash differently.
      auto rows = sql().select(std::string("SELECT * FROM ") + table + " ORDER BY id");
      EXPECT_TRUE(rows.ok());
      for (const auto& row : rows.value()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
          // NULL is hashed as a byte of value 1 followed by "null", which keeps it apart from an
          // empty text and from a text that reads "null".
          hash.addData(row.at(i).isNull() ? QByteArray("\x01null") : QByteArray::fromStdString(row.at(i).toString()));
          // A zero byte ends each value, so the columns "ab" and "c" do not hash like "a" and
          // "bc". The length is passed explicitly because a plain C string would end at the zero
          // byte and add nothing.
          hash.addData(QByteArray("\x00", 1));
        }
      }
    }
    return hash.result();
  }

  // Declared before db_ so that default destruction, which runs in reverse, would also drop db_
  // before the handle it points into.
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<InMemoryPreferenceStore> preferences_;
};

// Walks a JSON tree depth first and appends an (entityType, entityId) pair for each object whose
// type is "entity_ref". Arrays are visited from front to back, so references in successive nodes
// come out in reading order. A missing field is recorded as an empty string, which then fails the
// caller's lookup instead of being passed over. Results are appended, so out must start empty if
// the caller wants one document's references.
void collectEntityRefs(const Json& value, std::vector<std::pair<std::string, std::string>>& out) {
  if (value.is_object()) {
    if (value.contains("type") && value["type"] == "entity_ref") {
      out.push_back({value.value("entityType", std::string()), value.value("entityId", std::string())});
    }
    // A matching object is searched too, so a reference nested inside another one is also found.
    for (const auto& [key, child] : value.items()) collectEntityRefs(child, out);
  } else if (value.is_array()) {
    for (const Json& child : value) collectEntityRefs(child, out);
  }
}

// Pins the id scheme to literal values. If the namespace text or the way it is joined with the key
// changes, these literals fail, and users who seed again would get different ids from those they
// already have.
TEST(SeedIdsTest, NameBasedIdsAndTheTextsThatPassThrough) {
  SeedContext ids(writingSeedNamespace(QStringLiteral("novel"), QStringLiteral("u1")));
  // uuid.uuid5(uuid.NAMESPACE_URL, "tellwick:writing-seed:novel:u1/proj_the-last-lighthouse")
  EXPECT_EQ(ids.seedUuid(QStringLiteral("proj_the-last-lighthouse")),
            QStringLiteral("7c4a56e2-9a34-5973-8c78-8c4e2181a967"));
  EXPECT_EQ(ids.seedUuid(std::string("char_elena")), "3f460bf8-a2ae-579c-9d82-1c3f477394b9");

  // One input text and whether it counts as a well-formed UUID. A text that passes must come back
  // from seedUuid untouched, and any other text must be turned into a new id.
  struct Case {
    const char* text;
    bool passes;
  };
  // The digit that opens the third group is the version and the one that opens the fourth is the
  // variant. Versions 1, 5 and 8 appear here as accepted and 9 as refused, and a variant digit of
  // c is refused. The all-zero and all-f ids pass although they fit no version. The last two rows
  // fail for their missing hyphens and for the non-hex letter g.
  const Case cases[] = {
      {"00000000-0000-0000-0000-000000000000", true},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", true},
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", true},
      {"3F460BF8-A2AE-579C-9D82-1C3F477394B9", true},
      {"6ba7b811-9dad-11d1-80b4-00c04fd430c8", true},
      {"123e4567-e89b-82d3-b456-426614174000", true},   // version 8
      {"123e4567-e89b-92d3-a456-426614174000", false},  // version 9
      {"123e4567-e89b-42d3-c456-426614174000", false},  // variant c
      {"123e4567e89b42d3a456426614174000", false},
      {"123e4567-e89b-42d3-a456-42661417400g", false},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(isWellFormedUuid(text), c.passes) << c.text;
    const QString mapped = ids.seedUuid(text);
    if (c.passes) {
      // Compared exactly, so an upper-case UUID must keep its case. Generated ids, in the other
      // branch, must be lower case.
      EXPECT_EQ(mapped, text) << c.text;
    } else {
      EXPECT_NE(mapped, text) << c.text;
      EXPECT_TRUE(isWellFormedUuid(mapped)) << c.text;
      EXPECT_EQ(mapped, mapped.toLower());
    }
  }
  // Another user, another id; the same user in a fresh seeding, the same one.
  SeedContext other(writingSeedNamespace(QStringLiteral("novel"), QStringLiteral("u2")));
  EXPECT_NE(other.seedUuid(QStringLiteral("char_elena")), ids.seedUuid(QStringLiteral("char_elena")));
  SeedContext again(writingSeedNamespace(QStringLiteral("novel"), QStringLiteral("u1")));
  EXPECT_EQ(again.seedUuid(QStringLiteral("char_elena")), ids.seedUuid(QStringLiteral("char_elena")));
}

// Covers the mapping helpers for optional columns and stored JSON. A column value can be absent,
// null or set, and the mapping must keep these apart: absent stays absent, null stays null, and a
// set text is mapped as seedUuid would map it.
TEST(SeedIdsTest, ValueAndListMapping) {
  SeedContext ids(QStringLiteral("ns"));
  const std::string a = ids.seedUuid(std::string("a"));
  EXPECT_FALSE(ids.seedUuidValue(database::Value<std::string>()).present());
  EXPECT_TRUE(ids.seedNullableUuidValue(database::Value<std::string>::null()).isNull());
  EXPECT_EQ(ids.seedUuidValue(std::string("a")).value(), a);

  struct Case {
    const char* stored;
    std::string expected;
  };
  // In an array the strings are mapped and everything else is kept, so ["a",3,null,"a"] becomes
  // the id of a, 3, null and the same id again. Duplicates are not merged. Text that does not
  // parse, or that parses to something other than an array, comes back as it was.
  const Case cases[] = {
      {R"(["a",3,null,"a"])", "[\"" + a + "\",3,null,\"" + a + "\"]"},
      {"not json [", "not json ["},
      {R"({"a":1})", R"({"a":1})"},
      {"[]", "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids.seedJsonIdArray(std::string(c.stored)).value(), c.expected) << c.stored;
  }
  EXPECT_FALSE(ids.seedJsonIdArray(database::Value<std::string>()).present());
  // Entity references of converted prose name the seeded rows; the rest stays.
  const std::string converted = editor::DocumentSerializer::fromMarkdown(
      QStringLiteral("Ask {@character a|Ann} at {@location b|the inn}, and 3.0 stays."));
  auto mapped = parseJson(std::string_view(ids.mapEntityRefIds(converted)));
  ASSERT_TRUE(mapped.ok());
  std::vector<std::pair<std::string, std::string>> refs;
  collectEntityRefs(mapped.value(), refs);
  EXPECT_THAT(refs, ElementsAre(std::pair<std::string, std::string>{"character", a},
                                std::pair<std::string, std::string>{"location", ids.seedUuid(std::string("b"))}));
  // Mapping ids must not change what a reader sees, so the plain text before and after is the
  // same. Word counts taken from the plain text hold for either form.
  EXPECT_EQ(editor::DocumentSerializer::extractPlainText(ids.mapEntityRefIds(converted)),
            editor::DocumentSerializer::extractPlainText(converted));
  EXPECT_EQ(ids.mapEntityRefIds("not json"), "not json");
}

TEST(SeedIdsTest, NodeIdsOfStoredContent) {
  // Stored content with the expected results of both extractors. An absent content stands beside
  // empty and malformed ones, and all of them must give an empty list and no first id rather than
  // an error.
  struct Case {
    std::optional<std::string> content;
    std::vector<std::string> all;
    std::optional<std::string> first;
  };
  // The two extractors judge independently. For nodes with the ids "a" and 7, the full list is
  // empty because of the 7, while the first id is still "a" because it depends on the first node
  // alone. A node without an id, like {"x":1}, is passed over and spoils nothing.
  const Case cases[] = {
      {std::nullopt, {}, std::nullopt},
      {"", {}, std::nullopt},
      {"not json", {}, std::nullopt},
      {R"([{"id":"a"}])", {}, std::nullopt},
      {R"({"nodes":{}})", {}, std::nullopt},
      {R"({"nodes":[]})", {}, std::nullopt},
      {R"({"nodes":[{"id":"a"},{"id":"b"},{"x":1},{"id":"c"}]})", {"a", "b", "c"}, "a"},
      // A first node that is no object: no first id, yet the later ids.
      {R"({"nodes":["x",{"id":"b"}]})", {"b"}, std::nullopt},
      // An id of the wrong kind spoils the whole list.
      {R"({"nodes":[{"id":"a"},{"id":7}]})", {}, "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extractAllNodeIds(c.content), c.all) << c.content.value_or("<none>");
    EXPECT_EQ(extractFirstNodeId(c.content), c.first) << c.content.value_or("<none>");
  }
}

TEST_F(WritingSamplesTest, TheNovelsBinder) {
  const std::string projectId = seed(QStringLiteral("u1"));
  // The same literal as in the id test above, which ties the seeded project row to the key
  // proj_the-last-lighthouse and the user u1.
  EXPECT_EQ(projectId, "7c4a56e2-9a34-5973-8c78-8c4e2181a967");

  auto roots = database::DocumentOperations(db()).getRootDocuments(projectId);
  ASSERT_TRUE(roots.ok());
  std::vector<std::string> rootTitles;
  for (const auto& r : roots.value()) rootTitles.push_back(r.title);
  EXPECT_THAT(rootTitles, ElementsAre("Manuscript", "Characters", "Locations", "Notes", "Research"));

  // Takes the first root as the manuscript folder, which depends on getRootDocuments returning the
  // roots in binder order. The title check above confirms that order.
  const std::string manuscriptId = roots.value().front().id;
  auto top = database::DocumentOperations(db()).getChildDocuments(manuscriptId);
  ASSERT_TRUE(top.ok());
  std::vector<std::string> titles;
  std::vector<std::int64_t> orders;
  for (const auto& d : top.value()) {
    titles.push_back(d.title);
    orders.push_back(d.sortOrder);
  }
  EXPECT_THAT(titles, ElementsAre("Title Page", "Dedication", "Epigraph", "Prologue: The Light at Age Twelve",
                                  "Part One: The Return", "Part Two: The Investigation", "Part Three: The Truth",
                                  "Epilogue: One Year Later", "Acknowledgments", "About the Author"));
  // Sort orders run from 0 without gaps and match the returned sequence, so the position of each
  // title above equals its stored sort order.
  EXPECT_THAT(orders, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));

  // Manuscript rows: everything but the five root folders and the two notes.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE project_id = ?", {projectId}), 28);
  // Folders and notes are filtered out, since the question is which piece of prose is left out of
  // the compiled book. Exactly one row may remain.
  auto excluded = sql().select(
      "SELECT title FROM documents WHERE project_id = ? AND include_in_compile = 0 AND is_folder = 0 AND "
      "document_type <> 'note'",
      {projectId});
  ASSERT_TRUE(excluded.ok());
  ASSERT_EQ(excluded.value().size(), 1u);
  EXPECT_EQ(excluded.value().front().at(0).asText(), "The Turning Point");

  auto about = sql().selectOne("SELECT metadata_json FROM documents WHERE title = 'About the Author'");
  ASSERT_TRUE(about.ok() && about.value());
  EXPECT_EQ(about.value()->at(0).asText(), R"({"sectionType":"aboutAuthor","formatInclusion":"ebookOnly"})");

  // Joins the scene to its parent within the same table, so the title checked is that of the
  // chapter that holds it and the depth is that of the scene itself.
  auto scene = sql().selectOne(
      "SELECT p.title, s.depth FROM documents s JOIN documents p ON p.id = s.parent_id WHERE s.document_type = "
      "'scene'");
  ASSERT_TRUE(scene.ok() && scene.value());
  EXPECT_EQ(scene.value()->at(0).asText(), "Chapter 7: The Keeper's Cottage");
  EXPECT_EQ(scene.value()->at(1).asInt(), 3);

  // Counts as the editor counts, and every entity reference resolves.
  const std::map<std::string, std::string> tables = {
      {"character", "characters"}, {"location", "locations"}, {"organization", "organizations"}};
  auto docs = sql().select("SELECT title, content, word_count, character_count FROM documents WHERE project_id = ?",
                           {projectId});
  ASSERT_TRUE(docs.ok());
  int references = 0;
  for (const auto& row : docs.value()) {
    const std::string content = row.at(1).asText();
    // Recounts from the stored content instead of trusting fixed numbers, so the sample prose can
    // be edited without touching this check. Empty content is not JSON, so it is given zero counts
    // directly and skipped before parsing.
    const ContentCounts counted =
        content.empty() ? ContentCounts{} : countPlainText(editor::DocumentSerializer::extractPlainText(content));
    EXPECT_EQ(row.at(2).asInt(), counted.words) << row.at(0).asText();
    EXPECT_EQ(row.at(3).asInt(), counted.characters) << row.at(0).asText();
    if (content.empty()) continue;
    auto parsed = parseJson(std::string_view(content));
    ASSERT_TRUE(parsed.ok()) << row.at(0).asText();
    std::vector<std::pair<std::string, std::string>> refs;
    collectEntityRefs(parsed.value(), refs);
    for (const auto& [type, id] : refs) {
      ++references;
      // Fatal on purpose: the next line looks the type up with at(), which would throw for an
      // unknown type.
      ASSERT_TRUE(tables.contains(type)) << type;
      // The table name cannot be a bound parameter, so it comes from the fixed map above, while
      // the ids are bound. Requiring the project id as well means a reference to a row of another
      // project fails.
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + tables.at(type) + " WHERE id = ? AND project_id = ?", {id, projectId}),
                1)
          << row.at(0).asText() << ": " << type << " " << id;
    }
  }
  // Every marker of the prose became a reference.
  EXPECT_EQ(references, 76);
  // The project's stored total is the manuscript's.
  EXPECT_GT(scalar("SELECT current_word_count FROM projects WHERE id = ?", {projectId}), 2000);
}

// Checks the novel's characters, places, groups, relationships and events by count, and then
// checks that the links between them point at rows of the same project.
TEST_F(WritingSamplesTest, TheNovelsStoryBible) {
  const std::string p = seed(QStringLiteral("u1"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters WHERE project_id = ?", {p}), 7);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM locations WHERE project_id = ?", {p}), 8);
  // Three of the eight locations are top level, so the other five must have a parent.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM locations WHERE project_id = ? AND parent_location_id IS NULL", {p}), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM organizations WHERE project_id = ?", {p}), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM relationships WHERE project_id = ?", {p}), 10);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM relationships WHERE project_id = ? AND is_secret = 1", {p}), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM relationships WHERE project_id = ? AND is_bidirectional = 0", {p}), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM timeline_events WHERE project_id = ?", {p}), 6);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM timeline_events WHERE project_id = ? AND is_required = 0", {p}), 1);

  auto returns = sql().selectOne(
      "SELECT d.title, e.color FROM timeline_events e JOIN documents d ON d.id = e.linked_document_id "
      "WHERE e.title = 'Elena Returns to Falmere'");
  ASSERT_TRUE(returns.ok() && returns.value());
  EXPECT_EQ(returns.value()->at(0).asText(), "Chapter 1: Coming Home");
  // The value is above 2147483647, the largest signed 32-bit number, so it survives only if the
  // column is written and read with 64 bits.
  EXPECT_EQ(returns.value()->at(1).asInt(), 4283076825);

  // Every id inside a list column names a row of the same project.
  struct ListColumn {
    const char* table;
    const char* column;
    const char* target;
  };
  // Each entry names a table, a column holding a JSON array of ids and the table those ids belong
  // to. A new list column needs an entry here, or its links go unchecked.
  const ListColumn lists[] = {
      {"locations", "connected_location_ids", "locations"}, {"locations", "character_ids_json", "characters"},
      {"organizations", "leader_ids_json", "characters"},   {"organizations", "member_ids_json", "characters"},
      {"organizations", "headquarter_ids_json", "locations"},
      {"organizations", "rival_organization_ids_json", "organizations"},
      {"timeline_events", "character_ids", "characters"},   {"timeline_events", "location_ids", "locations"},
      {"timeline_events", "connected_event_ids", "timeline_events"},
  };
  int listed = 0;
  for (const ListColumn& l : lists) {
    auto rows = sql().select(std::string("SELECT ") + l.column + " FROM " + l.table + " WHERE project_id = ?", {p});
    ASSERT_TRUE(rows.ok());
    for (const auto& row : rows.value()) {
      auto parsed = parseJson(std::string_view(row.at(0).asText()));
      // Each column must hold a JSON array even when it lists nothing. A NULL or an empty text
      // would not pass, because neither parses as an array.
      ASSERT_TRUE(parsed.ok() && parsed.value().is_array()) << l.table << "." << l.column;
      for (const Json& id : parsed.value()) {
        ++listed;
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM ") + l.target + " WHERE id = ? AND project_id = ?",
                         {id.get<std::string>(), p}),
                  1)
            << l.table << "." << l.column;
      }
    }
  }
  // Keeps the loop from passing on empty lists: with no ids to check, not one of its comparisons
  // would have run.
  EXPECT_GT(listed, 30);
  auto arthur = sql().selectOne("SELECT role, age FROM characters WHERE name = 'Arthur Daltrey'");
  ASSERT_TRUE(arthur.ok() && arthur.value());
  EXPECT_EQ(arthur.value()->at(0).asText(), "mentioned");
  EXPECT_EQ(arthur.value()->at(1).asInt(), 52);
}

TEST_F(WritingSamplesTest, ThemePreviewAndScratchpad) {
  const std::string p = seed(QStringLiteral("u1"));
  // Reads through the store that seeding wrote to, so this shows that the theme was saved and not
  // just chosen.
  workspace::DesignThemeRepository themes(*preferences_);
  auto theme = themes.getActiveTheme(p);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->id, QStringLiteral("builtin_classic"));
  EXPECT_TRUE(editing::EditorDesignPreferences(preferences_).isDesignPreviewEnabled(QString::fromStdString(p)));
  auto pad = sql().select("SELECT id, content, updated_at FROM scratchpad_entries WHERE project_id = ?", {p});
  ASSERT_TRUE(pad.ok());
  ASSERT_EQ(pad.value().size(), 1u);
  // The scratchpad row uses the project id as its own id, which leaves room for a single entry per
  // project and lets seeding again address the same row.
  EXPECT_EQ(pad.value().front().at(0).asText(), p);
  EXPECT_EQ(pad.value().front().at(1).asText(), "");
  // Written with its offset, as the typed layer writes local times.
  const std::string stamp = pad.value().front().at(2).asText();
  EXPECT_TRUE(stamp.ends_with("+01:00")) << stamp;
  auto created = sql().selectOne("SELECT created_at FROM projects WHERE id = ?", {p});
  ASSERT_TRUE(created.ok() && created.value());
  // The two stamps are compared as milliseconds since the epoch, so the offset each text is
  // written with does not matter. They must be the same instant, which means that one time is used
  // for the whole seeding.
  EXPECT_EQ(DateTime::fromSqlText(created.value()->at(0).asText())->millisecondsSinceEpoch(),
            DateTime::fromSqlText(stamp)->millisecondsSinceEpoch());
}

// Seeding twice must replace the copy: the same ids, the same row counts and no trace of the edit.
// A second user must then get a separate project beside the first.
TEST_F(WritingSamplesTest, SeedingAgainKeepsTheIdsAndAnotherUserGetsOthers) {
  const std::string first = seed(QStringLiteral("u1"));
  const auto firstIds = ids();
  const auto firstCounts = counts();
  // A reader's edit is discarded by the reseed.
  ASSERT_TRUE(sql().execute("UPDATE characters SET name = 'Changed' WHERE project_id = ?", {first}));
  EXPECT_EQ(seed(QStringLiteral("u1")), first);
  EXPECT_EQ(ids(), firstIds);
  EXPECT_EQ(counts(), firstCounts);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters WHERE name = 'Changed'"), 0);

  const std::string second = seed(QStringLiteral("u2"));
  EXPECT_NE(second, first);
  // Holds the ids without their tables, so an id of the first user that turns up in a different
  // table for the second user is caught too. Comparing the pairs alone would miss that.
  std::set<std::string> before;
  for (const auto& entry : firstIds) before.insert(entry.second);
  for (const auto& [table, id] : ids()) {
    if (firstIds.contains({table, id})) continue;
    EXPECT_FALSE(before.contains(id)) << table << " " << id;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM projects"), 2);
}

// Shows that a failure late in the seeding undoes everything it did, including the removal of the
// earlier copy.
TEST_F(WritingSamplesTest, AFailingBuilderLeavesTheEarlierCopyAsItWas) {
  seed(QStringLiteral("u1"));
  const auto before = counts();
  const QByteArray hash = rowHash();

  // Copies the configuration before changing it, so the shared one used by the other tests keeps
  // its real builder.
  WritingConfig failing = *writingConfig(QStringLiteral("novel"));
  failing.buildContent = [](const SeedWriter& writer, const std::string& projectId, const std::string& userId,
                            const DateTime& time) -> Result<void, DatabaseError> {
    // Runs the real builder first and fails afterwards. By then the new rows have been written, so
    // the earlier copy can come back only through a rollback. Failing at once would leave much
    // less to undo. An error from the real builder is passed on unchanged.
    if (auto done = createNovelContent(writer, projectId, userId, time); !done) return done;
    return fail(DatabaseError(database::ArgumentError{"injected"}));
  };
  auto seeded = createWritingSeedProject(db(), preferences_, QStringLiteral("u1"), QStringLiteral("novel"), failing);
  ASSERT_FALSE(seeded.ok());
  EXPECT_EQ(counts(), before);
  // Equal counts are not enough, because a new copy has the same number of rows and the same ids.
  // The hash covers each column, so a changed value in any of the seeded tables shows up.
  EXPECT_EQ(rowHash(), hash);
}

TEST_F(WritingSamplesTest, AnUnknownTypeChangesNothing) {
  // Seeds a valid copy first, so the rejected call has rows it could damage.
  seed(QStringLiteral("u1"));
  const auto before = counts();
  auto seeded = createWritingSeedProject(db(), preferences_, QStringLiteral("u1"), QStringLiteral("sonnet"));
  ASSERT_FALSE(seeded.ok());
  EXPECT_EQ(seeded.error().message, QStringLiteral("Unknown writing type: sonnet"));
  EXPECT_EQ(counts(), before);
}

// Follows each demo page from its document to the page row and on to its frames, and checks that
// anchors and frames name nodes that exist in the stored content.
TEST_F(WritingSamplesTest, TheNovelsDemoPages) {
  const std::string p = seed(QStringLiteral("u1"));
  SeedContext ids(writingSeedNamespace(QStringLiteral("novel"), QStringLiteral("u1")));
  const database::LayoutOperations layout(db());
  // The short key of a document, the page number its single page must carry and the types of its
  // frames from back to front.
  struct Expected {
    const char* document;
    std::int64_t number;
    std::vector<std::string> frames;  // type per frame, by z index
  };
  // Page numbers may repeat: the title page and chapter one both carry 1, so a page must be looked
  // up by its document and not by its number.
  const Expected expected[] = {{"novel_title_page", 1, {"flowContent"}},
                               {"novel_dedication", 2, {"flowContent"}},
                               {"novel_ch1", 1, {"flowContent", "imageFrame"}}};
  for (const Expected& e : expected) {
    const std::string documentId = ids.seedUuid(std::string(e.document));
    auto content = sql().selectOne("SELECT content FROM documents WHERE id = ?", {documentId});
    ASSERT_TRUE(content.ok() && content.value());
    // Node ids are read from the stored content because the expected anchors are built from them.
    // The check for an empty list has to be fatal, since front() on an empty vector is undefined.
    const std::vector<std::string> nodes = extractAllNodeIds(content.value()->at(0).asText());
    ASSERT_FALSE(nodes.empty()) << e.document;

    auto pages = layout.getPagesForDocument(documentId);
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages.value().size(), 1u) << e.document;
    const database::LayoutPageRow& page = pages.value().front();
    EXPECT_EQ(page.projectId, p);
    EXPECT_EQ(page.pageNumber, e.number);
    EXPECT_EQ(page.pageWidth, 432.0);
    EXPECT_EQ(page.pageHeight, 648.0);
    // The JSON is compared as text, so key order and the lack of spaces are part of what is
    // checked.
    EXPECT_EQ(page.contentAnchor,
              R"({"documentId":")" + documentId + R"(","paragraphNodeId":")" + nodes.front() + R"("})");

    auto frames = layout.getElementsForPage(page.id);
    ASSERT_TRUE(frames.ok());
    std::vector<std::string> types;
    for (const auto& f : frames.value()) {
      types.push_back(f.type);
      // Centred on the page, unrotated, unlocked, visible, opaque.
      EXPECT_DOUBLE_EQ(f.x + f.width / 2, 216.0) << e.document;
      EXPECT_EQ(f.rotation, 0.0);
      EXPECT_FALSE(f.locked);
      EXPECT_TRUE(f.visible);
      EXPECT_EQ(f.opacity, 1.0);
    }
    EXPECT_EQ(types, e.frames);
    // Chapter one's text frame runs from its first node to its third, so it needs at least three
    // nodes, and at() throws if there are fewer. The other two pages start and end on the same
    // node.
    const std::string end = std::string_view(e.document) == "novel_ch1" ? nodes.at(2) : nodes.front();
    EXPECT_EQ(frames.value().front().contentJson,
              R"({"documentId":")" + documentId + R"(","startNodeId":")" + nodes.front() + R"(","endNodeId":")" +
                  end + R"("})");
    // The second frame is an image placeholder. It takes no part in the text flow, so its content
    // and flow order must be absent, not empty or zero.
    if (frames.value().size() == 2) {
      EXPECT_EQ(frames.value()[1].styleJson, R"({"placeholder":true,"caption":"Cape Sorrow Lighthouse, 1963"})");
      EXPECT_EQ(frames.value()[1].contentJson, std::nullopt);
      EXPECT_EQ(frames.value()[1].flowOrder, std::nullopt);
    }
  }
  // One page for each document listed above, which rules out extra pages for other documents.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM layout_pages WHERE project_id = ?", {p}), 3);
}

// The binder as "<depth> <title>" lines in tree order, under the root folder titled `root`.
std::vector<std::string> treeUnder(database::AppDatabase& db, const std::string& parentId, int depth = 1) {
  // Lists the descendants of a folder but not the folder itself. Each title comes before its own
  // children, one level deeper: "1 I. Shoreline" is followed by "2 Low Tide". A document without
  // children returns an empty list, which ends the recursion.
  std::vector<std::string> lines;
  auto children = database::DocumentOperations(db).getChildDocuments(parentId);
  EXPECT_TRUE(children.ok());
  for (const auto& d : children.value()) {
    lines.push_back(std::to_string(depth) + " " + d.title);
    for (const std::string& line : treeUnder(db, d.id, depth + 1)) lines.push_back(line);
  }
  return lines;
}

TEST_F(WritingSamplesTest, TheShortStory) {
  const std::string p = seed(QStringLiteral("u1"), QStringLiteral("short_story"));
  // The writing type is part of the namespace, so one user's short story and novel cannot collide
  // even where they use the same short key.
  SeedContext ids(writingSeedNamespace(QStringLiteral("short_story"), QStringLiteral("u1")));
  auto roots = database::DocumentOperations(db()).getRootDocuments(p);
  ASSERT_TRUE(roots.ok());
  std::vector<std::string> titles;
  for (const auto& r : roots.value()) titles.push_back(r.title);
  EXPECT_THAT(titles, ElementsAre("Manuscript", "Characters", "Notes"));
  EXPECT_THAT(treeUnder(db(), roots.value()[0].id), ElementsAre("1 The Weight of Small Things"));
  // The Characters folder holds no documents although the story has three characters. Those are
  // rows of the characters table, as counted further down.
  EXPECT_TRUE(treeUnder(db(), roots.value()[1].id).empty());
  EXPECT_THAT(treeUnder(db(), roots.value()[2].id), ElementsAre("1 Story Notes"));

  auto story = sql().selectOne("SELECT target_word_count, status, content FROM documents WHERE id = ?",
                               {ids.seedUuid(std::string("ss_story"))});
  ASSERT_TRUE(story.ok() && story.value());
  EXPECT_EQ(story.value()->at(0).asInt(), 5000);
  EXPECT_EQ(story.value()->at(1).asText(), "revised");
  const std::vector<std::string> nodes = extractAllNodeIds(story.value()->at(2).asText());
  EXPECT_EQ(nodes.size(), 16u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters WHERE project_id = ?", {p}), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM relationships WHERE project_id = ?", {p}), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM locations WHERE project_id = ?", {p}), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM timeline_events WHERE project_id = ?", {p}), 3);

  auto pages = database::LayoutOperations(db()).getPagesForDocument(ids.seedUuid(std::string("ss_story")));
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages.value().size(), 1u);
  EXPECT_EQ(pages.value()[0].pageWidth, 396.0);
  EXPECT_EQ(pages.value()[0].pageHeight, 612.0);
  auto frames = database::LayoutOperations(db()).getElementsForPage(pages.value()[0].id);
  ASSERT_TRUE(frames.ok());
  ASSERT_EQ(frames.value().size(), 1u);
  ASSERT_GE(nodes.size(), 2u);
  // The frame covers the first two nodes of the story, the opening of its sixteen. Indexing
  // nodes[1] depends on the size check just above.
  EXPECT_EQ(frames.value()[0].contentJson, R"({"documentId":")" + ids.seedUuid(std::string("ss_story")) +
                                               R"(","startNodeId":")" + nodes[0] + R"(","endNodeId":")" + nodes[1] +
                                               R"("})");
  // The centre of a page 396 wide.
  EXPECT_DOUBLE_EQ(frames.value()[0].x + frames.value()[0].width / 2, 198.0);
}

TEST_F(WritingSamplesTest, ThePoetryCollection) {
  const std::string p = seed(QStringLiteral("u1"), QStringLiteral("poetry"));
  SeedContext ids(writingSeedNamespace(QStringLiteral("poetry"), QStringLiteral("u1")));
  // The stored project type is the broad 'general', so the writing type of a poetry sample cannot
  // be read back from this column.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM projects WHERE id = ? AND project_type = 'general'", {p}), 1);
  auto roots = database::DocumentOperations(db()).getRootDocuments(p);
  ASSERT_TRUE(roots.ok());
  ASSERT_EQ(roots.value().size(), 2u);
  EXPECT_THAT(treeUnder(db(), roots.value()[0].id),
              ElementsAre("1 Title Page", "1 Dedication", "1 Epigraph", "1 I. Shoreline", "2 Low Tide",
                          "2 Salt Memory", "2 The Breakwater", "1 II. Deep Water", "2 Abyssal", "2 Bioluminescence",
                          "1 III. Return", "2 Landfall", "2 What the Ocean Keeps", "1 Acknowledgments"));
  EXPECT_THAT(treeUnder(db(), roots.value()[1].id), ElementsAre("1 Craft Notes"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters WHERE project_id = ?", {p}), 0);
  // A stanza's lines join into one paragraph: the dedication is one node.
  auto dedication =
      sql().selectOne("SELECT content FROM documents WHERE id = ?", {ids.seedUuid(std::string("po_dedication"))});
  ASSERT_TRUE(dedication.ok() && dedication.value());
  EXPECT_EQ(extractAllNodeIds(dedication.value()->at(0).asText()).size(), 1u);

  const std::string poemId = ids.seedUuid(std::string("po_poem_low_tide"));
  auto poem = sql().selectOne("SELECT content FROM documents WHERE id = ?", {poemId});
  ASSERT_TRUE(poem.ok() && poem.value());
  const std::vector<std::string> nodes = extractAllNodeIds(poem.value()->at(0).asText());
  ASSERT_EQ(nodes.size(), 4u);  // the title and three stanzas
  // Each stanza keeps its lines, joined by line breaks only; italics keep their words.
  const std::string stored = poem.value()->at(0).asText();
  // In a raw string, \n is a backslash and an n, which is how JSON text spells a line break. The
  // search runs on the stored JSON and not on parsed text, so a real newline here would find
  // nothing.
  EXPECT_NE(stored.find(R"(The water leaves\nthe way a guest leaves,\na little at a time,\napologising.)"), std::string::npos)
      << stored;
  auto salt = sql().selectOne("SELECT content FROM documents WHERE id = ?", {ids.seedUuid(std::string("po_poem_salt_memory"))});
  ASSERT_TRUE(salt.ok() && salt.value());
  EXPECT_NE(salt.value()->at(0).asText().find(R"(My grandmother's hands\nsmelled of brine and bread,\nof the morning)"),
            std::string::npos)
      << salt.value()->at(0).asText();
  auto pages = database::LayoutOperations(db()).getPagesForDocument(poemId);
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages.value().size(), 1u);
  EXPECT_EQ(pages.value()[0].pageWidth, 360.0);
  auto frames = database::LayoutOperations(db()).getElementsForPage(pages.value()[0].id);
  ASSERT_TRUE(frames.ok() && frames.value().size() == 1u);
  // Unlike the prose samples, the frame spans the whole poem, from the title node to the last
  // stanza.
  EXPECT_EQ(frames.value()[0].contentJson, R"({"documentId":")" + poemId + R"(","startNodeId":")" + nodes.front() +
                                               R"(","endNodeId":")" + nodes.back() + R"("})");
  auto theme = workspace::DesignThemeRepository(*preferences_).getActiveTheme(p);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->id, QStringLiteral("builtin_classic"));
}

// Repeats the count and reference checks of the binder test for several samples. All of them are
// seeded for one user into the same database, so the project id in each query is what keeps a
// reference from resolving to another sample's row.
TEST_F(WritingSamplesTest, EverySampleCountsItsWordsAndItsReferencesResolve) {
  const std::map<std::string, std::string> tables = {
      {"character", "characters"}, {"location", "locations"}, {"organization", "organizations"}};
  for (const QString& type : {QStringLiteral("novel"), QStringLiteral("short_story"), QStringLiteral("poetry")}) {
    // Adds the writing type to each failure message, since titles such as "Title Page" occur in
    // more than one sample.
    SCOPED_TRACE(type.toStdString());
    const std::string p = seed(QStringLiteral("u1"), type);
    auto docs = sql().select("SELECT title, content, word_count, character_count FROM documents WHERE project_id = ?",
                             {p});
    ASSERT_TRUE(docs.ok());
    for (const auto& row : docs.value()) {
      const std::string content = row.at(1).asText();
      const ContentCounts counted =
          content.empty() ? ContentCounts{} : countPlainText(editor::DocumentSerializer::extractPlainText(content));
      EXPECT_EQ(row.at(2).asInt(), counted.words) << row.at(0).asText();
      EXPECT_EQ(row.at(3).asInt(), counted.characters) << row.at(0).asText();
      if (content.empty()) continue;
      auto parsed = parseJson(std::string_view(content));
      ASSERT_TRUE(parsed.ok()) << row.at(0).asText();
      std::vector<std::pair<std::string, std::string>> refs;
      collectEntityRefs(parsed.value(), refs);
      for (const auto& [kind, id] : refs) {
        ASSERT_TRUE(tables.contains(kind)) << kind;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + tables.at(kind) + " WHERE id = ? AND project_id = ?", {id, p}), 1)
            << row.at(0).asText() << ": " << kind << " " << id;
      }
    }
  }
}

TEST_F(WritingSamplesTest, TheScreenplayKeepsItsScriptNodes) {
  SeedContext ids(writingSeedNamespace(QStringLiteral("screenplay"), QStringLiteral("u1")));
  // The expected node ids are the literal keys. Documents are looked up by their mapped id, but
  // the nodes inside them must keep these names, unlike the entity references in converted prose.
  const std::pair<const char*, std::vector<std::string>> scenes[] = {
      {"sp_title_page", {"sp_tp_title", "sp_tp_by", "sp_tp_author"}},
      {"sp_scene1",
       {"sp_s1_heading", "sp_s1_action1", "sp_s1_action2", "sp_s1_action3", "sp_s1_char1", "sp_s1_paren1",
        "sp_s1_dial1", "sp_s1_action4"}},
      {"sp_scene2", {"sp_s2_heading", "sp_s2_action1", "sp_s2_char1", "sp_s2_dial1", "sp_s2_action2"}},
      {"sp_scene3",
       {"sp_s3_heading", "sp_s3_action1", "sp_s3_char1", "sp_s3_dial1", "sp_s3_char2", "sp_s3_dial2", "sp_s3_char3",
        "sp_s3_dial3", "sp_s3_action2", "sp_s3_trans"}},
  };
  // The second pass seeds over the first copy, so the same nodes, metadata and folders must come
  // out of a replacement as out of a first seeding.
  for (int run = 0; run < 2; ++run) {
    const std::string p = seed(QStringLiteral("u1"), QStringLiteral("screenplay"));
    for (const auto& [key, expected] : scenes) {
      auto row = sql().selectOne("SELECT content, metadata_json FROM documents WHERE id = ?",
                                 {ids.seedUuid(std::string(key))});
      ASSERT_TRUE(row.ok() && row.value()) << key;
      EXPECT_EQ(extractAllNodeIds(row.value()->at(0).asText()), expected) << key;
      EXPECT_EQ(row.value()->at(1).asText(), R"({"layoutPresetId":"screenplay"})");
      auto parsed = parseJson(std::string_view(row.value()->at(0).asText()));
      ASSERT_TRUE(parsed.ok());
      for (const Json& node : parsed.value()["nodes"]) {
        EXPECT_EQ(node["type"], "paragraph");
        // Every script node is stored as an ordinary paragraph, and its role in the script sits in
        // the metadata. Losing that entry would leave plain text, so its presence is checked on
        // each node.
        EXPECT_TRUE(node["metadata"]["exportBlockType"].is_string()) << node.dump();
        EXPECT_TRUE(node["text"]["spans"].empty()) << node.dump();
      }
    }
    // The inner query counts the direct children of each folder. Requiring a parent drops the root
    // folders, which leaves the acts, two of which must be present although they are empty.
    auto acts = sql().select(
        "SELECT title, (SELECT COUNT(*) FROM documents c WHERE c.parent_id = d.id) FROM documents d "
        "WHERE project_id = ? AND is_folder = 1 AND parent_id IS NOT NULL ORDER BY sort_order",
        {p});
    ASSERT_TRUE(acts.ok());
    std::vector<std::pair<std::string, std::int64_t>> folders;
    for (const auto& a : acts.value()) folders.push_back({a.at(0).asText(), a.at(1).asInt()});
    EXPECT_THAT(folders, ElementsAre(std::pair<std::string, std::int64_t>{"Act One", 3},
                                     std::pair<std::string, std::int64_t>{"Act Two", 0},
                                     std::pair<std::string, std::int64_t>{"Act Three", 0}));
  }
  // These counts have no project filter on purpose. After two runs they must equal one copy, so
  // eight characters here would mean that the first copy was left behind.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters"), 4);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM locations"), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM relationships"), 2);
}

TEST_F(WritingSamplesTest, TheResearchPaperAndTheBlog) {
  const std::string research = seed(QStringLiteral("u1"), QStringLiteral("research"));
  const std::string blog = seed(QStringLiteral("u1"), QStringLiteral("blog"));
  auto rows = sql().select(
      "SELECT d.title, d.metadata_json FROM documents d JOIN documents f ON f.id = d.parent_id "
      "WHERE d.project_id = ? AND f.title = 'Manuscript' ORDER BY d.sort_order",
      {research});
  ASSERT_TRUE(rows.ok());
  std::vector<std::string> titles;
  for (const auto& r : rows.value()) titles.push_back(r.at(0).asText());
  EXPECT_THAT(titles, ElementsAre("Abstract", "1. Introduction", "2. Literature Review", "3. Methodology",
                                  "4. Findings", "5. Discussion", "6. Conclusion", "References"));
  // The last row is "References", which is stored with the section type of an appendix.
  EXPECT_EQ(rows.value().back().at(1).asText(), R"({"sectionType":"appendix"})");
  // The case table: a header and four rows.
  auto methodology = sql().selectOne("SELECT content FROM documents WHERE title = '3. Methodology'");
  ASSERT_TRUE(methodology.ok() && methodology.value());
  const QString markdown = editor::DocumentSerializer::toMarkdown(methodology.value()->at(0).asText());
  EXPECT_TRUE(markdown.contains(QStringLiteral("| Project | Governance | Contributors | Founded |"))) << markdown.toStdString();
  // The header matches once and each of the four project rows once, which gives five.
  EXPECT_EQ(markdown.count(QStringLiteral("| Project ")), 5);  // the header and Projects A to D
  // The content calendar's five planned topics, none ticked.
  auto calendar = sql().selectOne("SELECT content FROM documents WHERE title = 'Content Calendar'");
  ASSERT_TRUE(calendar.ok() && calendar.value());
  auto parsed = parseJson(std::string_view(calendar.value()->at(0).asText()));
  ASSERT_TRUE(parsed.ok());
  int tasks = 0;
  for (const Json& node : parsed.value()["nodes"]) {
    // A task item may be marked under either key, so a node is skipped just when neither names it.
    if (node.value("type", std::string()) != "taskListItem" && node.value("blockType", std::string()) != "taskListItem") {
      continue;
    }
    ++tasks;
    // The default is true, so an item whose checked flag is missing fails instead of passing as
    // unticked.
    EXPECT_FALSE(node.value("checked", true)) << node.dump();
  }
  EXPECT_EQ(tasks, 5) << parsed.value().dump();
  for (const std::string& p : {research, blog}) {
    // A COUNT gives a row even when nothing matches, so zero arrives as a value and the row itself
    // must exist.
    auto empty = sql().selectOne(
        "SELECT COUNT(*) FROM documents c JOIN documents f ON f.id = c.parent_id WHERE f.project_id = ? AND "
        "f.title = 'Research'",
        {p});
    ASSERT_TRUE(empty.ok() && empty.value());
    EXPECT_EQ(empty.value()->at(0).asInt(), 0);
  }
  auto theme = workspace::DesignThemeRepository(*preferences_).getActiveTheme(blog);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->id, QStringLiteral("builtin_modern"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM projects WHERE id = ? AND project_type = 'general'", {blog}), 1);
}

TEST_F(WritingSamplesTest, AllSixTypesInOrder) {
  std::vector<std::string> made;
  // Seeds in the order of the published keys. The titles read back below must follow that order,
  // so both change together when a type is added.
  for (const QString& type : availableWritingSeedKeys()) made.push_back(seed(QStringLiteral("u1"), type));
  auto rows = sql().select("SELECT id, title FROM projects ORDER BY rowid");
  ASSERT_TRUE(rows.ok());
  std::vector<std::string> titles;
  for (const auto& r : rows.value()) titles.push_back(r.at(1).asText());
  EXPECT_THAT(titles, ElementsAre("The Last Lighthouse", "The Weight of Small Things", "Signal Lost",
                                  "The Digital Commons", "Tides of Being", "Building in Public"));
  // A set drops duplicates, so six entries mean six different projects for one user. Two failed
  // seedings would also show up here, since both would return an empty string.
  EXPECT_EQ(std::set<std::string>(made.begin(), made.end()).size(), 6u);
}

TEST(WritingConfigsTest, TypesNamesAndThemes) {
  EXPECT_THAT(availableWritingSeedKeys(),
              ElementsAre("novel", "short_story", "screenplay", "research", "poetry", "blog"));
  EXPECT_EQ(writingSeedDisplayName(QStringLiteral("novel")), QStringLiteral("The Last Lighthouse"));
  // An unknown key is returned as its own display name and not as an error or an empty text.
  EXPECT_EQ(writingSeedDisplayName(QStringLiteral("zine")), QStringLiteral("zine"));
  // Themes are defined for more types than can be seeded: stage_play has one although it is not
  // among the keys above. An unknown type has none, written here as an empty id.
  const std::pair<const char*, const char*> themes[] = {
      {"novel", "builtin_classic"},     {"poetry", "builtin_classic"},   {"short_story", "builtin_minimal"},
      {"screenplay", "builtin_minimal"}, {"stage_play", "builtin_minimal"}, {"research", "builtin_modern"},
      {"blog", "builtin_modern"},       {"zine", ""}};
  for (const auto& [type, id] : themes) {
    auto theme = defaultThemeForWritingType(QString::fromLatin1(type));
    // A missing theme becomes a null QString, which Qt treats as equal to the empty string
    // expected for "zine".
    EXPECT_EQ(theme ? theme->id : QString(), QString::fromLatin1(id)) << type;
  }
}

}  // namespace
}  // namespace tellwick::samples

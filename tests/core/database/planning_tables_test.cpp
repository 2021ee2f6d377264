// The planning tables (characters, worldbuilding, plotting, boards, series):
// each rule is checked over every planning table at once, on a real
// encrypted database whose tables are created from their declarations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/database/table_test_support.h"
#include "core/database/tables/row_support.h"

namespace tellwick::database {
namespace {

using json = nlohmann::ordered_json;

// A companion with only the values `set` gives; the others stay absent.
template <class C>
C companion(const std::function<void(C&)>& set) {
  C c;
  set(c);
  return c;
}

// The messages are compared as exact text, so a change of wording in the integrity checks has to
// be made here as well.
constexpr const char* kRequiredText = "This value was required, but isn't present";
constexpr const char* kNullText =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";

// What the tables must be, written out independently of their descriptions.
struct Expected {
  // Each member has an empty initializer so that a description can leave out what its table lacks.
  // Plotlines, for example, names no constraints and is then expected to have none. The entries
  // must still be given in the order of the members, as designated initializers require.
  std::string table{};
  std::string getter{};
  std::string className{};
  std::string rowClass{};
  std::string companion{};  // empty: none
  // Fields an insert reports missing, in column order.
  std::vector<std::string> required{};
  // Fields that may be null, in column order, separated by blanks.
  std::string nullable{};
  // The row's JSON keys, in column order, separated by blanks.
  std::string jsonKeys{};
  // Columns whose SQL name is not the plain snake case of the field.
  std::map<std::string, std::string> sqlNames{};
  // The declared defaults, as the row's JSON gives them back.
  std::string defaults{};
  // These are SQL names, such as is_visible, and not field names, because they are compared with
  // the columns that carry a CHECK. They stand in column order.
  std::vector<std::string> booleanColumns{};
  // The texts must match the declared constraints exactly and in the same order, since they also
  // form the end of the expected CREATE TABLE statement.
  std::vector<std::string> constraints{};
};

// One planning table behind a uniform face, so that each rule is one loop.
class PlanningTable {
 public:
  // The expectation is moved in once and can only be read afterwards, so a test cannot alter what
  // later checks compare against.
  explicit PlanningTable(Expected expected) : expected_(std::move(expected)) {}
  virtual ~PlanningTable() = default;

  const Expected& expected() const { return expected_; }

  // Returns the table object belonging to the given database. Nothing is kept here, so the same
  // description works with whatever database is passed.
  virtual TableBase& table(AppDatabase& db) const = 0;
  virtual bool hasCompanion() const = 0;
  // The flag chooses between the rules of an insert, where absent required fields are failures,
  // and those of an update, where absence just means the column is left alone.
  virtual std::vector<IntegrityFailure> validateEmpty(AppDatabase& db, bool inserting) const = 0;
  virtual std::vector<IntegrityFailure> validateNullId(AppDatabase& db, bool inserting) const = 0;
  virtual std::vector<IntegrityFailure> validateRequiredOnly(AppDatabase& db) const = 0;
  // Inserting an empty companion: the error, or none when it was accepted.
  virtual std::optional<DatabaseError> insertEmpty(AppDatabase& db) const = 0;
  // The text of an empty companion appears inside the error message of a refused insert, so the
  // test needs it to build the full expected message. Without a companion it is an empty string.
  virtual std::string emptyText() const = 0;
  virtual Result<std::int64_t, DatabaseError> insertRequiredOnly(AppDatabase& db) const = 0;
  virtual Result<std::int64_t, DatabaseError> insertFull(AppDatabase& db) const = 0;
  virtual Result<sql::UpsertOutcome, DatabaseError> upsertFull(AppDatabase& db) const = 0;
  // Every stored row, read through the table's own mapping, as JSON.
  virtual Result<std::vector<json>, DatabaseError> storedJson(AppDatabase& db) const = 0;
  // The JSON and the field values of the same full row come in the same column order, which lets a
  // test walk both side by side.
  virtual json fullJson() const = 0;
  virtual std::vector<FieldValue> fullValues() const = 0;
  virtual void expectFullRowStored(AppDatabase& db) const = 0;
  // The shared round trip over sample values made from the description.
  virtual void expectSampleRowRoundTrip(AppDatabase& db) const = 0;
  virtual void expectIdentity(AppDatabase& db) const = 0;

 private:
  Expected expected_;
};

// Selects what a table is written with. A table type that has a nested Companion matches the
// constrained specialization below; any other falls back to this one and is written with a plain
// column map.
template <class T>
struct WrittenWith {
  using type = ColumnMap;  // the table without a companion
};
template <class T>
  requires requires { typename T::Companion; }
struct WrittenWith<T> {
  using type = typename T::Companion;
};

// Binds the uniform interface to one concrete table type. It holds a getter rather than a table,
// plus two sample rows: a full one, which is written by column, and a required-only one, which
// goes through the companion where there is one. The tests can then loop over the base class while
// the calls below still use the real row and companion types.
template <class T>
class Typed final : public PlanningTable {
 public:
  using Row = typename T::Row;
  using Written = typename WrittenWith<T>::type;
  using Getter = T& (AppDatabaseTables::*)();
  // Derived from the written type itself, so it cannot disagree with the branch chosen above. The
  // tests compare it with the expected companion name, which is empty for a table without one.
  static constexpr bool kCompanion = !std::is_same_v<Written, ColumnMap>;

  Typed(Expected expected, Getter getter, Row full, Written requiredOnly)
      : PlanningTable(std::move(expected)), getter_(getter), full_(std::move(full)),
        requiredOnly_(std::move(requiredOnly)) {}

  // Asks the database for its table on every call, so no reference is stored that could outlive
  // the database.
  T& typed(AppDatabase& db) const { return (db.*getter_)(); }
  TableBase& table(AppDatabase& db) const override { return typed(db); }
  bool hasCompanion() const override { return kCompanion; }

  std::vector<IntegrityFailure> validateEmpty(AppDatabase& db, bool inserting) const override {
    return typed(db).validateIntegrity(Written{}, inserting);
  }
  std::vector<IntegrityFailure> validateNullId(AppDatabase& db, bool inserting) const override {
    Written w;
    // The key is present but null here, which is different from being left out: an absent id is
    // fine on update, a null one never is. The choice must be made at compile time because a
    // column map has no id member.
    if constexpr (kCompanion) w.id = Value<std::string>::null();
    else w.add("id", FieldValue{});
    return typed(db).validateIntegrity(w, inserting);
  }
  std::vector<IntegrityFailure> validateRequiredOnly(AppDatabase& db) const override {
    return typed(db).validateIntegrity(requiredOnly_, true);
  }
  std::optional<DatabaseError> insertEmpty(AppDatabase& db) const override {
    // No value means either that the insert was accepted or that there is no companion to insert.
    // A caller has to ask hasCompanion first to know which of the two it got.
    if constexpr (kCompanion) {
      auto done = typed(db).insert(Written{});
      if (done) return std::nullopt;
      return done.error();
    } else {
      return std::nullopt;
    }
  }
  std::string emptyText() const override {
    if constexpr (kCompanion) return Written{}.toString();
    else return {};
  }
  Result<std::int64_t, DatabaseError> insertRequiredOnly(AppDatabase& db) const override {
    // Both branches write through the table's insert path. The column map has no text form of its
    // own, so a fixed word is passed as the description of the row.
    if constexpr (kCompanion) return typed(db).insert(requiredOnly_);
    else return typed(db).insertColumns(requiredOnly_, InsertMode::insert, [] { return std::string("row"); });
  }
  Result<std::int64_t, DatabaseError> insertFull(AppDatabase& db) const override {
    // Writes the whole row by column instead of through a companion, so it works for the table
    // without one too. The description is given as a callable.
    return typed(db).insertColumns(fullColumns(), InsertMode::insert, [this] { return full_.toString(); });
  }
  Result<sql::UpsertOutcome, DatabaseError> upsertFull(AppDatabase& db) const override {
    return typed(db).upsertColumns(fullColumns(), [this] { return full_.toString(); });
  }
  Result<std::vector<json>, DatabaseError> storedJson(AppDatabase& db) const override {
    // The rows are read through the typed select, so the mapping is tested along with storage. A
    // read error is passed on unchanged, because one test needs to inspect its kind and column.
    auto rows = typed(db).select();
    if (!rows) return fail(rows.error());
    std::vector<json> out;
    for (const auto& r : rows.value()) out.push_back(r.toJson());
    return out;
  }
  json fullJson() const override { return full_.toJson(); }
  std::vector<FieldValue> fullValues() const override { return full_.fieldValues(); }

  void expectFullRowStored(AppDatabase& db) const override {
    auto rows = typed(db).select();
    ASSERT_TRUE(rows.ok()) << rows.error().message();
    // Exactly one row may be in the table, so a caller that has written other rows must delete
    // them first.
    ASSERT_EQ(rows.value().size(), 1u);
    const Row& back = rows.value().front();
    // Equality, hash and text are checked separately: a field left out of just one of the three
    // would not show in the other two.
    EXPECT_EQ(back, full_);
    EXPECT_EQ(back.hash(), full_.hash());
    EXPECT_EQ(back.toString(), full_.toString());
  }

  void expectSampleRowRoundTrip(AppDatabase& db) const override { testing::expectFullRowRoundTrip(typed(db)); }

  void expectIdentity(AppDatabase& db) const override {
    T& first = typed(db);
    // Comparing addresses proves that the getter hands out the same object twice, not merely an
    // equal one.
    EXPECT_EQ(&first, &typed(db)) << "a getter made a second table object";
    // An alias keeps the name of the table it stands for and changes only the name it is referred
    // to by. SQLite uses the name excluded for the incoming row in an upsert.
    T excluded = first.createAlias("excluded");
    EXPECT_EQ(excluded.entityName(), expected().table);
    EXPECT_EQ(excluded.aliasedName(), "excluded");
    EXPECT_EQ(first.aliasedName(), expected().table);
    EXPECT_FALSE(excluded == first);
    // Two aliases made separately are equal when table and alias name agree, so equality does not
    // depend on object identity. The line above shows that the alias name does count.
    EXPECT_TRUE(excluded == first.createAlias("excluded"));
    EXPECT_NE(excluded.hash(), first.hash());
  }

 private:
  // Pairs the row's values with the table's columns by position, so the two lists must have the
  // same order and length.
  ColumnMap fullColumns() const { return rowColumns(T::tableInfo(), full_.fieldValues()); }

  Getter getter_;
  Row full_;
  Written requiredOnly_;
};

// Spares each description the full name of its wrapper. The table type must be written out at the
// call; the row and the required-only argument are then checked against it, which stops a row of
// one table from being paired with the getter of another.
template <class T>
std::unique_ptr<PlanningTable> make(Expected expected, T& (AppDatabaseTables::*getter)(), typename T::Row full,
                                    typename Typed<T>::Written requiredOnly) {
  return std::make_unique<Typed<T>>(std::move(expected), getter, std::move(full), std::move(requiredOnly));
}

// Shared by the tables that declare a key to projects. The text is compared literally, spaces
// included.
const char* const kProjectFk = "FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE";

// One full row per table, every nullable field set, every value off its
// default, so that a column that is dropped or misread shows.
std::vector<std::unique_ptr<PlanningTable>> planningTables() {
  // The two times differ in form: this one is UTC with 123 and 456 as its sub-second parts, the
  // next one is converted to local time. A mapping that loses precision or mixes up the zone would
  // break the equality of the full row.
  const DateTime created = DateTime::utc(2024, 3, 1, 9, 0, 0, 123, 456);
  const DateTime updated = DateTime::utc(2024, 3, 2, 10, 30, 15, 5).toLocal();
  std::vector<std::unique_ptr<PlanningTable>> t;
  // The order of these entries is part of the expectation: the declared tables, reduced to those
  // listed here, must come in the same sequence. A new planning table has to be put at its
  // declared position and not simply at the end. The field plotlineType is stored in the column
  // type, hence its entry among the SQL names.
  t.push_back(make<PlotlinesTableTable>(
      {.table = "plotlines",
       .getter = "plotlinesTable",
       .className = "PlotlinesTableTable",
       .rowClass = "PlotlineEntry",
       .companion = "PlotlinesTableCompanion",
       .required = {"id", "projectId", "name", "color", "createdAt", "updatedAt"},
       .nullable = "",
       .jsonKeys = "id projectId name description color plotlineType sortOrder isVisible createdAt updatedAt",
       .sqlNames = {{"plotlineType", "type"}},
       .defaults = R"({"description": "", "plotlineType": "subplot", "sortOrder": 0, "isVisible": true})",
       .booleanColumns = {"is_visible"}},
      &AppDatabaseTables::plotlinesTable,
      PlotlineEntry{.id = "pl-1", .projectId = "proj-1", .name = "Main plot", .description = "The heist",
                    .color = "#3366CC", .plotlineType = "main", .sortOrder = 2, .isVisible = false,
                    .createdAt = created, .updatedAt = updated},
      PlotlinesTableCompanion::insert("pl-r", "proj-1", "Req", "#112233", created, updated)));

  // The scene of a plot point is stored as document_id, and its foreign key refers to documents
  // under that column name. This is the only entry with three constraints, so it also pins their
  // order: project, document, plotline. The flag isKeyMoment is true here because its default is
  // false.
  t.push_back(make<PlotPointsTableTable>(
      {.table = "plot_points",
       .getter = "plotPointsTable",
       .className = "PlotPointsTableTable",
       .rowClass = "PlotPointEntry",
       .companion = "PlotPointsTableCompanion",
       .required = {"id", "projectId", "sceneId", "plotlineId", "createdAt", "updatedAt"},
       .nullable = "colorOverride beatTemplateId",
       .jsonKeys = "id projectId sceneId plotlineId synopsis notes colorOverride beatTemplateId sortOrder "
                   "isKeyMoment metadataJson createdAt updatedAt",
       .sqlNames = {{"sceneId", "document_id"}},
       .defaults = R"({"synopsis": "", "notes": "", "sortOrder": 0, "isKeyMoment": false, "metadataJson": "{}"})",
       .booleanColumns = {"is_key_moment"},
       .constraints = {kProjectFk, "FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE",
                       "FOREIGN KEY (plotline_id) REFERENCES plotlines(id) ON DELETE CASCADE"}},
      &AppDatabaseTables::plotPointsTable,
      // Its project, scene and plotline exist nowhere: the keys are not enforced.
      PlotPointEntry{.id = "pp-1", .projectId = "proj-1", .sceneId = "doc-5", .plotlineId = "pl-1",
                     .synopsis = "They meet", .notes = "Rain", .colorOverride = "#FF0000",
                     .beatTemplateId = "beat-1", .sortOrder = 3, .isKeyMoment = true,
                     .metadataJson = R"({"beat":1})", .createdAt = created, .updatedAt = updated},
      PlotPointsTableCompanion::insert("pp-r", "proj-1", "doc-5", "pl-1", created, updated)));

  // List fields such as aliases are held as JSON text, and their columns carry the suffix _json
  // that the field names lack. Each therefore needs an entry among the SQL names. They default to
  // an empty list or object, whereas the free descriptions, from fullName to notes, have no
  // default and read as null when they are not given.
  t.push_back(make<CharactersTable>(
      {.table = "characters",
       .getter = "characters",
       .className = "CharactersTable",
       .rowClass = "CharacterRow",
       .companion = "CharactersCompanion",
       .required = {"id", "projectId", "name", "createdAt", "updatedAt"},
       .nullable = "documentId fullName avatarPath physicalDescription age birthday gender occupation backstory motivation internalNeed flaw fear lie truth arc ghostWound speechPattern vocabularyLevel notes",
       .jsonKeys = "id projectId documentId name fullName aliases role avatarPath physicalDescription age birthday "
                   "gender occupation personalityTraits backstory motivation internalNeed flaw fear lie truth arc "
                   "ghostWound speechPattern vocabularyLevel catchphrases customFields notes tags createdAt updatedAt",
       .sqlNames = {{"aliases", "aliases_json"},
                    {"personalityTraits", "personality_traits_json"},
                    {"catchphrases", "catchphrases_json"},
                    {"customFields", "custom_fields_json"},
                    {"tags", "tags_json"}},
       .defaults = R"({"aliases": "[]", "role": "supporting", "personalityTraits": "[]", "catchphrases": "[]",
                       "customFields": "{}", "tags": "[]"})"},
      &AppDatabaseTables::characters,
      CharacterRow{.id = "char-1", .projectId = "proj-1", .documentId = "doc-1", .name = "Mara",
                   .fullName = "Mara Venn", .aliases = R"(["The Fox"])", .role = "protagonist",
                   .avatarPath = "avatars/mara.png", .physicalDescription = "Tall, scarred hands", .age = 34,
                   .birthday = "Midsummer", .gender = "female", .occupation = "Smuggler",
                   .personalityTraits = R"(["bold","wry"])", .backstory = "Grew up at sea", .motivation = "Freedom",
                   .internalNeed = "Trust", .flaw = "Pride", .fear = "Cages", .lie = "Alone is safe",
                   .truth = "Crews survive", .arc = "positive", .ghostWound = "Lost her ship",
                   .speechPattern = "Clipped", .vocabularyLevel = "plain",
                   .catchphrases = R"(["Tide waits for none"])", .customFields = R"({"eyes":"grey"})",
                   .notes = "Lead", .tags = R"(["crew"])", .createdAt = created, .updatedAt = updated},
      CharactersCompanion::insert("char-r", "proj-1", "Req", created, updated)));

  // The suffix is not uniform: connectedLocationIds is a JSON list too, but has no entry among the
  // SQL names, so its column must be plain connected_location_ids. sceneIds goes the other way and
  // is stored as scenes_set_here_json, which no rule could derive from the field.
  t.push_back(make<LocationsTable>(
      {.table = "locations",
       .getter = "locations",
       .className = "LocationsTable",
       .rowClass = "LocationRow",
       .companion = "LocationsCompanion",
       .required = {"id", "projectId", "name", "createdAt", "updatedAt"},
       .nullable = "documentId parentLocationId description history significance atmosphere geography culture secrets primaryImagePath climate terrain population economy government sights sounds smells notes",
       .jsonKeys = "id projectId documentId parentLocationId name type description history significance atmosphere "
                   "geography culture secrets imagePaths primaryImagePath connectedLocationIds sceneIds characterIds "
                   "customFields tags climate terrain population economy government sights sounds smells notes "
                   "createdAt updatedAt",
       .sqlNames = {{"imagePaths", "image_paths_json"},
                    {"sceneIds", "scenes_set_here_json"},
                    {"characterIds", "character_ids_json"},
                    {"customFields", "custom_fields_json"},
                    {"tags", "tags_json"}},
       .defaults = R"({"type": "other", "imagePaths": "[]", "connectedLocationIds": "[]", "sceneIds": "[]",
                       "characterIds": "[]", "customFields": "{}", "tags": "[]"})"},
      &AppDatabaseTables::locations,
      LocationRow{.id = "loc-1", .projectId = "proj-1", .documentId = "doc-2", .parentLocationId = "loc-0",
                  .name = "Saltmarsh", .type = "city", .description = "A port", .history = "Founded by exiles",
                  .significance = "Start", .atmosphere = "Damp", .geography = "Delta", .culture = "Guilds",
                  .secrets = "Tunnels", .imagePaths = R"(["img/a.png"])", .primaryImagePath = "img/a.png",
                  .connectedLocationIds = R"(["loc-2"])", .sceneIds = R"(["doc-7"])",
                  .characterIds = R"(["char-1"])", .customFields = R"({"tide":"high"})", .tags = R"(["coast"])",
                  .climate = "Mild", .terrain = "Flat", .population = "9000", .economy = "Fish",
                  .government = "Council", .sights = "Masts", .sounds = "Gulls", .smells = "Brine",
                  .notes = "Hub", .createdAt = created, .updatedAt = updated},
      LocationsCompanion::insert("loc-r", "proj-1", "Req", created, updated)));

  // This table has no insert factory: its writers build the companion directly.
  t.push_back(make<RelationshipsTable>(
      {.table = "relationships",
       .getter = "relationships",
       .className = "RelationshipsTable",
       .rowClass = "Relationship",
       .companion = "RelationshipsCompanion",
       .required = {"id", "projectId", "sourceCharacterId", "targetCharacterId", "createdAt", "updatedAt"},
       .nullable = "customLabel description reverseTypeLabel startingPoint evolutionNotes",
       .jsonKeys = "id projectId sourceCharacterId targetCharacterId type customLabel description isBidirectional "
                   "strength reverseTypeLabel isPublic isSecret startingPoint evolutionNotes createdAt updatedAt",
       .sqlNames = {{"sourceCharacterId", "character_a_id"},
                    {"targetCharacterId", "character_b_id"},
                    {"customLabel", "custom_type_label"},
                    {"strength", "intensity"}},
       .defaults = R"({"type": "neutral", "isBidirectional": true, "strength": 3, "isPublic": true,
                       "isSecret": false})",
       .booleanColumns = {"is_bidirectional", "is_public", "is_secret"}},
      &AppDatabaseTables::relationships,
      Relationship{.id = "rel-1", .projectId = "proj-1", .sourceCharacterId = "char-1",
                   .targetCharacterId = "char-2", .type = "custom", .customLabel = "Sworn rival",
                   .description = "Old feud", .isBidirectional = false, .strength = 5,
                   .reverseTypeLabel = "Hunted by", .isPublic = false, .isSecret = true,
                   .startingPoint = "Chapter 1", .evolutionNotes = "Softens", .createdAt = created,
                   .updatedAt = updated},
      companion<RelationshipsCompanion>([&](auto& c) {
        c.id = "rel-r";
        c.projectId = "proj-1";
        c.sourceCharacterId = "char-1";
        // The same character stands on both ends. The insert has to succeed, so the table must not
        // demand two different characters. The full row above uses char-1 and char-2 for the usual
        // case.
        c.targetCharacterId = "char-1";
        c.createdAt = created;
        c.updatedAt = updated;
      })));

  // The view settings were declared after the two times, so they also come last in the JSON.
  // viewMode has a default while the viewport numbers have none and read as null. The sample
  // numbers are exact binary fractions, so comparing them for equality after storage is sound.
  t.push_back(make<IdeaBoardsTable>(
      {.table = "idea_boards",
       .getter = "ideaBoards",
       .className = "IdeaBoardsTable",
       .rowClass = "IdeaBoardRow",
       .companion = "IdeaBoardsCompanion",
       .required = {"id", "projectId", "title", "createdAt", "updatedAt"},
       .nullable = "coverPinId viewportX viewportY viewportScale",
       .jsonKeys = "id projectId title description coverPinId sortOrder createdAt updatedAt viewMode viewportX "
                   "viewportY viewportScale",
       .defaults = R"({"description": "", "sortOrder": 0, "viewMode": "masonry"})"},
      &AppDatabaseTables::ideaBoards,
      IdeaBoardRow{.id = "board-1", .projectId = "proj-1", .title = "Moodboard", .description = "Looks",
                   .coverPinId = "pin-1", .sortOrder = 1, .createdAt = created, .updatedAt = updated,
                   .viewMode = "canvas", .viewportX = -120.5, .viewportY = 44.25, .viewportScale = 1.5},
      IdeaBoardsCompanion::insert("board-r", "proj-1", "Req", created, updated)));

  // Rotation defaults to 0.0 and zIndex to 0. The difference matters because the defaults are
  // compared as dumped text, which shows whether a column is read as a real number or as an
  // integer. projectId may be null here, unlike in the boards themselves.
  t.push_back(make<IdeaBoardPinsTable>(
      {.table = "idea_board_pins",
       .getter = "ideaBoardPins",
       .className = "IdeaBoardPinsTable",
       .rowClass = "IdeaBoardPinRow",
       .companion = "IdeaBoardPinsCompanion",
       .required = {"id", "boardId", "createdAt", "updatedAt"},
       .nullable = "projectId imagePath imageBase64 colorHex canvasX canvasY canvasWidth canvasHeight",
       .jsonKeys = "id boardId projectId caption notes imagePath imageBase64 colorHex sortOrder createdAt updatedAt "
                   "canvasX canvasY canvasWidth canvasHeight zIndex rotation",
       .defaults = R"({"caption": "", "notes": "", "sortOrder": 0, "zIndex": 0, "rotation": 0.0})"},
      &AppDatabaseTables::ideaBoardPins,
      IdeaBoardPinRow{.id = "pin-1", .boardId = "board-1", .projectId = "proj-1", .caption = "Harbour",
                      .notes = "At dusk", .imagePath = "img/h.png", .imageBase64 = "iVBORw0KGgo=",
                      .colorHex = "#FFAA00", .sortOrder = 2, .createdAt = created, .updatedAt = updated,
                      .canvasX = 10.5, .canvasY = -20.25, .canvasWidth = 200.0, .canvasHeight = 150.75,
                      .zIndex = 3, .rotation = 12.5},
      IdeaBoardPinsCompanion::insert("pin-r", "board-1", created, updated)));

  // With no declared default, the expected defaults are an empty object. Of the six columns only
  // projectId may then be null after a required-only insert. There is no updatedAt, so the factory
  // takes a single time.
  t.push_back(make<IdeaBoardLinksTable>(
      {.table = "idea_board_links",
       .getter = "ideaBoardLinks",
       .className = "IdeaBoardLinksTable",
       .rowClass = "IdeaBoardLinkRow",
       .companion = "IdeaBoardLinksCompanion",
       .required = {"id", "boardId", "entityType", "entityId", "createdAt"},
       .nullable = "projectId",
       .jsonKeys = "id boardId projectId entityType entityId createdAt",
       .defaults = "{}"},
      &AppDatabaseTables::ideaBoardLinks,
      IdeaBoardLinkRow{.id = "link-1", .boardId = "board-1", .projectId = "proj-1", .entityType = "organization",
                       .entityId = "org-1", .createdAt = created},
      IdeaBoardLinksCompanion::insert("link-r", "board-1", "character", "char-1", created)));

  // The colour 0xFF3366CC is 4281558732, above the 32-bit signed maximum of 2147483647, so it
  // shows whether the full 64-bit value survives. The negative years -12 and -11 do the same for
  // the sign. storyDate is free text with an empty default, while the numeric date parts are
  // nullable and have none.
  t.push_back(make<TimelineEventsTableTable>(
      {.table = "timeline_events",
       .getter = "timelineEventsTable",
       .className = "TimelineEventsTableTable",
       .rowClass = "TimelineEventEntry",
       .companion = "TimelineEventsTableCompanion",
       .required = {"id", "projectId", "title", "createdAt", "updatedAt"},
       .nullable = "duration plotlineId linkedDocumentId color year month day hour calendarSystemId endYear endMonth endDay",
       .jsonKeys = "id projectId title description storyDate sortOrder duration plotlineId characterIds "
                   "locationIds linkedDocumentId connectedEventIds isRequired metadata connectionsJson color year "
                   "month day hour calendarSystemId endYear endMonth endDay createdAt updatedAt",
       .defaults = R"({"description": "", "storyDate": "", "sortOrder": 0, "characterIds": "[]",
                       "locationIds": "[]", "connectedEventIds": "[]", "isRequired": true, "metadata": "{}",
                       "connectionsJson": "[]"})",
       .booleanColumns = {"is_required"}},
      &AppDatabaseTables::timelineEventsTable,
      TimelineEventEntry{.id = "evt-1", .projectId = "proj-1", .title = "The storm", .description = "Ships lost",
                         .storyDate = "Third of Frost", .sortOrder = 4, .duration = "2 days",
                         .plotlineId = "pl-1", .characterIds = R"(["char-1"])", .locationIds = R"(["loc-1"])",
                         .linkedDocumentId = "doc-4", .connectedEventIds = R"(["evt-2"])", .isRequired = false,
                         .metadata = R"({"k":"v"})", .connectionsJson = R"([{"targetId":"evt-2"}])",
                         .color = std::int64_t{0xFF3366CC}, .year = -12, .month = 3, .day = 14, .hour = 23,
                         .calendarSystemId = "cal-1", .endYear = -11, .endMonth = 1, .endDay = 2,
                         .createdAt = created, .updatedAt = updated},
      TimelineEventsTableCompanion::insert("evt-r", "proj-1", "Req", created, updated)));

  // Here sortOrder is nullable and has no default, unlike the column of the same name in plotlines
  // or boards. A required-only row must therefore give null and not 0. No project is involved: a
  // series refers to an optional user.
  t.push_back(make<SeriesTableTable>(
      {.table = "series",
       .getter = "seriesTable",
       .className = "SeriesTableTable",
       .rowClass = "SeriesEntry",
       .companion = "SeriesTableCompanion",
       .required = {"id", "name", "createdAt", "updatedAt"},
       .nullable = "userId coverImagePath sortOrder",
       .jsonKeys = "id userId name description coverImagePath sortOrder createdAt updatedAt",
       .defaults = R"({"description": ""})"},
      &AppDatabaseTables::seriesTable,
      SeriesEntry{.id = "ser-1", .userId = "user-1", .name = "Tides", .description = "Three books",
                  .coverImagePath = "covers/tides.png", .sortOrder = 5, .createdAt = created, .updatedAt = updated},
      SeriesTableCompanion::insert("ser-r", "Req", created, updated)));

  // Nothing is nullable, and bookOrder is the one column an insert may leave out. The sample uses
  // 2 so that a dropped value, which would read as 0, is noticed.
  t.push_back(make<SeriesBooksTableTable>(
      {.table = "series_books",
       .getter = "seriesBooksTable",
       .className = "SeriesBooksTableTable",
       .rowClass = "SeriesBookEntry",
       .companion = "SeriesBooksTableCompanion",
       .required = {"id", "seriesId", "projectId", "createdAt"},
       .nullable = "",
       .jsonKeys = "id seriesId projectId bookOrder createdAt",
       .defaults = R"({"bookOrder": 0})"},
      &AppDatabaseTables::seriesBooksTable,
      SeriesBookEntry{.id = "book-1", .seriesId = "ser-1", .projectId = "proj-1", .bookOrder = 2,
                      .createdAt = created},
      SeriesBooksTableCompanion::insert("book-r", "ser-1", "proj-1", created)));

  // The source character is required even though no foreign key is declared for it. baseData is
  // JSON kept as text and falls back to an empty object.
  t.push_back(make<SharedCharactersTableTable>(
      {.table = "shared_characters",
       .getter = "sharedCharactersTable",
       .className = "SharedCharactersTableTable",
       .rowClass = "SharedCharacterEntry",
       .companion = "SharedCharactersTableCompanion",
       .required = {"id", "seriesId", "sourceCharacterId", "name", "createdAt", "updatedAt"},
       .nullable = "",
       .jsonKeys = "id seriesId sourceCharacterId name baseData createdAt updatedAt",
       .defaults = R"({"baseData": "{}"})"},
      &AppDatabaseTables::sharedCharactersTable,
      SharedCharacterEntry{.id = "sc-1", .seriesId = "ser-1", .sourceCharacterId = "char-1", .name = "Mara",
                           .baseData = R"({"role":"protagonist"})", .createdAt = created, .updatedAt = updated},
      SharedCharactersTableCompanion::insert("sc-r", "ser-1", "char-1", "Req", created, updated)));

  // No companion: its rows only arrive through sync, so the required-only
  // row is a plain column map.
  t.push_back(make<SharedCharacterOverridesTableTable>(
      {.table = "shared_character_overrides",
       .getter = "sharedCharacterOverridesTable",
       .className = "SharedCharacterOverridesTableTable",
       .rowClass = "SharedCharacterOverrideEntry",
       .companion = "",
       .required = {"id", "sharedCharacterId", "projectId", "createdAt", "updatedAt"},
       .nullable = "",
       .jsonKeys = "id sharedCharacterId projectId overrideData createdAt updatedAt",
       .defaults = R"({"overrideData": "{}"})"},
      &AppDatabaseTables::sharedCharacterOverridesTable,
      SharedCharacterOverrideEntry{.id = "sco-1", .sharedCharacterId = "sc-1", .projectId = "proj-2",
                                   .overrideData = R"({"age":40})", .createdAt = created, .updatedAt = updated},
      ColumnMap{{"id", std::string("sco-r")},
                {"shared_character_id", std::string("sc-1")},
                {"project_id", std::string("proj-2")},
                {"created_at", created},
                {"updated_at", updated}}));

  // A fact belongs to a series; the project and document it came from are optional. The default
  // category is the text other, and the full row uses another value and sets the contradiction
  // flag, so a read that merely returned the defaults would fail.
  t.push_back(make<ContinuityFactsTableTable>(
      {.table = "continuity_facts",
       .getter = "continuityFactsTable",
       .className = "ContinuityFactsTableTable",
       .rowClass = "ContinuityFactRow",
       .companion = "ContinuityFactsTableCompanion",
       .required = {"id", "seriesId", "statement", "createdAt", "updatedAt"},
       .nullable = "sourceProjectId sourceDocumentId contradictionNote",
       .jsonKeys = "id seriesId statement category sourceProjectId sourceDocumentId hasContradiction "
                   "contradictionNote createdAt updatedAt",
       .defaults = R"({"category": "other", "hasContradiction": false})",
       .booleanColumns = {"has_contradiction"}},
      &AppDatabaseTables::continuityFactsTable,
      ContinuityFactRow{.id = "fact-1", .seriesId = "ser-1", .statement = "Mara has grey eyes",
                        .category = "characters", .sourceProjectId = "proj-1", .sourceDocumentId = "doc-1",
                        .hasContradiction = true, .contradictionNote = "Book 2 says green", .createdAt = created,
                        .updatedAt = updated},
      ContinuityFactsTableCompanion::insert("fact-r", "ser-1", "Req", created, updated)));

  // The position x and y must be given, while width and height default to 0.0. Their sample values
  // differ from one another, so a mapping that swaps two neighbouring numbers is caught.
  // strokeWidth defaults to 2.0, which must read back as a real number and not as 2.
  t.push_back(make<CanvasDrawingsTable>(
      {.table = "canvas_drawings",
       .getter = "canvasDrawings",
       .className = "CanvasDrawingsTable",
       .rowClass = "CanvasDrawingRow",
       .companion = "CanvasDrawingsCompanion",
       .required = {"id", "boardId", "type", "x", "y", "createdAt", "updatedAt"},
       .nullable = "projectId pointsJson endX endY fillColorHex textContent fontSize connectorSourceId connectorTargetId",
       .jsonKeys = "id boardId projectId type pointsJson x y width height endX endY strokeColorHex strokeWidth "
                   "fillColorHex textContent fontSize zIndex rotation connectorSourceId connectorTargetId createdAt "
                   "updatedAt",
       .defaults = R"({"width": 0.0, "height": 0.0, "strokeColorHex": "FF000000", "strokeWidth": 2.0, "zIndex": 0,
                       "rotation": 0.0})"},
      &AppDatabaseTables::canvasDrawings,
      CanvasDrawingRow{.id = "draw-1", .boardId = "board-1", .projectId = "proj-1", .type = "connector",
                       .pointsJson = R"([{"x":1.5,"y":2}])", .x = 1.5, .y = -2.5, .width = 30.25, .height = 40.5,
                       .endX = 100.125, .endY = 80.0, .strokeColorHex = "FF3366CC", .strokeWidth = 3.5,
                       .fillColorHex = "80FFFFFF", .textContent = "Label", .fontSize = 14.0, .zIndex = 7,
                       .rotation = 45.0, .connectorSourceId = "pin-1", .connectorTargetId = "pin-2",
                       .createdAt = created, .updatedAt = updated},
      CanvasDrawingsCompanion::insert("draw-r", "board-1", "freehand", 0.5, 0.25, created, updated)));

  // Of the five JSON text columns moonsJson alone is nullable; the others default to an empty list
  // or object. The project may be null too, yet its foreign key is still declared. hoursPerDay is
  // 20 in the sample because 24 is the default.
  t.push_back(make<CalendarSystemsTableTable>(
      {.table = "calendar_systems",
       .getter = "calendarSystemsTable",
       .className = "CalendarSystemsTableTable",
       .rowClass = "CalendarSystemEntry",
       .companion = "CalendarSystemsTableCompanion",
       .required = {"id", "userId", "name", "createdAt", "updatedAt"},
       .nullable = "projectId seriesId moonsJson",
       .jsonKeys = "id userId projectId seriesId name description monthsJson weekdaysJson erasJson hoursPerDay "
                   "leapRulesJson moonsJson isDefault createdAt updatedAt",
       .defaults = R"({"description": "", "monthsJson": "[]", "weekdaysJson": "[]", "erasJson": "[]",
                       "hoursPerDay": 24, "leapRulesJson": "{}", "isDefault": false})",
       .booleanColumns = {"is_default"},
       .constraints = {kProjectFk}},
      &AppDatabaseTables::calendarSystemsTable,
      CalendarSystemEntry{.id = "cal-1", .userId = "user-1", .projectId = "proj-1", .seriesId = "ser-1",
                          .name = "Reckoning", .description = "Sea calendar", .monthsJson = R"([{"name":"Frost"}])",
                          .weekdaysJson = R"([{"name":"Oneday"}])", .erasJson = R"([{"name":"Age"}])",
                          .hoursPerDay = 20, .leapRulesJson = R"({"every":4})", .moonsJson = R"([{"name":"Pale"}])",
                          .isDefault = true, .createdAt = created, .updatedAt = updated},
      CalendarSystemsTableCompanion::insert("cal-r", "user-1", "Req", created, updated)));

  // Every list of ids has its own SQL name with the suffix _json, and so do aliases, customFields
  // and tags. Of the text columns, type is the one with a default; the descriptive ones may be
  // null. Each of the six id lists holds a different value, so two exchanged columns cannot go
  // unnoticed.
  t.push_back(make<OrganizationsTable>(
      {.table = "organizations",
       .getter = "organizations",
       .className = "OrganizationsTable",
       .rowClass = "OrganizationRow",
       .companion = "OrganizationsCompanion",
       .required = {"id", "projectId", "name", "createdAt", "updatedAt"},
       .nullable = "documentId fullName avatarPath parentOrganizationId motto foundingDate dissolutionDate description publicAgenda hierarchy titlesAndRoles membership resources history culture philosophy secrets notes",
       .jsonKeys = "id projectId documentId name fullName aliases type avatarPath parentOrganizationId motto "
                   "foundingDate dissolutionDate description publicAgenda hierarchy titlesAndRoles membership "
                   "resources history culture philosophy secrets leaderIds memberIds headquarterIds territoryIds "
                   "alliedOrganizationIds rivalOrganizationIds customFields tags notes createdAt updatedAt",
       .sqlNames = {{"aliases", "aliases_json"},
                    {"leaderIds", "leader_ids_json"},
                    {"memberIds", "member_ids_json"},
                    {"headquarterIds", "headquarter_ids_json"},
                    {"territoryIds", "territory_ids_json"},
                    {"alliedOrganizationIds", "allied_organization_ids_json"},
                    {"rivalOrganizationIds", "rival_organization_ids_json"},
                    {"customFields", "custom_fields_json"},
                    {"tags", "tags_json"}},
       .defaults = R"({"aliases": "[]", "type": "other", "leaderIds": "[]", "memberIds": "[]",
                       "headquarterIds": "[]", "territoryIds": "[]", "alliedOrganizationIds": "[]",
                       "rivalOrganizationIds": "[]", "customFields": "{}", "tags": "[]"})"},
      &AppDatabaseTables::organizations,
      OrganizationRow{.id = "org-1", .projectId = "proj-1", .documentId = "doc-3", .name = "Tide Guild",
                      .fullName = "Guild of the Tide", .aliases = R"(["The Guild"])", .type = "guild",
                      .avatarPath = "avatars/guild.png", .parentOrganizationId = "org-0", .motto = "Ebb and flow",
                      .foundingDate = "Year 12", .dissolutionDate = "Year 90", .description = "Traders",
                      .publicAgenda = "Trade", .hierarchy = "Masters", .titlesAndRoles = "Master, Mate",
                      .membership = "Sailors", .resources = "Ships", .history = "Old", .culture = "Loyal",
                      .philosophy = "Profit", .secrets = "Smuggling", .leaderIds = R"(["char-1"])",
                      .memberIds = R"(["char-2"])", .headquarterIds = R"(["loc-1"])",
                      .territoryIds = R"(["loc-2"])", .alliedOrganizationIds = R"(["org-2"])",
                      .rivalOrganizationIds = R"(["org-3"])", .customFields = R"({"ships":4})",
                      .tags = R"(["trade"])", .notes = "Rich", .createdAt = created, .updatedAt = updated},
      OrganizationsCompanion::insert("org-r", "proj-1", "Req", created, updated)));

  return t;
}

// Puts an underscore before each ASCII capital and lowers it: isKeyMoment gives is_key_moment and
// endX gives end_x. Digits start no new word, so imageBase64 becomes image_base64. Column names
// that depart from this rule belong in the SQL names of the expectation.
std::string snakeCase(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// Runs of blanks count as one separator and an empty text gives an empty list, which is how a
// table without nullable columns is described.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The JSON type keeps insertion order, so the result is the order in which the row wrote its keys.
// With the sorted default type of the library, a wrong order would go unseen.
std::vector<std::string> keysOf(const json& object) {
  std::vector<std::string> out;
  for (const auto& item : object.items()) out.push_back(item.key());
  return out;
}

// Order and repeats are kept, so a comparison also catches a field that is reported twice or out
// of column order.
std::vector<std::string> fieldsOf(const std::vector<IntegrityFailure>& failures) {
  std::vector<std::string> out;
  for (const auto& f : failures) out.push_back(f.field);
  return out;
}

// The failures of a companion that carries one text column alone.
using TextCheck = std::function<std::vector<IntegrityFailure>(AppDatabase&, const std::string&)>;

// The pointer to the companion's member picks the column under test, so one helper serves every
// table with a text value. By default it checks by the rules of an update, where the absent
// columns cause no failures of their own.
template <class T>
TextCheck lengthCheck(T& (AppDatabaseTables::*getter)(), Value<std::string> T::Companion::*member,
                      bool inserting = false) {
  // The two member pointers and the flag are captured by value because the returned check is
  // stored and called after this function has ended.
  return [=](AppDatabase& db, const std::string& text) {
    typename T::Companion c;
    c.*member = text;
    return (db.*getter)().validateIntegrity(c, inserting);
  };
}

// Creates every planning table in the test database and keeps the descriptions for the loops. Most
// tests use the declared tables as created here; the one on NULL values replaces them with the
// synced shape, which is why recreateAsSynced drops a table first.
class PlanningTablesTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function. Without this check the
    // lines below would go on to use a database that may not have been opened.
    if (HasFatalFailure()) return;
    db_ = &db();
    connection_ = &connection();
    auto cipher = connection_->cipherVersion();
    // Plain SQLite reports no cipher version. An empty answer would mean that the tests run on an
    // unencrypted database, so setup stops here.
    ASSERT_TRUE(cipher.ok() && !cipher.value().empty()) << "not an SQLCipher connection";
    tables_ = planningTables();
    for (const auto& t : tables_) {
      // The statement is added to the failure text because an SQL error on its own seldom shows
      // which part of a generated declaration was wrong.
      auto created = t->table(*db_).createTable();
      ASSERT_TRUE(created.ok()) << t->expected().table << ": " << created.error().message() << "\n"
                                << t->table(*db_).createTableStatement();
    }
  }

  PlanningTable& tableNamed(const std::string& name) {
    for (const auto& t : tables_) {
      if (t->expected().table == name) return *t;
    }
    // A reference has to be returned even for an unknown name, so the failure is recorded and the
    // first table stands in. The test carries on but is already marked as failed.
    ADD_FAILURE() << "no planning table " << name;
    return *tables_.front();
  }

  // The shape a synced table has: the same columns, plain, without NOT
  // NULL, defaults or checks, so that it can hold what sync brings.
  void recreateAsSynced(const TableBase& table) {
    const std::string name = sql::quoteIdentifier(table.entityName());
    std::string create = "CREATE TABLE " + name + " (";
    for (const auto* column : table.columns()) {
      // Columns are compared by address, so the comma goes before every column except the first. A
      // table with columns id and name gives two quoted names with their types and one comma
      // between them.
      if (column != table.columns().front()) create += ", ";
      create += sql::quoteIdentifier(column->name()) + " " + std::string(sqlTypeOf(column->kind()));
    }
    create += ")";
    // Dropping the table also removes its rows. That lets one test use the same table for two
    // cases, as it does with canvas_drawings, and start each from an empty one.
    ASSERT_TRUE(connection_->execute("DROP TABLE " + name).ok());
    auto created = connection_->execute(create);
    ASSERT_TRUE(created.ok()) << created.error().describe();
  }

  std::int64_t count(const std::string& table) {
    auto row = connection_->selectOne("SELECT COUNT(*) AS n FROM " + sql::quoteIdentifier(table));
    EXPECT_TRUE(row.ok());
    // A failed count gives -1, which no real count can equal, so the caller's comparison with 0
    // fails as well.
    return row.ok() && row.value() ? (*row.value())["n"].asInt() : -1;
  }

  // Both pointers are shortcuts set in SetUp to objects of the base fixture; they are null before
  // that and own nothing.
  AppDatabase* db_ = nullptr;
  sql::Database* connection_ = nullptr;
  std::vector<std::unique_ptr<PlanningTable>> tables_;
};

TEST_F(PlanningTablesTest, NamesAndDeclaredOrder) {
  std::vector<std::string> expectedOrder;
  for (const auto& t : tables_) expectedOrder.push_back(t->expected().table);
  std::vector<std::string> declared;
  // The declared list is filtered down to the planning tables. Other tables may lie between them,
  // but their relative order must match, and a missing table shows as a shorter list.
  for (const TableInfo* info : allTableInfos()) {
    const std::string name(info->sqlName);
    if (std::find(expectedOrder.begin(), expectedOrder.end(), name) != expectedOrder.end()) declared.push_back(name);
  }
  EXPECT_EQ(declared, expectedOrder);

  for (const auto& t : tables_) {
    const Expected& e = t->expected();
    SCOPED_TRACE(e.table);
    const TableBase& table = t->table(*db_);
    // The look-up by name and the getter must lead to the same object, not to two equal ones.
    EXPECT_EQ(db_->tableNamed(e.table), &table);
    const TableInfo& info = table.info();
    EXPECT_EQ(info.getter, e.getter);
    EXPECT_EQ(info.className, e.className);
    EXPECT_EQ(info.rowClass, e.rowClass);
    EXPECT_EQ(info.companion, e.companion);
    // The type-level answer and the name in the description have to agree: an empty companion name
    // is allowed only for a table written with a column map.
    EXPECT_EQ(t->hasCompanion(), !e.companion.empty());
    EXPECT_TRUE(info.synced);
    EXPECT_TRUE(info.aliasable);
  }
}

TEST_F(PlanningTablesTest, AnInsertReportsExactlyTheRequiredColumnsUnderTheirFieldNames) {
  for (const auto& t : tables_) {
    const Expected& e = t->expected();
    SCOPED_TRACE(e.table);

    const auto missing = t->validateEmpty(*db_, true);
    // The comparison covers the exact list, so a required column that gains a default, or an
    // optional one that becomes required, fails here. The names are those of the fields: a plot
    // point reports sceneId and not document_id.
    EXPECT_EQ(fieldsOf(missing), e.required);
    for (const auto& f : missing) EXPECT_EQ(f.message, kRequiredText) << f.field;

    EXPECT_TRUE(t->validateEmpty(*db_, false).empty()) << "an update never reports a column missing";
    EXPECT_TRUE(t->validateRequiredOnly(*db_).empty()) << "the required columns alone make a valid insert";

    // Without a companion insertEmpty has nothing to insert and returns no error, which would look
    // like an accepted row below.
    if (!t->hasCompanion()) continue;
    auto refused = t->insertEmpty(*db_);
    ASSERT_TRUE(refused.has_value());
    ASSERT_TRUE(refused->is<InvalidDataError>()) << refused->message();
    // The message starts with the text of the companion and then gives one bulleted line per
    // failure in column order. For series_books that is four lines: id, seriesId, projectId and
    // createdAt.
    std::string message = "Sorry, " + t->emptyText() + " cannot be used for that because: \n";
    for (const auto& field : e.required) message += "\u2022 " + field + ": " + kRequiredText + "\n";
    EXPECT_EQ(refused->message(), message);
    // Validation has to happen before any SQL runs; the empty table shows that nothing was written
    // first and reported afterwards.
    EXPECT_EQ(count(e.table), 0) << "a refused insert wrote a row";
  }
}

TEST_F(PlanningTablesTest, APresentNullInTheKeyFailsOnInsertAndOnUpdate) {
  for (const auto& t : tables_) {
    SCOPED_TRACE(t->expected().table);
    for (bool inserting : {true, false}) {
      const auto failures = t->validateNullId(*db_, inserting);
      // On insert the other required columns are absent and add failures of their own. Only the
      // first entry is examined, and it belongs to id because id is the first column.
      ASSERT_FALSE(failures.empty());
      EXPECT_EQ(failures.front().field, "id");
      EXPECT_EQ(failures.front().message, kNullText);
    }
  }
}

TEST_F(PlanningTablesTest, ARequiredOnlyInsertReadsBackWithTheDeclaredDefaultsAndNullsElsewhere) {
  for (const auto& t : tables_) {
    const Expected& e = t->expected();
    SCOPED_TRACE(e.table);
    auto inserted = t->insertRequiredOnly(*db_);
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
    auto stored = t->storedJson(*db_);
    ASSERT_TRUE(stored.ok()) << stored.error().message();
    // A single row is needed because the checks below look at the first one only.
    ASSERT_EQ(stored.value().size(), 1u);
    const json& row = stored.value().front();
    // Parsing the expected text keeps the difference between 0 and 0.0, which the comparison of
    // the dumps relies on.
    const json defaults = json::parse(e.defaults);
    for (const auto& [key, value] : row.items()) {
      SCOPED_TRACE(key);
      if (defaults.contains(key)) {
        // dump() tells 0 from 0.0 and "" from null.
        EXPECT_EQ(value.dump(), defaults[key].dump());
      } else if (std::find(e.required.begin(), e.required.end(), key) == e.required.end()) {
        // A column that is neither required nor given a default must be null. For series this
        // covers userId, coverImagePath and sortOrder.
        EXPECT_TRUE(value.is_null()) << value.dump();
      } else {
        EXPECT_FALSE(value.is_null());
      }
    }
    // The loop above visits only keys the row has. This one goes the other way and catches an
    // expected default whose field is missing from the row or misspelled in the description.
    for (const auto& [key, value] : defaults.items()) EXPECT_TRUE(row.contains(key)) << key;
  }
}

TEST_F(PlanningTablesTest, AFullRowSurvivesTheDatabaseAsAnEqualRowRecord) {
  for (const auto& t : tables_) {
    SCOPED_TRACE(t->expected().table);
    // This trip uses values generated from the table's description, while the one after it uses
    // the handwritten row. The first covers each column by kind; the second also catches
    // neighbouring columns of the same kind that are swapped.
    t->expectSampleRowRoundTrip(*db_);
    // Rows of the sample trip must go, because the next check accepts exactly one row in the
    // table.
    ASSERT_TRUE(connection_->execute("DELETE FROM " + sql::quoteIdentifier(t->expected().table)).ok());
    auto inserted = t->insertFull(*db_);
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
    t->expectFullRowStored(*db_);
  }
}

TEST_F(PlanningTablesTest, TheKeyIsIdAloneAndAnUpsertOfAKnownIdUpdatesIt) {
  for (const auto& t : tables_) {
    const Expected& e = t->expected();
    SCOPED_TRACE(e.table);
    const TableBase& table = t->table(*db_);
    const auto key = table.primaryKey();
    ASSERT_EQ(key.size(), 1u);
    EXPECT_EQ(key.front()->name(), "id");
    // The primary key is not listed again among the unique keys, so an empty list means that no
    // second rule of uniqueness exists.
    EXPECT_TRUE(table.uniqueKeys().empty());

    ASSERT_TRUE(t->insertFull(*db_).ok());
    // A plain insert must fail on the known id instead of replacing the row. That makes the upsert
    // below a real test: the same columns succeed only because of the other write path.
    auto again = t->insertFull(*db_);
    ASSERT_FALSE(again.ok()) << "a second row with the same id was accepted";
    ASSERT_TRUE(again.error().is<sql::SqlError>()) << again.error().message();
    // This is the primary result code. The extended code for a primary key conflict, 1555, would
    // not match, so the error has to carry the short form.
    EXPECT_EQ(again.error().as<sql::SqlError>()->code, 19) << again.error().message();  // SQLITE_CONSTRAINT

    auto upserted = t->upsertFull(*db_);
    ASSERT_TRUE(upserted.ok()) << upserted.error().message();
    // The outcome must tell an update from an insert. The check after it shows that there is still
    // one row and that its values are intact.
    EXPECT_EQ(upserted.value(), sql::UpsertOutcome::updated);
    t->expectFullRowStored(*db_);
  }
}

TEST_F(PlanningTablesTest, TableConstraintsAreTheForeignKeysAndTheBooleanChecks) {
  for (const auto& t : tables_) {
    const Expected& e = t->expected();
    SCOPED_TRACE(e.table);
    const TableBase& table = t->table(*db_);
    EXPECT_EQ(table.customConstraints(), e.constraints);

    std::vector<std::string> checked;
    for (const auto* column : table.columns()) {
      const std::string check = column->constraintText();
      // Columns without a constraint are skipped, so the list collects only those with a CHECK.
      // Comparing it with the boolean columns then fails both for a missing check and for one on a
      // column of another kind.
      if (check.empty()) continue;
      checked.emplace_back(column->name());
      EXPECT_EQ(check, "CHECK (\"" + std::string(column->name()) + "\" IN (0, 1))");
    }
    EXPECT_EQ(checked, e.booleanColumns);

    // The foreign keys close the statement, after the key.
    std::string tail = ", PRIMARY KEY (\"id\")";
    // For calendar_systems the ending becomes the primary key clause, a comma, the project key and
    // the closing bracket with a semicolon. A table without constraints ends straight after the
    // primary key.
    for (const auto& c : e.constraints) tail += ", " + c;
    tail += ");";
    const std::string create = table.createTableStatement();
    EXPECT_TRUE(create.ends_with(tail)) << create;
  }
}

TEST_F(PlanningTablesTest, ColumnsHaveTheirSqlNamesAndNullability) {
  for (const auto& t : tables_) {
    const Expected& e = t->expected();
    SCOPED_TRACE(e.table);
    std::map<std::string, std::string> departures;
    std::vector<std::string> nullable;
    for (const auto* column : t->table(*db_).columns()) {
      const std::string field(column->field());
      // Only departures from the rule are collected. The comparison fails if a column has an
      // unlisted special name, and equally if a listed one turns out to follow the rule.
      if (std::string(column->name()) != snakeCase(field)) departures[field] = column->name();
      if (column->nullable()) nullable.push_back(field);
    }
    EXPECT_EQ(departures, e.sqlNames) << "SQL names other than the snake case of their field";
    // Both lists are in column order, so a nullable column moved to another position is noticed
    // too.
    EXPECT_EQ(nullable, words(e.nullable));
  }
}

TEST_F(PlanningTablesTest, RowJsonUsesTheFieldNamesInOrderWithTimesAsEpochMilliseconds) {
  for (const auto& t : tables_) {
    const Expected& e = t->expected();
    SCOPED_TRACE(e.table);
    const json j = t->fullJson();
    EXPECT_EQ(keysOf(j), words(e.jsonKeys));

    const auto values = t->fullValues();
    // The loop below takes the values by position. With unequal counts it would pair a key with
    // the wrong value or read past the end, so this check has to stop the test.
    ASSERT_EQ(values.size(), j.size());
    std::size_t i = 0;
    for (const auto& [key, value] : j.items()) {
      SCOPED_TRACE(key);
      // The index moves on once per key, whichever branch follows, which keeps value and key in
      // step.
      const FieldValue& v = values[i++];
      if (const auto* time = std::get_if<DateTime>(&v)) {
        ASSERT_TRUE(value.is_number_integer()) << value.dump();
        // Times appear as whole milliseconds, so the finer part of the created time is absent from
        // the JSON although the stored row keeps it.
        EXPECT_EQ(value.get<std::int64_t>(), time->millisecondsSinceEpoch());
      } else if (const auto* b = std::get_if<bool>(&v)) {
        ASSERT_TRUE(value.is_boolean()) << value.dump();
        EXPECT_EQ(value.get<bool>(), *b);
      } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        // The JSON type is checked before the value, because the library's get would convert a
        // real number to an integer without complaint. The same goes for the branch below, where
        // 30.0 must not be written as 30.
        ASSERT_TRUE(value.is_number_integer()) << value.dump();
        EXPECT_EQ(value.get<std::int64_t>(), *n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        ASSERT_TRUE(value.is_number_float()) << value.dump();
        EXPECT_EQ(value.get<double>(), *d);
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        // JSON columns stay text: the row never parses them.
        ASSERT_TRUE(value.is_string()) << value.dump();
        EXPECT_EQ(value.get<std::string>(), *s);
      }
    }
  }
}

TEST_F(PlanningTablesTest, GettersKeepOneTableObjectAndTheExcludedAliasDiffersFromIt) {
  for (const auto& t : tables_) {
    SCOPED_TRACE(t->expected().table);
    // The expectations sit in the typed wrapper, since making an alias needs the concrete table
    // type.
    t->expectIdentity(*db_);
  }
}

TEST_F(PlanningTablesTest, TextLengthsAreCheckedOnlyWhereDeclared) {
  struct Case {
    std::string name;
    std::string field;
    std::optional<std::pair<int, int>> bounds;  // none: any length passes
    TextCheck check;
  };
  // The first seven cases check one companion field each under its declared bounds or without any;
  // the eighth does the same for boards. All but the shared character run by the rules of an
  // update, so the insert path is covered by that case.
  const std::vector<Case> cases = {
      {"plotline name", "name", std::pair{1, 200},
       lengthCheck(&AppDatabaseTables::plotlinesTable, &PlotlinesTableCompanion::name)},
      {"plotline colour", "color", std::pair{4, 9},
       lengthCheck(&AppDatabaseTables::plotlinesTable, &PlotlinesTableCompanion::color)},
      {"timeline event title", "title", std::pair{1, 500},
       lengthCheck(&AppDatabaseTables::timelineEventsTable, &TimelineEventsTableCompanion::title)},
      {"calendar name", "name", std::pair{1, 255},
       lengthCheck(&AppDatabaseTables::calendarSystemsTable, &CalendarSystemsTableCompanion::name)},
      {"series name", "name", std::pair{1, 255},
       lengthCheck(&AppDatabaseTables::seriesTable, &SeriesTableCompanion::name)},
      {"shared character name on insert", "name", std::pair{1, 255},
       lengthCheck(&AppDatabaseTables::sharedCharactersTable, &SharedCharactersTableCompanion::name, true)},
      {"organization name", "name", std::nullopt,
       lengthCheck(&AppDatabaseTables::organizations, &OrganizationsCompanion::name)},
      {"idea board title", "title", std::nullopt,
       lengthCheck(&AppDatabaseTables::ideaBoards, &IdeaBoardsCompanion::title)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto failuresOf = [&](const std::string& text) {
      std::vector<IntegrityFailure> own;
      // A check on insert also reports absent required columns. For the shared character these
      // include id and seriesId, and keeping only the failures of the tested field leaves just the
      // length result.
      for (auto& f : c.check(*db_, text)) {
        if (f.field == c.field) own.push_back(f);
      }
      return own;
    };
    if (!c.bounds) {
      // Without declared bounds even an empty text passes. The lengths 256 and 1000 lie beyond the
      // limits used for other tables, so a limit applied by mistake would show.
      for (int n : {0, 1, 256, 1000}) EXPECT_TRUE(failuresOf(std::string(n, 'a')).empty()) << n;
      continue;
    }
    const auto [min, max] = *c.bounds;
    // Both bounds are inclusive. A plotline colour of 4 or 9 characters passes, while 3 and 10
    // fail below.
    EXPECT_TRUE(failuresOf(std::string(min, 'a')).empty());
    EXPECT_TRUE(failuresOf(std::string(max, 'a')).empty());
    // For a minimum of 1 this is the empty text. It counts as present but too short, so the
    // message is about the length and not about a missing value.
    const auto shorter = failuresOf(std::string(min - 1, 'a'));
    ASSERT_EQ(shorter.size(), 1u);
    EXPECT_EQ(shorter.front().message, "Must at least be " + std::to_string(min) + " characters long.");
    const auto longer = failuresOf(std::string(max + 1, 'a'));
    // One failure is expected, so a text that is too long must not be reported against the minimum
    // as well.
    ASSERT_EQ(longer.size(), 1u);
    EXPECT_EQ(longer.front().message, "Must at most be " + std::to_string(max) + " characters long.");
  }

  // UTF-16 units, not bytes or code points: 100 emoji are 200 units.
  std::string emoji;
  // Each emoji takes 4 bytes in UTF-8, one code point and 2 UTF-16 units. The text therefore has
  // 400 bytes, 100 code points and 200 units, and fits the limit of 200 only when units are
  // counted. With one more letter it has 201 units and must fail, which a count of code points
  // would not notice.
  for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x98\x80";
  const auto plotlineName = lengthCheck(&AppDatabaseTables::plotlinesTable, &PlotlinesTableCompanion::name);
  EXPECT_TRUE(plotlineName(*db_, emoji).empty());
  EXPECT_EQ(plotlineName(*db_, emoji + "a").size(), 1u);

  // A refused write leaves the table as it was.
  const auto tooShort =
      PlotlinesTableCompanion::insert("pl-x", "proj-1", "", "#12", DateTime::nowUtc(), DateTime::nowUtc());
  auto refused = db_->plotlinesTable().insert(tooShort);
  ASSERT_FALSE(refused.ok());
  // Both faults are reported together and in column order: the name has 0 characters where 1 is
  // needed, and "#12" has 3 where 4 are needed.
  EXPECT_EQ(refused.error().message(), "Sorry, " + tooShort.toString() +
                                           " cannot be used for that because: \n"
                                           "\u2022 name: Must at least be 1 characters long.\n"
                                           "\u2022 color: Must at least be 4 characters long.\n");
  EXPECT_EQ(count("plotlines"), 0);
}

TEST_F(PlanningTablesTest, ANullInANonNullableColumnFailsTheReadWhileANullableOneReadsAsNull) {
  struct Case {
    std::string table;
    std::string column;
    // Names the JSON key to look up when null is allowed. It can differ from the column, as with
    // color_override and colorOverride.
    std::string nullableField;  // empty: the read must fail
  };
  const std::vector<Case> cases = {
      {"characters", "aliases_json", ""},       {"characters", "age", "age"},
      {"locations", "type", ""},                {"organizations", "notes", "notes"},
      {"relationships", "intensity", ""},       {"timeline_events", "year", "year"},
      {"calendar_systems", "moons_json", "moonsJson"},
      {"plotlines", "type", ""},                {"plot_points", "color_override", "colorOverride"},
      {"idea_boards", "view_mode", ""},         {"idea_board_pins", "rotation", ""},
      {"idea_board_links", "project_id", "projectId"},
      {"canvas_drawings", "stroke_width", ""},  {"canvas_drawings", "end_x", "endX"},
      {"series", "sort_order", "sortOrder"},    {"series_books", "book_order", ""},
      {"shared_character_overrides", "override_data", ""},
      {"continuity_facts", "has_contradiction", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + "." + c.column);
    const PlanningTable& t = tableNamed(c.table);
    // The declared table would refuse the NULL that is written below. The synced shape accepts it,
    // so the case reaches the read.
    recreateAsSynced(t.table(*db_));
    ASSERT_TRUE(t.insertFull(*db_).ok());
    ASSERT_TRUE(connection_
                    ->execute("UPDATE " + sql::quoteIdentifier(c.table) + " SET " + sql::quoteIdentifier(c.column) +
                              " = NULL")
                    .ok());
    // The notes about unreadable rows outlast a single read. They are cleared here so that the
    // count of 1 further down can only come from this case.
    forgetUnreadableRows();
    auto stored = t.storedJson(*db_);
    if (c.nullableField.empty() && t.table(*db_).info().missingValuesRepaired) {
      // The table's reads repair it: the error starts the repair.
      ASSERT_FALSE(stored.ok()) << "a row with a NULL in a non-nullable column was read";
      ASSERT_TRUE(stored.error().is<NullValueError>()) << stored.error().message();
      EXPECT_EQ(stored.error().as<NullValueError>()->column, c.column);
    } else if (c.nullableField.empty()) {
      // Where no repair is declared, the read as a whole succeeds and leaves the bad row out. One
      // broken row must not hide the others of its table, but it has to be noted with table and
      // column.
      ASSERT_TRUE(stored.ok()) << stored.error().message();
      EXPECT_TRUE(stored.value().empty()) << "a row with a NULL in a non-nullable column was read";
      const auto noted = unreadableRowsNoted();
      ASSERT_EQ(noted.size(), 1u);
      EXPECT_EQ(noted[0].table, c.table);
      EXPECT_EQ(noted[0].column, c.column);
    } else {
      ASSERT_TRUE(stored.ok()) << stored.error().message();
      ASSERT_EQ(stored.value().size(), 1u);
      // The row itself is still returned; only this one field is null.
      EXPECT_TRUE(stored.value().front()[c.nullableField].is_null());
    }
  }
}

TEST_F(PlanningTablesTest, AnUpdateWritesOnlyThePresentColumns) {
  const PlanningTable& characters = tableNamed("characters");
  ASSERT_TRUE(characters.insertFull(*db_).ok());
  // The binder mirroring links a character to its new document so.
  const auto link = companion<CharactersCompanion>([](auto& c) { c.documentId = "doc-9"; });
  // The companion holds nothing but documentId, yet validation passes without the second argument.
  // The default is thus the check for an update, since an insert would report the missing id and
  // name.
  EXPECT_TRUE(db_->characters().validateIntegrity(link).empty());
  auto changed = db_->characters().update(link, Where{"id = ?", {"char-1"}});
  ASSERT_TRUE(changed.ok()) << changed.error().message();
  // The return value counts changed rows; 1 shows that the condition matched the character.
  EXPECT_EQ(changed.value(), 1);

  auto before = characters.fullJson();
  // The expectation starts from the full row and changes one key in place, so every other column
  // is checked for being untouched and the key order stays the same.
  before["documentId"] = "doc-9";
  auto after = characters.storedJson(*db_);
  ASSERT_TRUE(after.ok());
  ASSERT_EQ(after.value().size(), 1u);
  EXPECT_EQ(after.value().front(), before);

  // Emptying a nullable column takes a present NULL; an absent one leaves it.
  changed = db_->characters().update(companion<CharactersCompanion>([](auto& c) { c.age = std::nullopt; }),
                                     Where{"id = ?", {"char-1"}});
  ASSERT_TRUE(changed.ok());
  // The expected row still holds doc-9 from the first update. The second companion does not
  // mention documentId, so this also proves that an absent value leaves earlier changes alone.
  before["age"] = nullptr;
  after = characters.storedJson(*db_);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.value().front(), before);
}

}  // namespace
}  // namespace tellwick::database

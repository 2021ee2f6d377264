/*
 * Brings old layouts of the tables in kLegacyTables to the shape their table descriptions give.
 * repairLegacySyncManagedTables() takes each plain table not yet registered as synced, compares it
 * with its description, rebuilds it when they differ and then adopts it as synced. A rebuild moves
 * the old table to a working name, creates the new one and copies the rows through SQL expressions
 * chosen by the columns the old one has. recoverInterruptedLegacyRepairs() gives a working table
 * its own name back when that name is free; it has to run first for such a table to be repaired in
 * the same start.
 */
#include "core/database/migrations/legacy_table_repair.h"
#include "core/database/synced_table_triggers.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/database/migrations/schema_lookup.h"
#include "core/database/tables/table_base.h"
#include "core/database/tables/table_info.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

using Columns = std::set<std::string>;

// The LIKE pattern in recoverInterruptedLegacyRepairs() spells out this prefix and suffix again,
// so all three must change together. The working name of comments is _legacy_comments_repair.
constexpr std::string_view kWorkingPrefix = "_legacy_";
constexpr std::string_view kWorkingSuffix = "_repair";

std::string workingName(std::string_view table) {
  return std::string(kWorkingPrefix) + std::string(table) + std::string(kWorkingSuffix);
}

void log(const std::string& line) { logDebug(QString::fromStdString(line)); }

// Each character goes to isspace as unsigned char, because a negative value, such as a UTF-8 byte
// where char is signed, is undefined behaviour there.
std::string repairTrimmed(std::string_view text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string repairUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

Result<void, sql::SqlError> exec(sql::Database& db, const std::string& statement) { return db.execute(statement); }

// ---- the expected layout, from the table description ----

struct ExpectedColumn {
  std::string name;
  std::string type;  // TEXT, INTEGER or REAL
  bool notNull = false;
  // Counted as SQLite's table_info counts it: 0 for a column outside the key, otherwise its place
  // in the key starting from 1.
  int primaryKey = 0;
  std::optional<std::set<std::string>> acceptedDefaults;  // normalised; none: not compared
};

// Constant defaults are compared; a real default also in its integer form
// ("0" and "0.0"). Time-stamp defaults are not compared.
std::vector<ExpectedColumn> expectedColumns(const TableInfo& info) {
  std::vector<ExpectedColumn> out;
  for (std::size_t i = 0; i < info.columns.size(); ++i) {
    const ColumnInfo& c = info.columns[i];
    ExpectedColumn column{std::string(c.sqlName), std::string(sqlTypeOf(c.kind)), !c.nullable, 0, std::nullopt};
    if (std::find(info.primaryKey.begin(), info.primaryKey.end(), i) != info.primaryKey.end()) {
      column.primaryKey = static_cast<int>(std::find(info.primaryKey.begin(), info.primaryKey.end(), i) -
                                           info.primaryKey.begin()) +
                          1;
    }
    if (c.defaultValue.kind == ColumnDefault::Kind::Constant) {
      // The dereference holds because the normaliser gives none only when it is given none.
      std::set<std::string> accepted{*normalizeSqlDefaultValue(std::string(c.defaultValue.sqlLiteral))};
      // A default of 2.0 also accepts 2, but 1.5 accepts nothing beyond its own literal, since
      // cutting it to an integer would give a different number.
      if (c.kind == ColumnKind::Real && std::floor(c.defaultValue.real) == c.defaultValue.real) {
        const auto whole = std::to_string(static_cast<long long>(c.defaultValue.real));
        accepted.insert(whole);
        accepted.insert(whole + ".0");
      }
      column.acceptedDefaults = std::move(accepted);
    }
    out.push_back(std::move(column));
  }
  return out;
}

// Looks up each described column by its exact name and compares type, nullability, key place and,
// where one is given, the default. Columns the description does not know are ignored, so a table
// with extra ones still matches and keeps them.
Result<bool, DatabaseError> tableMatchesExpectedSchema(sql::Database& db, const std::vector<ExpectedColumn>& expected,
                                                       std::string_view table) {
  auto info = db.select("PRAGMA table_info(" + sqlStringLiteral(table) + ")");
  if (!info) return fail(DatabaseError(info.error()));
  // The map points into the rows of info, which must stay alive and unchanged while the map is
  // used.
  std::map<std::string, const sql::Row*> byName;
  for (const sql::Row& row : info.value()) byName.emplace(row["name"].asText(), &row);
  for (const ExpectedColumn& column : expected) {
    const auto found = byName.find(column.name);
    if (found == byName.end()) return false;
    const sql::Row& row = *found->second;
    // A type declared as text passes for TEXT, while VARCHAR counts as different although SQLite
    // gives it the same affinity.
    if (repairUpper(repairTrimmed(row["type"].asText())) != column.type) return false;
    if ((row["notnull"].asInt() == 1) != column.notNull) return false;
    if (row["pk"].asInt() != column.primaryKey) return false;
    if (column.acceptedDefaults) {
      // A column without a default gives none here, which is a mismatch because a constant is
      // expected.
      const auto normalized = normalizeSqlDefaultValue(row["dflt_value"].asOptionalText());
      if (!normalized || !column.acceptedDefaults->contains(*normalized)) return false;
    }
  }
  return true;
}

// ---- expression builders over the working table's columns ----

class Source {
 public:
  // Takes the columns the old table really has. The builders below leave out a column that is not
  // in this set, so one copy plan fits several old layouts.
  explicit Source(Columns columns) : columns_(std::move(columns)) {}

  static std::string quoted(std::string_view column) { return sql::quoteIdentifier(column); }

  std::string column(std::string_view name) const { return has(name) ? quoted(name) : "NULL"; }

  // Picks the first candidate that is not NULL; a blank text is a value here and is kept. The
  // fallback is SQL, so a text literal needs its own quotes.
  std::string coalesce(std::initializer_list<std::string_view> candidates, std::string_view fallback) const {
    return coalesced(candidates, fallback, [](std::string_view c) { return quoted(c); });
  }

  // Blank texts count as missing.
  std::string nonEmpty(std::initializer_list<std::string_view> candidates, std::string_view fallback) const {
    // The trimmed text is also what gets copied: a title of '  Plan ' arrives as 'Plan'.
    return coalesced(candidates, fallback,
                     [](std::string_view c) { return "NULLIF(TRIM(" + quoted(c) + "), '')"; });
  }

  // Any non-zero value is 1, NULL is 0: the new column only takes 0 and 1.
  std::string normalizedBool(std::string_view name) const {
    if (!has(name)) return "0";
    return "CASE WHEN COALESCE(" + quoted(name) + ", 0) != 0 THEN 1 ELSE 0 END";
  }

  bool has(std::string_view name) const { return columns_.contains(std::string(name)); }

 private:
  // Joins the candidates that exist, in the order given, and ends with the fallback. Take title
  // and name with the fallback 'Untitled board': an old table with just name gives a COALESCE of
  // the wrapped name and the fallback, one with neither gives the bare fallback. The bare form is
  // needed because SQLite's COALESCE wants at least two arguments.
  std::string coalesced(std::initializer_list<std::string_view> candidates, std::string_view fallback,
                        const std::function<std::string(std::string_view)>& wrap) const {
    std::string parts;
    for (std::string_view candidate : candidates) {
      if (!has(candidate)) continue;
      parts += wrap(candidate) + ", ";
    }
    if (parts.empty()) return std::string(fallback);
    return "COALESCE(" + parts + std::string(fallback) + ")";
  }

  Columns columns_;
};

struct CopyPlan {
  std::vector<std::pair<std::string, std::string>> columns;  // target column, source expression
  // The INSERT's conflict clause. OR IGNORE skips a row that breaks a uniqueness or NOT NULL rule
  // and goes on, so of several rows with the same key the first one copied stays.
  std::string insertMode = "OR IGNORE";
  // Written without the words ORDER BY; when empty, the copy asks for no particular order.
  std::string orderBy;
};

using CopyFunction = CopyPlan (*)(const Source& s);

CopyPlan ignoring(std::vector<std::pair<std::string, std::string>> columns) {
  return CopyPlan{std::move(columns), "OR IGNORE", std::string()};
}

// UTC text with milliseconds and a closing Z. SQLite holds 'now' steady within a statement, so all
// rows that one copy fills this way share the same time.
constexpr std::string_view kRepairNow = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

// Fallbacks made from the rowid differ from row to row: row 7 without an id becomes
// legacy_board_7, where a constant would give all such rows the same id. The two time stamps
// borrow from each other before the current time is used.
CopyPlan copyIdeaBoards(const Source& s) {
  return ignoring({
      {"id", s.coalesce({"id"}, "printf('legacy_board_%d', rowid)")},
      {"project_id", s.nonEmpty({"project_id"}, "printf('legacy_project_%d', rowid)")},
      {"title", s.nonEmpty({"title", "name"}, "'Untitled board'")},
      {"description", s.coalesce({"description"}, "''")},
      {"cover_pin_id", s.column("cover_pin_id")},
      {"sort_order", s.coalesce({"sort_order"}, "0")},
      {"created_at", s.coalesce({"created_at", "updated_at"}, kRepairNow)},
      {"updated_at", s.coalesce({"updated_at", "created_at"}, kRepairNow)},
      {"view_mode", s.nonEmpty({"view_mode"}, "'masonry'")},
      {"viewport_x", s.column("viewport_x")},
      {"viewport_y", s.column("viewport_y")},
      {"viewport_scale", s.column("viewport_scale")},
  });
}

// title stands in for caption, content for notes and color for color_hex. These test for NULL
// alone, so an empty caption stays empty even when title holds text.
CopyPlan copyIdeaBoardPins(const Source& s) {
  return ignoring({
      {"id", s.coalesce({"id"}, "printf('legacy_pin_%d', rowid)")},
      {"board_id", s.nonEmpty({"board_id"}, "printf('legacy_board_%d', rowid)")},
      {"project_id", s.column("project_id")},
      {"caption", s.coalesce({"caption", "title"}, "''")},
      {"notes", s.coalesce({"notes", "content"}, "''")},
      {"image_path", s.column("image_path")},
      {"image_base64", s.column("image_base64")},
      {"color_hex", s.coalesce({"color_hex", "color"}, "NULL")},
      {"sort_order", s.coalesce({"sort_order"}, "0")},
      {"created_at", s.coalesce({"created_at", "updated_at"}, kRepairNow)},
      {"updated_at", s.coalesce({"updated_at", "created_at"}, kRepairNow)},
      {"canvas_x", s.column("canvas_x")},
      {"canvas_y", s.column("canvas_y")},
      {"canvas_width", s.column("canvas_width")},
      {"canvas_height", s.column("canvas_height")},
      {"z_index", s.coalesce({"z_index"}, "0")},
      {"rotation", s.coalesce({"rotation"}, "0.0")},
  });
}

// Board, entity type and entity id get a made-up value when blank, so a link with gaps is carried
// over; project_id may stay NULL.
CopyPlan copyIdeaBoardLinks(const Source& s) {
  return ignoring({
      {"id", s.coalesce({"id"}, "printf('legacy_link_%d', rowid)")},
      {"board_id", s.nonEmpty({"board_id"}, "printf('legacy_board_%d', rowid)")},
      {"project_id", s.column("project_id")},
      {"entity_type", s.nonEmpty({"entity_type"}, "'unknown'")},
      {"entity_id", s.nonEmpty({"entity_id"}, "printf('legacy_entity_%d', rowid)")},
      {"created_at", s.coalesce({"created_at"}, kRepairNow)},
  });
}

// Position and size fall back to 0.0, but end points, fill, text and connectors stay NULL, so
// their absence can still be told from a real value after the copy.
CopyPlan copyCanvasDrawings(const Source& s) {
  return ignoring({
      {"id", s.coalesce({"id"}, "printf('legacy_drawing_%d', rowid)")},
      {"board_id", s.nonEmpty({"board_id"}, "printf('legacy_board_%d', rowid)")},
      {"project_id", s.column("project_id")},
      {"type", s.nonEmpty({"type", "tool_type"}, "'freehand'")},
      {"points_json", s.column("points_json")},
      {"x", s.coalesce({"x"}, "0.0")},
      {"y", s.coalesce({"y"}, "0.0")},
      {"width", s.coalesce({"width"}, "0.0")},
      {"height", s.coalesce({"height"}, "0.0")},
      {"end_x", s.column("end_x")},
      {"end_y", s.column("end_y")},
      {"stroke_color_hex", s.coalesce({"stroke_color_hex", "color"}, "'FF000000'")},
      {"stroke_width", s.coalesce({"stroke_width"}, "2.0")},
      {"fill_color_hex", s.column("fill_color_hex")},
      {"text_content", s.column("text_content")},
      {"font_size", s.column("font_size")},
      {"z_index", s.coalesce({"z_index"}, "0")},
      {"rotation", s.coalesce({"rotation"}, "0.0")},
      {"connector_source_id", s.column("connector_source_id")},
      {"connector_target_id", s.column("connector_target_id")},
      {"created_at", s.coalesce({"created_at", "updated_at"}, kRepairNow)},
      {"updated_at", s.coalesce({"updated_at", "created_at"}, kRepairNow)},
  });
}

// The latest entry of a project wins (OR REPLACE in time order).
CopyPlan copyScratchpadEntries(const Source& s) {
  // A blank or missing project_id takes the row's id before a value is made up from the rowid.
  CopyPlan plan = ignoring({
      {"project_id", s.nonEmpty({"project_id", "id"}, "printf('legacy_project_%d', rowid)")},
      {"content", s.coalesce({"content"}, "''")},
      {"updated_at", s.coalesce({"updated_at"}, kRepairNow)},
  });
  // Rows go in oldest first and each replaces an earlier one of the same project. With the times
  // 10:00, NULL and 12:00 the order is NULL (read as ''), 10:00, 12:00, and the 12:00 entry is
  // left. Between equal times the higher rowid wins.
  plan.insertMode = "OR REPLACE";
  plan.orderBy = s.has("updated_at") ? "COALESCE(" + Source::quoted("updated_at") + ", '') ASC, rowid ASC"
                                     : "rowid ASC";
  return plan;
}

// OR IGNORE stays in force here, so of messages that clash the oldest is kept, the reverse of the
// scratchpad. A missing row_id takes the old table's rowid.
CopyPlan copyChatMessages(const Source& s) {
  CopyPlan plan = ignoring({
      {"id", s.coalesce({"id"}, "printf('legacy_chat_%d', rowid)")},
      {"row_id", s.coalesce({"row_id"}, "rowid")},
      {"project_id", s.nonEmpty({"project_id"}, "printf('legacy_project_%d', rowid)")},
      {"role", s.nonEmpty({"role"}, "'assistant'")},
      {"content", s.coalesce({"content"}, "''")},
      {"timestamp", s.coalesce({"timestamp", "created_at", "updated_at"}, kRepairNow)},
  });
  plan.orderBy =
      s.has("timestamp") ? "COALESCE(" + Source::quoted("timestamp") + ", '') ASC, rowid ASC" : "rowid ASC";
  return plan;
}

CopyPlan copyDocumentSnapshots(const Source& s) {
  return ignoring({
      {"id", s.coalesce({"id"}, "printf('legacy_snapshot_%d', rowid)")},
      {"document_id", s.nonEmpty({"document_id"}, "printf('legacy_document_%d', rowid)")},
      {"project_id", s.column("project_id")},
      {"name", s.nonEmpty({"name", "title"}, "'Snapshot'")},
      {"content", s.coalesce({"content"}, "''")},
      {"created_at", s.coalesce({"created_at"}, kRepairNow)},
      {"is_auto", s.normalizedBool("is_auto")},
  });
}

// A missing end offset takes the start offset: a comment that starts at 12 without an end gets the
// range 12 to 12, and one with neither gets 0 to 0.
CopyPlan copyComments(const Source& s) {
  return ignoring({
      {"id", s.coalesce({"id"}, "printf('legacy_comment_%d', rowid)")},
      {"document_id", s.nonEmpty({"document_id"}, "printf('legacy_document_%d', rowid)")},
      {"project_id", s.column("project_id")},
      {"anchor_node_id", s.nonEmpty({"anchor_node_id"}, "'unknown'")},
      {"anchor_start_offset", s.coalesce({"anchor_start_offset"}, "0")},
      {"anchor_end_offset", s.coalesce({"anchor_end_offset", "anchor_start_offset"}, "0")},
      {"body", s.coalesce({"body"}, "''")},
      {"author_id", s.column("author_id")},
      {"author_name", s.nonEmpty({"author_name", "author"}, "'Author'")},
      {"created_at", s.coalesce({"created_at"}, kRepairNow)},
      {"resolved_at", s.column("resolved_at")},
      {"is_external", s.normalizedBool("is_external")},
      {"parent_comment_id", s.column("parent_comment_id")},
  });
}

struct LegacyTable {
  const char* name;
  CopyFunction copy;
};

// The repair walks the tables in this order and stops at the first error, leaving the later ones
// untouched. A name that app.tableNamed() does not know is passed over.
constexpr LegacyTable kLegacyTables[] = {
    {"idea_boards", &copyIdeaBoards},
    {"idea_board_pins", &copyIdeaBoardPins},
    {"idea_board_links", &copyIdeaBoardLinks},
    {"canvas_drawings", &copyCanvasDrawings},
    {"scratchpad_entries", &copyScratchpadEntries},
    {"chat_messages", &copyChatMessages},
    {"document_snapshots", &copyDocumentSnapshots},
    {"comments", &copyComments},
};

// Both lists grow in the same loop, so the nth expression fills the nth target column. A target
// column missing from the plan gets its default; if it is NOT NULL without one, OR IGNORE skips
// every row without an error, so a new column of that kind needs an entry in the plan.
Result<void, sql::SqlError> copyRowsFromLegacyTable(sql::Database& db, const std::string& working,
                                                    const CopyPlan& plan, std::string_view target) {
  std::string targets;
  std::string sources;
  for (const auto& [column, expression] : plan.columns) {
    targets += (targets.empty() ? "" : ", ") + sql::quoteIdentifier(column);
    sources += (sources.empty() ? "" : ", ") + expression;
  }
  std::string statement = "INSERT " + plan.insertMode + " INTO " + sql::quoteIdentifier(target) + " (" + targets +
                          ") SELECT " + sources + " FROM " + sql::quoteIdentifier(working);
  if (!repairTrimmed(plan.orderBy).empty()) statement += " ORDER BY " + plan.orderBy;
  return exec(db, statement);
}

Result<void, DatabaseError> rebuildLegacyTable(AppDatabase& app, sql::Database& db, const LegacyTable& table,
                                               const TableBase& definition) {
  const std::string working = workingName(table.name);
  const std::string quotedWorking = sql::quoteIdentifier(working);
  // The lambda must fail with an SqlError, but tableColumns() fails with a DatabaseError. The
  // original is kept here so the caller gets it instead of the converted one.
  std::optional<DatabaseError> inner;
  // The copied rows are old data in a new table, not edits, so they must not be recorded for
  // upload. The scope outlives the transaction below.
  LocalOnlyWriteScope localOnly(app.localOnlyWrites());
  auto done = db.transaction([&]() -> Result<void, sql::SqlError> {
    if (auto r = exec(db, "DROP TABLE IF EXISTS " + quotedWorking); !r) return r;
    // Frees the name for the new table. The rename keeps the rowids that the copy's fallbacks use,
    // and it takes the old indexes and triggers along, so the closing drop removes those as well.
    if (auto r = exec(db, "ALTER TABLE " + sql::quoteIdentifier(table.name) + " RENAME TO " + quotedWorking); !r) {
      return r;
    }
    if (auto r = exec(db, definition.createTableStatement()); !r) return r;
    // Asks the working table, because the original name now belongs to the new, empty table, whose
    // columns say nothing about what the old rows hold.
    auto columns = tableColumns(db, working);
    if (!columns) {
      inner = columns.error();
      const auto* sqlError = columns.error().as<sql::SqlError>();
      return fail(sqlError ? *sqlError : sql::SqlError{1, 1, columns.error().message()});
    }
    if (auto r = copyRowsFromLegacyTable(db, working, table.copy(Source(columns.value())), table.name); !r) return r;
    return exec(db, "DROP TABLE IF EXISTS " + quotedWorking);
  });
  if (done) return {};
  const DatabaseError error = inner ? *inner : DatabaseError(done.error());
  log("Legacy table repair copy failed for " + std::string(table.name) + ": " + error.logText());
  return fail(error);
}

}  // namespace

// Makes different spellings of one default equal: outer brackets go layer by layer, then one pair
// of quotes, then the case. (('masonry')), "masonry" and 'Masonry' all give MASONRY, and '0'
// equals 0. Spaces inside the quotes are kept, and no default stays none.
std::optional<std::string> normalizeSqlDefaultValue(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = repairTrimmed(*value);
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = repairTrimmed(text.substr(1, text.size() - 2));
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    text = text.substr(1, text.size() - 2);
  } else if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return repairUpper(std::move(text));
}

// Goes by the name alone: a table of this form is handled whether or not kLegacyTables lists what
// it was made from. The first failing rename ends the walk.
Result<void, DatabaseError> recoverInterruptedLegacyRepairs(AppDatabase& app) {
  sql::Database& db = app.connection();
  auto found = db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '_legacy_%_repair'");
  if (!found) return fail(DatabaseError(found.error()));
  for (const sql::Row& row : found.value()) {
    const std::string working = row["name"].asText();
    // LIKE's underscores match any character: keep exact names only.
    if (working.size() <= kWorkingPrefix.size() + kWorkingSuffix.size() || !working.starts_with(kWorkingPrefix) ||
        !working.ends_with(kWorkingSuffix)) {
      continue;
    }
    // For _legacy_comments_repair, 23 characters long, this takes 23 - 8 - 7 = 8 characters from
    // position 8, which is comments. The length test above makes sure at least one character is
    // left.
    const std::string base =
        working.substr(kWorkingPrefix.size(), working.size() - kWorkingPrefix.size() - kWorkingSuffix.size());
    auto exists = tableExists(db, base);
    if (!exists) return fail(exists.error());
    // With the original name taken the rename would fail, and nothing here can tell which table
    // has the better rows, so both stay.
    if (exists.value()) {
      log("Legacy repair backup preserved for manual review: " + working);
      continue;
    }
    auto renamed =
        db.execute("ALTER TABLE " + sql::quoteIdentifier(working) + " RENAME TO " + sql::quoteIdentifier(base));
    if (!renamed) return fail(DatabaseError(renamed.error()));
  }
  return {};
}

// The comparison is exact, so the case of the letters counts here, although SQLite ignores it in
// table names.
bool isLegacyRebuildTable(std::string_view table) {
  for (const LegacyTable& legacy : kLegacyTables) {
    if (table == legacy.name) return true;
  }
  return false;
}

Result<void, DatabaseError> repairLegacySyncManagedTables(AppDatabase& app) {
  sql::Database& db = app.connection();
  for (const LegacyTable& table : kLegacyTables) {
    auto type = sqliteObjectType(db, table.name);
    if (!type) return fail(type.error());
    // Passes over a name that is absent or belongs to something else, such as a view, which could
    // not be renamed and rebuilt like a table.
    if (type.value() != std::optional<std::string>("table")) continue;
    // Tables the sync layer installed have the synced shape on purpose.
    auto synced = isRegisteredSyncedTable(db, table.name);
    if (!synced) return fail(synced.error());
    if (synced.value()) continue;
    const TableBase* definition = app.tableNamed(table.name);
    if (!definition) continue;
    auto matches = tableMatchesExpectedSchema(db, expectedColumns(definition->info()), table.name);
    if (!matches) return fail(matches.error());
    // A table that already matches skips the rebuild but is still adopted below.
    if (!matches.value()) {
      if (auto rebuilt = rebuildLegacyTable(app, db, table, *definition); !rebuilt) return rebuilt;
    }
    // The sync layer left this plain table to us; from now on it is synced.
    if (auto adopted = adoptAsSyncedTable(db, table.name); !adopted) return fail(DatabaseError(adopted.error()));
  }
  return {};
}

}  // namespace tellwick::database

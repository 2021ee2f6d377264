/*
 * Copies one table row into a JSON object and writes such an object back into the table. Both
 * directions walk the table's column list, so a JSON key that names no listed column never reaches
 * the SQL text. Reading keeps integers, reals and texts in kinds of their own, which lets the
 * write bind each one as it was stored. The write first matches the snapshot to the expected id
 * and project, then looks for the row to choose between update and insert.
 */
#include "features/ai/data/services/tool_handlers/ai_row_snapshot.h"

#include "core/database/app_database.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

Result<std::optional<Json>, database::DatabaseError> rowSnapshot(database::AppDatabase& db,
                                                                const database::TableInfo& table,
                                                                const std::string& id) {
  // Selecting everything, not naming the columns, keeps the statement valid when the live table
  // lacks a listed one. The id is bound, while the table name comes from the TableInfo.
  auto rows = db.connection().select("SELECT * FROM " + std::string(table.sqlName) + " WHERE id = ? LIMIT 1", {id});
  if (!rows) return fail(database::DatabaseError(rows.error()));
  if (rows.value().empty()) return std::optional<Json>();
  const sql::Row& row = rows.value().front();
  Json json = Json::object();
  for (const database::ColumnInfo& column : table.columns) {
    const std::string name(column.sqlName);
    if (!row.has(name)) continue;  // a column the live table lacks
    const sql::Value& value = row[name];
    switch (value.type()) {
      case sql::Value::Type::Integer:
        json[name] = value.asInt();
        break;
      case sql::Value::Type::Real:
        json[name] = value.asDouble();
        break;
      case sql::Value::Type::Text:
        json[name] = value.asText();
        break;
      default:
        json[name] = nullptr;
    }
  }
  return std::optional<Json>(std::move(json));
}

bool putRowBack(database::AppDatabase& db, const database::TableInfo& table, const std::string& snapshot,
                const std::string& id, const std::string& projectId) {
  auto parsed = parseJson(snapshot);
  if (!parsed || !parsed.value().is_object()) return false;
  const Json& json = parsed.value();
  // A missing key reads as JSON null, which never equals a text, so a snapshot without an id or
  // project is refused too.
  if (json.value("id", Json()) != Json(id) || json.value("project_id", Json()) != Json(projectId)) return false;
  std::vector<std::string> names;
  std::vector<sql::Value> values;
  for (const database::ColumnInfo& column : table.columns) {
    const std::string name(column.sqlName);
    auto found = json.find(name);
    // A column absent from the snapshot is left out of the statement: an update keeps its present
    // value, an insert takes the table's default.
    if (found == json.end()) continue;
    names.push_back(name);
    // Integers are tested first because is_number() accepts them too, and a double cannot hold
    // every integer above 2^53 exactly.
    if (found->is_number_integer()) {
      values.emplace_back(found->get<std::int64_t>());
    } else if (found->is_number()) {
      values.emplace_back(found->get<double>());
    } else if (found->is_string()) {
      values.emplace_back(found->get<std::string>());
    } else {
      values.emplace_back(sql::Value::null());
    }
  }
  auto exists = db.connection().select("SELECT 1 AS n FROM " + std::string(table.sqlName) + " WHERE id = ?", {id});
  if (!exists) return false;
  std::string sql;
  if (exists.value().empty()) {
    std::string columns, marks;
    for (const std::string& name : names) {
      columns += (columns.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
    }
    sql = "INSERT INTO " + std::string(table.sqlName) + " (" + columns + ") VALUES (" + marks + ")";
  } else {
    // Marks follow the order of names, with the id bound once more at the end: for id and title
    // this gives "SET id = ?, title = ? WHERE id = ?" and three values.
    std::string sets;
    for (const std::string& name : names) sets += (sets.empty() ? "" : ", ") + name + " = ?";
    sql = "UPDATE " + std::string(table.sqlName) + " SET " + sets + " WHERE id = ?";
    values.emplace_back(id);
  }
  return db.connection().execute(sql, values).ok();
}

}  // namespace tellwick::ai

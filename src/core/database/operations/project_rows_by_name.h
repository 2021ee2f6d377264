#pragma once

// One project's rows of a planning table in name order, each turned into the
// reader's own entity; the first failure reaches the caller.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/table_base.h"
#include "platform/result/result.h"

namespace tellwick::database {

template <class Entity, class Table>
Result<std::vector<Entity>, DatabaseError> projectRowsByName(const Table& table, const std::string& projectId) {
  auto rows = table.select(Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC"});
  if (!rows) return fail(rows.error());
  std::vector<Entity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(Entity::fromRow(row));
  return out;
}

}  // namespace tellwick::database

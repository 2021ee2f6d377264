#pragma once

// A project's records as ids and names, for lists that show names only:
// reading two columns from an index spares mapping whole profiles.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

struct EntityName {
  std::string id;
  std::string name;

  friend bool operator==(const EntityName&, const EntityName&) = default;
};

// The ids and names of a list of records (each with an `id` and a `name`).
template <class Records>
std::vector<EntityName> namesOf(const Records& records) {
  std::vector<EntityName> out;
  out.reserve(records.size());
  for (const auto& r : records) out.push_back({r.id, r.name});
  return out;
}

enum class NamedTable { characters, locations };

// The table's rows in the project, by name, creation time and id as their
// full lists are.
// A NULL name reads as "" and a row without an id is left out, as the full
// lists' lenient reads do.
Result<std::vector<EntityName>, DatabaseError> readEntityNames(AppDatabase& db, NamedTable table,
                                                               const std::string& projectId);

}  // namespace tellwick::database

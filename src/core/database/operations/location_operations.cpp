/*
 * Reads, searches, writes and deletes locations through the locations table. The reads build a
 * Query with bound arguments and pass it to selectLeniently, and the list reads share one name
 * ordering. Inserts and updates are single table calls, while the subtree delete needs a
 * transaction because it issues many statements: it walks down through getChildLocations and
 * removes each row through deleteLocationRow. Failures come back in the Result.
 */
#include "core/database/operations/location_operations.h"

#include <QString>

#include <cstddef>
#include <unordered_set>
#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/first_synced_row.h"
#include "core/database/operations/lenient_rows.h"

namespace tellwick::database {

namespace {

// created_at and id break ties, so locations with equal names keep a fixed order. projectListOrder
// spells out the same three columns, so change both together.
constexpr const char* kByName = "name ASC, created_at ASC, id ASC";

Query locationsOf(const std::string& projectId) {
  return Query{.where = "project_id = ?", .args = {projectId}, .orderBy = kByName};
}

}  // namespace

Result<std::vector<LocationRow>, DatabaseError> LocationOperations::getLocationsForProject(
    const std::string& projectId) const {
  return selectLeniently(db_->locations(), locationsOf(projectId));
}

LiveRowOrder LocationOperations::projectListOrder(const std::string& projectId) const {
  // The filter must match locationsOf and the columns kByName, or a watched list would differ from
  // getLocationsForProject.
  return LiveRowOrder(db_->locations(), "project_id = ?", {projectId}, {"name", "created_at", "id"});
}

Result<std::optional<LocationRow>, DatabaseError> LocationOperations::getLocationById(const std::string& id) const {
  // The second row is read only to reveal a duplicate id; the ordering makes the earliest created
  // row the one returned.
  auto rows = selectLeniently(db_->locations(),
                              Query{.where = "id = ?", .args = {id}, .orderBy = "created_at ASC, id ASC", .limit = 2});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<LocationRow>();
  // Logged before the move below, which takes the row's contents.
  if (rows.value().size() > 1) logDuplicateSyncedRows(db_->locations().entityName(), "id", id, rows.value().front().id);
  return std::optional<LocationRow>(std::move(rows.value().front()));
}

Result<std::vector<LocationRow>, DatabaseError> LocationOperations::searchLocations(const std::string& projectId,
                                                                                   const std::string& query) const {
  // Full Unicode lower case for the query; the engine's lower() folds ASCII only.
  const std::string pattern = "%" + QString::fromStdString(query).toLower().toStdString() + "%";
  // The parentheses hold the project filter over all three columns: AND binds tighter than OR, so
  // without them a match in description or notes would bring in other projects' rows. A query "Old
  // Mill" becomes "%old mill%" and finds "The Old Mill Inn".
  return selectLeniently(db_->locations(),
      Query{.where = "project_id = ? AND (lower(name) LIKE ? OR lower(description) LIKE ? OR lower(notes) LIKE ?)",
            .args = {projectId, pattern, pattern, pattern},
            .orderBy = kByName});
}

Result<std::vector<LocationRow>, DatabaseError> LocationOperations::getChildLocations(const std::string& id) const {
  return selectLeniently(db_->locations(), Query{.where = "parent_location_id = ?", .args = {id}, .orderBy = kByName});
}

Result<std::int64_t, DatabaseError> LocationOperations::insertLocation(const LocationsCompanion& companion) const {
  return db_->locations().insert(companion, InsertMode::insert);
}

Result<int, DatabaseError> LocationOperations::updateLocation(const LocationsCompanion& companion) const {
  if (!companion.id.present() || companion.id.isNull()) {
    return fail(DatabaseError(ArgumentError{"updateLocation needs the location's id"}));
  }
  return db_->locations().updateByKey(companion);
}

Result<void, DatabaseError> LocationOperations::deleteLocation(const std::string& id) const {
  return runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // An explicit stack rather than recursion: a long synced chain of
    // parents must not exhaust the call stack.
    struct Frame {
      // One location on the current path: its children's ids, read once on entry, and the index of
      // the next child to visit.
      std::string id;
      std::vector<std::string> children;
      std::size_t next = 0;
    };
    // Seeded with the starting id, so a cycle back to it ends there: with A under B and B under A,
    // deleting A enters B, skips A, then deletes B and A.
    std::unordered_set<std::string> visited{id};
    std::vector<Frame> stack;
    auto enter = [&](const std::string& locationId) -> Result<void, DatabaseError> {
      auto children = getChildLocations(locationId);
      if (!children) return fail(children.error());
      Frame frame{.id = locationId, .children = {}, .next = 0};
      for (auto& child : children.value()) frame.children.push_back(std::move(child.id));
      stack.push_back(std::move(frame));
      return {};
    };
    if (auto entered = enter(id); !entered) return entered;
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.children.size()) {
        // Copied out because enter pushes onto the stack, which may reallocate and leave top
        // dangling. The index advances first, so the walk resumes at the following child.
        std::string child = top.children[top.next++];
        if (!visited.insert(child).second) continue;
        if (auto entered = enter(child); !entered) return entered;
        continue;
      }
      // Reached once the children are used up, so no row goes before those below it. The row count
      // is not checked.
      if (auto deleted = deleteLocationRow(top.id); !deleted) return fail(deleted.error());
      stack.pop_back();
    }
    return {};
  });
}

Result<int, DatabaseError> LocationOperations::deleteLocationRow(const std::string& id) const {
  return db_->locations().deleteWhere(Where{"id = ?", {id}});
}

}  // namespace tellwick::database

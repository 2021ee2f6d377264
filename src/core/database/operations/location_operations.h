#pragma once

// The queries over locations: a project's places, the tree their parent
// links form, and a text search. A small class over AppDatabase, like
// DocumentOperations; every call is synchronous on the database's thread.
// Members are virtual so a test can put a failing or recording group in.
//
// Reads are lenient (lenient_rows.h): a synced row lacking a required value
// is mended or left out, never failing the list. Synced parent links can
// form a cycle; the subtree delete remembers the
// ids it visited and stops at a repeated one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/operations/live_rows.h"
#include "core/database/tables/database_error.h"
#include "core/database/tables/locations_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class LocationOperations {
 public:
  explicit LocationOperations(AppDatabase& db) : db_(&db) {}
  virtual ~LocationOperations() = default;

  // By name (byte order); equal names by (createdAt, id).
  virtual Result<std::vector<LocationRow>, DatabaseError> getLocationsForProject(const std::string& projectId) const;
  // The rows and order of that list, for a watch that keeps it (live_rows.h).
  LiveRowOrder projectListOrder(const std::string& projectId) const;
  virtual Result<std::optional<LocationRow>, DatabaseError> getLocationById(const std::string& id) const;
  // Name, description or notes holding the query, ASCII case aside. The
  // query is lower-cased here and bound as a LIKE pattern, so its own "%"
  // and "_" stay wildcards.
  virtual Result<std::vector<LocationRow>, DatabaseError> searchLocations(const std::string& projectId,
                                                                          const std::string& query) const;
  // The direct children, of any project, by name.
  virtual Result<std::vector<LocationRow>, DatabaseError> getChildLocations(const std::string& id) const;
  // A plain insert; the new rowid.
  virtual Result<std::int64_t, DatabaseError> insertLocation(const LocationsCompanion& companion) const;
  // The present columns to the row with the companion's id (which it must carry).
  virtual Result<int, DatabaseError> updateLocation(const LocationsCompanion& companion) const;
  // One transaction: every location below the id, depth first with children
  // in name order, each deleted after all below it, then the id's own row.
  // Only locations rows are touched.
  virtual Result<void, DatabaseError> deleteLocation(const std::string& id) const;

 protected:
  // One row of the walk.
  virtual Result<int, DatabaseError> deleteLocationRow(const std::string& id) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database

#pragma once

// A library file that start-up moved out of the way, and what it could still
// bring over into the new file: what the writer is told before anything else.

#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tellwick::sql {
class Database;
}

namespace tellwick::sync {

enum class SetAsideCause {
  unreadable,        // neither the key nor a plain open could read it
  otherApplication,  // a plain database of another program lay at our path
};

struct DatabaseSetAside {
  SetAsideCause cause = SetAsideCause::unreadable;
  QString originalPath;
  QString setAsidePath;
  int projectsRecovered = 0;
  int documentsRecovered = 0;
  int rowsRecovered = 0;  // every table together
  // Each recovered project (its title) with the documents recovered of it, in title order.
  std::vector<std::pair<QString, int>> recoveredProjects;
  friend bool operator==(const DatabaseSetAside&, const DatabaseSetAside&) = default;
};

// What a read-only look at a plaintext file says about who made it.
enum class DatabaseFileOrigin {
  ours,              // our registry, or only tables of our names, more than one lookalike of ours among them
  unknown,           // no table at all
  otherApplication,  // any other tables: set aside byte for byte, never converted
};

// Opens the file read-only and changes nothing, not even its journal mode.
DatabaseFileOrigin inspectPlaintextDatabaseFile(const QString& path);
// The same look over a connection that is already open.
DatabaseFileOrigin databaseOriginOf(sql::Database& db);

}  // namespace tellwick::sync

#pragma once

// Registered with the locator beside the other project services; it has no
// operations yet and nothing resolves it.

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::backup {

class ProjectArchiveService {
 public:
  explicit ProjectArchiveService(database::AppDatabase& db) : db_(&db) {}

 private:
  [[maybe_unused]] database::AppDatabase* db_;
};

}  // namespace tellwick::backup

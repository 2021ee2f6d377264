#pragma once

// Reads what is connected to one subject (a character, location,
// organization, document, tag, plotline or timeline event) from the links
// other features store. Nothing is cached and nothing is written. Every
// read is held to the project it is given, since the assistant's tool asks
// with ids taken from a model's output.

#include <string>

#include "core/database/tables/database_error.h"
#include "features/cross_references/domain/entities/cross_reference_item.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::cross_references {

class CrossReferenceRepository {
 public:
  // How referenced ids are looked up: in batches of `WHERE id IN (…)`, or
  // one query per id (kept for the benchmark's comparison).
  enum class Lookups { batched, onePerId };

  explicit CrossReferenceRepository(database::AppDatabase& db, Lookups lookups = Lookups::batched);
  virtual ~CrossReferenceRepository() = default;

  // A database failure ends the read with that failure. Malformed list
  // columns read as empty and ids without a row are skipped, unreported.
  virtual Result<CrossReferenceResult, database::DatabaseError> getReferences(const std::string& entityId,
                                                                              CrossReferenceEntityType entityType,
                                                                              const std::string& projectId);

 private:
  database::AppDatabase* db_;
  Lookups lookups_;
};

}  // namespace tellwick::cross_references

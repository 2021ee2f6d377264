#pragma once

// The continuity facts of a series, and the local check that finds pairs of
// facts which seem to say different things about the same subject: facts of
// one category that share at least two keywords and differ in what is left
// once those keywords are taken out. A keyword heuristic, nothing more.
// Database failures reach the caller.

#include <string>
#include <utility>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/series/domain/entities/continuity_fact_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
struct ContinuityFactRow;
}  // namespace tellwick::database

namespace tellwick::series {

// The words keyword extraction drops.
extern const std::array<const char*, 30> kContinuityStopWords;

// Lower-cased words of at least three characters that are not stop words,
// after every character other than ASCII letters, digits, underscores and
// white space is removed; each once, in order of first occurrence.
std::vector<std::string> continuityKeywords(const std::string& statement);
// Whether two facts might contradict each other (their categories aside).
bool continuityFactsMightContradict(const std::string& a, const std::string& b);

using ContinuityPair = std::pair<ContinuityFactEntity, ContinuityFactEntity>;
// Every pair within a category, categories in order of their first fact,
// pairs (i, j) with i before j in list order. Keywords are worked out once
// per fact.
std::vector<ContinuityPair> findContinuityContradictions(const std::vector<ContinuityFactEntity>& facts);
// The same pairs as positions in `facts`.
std::vector<std::pair<std::size_t, std::size_t>> findContinuityContradictionIndexes(
    const std::vector<ContinuityFactEntity>& facts);

class ContinuityRepository {
 public:
  using DatabaseError = database::DatabaseError;

  explicit ContinuityRepository(database::AppDatabase& db);

  // By stored category name, then creation time, then id.
  Result<std::vector<ContinuityFactEntity>, DatabaseError> getFacts(const std::string& seriesId);
  Stream<std::vector<ContinuityFactEntity>> watchFacts(const std::string& seriesId);

  // The statement as given, no sources, not flagged.
  Result<ContinuityFactEntity, DatabaseError> addFact(const std::string& seriesId, const std::string& statement,
                                                      ContinuityCategory category);
  // Everything but id, series and creation time; updated_at is now.
  Result<void, DatabaseError> updateFact(const ContinuityFactEntity& fact);
  Result<void, DatabaseError> deleteFact(const std::string& factId);
  Result<void, DatabaseError> flagContradiction(const std::string& factId, const std::string& note);
  // Several flags in one transaction.
  Result<void, DatabaseError> flagContradictions(const std::vector<std::pair<std::string, std::string>>& notes);
  Result<void, DatabaseError> clearContradiction(const std::string& factId);
  // Writes nothing.
  Result<std::vector<ContinuityPair>, DatabaseError> detectContradictions(const std::string& seriesId);

  static ContinuityFactEntity factFromRow(const database::ContinuityFactRow& row);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::series

/*
 * Stores the continuity facts of a series and finds pairs of them that may contradict each other.
 * The search is plain text work: statements are lower-cased and cut into keywords, and two facts
 * of one category conflict when they share at least two keywords but differ in what remains. The
 * repository methods turn rows into entities, in the same order for a read and a watch, and stamp
 * the update time on each write. Detection itself writes nothing; the caller turns pairs into
 * notes and stores them with flagContradictions.
 */
#include "features/series/data/repositories/continuity_repository.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <unordered_map>

#include "core/database/app_database.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/continuity_facts_table.h"
#include "features/documents/domain/node_id.h"
#include "platform/sql/database.h"

namespace tellwick::series {

using database::ContinuityFactRow;
using database::DatabaseError;
using database::Query;
using database::Where;

// Words that do not count as a shared subject. They are compared with lower-cased words, so
// entries must be lower case. The array size is written out: raise it with each added word, and
// keep it equal to the number of entries, since a spare slot would be a null pointer. Stop words
// are skipped as keywords only; they stay in the text, so "not" can still make two statements
// differ.
const std::array<const char*, 30> kContinuityStopWords{
    "the", "a",    "an",   "is",  "are", "was", "were", "has",  "have", "had", "in",   "on", "at",  "to",   "for",
    "of",  "with", "by",   "from", "and", "or",  "but",  "not",  "no",   "that", "this", "it", "its", "be", "been"};

namespace {

// The id settles ties between facts with equal category and time, so the order is the same on each
// read. It also decides which pair comes last for a fact, and so which note it gets.
constexpr const char* kFactOrder = "category ASC, created_at ASC, id ASC";

bool isContinuityStopWord(const std::string& word) {
  return std::any_of(kContinuityStopWords.begin(), kContinuityStopWords.end(),
                     [&](const char* stop) { return word == stop; });
}

// Lower-cased and trimmed, the form statements are compared in.
QString continuityComparable(const std::string& statement) {
  return QString::fromStdString(statement).toLower().trimmed();
}

// Expects lower-cased text, as the stop words are lower case. "the king's sword, sword of the
// north" gives kings, sword, north: "the" is a stop word, "of" is too short and the second "sword"
// is a repeat.
std::vector<std::string> continuityKeywordsOf(const QString& lowered) {
  std::vector<std::string> words;
  std::string current;
  const auto flush = [&] {
    // Only ASCII characters are collected, so the size in bytes is the number of characters.
    if (current.size() >= 3 && !isContinuityStopWord(current) &&
        std::find(words.begin(), words.end(), current) == words.end()) {
      words.push_back(current);
    }
    current.clear();
  };
  for (const QChar ch : lowered) {
    const char16_t u = ch.unicode();
    const bool asciiWord = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    if (asciiWord) {
      // The cast loses nothing, because the test above lets only ASCII through.
      current.push_back(static_cast<char>(u));
    } else if (ch.isSpace()) {
      flush();
    }
    // Anything else is dropped without splitting the word ("don't" -> "dont").
  }
  // The last word has no space after it to end it.
  flush();
  return words;
}

// Both statements lower-cased and trimmed; `shared` the keywords of a also in b.
bool continuityDescriptorsConflict(QString a, QString b, const QStringList& shared) {
  // "mara has green eyes" and "mara has blue eyes" share mara and eyes. Without them "has green"
  // and "has blue" remain, which differ, so the pair conflicts.
  for (const QString& keyword : shared) {
    a.remove(keyword);
    b.remove(keyword);
  }
  // Removal leaves gaps; collapsing them keeps mere spacing from counting as a difference.
  a = a.simplified();
  b = b.simplified();
  // A statement with nothing left only says less than the other. "green eyes" beside "mara green
  // eyes" is no conflict.
  if (a.isEmpty() || b.isEmpty()) return false;
  return a != b;
}

// What one check run works out once per fact.
struct ContinuityFactKeys {
  // The whole statement with its stop words and punctuation, since the remainders are cut from it.
  QString comparable;
  std::vector<int> keywordIds;  // interned keywords, in order of first occurrence
};

// `shared` is scratch space the caller reuses across pairs.
bool continuityPairConflicts(const ContinuityFactKeys& a, const ContinuityFactKeys& b,
                             const QStringList& keywordTexts, QStringList& shared) {
  // Counts on integers first, so the list of shared texts is built only for pairs that reach two.
  int count = 0;
  for (int id : a.keywordIds) {
    if (std::find(b.keywordIds.begin(), b.keywordIds.end(), id) != b.keywordIds.end()) ++count;
  }
  if (count < 2) return false;
  // The same statement twice, even in different case, is a repeat and not a contradiction.
  if (a.comparable == b.comparable) return false;
  // Still holds the words of an earlier pair, which would otherwise be removed from these
  // statements too.
  shared.clear();
  for (int id : a.keywordIds) {
    if (std::find(b.keywordIds.begin(), b.keywordIds.end(), id) != b.keywordIds.end()) shared << keywordTexts[id];
  }
  return continuityDescriptorsConflict(a.comparable, b.comparable, shared);
}

DateTime continuityNow() { return DateTime::nowUtc(); }

// Drops the int of an update or delete, so the caller sees success whatever its value.
Result<void, DatabaseError> continuityAsVoid(const Result<int, DatabaseError>& r) {
  if (!r) return fail(r.error());
  return {};
}

std::vector<ContinuityFactEntity> continuityFactList(const std::vector<ContinuityFactRow>& rows) {
  std::vector<ContinuityFactEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(ContinuityRepository::factFromRow(row));
  return out;
}

}  // namespace

std::vector<std::string> continuityKeywords(const std::string& statement) {
  return continuityKeywordsOf(QString::fromStdString(statement).toLower());
}

// Judges a single pair of texts and knows nothing of categories. The rules are those of
// continuityPairConflicts, which works on prepared keys; change both together, or this answer and
// the list search will disagree.
bool continuityFactsMightContradict(const std::string& a, const std::string& b) {
  const std::vector<std::string> ka = continuityKeywords(a);
  const std::vector<std::string> kb = continuityKeywords(b);
  QStringList shared;
  for (const auto& k : ka) {
    if (std::find(kb.begin(), kb.end(), k) != kb.end()) shared << QString::fromStdString(k);
  }
  if (shared.size() < 2) return false;
  const QString ca = continuityComparable(a);
  const QString cb = continuityComparable(b);
  if (ca == cb) return false;
  return continuityDescriptorsConflict(ca, cb, shared);
}

// Prepares each statement once and then compares all pairs inside a category, so four facts in one
// category take six comparisons. In a returned pair the first index is the smaller one, and pairs
// of one category stand together.
std::vector<std::pair<std::size_t, std::size_t>> findContinuityContradictionIndexes(
    const std::vector<ContinuityFactEntity>& facts) {
  std::unordered_map<std::string, int> interned;
  QStringList keywordTexts;
  std::vector<ContinuityFactKeys> keys;
  keys.reserve(facts.size());
  for (const auto& fact : facts) {
    ContinuityFactKeys k;
    k.comparable = continuityComparable(fact.statement);
    for (std::string& word : continuityKeywordsOf(QString::fromStdString(fact.statement).toLower())) {
      // A new word gets the current length of keywordTexts as its id and is appended right after,
      // so the id is also its index there. After mara, green, eyes as 0, 1, 2, a fact with mara,
      // blue, eyes gets 0, 3, 2.
      auto [it, added] = interned.try_emplace(word, static_cast<int>(keywordTexts.size()));
      if (added) keywordTexts << QString::fromStdString(word);
      k.keywordIds.push_back(it->second);
    }
    keys.push_back(std::move(k));
  }

  // Groups in order of their first fact, list order inside each.
  std::vector<std::pair<ContinuityCategory, std::vector<std::size_t>>> groups;
  for (std::size_t i = 0; i < facts.size(); ++i) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return g.first == facts[i].category; });
    if (group == groups.end()) {
      groups.push_back({facts[i].category, {i}});
    } else {
      group->second.push_back(i);
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  QStringList shared;
  for (const auto& [category, members] : groups) {
    for (std::size_t x = 0; x < members.size(); ++x) {
      // Starts after x, so no fact meets itself and each pair is tried once.
      for (std::size_t y = x + 1; y < members.size(); ++y) {
        if (continuityPairConflicts(keys[members[x]], keys[members[y]], keywordTexts, shared)) {
          pairs.emplace_back(members[x], members[y]);
        }
      }
    }
  }
  return pairs;
}

// Gives copies of the facts, so the result does not depend on the list passed in.
std::vector<ContinuityPair> findContinuityContradictions(const std::vector<ContinuityFactEntity>& facts) {
  std::vector<ContinuityPair> pairs;
  for (const auto& [a, b] : findContinuityContradictionIndexes(facts)) pairs.emplace_back(facts[a], facts[b]);
  return pairs;
}

// Keeps only a pointer, so the database must outlive the repository.
ContinuityRepository::ContinuityRepository(database::AppDatabase& db) : db_(&db) {}

// Times become local here; the writing methods use UTC.
ContinuityFactEntity ContinuityRepository::factFromRow(const ContinuityFactRow& row) {
  return ContinuityFactEntity{.id = row.id,
                              .seriesId = row.seriesId,
                              .statement = row.statement,
                              .category = continuityCategoryFromString(row.category),
                              .sourceProjectId = row.sourceProjectId,
                              .sourceDocumentId = row.sourceDocumentId,
                              .hasContradiction = row.hasContradiction,
                              .contradictionNote = row.contradictionNote,
                              .createdAt = row.createdAt.toLocal(),
                              .updatedAt = row.updatedAt.toLocal()};
}

Result<std::vector<ContinuityFactEntity>, DatabaseError> ContinuityRepository::getFacts(const std::string& seriesId) {
  auto rows = db_->continuityFactsTable().select(
      Query{.where = "series_id = ?", .args = {seriesId}, .orderBy = kFactOrder});
  if (!rows) return fail(rows.error());
  return continuityFactList(rows.value());
}

Stream<std::vector<ContinuityFactEntity>> ContinuityRepository::watchFacts(const std::string& seriesId) {
  // Each report passes through the same row conversion as getFacts, so watched and read lists have
  // the same form.
  return database::mapStream<std::vector<ContinuityFactRow>, std::vector<ContinuityFactEntity>>(
      db_->continuityFactsTable().watch(Query{.where = "series_id = ?", .args = {seriesId}, .orderBy = kFactOrder}),
      &continuityFactList);
}

Result<ContinuityFactEntity, DatabaseError> ContinuityRepository::addFact(const std::string& seriesId,
                                                                          const std::string& statement,
                                                                          ContinuityCategory category) {
  const std::string id = projects::createNodeId();
  // One reading of the clock serves both times, so a new fact has equal creation and update times.
  const DateTime now = continuityNow();
  auto c = database::ContinuityFactsTableCompanion::insert(id, seriesId, statement, now, now);
  c.category = continuityCategoryName(category);
  c.sourceProjectId = database::Value<std::string>::null();
  c.sourceDocumentId = database::Value<std::string>::null();
  c.hasContradiction = false;
  c.contradictionNote = database::Value<std::string>::null();
  if (auto inserted = db_->continuityFactsTable().insert(c); !inserted) return fail(inserted.error());
  // Built from the values just written, without a second read. The source ids and the
  // contradiction fields keep the entity's defaults.
  ContinuityFactEntity fact;
  fact.id = id;
  fact.seriesId = seriesId;
  fact.statement = statement;
  fact.category = category;
  fact.createdAt = now.toLocal();
  fact.updatedAt = now.toLocal();
  return fact;
}

// Writes the flag, the note and the sources along with the text, so pass a complete, current
// entity: one read earlier would put its old flag back. The series and the creation time are not
// written.
Result<void, DatabaseError> ContinuityRepository::updateFact(const ContinuityFactEntity& fact) {
  database::ContinuityFactsTableCompanion c;
  c.statement = fact.statement;
  c.category = continuityCategoryName(fact.category);
  c.sourceProjectId = database::Value<std::string>(fact.sourceProjectId);
  c.sourceDocumentId = database::Value<std::string>(fact.sourceDocumentId);
  c.hasContradiction = fact.hasContradiction;
  c.contradictionNote = database::Value<std::string>(fact.contradictionNote);
  c.updatedAt = continuityNow();
  return continuityAsVoid(db_->continuityFactsTable().update(c, Where{"id = ?", {fact.id}}));
}

Result<void, DatabaseError> ContinuityRepository::deleteFact(const std::string& factId) {
  return continuityAsVoid(db_->continuityFactsTable().deleteWhere(Where{"id = ?", {factId}}));
}

Result<void, DatabaseError> ContinuityRepository::flagContradiction(const std::string& factId,
                                                                    const std::string& note) {
  database::ContinuityFactsTableCompanion c;
  c.hasContradiction = true;
  c.contradictionNote = note;
  c.updatedAt = continuityNow();
  return continuityAsVoid(db_->continuityFactsTable().update(c, Where{"id = ?", {factId}}));
}

// Runs all the updates in one transaction and stops at the first that fails.
Result<void, DatabaseError> ContinuityRepository::flagContradictions(
    const std::vector<std::pair<std::string, std::string>>& notes) {
  // A check that found nothing new needs no transaction.
  if (notes.empty()) return {};
  // The callback can return only an SqlError, so the DatabaseError is kept here for the caller.
  std::optional<DatabaseError> failure;
  auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
    for (const auto& [id, note] : notes) {
      if (auto flagged = flagContradiction(id, note); !flagged) {
        failure = flagged.error();
        return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = flagged.error().message()});
      }
    }
    return {};
  });
  // Looked at first, because `done` carries only the message of that error. The next test is for
  // failures of the transaction itself.
  if (failure) return fail(*failure);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

// Clears the flag and the note together. The fact then counts as unflagged, so the next check may
// note the same conflict again.
Result<void, DatabaseError> ContinuityRepository::clearContradiction(const std::string& factId) {
  database::ContinuityFactsTableCompanion c;
  c.hasContradiction = false;
  c.contradictionNote = database::Value<std::string>::null();
  c.updatedAt = continuityNow();
  return continuityAsVoid(db_->continuityFactsTable().update(c, Where{"id = ?", {factId}}));
}

// Reads and compares only; no flag or note is stored.
Result<std::vector<ContinuityPair>, DatabaseError> ContinuityRepository::detectContradictions(
    const std::string& seriesId) {
  auto facts = getFacts(seriesId);
  if (!facts) return fail(facts.error());
  return findContinuityContradictions(facts.value());
}

}  // namespace tellwick::series

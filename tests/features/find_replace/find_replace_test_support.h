/*
 * Gives the find-and-replace tests a database fixture and small helpers to fill it and to compare
 * results. Texts pass through paragraphsJson into addText and add, which insert a row, and entry
 * reads the row back after the engine has changed it. SetUp creates the tables, so rows can be
 * added after it has run. hitsOf flattens a result set to ids and offsets, which lets a test state
 * its expected matches as a short list.
 */
#pragma once

// A project's documents in an encrypted test database, and the engine's
// futures awaited on the test's loop.

#include <QFuture>
#include <QString>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/database/operations/document_operations.h"
#include "support/test_support.h"
#include "core/database/table_test_support.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/find_replace/domain/entities/search_result.h"
#include "platform/time/timer_source.h"

namespace tellwick::find_replace::testing {

using tellwick::testing::awaitResult;

// Document JSON of paragraphs, one per text; ids n0, n1, …
inline std::string paragraphsJson(const std::vector<QString>& texts) {
  // The ordered JSON type keeps keys as inserted and ids restart at n0 in each call, so equal
  // texts give equal strings that a test can compare whole.
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  int n = 0;
  for (const QString& text : texts) {
    nodes.push_back({{"type", "paragraph"}, {"id", "n" + std::to_string(n++)}, {"text", text.toStdString()}});
  }
  return nlohmann::ordered_json{{"version", 1}, {"nodes", nodes}}.dump();
}

// The index's extractor, as the application injects it.
inline QString extractForIndex(std::string_view content) {
  return editor::DocumentSerializer::extractPlainText(content);
}

// Each reading moves 10 ms on, so a slice of an index run writes one entry.
class SteppingClock final : public TimerSource {
 public:
  // Readings run 10, 20, 30 and so on, whatever the real time; the counter is mutable because
  // reading is const.
  qint64 nowMs() const override { return now_ += 10; }
  // The callback is dropped and null returned, so this clock suits code that reads the time and
  // starts no timer.
  std::unique_ptr<Timer> startSingleShot(int, std::function<void()>) override { return nullptr; }

 private:
  mutable qint64 now_ = 0;
};

struct DocumentSpec {
  std::string id;
  std::string content;
  std::string projectId = "p1";
  bool isFolder = false;
  bool isDeleted = false;
};

class SearchDatabaseTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().projectsTable());
    createTable(db().bookmarksTable());
    createTable(db().documentSnapshotsTable());
  }

  database::DocumentOperations ops() { return database::DocumentOperations(db()); }

  void add(const DocumentSpec& spec) {
    // The title is derived from the id, so "d1" is shown as "Title d1".
    auto c = database::DocumentsTableCompanion::insert(spec.id, spec.projectId, "Title " + spec.id);
    c.content = spec.content;
    c.isFolder = spec.isFolder;
    c.isDeleted = spec.isDeleted;
    // Counts up within one test, so documents stand in the order they were added, without ties.
    c.sortOrder = nextSortOrder_++;
    ASSERT_TRUE(ops().insertDocument(c).ok()) << spec.id;
  }
  void addText(const std::string& id, const std::vector<QString>& paragraphs) { add({id, paragraphsJson(paragraphs)}); }

  database::DocumentEntry entry(const std::string& id) {
    // A read can succeed and still find no row, so both are checked before the value is taken.
    auto found = ops().getDocumentById(id);
    EXPECT_TRUE(found.ok() && found.value()) << id;
    return found.ok() && found.value() ? *found.value() : database::DocumentEntry{};
  }

  std::int64_t countOf(const std::string& sql, const std::vector<sql::Value>& args = {}) {
    // Reads the first column of the row as an integer, which fits a SELECT COUNT(*).
    return rawRow(sql, args).at(0).asInt();
  }

 private:
  int nextSortOrder_ = 0;
};

// (document id, start, length) of every result, in order.
struct Hit {
  std::string documentId;
  int start = 0;
  int length = 0;
  friend bool operator==(const Hit&, const Hit&) = default;
  // GoogleTest finds this by argument lookup and prints a hit as d1@10+3 when a comparison fails.
  friend void PrintTo(const Hit& h, std::ostream* os) { *os << h.documentId << "@" << h.start << "+" << h.length; }
};

inline std::vector<Hit> hitsOf(const SearchResultSet& set) {
  std::vector<Hit> hits;
  for (const DocumentSearchResults& d : set) {
    for (const SearchResult& r : d.results) hits.push_back({r.documentId(), r.matchStart(), r.matchLength()});
  }
  return hits;
}

}  // namespace tellwick::find_replace::testing

#pragma once

// How the profiles of a story world keep their shared fields in their rows:
// lists and the custom fields as compact JSON texts, times in UTC. Each
// kind's model names its own columns in lists of field names (X-macros) and
// maps them with the macros below, so a field is named once per kind.

#include <string>
#include <string_view>
#include <utility>

#include "features/worldbuilding/domain/profile_record.h"
#include "platform/json/stored_json.h"

// A kind's list of its own columns, `LIST(X, L)` with X(field) for a column
// kept as it is and L(field) for a list, applied by its model with the pair
// below that fits: `record` and `row` are in scope, `rules` (the kind's
// StoredRules) for reads, and `RowRef` is the row's reference type.
#define TELLWICK_COLUMN_FROM_RECORD(field) row.field = record.field;
#define TELLWICK_LIST_FROM_RECORD(field) row.field = compactJsonList(record.field);
#define TELLWICK_COLUMN_TO_RECORD(field) record.field = std::forward<RowRef>(row).field;
#define TELLWICK_LIST_TO_RECORD(field) record.field = storedTextList(row.field, rules.lists);
// The columns every kind shares, in that form.
#define TELLWICK_SHARED_COLUMNS(X, L) X(id) X(projectId) X(documentId) X(name) X(notes) L(tags)

namespace tellwick::worldbuilding {

// How a kind reads its list texts and its custom fields back.
struct StoredRules {
  StoredDecode lists;
  bool textValues;  // every custom value read as a text (3 gives "3")
};

// The custom fields as stored: an object, else "{}".
std::string storedCustomFields(const Json& customFields);
Json customFieldsOf(std::string_view stored, const StoredRules& rules);

template <class Row>
void writeSharedColumns(const ProfileRecord& record, Row& row) {
  TELLWICK_SHARED_COLUMNS(TELLWICK_COLUMN_FROM_RECORD, TELLWICK_LIST_FROM_RECORD)
  row.customFields = storedCustomFields(record.customFields);
  // Stored in UTC, so lists ordered by time stay in time order.
  row.createdAt = record.createdAt.toUtc();
  row.updatedAt = record.updatedAt.toUtc();
}

// From a row given as an rvalue its texts are taken, not copied.
template <class RowRef>
void readSharedColumns(RowRef&& row, ProfileRecord& record, const StoredRules& rules) {
  TELLWICK_SHARED_COLUMNS(TELLWICK_COLUMN_TO_RECORD, TELLWICK_LIST_TO_RECORD)
  record.customFields = customFieldsOf(row.customFields, rules);
  record.createdAt = row.createdAt.toLocal();
  record.updatedAt = row.updatedAt.toLocal();
}

// A kind's row: the shared columns, then its own (`writeOwn(record, row)`).
template <class Row, class Record, class WriteOwn>
Row rowOf(const Record& record, WriteOwn&& writeOwn) {
  Row row;
  writeSharedColumns(record, row);
  writeOwn(record, row);
  return row;
}

// A kind's record of a row: the shared columns, then its own
// (`readOwn(row, record)`, which takes only columns the shared read leaves).
template <class Record, class Row, class ReadOwn>
Record recordOf(Row&& row, const StoredRules& rules, ReadOwn&& readOwn) {
  Record record;
  readSharedColumns(std::forward<Row>(row), record, rules);
  readOwn(std::forward<Row>(row), record);
  return record;
}

}  // namespace tellwick::worldbuilding

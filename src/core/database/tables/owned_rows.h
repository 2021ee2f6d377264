#pragma once

// A one-off select owns its result rows outright (a watch's rows are shared
// by its listeners and are not). While such a read maps its rows into
// records, the row reader moves texts out of them instead of copying each.

#include "platform/sql/row.h"

namespace tellwick::database::detail {

class OwnedRowsScope {
 public:
  explicit OwnedRowsScope(sql::Rows& rows);
  ~OwnedRowsScope();
  OwnedRowsScope(const OwnedRowsScope&) = delete;
  OwnedRowsScope& operator=(const OwnedRowsScope&) = delete;

  // Whether `row` belongs to the rows of the innermost scope on this thread.
  static bool owns(const sql::Row& row);

 private:
  sql::Rows* rows_;
  sql::Rows* outer_;
};

}  // namespace tellwick::database::detail

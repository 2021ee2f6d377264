/*
 * Builds the statements behind a live list and decides where a row belongs in it. LiveRowOrder
 * makes one select for the whole list and one for named rows, both with the same columns, so keyOf
 * can read the sort values from either. before then has to agree with the SQL ORDER BY, since rows
 * read again are merged into a list that SQLite sorted.
 */
#include "core/database/operations/live_rows.h"

#include <algorithm>
#include <cassert>

namespace tellwick::database {

namespace {

// Integers and reals share a rank so that 2 and 2.5 compare by value; otherwise the rank alone
// decides, so the number 10 comes before the text '9'.
int storageRank(sql::Value::Type type) {
  switch (type) {
    case sql::Value::Type::Null:
      return 0;
    case sql::Value::Type::Integer:
    case sql::Value::Type::Real:
      return 1;
    case sql::Value::Type::Text:
      return 2;
    case sql::Value::Type::Blob:
      return 3;
  }
  return 0;
}

template <class N>
int sign(N a, N b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareSqlValues(const sql::Value& a, const sql::Value& b) {
  const int rankA = storageRank(a.type());
  const int rankB = storageRank(b.type());
  if (rankA != rankB) return sign(rankA, rankB);
  switch (a.type()) {
    case sql::Value::Type::Null:
      return 0;
    case sql::Value::Type::Integer:
    case sql::Value::Type::Real:
      // Two integers are compared as integers because a double would make 9007199254740992 and
      // 9007199254740993 equal.
      if (a.type() == sql::Value::Type::Integer && b.type() == sql::Value::Type::Integer) {
        return sign(a.asInt(), b.asInt());
      }
      // A long double holds every 64-bit integer exactly.
      return sign(a.type() == sql::Value::Type::Integer ? static_cast<long double>(a.asInt()) : a.asDouble(),
                  b.type() == sql::Value::Type::Integer ? static_cast<long double>(b.asInt()) : b.asDouble());
    case sql::Value::Type::Text: {
      const int c = a.text().compare(b.text());  // bytes as unsigned, then length: BINARY
      return sign(c, 0);
    }
    case sql::Value::Type::Blob: {
      const auto& x = a.blob();
      const auto& y = b.blob();
      // A blob that is a prefix of the other comes first: bytes 1, 2 sort before 1, 2, 0.
      if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())) return -1;
      return std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end()) ? 1 : 0;
    }
  }
  return 0;
}

LiveRowOrder::LiveRowOrder(const TableBase& table, std::string where, std::vector<sql::Value> args,
                           std::vector<std::string> orderColumns)
    : table_(table.entityName()), where_(std::move(where)), args_(std::move(args)) {
  const auto columns = table.columns();
  // The rowid is put at index 0, where keyOf expects it, and shifts the table's columns by one: an
  // order column at table position 2 is read from index 3.
  select_ = "SELECT rowid AS \"tellwick_rowid\"";
  for (const GeneratedColumn* column : columns) select_ += ", " + column->escapedName();
  select_ += " FROM " + table.fromClause();
  for (const std::string& name : orderColumns) {
    const auto at = std::find_if(columns.begin(), columns.end(), [&](const auto* c) { return c->name() == name; });
    assert(at != columns.end());
    orderIndices_.push_back(1 + static_cast<std::size_t>(at - columns.begin()));
    orderBy_ += sql::quoteIdentifier(name) + " ASC, ";
  }
  // The rowid settles equal sort values the same way before does, so whole reads and merges give
  // one order.
  orderBy_ += "rowid ASC";
}

std::pair<std::string, std::vector<sql::Value>> LiveRowOrder::allStatement() const {
  std::string statement = select_;
  if (!where_.empty()) statement += " WHERE (" + where_ + ")";
  return {statement + " ORDER BY " + orderBy_, args_};
}

std::pair<std::string, std::vector<sql::Value>> LiveRowOrder::rowsStatement(
    const std::set<std::int64_t>& rowIds) const {
  // For rows 4 and 9 and the condition "project_id = ?", this gives "rowid IN (?, ?) AND
  // (project_id = ?)" with the arguments 4, 9 and the project, so ids must precede args_. The
  // parentheses keep an OR in the condition from letting in other rows. No ORDER BY is needed, as
  // the caller sorts by key.
  std::string statement = select_ + " WHERE rowid IN (";
  std::vector<sql::Value> args;
  args.reserve(rowIds.size() + args_.size());
  for (const std::int64_t id : rowIds) {
    statement += args.empty() ? "?" : ", ?";
    args.emplace_back(id);
  }
  statement += ")";
  if (!where_.empty()) statement += " AND (" + where_ + ")";
  args.insert(args.end(), args_.begin(), args_.end());
  return {statement, args};
}

LiveRowOrder::Key LiveRowOrder::keyOf(const sql::Row& row) const {
  Key key{.rowId = row.at(0).asInt(), .values = {}};
  key.values.reserve(orderIndices_.size());
  for (const std::size_t i : orderIndices_) key.values.push_back(row.at(i));
  return key;
}

bool LiveRowOrder::before(const Key& a, const Key& b) {
  for (std::size_t i = 0; i < a.values.size() && i < b.values.size(); ++i) {
    if (const int c = compareSqlValues(a.values[i], b.values[i]); c != 0) return c < 0;
  }
  return a.rowId < b.rowId;
}

}  // namespace tellwick::database

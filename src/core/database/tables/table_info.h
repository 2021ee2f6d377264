#pragma once

// The static description of a table, as the table descriptions give it: its
// columns (in column order), keys and constraints. One constant TableInfo
// exists per table; code that must treat every table alike (schema checks,
// legacy rebuilds, sync schema, tests) iterates these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tellwick::database {

enum class ColumnKind : std::uint8_t { Text, Integer, Boolean, Real, DateTime };

std::string_view sqlTypeOf(ColumnKind kind);
std::string_view kindName(ColumnKind kind);

struct ColumnDefault {
  enum class Kind : std::uint8_t { None, Constant, CurrentTimestamp };
  Kind kind = Kind::None;
  // The default as it is written into a column definition: 'draft', 0, 1,
  // 1.0 or (CURRENT_TIMESTAMP).
  std::string_view sqlLiteral{};
  // The constant itself, in the member that matches the column's kind.
  std::string_view text{};
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;

  constexpr bool present() const { return kind != Kind::None; }
};

// Inclusive bounds in UTF-16 code units.
struct LengthCheck {
  int min = 0;
  int max = 0;
};

struct ColumnInfo {
  std::string_view field{};    // camel case: row field, companion field, JSON key
  std::string_view sqlName{};  // the column's name in SQL
  ColumnKind kind = ColumnKind::Text;
  bool nullable = false;
  ColumnDefault defaultValue{};
  std::optional<LengthCheck> length{};
  // Reported missing by an insert's integrity check: as a rule the
  // non-nullable columns without a default, unless the table says otherwise.
  bool required = false;

  constexpr bool hasDefault() const { return defaultValue.present(); }
};

struct TableInfo {
  std::string_view declaredName{};  // DocumentsTable
  std::string_view className{};     // DocumentsTableTable
  std::string_view sqlName{};       // documents
  std::string_view getter{};        // documentsTable
  std::string_view rowClass{};      // DocumentEntry
  std::string_view companion{};     // DocumentsTableCompanion, empty when the table has none
  bool synced = false;
  bool aliasable = true;
  bool rowWritten = false;        // rows are written from the row record itself
  // A read that meets a missing required value repairs the table's defaults
  // and reads again, so a list fails on it rather than leaving the row out.
  bool missingValuesRepaired = false;
  std::span<const ColumnInfo> columns{};
  std::span<const std::size_t> primaryKey{};                // column indices
  std::span<const std::span<const std::size_t>> uniqueKeys{};  // column indices
  std::span<const std::string_view> customConstraints{};

  bool hasCompanion() const { return !companion.empty(); }
  std::optional<std::size_t> indexOfField(std::string_view field) const;
  std::optional<std::size_t> indexOfSqlName(std::string_view sqlName) const;
};

}  // namespace tellwick::database

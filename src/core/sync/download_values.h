#pragma once

// The values of a downloaded row checked against its table's typed columns
// (dates, numbers, booleans, JSON texts, ids) before anything is stored: a
// row another client or a member's direct write left with a value its column
// cannot hold would otherwise sit in the library where no list can read it.

#include <optional>
#include <string>
#include <vector>

#include "core/sync/download_apply.h"

namespace tellwick::sync {

struct DownloadedValues {
  // Set when the row must not be stored: its key, or a value its column needs,
  // cannot be read. Names the column and what is wrong, never the value.
  std::optional<std::string> refusal;
  std::string refusedColumn;
  // The row with lossless forms made plain (a date with an offset in UTC, a
  // number or a boolean written as a text as that number), and an optional
  // column whose value cannot be read left out; none when it stands as it came.
  std::optional<DownloadedRow> normalised;
  // The optional columns left out so.
  std::vector<std::string> leftOut;
};

// Checks a put (a remove only needs its id); a table the typed layer does not
// know passes unchecked.
DownloadedValues checkDownloadedValues(const DownloadedRow& row);

}  // namespace tellwick::sync

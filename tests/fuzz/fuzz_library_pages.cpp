// The page scan that reads rows out of a damaged library, over arbitrary
// bytes as the file (the plain page format; the encrypted one decrypts into
// the same pages): it never crashes, and every row it gives back belongs to
// one of the tables asked for and has no more values than that table's columns.

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/sync/library_page_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tellwick::sync::ScanLayouts;
  static const ScanLayouts layouts = {
      {"projects", {{"id", "TEXT"}, {"title", "TEXT"}}},
      {"documents",
       {{"id", "TEXT"}, {"project_id", "TEXT"}, {"title", "TEXT"}, {"content", "TEXT"}, {"sort_order", "INTEGER"}}},
      {"notes", {{"n", "INTEGER", true}, {"body", "TEXT"}}},
  };
  QTemporaryFile file;
  if (!file.open()) return 0;
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.flush();
  for (const auto& [table, scanned] : tellwick::sync::scanLibraryPages(file.fileName(), std::nullopt, layouts)) {
    if (!layouts.contains(table)) std::abort();
    for (const auto& row : scanned.rows) {
      if (row.empty() || row.size() > scanned.columns.size()) std::abort();
    }
  }
  return 0;
}

#pragma once

// Reading rows back out of a library file whose schema can no longer be read
// (a file cut short, its schema pages past the cut): every page that is still
// on disk is decrypted on its own with the library's key, and the leaf cells
// of our tables' b-trees are decoded by their stored column layout. Only
// reads the file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sql/value.h"

namespace tellwick::sync {

struct ScanColumn {
  std::string name;
  std::string type;         // the declared type
  bool rowidAlias = false;  // INTEGER PRIMARY KEY: the record holds NULL, the rowid is the value
};
// Our tables by name, each with its columns in stored order.
using ScanLayouts = std::map<std::string, std::vector<ScanColumn>>;

struct ScannedTable {
  std::vector<std::string> columns;  // the stored order; a row may hold fewer (columns added later)
  std::vector<std::vector<sql::Value>> rows;
};

// The rows of our tables found in the file's pages. A page is read as a
// table's when the file's own schema records (where a page of them is left)
// lead to it, or else when its records fit exactly one of `layouts`. A row
// whose text runs on into a page that is gone is left out. Empty when the key
// opens no page of the file; a page that no longer decrypts (the first one
// included) is passed over.
std::map<std::string, ScannedTable> scanLibraryPages(const QString& path, const std::optional<std::string>& key,
                                                     const ScanLayouts& layouts);

// Hands each page of the file that reads (decrypted with `key`; free pages
// too) to `each` with its number, its usable part in plain bytes. False when
// the key opens no page.
bool forEachLibraryPage(const QString& path, const std::optional<std::string>& key,
                        const std::function<void(std::uint32_t number, const QByteArray& page)>& each);

}  // namespace tellwick::sync

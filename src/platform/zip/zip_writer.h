#pragma once

// Builds a ZIP archive in memory: entries in the order they were added, each
// stored or DEFLATE-compressed, names in UTF-8, no extra fields (an EPUB's
// "mimetype" entry must have none). Nothing touches the disk.

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/result/result.h"

namespace tellwick::zip {

enum class ZipCompression { stored, deflate };

enum class ZipErrorKind {
  invalidName,     // empty, or already in the archive
  archiveFailed,   // the archive library refused an entry or the archive
};

struct ZipError {
  ZipErrorKind kind = ZipErrorKind::archiveFailed;
  QString detail;  // the entry name or the library's message; no content
};

class ZipWriter {
 public:
  void addEntry(const QString& name, QByteArray data, ZipCompression compression = ZipCompression::deflate);

  // The whole archive; the writer can be finished again and gives the same entries.
  [[nodiscard]] Result<QByteArray, ZipError> finish() const;

 private:
  struct Entry {
    QByteArray name;  // UTF-8
    QByteArray data;
    ZipCompression compression;
  };
  std::vector<Entry> entries_;
};

}  // namespace tellwick::zip

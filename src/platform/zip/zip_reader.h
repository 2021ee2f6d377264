#pragma once

// Reads a ZIP archive held in memory, for the import's readers. Entry names
// are only keys to look entries up by: the reader never extracts anything and
// no name ever becomes a file path, so names with "..", absolute names and
// drive letters change nothing. Every entry is listed as the central
// directory gives it, duplicates included; each caller picks by its own rule.
//
// Reading an entry inflates it in chunks and counts the bytes it really
// produces (the sizes in the headers are never trusted), against a limit per
// entry and one over everything read from the archive; the number of entries
// is bounded too. Errors name the entry, never its content.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/result/result.h"

namespace tellwick::zip {

enum class ZipReadError {
  notAnArchive,
  truncatedOrCorrupt,
  encryptedEntry,
  unsupportedMethod,
  crcMismatch,
  limitReached,
};

// Which limit a limitReached error passed.
enum class ZipLimit { none, entrySize, archiveSize, entryCount };

struct ZipReadFailure {
  ZipReadError error = ZipReadError::truncatedOrCorrupt;
  QString entryName;  // empty for the archive as a whole
  ZipLimit limit = ZipLimit::none;
};

struct ZipLimits {
  qint64 maxEntryBytes = qint64(256) * 1024 * 1024;
  qint64 maxArchiveBytes = qint64(512) * 1024 * 1024;  // over every entry read
  qint64 maxEntries = 100'000;
};

struct ZipEntry {
  QString name;  // UTF-8 as flagged, else guessed by the library
  bool isDirectory = false;
  quint64 size = 0;            // uncompressed, as stored
  quint64 compressedSize = 0;  // as stored
};

class ZipReader {
 public:
  explicit ZipReader(ZipLimits limits = {});
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Read-only, with the library's consistency checks. An archive with more
  // entries than the limit is refused here.
  [[nodiscard]] Result<void, ZipReadFailure> open(QByteArray bytes);

  // In central-directory order.
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The first entry of exactly that name (case matters).
  std::optional<std::size_t> indexOf(const QString& name) const;

  // The whole uncompressed content of the entry at `index`.
  [[nodiscard]] Result<QByteArray, ZipReadFailure> read(std::size_t index);

  const ZipLimits& limits() const { return limits_; }

 private:
  struct Archive;
  ZipLimits limits_;
  QByteArray bytes_;  // the library reads from these in place
  std::unique_ptr<Archive> archive_;
  std::vector<ZipEntry> entries_;
  qint64 bytesRead_ = 0;
};

}  // namespace tellwick::zip

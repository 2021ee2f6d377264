#pragma once

// Builds a ZIP archive in memory: entries in the order they were added, each
// stored or DEFLATE-compressed, names in UTF-8, no extra fields (an EPUB's
// "mimetype" entry must have none). Nothing touches the disk.

#include <QByteArray>
#include <QString>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "platform/result/result.h"

namespace tellwick::zip {

enum class ZipCompression { stored, deflate };

enum class ZipErrorKind {
  invalidName,     // empty, already in the archive, or a path that could leave its folder
  archiveFailed,   // the archive library refused an entry or the archive
  cancelled,       // the cancel check asked to stop
};

struct ZipError {
  ZipErrorKind kind = ZipErrorKind::archiveFailed;
  QString detail;  // the entry name or the library's message; no content
};

// Which entry names finish() accepts: only names that stay inside the
// archive's folder, or any non-empty name (for building hostile archives
// that readers must withstand).
enum class ZipNames { safeOnly, any };

class ZipWriter {
 public:
  explicit ZipWriter(ZipNames names = ZipNames::safeOnly) : names_(names) {}
  // `level` 1 to 9 sets the deflate level; 0 keeps the library's default.
  void addEntry(const QString& name, QByteArray data, ZipCompression compression = ZipCompression::deflate,
                int level = 0);
  // Every entry's modification time; without one the library takes now.
  void setEntryTime(std::time_t time) { entryTime_ = time; }
  // Called from finish() while the archive is written: progress from 0 to 1,
  // and a check that stops the writing with `cancelled` when it returns true.
  void setProgressCallback(std::function<void(double)> progress) { progress_ = std::move(progress); }
  void setCancelCallback(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

  // Names a reader could unpack outside its folder: absolute paths, "\",
  // ":", NUL, and empty, "." or ".." segments.
  static bool isSafeEntryName(const QByteArray& utf8Name);

  // The whole archive; the writer can be finished again and gives the same entries.
  [[nodiscard]] Result<QByteArray, ZipError> finish() const;

 private:
  struct Entry {
    QByteArray name;  // UTF-8
    QByteArray data;
    ZipCompression compression;
    int level = 0;
  };
  ZipNames names_ = ZipNames::safeOnly;
  std::vector<Entry> entries_;
  std::optional<std::time_t> entryTime_;
  std::function<void(double)> progress_;
  std::function<bool()> cancelled_;
};

}  // namespace tellwick::zip

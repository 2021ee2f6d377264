/*
 * Turns a failed ZIP or XML read into a message for the user when a size or count limit caused it.
 * Other failures come back as none, which means "not a limit" and not "no failure".
 */
#include "features/import/data/parsers/import_limits.h"

#include <QLocale>

namespace tellwick::importing {

namespace {

// Counts 1024 * 1024 bytes as one MB: 52428800 gives "50", 1572864 gives "1.5".
QString megabytes(qint64 bytes) {
  const qint64 mib = qint64(1024) * 1024;
  if (bytes % mib == 0) return QString::number(bytes / mib);
  return QString::number(double(bytes) / double(mib), 'f', 1);
}

}  // namespace

std::optional<ImportReadError> importLimitError(const zip::ZipReadFailure& failure, const zip::ZipLimits& limits) {
  if (failure.error != zip::ZipReadError::limitReached) return std::nullopt;
  switch (failure.limit) {
    case zip::ZipLimit::entrySize:
      return ImportReadError{
          QStringLiteral("A part of the file expands to more than %1 MB when unpacked.").arg(megabytes(limits.maxEntryBytes))};
    case zip::ZipLimit::archiveSize:
      return ImportReadError{
          QStringLiteral("The file expands to more than %1 MB when unpacked.").arg(megabytes(limits.maxArchiveBytes))};
    case zip::ZipLimit::entryCount:
      // A fixed English locale groups the digits the same way on any system, to suit the English
      // sentence around them.
      return ImportReadError{QStringLiteral("The file holds more than %1 packed files.")
                                 .arg(QLocale(QLocale::English).toString(limits.maxEntries))};
    case zip::ZipLimit::none:
      break;
  }
  return std::nullopt;
}

std::optional<ImportReadError> importLimitError(const xml::XmlTreeFailure& failure) {
  if (!failure.isLimit()) return std::nullopt;
  // The XML failure already carries its own wording, so it is passed on unchanged.
  return ImportReadError{failure.message};
}

}  // namespace tellwick::importing

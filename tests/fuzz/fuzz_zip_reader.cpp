// The ZIP reader on arbitrary bytes: open, list and read every entry under
// small limits. A read never gives more bytes than the entry limit allows,
// nor more in all than the archive limit.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/zip/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tellwick::zip;
  const ZipLimits limits{qint64(8) << 20, qint64(32) << 20, 10'000};
  ZipReader reader(limits);
  if (!reader.open(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))).ok()) return 0;
  if (static_cast<qint64>(reader.entries().size()) > limits.maxEntries) std::abort();
  qint64 total = 0;
  for (std::size_t i = 0; i < reader.entries().size(); ++i) {
    const auto content = reader.read(i);
    if (!content.ok()) {
      if (content.error().entryName != reader.entries()[i].name) std::abort();
      continue;
    }
    if (content->size() > limits.maxEntryBytes) std::abort();
    total += content->size();
  }
  if (total > limits.maxArchiveBytes) std::abort();
  return 0;
}

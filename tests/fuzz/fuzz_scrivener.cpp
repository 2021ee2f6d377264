// A picked project on arbitrary bytes (a ZIP package, a template or a bare
// project file): a preview, none or a limit error, never more memory than the
// small limits below allow.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/import/data/parsers/scrivener_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tellwick::importing;
  tellwick::zip::ZipLimits limits;
  limits.maxEntryBytes = 8 * 1024 * 1024;
  limits.maxArchiveBytes = 32 * 1024 * 1024;
  limits.maxEntries = 10'000;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto result = ScrivenerParser(limits).parse(bytes, QStringLiteral("fuzz.scriv.zip"));
  if (result.ok() && result->has_value()) {
    for (const DetectedChapter& chapter : (*result)->chapters) {
      if (chapter.id.isEmpty()) std::abort();
    }
  }
  return 0;
}

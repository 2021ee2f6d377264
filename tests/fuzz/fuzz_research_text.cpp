// A research text file's bytes on arbitrary input, whole and cut as a larger
// file's first part: strict UTF-8 either decodes or fails with the viewer's
// text, and a cut never fails where the whole would decode.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/research/domain/research_text.h"

using namespace tellwick::research;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto whole = decodeResearchText(bytes, bytes.size());
  if (!whole.ok() && whole.error() != kNotUtf8Text) std::abort();
  // The same bytes as the start of a file twice as large.
  const auto cut = decodeResearchText(bytes, bytes.size() * 2 + 1);
  if (whole.ok() && !cut.ok()) std::abort();
  if (cut.ok() && !cut.value().contains(QStringLiteral("Showing the first 10 MB of"))) std::abort();
  return 0;
}

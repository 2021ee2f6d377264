// The RTF reader on arbitrary text: both scans must finish, and the document
// JSON of the formatted one must stay valid JSON.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/import/data/parsers/rtf_parser.h"
#include "platform/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tellwick::importing;
  // Read as the import reads a file: raw 8-bit bytes in the declared code page.
  const QString text = RtfParser::decodeBytes(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  const RtfParser parser;
  const auto [images, json] = parser.rtfToEditorJson(text);
  if (images < 0 || !tellwick::parseJson(json).ok()) std::abort();
  (void)parser.rtfToPlainText(text);
  return 0;
}

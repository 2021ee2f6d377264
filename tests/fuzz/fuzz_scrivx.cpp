// A project file on arbitrary text: the reader gives a project or none.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/scrivener_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tellwick::importing;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)ScrivenerParser().parseScrivxXml(decodeUtf8Lenient(bytes));
  return 0;
}

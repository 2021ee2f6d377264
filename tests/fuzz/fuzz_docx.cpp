// The Word reader on arbitrary bytes as a .docx file, under small limits: it
// gives none, a limit error, or a preview with at least one chapter whose
// content is document JSON (or empty) and whose word count is not negative.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/import/data/parsers/docx_parser.h"
#include "platform/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tellwick::importing;
  DocxParser parser(tellwick::zip::ZipLimits{qint64(8) << 20, qint64(16) << 20, 10'000},
                    tellwick::xml::XmlTreeLimits{128, 100'000});
  const auto result = parser.parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                                   QStringLiteral("fuzz.docx"));
  if (!result.ok()) {
    if (result.error().message.isEmpty()) std::abort();
    return 0;
  }
  if (!result->has_value()) return 0;
  const ImportPreview& preview = **result;
  if (preview.chapters.empty()) std::abort();
  for (const DetectedChapter& chapter : preview.chapters) {
    if (chapter.wordCount < 0) std::abort();
    if (!chapter.content.isEmpty() && !tellwick::parseJson(chapter.content).ok()) std::abort();
  }
  return 0;
}

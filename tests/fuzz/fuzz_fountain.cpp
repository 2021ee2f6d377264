// The Fountain reader on arbitrary bytes read as a .fountain file. Every
// scene's content must be document JSON whose spans stay inside their text,
// or, without any heading, the one scene holding the trimmed source.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/import/data/parsers/fountain_parser.h"
#include "scene_json_check.h"

using namespace tellwick::importing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const ImportPreview preview = FountainParser().parse(input, QStringLiteral("fuzz.fountain"));
  if (preview.chapters.empty()) std::abort();
  if (!preview.warnings.empty()) {
    if (preview.chapters.size() != 1 || preview.chapters.front().id != QLatin1String("fountain_0")) std::abort();
    return 0;
  }
  for (const DetectedChapter& scene : preview.chapters) requireSceneJson(scene.content);
  return 0;
}

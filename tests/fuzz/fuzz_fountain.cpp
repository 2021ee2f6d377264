// The Fountain reader on arbitrary bytes read as a .fountain file. Every
// scene's content must be document JSON whose spans stay inside their text
// (sections are folders of scenes), or, without any heading (its warning
// says so), the one scene holding the trimmed source.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/screenplay_scenes.h"
#include "scene_json_check.h"

using namespace tellwick::importing;

namespace {

// Sections are folders holding scenes (and deeper sections), never text.
void requireScenes(const std::vector<DetectedChapter>& items) {
  for (const DetectedChapter& item : items) {
    if (item.type == DetectedChapterType::folder) {
      if (!item.content.isEmpty()) std::abort();
      requireScenes(item.children);
    } else {
      requireSceneJson(item.content);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const ImportRead read = FountainParser().parse(input, QStringLiteral("fuzz.fountain"));
  if (const auto refused = importNotTextError(input)) {
    if (read || read.error() != *refused) std::abort();
    return 0;
  }
  if (!read || !read.value()) std::abort();
  const ImportPreview& preview = *read.value();
  if (preview.chapters.empty()) std::abort();
  // Other warnings (a legacy encoding, title-page keys not kept) leave the scenes as they are.
  const bool headingless = std::any_of(preview.warnings.begin(), preview.warnings.end(), [](const ImportWarning& w) {
    return w.message == noSceneHeadingsWarning();
  });
  if (headingless) {
    if (preview.chapters.size() != 1 || preview.chapters.front().id != QLatin1String("fountain_0")) std::abort();
    return 0;
  }
  requireScenes(preview.chapters);
  return 0;
}

// The Final Draft reader on arbitrary bytes read as an .fdx file. A preview
// always comes back: a parse failure as its single error warning, otherwise
// scenes whose content is document JSON with spans inside their text (or
// the plain text of a script without headings).

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/screenplay_scenes.h"
#include "scene_json_check.h"

using namespace tellwick::importing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const ImportRead read = FdxParser().parse(input, QStringLiteral("fuzz.fdx"));
  if (!read || !read.value()) std::abort();
  const ImportPreview& preview = *read.value();
  const bool failed = !preview.warnings.empty() && preview.warnings.front().level == ImportWarningLevel::error;
  if (failed) {
    if (preview.warnings.size() != 1 || !preview.chapters.empty()) std::abort();
    return 0;
  }
  // A title-page key not kept is named in a warning too; only the one for a
  // script without headings means plain text.
  const bool headed = std::none_of(preview.warnings.begin(), preview.warnings.end(), [](const ImportWarning& w) {
    return w.message == noSceneHeadingsWarning();
  });
  for (const DetectedChapter& scene : preview.chapters) {
    if (headed) requireSceneJson(scene.content);
  }
  return 0;
}

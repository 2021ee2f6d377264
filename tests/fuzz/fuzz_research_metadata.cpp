// A research document's metadata column on arbitrary bytes, read for a fixed
// project: nothing may crash, and a path that is taken always names a file
// directly in that project's research folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/research/domain/research_metadata.h"

using namespace tellwick::research;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString project = QStringLiteral("p1");
  const auto read = ResearchMetadata::read(text, project);
  if (read.ok() && read.value().localFilePath) {
    const QString& path = *read.value().localFilePath;
    const QString prefix = QStringLiteral("projects/p1/research/");
    if (!path.startsWith(prefix)) std::abort();
    const QString name = path.mid(prefix.size());
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..") || name == QLatin1String(".")) {
      std::abort();
    }
  }
  // The path rule alone, on the same text.
  if (const auto direct = researchRelativePath(text, project); direct && !direct->startsWith(QStringLiteral("projects/p1/research/"))) {
    std::abort();
  }
  return 0;
}

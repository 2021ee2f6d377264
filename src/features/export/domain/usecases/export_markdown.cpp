#include "features/export/domain/usecases/export_markdown.h"

#include <algorithm>


namespace tellwick::exporting {

ExportMarkdown::ExportMarkdown(CompileOrder order, ContentToMarkdown toMarkdown)
    : order_(std::move(order)), toMarkdown_(std::move(toMarkdown)) {}

void ExportMarkdown::appendDocument(QString& out, const binder::DocumentEntity& document) const {
  const int level = static_cast<int>(std::clamp<std::int64_t>(document.depth + 2, 2, 4));
  out += QString(level, QLatin1Char('#'));
  out += ' ';
  out += QString::fromStdString(document.title);
  out += QLatin1String("\n\n");
  if (!document.content.empty()) {
    out += toMarkdown_(document.content);
    out += QLatin1String("\n\n");
  }
}

QString ExportMarkdown::exportManuscript(const std::vector<binder::DocumentEntity>& documents,
                                         const QString& title) const {
  std::size_t estimate = 64;
  std::vector<binder::DocumentEntity> ticked = documents;
  for (binder::DocumentEntity& document : ticked) {
    document.includeInCompile = true;
    estimate += document.content.size() / 2 + document.title.size() + 16;
  }
  const std::vector<binder::DocumentEntity> ordered = order_(ticked);

  QString out;
  out.reserve(static_cast<qsizetype>(estimate));
  out += QLatin1String("# ");
  out += title;
  out += QLatin1String("\n\n");
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    appendDocument(out, ordered[i]);
    if (i + 1 < ordered.size()) out += QLatin1String("\n---\n\n");
  }
  return out;
}

}  // namespace tellwick::exporting

#include "features/export/domain/usecases/export_markdown.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "features/export/domain/usecases/compile/compendium_entry_card.h"

namespace tellwick::exporting {

namespace {

// A document's note ids are its own: each becomes the next manuscript number,
// in its references and its definition alike.
QString markdownRenumberNotes(const QString& markdown, int& nextNote) {
  static const QRegularExpression reference(QStringLiteral("\\[\\^([^\\]\\s]+)\\]"));
  if (!markdown.contains(QLatin1String("[^"))) return markdown;
  QHash<QString, int> numbers;
  QString out;
  out.reserve(markdown.size());
  qsizetype cut = 0;
  auto it = reference.globalMatch(markdown);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    // The text around a reference is escaped, its definition's id is not.
    const QString key = match.captured(1).remove(QLatin1Char('\\'));
    auto number = numbers.find(key);
    if (number == numbers.end()) number = numbers.insert(key, nextNote++);
    out += QStringView(markdown).mid(cut, match.capturedStart() - cut);
    out += QStringLiteral("[^") + QString::number(*number) + QLatin1Char(']');
    cut = match.capturedEnd();
  }
  out += QStringView(markdown).mid(cut);
  return out;
}

}  // namespace

ExportMarkdown::ExportMarkdown(CompileOrder order, ContentToMarkdown toMarkdown)
    : order_(std::move(order)), toMarkdown_(std::move(toMarkdown)) {}

namespace {

// A compendium entry without text of its own writes its card's fields; one
// with nothing to print (an empty text here) is left out.
std::optional<std::string> markdownEntryCard(const binder::DocumentEntity& document) {
  if (document.isFolder || !document.content.empty()) return std::nullopt;
  const auto entry = ttrpg::CompendiumDocumentMetadata::tryParse(document.metadata);
  if (!entry) return std::nullopt;
  std::optional<Json> node = compendiumEntryCardNode(*entry, document.title);
  if (!node) return std::string();
  return Json{{"version", 1}, {"nodes", Json::array({std::move(*node)})}}.dump();
}

}  // namespace

void ExportMarkdown::appendDocument(QString& out, const binder::DocumentEntity& document, int& nextNote) const {
  const int level = static_cast<int>(std::clamp<std::int64_t>(document.depth + 2, 2, 4));
  out += QString(level, QLatin1Char('#'));
  out += ' ';
  out += QString::fromStdString(document.title);
  out += QLatin1String("\n\n");
  const std::optional<std::string> card = markdownEntryCard(document);
  const std::string& content = card ? *card : document.content;
  if (!content.empty()) {
    out += markdownRenumberNotes(toMarkdown_(content), nextNote);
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
  std::vector<binder::DocumentEntity> ordered = order_(ticked);
  std::erase_if(ordered, [](const binder::DocumentEntity& d) {
    const std::optional<std::string> card = markdownEntryCard(d);
    return card && card->empty();
  });

  QString out;
  out.reserve(static_cast<qsizetype>(estimate));
  out += QLatin1String("# ");
  out += title;
  out += QLatin1String("\n\n");
  int nextNote = 1;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    appendDocument(out, ordered[i], nextNote);
    if (i + 1 < ordered.size()) out += QLatin1String("\n---\n\n");
  }
  return out;
}

}  // namespace tellwick::exporting

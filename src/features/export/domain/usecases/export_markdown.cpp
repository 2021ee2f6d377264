#include "features/export/domain/usecases/export_markdown.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include "features/export/domain/usecases/compile/compendium_entry_card.h"
#include "features/export/domain/usecases/compile/section_boundary_processor.h"

namespace tellwick::exporting {

namespace {

// The ids a document's note definitions ("[^id]: …" at a line's start) give.
QSet<QString> markdownNoteDefinitions(const QString& markdown) {
  static const QRegularExpression definition(QStringLiteral("^\\[\\^([^\\]\\s]+)\\]:"),
                                             QRegularExpression::MultilineOption);
  QSet<QString> ids;
  for (auto it = definition.globalMatch(markdown); it.hasNext();) ids.insert(it.next().captured(1).remove(QLatin1Char('\\')));
  return ids;
}

// A document's note ids are its own: each becomes the next manuscript number,
// in its references and its definition alike. A plain "[n]" (the marker the
// footnote insert and the Word reader write) is a reference too when a
// definition "[^n]:" matches it, unless it opens a link ("[n](…)", "[n][…]").
QString markdownRenumberNotes(const QString& markdown, int& nextNote) {
  static const QRegularExpression reference(QStringLiteral("\\[\\^([^\\]\\s]+)\\]|\\[(\\d+)\\](?![(\\[])"));
  if (!markdown.contains(QLatin1String("[^"))) return markdown;
  const QSet<QString> defined = markdownNoteDefinitions(markdown);
  QHash<QString, int> numbers;
  QString out;
  out.reserve(markdown.size());
  qsizetype cut = 0;
  auto it = reference.globalMatch(markdown);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const bool plain = match.capturedLength(2) > 0;
    // The text around a reference is escaped, its definition's id is not.
    const QString key = plain ? match.captured(2) : match.captured(1).remove(QLatin1Char('\\'));
    if (plain && !defined.contains(key)) continue;
    auto number = numbers.find(key);
    if (number == numbers.end()) number = numbers.insert(key, nextNote++);
    out += QStringView(markdown).mid(cut, match.capturedStart() - cut);
    out += QStringLiteral("[^") + QString::number(*number) + QLatin1Char(']');
    cut = match.capturedEnd();
  }
  out += QStringView(markdown).mid(cut);
  return out;
}

int markdownHeadingLevel(binder::SectionType type) {
  switch (type) {
    case binder::SectionType::part: return 1;
    case binder::SectionType::scene: return 3;
    case binder::SectionType::beat: return 4;
    default: return 2;
  }
}

}  // namespace

ExportMarkdown::ExportMarkdown(ContentToMarkdown toMarkdown) : toMarkdown_(std::move(toMarkdown)) {}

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

void ExportMarkdown::appendDocument(QString& out, const binder::DocumentEntity& document, int level,
                                    int& nextNote) const {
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
  for (const binder::DocumentEntity& document : documents) {
    estimate += document.content.size() / 2 + document.title.size() + 16;
  }
  // The types come from the whole compile (a scene is one under its chapter),
  // before an entry with nothing to print is left out.
  const std::vector<binder::SectionType> types = compileSectionTypes(documents);
  std::vector<std::size_t> written;
  written.reserve(documents.size());
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::optional<std::string> card = markdownEntryCard(documents[i]);
    if (!card || !card->empty()) written.push_back(i);
  }

  QString out;
  out.reserve(static_cast<qsizetype>(estimate));
  out += QLatin1String("# ");
  out += title;
  out += QLatin1String("\n\n");
  int nextNote = 1;
  for (std::size_t k = 0; k < written.size(); ++k) {
    const std::size_t i = written[k];
    appendDocument(out, documents[i], markdownHeadingLevel(types[i]), nextNote);
    if (k + 1 < written.size()) out += QLatin1String("\n---\n\n");
  }
  return out;
}

}  // namespace tellwick::exporting

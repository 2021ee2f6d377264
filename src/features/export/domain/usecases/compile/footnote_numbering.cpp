/*
 * Works in three passes over one document's blocks: it indexes the notes by key, rewrites the
 * references in the text and gives them numbers, then writes the numbers into the note blocks. The
 * counter lives in the object, so one instance has to see all documents in turn, each once.
 */
#include "features/export/domain/usecases/compile/footnote_numbering.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace tellwick::exporting {

namespace {

const QRegularExpression& noteReferencePattern() {
  static const QRegularExpression pattern(QStringLiteral("\\[\\^([^\\]\\s]+)\\]|\\[(\\d+)\\]"));
  return pattern;
}

// "^key" for a reference by text id, "#n" for one by stored number.
QString noteLocalKey(const ExportBlock& note) {
  if (!note.metadata.is_object()) return {};
  if (auto it = note.metadata.find("noteKey"); it != note.metadata.end() && it->is_string()) {
    return QLatin1Char('^') + QString::fromStdString(it->get<std::string>());
  }
  if (auto it = note.metadata.find("id"); it != note.metadata.end() && it->is_number_integer()) {
    return QLatin1Char('#') + QString::number(it->get<long long>());
  }
  return {};
}

}  // namespace

void FootnoteNumbering::numberDocument(std::vector<ExportBlock>& blocks) {
  QHash<QString, int> noteOf;  // local key -> index of its first note block
  for (int i = 0; i < int(blocks.size()); ++i) {
    if (blocks[i].type != ExportBlockType::footnote) continue;
    const QString key = noteLocalKey(blocks[i]);
    // When two notes share a key, references go to the first. The second is numbered as a note
    // that nothing refers to.
    if (!key.isEmpty() && !noteOf.contains(key)) noteOf.insert(key, i);
  }
  // In a document without notes, a bracketed number such as "[3]" is the writer's own text and
  // stays.
  if (noteOf.isEmpty() && std::none_of(blocks.begin(), blocks.end(), [](const ExportBlock& b) {
        return b.type == ExportBlockType::footnote;
      })) {
    return;
  }

  QHash<int, int> numberOf;  // note block index -> manuscript number
  for (ExportBlock& block : blocks) {
    if (block.type == ExportBlockType::footnote || !block.text.contains(QLatin1Char('['))) continue;
    QString text = block.text;
    std::vector<InlineSpan> spans = block.spans;
    int shift = 0;
    auto it = noteReferencePattern().globalMatch(block.text);
    while (it.hasNext()) {
      const QRegularExpressionMatch match = it.next();
      const QString key = match.capturedLength(1) > 0 ? QLatin1Char('^') + match.captured(1)
                                                       : QLatin1Char('#') + QString::number(match.captured(2).toLongLong());
      const auto note = noteOf.constFind(key);
      // A reference without a note here keeps its text and takes no number.
      if (note == noteOf.constEnd()) continue;
      auto number = numberOf.find(*note);
      // A second reference to the same note reuses its number.
      if (number == numberOf.end()) number = numberOf.insert(*note, next_++);
      const QString marker = QLatin1Char('[') + QString::number(*number) + QLatin1Char(']');
      // Match positions are those of the old text. "[^a]" turned into "[1]" makes shift -1, so
      // later markers are written one place further left.
      const int at = int(match.capturedStart()) + shift;
      const int length = int(match.capturedLength());
      text.replace(at, length, marker);
      spans = adjustInlineSpans(spans, at, length, int(marker.size()));
      shift += int(marker.size()) - length;
    }
    // "[2]" turned into "[1]" keeps the length, so the shift alone would miss the change.
    if (shift != 0 || text != block.text) {
      block.text = std::move(text);
      block.spans = std::move(spans);
    }
  }
  for (int i = 0; i < int(blocks.size()); ++i) {
    ExportBlock& note = blocks[i];
    if (note.type != ExportBlockType::footnote) continue;
    auto number = numberOf.find(i);
    // Runs after the text pass, so that referenced notes have the lower numbers.
    const int n = number != numberOf.end() ? *number : next_++;
    Json metadata = note.metadata.is_object() ? note.metadata : Json::object();
    metadata.erase("noteKey");
    metadata["id"] = n;
    note.metadata = std::move(metadata);
  }
}

}  // namespace tellwick::exporting

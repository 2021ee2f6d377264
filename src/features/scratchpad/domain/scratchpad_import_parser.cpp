/*
 * Splits scratchpad text into typed blocks in one pass over its lines, with at most one block open
 * at a time. A header closes the open block and starts the next, a blank line closes it, and lines
 * outside a block are gathered as the remaining text. ScratchpadStructuredSyntax decides what a
 * header or a field looks like; this code decides which block a line goes to.
 */
#include "features/scratchpad/domain/scratchpad_import_parser.h"

#include <QStringList>
#include <optional>

#include "features/scratchpad/domain/scratchpad_structured_syntax.h"
#include "platform/text/ecma_text.h"

namespace tellwick::scratchpad {

namespace {

using exporting::serializer::jsTrim;

struct OpenBlock {
  ConversionTarget target;
  QString title;
  QStringList body;
  ParsedFields fields;
};

// Overwrites in place, so "Tags: a", "Role: b", "Tags: c" leaves Tags = c ahead of Role = b.
void setField(ParsedFields& fields, const QString& key, const QString& value) {
  for (auto& [existing, stored] : fields) {
    if (existing == key) {
      stored = value;
      return;
    }
  }
  fields.emplace_back(key, value);
}

bool isCanonicalKey(const QString& lower) {
  for (const QString& key : ScratchpadStructuredSyntax::canonicalFieldKeys()) {
    if (key == lower) return true;
  }
  return false;
}

}  // namespace

QString ParsedBlock::describe() const {
  QStringList parts;
  for (const auto& field : fields) parts.append(field.first);
  return QStringLiteral("ParsedBlock(%1/<%2 chars>, body=%3 chars, fields=[%4])")
      .arg(conversionTargetLabel(target))
      .arg(title.size())
      .arg(body.size())
      .arg(parts.join(QStringLiteral(", ")));
}

ImportParseResult ScratchpadImportParser::parse(const QString& text) const {
  ImportParseResult result;
  if (jsTrim(text).isEmpty()) return result;
  std::optional<OpenBlock> current;
  QStringList remaining;
  // Does nothing without an open block, so both headers and the end of the text can call it.
  const auto finish = [&] {
    if (!current) return;
    result.blocks.push_back({current->target, current->title, jsTrim(current->body.join(u'\n')),
                             std::move(current->fields)});
    current.reset();
  };
  for (const QString& line : text.split(u'\n')) {
    if (const auto header = ScratchpadStructuredSyntax::parseHeader(line)) {
      finish();
      current = OpenBlock{header->target, header->title, {}, {}};
      continue;
    }
    const QString trimmed = jsTrim(line);
    // The blank line that ends a block is kept in the remaining text, where it still separates the
    // paragraphs around the block.
    if (trimmed.isEmpty() && current) {
      finish();
      remaining.append(line);
    } else if (!current) {
      remaining.append(line);
    } else {
      const auto field = ScratchpadStructuredSyntax::matchField(trimmed);
      // "Mood: dark" has the shape of a field, but its key is not canonical, so the line stays in
      // the body untrimmed.
      if (field && isCanonicalKey(field->key.toLower())) {
        setField(current->fields, ScratchpadStructuredSyntax::displayFieldKey(field->key), jsTrim(field->value));
      } else {
        current->body.append(line);
      }
    }
  }
  finish();
  result.remainingText = jsTrim(remaining.join(u'\n'));
  return result;
}

}  // namespace tellwick::scratchpad

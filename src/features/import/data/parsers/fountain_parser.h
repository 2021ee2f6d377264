#pragma once

// The import's Fountain reader: a plain-text screenplay becomes a preview of
// its scenes. A line classifier turns the text into script blocks (title
// page, headings, action, cues with their dialogue, transitions, notes,
// lyrics, centred text, page breaks, dual dialogue markers); the shared scene
// cut makes each scene document JSON. Never fails; keeps no state.

#include <QByteArray>
#include <QString>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/import/domain/entities/import_entities.h"

namespace tellwick::importing {

class FountainParser {
 public:
  // UTF-8, malformed sequences as U+FFFD (UTF-16 after its byte-order mark);
  // a leading byte-order mark skipped.
  // Always a preview: what cannot be read is said in its warnings.
  ImportRead parse(const QByteArray& bytes, const QString& fileName) const;
  ImportRead parseString(const QString& text, const QString& fileName) const;

  // The first stage alone: the text's script blocks, in order.
  static std::vector<exporting::ExportBlock> parseToBlocks(const QString& text);

  struct Emphasis {
    QString text;
    std::vector<exporting::InlineSpan> spans;
  };
  // "***", "**", "*" and "_" markers stripped, in that order; each marked run
  // spans the place it takes in the stripped text.
  static Emphasis parseInlineFormatting(const QString& source);

  static bool isSceneHeadingLine(const QString& trimmed);
  static bool isTransitionLine(const QString& trimmed);
  static bool isCharacterLine(const QString& trimmed);

 private:
  ImportPreview previewOf(const QByteArray& bytes, const QString& fileName) const;
  ImportPreview previewOfText(const QString& text, const QString& fileName) const;
};

}  // namespace tellwick::importing

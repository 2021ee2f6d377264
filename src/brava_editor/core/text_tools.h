#pragma once

// Character and word boundaries in plain text. Offsets are UTF-16 offsets;
// a user-perceived character (an extended grapheme cluster: a surrogate
// pair, a letter with combining marks, an emoji sequence) is one step, and
// an inline placeholder, written as U+FFFC, is one character.

#include <QString>

namespace tellwick::editor {

struct TextToolsSelection {
  int baseOffset = -1;
  int extentOffset = -1;
  friend bool operator==(const TextToolsSelection&, const TextToolsSelection&) = default;
};

enum class TextDirection { ltr, rtl };

// Right-to-left when the first character of the trimmed text is a
// right-to-left letter; left-to-right otherwise (an empty text included).
TextDirection getParagraphDirection(const QString& text);

// Where the character just before `offset` begins; 0 at offset 0.
int getCharacterStartBounds(const QString& text, int offset);
// Where the character starting at (or containing) `offset` ends; the length at the end.
int getCharacterEndBounds(const QString& text, int offset);
// The space-delimited word around `offset` (only " " separates words); an
// empty text gives (-1, -1), an offset past the end counts as the end.
TextToolsSelection expandPositionToWord(const QString& text, int offset);

}  // namespace tellwick::editor

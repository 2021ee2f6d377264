#pragma once

// Steps a UTF-16 offset by one grapheme cluster or one word. A word step
// skips the separator clusters next to the offset (one code point of a
// Separator or Punctuation category), then one run of other clusters.
// An offset outside 0..length raises std::out_of_range with the message
// "Index '<offset>' is out of string range. Length: <length>".

#include <QString>
#include <optional>

namespace tellwick::editor::CharacterMovement {

std::optional<int> moveOffsetUpstreamByCharacter(const QString& text, int offset);
std::optional<int> moveOffsetDownstreamByCharacter(const QString& text, int offset);
std::optional<int> moveOffsetUpstreamByWord(const QString& text, int offset);
std::optional<int> moveOffsetDownstreamByWord(const QString& text, int offset);

}  // namespace tellwick::editor::CharacterMovement

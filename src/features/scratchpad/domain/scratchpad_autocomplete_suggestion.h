#pragma once

// One row of the scratchpad's suggestion list. Offsets are UTF-16 offsets
// into the whole scratchpad text, as QString counts them.

#include <QString>
#include <optional>

namespace tellwick::scratchpad {

enum class ScratchpadSuggestionKind { blockType, fieldKey, tagValue, textSnippet };

struct ScratchpadAutocompleteSuggestion {
  ScratchpadSuggestionKind kind = ScratchpadSuggestionKind::blockType;
  QString label;
  QString insertText;
  int replaceStart = 0;
  int replaceEnd = 0;  // the caret the list was computed for
  std::optional<QString> detail;

  // `text` with the range replaced by insertText; unchanged when the range
  // does not fit the text or would split a surrogate pair.
  QString applyTo(const QString& text) const;

  friend bool operator==(const ScratchpadAutocompleteSuggestion&, const ScratchpadAutocompleteSuggestion&) = default;
};

}  // namespace tellwick::scratchpad

#pragma once

// Turns what a Qt input method sends (a commit string, a new preedit, a
// replacement range relative to the cursor in committed text, and the
// cursor, selection and format attributes) into a delta batch against the
// IME value the input method was last given. The preedit lives in that
// value as its composing range; Qt's positions exclude it and the prefix.
// Offsets outside the value are clamped, never thrown.

#include "brava_editor/default_editor/document_ime/ime_value.h"

#include <optional>
#include <utility>
#include <vector>

namespace tellwick::editor {

// A QInputMethodEvent's content, read in the Qt Gui layer (keyboard/).
struct InputMethodEventData {
  QString commitString;
  QString preeditString;
  int replacementStart = 0;
  int replacementLength = 0;
  // The caret inside the preedit (the Cursor attribute).
  std::optional<int> cursor;
  // A selection in committed text: start and length (the Selection attribute).
  std::optional<std::pair<int, int>> selection;
  struct Format {
    int start = 0;
    int length = 0;
    // The input method sets this run apart (a colour, a weight, a heavier
    // underline): the clause it is converting.
    bool converting = false;
  };
  // Text formats over the preedit, clamped to it.
  std::vector<Format> formats;

  bool isCancel() const { return commitString.isEmpty() && preeditString.isEmpty(); }
  // The clause being converted, as a start and a length in the preedit:
  // from the first run set apart to the last; none without one.
  std::optional<std::pair<int, int>> convertingClause() const;
};

class QtInputMethodDeltas {
 public:
  // `prefixLength`: the serializer's prefix at the head of `current.text`.
  static ImeDeltas deltasFor(const ImeValue& current, int prefixLength, const InputMethodEventData& event);
  // The event's formats cut to its preedit; empty ones dropped.
  static std::vector<InputMethodEventData::Format> clampedFormats(const InputMethodEventData& event);
};

}  // namespace tellwick::editor

/*
 * Applies a chosen suggestion to the text, refusing any range that does not fit.
 */
#include "features/scratchpad/domain/scratchpad_autocomplete_suggestion.h"

namespace tellwick::scratchpad {

namespace {

// The first and last positions cannot split a pair, and the bounds test also keeps both index
// reads inside the text.
bool splitsPair(const QString& text, int at) {
  return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

}  // namespace

QString ScratchpadAutocompleteSuggestion::applyTo(const QString& text) const {
  if (replaceStart < 0 || replaceEnd < replaceStart || replaceEnd > text.size()) return text;
  if (splitsPair(text, replaceStart) || splitsPair(text, replaceEnd)) return text;
  QString result = text;
  result.replace(replaceStart, replaceEnd - replaceStart, insertText);
  return result;
}

}  // namespace tellwick::scratchpad

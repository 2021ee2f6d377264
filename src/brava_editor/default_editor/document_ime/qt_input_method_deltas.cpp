#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"

#include <algorithm>

namespace tellwick::editor {

namespace {

// Never between the halves of a surrogate pair: moves back to the pair's start.
int imePairStart(const QString& text, int offset) {
  if (offset > 0 && offset < text.size() && text.at(offset).isLowSurrogate() && text.at(offset - 1).isHighSurrogate()) {
    return offset - 1;
  }
  return offset;
}

}  // namespace

std::vector<InputMethodEventData::Format> QtInputMethodDeltas::clampedFormats(const InputMethodEventData& event) {
  std::vector<InputMethodEventData::Format> out;
  const int size = static_cast<int>(event.preeditString.size());
  for (const auto& f : event.formats) {
    const int start = std::clamp(f.start, 0, size);
    const int end = std::clamp(f.start + std::max(f.length, 0), start, size);
    if (end > start) out.push_back({start, end - start, f.converting});
  }
  return out;
}

std::optional<std::pair<int, int>> InputMethodEventData::convertingClause() const {
  int from = static_cast<int>(preeditString.size());
  int to = 0;
  for (const Format& f : formats) {
    if (!f.converting || f.length <= 0) continue;
    from = std::min(from, f.start);
    to = std::max(to, f.start + f.length);
  }
  if (to <= from) return std::nullopt;
  return std::pair(from, to - from);
}

ImeDeltas QtInputMethodDeltas::deltasFor(const ImeValue& current, int prefixLength, const InputMethodEventData& event) {
  const QString& oldText = current.text;
  const int size = static_cast<int>(oldText.size());
  const int prefix = std::clamp(prefixLength, 0, size);
  // What the commit and the new preedit take the place of: the open preedit,
  // else the selection. An event that brings no text (some input methods
  // send one on focus-in or reset) replaces nothing: the selection stays.
  const bool replacesSpan = current.composing.isValid() || !event.commitString.isEmpty() ||
                            !event.preeditString.isEmpty() || event.replacementStart != 0 ||
                            event.replacementLength != 0;
  int spanStart = current.composing.isValid() ? current.composing.start : current.selection.start();
  int spanEnd = current.composing.isValid() ? current.composing.end : current.selection.end();
  if (!replacesSpan) spanStart = spanEnd = current.selection.extentOffset;
  if (spanStart < 0 || spanEnd < 0) spanStart = spanEnd = size;
  spanStart = std::clamp(std::min(spanStart, spanEnd), prefix, size);
  spanEnd = std::clamp(std::max(spanEnd, spanStart), spanStart, size);

  QString committed = oldText;
  committed.remove(spanStart, spanEnd - spanStart);
  const int committedSize = static_cast<int>(committed.size());
  int a = spanStart;
  int b = spanStart;
  if (event.replacementStart != 0 || event.replacementLength != 0) {
    a = imePairStart(committed, std::clamp(spanStart + event.replacementStart, prefix, committedSize));
    b = imePairStart(committed, std::clamp(a + std::max(event.replacementLength, 0), a, committedSize));
  }
  QString newText = committed.left(a) + event.commitString + committed.mid(b);
  const int insertAt = a + static_cast<int>(event.commitString.size());
  newText.insert(insertAt, event.preeditString);
  const int preedit = static_cast<int>(event.preeditString.size());
  const int newSize = static_cast<int>(newText.size());

  const ImeRange composing = preedit > 0 ? ImeRange{insertAt, insertAt + preedit} : ImeRange::empty();
  ImeSelection selection = ImeSelection::collapsed(insertAt + preedit);
  if (!replacesSpan && current.selection.isValid() && current.selection.end() <= size) selection = current.selection;
  if (event.selection) {
    // Absolute in the text the platform sees: no prefix, no preedit.
    const auto toIme = [&](int x) {
      x = std::clamp(prefix + x, prefix, newSize - preedit);
      return x > insertAt ? x + preedit : x;
    };
    const int start = toIme(event.selection->first);
    const int end = toIme(event.selection->first + event.selection->second);
    selection = ImeSelection{start, end, start <= end ? TextAffinity::downstream : TextAffinity::upstream};
  } else if (event.cursor && preedit > 0) {
    selection = ImeSelection::collapsed(insertAt + std::clamp(*event.cursor, 0, preedit));
  }

  ImeDeltas deltas;
  if (newText != oldText) {
    // The smallest replaced stretch, its ends kept off surrogate halves.
    // Both texts begin with the old text's part before the span and the
    // commit's start, so the scan starts there (a letter at a long
    // paragraph's end compares nothing before it).
    const int shorter = std::min(size, newSize);
    int head = std::clamp(std::min(a, spanStart), 0, shorter);
    while (head < shorter && oldText.at(head) == newText.at(head)) ++head;
    head = std::min(imePairStart(oldText, head), imePairStart(newText, head));
    int tail = 0;
    while (tail < shorter - head && oldText.at(size - 1 - tail) == newText.at(newSize - 1 - tail)) ++tail;
    int oldEnd = size - tail;
    int newEnd = newSize - tail;
    while ((oldEnd < size && oldText.at(oldEnd).isLowSurrogate()) || (newEnd < newSize && newText.at(newEnd).isLowSurrogate())) {
      ++oldEnd;
      ++newEnd;
    }
    const ImeRange range{head, oldEnd};
    const QString with = newText.mid(head, newEnd - head);
    if (range.isCollapsed()) {
      deltas.push_back(ImeDelta::insertion(oldText, head, with, selection, composing));
    } else if (with.isEmpty()) {
      deltas.push_back(ImeDelta::deletion(oldText, range, selection, composing));
    } else {
      deltas.push_back(ImeDelta::replacement(oldText, range, with, selection, composing));
    }
  }
  deltas.push_back(ImeDelta::nonTextUpdate(newText, selection, composing));
  return deltas;
}

}  // namespace tellwick::editor

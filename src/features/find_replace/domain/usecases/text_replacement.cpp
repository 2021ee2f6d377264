/*
 * Rebuilds a text around one replaced stretch: characters, placeholders and spans are carried over
 * by the same shift, then joined in a new SpannedText, leaving the input as it was. Several
 * matches are handled by feeding each result into the next replacement.
 */
#include "features/find_replace/domain/usecases/text_replacement.h"

#include <algorithm>

namespace tellwick::find_replace {

SpannedText replaceTextRange(const SpannedText& text, int start, int end, const QString& replacement) {
  const int length = text.length();
  start = std::clamp(start, 0, length);
  // Clamped against the new start, so a reversed range such as 7..4 becomes the empty 7..7 and the
  // replacement is just inserted.
  end = std::clamp(end, start, length);
  const int added = static_cast<int>(replacement.size());
  const int shift = added - (end - start);

  const QString& units = text.textWithPlaceholders();
  PlaceholderMap placeholders;
  for (const auto& [offset, placeholder] : text.placeholders()) {
    if (offset < start) {
      placeholders.emplace(offset, placeholder);
    } else if (offset >= end) {
      placeholders.emplace(offset + shift, placeholder);
    }
  }
  // The characters without placeholders, as the constructor takes them.
  QString plain;
  plain.reserve(units.size() + shift);
  auto appendPlain = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      if (!text.isPlaceholderAt(i)) plain += units.at(i);
    }
  };
  appendPlain(0, start);
  plain += replacement;
  appendPlain(end, length);

  SpanSet spans;
  const int newLength = length + shift;
  for (const SpanRun& span : text.spans().spans()) {
    int newStart = 0;
    int newEnd = 0;
    if (span.end < start) {
      newStart = span.start;
      newEnd = span.end;
    } else if (span.start >= end) {
      newStart = span.start + shift;
      newEnd = span.end + shift;
    } else if (span.start >= start && span.end < end) {
      continue;  // wholly inside the replaced characters
    } else {
      // Span ends are inclusive. With 5..9 replaced by two characters the shift is -3, so a span
      // 7..12 becomes 5..9: its start would land on 4 and is held at 5.
      newStart = span.start < start ? span.start : std::max(span.start + shift, start);
      newEnd = span.end >= end ? span.end + shift : std::min(span.end, start + added - 1);
    }
    if (newStart < 0 || newEnd >= newLength || newEnd < newStart) continue;
    spans.addAttribution(span.attribution, newStart, newEnd);
  }
  return SpannedText(plain, std::move(spans), placeholders);
}

SpannedText replaceTextMatches(const SpannedText& text, const std::vector<TextMatch>& matches,
                               const QString& replacement) {
  SpannedText out = text;
  // Going backwards keeps the offsets of earlier matches valid, since a replacement moves only
  // what follows it. The list has to run left to right without overlaps.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    out = replaceTextRange(out, it->start, it->start + it->length, replacement);
  }
  return out;
}

}  // namespace tellwick::find_replace

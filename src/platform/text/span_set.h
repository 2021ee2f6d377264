#pragma once

// The attribution spans of a text. Offsets are UTF-16 offsets of the text
// (an inline placeholder counts as one unit); span ends are inclusive.
//
// The set is kept in one canonical form, so equal texts compare equal: spans
// are ordered by start and end, and spans whose attributions can merge never
// overlap or touch (they are joined into one).

#include "platform/text/text_attribution.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tellwick {

// An inclusive range of character offsets.
struct CharRange {
  int start = -1;
  int end = -1;

  friend bool operator==(const CharRange&, const CharRange&) = default;
  QString toString() const;
};

// One attribution over one inclusive range.
struct SpanRun {
  AttributionPtr attribution;
  int start = 0;
  int end = 0;

  bool contains(int offset) const { return start <= offset && offset <= end; }
  friend bool operator==(const SpanRun& a, const SpanRun& b);
};

// A stretch of text over which the set of attributions does not change.
struct MergedSpanRun {
  int start = 0;
  int end = 0;
  AttributionSet attributions;

  friend bool operator==(const MergedSpanRun&, const MergedSpanRun&) = default;
};

struct SpanMark {
  enum class Type { start, end };
  AttributionPtr attribution;
  int offset = 0;
  Type markType = Type::start;
};

// Two overlapping spans of one id whose attributions cannot merge, added
// without asking to overwrite.
class IncompatibleOverlappingAttributions : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class SpanSet {
 public:
  SpanSet() = default;
  // Spans may come in any order and shape; they are brought into canonical form.
  explicit SpanSet(std::vector<SpanRun> spans);
  // The same canonical set built in one sort, for readers of many spans: the
  // caller keeps out overlapping spans of one id that cannot merge (the
  // constructor above lets the later one overwrite).
  static SpanSet fromNonConflicting(std::vector<SpanRun> spans);

  // Adds `attribution` over start..end (inclusive), joining touching or
  // overlapping spans it can merge with. A span of the same id that cannot
  // merge and overlaps the range is cut back to its parts outside the range
  // when `overwriteConflictingSpans`, else the add fails.
  void addAttribution(const AttributionPtr& attribution, int start, int end, bool overwriteConflictingSpans = false);
  // Removes `attribution` from start..end; the parts of its spans outside stay.
  void removeAttribution(const TextAttribution& attribution, int start, int end);

  bool hasAttributionAt(int offset, const TextAttribution& attribution) const;
  AttributionSet getAllAttributionsAt(int offset) const;
  // Spans whose attribution passes `filter` and that overlap start..end,
  // clipped to the range when `resizeToRange`.
  std::vector<SpanRun> getAttributionSpansInRange(const std::function<bool(const TextAttribution&)>& filter,
                                                  int start, int end, bool resizeToRange = false) const;
  // The range around `offset` over which every attribution of the set
  // applies; none when one of them is absent at the offset or the set is empty.
  std::optional<CharRange> getAttributedRange(const AttributionSet& attributions, int offset) const;
  // Runs of attribution sets over 0..contentLength-1, unattributed stretches included.
  std::vector<MergedSpanRun> collapseSpans(int contentLength) const;

  const std::vector<SpanRun>& spans() const { return spans_; }
  std::vector<SpanMark> marks() const;
  bool isEmpty() const { return spans_.empty(); }

  // Text edits: `length` new characters at `offset` (spans across the offset
  // are split, so nothing grows over the new characters); removal of the
  // characters start..end-1; the spans of start..end-1 moved to offset 0.
  void insertGap(int offset, int length);
  void removeRegion(int start, int end);
  SpanSet copyRange(int start, int end) const;
  // Adds every span of `other` moved by `delta`, merging where it can.
  void addShifted(const SpanSet& other, int delta);

  friend bool operator==(const SpanSet& a, const SpanSet& b);
  std::size_t hash() const;
  QString toString() const;

 private:
  void sortSpans();
  void joinMergeable();

  std::vector<SpanRun> spans_;
};

}  // namespace tellwick

/*
 * Keeps text attributions as spans over character offsets, both ends inclusive, and answers what
 * applies where. The edits that add, remove or shift spans build a new list, swap it in and sort
 * it by start, then end; the lookups at an offset rely on that order to stop early. Adding joins
 * spans that touch and can merge, and cuts or refuses spans with the same id that cannot. Regions
 * passed to removeRegion and copyRange exclude their end, unlike the spans themselves.
 */
#include "platform/text/span_set.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tellwick {

namespace {

// Asks both ways, since one side's consent is enough and canMergeWith need not be symmetric.
bool spanSetCanMerge(const TextAttribution& a, const TextAttribution& b) {
  return a.canMergeWith(b) || b.canMergeWith(a);
}

// True for neighbours as well as overlaps: [0, 4] and [5, 9] touch, as no character lies between
// them.
bool spanSetTouches(const SpanRun& span, int start, int end) {
  return span.start <= end + 1 && span.end + 1 >= start;
}

}  // namespace

QString CharRange::toString() const {
  return QStringLiteral("[%1, %2]").arg(start).arg(end);
}

// A span without an attribution equals nothing, not even itself.
bool operator==(const SpanRun& a, const SpanRun& b) {
  return a.start == b.start && a.end == b.end && a.attribution && b.attribution &&
         sameAttribution(*a.attribution, *b.attribution);
}

// Spans are added in order and overwrite, so where two conflict the later one wins. Empty
// attributions and reversed ranges are dropped.
SpanSet::SpanSet(std::vector<SpanRun> spans) {
  for (auto& s : spans) {
    if (s.attribution && s.start <= s.end) addAttribution(s.attribution, s.start, s.end, true);
  }
}

// The caller must make sure that no two spans conflict, because nothing is checked or cut here.
// Equal attributions must also have equal hashes, or they land in separate groups and stay
// unjoined.
SpanSet SpanSet::fromNonConflicting(std::vector<SpanRun> spans) {
  // Every attribution merges exactly with its equals, so grouping by value
  // and joining within each group gives what adding one by one gives.
  struct ValueHash {
    std::size_t operator()(const TextAttribution* a) const { return a->hash(); }
  };
  struct ValueEqual {
    bool operator()(const TextAttribution* a, const TextAttribution* b) const { return spanSetCanMerge(*a, *b); }
  };
  std::unordered_map<const TextAttribution*, std::vector<SpanRun>, ValueHash, ValueEqual> groups;
  // Remembers the order in which the groups appeared, since the map's own order is unspecified and
  // would show among spans of equal range.
  std::vector<const TextAttribution*> order;
  for (auto& span : spans) {
    if (!span.attribution || span.start > span.end) continue;
    // The key is a bare pointer; it stays valid because the span moved into the group keeps the
    // attribution alive.
    auto [it, added] = groups.try_emplace(span.attribution.get());
    if (added) order.push_back(span.attribution.get());
    it->second.push_back(std::move(span));
  }
  SpanSet out;
  for (const TextAttribution* key : order) {
    auto& group = groups[key];
    std::sort(group.begin(), group.end(), [](const SpanRun& a, const SpanRun& b) { return a.start < b.start; });
    SpanRun current = group.front();
    for (std::size_t i = 1; i < group.size(); ++i) {
      // The + 1 joins neighbours too: [0, 2] and [3, 5] become [0, 5]. max keeps the longer end
      // when one span lies inside the other.
      if (group[i].start <= current.end + 1) {
        current.end = std::max(current.end, group[i].end);
      } else {
        out.spans_.push_back(current);
        current = group[i];
      }
    }
    out.spans_.push_back(current);
  }
  out.sortSpans();
  return out;
}

void SpanSet::sortSpans() {
  std::stable_sort(spans_.begin(), spans_.end(), [](const SpanRun& a, const SpanRun& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
}

// Works in two passes: the first cuts away conflicting spans, the second absorbs those the new
// span can merge with. spans_ is replaced only at the end, so the throw leaves the set as it was.
void SpanSet::addAttribution(const AttributionPtr& attribution, int start, int end, bool overwriteConflictingSpans) {
  if (!attribution || start > end) return;
  const QString id = attribution->id();
  // Conflicts first, so a refused add changes nothing.
  std::vector<SpanRun> kept;
  kept.reserve(spans_.size() + 1);
  for (const auto& span : spans_) {
    const bool overlaps = span.start <= end && span.end >= start;
    if (overlaps && span.attribution->id() == id && !spanSetCanMerge(*attribution, *span.attribution)) {
      if (!overwriteConflictingSpans) {
        throw IncompatibleOverlappingAttributions(
            QStringLiteral("%1 overlaps %2 over %3..%4")
                .arg(attribution->toString(), span.attribution->toString())
                .arg(start)
                .arg(end)
                .toStdString());
      }
      // Only the overlapped part gives way: adding over [3, 5] inside a conflicting [0, 9] leaves
      // [0, 2] and [6, 9].
      if (span.start < start) kept.push_back({span.attribution, span.start, start - 1});
      if (span.end > end) kept.push_back({span.attribution, end + 1, span.end});
      continue;
    }
    kept.push_back(span);
  }
  // Canonical spans of one mergeable attribution never touch each other, so
  // one pass finds every span the new one joins.
  int newStart = start;
  int newEnd = end;
  std::vector<SpanRun> result;
  result.reserve(kept.size() + 1);
  for (auto& span : kept) {
    // With [0, 4] and [6, 9] of a mergeable attribution, adding [5, 5] absorbs both and stores [0,
    // 9]. The result carries the new attribution object.
    if (spanSetTouches(span, start, end) && spanSetCanMerge(*attribution, *span.attribution)) {
      newStart = std::min(newStart, span.start);
      newEnd = std::max(newEnd, span.end);
      continue;
    }
    result.push_back(std::move(span));
  }
  result.push_back({attribution, newStart, newEnd});
  spans_ = std::move(result);
  sortSpans();
}

// Compares with sameAttribution, not by id or mergeability, so a different attribution with the
// same id stays. A range inside a span splits it in two.
void SpanSet::removeAttribution(const TextAttribution& attribution, int start, int end) {
  if (start > end) return;
  std::vector<SpanRun> result;
  result.reserve(spans_.size() + 1);
  for (const auto& span : spans_) {
    const bool overlaps = span.start <= end && span.end >= start;
    if (!overlaps || !sameAttribution(*span.attribution, attribution)) {
      result.push_back(span);
      continue;
    }
    if (span.start < start) result.push_back({span.attribution, span.start, start - 1});
    if (span.end > end) result.push_back({span.attribution, end + 1, span.end});
  }
  spans_ = std::move(result);
  sortSpans();
}

bool SpanSet::hasAttributionAt(int offset, const TextAttribution& attribution) const {
  for (const auto& span : spans_) {
    // Spans are sorted by start, so no later one can reach back to this offset.
    if (span.start > offset) break;
    if (span.contains(offset) && sameAttribution(*span.attribution, attribution)) return true;
  }
  return false;
}

AttributionSet SpanSet::getAllAttributionsAt(int offset) const {
  AttributionSet result;
  for (const auto& span : spans_) {
    if (span.start > offset) break;
    if (span.contains(offset)) result.insert(span.attribution);
  }
  return result;
}

// Both ends of the range are inclusive, and an empty filter accepts every span. Without
// resizeToRange a span that only partly overlaps is returned at its full length.
std::vector<SpanRun> SpanSet::getAttributionSpansInRange(const std::function<bool(const TextAttribution&)>& filter,
                                                         int start, int end, bool resizeToRange) const {
  std::vector<SpanRun> result;
  for (const auto& span : spans_) {
    if (span.start > end || span.end < start) continue;
    if (filter && !filter(*span.attribution)) continue;
    SpanRun run = span;
    if (resizeToRange) {
      run.start = std::max(run.start, start);
      run.end = std::min(run.end, end);
    }
    result.push_back(std::move(run));
  }
  return result;
}

// Finds the stretch around offset where all the attributions hold together, by intersecting their
// spans. With spans [0, 9] and [4, 12] and offset 5 it gives [4, 9]; if one attribution is absent
// at offset there is no range.
std::optional<CharRange> SpanSet::getAttributedRange(const AttributionSet& attributions, int offset) const {
  if (attributions.isEmpty()) return std::nullopt;
  // The widest possible range, so the first span found sets both ends. The early return above
  // keeps it from leaking out for an empty set.
  CharRange range{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  for (const auto& attribution : attributions) {
    bool found = false;
    for (const auto& span : spans_) {
      if (span.contains(offset) && sameAttribution(*span.attribution, *attribution)) {
        range.start = std::max(range.start, span.start);
        range.end = std::min(range.end, span.end);
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return range;
}

// Splits the content at each point where a span begins or ends. For length 10 and one span [2, 5]
// the cuts are 0, 2, 6 and 10, giving the runs [0, 1], [2, 5] and [6, 9]; runs without
// attributions are included, so the whole content is covered.
std::vector<MergedSpanRun> SpanSet::collapseSpans(int contentLength) const {
  std::vector<MergedSpanRun> runs;
  if (contentLength <= 0) return runs;
  std::vector<int> cuts{0, contentLength};
  for (const auto& span : spans_) {
    if (span.start > 0 && span.start < contentLength) cuts.push_back(span.start);
    if (span.end + 1 > 0 && span.end + 1 < contentLength) cuts.push_back(span.end + 1);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    MergedSpanRun run{cuts[i], cuts[i + 1] - 1, {}};
    for (const auto& span : spans_) {
      // Testing the first character is enough, since no span begins or ends within a run.
      if (span.contains(run.start)) run.attributions.insert(span.attribution);
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<SpanMark> SpanSet::marks() const {
  std::vector<SpanMark> result;
  result.reserve(spans_.size() * 2);
  for (const auto& span : spans_) {
    result.push_back({span.attribution, span.start, SpanMark::Type::start});
    result.push_back({span.attribution, span.end, SpanMark::Type::end});
  }
  std::stable_sort(result.begin(), result.end(), [](const SpanMark& a, const SpanMark& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    // At the same offset starts come before ends, so a span of one character opens before it
    // closes.
    return a.markType == SpanMark::Type::start && b.markType == SpanMark::Type::end;
  });
  return result;
}

// The inserted characters get no attributions, even inside a span: with offset 4 and length 3, [2,
// 6] becomes [2, 3] and [7, 9]. A span starting at offset moves as a whole, and one ending just
// before it does not grow.
void SpanSet::insertGap(int offset, int length) {
  if (length <= 0) return;
  std::vector<SpanRun> result;
  result.reserve(spans_.size() + 1);
  for (const auto& span : spans_) {
    if (span.end < offset) {
      result.push_back(span);
    } else if (span.start >= offset) {
      result.push_back({span.attribution, span.start + length, span.end + length});
    } else {
      result.push_back({span.attribution, span.start, offset - 1});
      result.push_back({span.attribution, offset + length, span.end + length});
    }
  }
  spans_ = std::move(result);
  sortSpans();
}

void SpanSet::removeRegion(int start, int end) {
  const int length = end - start;
  if (length <= 0) return;
  std::vector<SpanRun> result;
  result.reserve(spans_.size());
  for (const auto& span : spans_) {
    // Ends inside the region move to its edges. Removing 4 to 6 (6 excluded) turns [2, 8] into [2,
    // 6] and [3, 4] into [3, 3], while [4, 5] becomes [4, 3] and is dropped by the test below.
    const int s = span.start < start ? span.start : (span.start >= end ? span.start - length : start);
    const int e = span.end < start ? span.end : (span.end >= end ? span.end - length : start - 1);
    if (s <= e) result.push_back({span.attribution, s, e});
  }
  spans_ = std::move(result);
  sortSpans();
  // Closing the region can bring mergeable spans together: [0, 2] and [5, 8] become [0, 2] and [3,
  // 6] once 3 and 4 are gone, and must be one span.
  joinMergeable();
}

SpanSet SpanSet::copyRange(int start, int end) const {
  SpanSet copy;
  if (end <= start) return copy;
  for (const auto& span : spans_) {
    if (span.end < start || span.start >= end) continue;
    // Offsets in the copy count from start; end - 1 turns the excluded end into an inclusive one.
    copy.spans_.push_back({span.attribution, std::max(span.start, start) - start, std::min(span.end, end - 1) - start});
  }
  return copy;
}

// Goes through addAttribution, so incoming spans join mergeable ones here and win over conflicting
// ones.
void SpanSet::addShifted(const SpanSet& other, int delta) {
  for (const auto& span : other.spans_) addAttribution(span.attribution, span.start + delta, span.end + delta, true);
}

void SpanSet::joinMergeable() {
  bool joined = true;
  // Starts over after each join, because the longer span may now touch one already passed. Each
  // join removes a span, so the loop ends.
  while (joined) {
    joined = false;
    for (std::size_t i = 0; i < spans_.size() && !joined; ++i) {
      for (std::size_t j = i + 1; j < spans_.size(); ++j) {
        if (spanSetTouches(spans_[j], spans_[i].start, spans_[i].end) &&
            spanSetCanMerge(*spans_[i].attribution, *spans_[j].attribution)) {
          spans_[i].start = std::min(spans_[i].start, spans_[j].start);
          spans_[i].end = std::max(spans_[i].end, spans_[j].end);
          spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
      }
    }
  }
  sortSpans();
}

bool operator==(const SpanSet& a, const SpanSet& b) {
  if (a.spans_.size() != b.spans_.size()) return false;
  // Canonical order leaves only spans of equal ranges in doubt.
  std::vector<bool> used(b.spans_.size(), false);
  for (const auto& x : a.spans_) {
    bool matched = false;
    // Each span of b may be matched once only, so duplicates must occur equally often on both
    // sides.
    for (std::size_t j = 0; j < b.spans_.size(); ++j) {
      if (!used[j] && b.spans_[j] == x) {
        used[j] = true;
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

std::size_t SpanSet::hash() const {
  std::size_t h = 0;
  for (const auto& span : spans_) {
    // Summed, so the order of spans does not matter, in keeping with operator==.
    h += (span.attribution->hash() ^ (static_cast<std::size_t>(span.start) * 31 + span.end)) * 0x100000001b3ull;
  }
  return h;
}

QString SpanSet::toString() const {
  QStringList parts;
  for (const auto& span : spans_) {
    parts << QStringLiteral("%1 [%2, %3]").arg(span.attribution->toString()).arg(span.start).arg(span.end);
  }
  return QStringLiteral("[SpanSet] - ") + parts.join(QStringLiteral(", "));
}

}  // namespace tellwick

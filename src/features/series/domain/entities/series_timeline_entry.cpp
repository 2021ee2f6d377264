/*
 * Merges the events of several books into one sorted timeline. gatherSeriesTimeline walks the
 * books in the given order, stamps each event with its book's title, index and colour, then sorts
 * the lot through operator<, which rests on compareTo. One failed read gives up the whole result,
 * so a caller gets no partial timeline.
 */
#include "features/series/domain/entities/series_timeline_entry.h"

#include <algorithm>
#include <tuple>

namespace tellwick::series {

namespace {

template <class T>
int seriesTimelineCompare(const T& a, const T& b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

}  // namespace

// The palette wraps: the ninth book has index 8, and 8 % 8 = 0 gives it the first colour again.
std::uint32_t seriesBookColor(std::size_t bookIndex) { return kSeriesBookPalette[bookIndex % kSeriesBookPalette.size()]; }

int SeriesTimelineEntry::compareTo(const SeriesTimelineEntry& other) const {
  const auto key = [](const SeriesTimelineEntry& e) {
    const auto& ev = e.event;
    // Month, day and hour only refine a dated event.
    const auto part = [&](const std::optional<std::int64_t>& v) { return ev.isDated() ? v.value_or(0) : 0; };
    // False sorts before true, which puts undated events first; their date parts are all 0, so the
    // book index decides next. A dated event of 1900 without a month has month 0 and precedes one
    // of 1900 with month 1.
    return std::make_tuple(ev.isDated(), part(ev.year), part(ev.month), part(ev.day), part(ev.hour), e.bookIndex,
                           ev.sortOrder);
  };
  if (const int c = seriesTimelineCompare(key(*this), key(other)); c != 0) return c;
  // std::sort is not stable, so without the id equal keys could change places between runs.
  return seriesTimelineCompare(event.id, other.event.id);
}

std::optional<std::vector<SeriesTimelineEntry>> gatherSeriesTimeline(const std::vector<SeriesBookEntity>& books,
                                                                     const SeriesTimelineSources& sources) {
  std::vector<SeriesTimelineEntry> entries;
  for (std::size_t i = 0; i < books.size(); ++i) {
    const std::string& projectId = books[i].projectId;
    std::optional<std::string> title = sources.projectTitle ? sources.projectTitle(projectId) : std::nullopt;
    std::vector<timeline::TimelineEventEntity> events;
    if (sources.events && !sources.events(projectId, events)) return std::nullopt;
    for (auto& event : events) {
      entries.push_back(SeriesTimelineEntry{.event = std::move(event),
                                            .bookTitle = title ? *title : "Book " + std::to_string(i + 1),
                                            .bookIndex = static_cast<int>(i),
                                            .bookColor = seriesBookColor(i)});
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace tellwick::series

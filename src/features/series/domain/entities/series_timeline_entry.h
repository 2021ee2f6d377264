#pragma once

// One event of the merged timeline of a series: a book's timeline event
// with that book's title, position and colour.
//
// Order (a strict weak order, so every mix of books sorts one way): events
// without a year come first, by book position, then sort order; then dated
// events by year, month, day and hour (a missing part counts as 0), then
// book position, then sort order. Ties fall to the event id.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/series/domain/entities/series_book_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

namespace tellwick::series {

// Opaque RGB colours of the books, by position modulo 8.
inline constexpr std::array<std::uint32_t, 8> kSeriesBookPalette{0x1976D2, 0x388E3C, 0xF57C00, 0x7B1FA2,
                                                                0xD32F2F, 0x0097A7, 0x512DA8, 0xC2185B};
std::uint32_t seriesBookColor(std::size_t bookIndex);

struct SeriesTimelineEntry {
  timeline::TimelineEventEntity event;
  std::string bookTitle;
  int bookIndex = 0;          // the book's 0-based position in the series
  std::uint32_t bookColor = 0;  // 0xRRGGBB

  // Negative, zero or positive as this entry comes before, with or after `other`.
  int compareTo(const SeriesTimelineEntry& other) const;
  friend bool operator<(const SeriesTimelineEntry& a, const SeriesTimelineEntry& b) { return a.compareTo(b) < 0; }
  friend bool operator==(const SeriesTimelineEntry&, const SeriesTimelineEntry&) = default;
};

struct SeriesTimelineSources {
  // A project's title; none when the project does not exist.
  std::function<std::optional<std::string>(const std::string& projectId)> projectTitle;
  // A project's events; false when they could not be read.
  std::function<bool(const std::string& projectId, std::vector<timeline::TimelineEventEntity>& events)> events;
};

// Every event of every book (in book order, hidden books too), sorted. A
// book without a project is titled "Book <position + 1>". None when a read
// failed.
std::optional<std::vector<SeriesTimelineEntry>> gatherSeriesTimeline(const std::vector<SeriesBookEntity>& books,
                                                                     const SeriesTimelineSources& sources);

}  // namespace tellwick::series

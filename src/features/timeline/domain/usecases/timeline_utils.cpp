/*
 * Sorts events into display tracks, gives each track a colour and filters event lists. Grouping
 * asks for the track of each event and collects events under the track's key; the colour map is
 * then built from those tracks and uses the same keys. Ids pass through one normalising step, so
 * blank and "unassigned" ids count as none in grouping, plotline colours and the plotline filter.
 * The functions keep no state between calls and leave the event list they are given unchanged.
 */
#include "features/timeline/domain/usecases/timeline_utils.h"

#include <algorithm>
#include <cctype>

namespace tellwick::timeline {
namespace {

std::string trimmedAscii(const std::string& text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  // The backward search stops at begin, so text made only of spaces gives an empty string instead
  // of running past the start.
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
  return std::string(begin, end);
}

bool equalsIgnoringCase(const std::string& text, std::string_view word) {
  // Only the text is lowered, so word must be given in lower case. The size test comes first and
  // keeps the comparison inside word.
  return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The colour at `opacity` laid over an opaque one.
Argb trackOverlay(Argb top, double opacity, Argb bottom) {
  const auto channel = [&](int shift) {
    const double t = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
    // Adding 0.5 before the cast rounds to the nearest whole number. A top value of 200 at opacity
    // 0.22 over 100 gives 44 + 78 = 122. The alpha of both inputs is ignored and the result is
    // opaque.
    return static_cast<Argb>(std::clamp(t * opacity + b * (1.0 - opacity), 0.0, 255.0) + 0.5) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

template <class T>
bool containsItem(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool anyIn(const std::vector<std::string>& ids, const std::vector<std::string>& wanted) {
  return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return containsItem(wanted, id); });
}

}  // namespace

std::optional<std::string> normalizeEntityId(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  std::string trimmed = trimmedAscii(*id);
  // Both " Unassigned " and a blank text give none, while " p1 " gives p1.
  if (trimmed.empty() || equalsIgnoringCase(trimmed, "unassigned")) return std::nullopt;
  return trimmed;
}

TrackInfo trackInfoForEvent(const TimelineEventEntity& event, TimelineTrackMode mode,
                            const EntityNameLookup& characterName, const EntityNameLookup& plotlineName) {
  if (mode == TimelineTrackMode::byCharacter) {
    // Only the first character counts, so an event with several characters still lands in one
    // track.
    const std::optional<std::string> id =
        event.characterIds.empty() ? std::nullopt : normalizeEntityId(event.characterIds.front());
    if (!id) return {"character:unassigned", "Unassigned", TimelineTrackKind::unassigned, std::nullopt};
    // The prefix keeps a character and a plotline with the same id from sharing a key.
    return {"character:" + *id, characterName(*id).value_or("Unknown Character"), TimelineTrackKind::character, id};
  }
  const std::optional<std::string> id = normalizeEntityId(event.plotlineId);
  if (!id) return {"plotline:unassigned", "Unassigned", TimelineTrackKind::unassigned, std::nullopt};
  return {"plotline:" + *id, plotlineName(*id).value_or("Unknown Plotline"), TimelineTrackKind::plotline, id};
}

std::vector<TimelineTrackData> groupEventsIntoTracks(const EntityNameLookup& characterName,
                                                     const std::vector<TimelineEventEntity>& events,
                                                     const EntityNameLookup& plotlineName, TimelineTrackMode mode) {
  std::vector<TimelineTrackData> tracks;
  std::unordered_map<std::string, std::size_t> byKey;
  for (const TimelineEventEntity& event : events) {
    TrackInfo info = trackInfoForEvent(event, mode, characterName, plotlineName);
    // The index offered is the place the new track will take, so it must be read before the push
    // below. For a known key nothing is added and the stored index is used.
    auto [found, added] = byKey.try_emplace(info.key, tracks.size());
    if (added) tracks.push_back({std::move(info.key), std::move(info.label), info.kind, std::move(info.entityId), {}});
    tracks[found->second].events.push_back(event);
  }
  // This moves the unassigned track to the end and keeps the others in order of first appearance.
  // It also shifts positions, so the indexes in byKey no longer hold after it.
  std::stable_partition(tracks.begin(), tracks.end(),
                        [](const TimelineTrackData& track) { return track.kind != TimelineTrackKind::unassigned; });
  return tracks;
}

std::vector<Argb> timelineTrackPalette(const TimelineSchemeColors& s) {
  // Optional scheme colours fall back to ones that are always present, so the palette has eight
  // entries for any scheme and the modulo in buildTrackColorMap never divides by zero.
  const Argb tertiary = s.tertiary.value_or(s.secondary);
  return {
      s.primary,
      s.secondary,
      tertiary,
      trackOverlay(s.onPrimaryContainer.value_or(s.onPrimary), 0.22, s.primaryContainer.value_or(s.primary)),
      trackOverlay(s.onSecondaryContainer.value_or(s.onSecondary), 0.22, s.secondaryContainer.value_or(s.secondary)),
      trackOverlay(s.onTertiaryContainer.value_or(s.onTertiary.value_or(s.onSecondary)), 0.22,
                   s.tertiaryContainer.value_or(tertiary)),
      s.inversePrimary.value_or(s.onPrimary),
      trackOverlay(s.primary, 0.3, s.surface),
  };
}

std::unordered_map<std::string, Argb> buildTrackColorMap(const TimelineSchemeColors& scheme,
                                                         const std::unordered_map<std::string, Argb>& plotlineColors,
                                                         const std::vector<TimelineTrackData>& tracks) {
  const std::vector<Argb> palette = timelineTrackPalette(scheme);
  std::unordered_map<std::string, Argb> colors;
  std::size_t next = 0;
  for (const TimelineTrackData& track : tracks) {
    if (track.kind == TimelineTrackKind::unassigned) {
      colors[track.key] = scheme.outline.value_or(scheme.onBackground);
      continue;
    }
    if (track.kind == TimelineTrackKind::plotline) {
      if (const std::optional<std::string> id = normalizeEntityId(track.entityId)) {
        // The id is trimmed before the lookup, so the keys of plotlineColors must be trimmed ids
        // too.
        if (const auto own = plotlineColors.find(*id); own != plotlineColors.end()) {
          colors[track.key] = own->second;
          continue;
        }
      }
    }
    // The counter moves only when a palette colour is used. If the second of three tracks has its
    // own colour, the first gets entry 0 and the third entry 1. The ninth track to need the
    // palette starts again at entry 0.
    colors[track.key] = palette[next++ % palette.size()];
  }
  return colors;
}

bool TimelineFilterCriteria::isEmpty() const {
  // The required flag is tested for presence, so asking for events that are not required is a
  // filter as well.
  return characterIds.empty() && locationIds.empty() && plotlineIds.empty() && !yearFrom && !yearTo && !isRequired;
}

TimelineFilterCriteria TimelineFilterCriteria::copyWith(std::optional<std::vector<std::string>> newCharacterIds,
                                                        std::optional<std::vector<std::string>> newLocationIds,
                                                        std::optional<std::vector<std::string>> newPlotlineIds,
                                                        std::function<std::optional<std::int64_t>()> newYearFrom,
                                                        std::function<std::optional<std::int64_t>()> newYearTo,
                                                        std::function<std::optional<bool>()> newIsRequired) const {
  TimelineFilterCriteria copy = *this;
  if (newCharacterIds) copy.characterIds = std::move(*newCharacterIds);
  if (newLocationIds) copy.locationIds = std::move(*newLocationIds);
  if (newPlotlineIds) copy.plotlineIds = std::move(*newPlotlineIds);
  // An empty function keeps the old bound, while a function that returns none removes it. The
  // other year bound and the required flag work the same way.
  if (newYearFrom) copy.yearFrom = newYearFrom();
  if (newYearTo) copy.yearTo = newYearTo();
  if (newIsRequired) copy.isRequired = newIsRequired();
  return copy;
}

TimelineEventList applyTimelineFilters(const TimelineEventList& events, const TimelineFilterCriteria& c) {
  // With nothing to filter, the caller gets the same shared list back, not a copy; a null list
  // stays null.
  if (c.isEmpty() || !events) return events;
  auto kept = std::make_shared<std::vector<TimelineEventEntity>>();
  for (const TimelineEventEntity& event : *events) {
    // One shared id is enough within a criterion, but an event must pass every criterion that is
    // set.
    if (!c.characterIds.empty() && !anyIn(event.characterIds, c.characterIds)) continue;
    if (!c.locationIds.empty() && !anyIn(event.locationIds, c.locationIds)) continue;
    if (!c.plotlineIds.empty()) {
      const std::optional<std::string> plotline = normalizeEntityId(event.plotlineId);
      if (!plotline || !containsItem(c.plotlineIds, *plotline)) continue;
    }
    // Both bounds are inclusive: 100 to 200 keeps the years 100 and 200 and drops 99. An event
    // without a year passes either bound.
    if (c.yearFrom && event.year && *event.year < *c.yearFrom) continue;
    if (c.yearTo && event.year && *event.year > *c.yearTo) continue;
    if (c.isRequired && event.isRequired != *c.isRequired) continue;
    kept->push_back(event);
  }
  return kept;
}

}  // namespace tellwick::timeline

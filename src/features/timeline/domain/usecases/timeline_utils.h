#pragma once

// The pure rules behind the timeline's views: cleaning entity ids, putting
// events on tracks by plotline or character, giving tracks their colours, and
// filtering events. Colours are 0xAARRGGBB values; the views turn them into
// QColor and hand in the theme's roles (a missing role is none).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "features/timeline/domain/models/timeline_view_mode.h"

namespace tellwick::timeline {

using Argb = std::uint32_t;

// None for none, blank text and "unassigned" in any letter case; else trimmed.
std::optional<std::string> normalizeEntityId(const std::optional<std::string>& id);

enum class TimelineTrackKind { plotline, character, unassigned };

struct TrackInfo {
  std::string key;  // "plotline:<id>", "character:<id>" or "<mode>:unassigned"
  std::string label;
  TimelineTrackKind kind = TimelineTrackKind::unassigned;
  std::optional<std::string> entityId;

  friend bool operator==(const TrackInfo&, const TrackInfo&) = default;
};

struct TimelineTrackData {
  std::string key;
  std::string label;
  TimelineTrackKind kind = TimelineTrackKind::unassigned;
  std::optional<std::string> entityId;
  std::vector<TimelineEventEntity> events;  // in the order they were grouped
};

// An entity's name by id, or none when no entity has it.
using EntityNameLookup = std::function<std::optional<std::string>(const std::string& id)>;

TrackInfo trackInfoForEvent(const TimelineEventEntity& event, TimelineTrackMode mode,
                            const EntityNameLookup& characterName, const EntityNameLookup& plotlineName);

// Tracks in the order their keys first appear, the unassigned track last.
std::vector<TimelineTrackData> groupEventsIntoTracks(const EntityNameLookup& characterName,
                                                     const std::vector<TimelineEventEntity>& events,
                                                     const EntityNameLookup& plotlineName, TimelineTrackMode mode);

// The theme roles the track colours are made of.
struct TimelineSchemeColors {
  Argb primary = 0xFF000000;
  Argb secondary = 0xFF000000;
  Argb surface = 0xFFFFFFFF;
  Argb onPrimary = 0xFFFFFFFF;
  Argb onSecondary = 0xFFFFFFFF;
  Argb onBackground = 0xFF000000;
  std::optional<Argb> tertiary;
  std::optional<Argb> primaryContainer;
  std::optional<Argb> onPrimaryContainer;
  std::optional<Argb> secondaryContainer;
  std::optional<Argb> onSecondaryContainer;
  std::optional<Argb> tertiaryContainer;
  std::optional<Argb> onTertiaryContainer;
  std::optional<Argb> onTertiary;
  std::optional<Argb> inversePrimary;
  std::optional<Argb> outline;
};

// The eight colours tracks take in turn.
std::vector<Argb> timelineTrackPalette(const TimelineSchemeColors& scheme);

// A plotline track with a colour of its own takes it, the unassigned track the
// outline; every other track the next palette colour, repeating after eight.
std::unordered_map<std::string, Argb> buildTrackColorMap(const TimelineSchemeColors& scheme,
                                                         const std::unordered_map<std::string, Argb>& plotlineColors,
                                                         const std::vector<TimelineTrackData>& tracks);

struct TimelineFilterCriteria {
  std::vector<std::string> characterIds;
  std::vector<std::string> locationIds;
  std::vector<std::string> plotlineIds;
  std::optional<std::int64_t> yearFrom;
  std::optional<std::int64_t> yearTo;
  std::optional<bool> isRequired;  // none: required and optional events

  bool isEmpty() const;
  bool isNotEmpty() const { return !isEmpty(); }

  // A list given replaces; a producer gives the new value, which may be none.
  TimelineFilterCriteria copyWith(std::optional<std::vector<std::string>> characterIds = std::nullopt,
                                  std::optional<std::vector<std::string>> locationIds = std::nullopt,
                                  std::optional<std::vector<std::string>> plotlineIds = std::nullopt,
                                  std::function<std::optional<std::int64_t>()> yearFrom = {},
                                  std::function<std::optional<std::int64_t>()> yearTo = {},
                                  std::function<std::optional<bool>()> isRequired = {}) const;

  friend bool operator==(const TimelineFilterCriteria&, const TimelineFilterCriteria&) = default;
};

using TimelineEventList = std::shared_ptr<const std::vector<TimelineEventEntity>>;

// Empty criteria give the very list back; otherwise a new list of the events
// that pass every set criterion, in their order. Undated events pass any year
// bounds; only the event's plotline id is normalised.
TimelineEventList applyTimelineFilters(const TimelineEventList& events, const TimelineFilterCriteria& criteria);

// One choice of the filter panel.
struct FilterOption {
  std::string id;
  std::string label;

  friend bool operator==(const FilterOption&, const FilterOption&) = default;
};

}  // namespace tellwick::timeline

/*
 * Checks how timeline events are cleaned, grouped into tracks, coloured and filtered. The events
 * are built in memory by small helpers, so no database takes part. The id cleaning of the first
 * test shows again in the later ones: an event stored with " p1 " must land on the track of "p1"
 * and pass a filter for it. Tracks carry a key such as "plotline:p2", and the colour map is read
 * back by that same key. Expected lists are compared in order, so the order of tracks and events
 * is part of what is checked.
 */
#include "features/timeline/domain/usecases/timeline_utils.h"

#include <gmock/gmock.h>

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;

// Fields not given here keep the entity's defaults; a test that needs a year, a location or the
// required flag sets it on the returned event.
TimelineEventEntity eventOn(std::string id, std::optional<std::string> plotline, std::vector<std::string> characters = {}) {
  TimelineEventEntity e;
  e.id = std::move(id);
  e.plotlineId = std::move(plotline);
  e.characterIds = std::move(characters);
  return e;
}

// Serves as both name lookups. It knows just p1 and c1, so other ids such as p2 and c2 have no
// name and bring out the "Unknown" labels.
std::optional<std::string> named(const std::string& id) {
  if (id == "p1") return "Main plot";
  if (id == "c1") return "Mara";
  return std::nullopt;
}

std::vector<std::string> eventIds(const std::vector<TimelineEventEntity>& events) {
  std::vector<std::string> ids;
  for (const auto& e : events) ids.push_back(e.id);
  return ids;
}

TEST(TimelineUtils, NormalizeEntityId) {
  struct Case {
    std::optional<std::string> input;
    std::optional<std::string> expected;
  } cases[] = {{std::nullopt, std::nullopt}, {"", std::nullopt},        {"   ", std::nullopt},
               {"unassigned", std::nullopt}, {"  UNASSIGNED ", std::nullopt}, {" p1 ", "p1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.value_or("<none>"));
    EXPECT_EQ(normalizeEntityId(c.input), c.expected);
  }
}

TEST(TimelineUtils, Tracks) {
  const std::vector<TimelineEventEntity> events = {eventOn("E1", "p2"), eventOn("E2", std::nullopt),
                                                   eventOn("E3", " p1 "), eventOn("E4", "p2")};
  // Tracks follow the first appearance of their plotline: p2 from E1, then p1 from E3. E2 is
  // second in the list, yet its unassigned track comes last.
  const auto byPlotline = groupEventsIntoTracks(named, events, named, TimelineTrackMode::byPlotline);
  ASSERT_EQ(byPlotline.size(), 3u);
  EXPECT_EQ(byPlotline[0].key, "plotline:p2");
  EXPECT_EQ(byPlotline[0].label, "Unknown Plotline");
  EXPECT_THAT(eventIds(byPlotline[0].events), ElementsAre("E1", "E4"));
  // E3 holds " p1 ", but `named` answers to the trimmed "p1", so the lookup must get the cleaned
  // id.
  EXPECT_EQ(byPlotline[1].label, "Main plot");
  EXPECT_THAT(eventIds(byPlotline[1].events), ElementsAre("E3"));
  EXPECT_EQ(byPlotline[2].key, "plotline:unassigned");
  EXPECT_EQ(byPlotline[2].label, "Unassigned");

  const std::vector<TimelineEventEntity> cast = {eventOn("A", std::nullopt, {"c2", "c1"}),
                                                 eventOn("B", std::nullopt, {"Unassigned", "c1"}),
                                                 eventOn("C", std::nullopt, {"c1"})};
  // A names c2 before c1, which fixes the order of those tracks. B lists "Unassigned" beside c1,
  // and that one id is enough to put it on the unassigned track; C has just c1 and stays off it.
  const auto byCharacter = groupEventsIntoTracks(named, cast, named, TimelineTrackMode::byCharacter);
  ASSERT_EQ(byCharacter.size(), 3u);
  EXPECT_EQ(byCharacter[0].key, "character:c2");
  EXPECT_EQ(byCharacter[0].label, "Unknown Character");
  EXPECT_EQ(byCharacter[1].label, "Mara");
  EXPECT_EQ(byCharacter[2].kind, TimelineTrackKind::unassigned);
  EXPECT_THAT(eventIds(byCharacter[2].events), ElementsAre("B"));
}

TEST(TimelineUtils, TrackColours) {
  TimelineSchemeColors scheme;
  scheme.primary = 0xFF112233;
  scheme.secondary = 0xFF445566;
  scheme.surface = 0xFFFFFFFF;
  scheme.outline = 0xFF777777;
  // The last entry is a blend rounded to the nearest value: green gives 0x22 * 0.3 + 0xFF * 0.7 =
  // 188.7, stored as 189, which is 0xBD.
  const std::vector<Argb> palette = timelineTrackPalette(scheme);
  ASSERT_EQ(palette.size(), 8u);
  EXPECT_EQ(palette[2], scheme.secondary);  // no tertiary role
  // Primary at 0.3 over white: 0x11 * 0.3 + 0xFF * 0.7 = 0xB8.
  EXPECT_EQ(palette[7], 0xFFB8BDC2u);

  const auto track = [](std::string key, TimelineTrackKind kind, std::optional<std::string> id) {
    return TimelineTrackData{std::move(key), "", kind, std::move(id), {}};
  };
  std::vector<TimelineTrackData> tracks = {track("plotline:p1", TimelineTrackKind::plotline, "p1"),
                                           track("character:c1", TimelineTrackKind::character, "c1"),
                                           track("plotline:p2", TimelineTrackKind::plotline, "p2"),
                                           track("plotline:unassigned", TimelineTrackKind::unassigned, std::nullopt)};
  // The given colours are keyed by plotline id, the result by track key. The colour set for p1
  // uses up no palette slot, so c1 still gets entry 0 and p2 entry 1.
  auto colors = buildTrackColorMap(scheme, {{"p1", 0xFFABCDEF}}, tracks);
  EXPECT_EQ(colors["plotline:p1"], 0xFFABCDEFu);
  EXPECT_EQ(colors["character:c1"], palette[0]);
  EXPECT_EQ(colors["plotline:p2"], palette[1]);
  EXPECT_EQ(colors["plotline:unassigned"], 0xFF777777u);

  std::vector<TimelineTrackData> nine;
  // Nine tracks share eight palette entries, so index 8 wraps round to 8 % 8 = 0.
  for (int i = 0; i < 9; ++i) nine.push_back(track("character:" + std::to_string(i), TimelineTrackKind::character, std::to_string(i)));
  colors = buildTrackColorMap(scheme, {}, nine);
  EXPECT_EQ(colors["character:8"], palette[0]);
  EXPECT_EQ(colors["character:7"], palette[7]);
}

TEST(TimelineUtils, Filters) {
  const auto dated = [](std::string id, std::optional<std::int64_t> year, bool required = true) {
    TimelineEventEntity e = eventOn(std::move(id), std::nullopt);
    e.year = year;
    e.isRequired = required;
    return e;
  };
  auto events = std::make_shared<const std::vector<TimelineEventEntity>>(std::vector<TimelineEventEntity>{
      dated("y99", 99), dated("y100", 100), dated("y250", 250, false), dated("undated", std::nullopt)});
  EXPECT_EQ(applyTimelineFilters(events, {}), events);  // the very list

  // An empty argument to copyWith keeps a field, while a function returning null clears it. The
  // lower year bound is inclusive, so y100 stays, and an undated event passes as well.
  const TimelineFilterCriteria from100 = TimelineFilterCriteria{}.copyWith({}, {}, {}, [] { return std::optional<std::int64_t>(100); });
  EXPECT_THAT(eventIds(*applyTimelineFilters(events, from100)), ElementsAre("y100", "y250", "undated"));
  const TimelineFilterCriteria optional = from100.copyWith({}, {}, {}, [] { return std::optional<std::int64_t>(); }, {},
                                                           [] { return std::optional<bool>(false); });
  EXPECT_THAT(eventIds(*applyTimelineFilters(events, optional)), ElementsAre("y250"));
  // The year bound was cleared one step earlier, so clearing the required flag leaves no
  // criterion.
  EXPECT_TRUE(optional.copyWith({}, {}, {}, {}, {}, [] { return std::optional<bool>(); }).isEmpty());

  TimelineEventEntity both = eventOn("both", " p1 ", {"c1", "c3"});
  both.locationIds = {"l1"};
  TimelineEventEntity noPlace = eventOn("no-place", "p1", {"c1"});
  auto cast = std::make_shared<const std::vector<TimelineEventEntity>>(std::vector<TimelineEventEntity>{both, noPlace});
  TimelineFilterCriteria people;
  // Both criteria have to hold: the two events share c1, but no-place lacks l1. One matching
  // character is enough, so the extra c3 does no harm.
  people.characterIds = {"c1"};
  people.locationIds = {"l1"};
  EXPECT_THAT(eventIds(*applyTimelineFilters(cast, people)), ElementsAre("both"));
  TimelineFilterCriteria plot;
  plot.plotlineIds = {"p1"};
  EXPECT_THAT(eventIds(*applyTimelineFilters(cast, plot)), ElementsAre("both", "no-place"));
}

}  // namespace
}  // namespace tellwick::timeline

#pragma once

namespace tellwick::timeline {

// How the timeline screen shows the events; it starts with tracks.
enum class TimelineViewMode { tracks, list, spreadsheet };

// What a track stands for in the tracks view.
enum class TimelineTrackMode { byPlotline, byCharacter };

}  // namespace tellwick::timeline

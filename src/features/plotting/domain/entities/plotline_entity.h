#pragma once

// A plotline: one narrative thread of a project, one column of the plot
// grid. The records here are the plotting vocabulary of the whole system
// (the plot grid, the timeline, the assistant's tools).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::plotting {

// In this order; the stored text is the value's name.
enum class PlotlineType { main, subplot, character, thematic, romance, mystery, custom };

std::string plotlineTypeName(PlotlineType type);
// "Main Plot", "Subplot", "Character Arc", "Thematic", "Romance", "Mystery", "Custom".
std::string plotlineTypeLabel(PlotlineType type);
// The value whose name equals the text exactly (case matters); custom for any other text.
PlotlineType plotlineTypeFromString(std::string_view text);

struct PlotlineChanges;

struct PlotlineEntity {
  std::string id{};
  std::string projectId{};
  std::string name{};
  std::string description{};  // "" when unset
  std::string color{};        // the colour text of color_utils
  PlotlineType type = PlotlineType::subplot;
  std::int64_t sortOrder = 0;
  bool isVisible = true;
  DateTime createdAt{};
  DateTime updatedAt{};

  // The given fields replaced; id, project and creation time never change.
  PlotlineEntity copyWith(const PlotlineChanges& changes) const;

  friend bool operator==(const PlotlineEntity&, const PlotlineEntity&) = default;
};

struct PlotlineChanges {
  std::optional<std::string> name{};
  std::optional<std::string> description{};
  std::optional<std::string> color{};
  std::optional<PlotlineType> type{};
  std::optional<std::int64_t> sortOrder{};
  std::optional<bool> isVisible{};
  std::optional<DateTime> updatedAt{};
};

}  // namespace tellwick::plotting

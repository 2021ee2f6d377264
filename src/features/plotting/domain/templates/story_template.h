#pragma once

// A story structure: a named sequence of beats, each at a fraction of the
// story and in one of three acts. The built-in ones are constants.

#include <optional>
#include <string>
#include <vector>

namespace tellwick::plotting {

struct StoryBeat {
  int number = 0;  // 1-based, unique within its template
  std::string name;
  std::string description;
  double position = 0.0;  // 0.0 (start) to 1.0 (end)
  int actNumber = 1;
  std::optional<std::string> tip;

  friend bool operator==(const StoryBeat&, const StoryBeat&) = default;
};

struct StoryTemplate {
  std::string id;  // stored in project and document metadata
  std::string name;
  std::string description;
  std::string category;  // "General", "Romance" or "Mystery/Thriller"
  std::vector<StoryBeat> beats;  // ascending number

  friend bool operator==(const StoryTemplate&, const StoryTemplate&) = default;
};

}  // namespace tellwick::plotting

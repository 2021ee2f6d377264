#pragma once

// Short summaries of a project for the assistant's system prompt, each read
// afresh from the repositories whenever it is asked for and bounded so the
// prompt stays small. A summary never fails: any error gives the empty text.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::locations {
class LocationRepository;
}
namespace tellwick::plotting {
class PlotlineRepository;
class PlotPointRepository;
}  // namespace tellwick::plotting

namespace tellwick::ai {

// The four context keys, in order, with their switch in a new chat.
inline constexpr std::array<std::pair<std::string_view, bool>, 4> kAiContextKeys = {{
    {"characters", true},
    {"locations", false},
    {"plotBeats", false},
    {"previousChapters", false},
}};

inline constexpr std::size_t kPlotContextBudget = 1500;
inline constexpr std::size_t kPlotDescriptionCut = 120;
inline constexpr std::size_t kPlotBeatCut = 100;

class AiContextService {
 public:
  AiContextService(database::AppDatabase* db, std::shared_ptr<characters::CharacterRepository> characters,
                   std::shared_ptr<locations::LocationRepository> locations,
                   std::shared_ptr<plotting::PlotlineRepository> plotlines,
                   std::shared_ptr<plotting::PlotPointRepository> plotPoints);

  // One heading line per plotline ("- **<name>** (<type>)", with its
  // description cut at 120 characters) and a "Key beat" line per key plot
  // point (cut at 100); the 1500-character budget is tested before each line
  // and the text is cut to it at the end. Lengths count characters (UTF-16
  // units), not bytes. No plotlines: the empty text.
  std::string fetchPlotContext(const std::string& projectId) const;

 private:
  database::AppDatabase* db_;
  std::shared_ptr<characters::CharacterRepository> characters_;
  std::shared_ptr<locations::LocationRepository> locations_;
  std::shared_ptr<plotting::PlotlineRepository> plotlines_;
  std::shared_ptr<plotting::PlotPointRepository> plotPoints_;
};

}  // namespace tellwick::ai

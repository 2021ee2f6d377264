#pragma once

// Short summaries of a project for the assistant's system prompt, each read
// afresh from the repositories whenever it is asked for and bounded so the
// prompt stays small. A summary never fails: any error gives the empty text.

#include <memory>
#include <optional>
#include <string>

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

// Budgets and cuts, in UTF-16 units.
inline constexpr std::size_t kCharacterContextBudget = 2000;
inline constexpr std::size_t kCharacterBackstoryCut = 150;
inline constexpr std::size_t kLocationContextBudget = 1500;
inline constexpr std::size_t kLocationDescriptionCut = 120;
inline constexpr std::size_t kPlotContextBudget = 1500;
inline constexpr std::size_t kPlotDescriptionCut = 120;
inline constexpr std::size_t kPlotBeatCut = 100;
inline constexpr std::size_t kChaptersContextBudget = 2000;
inline constexpr std::size_t kChapterTextCut = 200;

class AiContextService {
 public:
  AiContextService(database::AppDatabase* db, std::shared_ptr<characters::CharacterRepository> characters,
                   std::shared_ptr<locations::LocationRepository> locations,
                   std::shared_ptr<plotting::PlotlineRepository> plotlines,
                   std::shared_ptr<plotting::PlotPointRepository> plotPoints);

  // Every text below is written line by line under a budget: the text so
  // far is measured before each item (a character, a location, a chapter)
  // and no further item begins once it has reached the budget; the finished
  // text is then cut to the budget. Long fields are cut before they are
  // written and end in "..." only when cut. Lengths count UTF-16 units, and
  // no cut splits a surrogate pair (it keeps one unit less).

  // "- **<name>** (<role label>)" per character, protagonists first, then
  // antagonists, supporting, minor and mentioned ones, by name within a
  // role; then "  Motivation: ", "  Flaw: ", "  Arc: " and "  Backstory: "
  // (cut at 150) lines for the fields present. Budget 2000.
  std::string fetchCharacterContext(const std::string& projectId) const;
  // "- **<name>** (<type>)" per location by name, then its description
  // (cut at 120) after two blanks and "  Atmosphere: ". Budget 1500.
  std::string fetchLocationContext(const std::string& projectId) const;
  // "- **<title>**" per chapter or scene in binder order (folders, trashed
  // documents and the current one left out), then "  Synopsis: " or else
  // two blanks and the first 200 characters of its Markdown. Budget 2000.
  // Reads only the columns it shows, never the documents' content.
  std::string fetchPreviousChaptersContext(const std::string& projectId,
                                           const std::optional<std::string>& currentDocumentId) const;
  // Characters, locations, plotlines (not plot points) or undeleted
  // chapters and scenes (the current one included) of the project; 0 for
  // any other key and on any failure.
  int getContextCount(const std::string& projectId, const std::string& key) const;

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

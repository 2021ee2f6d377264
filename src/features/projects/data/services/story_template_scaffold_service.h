#pragma once

// Applies a story structure to a project: one folder per act inside the
// "Manuscript" root folder and one "beat" document per beat, each marked in
// its metadata with the template id and its act or beat number, so that a
// second run only fills in what is missing. Rows are inserted one by one
// (no transaction); rows inserted before a failure stay.

#include <optional>
#include <string>

#include "features/plotting/data/services/story_structure_services.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::projects {
class ProjectRepository;
}

namespace tellwick::plotting {

class StoryTemplateScaffoldService : public StoryBeatScaffolder {
 public:
  StoryTemplateScaffoldService(database::AppDatabase& db, projects::ProjectRepository& projects)
      : db_(&db), projects_(&projects) {}

  // The number of rows inserted, act folders and beat documents together.
  Result<int, StoryScaffoldError> scaffoldBeats(const std::string& projectId,
                                                const StoryTemplate& storyTemplate) const override;

 private:
  database::AppDatabase* db_;
  projects::ProjectRepository* projects_;
};

}  // namespace tellwick::plotting

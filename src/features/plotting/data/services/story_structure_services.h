#pragma once

// What the story structure screen needs of its neighbours: a project's
// stored template id (read, watched and written) and the scaffolding of a
// template's act folders and beats. The projects feature implements both,
// which keeps this feature below it.

#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::plotting {

struct StoryTemplate;

struct StoryScaffoldError {
  enum class Kind {
    missingManuscript,  // no "Manuscript" root folder even after the default folders
    database,
  };
  Kind kind = Kind::database;
  // "Could not find or create Manuscript folder for project <id>", or the
  // database error's text.
  std::string message;
  std::optional<database::DatabaseError> databaseError;
};

class ProjectStoryTemplates {
 public:
  virtual ~ProjectStoryTemplates() = default;
  // The project's template id, none for none and for a missing project.
  virtual Result<std::optional<std::string>, database::DatabaseError> getStoryTemplateId(
      const std::string& projectId) = 0;
  // One value for every change of the project.
  virtual Stream<std::optional<std::string>> watchStoryTemplateId(const std::string& projectId) = 0;
  // None clears it.
  virtual Result<void, database::DatabaseError> setStoryTemplate(const std::string& projectId,
                                                                 const std::optional<std::string>& templateId) = 0;
};

class StoryBeatScaffolder {
 public:
  virtual ~StoryBeatScaffolder() = default;
  // The number of rows inserted, act folders and beat documents together;
  // beats that exist already are skipped.
  virtual Result<int, StoryScaffoldError> scaffoldBeats(const std::string& projectId,
                                                        const StoryTemplate& storyTemplate) const = 0;
};

}  // namespace tellwick::plotting

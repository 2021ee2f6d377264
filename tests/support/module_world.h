#pragma once

// A tabletop module's world written into a library through the app's own
// repositories, for the seed tool and the module export benchmark: a cast
// (some with avatar files, one whose file is gone), locations with map
// images, organizations, relationships, timeline events in a default
// calendar, compendium entries of every kind, and chapters at the top of
// the binder whose paragraphs carry the fourteen kinds of tabletop block
// with references to the cast.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::testing {

struct ModuleWorldShape {
  int characters = 6;
  int avatars = 3;         // the first ones get an avatar file
  int avatarBytes = 0;     // 0: a small picture drawn here; else that many bytes of a PNG
  bool oneAvatarDeleted = true;  // the last avatar's file is removed again
  int locations = 3;
  int maps = 2;
  int mapBytes = 0;
  int organizations = 2;
  int relationships = 3;
  int events = 3;
  int entries = 16;        // compendium entries, the kinds in turn
  bool calendar = true;
};

struct ModuleWorld {
  std::vector<std::string> npcModuleIds;  // of the cast, in order
  std::vector<std::string> npcNames;
  QString deletedAvatar;                  // the path whose file is gone, if any
};

// The n-th of the fourteen tabletop blocks, with a reference to `npcModuleId`.
Json moduleBlockNode(int n, const std::string& nodeId, const std::string& npcModuleId, const std::string& npcName);

// A paragraph node whose first `name.size()` characters reference the NPC.
Json moduleParagraph(const std::string& nodeId, const std::string& text, const std::string& npcModuleId = {},
                     const std::string& npcName = {});

// Writes the world into the project; images go into `imageFolder`. The error in words, or none.
std::optional<QString> writeModuleWorld(database::AppDatabase& db, const std::string& projectId,
                                        const ModuleWorldShape& shape, const QString& imageFolder, ModuleWorld& out);

// A chapter at the top of the binder (depth 0, included in compile).
std::optional<QString> writeModuleChapter(database::AppDatabase& db, const std::string& projectId, const std::string& id,
                                          const std::string& title, int sortOrder, const Json& nodes);

}  // namespace tellwick::testing

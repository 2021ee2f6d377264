#pragma once

// What the running plan changed, recorded by the tool handlers so that the
// whole plan can be undone later. Each snapshot holds the state before the
// plan first touched that record.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwick::ai {

// The kinds of records a plan can create and an undo deletes again.
enum class AiCreatedEntityKind {
  relationship,
  timelineEvent,
  plotline,
  plotPoint,
  organization,
  ideaBoard,
  ideaPin,
  tag,
  document,
  tagLink,  // a document's link to a tag, by the link's id
  character,
  location,
};

// "relationship", "timeline_event", "plotline", "plot_point", "organization",
// "idea_board", "idea_pin", "tag", "document", "tag_link", "character",
// "location": the keys of `createdEntityIds`.
std::string_view aiCreatedEntityKindName(AiCreatedEntityKind kind);

// What one plan changed; the session context records into it, and ending
// the session hands it over.
struct AiSessionChanges {
  // Document id to the stored content before the plan's first change of it.
  std::map<std::string, std::string> documentSnapshots{};
  std::vector<std::string> createdBookmarkIds{};
  std::vector<std::string> createdCommentIds{};
  // "<type>:<id>" ("character", "location", "document" ...) to that record's
  // fields before the plan's first change of them, as JSON text.
  std::map<std::string, std::string> entitySnapshots{};
  // Kind name to the ids of the records of that kind the plan created.
  std::map<std::string, std::vector<std::string>> createdEntityIds{};
  std::vector<std::string> actionSummaries{};
};

struct AiToolSessionContext : AiSessionChanges {
  std::optional<std::string> activePlanId{};

  // No plan, nothing recorded.
  void clear() { *this = AiToolSessionContext(); }
  void trackCreatedEntity(AiCreatedEntityKind kind, const std::string& id) {
    createdEntityIds[std::string(aiCreatedEntityKindName(kind))].push_back(id);
  }
};

}  // namespace tellwick::ai

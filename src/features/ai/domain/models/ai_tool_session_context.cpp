/*
 * Names the created kinds by using the enum's value as an index, so the list must keep the order
 * of AiCreatedEntityKind: tagLink, value 9, gives "tag_link".
 */
#include "features/ai/domain/models/ai_tool_session_context.h"

namespace tellwick::ai {

std::string_view aiCreatedEntityKindName(AiCreatedEntityKind kind) {
  static constexpr std::string_view kNames[] = {"relationship", "timeline_event", "plotline", "plot_point",
                                                "organization", "idea_board",     "idea_pin", "tag",
                                                "document",     "tag_link",     "character",      "location"};
  return kNames[static_cast<int>(kind)];
}

}  // namespace tellwick::ai

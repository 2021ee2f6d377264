/*
 * Turns one event link into a JSON object and back, with an empty label left out when writing and
 * an absent one read as empty.
 */
#include "features/timeline/domain/entities/timeline_connection.h"

#include "platform/json/json.h"

namespace tellwick::timeline {

Json TimelineConnection::toJson() const {
  Json json = Json::object();
  json["targetId"] = targetId;
  if (!label.empty()) json["label"] = label;
  return json;
}

std::optional<TimelineConnection> TimelineConnection::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const Json* target = jsonFind(json, "targetId");
  // Without a text target the link leads nowhere, so the whole entry is refused; an empty text is
  // still accepted.
  if (!target || !target->is_string()) return std::nullopt;
  TimelineConnection connection{target->get<std::string>(), {}};
  // A label of another kind is no label: the target still counts.
  if (const Json* label = jsonFind(json, "label"); label && label->is_string()) connection.label = label->get<std::string>();
  return connection;
}

}  // namespace tellwick::timeline

/*
 * Writes tool calls as JSON objects, reads them back, and copies them with a new status or error.
 * Reading checks types first and then maps the names of risk and status to their values; the first
 * problem found is returned as the error. Fields whose keys are missing keep the defaults of a new
 * AiToolCall.
 */
#include "features/ai/domain/models/ai_tool_call.h"

#include "features/ai/domain/models/enum_names.h"

namespace tellwick::ai {

namespace {

// In the order of AiToolCallStatus, whose value is the index: succeeded is 4 and gives
// "succeeded".
constexpr std::string_view kCallStatusNames[] = {"pending", "approved", "rejected", "executing", "succeeded", "failed"};

// The member as a text: none when it is missing, an error when it is not a text.
Result<std::optional<std::string>, std::string> optionalText(const Json& json, const char* key) {
  // A null member is not a text and fails, whereas fromJson treats null "arguments" as missing.
  const Json* member = jsonFind(json, key);
  if (!member) return std::optional<std::string>();
  if (!member->is_string()) return fail(std::string("\"") + key + "\" of a tool call is not a text");
  return std::optional<std::string>(member->get<std::string>());
}

}  // namespace

std::string_view aiToolCallStatusName(AiToolCallStatus status) { return kCallStatusNames[static_cast<int>(status)]; }

std::optional<AiToolCallStatus> aiToolCallStatusFromName(std::string_view name) {
  return enumFromName<AiToolCallStatus>(kCallStatusNames, name);
}

AiToolCall AiToolCall::copyWith(std::optional<AiToolCallStatus> newStatus, std::optional<std::string> newError) const {
  AiToolCall copy = *this;
  if (newStatus) copy.status = *newStatus;
  // An empty text still counts as given and replaces the earlier error.
  if (newError) copy.error = std::move(newError);
  return copy;
}

Json AiToolCall::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["name"] = name;
  json["arguments"] = arguments;
  json["description"] = description;
  json["risk"] = std::string(aiToolRiskName(risk));
  json["status"] = std::string(aiToolCallStatusName(status));
  return json;
}

Result<AiToolCall, std::string> AiToolCall::fromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a tool call is not an object"));
  AiToolCall call;
  const Json* id = jsonFind(json, "id");
  const Json* name = jsonFind(json, "name");
  if (!id || !id->is_string()) return fail(std::string("\"id\" of a tool call is missing or not a text"));
  if (!name || !name->is_string()) return fail(std::string("\"name\" of a tool call is missing or not a text"));
  call.id = id->get<std::string>();
  call.name = name->get<std::string>();
  if (const Json* arguments = jsonFind(json, "arguments"); arguments && !arguments->is_null()) {
    if (!arguments->is_object()) return fail(std::string("\"arguments\" of a tool call is not an object"));
    // Copied, so the call does not depend on `json` afterwards.
    call.arguments = *arguments;
  }
  // All three types are checked before any name is looked up: an unknown risk name together with a
  // status of 5 reports the status, not the risk.
  auto description = optionalText(json, "description");
  if (!description) return fail(description.error());
  auto risk = optionalText(json, "risk");
  if (!risk) return fail(risk.error());
  auto status = optionalText(json, "status");
  if (!status) return fail(status.error());
  call.description = description.value().value_or(std::string());
  if (risk.value()) {
    auto level = aiToolRiskFromName(*risk.value());
    if (!level) return fail(std::string("a tool call has an unknown risk"));
    call.risk = *level;
  }
  // Names must match exactly: "failed" gives the value 5, while "Failed" makes the whole call
  // unreadable.
  if (status.value()) {
    auto state = aiToolCallStatusFromName(*status.value());
    if (!state) return fail(std::string("a tool call has an unknown status"));
    call.status = *state;
  }
  return call;
}

}  // namespace tellwick::ai

/*
 * Converts a chat message to and from JSON, with one table of role names serving both directions.
 * Reading checks the keys in turn and stops at the first failure, returning its text, so a caller
 * gets a complete message or none. Times are written as local and turned back to local on reading.
 */
#include "features/ai/domain/entities/chat_message.h"

#include "features/ai/domain/models/enum_names.h"

namespace tellwick::ai {

namespace {

// Indexed by the enum's value, so the order must follow ChatRole: toolResult is 3 and takes the
// fourth name. Renaming an entry makes JSON already written with the old name read as system.
constexpr std::string_view kRoleNames[] = {"system", "user", "assistant", "toolResult"};

// On success the pointer refers into the given JSON, so it must not outlive it; null means an
// optional key was absent or JSON null. A required key holding null gets past the first check and
// fails as "not a text".
Result<const std::string*, std::string> messageText(const Json& json, const char* key, bool required) {
  const Json* member = jsonFind(json, key);
  if (!member || (!required && member->is_null())) {
    if (required) return fail(std::string("\"") + key + "\" of a chat message is missing");
    return static_cast<const std::string*>(nullptr);
  }
  if (!member->is_string()) return fail(std::string("\"") + key + "\" of a chat message is not a text");
  return &member->get_ref<const std::string&>();
}

}  // namespace

std::string_view chatRoleName(ChatRole role) { return kRoleNames[static_cast<int>(role)]; }

ChatRole chatRoleFromName(std::string_view name) {
  return enumFromName<ChatRole>(kRoleNames, name).value_or(ChatRole::system);
}

Json ChatMessage::toJson() const {
  Json json = Json::object();
  json["role"] = std::string(chatRoleName(role));
  json["content"] = content;
  json["timestamp"] = timestamp.toLocalIso8601();
  // An empty list is left out, so it reads back as no list and the two messages compare unequal.
  if (toolCalls && !toolCalls->empty()) {
    Json calls = Json::array();
    for (const AiToolCall& call : *toolCalls) calls.push_back(call.toJson());
    json["toolCalls"] = std::move(calls);
  }
  if (toolCallId) json["toolCallId"] = *toolCallId;
  if (toolName) json["toolName"] = *toolName;
  if (providerLabel) json["providerLabel"] = *providerLabel;
  return json;
}

Result<ChatMessage, std::string> ChatMessage::fromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a chat message is not an object"));
  auto role = messageText(json, "role", true);
  if (!role) return fail(role.error());
  auto content = messageText(json, "content", true);
  if (!content) return fail(content.error());
  auto stamp = messageText(json, "timestamp", true);
  if (!stamp) return fail(stamp.error());
  const auto time = DateTime::parseIso8601(*stamp.value());
  if (!time) return fail(std::string("\"timestamp\" of a chat message is not a date-time"));
  ChatMessage message;
  message.role = chatRoleFromName(*role.value());
  message.content = *content.value();
  message.timestamp = time->toLocal();
  if (const Json* calls = jsonFind(json, "toolCalls"); calls && !calls->is_null()) {
    if (!calls->is_array()) return fail(std::string("\"toolCalls\" of a chat message is not a list"));
    std::vector<AiToolCall> read;
    // One unreadable call fails the whole message.
    for (const Json& element : *calls) {
      auto call = AiToolCall::fromJson(element);
      if (!call) return fail(call.error());
      read.push_back(std::move(call).value());
    }
    message.toolCalls = std::move(read);
  }
  // Paired by position with the keys below; a new field needs an entry in both and a higher loop
  // bound.
  std::optional<std::string>* optional[] = {&message.toolCallId, &message.toolName, &message.providerLabel};
  const char* keys[] = {"toolCallId", "toolName", "providerLabel"};
  for (int i = 0; i < 3; ++i) {
    auto text = messageText(json, keys[i], false);
    if (!text) return fail(text.error());
    // Tests the pointer, not the text, so an empty string still counts as present.
    if (text.value()) *optional[i] = *text.value();
  }
  return message;
}

}  // namespace tellwick::ai

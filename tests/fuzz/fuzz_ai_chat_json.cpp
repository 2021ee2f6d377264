// The assistant's stored JSON on arbitrary bytes: the older versions'
// conversations ("ai_chat_<projectId>", a list of chat messages) and the
// tool settings. A message or settings object that reads writes JSON that
// reads back to the same value.

#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/models/ai_tool_settings.h"
#include "platform/json/json.h"

using tellwick::Json;
using tellwick::ai::AiToolSettings;
using tellwick::ai::ChatMessage;

namespace {

void checkMessage(const Json& element) {
  auto message = ChatMessage::fromJson(element);
  if (!message) return;
  auto again = ChatMessage::fromJson(tellwick::parseJson(tellwick::dumpJson(message.value().toJson())).value());
  if (!again) std::abort();
  const ChatMessage& a = message.value();
  const ChatMessage& b = again.value();
  const bool sameCalls = (a.toolCalls ? a.toolCalls->size() : 0) == (b.toolCalls ? b.toolCalls->size() : 0);
  if (a.role != b.role || a.content != b.content || !a.timestamp.isSameInstant(b.timestamp) || !sameCalls ||
      a.toolCallId != b.toolCallId || a.toolName != b.toolName || a.providerLabel != b.providerLabel) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Local times read and written in one fixed zone, so none falls into a gap.
  static const bool zoned = [] {
    tellwick::DateTime::setLocalTimeZone(QTimeZone::utc());
    return true;
  }();
  (void)zoned;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = tellwick::parseJson(text);
  if (!json) return 0;
  if (json.value().is_array()) {
    for (const Json& element : json.value()) checkMessage(element);
  } else {
    checkMessage(json.value());
  }
  auto settings = AiToolSettings::fromJson(json.value());
  if (settings) {
    auto again = AiToolSettings::fromJson(tellwick::parseJson(tellwick::dumpJson(settings.value().toJson())).value());
    if (!again || !(again.value() == settings.value())) std::abort();
  }
  return 0;
}

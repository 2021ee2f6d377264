/*
 * Parses stream events, words a service's failures for the writer, and picks the chat turns to
 * send. The three error functions return none when they have nothing to say, so a caller can try
 * one after another: the body's own message, then the texts by status.
 */
#include "features/ai/domain/providers/ai_format.h"

#include <set>

#include "platform/json/json.h"
#include "platform/log/redact.h"

namespace tellwick::ai {

std::optional<Json> sseEventObject(const QString& line) {
  static const QString prefix = QStringLiteral("data: ");
  // The space belongs to the prefix, so "data:{}" gives none. So does the end marker "data:
  // [DONE]", which is not JSON.
  if (!line.startsWith(prefix)) return std::nullopt;
  auto parsed = parseJson(line.mid(prefix.size()));
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  return std::move(parsed).value();
}

std::optional<QString> textMember(const Json* object, std::string_view key) {
  const Json* value = object ? jsonFind(*object, key) : nullptr;
  if (!value || !value->is_string()) return std::nullopt;
  return toQString(value->get_ref<const std::string&>());
}

std::optional<QString> serviceErrorText(const QByteArray* body, const ServiceMessageRules& rules) {
  if (!body || body->isEmpty()) return std::nullopt;
  auto parsed = parseJson(*body);
  // A body that does not parse gives an empty message and so the same none as one without a
  // message.
  const QString message = parsed.ok() ? jsonString(jsonObject(parsed.value(), "error"), "message") : QString();
  if (message.isEmpty()) return std::nullopt;
  // Only the message is lowered, so the words in `rules` must be lower-case to match.
  const QString lower = message.toLower();
  auto mentions = [&lower](const QStringList& words) {
    for (const QString& word : words) {
      if (lower.contains(word)) return true;
    }
    return false;
  };
  // Tested before billing, so a message that fits both counts as a missing model. The word "model"
  // alone is not enough.
  if (lower.contains(QLatin1String("model")) && mentions(rules.modelMissing)) {
    return QStringLiteral("The selected model is not available. Check the model name or try a different model.");
  }
  if (mentions(rules.billing)) return rules.billingText;
  // Services echo parts of a key back in their messages.
  if (message.size() <= 200) return redactSecrets(message);
  // A longer message is dropped whole, not cut: at 201 UTF-16 units the result is none.
  return std::nullopt;
}

std::optional<QString> keyAccessText(int status, const QString& service) {
  if (status == 401) return QStringLiteral("Invalid API key. Check your %1 API key in Settings.").arg(service);
  if (status == 403) return QStringLiteral("Access denied. Your API key may not have permission for this model.");
  return std::nullopt;
}

std::optional<QString> commonStatusText(int status) {
  if (status == 400) return QStringLiteral("Request error (400). Check your API key and selected model.");
  if (status == 404) {
    return QStringLiteral("The selected model was not found. Check the model name or try a different model.");
  }
  return std::nullopt;
}

bool isPlainChatTurn(const ChatMessage& message) {
  if (message.role == ChatRole::toolResult) return false;
  // An assistant turn with both text and tool calls still counts, because its text can be sent.
  return !(message.role == ChatRole::assistant && message.content.empty() && message.toolCalls);
}

// The pointers lead into `messages`, so they hold only while that vector lives unchanged. Ids are
// gathered in the same pass, so a result placed before its call is left out too. With a call "a"
// followed by results for "a" and "b", the turns are the call and the result for "a".
std::vector<const ChatMessage*> answeredTurns(const std::vector<ChatMessage>& messages) {
  std::vector<const ChatMessage*> turns;
  std::set<std::string> askedIds;
  for (const ChatMessage& message : messages) {
    if (message.role == ChatRole::toolResult) {
      if (!message.toolCallId || !askedIds.count(*message.toolCallId)) continue;
    } else if (message.role == ChatRole::assistant && message.toolCalls) {
      for (const AiToolCall& call : *message.toolCalls) askedIds.insert(call.id);
    }
    turns.push_back(&message);
  }
  return turns;
}

}  // namespace tellwick::ai

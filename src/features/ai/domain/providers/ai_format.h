#pragma once

// Reading and writing the services share, apart from the network. Qt Core
// and JSON only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "platform/json/json_fwd.h"

namespace tellwick::ai {

// The object after "data: " of a server-sent event line; none for any other
// line and for a text that is not a JSON object.
std::optional<Json> sseEventObject(const QString& line);

// The text member `key` of `object`, when `object` is a JSON object and the
// member a text; none otherwise (also for no object).
std::optional<QString> textMember(const Json* object, std::string_view key);

// How a service's own "error"."message" is read before its status.
struct ServiceMessageRules {
  QStringList modelMissing;  // with "model", one of these names a missing model
  QStringList billing;       // one of these names an account problem
  QString billingText;
};

// The model-missing text, the billing text, or the service's message itself
// when it has at most 200 characters (a key echoed in it masked); none when
// the body holds no such message.
std::optional<QString> serviceErrorText(const QByteArray* body, const ServiceMessageRules& rules);

// The texts of 401 and 403 for a service keyed in Settings ("Anthropic",
// "OpenAI"), or none.
std::optional<QString> keyAccessText(int status, const QString& service);

// The texts of 400 and 404 the keyed services share, or none.
std::optional<QString> commonStatusText(int status);

// Whether a streamed chat without tools sends this turn: tool results, and
// turns that only asked for tools, have nothing to say there.
bool isPlainChatTurn(const ChatMessage& message);

// The turns a chat with tools sends, in order. A tool result that answers no
// earlier call is left out: services refuse it, and a reloaded chat holds
// such results (its calls are not stored).
std::vector<const ChatMessage*> answeredTurns(const std::vector<ChatMessage>& messages);

}  // namespace tellwick::ai

/*
 * Builds the JSON body of a streaming Ollama chat and reads what the server sends back. Each reply
 * line can go to chunkOfLine for its text and to isDoneLine for the end; both parse the line for
 * themselves and share no state, so their order does not matter. An unreadable stream line merely
 * yields nothing, while a badly shaped model list fails as a whole.
 */
#include "features/ai/domain/providers/ollama_format.h"

#include "features/ai/domain/providers/ai_format.h"
#include "platform/json/json.h"

namespace tellwick::ai::ollama {

Json chatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
              std::optional<double> temperature) {
  Json body = Json::object();
  body["model"] = toStdString(model);
  body["stream"] = true;
  // Ollama reads the temperature from "options", not from the top level. Without a value the whole
  // key is absent, which leaves the model's own setting in force.
  if (temperature) {
    Json options = Json::object();
    options["temperature"] = *temperature;
    body["options"] = std::move(options);
  }
  Json list = Json::array();
  Json system = Json::object();
  // The system prompt is the first entry even when it is empty; the turns follow in the given
  // order.
  system["role"] = "system";
  system["content"] = toStdString(systemPrompt);
  list.push_back(std::move(system));
  for (const ChatMessage& message : messages) {
    Json out = Json::object();
    out["role"] = std::string(chatRoleName(message.role));
    out["content"] = message.content;
    list.push_back(std::move(out));
  }
  body["messages"] = std::move(list);
  return body;
}

std::optional<QString> chunkOfLine(const QString& line) {
  if (line.isEmpty()) return std::nullopt;
  auto parsed = parseJson(line);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  return textMember(jsonFind(parsed.value(), "message"), "content");
}

bool isDoneLine(const QString& line) {
  if (line.isEmpty()) return false;
  auto parsed = parseJson(line);
  if (!parsed.ok() || !parsed.value().is_object()) return false;
  const Json* done = jsonFind(parsed.value(), "done");
  // Only a real JSON true ends the stream: a missing "done" or a 1 gives false.
  return done && done->is_boolean() && done->get<bool>();
}

Result<QStringList, AiProviderError> parseModelList(const QByteArray& body) {
  auto parsed = parseJson(body);
  if (!parsed.ok() || !parsed.value().is_object()) return fail(AiProviderError::parse());
  const Json* models = jsonFind(parsed.value(), "models");
  if (!models || !models->is_array()) return fail(AiProviderError::parse());
  QStringList names;
  for (const Json& entry : *models) {
    const Json* name = jsonFind(entry, "name");
    // One entry without a text name fails the whole list; an empty "models" succeeds with no
    // names.
    if (!name || !name->is_string()) return fail(AiProviderError::parse());
    names << toQString(name->get_ref<const std::string&>());
  }
  return names;
}

QString cannotReachMessage(const QString& baseUrl) {
  return QStringLiteral("Cannot reach Ollama. Make sure it is running on ") + baseUrl;
}

QString modelNotFoundMessage(const QString& model) {
  return QStringLiteral("Model \"%1\" not found. Make sure it is pulled in Ollama (run: ollama pull %1).").arg(model);
}

QString statusMessage(int status, const QString& model) {
  // Both values go into one arg call, so a "%1" inside the model name is not replaced in turn.
  return QStringLiteral("Ollama error (%1). Make sure Ollama is running and the model \"%2\" is available.")
      .arg(QString::number(status), model);
}

}  // namespace tellwick::ai::ollama

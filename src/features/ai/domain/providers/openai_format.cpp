/*
 * Translates between the app's chat types and OpenAI's chat-completions JSON in two separate
 * flows. A plain chat uses chatBody, which asks for a stream, and chunkOfLine, which takes the
 * text out of each event. A tool turn uses toolChatBody, which asks for no stream, and
 * parseToolReply, which reads the one whole reply and matches its calls against the tools. Parsing
 * functions report a wrong shape as a parse error, and the message functions turn a failing status
 * into text for the user. Nothing is kept between calls except a constant set of message rules.
 */
#include "features/ai/domain/providers/openai_format.h"

#include <algorithm>

#include "platform/json/json.h"

namespace tellwick::ai {

namespace openai {

namespace {

Json systemMessage(const QString& systemPrompt) {
  Json message = Json::object();
  message["role"] = "system";
  message["content"] = toStdString(systemPrompt);
  return message;
}

Json plainMessage(const ChatMessage& message) {
  Json out = Json::object();
  out["role"] = std::string(chatRoleName(message.role));
  out["content"] = message.content;
  return out;
}

AiProviderError parseFailure() { return AiProviderError::parse(); }

}  // namespace

Json chatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
              std::optional<double> temperature) {
  Json body = Json::object();
  body["model"] = toStdString(model);
  body["stream"] = true;
  if (temperature) body["temperature"] = *temperature;
  Json list = Json::array();
  list.push_back(systemMessage(systemPrompt));
  for (const ChatMessage& message : messages) {
    // Turns that are not plain chat are dropped here, unlike in the Ollama body, which sends every
    // message.
    if (isPlainChatTurn(message)) list.push_back(plainMessage(message));
  }
  body["messages"] = std::move(list);
  return body;
}

// No "stream" key is set, so the service answers with a single JSON object, the form
// parseToolReply needs.
Json toolChatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                  const std::vector<AiToolDefinition>& tools) {
  Json body = Json::object();
  body["model"] = toStdString(model);
  Json list = Json::array();
  list.push_back(systemMessage(systemPrompt));
  // OpenAI rejects a "tool" message that answers no call in an earlier assistant message, so the
  // turns come from answeredTurns and not straight from `messages`.
  for (const ChatMessage* turn : answeredTurns(messages)) {
    const ChatMessage& message = *turn;
    if (message.role == ChatRole::toolResult) {
      Json out = Json::object();
      out["role"] = "tool";
      // The id is read without a check: this relies on answeredTurns passing on only those results
      // that carry one.
      out["tool_call_id"] = *message.toolCallId;
      out["content"] = message.content;
      list.push_back(std::move(out));
      continue;
    }
    // An assistant turn whose call list is present but empty falls through to plainMessage, so
    // "tool_calls" is never sent as an empty array.
    if (message.role == ChatRole::assistant && message.toolCalls && !message.toolCalls->empty()) {
      Json out = Json::object();
      out["role"] = "assistant";
      out["content"] = message.content;
      Json calls = Json::array();
      for (const AiToolCall& call : *message.toolCalls) {
        Json function = Json::object();
        function["name"] = call.name;
        // The interface wants the arguments as a string that holds JSON, not as a nested object:
        // {"id":"a"} travels as "{\"id\":\"a\"}". parseToolReply undoes this by parsing the string
        // again.
        function["arguments"] = dumpJson(call.arguments);
        Json entry = Json::object();
        entry["id"] = call.id;
        entry["type"] = "function";
        entry["function"] = std::move(function);
        calls.push_back(std::move(entry));
      }
      out["tool_calls"] = std::move(calls);
      list.push_back(std::move(out));
      continue;
    }
    list.push_back(plainMessage(message));
  }
  body["messages"] = std::move(list);
  // With no tools the key is left out altogether instead of being sent as an empty array.
  if (!tools.empty()) {
    Json entries = Json::array();
    for (const AiToolDefinition& tool : tools) {
      Json function = Json::object();
      function["name"] = tool.name;
      function["description"] = tool.description;
      function["parameters"] = tool.parameters;
      Json entry = Json::object();
      entry["type"] = "function";
      entry["function"] = std::move(function);
      entries.push_back(std::move(entry));
    }
    body["tools"] = std::move(entries);
  }
  return body;
}

std::optional<QString> chunkOfLine(const QString& line) {
  // The stream's end marker is not JSON, so it is caught before the line is read as an event.
  if (line == QLatin1String("data: [DONE]")) return std::nullopt;
  const std::optional<Json> event = sseEventObject(line);
  if (!event) return std::nullopt;
  const Json* choices = jsonFind(*event, "choices");
  // An event with empty "choices" carries no text, and the check also keeps the [0] below within
  // bounds.
  if (!choices || !choices->is_array() || choices->empty()) return std::nullopt;
  return textMember(jsonFind((*choices)[0], "delta"), "content");
}

// Reads only the first choice. A wrong shape in the message, its content or a call's id or name
// fails the whole reply, and calls already read are lost with it.
Result<AiToolResponse, AiProviderError> parseToolReply(const QByteArray& body,
                                                       const std::vector<AiToolDefinition>& tools) {
  auto parsed = parseJson(body);
  if (!parsed.ok() || !parsed.value().is_object()) return fail(parseFailure());
  const Json& root = parsed.value();
  const Json* choices = jsonFind(root, "choices");
  if (!choices || !choices->is_array() || choices->empty()) return fail(parseFailure());
  const Json* message = jsonFind((*choices)[0], "message");
  if (!message || !message->is_object()) return fail(parseFailure());
  AiToolResponse response;
  // A reply made only of tool calls has a null "content"; null and absent both leave the
  // response's content as it was created, while any other non-string is an error.
  if (const Json* content = jsonFind(*message, "content"); content && !content->is_null()) {
    if (!content->is_string()) return fail(parseFailure());
    response.content = toQString(content->get_ref<const std::string&>());
  }
  if (const Json* calls = jsonFind(*message, "tool_calls"); calls && !calls->is_null()) {
    if (!calls->is_array()) return fail(parseFailure());
    for (const Json& entry : *calls) {
      const Json* id = jsonFind(entry, "id");
      const Json* function = jsonFind(entry, "function");
      if (!id || !id->is_string() || !function || !function->is_object()) return fail(parseFailure());
      const Json* name = jsonFind(*function, "name");
      const Json* arguments = jsonFind(*function, "arguments");
      if (!name || !name->is_string()) return fail(parseFailure());
      // Arguments that cannot be read fail that call alone (a null stands for them).
      Json argumentObject;
      // Only a string is parsed. Arguments sent as a nested object, or as cut-off text such as
      // "{\"id\":", leave argumentObject null, and the call is still handed to buildToolCall.
      if (arguments && arguments->is_string()) {
        if (auto read = parseJson(std::string_view(arguments->get_ref<const std::string&>())); read.ok()) {
          argumentObject = std::move(read).value();
        }
      }
      response.toolCalls.push_back(buildToolCall(id->get_ref<const std::string&>(), name->get_ref<const std::string&>(),
                                                 argumentObject, tools));
    }
  }
  // Usage is optional: when it is missing or not an object, the reply still succeeds without it.
  if (const Json* usage = jsonFind(root, "usage"); usage && usage->is_object()) {
    response.usage = AiUsageMetadata{jsonInt(*usage, "prompt_tokens"), jsonInt(*usage, "completion_tokens"),
                                     jsonInt(*usage, "total_tokens")};
  }
  return response;
}

Result<QStringList, AiProviderError> parseModelList(const QByteArray& body) {
  auto parsed = parseJson(body);
  if (!parsed.ok() || !parsed.value().is_object()) return fail(parseFailure());
  const Json* data = jsonFind(parsed.value(), "data");
  if (!data || !data->is_array()) return fail(parseFailure());
  QStringList ids;
  for (const Json& entry : *data) {
    const QString id = jsonString(entry, "id");
    // The service lists models of every kind, so the prefix picks the chat family: "gpt-4o" stays,
    // "whisper-1" goes. If nothing matches, the result is an empty list, not an error.
    if (id.startsWith(QLatin1String("gpt-"))) ids << id;
  }
  // The order is by character, not by number: "gpt-3.5-turbo" comes before "gpt-4", but a "gpt-10"
  // would come before both.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::optional<QString> accessMessage(int status) { return keyAccessText(status, QStringLiteral("OpenAI")); }

QString friendlyStatusMessage(int status, const QByteArray* body) {
  static const ServiceMessageRules rules{
      {QStringLiteral("not found"), QStringLiteral("does not exist")},
      {QStringLiteral("billing"), QStringLiteral("quota")},
      QStringLiteral("Your OpenAI account may have billing issues. Check your OpenAI dashboard.")};
  // The order matters: a text drawn from the service's own error body wins over the general text
  // for the status, and the bare number appears only when neither gives one.
  if (auto text = serviceErrorText(body, rules)) return *text;
  if (auto text = commonStatusText(status)) return *text;
  return QStringLiteral("OpenAI API error (%1). Please try again.").arg(status);
}

}  // namespace openai
}  // namespace tellwick::ai

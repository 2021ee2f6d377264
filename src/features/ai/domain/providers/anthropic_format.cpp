/*
 * Builds the request bodies for Anthropic's messages interface and reads its replies. The chat and
 * tool bodies both put the system prompt in a block of its own beside the messages, so system
 * turns are left out of the history. The tool body also regroups the history, because tool results
 * travel inside user messages. Streamed replies are read line by line, with one function for the
 * text and one for the closing event, while a tool reply is parsed whole into text, calls and
 * usage.
 */
#include "features/ai/domain/providers/anthropic_format.h"

#include "features/ai/domain/providers/ai_format.h"
#include "platform/json/json.h"

namespace tellwick::ai::anthropic {

namespace {

Json ephemeral() {
  Json cache = Json::object();
  cache["type"] = "ephemeral";
  return cache;
}

// The prompt is sent as a list of one block instead of a bare string, since the cache marker has
// to be attached to a block.
Json systemBlock(const QString& systemPrompt) {
  Json block = Json::object();
  block["type"] = "text";
  block["text"] = toStdString(systemPrompt);
  block["cache_control"] = ephemeral();
  return Json::array({block});
}

Json roleAndContent(const ChatMessage& message) {
  Json out = Json::object();
  out["role"] = std::string(chatRoleName(message.role));
  out["content"] = message.content;
  return out;
}

}  // namespace

Json chatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
              std::optional<double> temperature) {
  Json body = Json::object();
  body["model"] = toStdString(model);
  // The messages interface requires this limit in every request.
  body["max_tokens"] = 4096;
  body["stream"] = true;
  body["system"] = systemBlock(systemPrompt);
  // Left out when unset, so the service applies its own default.
  if (temperature) body["temperature"] = *temperature;
  Json list = Json::array();
  for (const ChatMessage& message : messages) {
    // The interface takes no "system" role among the messages, and the prompt is already in the
    // body.
    if (message.role != ChatRole::system && isPlainChatTurn(message)) list.push_back(roleAndContent(message));
  }
  body["messages"] = std::move(list);
  return body;
}

// Consecutive tool results are gathered into one user message. An assistant turn with two calls,
// its two results and a user turn become three messages: the assistant's, a user message with two
// tool_result blocks, and the user's text.
Json toolChatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                  const std::vector<AiToolDefinition>& tools) {
  Json body = Json::object();
  body["model"] = toStdString(model);
  body["max_tokens"] = 4096;
  body["system"] = systemBlock(systemPrompt);
  Json list = Json::array();
  Json results = Json::array();  // the run of tool results being gathered
  auto closeRun = [&] {
    if (results.empty()) return;
    Json user = Json::object();
    user["role"] = "user";
    // The exchange leaves an empty list behind, so the next run starts fresh and a further
    // closeRun without new results adds nothing.
    user["content"] = std::exchange(results, Json::array());
    list.push_back(std::move(user));
  };
  for (const ChatMessage* turn : answeredTurns(messages)) {
    const ChatMessage& message = *turn;
    if (message.role == ChatRole::system) continue;
    if (message.role == ChatRole::toolResult) {
      Json block = Json::object();
      block["type"] = "tool_result";
      // Read without a test, so each tool result that answeredTurns hands on must carry its call
      // id. The id has to equal that of the tool_use block it answers.
      block["tool_use_id"] = *message.toolCallId;
      block["content"] = message.content;
      results.push_back(std::move(block));
      continue;
    }
    // Must come before this turn is added, or the results would land behind it instead of right
    // after their calls. A skipped system turn does not end a run.
    closeRun();
    if (message.role == ChatRole::assistant && message.toolCalls && !message.toolCalls->empty()) {
      Json content = Json::array();
      // A turn that only calls tools has no text, and the interface refuses empty text blocks.
      if (!message.content.empty()) {
        Json text = Json::object();
        text["type"] = "text";
        text["text"] = message.content;
        content.push_back(std::move(text));
      }
      for (const AiToolCall& call : *message.toolCalls) {
        Json use = Json::object();
        use["type"] = "tool_use";
        use["id"] = call.id;
        use["name"] = call.name;
        use["input"] = call.arguments;
        content.push_back(std::move(use));
      }
      Json out = Json::object();
      out["role"] = "assistant";
      out["content"] = std::move(content);
      list.push_back(std::move(out));
      continue;
    }
    list.push_back(roleAndContent(message));
  }
  // A history often ends with tool results, and no later turn would close that run; without this
  // call they would be missing from the request.
  closeRun();
  body["messages"] = std::move(list);
  if (!tools.empty()) {
    Json entries = Json::array();
    for (const AiToolDefinition& tool : tools) {
      Json entry = Json::object();
      entry["name"] = tool.name;
      entry["description"] = tool.description;
      entry["input_schema"] = tool.parameters;
      entries.push_back(std::move(entry));
    }
    // A cache marker covers everything up to its block, so one on the last tool takes in the whole
    // list. The test for an empty list above keeps back() valid.
    entries.back()["cache_control"] = ephemeral();
    body["tools"] = std::move(entries);
  }
  return body;
}

Json connectionTestBody(const QString& model) {
  Json body = Json::object();
  body["model"] = toStdString(model);
  // One token is enough to show that the key and the model are accepted, and keeps the test cheap.
  body["max_tokens"] = 1;
  Json hi = Json::object();
  hi["role"] = "user";
  hi["content"] = "hi";
  body["messages"] = Json::array({hi});
  return body;
}

bool isEndOfMessage(const QString& line) {
  const std::optional<Json> event = sseEventObject(line);
  // A line that holds no event object is not an end, so the stream reads on.
  return event && jsonString(*event, "type") == QLatin1String("message_stop");
}

std::optional<QString> chunkOfLine(const QString& line) {
  const std::optional<Json> event = sseEventObject(line);
  // Other events of the stream, such as "message_start" or "ping", carry no text for the writer
  // and give none.
  if (!event || jsonString(*event, "type") != QLatin1String("content_block_delta")) return std::nullopt;
  return textMember(jsonFind(*event, "delta"), "text");
}

// Fails when the body is not an object with a "content" list. An empty list still succeeds, with
// neither text nor calls.
Result<AiToolResponse, AiProviderError> parseToolReply(const QByteArray& body,
                                                       const std::vector<AiToolDefinition>& tools) {
  auto parsed = parseJson(body);
  if (!parsed.ok() || !parsed.value().is_object()) return fail(AiProviderError::parse());
  const Json& root = parsed.value();
  const Json* content = jsonFind(root, "content");
  if (!content || !content->is_array()) return fail(AiProviderError::parse());
  AiToolResponse response;
  for (const Json& block : *content) {
    const QString type = jsonString(block, "type");
    if (type == QLatin1String("text")) {
      // Text blocks are joined in order with nothing between them. The content stays none until
      // the first one, which tells a reply of calls alone from one with empty text.
      response.content = response.content.value_or(QString()) + jsonString(block, "text");
    } else if (type == QLatin1String("tool_use")) {
      const Json* input = jsonFind(block, "input");
      // A missing input is passed as null, which buildToolCall marks as a failed call; the other
      // blocks are still read.
      response.toolCalls.push_back(buildToolCall(toStdString(jsonString(block, "id")),
                                                 toStdString(jsonString(block, "name")), input ? *input : Json(), tools));
    }
  }
  if (const Json* usage = jsonFind(root, "usage"); usage && usage->is_object()) {
    const std::int64_t in = jsonInt(*usage, "input_tokens");
    const std::int64_t out = jsonInt(*usage, "output_tokens");
    // The service reports no total, so it is the sum: 120 in and 30 out give 150.
    response.usage = AiUsageMetadata{in, out, in + out};
  }
  return response;
}

std::optional<QString> accessMessage(int status) { return keyAccessText(status, QStringLiteral("Anthropic")); }

QString friendlyStatusMessage(int status, const QByteArray* body) {
  static const ServiceMessageRules rules{
      {QStringLiteral("not found"), QStringLiteral("does not exist"), QStringLiteral("not available")},
      {QStringLiteral("credit"), QStringLiteral("billing")},
      QStringLiteral("Your Anthropic account may have billing issues. Check your Anthropic dashboard.")};
  // The order goes from specific to general: what the body says, then the texts shared by all
  // services, then this service's own. A status matching none of these is named by number.
  if (auto text = serviceErrorText(body, rules)) return *text;
  if (auto text = commonStatusText(status)) return *text;
  switch (status) {
    // Anthropic's own status for an overloaded service, outside the standard HTTP codes.
    case 529: return QStringLiteral("The Anthropic API is temporarily overloaded. Please try again in a moment.");
    default: return QStringLiteral("Anthropic API error (%1). Please try again.").arg(status);
  }
}

}  // namespace tellwick::ai::anthropic

/*
 * Translates between the assistant's messages and Gemini's JSON, in both directions. Chat and tool
 * bodies share the system instruction and the entry helpers but format the history differently:
 * plain turns alone for a chat, calls and grouped results for a tool turn. Tool schemas are cut
 * down to a fixed set of keywords on the way out. On the way in, streamed lines are read one at a
 * time, and a whole tool reply is either turned into text, calls and usage or explained by a text
 * for the writer.
 */
#include "features/ai/domain/providers/gemini_message_formatter.h"

#include <set>

#include "features/ai/domain/providers/ai_format.h"
#include "platform/json/json.h"

namespace tellwick::ai {

namespace {

const char kSafetyText[] = "This request was filtered by the AI's content safety policy. Try rephrasing your prompt.";
const char kRecitationText[] = "The AI detected potential copyright concerns. Try a different approach.";

Json textPart(const std::string& text) {
  Json part = Json::object();
  part["text"] = text;
  return part;
}

// Takes the parts by value so callers can move a finished list in without copying it.
Json geminiEntry(const char* role, Json parts) {
  Json entry = Json::object();
  entry["role"] = role;
  entry["parts"] = std::move(parts);
  return entry;
}

// Every role but the user's becomes "model", so system turns and tool results must be dealt with
// before this is asked.
const char* geminiRole(ChatRole role) { return role == ChatRole::user ? "user" : "model"; }

}  // namespace

Json GeminiMessageFormatter::systemInstruction(const QString& systemPrompt) {
  Json instruction = Json::object();
  // Sent apart from the contents and without a role, which is why both formatters below skip
  // system turns.
  instruction["parts"] = Json::array({textPart(toStdString(systemPrompt))});
  return instruction;
}

Json GeminiMessageFormatter::formatStreamingContents(const std::vector<ChatMessage>& messages) {
  Json contents = Json::array();
  for (const ChatMessage& message : messages) {
    // Calls and their results are left to formatToolContents; here each remaining turn becomes an
    // entry with a single text part.
    if (message.role == ChatRole::system || !isPlainChatTurn(message)) continue;
    contents.push_back(geminiEntry(geminiRole(message.role), Json::array({textPart(message.content)})));
  }
  return contents;
}

// Works through the answered turns and holds back tool results until a turn of another kind
// arrives. A model turn with two calls followed by two results gives one "model" entry with two
// functionCall parts, then one "function" entry with two functionResponse parts.
Json GeminiMessageFormatter::formatToolContents(const std::vector<ChatMessage>& messages) {
  Json contents = Json::array();
  Json responses = Json::array();
  auto closeRun = [&] {
    if (responses.empty()) return;
    // The exchange empties the list as it hands it over, so no result can be sent twice.
    contents.push_back(geminiEntry("function", std::exchange(responses, Json::array())));
  };
  for (const ChatMessage* turn : answeredTurns(messages)) {
    const ChatMessage& message = *turn;
    if (message.role == ChatRole::system) continue;
    if (message.role == ChatRole::toolResult) {
      Json result = Json::object();
      // Gemini expects an object as the response, so the tool's text is wrapped under a key.
      result["result"] = message.content;
      Json response = Json::object();
      // The result is tied to its call by the tool's name, as no call id is sent. A result without
      // a name is sent with an empty one.
      response["name"] = message.toolName.value_or(std::string());
      response["response"] = std::move(result);
      Json part = Json::object();
      part["functionResponse"] = std::move(response);
      responses.push_back(std::move(part));
      continue;
    }
    // Results have to follow the calls they answer, so the open run is written before this turn.
    // System turns are passed over earlier and leave a run open.
    closeRun();
    if (message.role == ChatRole::assistant && message.toolCalls && !message.toolCalls->empty()) {
      Json parts = Json::array();
      // The text goes ahead of the calls; an empty one would only add a part without content.
      if (!message.content.empty()) parts.push_back(textPart(message.content));
      for (const AiToolCall& call : *message.toolCalls) {
        Json functionCall = Json::object();
        functionCall["name"] = call.name;
        functionCall["args"] = call.arguments;
        Json part = Json::object();
        part["functionCall"] = std::move(functionCall);
        parts.push_back(std::move(part));
      }
      contents.push_back(geminiEntry("model", std::move(parts)));
      continue;
    }
    contents.push_back(geminiEntry(geminiRole(message.role), Json::array({textPart(message.content)})));
  }
  // Writes the run that the end of the history leaves open, which is the usual case when the model
  // is to go on after its tools have run.
  closeRun();
  return contents;
}

// Gemini takes only a subset of JSON Schema, so keywords outside the list are dropped at every
// level. For example, {"type": "object", "additionalProperties": false, "properties": {"path":
// {"type": "string"}}} becomes {"type": "OBJECT", "properties": {"path": {"type": "STRING"}}}.
Json GeminiMessageFormatter::sanitizeSchema(const Json& schema) {
  static const std::set<std::string> kept{"type",     "description", "enum",     "items",
                                          "properties", "required",  "nullable", "format"};
  Json out = Json::object();
  // A schema that is no object gives an empty object, never null.
  if (!schema.is_object()) return out;
  for (const auto& [key, value] : schema.items()) {
    if (!kept.count(key)) continue;
    // Only a type given as a string is converted; a list of types goes through the last branch as
    // it is.
    if (key == "type" && value.is_string()) {
      out[key] = toStdString(toGeminiType(toQString(value.get_ref<const std::string&>())));
    } else if (key == "properties" && value.is_object()) {
      // The keys in here are the tool's own parameter names, not keywords, so they are not
      // filtered. A parameter called "title" stays, while the keyword "title" inside a schema is
      // dropped.
      Json properties = Json::object();
      for (const auto& [name, property] : value.items()) {
        properties[name] = property.is_object() ? sanitizeSchema(property) : property;
      }
      out[key] = std::move(properties);
    } else if (key == "items" && value.is_object()) {
      // An array's element schema needs the same treatment, or its keywords and lower-case types
      // would reach the service.
      out[key] = sanitizeSchema(value);
    } else {
      out[key] = value;
    }
  }
  return out;
}

QString GeminiMessageFormatter::toGeminiType(const QString& type) {
  // Compared without regard to case, and the result is in upper case for known and unknown names
  // alike: "Integer" gives "INTEGER" and "null" gives "NULL".
  const QString lower = type.toLower();
  for (const char* known : {"string", "number", "integer", "boolean", "array", "object"}) {
    if (lower == QLatin1String(known)) return lower.toUpper();
  }
  return type.toUpper();
}

int GeminiMessageFormatter::thinkingBudgetFor(AiThinkingLevel level) { return thinkingBudget(level); }

// Takes the temperature and the thinking level from the options; maxTokens is not read.
Json GeminiMessageFormatter::chatBody(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                      const AiChatOptions& options) {
  Json body = Json::object();
  body["contents"] = formatStreamingContents(messages);
  body["systemInstruction"] = systemInstruction(systemPrompt);
  Json config = Json::object();
  if (options.temperature) config["temperature"] = *options.temperature;
  // No level and the level none differ: without a level the service decides about thinking, while
  // none sends a budget of 0.
  if (options.thinkingLevel) {
    Json thinking = Json::object();
    thinking["thinkingBudget"] = thinkingBudgetFor(*options.thinkingLevel);
    config["thinkingConfig"] = std::move(thinking);
  }
  // Sent even when neither option is set, then as an empty object.
  body["generationConfig"] = std::move(config);
  return body;
}

Json GeminiMessageFormatter::toolBody(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                      const std::vector<AiToolDefinition>& tools) {
  Json body = Json::object();
  body["contents"] = formatToolContents(messages);
  body["systemInstruction"] = systemInstruction(systemPrompt);
  // The declarations and the calling mode go together, so a turn without tools has neither in its
  // body.
  if (!tools.empty()) {
    Json declarations = Json::array();
    for (const AiToolDefinition& tool : tools) {
      Json declaration = Json::object();
      declaration["name"] = tool.name;
      declaration["description"] = tool.description;
      // Cleaned here and not by the caller, so the tool definitions can keep full JSON Schema for
      // other providers.
      declaration["parameters"] = sanitizeSchema(tool.parameters);
      declarations.push_back(std::move(declaration));
    }
    Json entry = Json::object();
    entry["functionDeclarations"] = std::move(declarations);
    body["tools"] = Json::array({entry});
    Json calling = Json::object();
    // Leaves it to the model whether to answer in text or to call a tool.
    calling["mode"] = "AUTO";
    Json toolConfig = Json::object();
    toolConfig["functionCallingConfig"] = std::move(calling);
    body["toolConfig"] = std::move(toolConfig);
  }
  Json thinking = Json::object();
  // The same figure thinkingBudget gives for the level low; a tool turn has no option to change
  // it.
  thinking["thinkingBudget"] = 1024;
  Json config = Json::object();
  config["thinkingConfig"] = std::move(thinking);
  body["generationConfig"] = std::move(config);
  return body;
}

// The stream has no closing event of its own: the last one is known by a finish reason on its
// first candidate. Such an event can still carry text, so chunkOfLine has its part to do on the
// same line.
bool GeminiMessageFormatter::isLastEvent(const QString& line) {
  const std::optional<Json> event = sseEventObject(line);
  if (!event) return false;
  const Json* candidates = jsonFind(*event, "candidates");
  // The tests run in this order so that the first candidate is only touched once the list is known
  // to hold one.
  if (!candidates || !candidates->is_array() || candidates->empty()) return false;
  return !jsonString((*candidates)[0], "finishReason").isEmpty();
}

// Goes down through candidates, content and parts, and gives none at the first level that is
// missing or empty. An event with usage figures alone therefore adds no chunk.
std::optional<QString> GeminiMessageFormatter::chunkOfLine(const QString& line) {
  const std::optional<Json> event = sseEventObject(line);
  if (!event) return std::nullopt;
  const Json* candidates = jsonFind(*event, "candidates");
  if (!candidates || !candidates->is_array() || candidates->empty()) return std::nullopt;
  const Json* parts = jsonFind(jsonObject((*candidates)[0], "content"), "parts");
  if (!parts || !parts->is_array() || parts->empty()) return std::nullopt;
  return textMember(&(*parts)[0], "text");
}

// Reads the parts in order: texts are joined, function calls become tool calls, and parts of any
// other kind are passed over. The usage comes from the whole body, as it stands outside the parts.
Result<AiToolResponse, AiProviderError> GeminiMessageFormatter::parseGeminiParts(
    const Json& parts, const QString& label, const Json& body, const std::vector<AiToolDefinition>& tools,
    std::int64_t nowUs) {
  AiToolResponse response;
  int index = 0;
  for (const Json& part : parts) {
    // Counted before anything is skipped, so the number is the part's position in the reply and no
    // two calls of one reply share it.
    const int at = index++;
    if (!part.is_object()) continue;
    if (const Json* text = jsonFind(part, "text")) {
      // A text that is not a string fails the whole reply, even in a part marked as a thought.
      if (!text->is_string()) return fail(AiProviderError::parse());
      // The model's thoughts are kept out of the answer. A reply of thoughts alone leaves the
      // content none.
      if (!jsonBool(part, "thought")) {
        response.content = response.content.value_or(QString()) + toQString(text->get_ref<const std::string&>());
      }
      continue;
    }
    const Json* call = jsonFind(part, "functionCall");
    if (!call || !call->is_object()) continue;
    const Json* args = jsonFind(*call, "args");
    // Arguments of the wrong type fail the whole reply here, before buildToolCall could fail the
    // one call. Missing arguments are allowed and count as an empty object, as for a tool without
    // parameters.
    if (args && !args->is_object()) return fail(AiProviderError::parse());
    // The id is made from the label, the time and the position: label "tool", time 5000 and the
    // second part give "tool_5000_1". The time keeps calls from different replies apart.
    const QString id = QStringLiteral("%1_%2_%3").arg(label).arg(nowUs).arg(at);
    response.toolCalls.push_back(buildToolCall(toStdString(id), toStdString(jsonString(*call, "name")), args ? *args : Json::object(), tools));
  }
  response.usage = parseGeminiUsage(body);
  return response;
}

std::optional<AiUsageMetadata> GeminiMessageFormatter::parseGeminiUsage(const Json& body) {
  const Json* usage = jsonFind(body, "usageMetadata");
  if (!usage || !usage->is_object()) return std::nullopt;
  const std::int64_t prompt = jsonInt(*usage, "promptTokenCount");
  const std::int64_t candidates = jsonInt(*usage, "candidatesTokenCount");
  const Json* total = jsonFind(*usage, "totalTokenCount");
  // A reported total wins, since it can include tokens, such as those for thinking, that the other
  // two figures leave out. With 100 and 20 and no total the result is 120; a reported 150 stays
  // 150.
  return AiUsageMetadata{prompt, candidates, total ? jsonInt(*usage, "totalTokenCount") : prompt + candidates};
}

// Looks for an answer first and for reasons only when there is none. The order is the first
// candidate's parts, its finish reason, then the block reason of the prompt.
Result<AiToolResponse, AiProviderError> GeminiMessageFormatter::parseToolReply(
    const QByteArray& body, const QString& label, const std::vector<AiToolDefinition>& tools, std::int64_t nowUs) {
  auto parsed = parseJson(body);
  if (!parsed.ok() || !parsed.value().is_object()) return fail(AiProviderError::parse());
  const Json& root = parsed.value();
  const Json* candidates = jsonFind(root, "candidates");
  if (candidates && candidates->is_array() && !candidates->empty()) {
    const Json& first = (*candidates)[0];
    const Json* parts = jsonFind(jsonObject(first, "content"), "parts");
    // Parts win over the finish reason, so a reply that stopped at the token limit after some text
    // is returned as an answer.
    if (parts && parts->is_array() && !parts->empty()) return parseGeminiParts(*parts, label, root, tools, nowUs);
    const QString reason = jsonString(first, "finishReason");
    // A candidate with neither parts nor a reason gets its own text, because the message for a
    // finish reason would have nothing to name.
    if (reason.isEmpty()) return fail(AiProviderError::service(QStringLiteral("The AI returned an empty response. Try again.")));
    return fail(AiProviderError::service(friendlyFinishMessage(reason)));
  }
  const Json* feedback = jsonFind(root, "promptFeedback");
  // A blocked prompt has no candidates, which is why this is reached only after they have been
  // ruled out.
  if (feedback && feedback->is_object() && jsonFind(*feedback, "blockReason")) {
    return fail(AiProviderError::service(friendlyBlockMessage(jsonString(*feedback, "blockReason"))));
  }
  return fail(AiProviderError::service(QStringLiteral("The AI could not generate a response. Try rephrasing your prompt.")));
}

QString GeminiMessageFormatter::friendlyFinishMessage(const QString& reason) {
  // Upper case serves the comparison only; a reason without a text of its own is shown to the
  // writer as the service sent it.
  const QString upper = reason.toUpper();
  if (upper == QLatin1String("MAX_TOKENS")) {
    return QStringLiteral("The AI's response was too long and was cut off. Try asking a more specific question.");
  }
  if (upper == QLatin1String("SAFETY")) return QString::fromLatin1(kSafetyText);
  if (upper == QLatin1String("RECITATION")) return QString::fromLatin1(kRecitationText);
  return QStringLiteral("The AI stopped unexpectedly (%1). Please try again.").arg(reason);
}

QString GeminiMessageFormatter::friendlyBlockMessage(const QString& reason) {
  const QString upper = reason.toUpper();
  // Matched as a part of the reason, so "IMAGE_SAFETY" gets the safety text too.
  // friendlyFinishMessage, by contrast, compares the whole word.
  if (upper.contains(QLatin1String("SAFETY"))) return QString::fromLatin1(kSafetyText);
  if (upper.contains(QLatin1String("RECITATION"))) return QString::fromLatin1(kRecitationText);
  if (upper == QLatin1String("BLOCKED_REASON_UNSPECIFIED")) {
    return QStringLiteral("The AI could not complete this request. Try simplifying or rephrasing.");
  }
  return QStringLiteral("The AI could not complete this request (%1). Try rephrasing your prompt.").arg(reason);
}

// Covers only the two statuses that concern the key itself. For others the answer is none, not an
// empty text.
std::optional<QString> GeminiMessageFormatter::accessMessage(int status) {
  if (status == 401) return QStringLiteral("Invalid API key. Check your Google AI API key in Settings.");
  if (status == 403) {
    return QStringLiteral(
        "Access denied. Verify your API key is valid and the Generative Language API is enabled in your Google Cloud "
        "project.");
  }
  return std::nullopt;
}

QString GeminiMessageFormatter::friendlyStatusMessage(int status, const QByteArray* body) {
  // The body is asked before the status, because one status can stand for several causes: Gemini
  // reports a bad key as a 400, as it does a malformed request. A null or empty body goes straight
  // to the status.
  if (body && !body->isEmpty()) {
    // Lowered once so that the searches below, all written in lower case, find "API_KEY_INVALID"
    // and "Not Found" as well.
    const QByteArray lower = body->toLower();
    if (lower.contains("api_key_invalid")) {
      return QStringLiteral("Your API key appears to be malformed. Check that you copied the full key.");
    }
    if (lower.contains("safety")) return QString::fromLatin1(kSafetyText);
    // Both halves are needed: "not found" without "model" may concern something else and is left
    // to the status. A body that also mentions safety has already been answered above.
    if (lower.contains("model") && (lower.contains("not found") || lower.contains("does not exist"))) {
      return QStringLiteral("The selected model is not available. Check the model name or try a different model.");
    }
  }
  if (auto text = commonStatusText(status)) return *text;
  return QStringLiteral("Gemini API error (%1). Please try again.").arg(status);
}

}  // namespace tellwick::ai

/*
 * Asks an AI provider one question about a document and reads the streamed answer into graded
 * findings. `execute` sends the clipped text and title as the system prompt with a fixed user
 * message, and collects the chunks in a shared `Run` that the stream's listeners hold. When the
 * stream ends, `parseReply` strips code fences, reads a JSON array and passes its objects to
 * `ConsistencyFinding::fromJson`. Blank content and unreadable replies become a single info
 * finding, so an error result arises just from a stream error.
 */
#include "features/ai/domain/usecases/consistency_check_use_case.h"

#include <QPromise>
#include <QStringList>

#include "platform/json/json.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

namespace tellwick::ai {

namespace {

// Line feed, carriage return, and the Unicode line and paragraph separators. In a "\r\n" pair both
// characters count, which does no harm because callers only ask whether the character before a
// position ends a line.
bool isLineTerminator(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// `QChar::isSpace` does not cover U+FEFF, the byte order mark, so it is tested separately.
bool isJsWhiteSpace(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

// Removes `marker` and the white space after it wherever a line of the
// original text starts with it.
QString stripAtLineStarts(const QString& text, QLatin1String marker) {
  // Copies the text while leaving markers out. Given "```json\n[]\n```" and the marker "```json",
  // it drops seven characters and the line break, leaving "[]\n```"; a second pass with "```" then
  // leaves "[]\n".
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    // Looks at the source text, not at `out`, so a marker that moves to the front because another
    // was removed does not count: "``````" loses its first three backticks and keeps the rest.
    const bool lineStart = i == 0 || isLineTerminator(text[i - 1]);
    if (lineStart && QStringView(text).mid(i).startsWith(marker)) {
      i += marker.size();
      while (i < text.size() && isJsWhiteSpace(text[i])) ++i;
      continue;
    }
    out += text[i++];
  }
  return out;
}

// A missing key and a JSON null both give an empty string. Strings come back without quotes; other
// values are written as JSON, so the number 3 reads "3" and an object keeps its braces.
QString textOf(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return toQString(value->get_ref<const std::string&>());
  return QString::fromStdString(dumpJson(*value));
}

// The source reference stays empty because these messages do not point at a passage.
ConsistencyFinding infoFinding(QString description, QString suggestion) {
  return {FindingSeverity::info, std::move(description), std::move(suggestion), {}};
}

}  // namespace

QString toString(FindingSeverity severity) {
  // Indexed by the enum's value, so the names must stand in the order in which `FindingSeverity`
  // declares them.
  static const char* const names[] = {"error", "warning", "info"};
  return QStringLiteral("FindingSeverity.") + QLatin1String(names[static_cast<int>(severity)]);
}

ConsistencyFinding ConsistencyFinding::fromJson(const Json& json) {
  ConsistencyFinding finding;
  // Lower-casing lets "Error" or "WARNING" match. Other words, and a missing severity, leave the
  // struct's default of info.
  const QString severity = textOf(jsonFind(json, "severity")).toLower();
  if (severity == QLatin1String("error")) {
    finding.severity = FindingSeverity::error;
  } else if (severity == QLatin1String("warning")) {
    finding.severity = FindingSeverity::warning;
  }
  finding.description = textOf(jsonFind(json, "description"));
  finding.suggestion = textOf(jsonFind(json, "suggestion"));
  finding.sourceReference = textOf(jsonFind(json, "sourceReference"));
  return finding;
}

ConsistencyCheckUseCase::ConsistencyCheckUseCase(std::shared_ptr<AiProvider> provider)
    : provider_(std::move(provider)) {}

QString ConsistencyCheckUseCase::systemPrompt(const QString& content, const QString& title) {
  // The limit counts UTF-16 units. If unit 11999 of a longer text is the first half of a pair,
  // 11999 units are sent instead of 12000; a text that fits whole is not shortened.
  qsizetype length = std::min<qsizetype>(content.size(), kConsistencyContentLimit);
  // A cut between the halves of a surrogate pair would send half a character.
  if (length < content.size() && length > 0 && content[length - 1].isHighSurrogate()) --length;
  QString prompt;
  prompt += QStringLiteral("You are a meticulous editorial consistency checker for the project \"") + title +
            QStringLiteral("\".\n");
  prompt += u'\n';
  prompt += QStringLiteral("## Current Document\n");
  prompt += QStringView(content).left(length);
  prompt += u'\n';
  return prompt;
}

const QString& ConsistencyCheckUseCase::userMessage() {
  // Joined once and kept for later calls. The severity words and the four field names requested
  // here are the ones `ConsistencyFinding::fromJson` looks up, so the two have to change together.
  static const QString text = QStringList{
      QStringLiteral("Analyze this creative writing project for consistency issues. Check EACH category below specifically:"),
      QString(),
      QStringLiteral("## Character Consistency"),
      QStringLiteral("- Do any characters change physical appearance (hair color, height, scars, clothing) without narrative justification?"),
      QStringLiteral("- Are character names spelled consistently throughout? Check for near-misses (e.g., \"Katherine\" vs \"Catherine\")."),
      QStringLiteral("- Do characters demonstrate knowledge they should not have at that point in the story?"),
      QStringLiteral("- Are stated character traits (shy, aggressive, kind) contradicted by their actions without intentional development?"),
      QStringLiteral("- Are character relationships consistent (allies, enemies, family)?"),
      QString(),
      QStringLiteral("## Timeline & Continuity"),
      QStringLiteral("- Are events referenced in correct chronological order?"),
      QStringLiteral("- Are time-of-day references consistent within scenes (e.g., \"morning\" then \"noon sun\" without time passing)?"),
      QStringLiteral("- Do travel times between locations make physical sense?"),
      QStringLiteral("- Are ages, dates, and time spans internally consistent?"),
      QString(),
      QStringLiteral("## Setting & World Rules"),
      QStringLiteral("- Are location descriptions consistent across scenes (e.g., room size, layout, features)?"),
      QStringLiteral("- Are established rules (magic systems, technology limits, social norms) followed without unexplained exceptions?"),
      QStringLiteral("- Are sensory details (weather, season, climate) consistent within the timeframe?"),
      QString(),
      QStringLiteral("## Setup & Payoff"),
      QStringLiteral("- Are significant objects, abilities, or plot threads introduced but never resolved?"),
      QStringLiteral("- Do resolutions feel earned, or do solutions appear without prior setup?"),
      QStringLiteral("- Are promises made to the reader (foreshadowing, stated goals) fulfilled or intentionally subverted?"),
      QString(),
      QStringLiteral("For each issue found, rate severity:"),
      QStringLiteral("- \"error\": Clear contradiction, impossible event, or factual inconsistency"),
      QStringLiteral("- \"warning\": Likely oversight that could confuse attentive readers"),
      QStringLiteral("- \"info\": Minor inconsistency, stylistic concern, or suggestion for clarity"),
      QString(),
      QStringLiteral("Respond with a JSON array of objects:"),
      QStringLiteral("["),
      QStringLiteral("  {"),
      QStringLiteral("    \"severity\": \"error\" | \"warning\" | \"info\","),
      QStringLiteral("    \"description\": \"what the issue is\","),
      QStringLiteral("    \"suggestion\": \"how to fix it\","),
      QStringLiteral("    \"sourceReference\": \"quote a short phrase from the text where the issue appears\""),
      QStringLiteral("  }"),
      QStringLiteral("]"),
      QString(),
      QStringLiteral("If you find no issues, respond with an empty array: []"),
      QString(),
      QStringLiteral("Respond ONLY with the JSON array. No other text."),
  }.join(u'\n');
  return text;
}

std::vector<ConsistencyFinding> ConsistencyCheckUseCase::parseReply(const QString& reply) {
  // The longer marker goes first. Removing "```" first would leave the word "json" in front of the
  // array, and parsing would fail.
  const QString stripped =
      stripAtLineStarts(stripAtLineStarts(reply, QLatin1String("```json")), QLatin1String("```")).trimmed();
  auto parsed = parseJson(stripped);
  if (parsed.ok() && parsed.value().is_array()) {
    std::vector<ConsistencyFinding> findings;
    // One element that is not an object rejects the whole array, including findings already read;
    // the reply is then reported as unstructured text.
    bool allObjects = true;
    for (const Json& element : parsed.value()) {
      if (!element.is_object()) {
        allObjects = false;
        break;
      }
      findings.push_back(ConsistencyFinding::fromJson(element));
    }
    // An empty array also returns here, as an empty list, which means that the model found no
    // issues.
    if (allObjects) return findings;
  }
  // A reply of white space alone says as little as an empty one.
  if (reply.trimmed().isEmpty()) {
    return {infoFinding(QStringLiteral("No response received from AI provider."),
                        QStringLiteral("Check your AI provider configuration."))};
  }
  // The reply is passed on as received, fences included, so the writer can still read what the
  // model said.
  return {infoFinding(reply, QStringLiteral("The AI response could not be parsed as structured findings."))};
}

AiOutcome<std::vector<ConsistencyFinding>> ConsistencyCheckUseCase::execute(const QString& content,
                                                                          const QString& title) const {
  using Outcome = Result<std::vector<ConsistencyFinding>, AiProviderError>;
  // Blank content is answered with a finished future, before the provider is touched.
  if (content.trimmed().isEmpty()) {
    return QtFuture::makeReadyFuture(Outcome(std::vector<ConsistencyFinding>{
        infoFinding(QStringLiteral("No document content to analyze."),
                    QStringLiteral("Write some content first, then run the consistency check."))}));
  }
  ChatMessage question;
  question.role = ChatRole::user;
  question.content = userMessage().toStdString();
  question.timestamp = DateTime::now();
  AiChatOptions options;
  options.temperature = 0.2;
  options.thinkingLevel = AiThinkingLevel::high;

  // What the reply needs after `execute` has returned. The listeners hold the run and the run
  // holds the subscription, so the end handlers take the subscription out to break that ring.
  struct Run {
    QPromise<Outcome> promise;
    QString reply;
    Subscription subscription;
    std::shared_ptr<AiProvider> provider;  // kept until the reply has ended
  };
  auto run = std::make_shared<Run>();
  run->provider = provider_;
  run->promise.start();
  // The future is taken before listening starts, since the handlers finish the promise through the
  // same run.
  AiOutcome<std::vector<ConsistencyFinding>> future = run->promise.future();
  run->subscription = provider_->chat({question}, systemPrompt(content, title), options)
                          .listen([run](const QString& chunk) { run->reply += chunk; },
                                  [run](const std::string& error) {
                                    // A stream may report an error and then its end. Whichever
                                    // handler comes first settles the promise, and this check
                                    // keeps the other from adding a second result.
                                    if (run->promise.future().isFinished()) return;
                                    run->promise.addResult(fail(AiProviderError::fromStreamError(error)));
                                    run->promise.finish();
                                    Subscription cancelled = std::move(run->subscription);
                                  },
                                  [run] {
                                    if (!run->promise.future().isFinished()) {
                                      run->promise.addResult(Outcome(parseReply(run->reply)));
                                      run->promise.finish();
                                    }
                                    // Moved into a local so that the run gives it up, while it
                                    // still lives until this handler returns.
                                    Subscription done = std::move(run->subscription);
                                    run->provider.reset();
                                  });
  return future;
}

}  // namespace tellwick::ai

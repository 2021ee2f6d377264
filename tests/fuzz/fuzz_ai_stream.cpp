// A streamed AI reply on arbitrary bytes: the line splitter (fed in runs
// whose size the first byte chooses), then every line through the
// server-sent-event reading and the providers' chunk readings, and the whole
// input as each service's tool reply and error body, OpenAI's and Ollama's
// model list, a tool schema cut down for Gemini, the hosted proxy's budget
// figures and the consistency check's reading of a reply. Nothing may crash,
// lines never hold a break, and the splitter stops for good after an error.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/ai/domain/providers/anthropic_format.h"
#include "features/ai/data/providers/app_gemini_provider.h"
#include "features/ai/domain/providers/gemini_message_formatter.h"
#include "features/ai/domain/providers/ollama_format.h"
#include "features/ai/domain/providers/openai_format.h"
#include "features/ai/domain/usecases/consistency_check_use_case.h"
#include "platform/json/json.h"
#include "platform/net/line_splitter.h"

using namespace tellwick;
using namespace tellwick::ai;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int step = 1 + data[0] % 17;
  const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

  LineSplitter splitter(4096);
  auto onLine = [](const QString& line) {
    if (line.contains(u'\n') || line.contains(u'\r')) std::abort();
    if (std::optional<Json> event = sseEventObject(line); event && !event->is_object()) std::abort();
    (void)openai::chunkOfLine(line);
    (void)ollama::chunkOfLine(line);
    (void)ollama::isDoneLine(line);
    (void)anthropic::chunkOfLine(line);
    (void)GeminiMessageFormatter::chunkOfLine(line);
    (void)GeminiMessageFormatter::isLastEvent(line);
    (void)anthropic::isEndOfMessage(line);
    (void)appGeminiBudgetOfLine(line);
    (void)appGeminiTextsOfLine(line);
    return true;
  };
  LineSplitter::Status status = LineSplitter::Status::ok;
  for (qsizetype at = 0; at < bytes.size(); at += step) {
    const LineSplitter::Status before = status;
    status = splitter.feed(bytes.mid(at, step), onLine);
    if (before != LineSplitter::Status::ok && status != before) std::abort();
  }
  std::optional<QString> rest;
  (void)splitter.takeRest(rest);
  if (rest) onLine(*rest);

  (void)openai::parseToolReply(bytes, {});
  (void)openai::parseModelList(bytes);
  (void)openai::friendlyStatusMessage(400, &bytes);
  (void)ollama::parseModelList(bytes);
  (void)anthropic::parseToolReply(bytes, {});
  (void)anthropic::friendlyStatusMessage(400, &bytes);
  (void)GeminiMessageFormatter::parseToolReply(bytes, QStringLiteral("gemini"), {}, 0);
  (void)appGeminiStatusFailure(402, &bytes);
  if (auto schema = parseJson(bytes); schema.ok()) {
    (void)GeminiMessageFormatter::sanitizeSchema(schema.value());
    (void)AppAiBudgetMetadata::fromJson(schema.value());
  }
  // A reply always reads as findings: never none for a reply that is not an empty array.
  const std::vector<ConsistencyFinding> findings = ConsistencyCheckUseCase::parseReply(QString::fromUtf8(bytes));
  if (findings.empty() && !QString::fromUtf8(bytes).contains(u'[')) std::abort();
  return 0;
}

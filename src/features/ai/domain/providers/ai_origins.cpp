/*
 * Reads service base addresses out of a JSON object, starting from the defaults and replacing one
 * at a time, so text that cannot be parsed leaves them all standing.
 */
#include "features/ai/domain/providers/ai_origins.h"

#include <QUrl>

#include "platform/json/json.h"

namespace tellwick::ai {

namespace {

void takeOrigin(const Json& object, const char* key, QString& origin) {
  const QString text = jsonString(object, key);
  const QUrl url(text, QUrl::StrictMode);
  // Text without a host, such as "https:", is turned away here and the default stays.
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    return;
  }
  origin = text;
  while (origin.endsWith(u'/')) origin.chop(1);
}

}  // namespace

AiOrigins AiOrigins::fromJsonText(const QString& text) {
  AiOrigins origins;
  auto parsed = parseJson(text);
  if (!parsed.ok() || !parsed.value().is_object()) return origins;
  takeOrigin(parsed.value(), "openai", origins.openai);
  takeOrigin(parsed.value(), "anthropic", origins.anthropic);
  takeOrigin(parsed.value(), "gemini", origins.gemini);
  return origins;
}

AiOrigins AiOrigins::forThisRun() {
#ifdef TELLWICK_TEST_HOOKS
  // A shipping build has no such door.
  if (const QString text = qEnvironmentVariable(kAiOriginsVariable); !text.isEmpty()) return fromJsonText(text);
#endif
  return {};
}

}  // namespace tellwick::ai

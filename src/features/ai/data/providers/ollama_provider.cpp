/*
 * Talks to an Ollama server over its HTTP interface, with the ollama helpers building the bodies
 * and reading the replies. Chat describes its request and line callbacks in an AiStreamPlan for
 * openChatStream, and the model list goes through sendWhole; both carry a text that names the base
 * address for when the server cannot be reached. The static address check decides whether a plain
 * HTTP base may be used. The constructor does not run it, so whoever creates a provider has to do
 * so first.
 */
#include "features/ai/data/providers/ollama_provider.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include "features/ai/data/providers/ai_requests.h"
#include "features/ai/domain/providers/ollama_format.h"
#include "platform/json/json.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

// The base is kept exactly as given, and the request paths are appended to it directly. A null
// timer source is replaced by the Qt one, so timers_ can be passed on unchecked.
OllamaProvider::OllamaProvider(QString baseUrl, QString model, std::shared_ptr<TimerSource> timers,
                               const AiNetworkFactory& network)
    : baseUrl_(std::move(baseUrl)),
      model_(model.isEmpty() ? QString::fromLatin1(kOllamaDefaultModel) : std::move(model)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()),
      network_(network()) {}

Stream<QString> OllamaProvider::chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                     const AiChatOptions& options) {
  AiStreamPlan plan;
  plan.request.method = "POST";
  plan.request.url = QUrl(baseUrl_ + QStringLiteral("/api/chat"));
  plan.request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  plan.request.body =
      QByteArray::fromStdString(dumpJson(ollama::chatBody(model_, messages, systemPrompt, options.temperature)));
  plan.request.timeoutMs = kAiStreamHeadTimeoutMs;
  plan.connectionText = ollama::cannotReachMessage(baseUrl_);
  // The model name is captured by copy, since the head of the reply comes after chat has returned.
  // A 404 is told apart because here it means that the model is not on the server, which the
  // writer can act on; other failures get the general text for their status.
  plan.failureOf = [model = model_](const AiHttpReply& head) -> std::optional<AiProviderError> {
    if (head.status == 200) return std::nullopt;
    if (head.status == 404) return AiProviderError::service(ollama::modelNotFoundMessage(model));
    return AiProviderError::service(ollama::statusMessage(head.status, model));
  };
  plan.chunksOf = [](const QString& line, const std::function<void(const QString&)>& emitChunk) {
    if (auto chunk = ollama::chunkOfLine(line)) emitChunk(*chunk);
  };
  // A reply closed before its "done" line was cut off, however cleanly it closed.
  plan.isEndLine = [](const QString& line) { return ollama::isDoneLine(line); };
  return openChatStream(timers_, network_, std::move(plan));
}

AiOutcome<QStringList> OllamaProvider::listModels() {
  AiHttpRequest request;
  request.method = "GET";
  request.url = QUrl(baseUrl_ + QStringLiteral("/api/tags"));
  request.timeoutMs = kAiModelListTimeoutMs;
  return sendWhole<QStringList>(
      timers_, network_, request,
      [](const AiHttpReply& reply) -> Result<QStringList, AiProviderError> { return ollama::parseModelList(reply.body); },
      ollama::cannotReachMessage(baseUrl_));
}

// Sends the same request as listModels and keeps only whether it succeeded, so a reply that does
// not parse as a model list fails the test too.
AiOutcome<void> OllamaProvider::testConnection() {
  return succeedsWhenListed(listModels());
}

std::optional<QString> OllamaProvider::validateBaseUrl(const QString& baseUrl) {
  const QUrl url(baseUrl);
  if (!url.isValid() || url.scheme().toLower() != QLatin1String("http")) return std::nullopt;
  if (isLocalOrPrivateHost(url.host().toLower())) return std::nullopt;
  return QStringLiteral(
      "Remote Ollama URLs must use HTTPS. HTTP is only allowed for local and private network addresses.");
}

// Only this computer and literal private IPv4 addresses: a name such as
// "10.0.attacker.example" is anyone's, and the conversation would cross the
// internet unencrypted.
bool OllamaProvider::isLocalOrPrivateHost(const QString& host) {
  QString name = host.toLower();
  // An IPv6 host may be passed in its bracketed URL form: "[::1]" becomes "::1" and matches below.
  if (name.startsWith(u'[') && name.endsWith(u']')) name = name.mid(1, name.size() - 2);
  if (name == QLatin1String("localhost") || name == QLatin1String("127.0.0.1") || name == QLatin1String("::1")) {
    return true;
  }
  static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
  if (!dotted.match(name).hasMatch()) return false;
  QHostAddress address;
  if (!address.setAddress(name) || address.protocol() != QAbstractSocket::IPv4Protocol) return false;
  return address.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8) ||
         address.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12) ||
         address.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16) ||
         address.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
}

}  // namespace tellwick::ai

/*
 * Keeps the writer's licence key in the secure store and uses it to have a text analysed, giving a
 * style report or a failure through a future. An analysis runs in two steps: the key is read
 * first, then the text is posted and the JSON reply turned into a report, so a missing key is
 * reported before a bad address. The key functions turn the store's results into plainer ones, and
 * their continuations are tied to one context object owned by the service. Failures carry a flag
 * that says whether their message stands alone or needs a prefix.
 */
#include "features/writing_aids/data/pro_writing_aid_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPromise>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "platform/log/debug_log.h"
#include "platform/net/network_access.h"
#include "platform/prefs/preference_store.h"
#include "platform/secure/secure_store.h"
#include "platform/state/continue_in.h"

namespace tellwick::writing_aids {

namespace {

const QString kStyleLogSource = QStringLiteral("style");

// The two helpers differ in the flag alone. A service() text is a full sentence or the service's
// status; a failed() text is a fragment that reads on from the prefix, as in "Style analysis
// failed: the style service did not answer".
ProWritingAidException service(QString message) { return {true, std::move(message)}; }
ProWritingAidException failed(QString message) { return {false, std::move(message)}; }

}  // namespace

ProWritingAidService::ProWritingAidService(ProWritingAidServiceOptions options)
    : options_(std::move(options)), network_(makeOwnedNetworkAccessManager()), context_(std::make_unique<QObject>()) {}

// Defined here, where the network manager's type is complete. Members go in reverse order of
// declaration, so the context of the continuations is destroyed before the network manager and the
// options.
ProWritingAidService::~ProWritingAidService() = default;

// Falls back to the default on a missing store, a failed read, an unset value or a blank one. The
// result is already trimmed when it comes from the preference, and send() relies on that.
QString ProWritingAidService::endpoint() const {
  if (options_.preferences) {
    const auto stored = options_.preferences->getString(kProWritingAidEndpointKey);
    if (stored.ok() && stored.value() && !QString::fromStdString(*stored.value()).trimmed().isEmpty()) {
      return QString::fromStdString(*stored.value()).trimmed();
    }
  }
  return QString::fromLatin1(kDefaultProWritingAidEndpoint);
}

// Gives the reason as bare text; send() wraps it as a failure that takes the prefix.
std::optional<QString> ProWritingAidService::checkAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    return QStringLiteral("the style service address is not a web address");
  }
  if (scheme == QLatin1String("http") && !isLoopbackHost(url.host())) {
    return QStringLiteral("the style service address must start with https://");
  }
  return std::nullopt;
}

QFuture<std::optional<std::string>> ProWritingAidService::getApiKey() {
  if (!options_.secureStore) return QtFuture::makeReadyFuture(std::optional<std::string>());
  return continueIn(context_.get(), options_.secureStore->read(kProWritingAidKeyName),
                    [](const SecureStore::ReadResult& read) -> std::optional<std::string> {
                      // A store that cannot be read looks the same as one without a key, so
                      // analyze() then asks the writer for a key instead of reporting the store's
                      // error.
                      if (!read.ok()) return std::nullopt;
                      return read.value();
                    });
}

QFuture<Result<void, QString>> ProWritingAidService::saveApiKey(const std::string& key) {
  // The trimmed copy serves this test alone; the key is written exactly as given.
  if (QString::fromStdString(key).trimmed().isEmpty()) {
    return QtFuture::makeReadyFuture(Result<void, QString>(fail(QStringLiteral("the key is empty"))));
  }
  if (!options_.secureStore) {
    return QtFuture::makeReadyFuture(Result<void, QString>(fail(QStringLiteral("no key store"))));
  }
  return continueIn(context_.get(), options_.secureStore->write(kProWritingAidKeyName, key),
                    [](const SecureStore::WriteResult& written) -> Result<void, QString> {
                      if (written.ok()) return {};
                      // The error is the name of the store's error kind, not a sentence for the
                      // writer.
                      return fail(QString::fromLatin1(secureStoreErrorKindName(written.error().kind).data()));
                    });
}

QFuture<Result<void, QString>> ProWritingAidService::deleteApiKey() {
  if (!options_.secureStore) {
    return QtFuture::makeReadyFuture(Result<void, QString>(fail(QStringLiteral("no key store"))));
  }
  return continueIn(context_.get(), options_.secureStore->remove(kProWritingAidKeyName),
                    [](const SecureStore::WriteResult& removed) -> Result<void, QString> {
                      if (removed.ok()) return {};
                      return fail(QString::fromLatin1(secureStoreErrorKindName(removed.error().kind).data()));
                    });
}

QFuture<bool> ProWritingAidService::isConfigured() {
  // An empty stored key counts as none, by the same test as in analyze(); the two must stay alike,
  // or the panel could call the service ready while every analysis is refused.
  return continueIn(context_.get(), getApiKey(),
                    [](const std::optional<std::string>& key) { return key.has_value() && !key->empty(); });
}

QFuture<StyleAnalysisResult> ProWritingAidService::analyze(const QString& text) {
  // Answered before the key is read, so a blank text succeeds with an empty report even when no
  // key is set.
  if (text.trimmed().isEmpty()) return QtFuture::makeReadyFuture(StyleAnalysisResult(StyleReport{}));
  auto promise = std::make_shared<QPromise<StyleAnalysisResult>>();
  QFuture<StyleAnalysisResult> future = promise->future();
  promise->start();
  // The text is captured by value because the key arrives later, when the caller's reference may
  // be gone.
  continueIn(context_.get(), getApiKey(), [this, promise, text](const std::optional<std::string>& key) {
    if (!key || key->empty()) {
      promise->addResult(StyleAnalysisResult(fail(service(QString::fromLatin1(kNoProWritingAidKeyMessage)))));
      promise->finish();
      return;
    }
    // send() has a promise of its own; its result is passed on to the one whose future the caller
    // already holds.
    continueIn(context_.get(), send(text, *key), [promise](const StyleAnalysisResult& result) {
      promise->addResult(result);
      promise->finish();
    });
  });
  return future;
}

QFuture<StyleAnalysisResult> ProWritingAidService::send(const QString& text, const std::string& key) {
  const QString base = endpoint();
  // Checked before the request is built, so neither key nor text goes to an address that was
  // refused.
  if (auto refused = checkAddress(base)) return QtFuture::makeReadyFuture(StyleAnalysisResult(fail(failed(*refused))));
  QString address = base;
  while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  QNetworkRequest request(QUrl(address + QStringLiteral("/api/async/text")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // The key travels in this header and is no part of the JSON body.
  request.setRawHeader("licenseCode", QByteArray::fromStdString(key));
  request.setTransferTimeout(options_.transferTimeoutMs);
  // Redirects are not followed, so the key and the text stay with the configured host; a 3xx reply
  // ends as an API error below.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  nlohmann::ordered_json body;
  // toStdString() gives UTF-8, which dump() requires; it throws on other bytes.
  body["text"] = text.toStdString();
  // A braced list of strings becomes a JSON array, here of six report names.
  body["reports"] = {"grammar", "overused", "cliches", "pacing", "sticky", "dialogue_tags"};
  body["language"] = "en";
  body["style"] = "Creative";

  auto promise = std::make_shared<QPromise<StyleAnalysisResult>>();
  QFuture<StyleAnalysisResult> future = promise->future();
  promise->start();
  QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(body.dump()));
  logDebug(kStyleLogSource, QStringLiteral("analysis sent: %1 units").arg(text.size()));
  // The handler captures the reply and the promise but not the service, so it touches no member.
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
    reply->deleteLater();
    const auto finish = [&](StyleAnalysisResult result) {
      promise->addResult(std::move(result));
      promise->finish();
    };
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
      const auto error = reply->error();
      logDebug(kStyleLogSource, QStringLiteral("analysis failed without a reply (network error %1)").arg(int(error)));
      // Nothing in this function aborts the reply, so a cancelled operation is read as the
      // transfer time-out.
      if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        return finish(fail(failed(QStringLiteral("the style service did not answer"))));
      }
      return finish(fail(failed(QStringLiteral("the style service could not be reached"))));
    }
    const QByteArray data = reply->readAll();
    logDebug(kStyleLogSource, QStringLiteral("analysis reply: status %1, %2 bytes").arg(status).arg(data.size()));
    // The body of such a reply is left out of the message: a 401 reads "ProWritingAid API error:
    // 401".
    if (status != 200) return finish(fail(service(QStringLiteral("ProWritingAid API error: %1").arg(status))));
    // With exceptions switched off, a syntax error gives a discarded value, which the next line
    // must test before anything else is asked of it.
    const nlohmann::json parsed = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (parsed.is_discarded()) return finish(fail(failed(QStringLiteral("the style service's reply could not be read"))));
    // Valid JSON of another shape, such as an array, gets its own message, and fromJson() is
    // handed an object.
    if (!parsed.is_object()) {
      return finish(fail(service(QStringLiteral("ProWritingAid returned unexpected response format."))));
    }
    auto report = StyleReport::fromJson(parsed);
    if (!report.ok()) return finish(fail(failed(QStringLiteral("the style service's reply could not be read: ") + report.error())));
    finish(std::move(report.value()));
  });
  return future;
}

}  // namespace tellwick::writing_aids

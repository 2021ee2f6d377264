/*
 * Sends a text to a LanguageTool server and hands the outcome back through a future. A check
 * passes the blank-text test, the address check and the rate window in that order before anything
 * is posted; a refusal comes back as a future that is already finished. Once posted, the handlers
 * on the reply share one promise and two flags, and the finished handler settles the promise, also
 * after a cancel or an oversized reply, since both abort the reply and so end there. Calls belong
 * on the thread that made the service: the network manager is bound to it, and the window counters
 * have no lock.
 */
#include "features/writing_aids/data/language_tool_service.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include "platform/log/debug_log.h"
#include "platform/net/network_access.h"
#include "platform/prefs/preference_store.h"
#include "platform/time/timer_source.h"

namespace tellwick::writing_aids {

namespace {

using Kind = LanguageToolException::Kind;

LanguageToolException failure(Kind kind, QString message, int status = 0) {
  return LanguageToolException{kind, std::move(message), status};
}

const QString kGrammarLogSource = QStringLiteral("grammar");

// Form encoding of one value: everything but the unreserved characters
// escaped, so "+", "&", "=" and "%" in a text arrive as they are.
QString formValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Works on the raw bytes and minds case, so the first phrase is listed in two spellings. It is
// consulted for a 400, whose status alone does not tell a size refusal from another bad request.
bool saysTextTooLong(const QByteArray& body) {
  return body.contains("too long") || body.contains("Too long") || body.contains("exceeds the limit");
}

// All or nothing: one match that cannot be read makes the whole reply unreadable, while a reply
// without matches is a success with an empty list.
GrammarCheckResult readReply(const QByteArray& body) {
  auto issues = readLanguageToolMatches(body);
  if (!issues) return fail(failure(Kind::unreadableReply, QStringLiteral("the grammar server's reply could not be read")));
  return std::move(*issues);
}

}  // namespace

LanguageToolService::LanguageToolService(Options options)
    : options_(std::move(options)), network_(makeOwnedNetworkAccessManager()) {
  // The clock must be in place before the next line reads it. The first window starts with the
  // service, not with the first check.
  if (!options_.clock) options_.clock = makeQtTimerSource();
  windowStartMs_ = options_.clock->nowMs();
}

// Defined here because the header only declares QNetworkAccessManager, and unique_ptr needs the
// complete type to delete it.
LanguageToolService::~LanguageToolService() = default;

// A missing store, a failed read, an unset value and a blank one all lead to the default. The
// preference is read at each call, so a changed address holds from the next check on.
QString LanguageToolService::configuredAddress(const PreferenceStore* preferences) {
  if (preferences) {
    const auto stored = preferences->getString(kGrammarServerUrlKey);
    if (stored.ok() && stored.value() && !QString::fromStdString(*stored.value()).trimmed().isEmpty()) {
      return QString::fromStdString(*stored.value()).trimmed();
    }
  }
  return QString::fromLatin1(kDefaultGrammarServerUrl);
}

QString LanguageToolService::serverHost() const { return QUrl(baseAddress()).host(); }

std::optional<LanguageToolException> LanguageToolService::checkAddress(const QString& address) {
  // Strict mode makes a malformed address invalid instead of repairing it quietly.
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    return failure(Kind::badAddress, QStringLiteral("the grammar server address is not a web address"));
  }
  // Tested after the scheme check, so an ftp address is a badAddress, while plain http to another
  // machine is an insecureAddress.
  if (scheme == QLatin1String("http") && !isLoopbackHost(url.host())) {
    return failure(Kind::insecureAddress, QStringLiteral("the grammar server address must start with https://"));
  }
  return std::nullopt;
}

std::optional<LanguageToolException> LanguageToolService::enforceRateLimit() {
  const qint64 now = options_.clock->nowMs();
  // Whole seconds: after 59,999 ms the division gives 59 and the window goes on; after 60,000 ms
  // it gives 60 and a new one starts at this call.
  if ((now - windowStartMs_) / 1000 >= kRateWindowSeconds) {
    requestsInWindow_ = 0;
    windowStartMs_ = now;
  }
  // Counted before the comparison, so the 20th call passes and the 21st is refused. Refused calls
  // count too, but they leave the window's start alone and so do not lengthen the wait.
  ++requestsInWindow_;
  if (requestsInWindow_ > kRateLimitRequests) return failure(Kind::rateLimited, QString::fromLatin1(kRateLimitMessage));
  return std::nullopt;
}

QFuture<GrammarCheckResult> LanguageToolService::check(const QString& text, const QString& language,
                                                       const QStringList& disabledRules) {
  if (text.trimmed().isEmpty()) return QtFuture::makeReadyFuture(GrammarCheckResult(std::vector<GrammarIssue>{}));
  const QString base = baseAddress();
  // Stands before the rate window so that an unusable address takes none of the 20 calls.
  if (auto refused = checkAddress(base)) return QtFuture::makeReadyFuture(GrammarCheckResult(fail(*refused)));
  if (auto refused = enforceRateLimit()) {
    logDebug(kGrammarLogSource, QStringLiteral("check refused by the rate window (%1 calls)").arg(requestsInWindow_));
    return QtFuture::makeReadyFuture(GrammarCheckResult(fail(*refused)));
  }

  QUrlQuery form;
  // Values are escaped before they enter the query, and FullyEncoded keeps those escapes: "a+b"
  // goes out as "a%2Bb", where a bare plus would be read as a space in a form.
  form.addQueryItem(QStringLiteral("text"), formValue(text));
  form.addQueryItem(QStringLiteral("language"), formValue(language));
  if (!disabledRules.isEmpty()) {
    form.addQueryItem(QStringLiteral("disabledRules"), formValue(disabledRules.join(QLatin1Char(','))));
  }
  // A base ending in "/v2" and one ending in "/v2/" must both give "/v2/check", without a doubled
  // slash.
  QString address = base.trimmed();
  while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  QNetworkRequest request(QUrl(address + QStringLiteral("/check")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
  request.setTransferTimeout(options_.transferTimeoutMs);
  // A check reply is never a redirect the text should follow.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  // Shared because the finished handler outlives this function and settles it later.
  auto promise = std::make_shared<QPromise<GrammarCheckResult>>();
  QFuture<GrammarCheckResult> future = promise->future();
  promise->start();
  QNetworkReply* reply = network_->post(request, form.query(QUrl::FullyEncoded).toUtf8());
  logDebug(kGrammarLogSource, QStringLiteral("check sent: %1 units").arg(text.size()));

  // The caller's cancel closes the connection.
  auto* watcher = new QFutureWatcher<GrammarCheckResult>(reply);
  // Set before abort(), which itself emits finished; the handler must already see the flag there,
  // or it would report a failure for a check the caller gave up.
  auto aborted = std::make_shared<bool>(false);
  QObject::connect(watcher, &QFutureWatcherBase::canceled, reply, [reply, aborted] {
    *aborted = true;
    reply->abort();
  });
  // Set after the connection is made, so that a cancel cannot slip in unheard. The watcher is the
  // reply's child and goes with it.
  watcher->setFuture(future);

  auto oversized = std::make_shared<bool>(false);
  // Nothing reads from the reply until it is finished, so bytesAvailable() is the whole body
  // received so far.
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, oversized] {
    if (reply->bytesAvailable() > kMaxReplyBytes) {
      *oversized = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, aborted, oversized] {
    reply->deleteLater();
    // Ends the future without a result, so a caller who cancelled must not ask it for one. The
    // promise is asked as well, for a cancel whose signal has not reached the watcher yet.
    if (*aborted || promise->isCanceled()) {
      promise->finish();
      return;
    }
    // Without an HTTP status the attribute is empty and converts to 0, which the branch below
    // takes as no reply at all.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto finish = [&](GrammarCheckResult result) {
      promise->addResult(std::move(result));
      promise->finish();
    };
    // Must come before the status tests: the abort also leaves a cancelled error behind, which
    // they would take for a time-out or a closed connection.
    if (*oversized) {
      logDebug(kGrammarLogSource, QStringLiteral("check reply over the size limit"));
      return finish(fail(failure(Kind::unreadableReply, QStringLiteral("the grammar server's reply is too large"))));
    }
    if (status == 0) {
      const QNetworkReply::NetworkError error = reply->error();
      logDebug(kGrammarLogSource, QStringLiteral("check failed without a reply (network error %1)").arg(int(error)));
      // The transfer time-out ends the reply as cancelled.
      if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        return finish(fail(failure(Kind::timedOut, QStringLiteral("the grammar server did not answer"))));
      }
      return finish(fail(failure(Kind::unreachable, QStringLiteral("the grammar server could not be reached"))));
    }
    const QByteArray body = reply->readAll();
    logDebug(kGrammarLogSource, QStringLiteral("check reply: status %1, %2 bytes").arg(status).arg(body.size()));
    if (status == 413 || (status == 400 && saysTextTooLong(body))) {
      return finish(fail(failure(Kind::tooLong, QStringLiteral("LanguageTool API error: %1").arg(status), status)));
    }
    // A redirect lands here as well, because it is not followed: a 302 becomes an apiError with
    // status 302.
    if (status != 200) {
      return finish(fail(failure(Kind::apiError, QStringLiteral("LanguageTool API error: %1").arg(status), status)));
    }
    if (reply->error() != QNetworkReply::NoError) {
      // A 200 whose connection broke before the body was complete.
      return finish(fail(failure(Kind::unreachable, QStringLiteral("the grammar server closed the connection"))));
    }
    finish(readReply(body));
  });
  return future;
}

}  // namespace tellwick::writing_aids

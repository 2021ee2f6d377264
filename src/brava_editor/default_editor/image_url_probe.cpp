/*
 * Asks a web server for an address and judges by the status and content type whether an image is
 * there. A probe checks the address, sends a GET through a manager made on first use, and waits
 * for whichever comes first: headers that settle it, the end of the reply, or the time-out. These
 * all end in `finish`, where removal from the pending set lets just the first one answer. The
 * answer is posted through an object that dies with the probe, and the destructor drops the
 * replies still waiting.
 */
#include "brava_editor/default_editor/image_url_probe.h"

#include "brava_editor/core/editor_loggers.h"
#include "platform/net/network_access.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <set>

namespace tellwick::editor {

struct NetworkImageUrlProbe::Impl {
  int timeoutMs;
  // Made at the first probe of a web address: an editor opened without one
  // starts no network stack.
  std::unique_ptr<QNetworkAccessManager> owned;
  // The answers are posted through it, so none comes after the probe is gone.
  QObject context;
  // Replies still unanswered. With automatic deletion off, `finish` or the destructor has to free
  // each one.
  std::set<QNetworkReply*> pending;

  QNetworkAccessManager& manager() {
    if (!owned) {
      owned = makeOwnedNetworkAccessManager();
      owned->setCookieJar(nullptr);
      owned->setCache(nullptr);
      owned->setAutoDeleteReplies(false);
      // No credentials are ever offered: the request simply fails.
      QObject::connect(owned.get(), &QNetworkAccessManager::authenticationRequired, owned.get(),
                       [](QNetworkReply*, QAuthenticator*) {});
    }
    return *owned;
  }

  void finish(QNetworkReply* reply, const std::function<void(bool)>& done, bool isImage) {
    if (!pending.erase(reply)) return;  // answered already
    // Disconnecting comes before the abort because `abort` emits `finished`, which would run the
    // handler below in the middle of this call.
    reply->disconnect();
    if (reply->isRunning()) reply->abort();
    // This may run inside one of the reply's own signals, so the reply must outlive the current
    // call.
    reply->deleteLater();
    // Later, outside the network stack's own call.
    QTimer::singleShot(0, &context, [done, isImage] { done(isImage); });
  }
};

NetworkImageUrlProbe::NetworkImageUrlProbe(int timeoutMs) : impl_(std::make_unique<Impl>()) {
  impl_->timeoutMs = timeoutMs;
}

NetworkImageUrlProbe::~NetworkImageUrlProbe() {
  // The handlers hold a bare pointer to `Impl`, so they are cut off before it goes. Probes still
  // waiting get no answer.
  for (QNetworkReply* reply : impl_->pending) {
    reply->disconnect();
    if (reply->isRunning()) reply->abort();
    delete reply;
  }
  impl_->pending.clear();
}

void NetworkImageUrlProbe::probe(const QString& address, std::function<void(bool)> done) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // An address typed without a scheme is refused as well. The refusal is posted, so `done` does
  // not run inside `probe`.
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
    QTimer::singleShot(0, &impl_->context, [done] { done(false); });
    return;
  }
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  QNetworkReply* reply = impl_->manager().get(request);
  impl_->pending.insert(reply);
  Impl* impl = impl_.get();

  // Runs when headers arrive and again at the end. With no status yet, or a 3xx, the reply goes on
  // waiting; otherwise it is settled here: 404 gives false, 200 with `image/png` true, 200 with
  // `text/html` false.
  const auto decide = [impl, reply, done] {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const int code = status.toInt();
    if (code >= 300 && code < 400) return;  // a redirect being followed
    const Logger& log = editorOpsLog();
    if (code < 200 || code > 299) {
      log.fine(QStringLiteral("Failed to load URL: %1 - %2")
                   .arg(code)
                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
      impl->finish(reply, done, false);
      return;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (type.isEmpty()) {
      log.fine(QStringLiteral("Failed to determine URL content type."));
      impl->finish(reply, done, false);
      return;
    }
    // Media types are case-insensitive.
    const bool image = type.trimmed().startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
    if (!image) log.fine(QStringLiteral("URL is not an image. Ignoring"));
    impl->finish(reply, done, image);
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, decide);
  QObject::connect(reply, &QNetworkReply::finished, reply, [impl, reply, done, decide] {
    if (reply->error() != QNetworkReply::NoError) {
      // The error's code: Qt's texts name the address the writer typed.
      editorOpsLog().fine(QStringLiteral("Failed to load URL: network error %1").arg(static_cast<int>(reply->error())));
      impl->finish(reply, done, false);
      return;
    }
    // A reply can end unsettled, for instance with a 304; the `finish` after this then answers
    // false. If `decide` has answered, that second call finds the reply no longer pending and does
    // nothing.
    decide();
    impl->finish(reply, done, false);
  });
  // A server that trickles its headers forever is cut off too.
  auto* timer = new QTimer(reply);
  // As a child of the reply the timer is deleted with it, so an earlier answer need not stop it.
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, reply, [impl, reply, done] {
    editorOpsLog().fine(QStringLiteral("Failed to load URL: timed out"));
    impl->finish(reply, done, false);
  });
  timer->start(impl_->timeoutMs);
}

}  // namespace tellwick::editor

/*
 * Fetches one web page and converts it to Markdown as a job that can be cancelled. clip starts the
 * job, which vets the URL in fetch, resolves the host, sends the request from onAddresses and
 * gathers the body as the reply signals; onFinished then goes back to fetch for a redirect or on
 * to convert, which works on the service's thread pool. Results and errors alike pass through
 * finish, which clears running_ so that late callbacks do nothing. Jobs hold a plain pointer to
 * the pool, so the service must outlive them.
 */
#include "features/research/data/web_clipper_service.h"

#include <QFutureWatcher>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <zlib.h>

#include "features/research/domain/web_clip_page.h"
#include "platform/log/debug_log.h"
#include "platform/net/network_access.h"

namespace tellwick::research {

QString unsupportedSchemeText(const QString& scheme) {
  return QStringLiteral("Unsupported URL scheme \"%1\". Only HTTPS is allowed.").arg(scheme);
}
QString httpStatusText(int status) { return QStringLiteral("Failed to fetch page: HTTP %1").arg(status); }
// The 5 MB is spelled out here while the limit applied is kMaxWebClipBytes, so the two must change
// together.
QString responseTooLargeText(qint64 bytes) {
  return QStringLiteral("Response too large (%1 bytes). Maximum allowed is 5 MB.").arg(bytes);
}

namespace {

bool inV4(quint32 address, quint32 network, int bits) {
  const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
  return (address & mask) == (network & mask);
}

// Takes the address as a number with its first octet in the top byte, as toIPv4Address gives it;
// the table is written the same way.
bool isPublicIpv4(quint32 a) {
  static const struct {
    quint32 network;
    int bits;
  } refused[] = {
      {0x00000000, 8},   // "this network", 0.0.0.0
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // carrier-grade NAT
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local
      {0xAC100000, 12},  // private
      {0xC0000000, 24},  // protocol assignments
      {0xC0000200, 24},  // documentation
      {0xC0586300, 24},  // 6to4 relay
      {0xC0A80000, 16},  // private
      {0xC6120000, 15},  // benchmarking
      {0xC6336400, 24},  // documentation
      {0xCB007100, 24},  // documentation
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved, broadcast
  };
  for (const auto& range : refused) {
    if (inV4(a, range.network, range.bits)) return false;
  }
  return true;
}

// A URL may write an IPv6 host as "[::1]"; address parsing and the certificate name need it bare.
// A single bracket is left alone.
QString hostWithoutBrackets(QString host) {
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  return host;
}

class SystemHostResolver final : public HostResolver {
 public:
  std::shared_ptr<void> lookup(const QString& host, std::function<void(QList<QHostAddress>)> done) override {
    // The callback is tied to this object, and the handle's deleter holds it, so it lives as long
    // as the handle and the lookup can still report.
    auto context = std::make_shared<QObject>();
    const int id = QHostInfo::lookupHost(host, context.get(), [done = std::move(done)](const QHostInfo& info) {
      // A failed lookup becomes an empty list, which onAddresses reports as a host that cannot be
      // found.
      done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
    return std::shared_ptr<void>(new int(id), [context](int* lookupId) {
      QHostInfo::abortHostLookup(*lookupId);
      delete lookupId;
    });
  }
};

// What the worker hands back: without a page, `error` says why.
struct Conversion {
  std::optional<WebClipPage> page;
  QString error;
};

}  // namespace

// A gzip or deflate body inflated as it arrives, never past a given size.
class WebClipJob::Inflater {
 public:
  ~Inflater() {
    // inflateEnd may only follow a successful inflateInit2, which is what active_ records.
    if (active_) inflateEnd(&stream_);
  }
  // 15 is zlib's largest window; adding 16 expects a gzip header, adding 32 detects a zlib or gzip
  // header. The name must come trimmed and in lower case, and a list such as "gzip, br" is
  // refused.
  bool start(const QByteArray& encoding) {
    int bits = 0;
    if (encoding == "gzip" || encoding == "x-gzip") bits = 15 + 16;
    else if (encoding == "deflate") bits = 15 + 32;  // zlib-wrapped, as the name means
    else return false;
    active_ = inflateInit2(&stream_, bits) == Z_OK;
    return active_;
  }
  bool active() const { return active_; }
  // Appends to `out` until it holds `cap` bytes; false for a damaged stream.
  bool append(const QByteArray& chunk, QByteArray& out, qsizetype cap) {
    // An Inflater that was not started passes bytes through, so plain and compressed bodies share
    // one cap.
    if (!active_) {
      out.append(chunk.left(cap - out.size()));
      return true;
    }
    if (ended_) return true;
    // The cast is only for zlib's pointer type; inflate reads its input and does not write to it.
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    stream_.avail_in = static_cast<uInt>(chunk.size());
    while (stream_.avail_in > 0 && out.size() < cap) {
      char buffer[65536];
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      // Never offers zlib more room than is left: with a cap of 100 and 90 bytes held, it may
      // write 10.
      stream_.avail_out = static_cast<uInt>(std::min<qsizetype>(sizeof buffer, cap - out.size()));
      const int status = inflate(&stream_, Z_NO_FLUSH);
      out.append(buffer, static_cast<qsizetype>(reinterpret_cast<char*>(stream_.next_out) - buffer));
      if (status == Z_STREAM_END) {
        ended_ = true;
        return true;
      }
      // Z_BUF_ERROR means no progress was possible, not damage; the rest of the stream may come
      // with the next chunk.
      if (status != Z_OK && status != Z_BUF_ERROR) return false;
      if (status == Z_BUF_ERROR && stream_.avail_out != 0) break;
    }
    return true;
  }

 private:
  z_stream stream_{};
  bool active_ = false;
  bool ended_ = false;
};

bool isPublicAddress(const QHostAddress& address) {
  if (address.isNull()) return false;
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);  // IPv4-mapped IPv6 too
  if (isV4) return isPublicIpv4(v4);
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return false;
  const Q_IPV6ADDR b = address.toIPv6Address();
  const auto embeddedV4 = [&](int at) {
    return quint32(b[at]) << 24 | quint32(b[at + 1]) << 16 | quint32(b[at + 2]) << 8 | quint32(b[at + 3]);
  };
  // NAT64 (64:ff9b::/96) and 6to4 (2002::/16) carry an IPv4 address that decides.
  static const quint8 nat64[12] = {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  // These two tests must stay ahead of the 2000::/3 one: that would refuse every NAT64 address,
  // and would let a 6to4 address pass whatever IPv4 address it carries.
  if (std::equal(nat64, nat64 + 12, b.c)) return isPublicIpv4(embeddedV4(12));
  if (b[0] == 0x20 && b[1] == 0x02) return isPublicIpv4(embeddedV4(2));
  // Only global unicast (2000::/3), less documentation (2001:db8::/32) and
  // the protocol block (2001::/23, which holds Teredo and ORCHID).
  if ((b[0] & 0xE0) != 0x20) return false;
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;
  // The third byte below 2 spans 2001:0000 to 2001:01ff, which is the /23; 2001:4860 has 0x48
  // there and passes.
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] < 0x02) return false;
  return true;
}

// No value means the host is not a number in this notation, and fetch goes on to treat it as an
// IPv6 literal or a name.
std::optional<QHostAddress> parseIpv4Host(const QString& host) {
  if (host.isEmpty() || host.size() > 64) return std::nullopt;
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() > 4) return std::nullopt;
  std::vector<quint64> values;
  for (const QString& part : parts) {
    if (part.isEmpty()) return std::nullopt;
    bool ok = false;
    quint64 value = 0;
    if (part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
      value = part.size() == 2 ? 0 : part.mid(2).toULongLong(&ok, 16);
      if (part.size() == 2) ok = true;
    } else if (part.size() > 1 && part.startsWith(QLatin1Char('0'))) {
      // A leading zero means octal: "0177" is 127, while "08" fails to parse and the host is taken
      // for a name.
      value = part.mid(1).toULongLong(&ok, 8);
    } else {
      value = part.toULongLong(&ok, 10);
    }
    if (!ok) return std::nullopt;
    values.push_back(value);
  }
  // The last part fills the bytes the earlier ones leave.
  quint64 address = 0;
  const std::size_t n = values.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (values[i] > 255) return std::nullopt;
    // The first part lands in bits 24 to 31, the second in 16 to 23, the third in 8 to 15.
    address |= values[i] << (8 * (3 - i));
  }
  // One part leaves 32 bits for the last value, two leave 24, four leave 8. "127.1" thus gives 127
  // << 24 | 1, which is 127.0.0.1. The 64-bit shift keeps the bound for 32 bits representable.
  const int lastBits = 8 * int(5 - n);
  if (values.back() >= (quint64(1) << lastBits)) return std::nullopt;
  address |= values.back();
  return QHostAddress(quint32(address));
}

std::shared_ptr<HostResolver> makeSystemHostResolver() { return std::make_shared<SystemHostResolver>(); }

WebClipperService::WebClipperService(WebClipperOptions options)
    : options_(std::move(options)), pool_(std::make_unique<QThreadPool>()) {
  // Filled in once here, so jobs use the resolver, timers and admits without testing them; only
  // `ssl` may stay unset.
  if (!options_.resolver) options_.resolver = makeSystemHostResolver();
  if (!options_.timers) options_.timers = makeQtTimerSource();
  if (!options_.admits) options_.admits = [](const QHostAddress& address, quint16) { return isPublicAddress(address); };
  // The parser's tree is freed depth first: a deeply nested page needs a deep stack.
  pool_->setStackSize(64 * 1024 * 1024);
  // Further conversions wait in the pool's queue, and their clip's time limit runs on meanwhile.
  pool_->setMaxThreadCount(2);
}

// Defined here because the header only declares QThreadPool. Destroying the pool waits for
// conversions still running.
WebClipperService::~WebClipperService() = default;

// The private constructor rules out make_shared. Even when start fails at once, finish only queues
// the callback, so the caller holds the job before `done` runs.
std::shared_ptr<WebClipJob> WebClipperService::clip(const QString& address, Done done) {
  std::shared_ptr<WebClipJob> job(new WebClipJob(*this, std::move(done)));
  job->start(address);
  return job;
}

WebClipJob::WebClipJob(WebClipperService& service, WebClipperService::Done done)
    : options_(service.options_), pool_(service.pool_.get()), done_(std::move(done)) {}

WebClipJob::~WebClipJob() {
  // The worker shares this flag, so it can still read it and stop after the job is gone.
  cancelled_->store(true);
  dropReply();
}

void WebClipJob::cancel() {
  if (!running_) return;
  // Cleared first, so whatever the steps below set off finds the job already ended.
  running_ = false;
  done_ = nullptr;
  cancelled_->store(true);
  timeout_.reset();
  lookup_.reset();
  dropReply();
}

void WebClipJob::dropReply() {
  if (reply_) {
    // Disconnected before the abort, which emits finished at once and would otherwise re-enter
    // onFinished.
    reply_->disconnect(this);
    reply_->abort();
  }
  reply_.clear();
  if (manager_) {
    // Deferred because this can run inside a signal of the reply, which the manager owns and takes
    // down with it.
    manager_->deleteLater();
    manager_ = nullptr;
  }
}

// The first outcome wins: a conversion that ends after the timeout finds running_ false and is
// dropped.
void WebClipJob::finish(Result<WebClipResult, WebClipError> result) {
  if (!running_) return;
  running_ = false;
  timeout_.reset();
  lookup_.reset();
  dropReply();
  // Delivered from the event loop, so the caller may let go of the job in it.
  QMetaObject::invokeMethod(
      this,
      [this, result = std::move(result)]() mutable {
        // Moved to a local first: the callback may destroy the job, and with it the member that
        // would still be executing.
        auto done = std::move(done_);
        done_ = nullptr;
        if (done) done(std::move(result));
      },
      Qt::QueuedConnection);
}

void WebClipJob::start(const QString& address) {
  // The whole clip, redirects and body included, within the one limit.
  timeout_ = options_.timers->startSingleShot(kWebClipTimeoutMs, [this] {
    // finish does not set this flag, so without it a conversion under way would run on after the
    // timeout.
    cancelled_->store(true);
    refuse(kWebClipTimedOut);
  });
  const QUrl url(address.trimmed());
  if (!url.isValid() || url.scheme().isEmpty()) {
    failWith(QStringLiteral("the address cannot be read"));
    return;
  }
  // Set once from the address entered, so after redirects the result still names that one, while
  // current_ moves with each hop.
  shownAddress_ = url.toString(QUrl::RemoveUserInfo);
  fetch(url);
}

// The single entry for the first address and for each redirect, so no hop escapes the checks.
void WebClipJob::fetch(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("https")) {
    refuse(unsupportedSchemeText(scheme));
    return;
  }
  const QString host = hostWithoutBrackets(url.host(QUrl::FullyEncoded)).toLower();
  if (host.isEmpty()) {
    failWith(QStringLiteral("the address has no host"));
    return;
  }
  // Kept as the base against which a relative redirect is resolved.
  current_ = url;
  if (host == QLatin1String("localhost") || host == QLatin1String("localhost.") ||
      host.endsWith(QLatin1String(".localhost")) ||
      host.endsWith(QLatin1String(".localhost."))) {
    refuse(kInternalAddressRefused);
    return;
  }
  // Literal addresses need no lookup but take the same path as resolved ones, so admits judges
  // them too.
  if (auto v4 = parseIpv4Host(host)) {
    onAddresses(url, {*v4});
    return;
  }
  if (const QHostAddress literal(host); !literal.isNull()) {
    onAddresses(url, {literal});
    return;
  }
  // The handle must be kept: letting go of it aborts the lookup.
  lookup_ = options_.resolver->lookup(host, [this, url](QList<QHostAddress> addresses) {
    lookup_.reset();
    if (!running_) return;
    onAddresses(url, addresses);
  });
}

void WebClipJob::onAddresses(const QUrl& url, const QList<QHostAddress>& addresses) {
  if (addresses.isEmpty()) {
    failWith(QStringLiteral("the host \"%1\" cannot be found").arg(url.host()));
    return;
  }
  const quint16 port = static_cast<quint16>(url.port(443));
  // Every answer must be admitted: a name that also points inward is refused.
  for (const QHostAddress& address : addresses) {
    if (!options_.admits(address, port)) {
      refuse(kInternalAddressRefused);
      return;
    }
  }
  // The first IPv4 answer is preferred; without one, the first address of the list is used. The
  // list cannot be empty here.
  QHostAddress target = addresses.front();
  for (const QHostAddress& address : addresses) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
      target = address;
      break;
    }
  }
  bool isV4 = false;
  const quint32 v4 = target.toIPv4Address(&isV4);
  if (isV4) target = QHostAddress(v4);

  QUrl direct = url;
  direct.setUserInfo(QString());
  direct.setHost(target.toString());
  QNetworkRequest request(direct);
  QString hostHeader = url.host(QUrl::FullyEncoded);
  // The port is named only when it is not the default: "example.com:8443", but plain "example.com"
  // for 443.
  if (url.port() != -1 && url.port() != 443) hostHeader += QLatin1Char(':') + QString::number(url.port());
  request.setRawHeader("Host", hostHeader.toUtf8());
  request.setRawHeader("User-Agent", kWebClipUserAgent);
  request.setRawHeader("Accept", kWebClipAccept);
  // Asked for by name, a compressed body comes as sent and is inflated here,
  // counted as it inflates: a small stream can never grow past the limit in memory.
  request.setRawHeader("Accept-Encoding", "gzip, deflate");
  // The URL now holds an address, so without this the certificate would be checked against that
  // instead of the page's host.
  request.setPeerVerifyName(hostWithoutBrackets(url.host(QUrl::FullyEncoded)));
  // Redirects followed by Qt itself would skip the vetting in fetch.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setDecompressedSafetyCheckThreshold(kMaxWebClipBytes);
  if (options_.ssl) request.setSslConfiguration(*options_.ssl);

  // Must precede the new manager, or the previous hop's reply would stay connected; the resets
  // below keep its data out of this body.
  dropReply();
  // A manager of its own: no connection of another clip is reused, no proxy
  // stands between the vetted address and the request.
  manager_ = makeNetworkAccessManager();
  manager_->setProxy(QNetworkProxy::NoProxy);
  manager_->setCookieJar(nullptr);
  body_.clear();
  contentType_.clear();
  inflater_.reset();
  reply_ = manager_->get(request);
  // Bounds what Qt holds unread, so the download cannot run far ahead of the count in onReadyRead.
  reply_->setReadBufferSize(256 * 1024);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &WebClipJob::onMetaData);
  connect(reply_, &QNetworkReply::readyRead, this, &WebClipJob::onReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &WebClipJob::onFinished);
}

void WebClipJob::onMetaData() {
  if (!reply_ || !running_) return;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return;
  const int code = status.toInt();
  if (code >= 300 && code < 400 && reply_->hasRawHeader("Location")) return;  // taken when it ends
  // Any other status ends the clip, 204 and a redirect without "Location" included.
  if (code != 200) {
    refuse(httpStatusText(code));
    return;
  }
  // A compressed body's length says nothing of what it inflates to; that is counted as it comes.
  if (!reply_->hasRawHeader("Content-Encoding")) {
    bool ok = false;
    const qint64 length = reply_->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    // Only an early exit: a missing or unreadable length passes, and onReadyRead still counts the
    // bytes.
    if (ok && length > kMaxWebClipBytes) {
      refuse(responseTooLargeText(length));
      return;
    }
  }
}

void WebClipJob::onReadyRead() {
  if (!reply_ || !running_) return;
  const int code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (code != 200) {
    reply_->readAll();  // a redirect's own body is not kept
    return;
  }
  // Made with the first body data, when the headers are known; each hop starts without one.
  if (!inflater_) {
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
      inflater_ = std::make_unique<Inflater>();
      if (!inflater_->start(encoding)) {
        failWith(QStringLiteral("the page is sent in an encoding that cannot be read"));
        return;
      }
    } else {
      inflater_ = std::make_unique<Inflater>();
    }
  }
  const QByteArray chunk = reply_->readAll();
  // The one extra byte tells a body of exactly the limit, which passes, from a longer one, which
  // would otherwise be cut off unnoticed.
  if (!inflater_->append(chunk, body_, kMaxWebClipBytes + 1)) {
    failWith(QStringLiteral("the page's compressed body is damaged"));
    return;
  }
  if (body_.size() > kMaxWebClipBytes) {
    const bool compressed = inflater_->active();
    const qint64 told = reply_->rawHeader("Content-Length").trimmed().toLongLong();
    // The header's length is quoted only for an uncompressed body; otherwise the number is the
    // count so far, which stops at the limit plus one.
    refuse(responseTooLargeText(compressed || told <= 0 ? body_.size() : told));
  }
}

void WebClipJob::onFinished() {
  if (!reply_ || !running_) return;
  QNetworkReply* reply = reply_;
  const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (code >= 300 && code < 400 && reply->hasRawHeader("Location")) {
    const QUrl next = current_.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode));
    // Counted before the test, so five redirects are followed and the sixth fails.
    if (++hops_ > kMaxWebClipRedirects) {
      failWith(QStringLiteral("the page redirects too often"));
      return;
    }
    if (!next.isValid()) {
      failWith(QStringLiteral("the page redirects to an address that cannot be read"));
      return;
    }
    fetch(next);
    return;
  }
  // Code 0 means no HTTP answer came, as when the connection or TLS fails. Qt also sets an error
  // for statuses such as 404, which are reported by their number below.
  if (reply->error() != QNetworkReply::NoError && code == 0) {
    failWith(reply->errorString());
    return;
  }
  if (code != 200) {
    refuse(httpStatusText(code));
    return;
  }
  // Takes what is still unread; this can itself end the clip, hence the test after it.
  onReadyRead();
  if (!running_) return;
  // A transfer that breaks off after a 200 is an error, so half a page is not converted.
  if (reply->error() != QNetworkReply::NoError) {
    failWith(reply->errorString());
    return;
  }
  contentType_ = reply->rawHeader("Content-Type");
  if (!isWebPageContentType(contentType_)) {
    failWith(QStringLiteral("the address is not a web page but %1").arg(QString::fromLatin1(contentType_.split(';').value(0).trimmed().left(80))));
    return;
  }
  // Only after the content type is copied out, as the reply is gone from here on.
  dropReply();
  convert();
}

void WebClipJob::convert() {
  auto* watcher = new QFutureWatcher<Conversion>(this);
  const QByteArray body = std::move(body_);
  body_ = QByteArray();
  const QByteArray contentType = contentType_;
  const QString address = shownAddress_;
  const QString host = current_.host();
  // The worker gets copies and a share of the flag, never the job itself, which may be destroyed
  // while it runs.
  const auto cancelled = cancelled_;
  connect(watcher, &QFutureWatcher<Conversion>::finished, this, [this, watcher] {
    watcher->deleteLater();
    if (!running_) return;
    Conversion done = watcher->result();
    if (!done.page) {
      failWith(done.error);
      return;
    }
    logDebug(QStringLiteral("web_clip"), QStringLiteral("converted, %1 characters").arg(done.page->markdown.size()));
    finish(WebClipResult{done.page->title, done.page->markdown, shownAddress_});
  });
  watcher->setFuture(QtConcurrent::run(pool_, [body, contentType, address, host, cancelled]() -> Conversion {
    const QString html = decodeWebPageBody(body, contentType);
    // Decoding takes no flag, so a cancel during it is noticed here; convertWebPage is given the
    // flag itself.
    if (cancelled->load()) return {std::nullopt, QStringLiteral("cancelled")};
    auto page = convertWebPage(html, address, host, cancelled.get());
    if (!page) return {std::nullopt, QStringLiteral("cancelled")};
    return {std::move(page), {}};
  }));
}

}  // namespace tellwick::research

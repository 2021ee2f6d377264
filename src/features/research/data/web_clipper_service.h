#pragma once

// One public web page fetched over HTTPS and turned into a Markdown research
// note. The address is vetted before any connection: the scheme must be
// https, and every address its host resolves to must be public; the request
// then goes to that vetted address itself (the page's host name travels in
// the "Host" header and the certificate check), so a second name lookup
// cannot point it elsewhere. Redirects are followed by hand, each hop vetted
// again; the body is counted as it arrives and the time is bounded.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/result/result.h"
#include "platform/time/timer_source.h"

class QNetworkAccessManager;
class QNetworkReply;
class QThreadPool;

namespace tellwick::research {

inline constexpr int kWebClipTimeoutMs = 10000;
inline constexpr int kMaxWebClipRedirects = 5;
inline constexpr char kWebClipUserAgent[] = "tellwick/1.0 Research Clipper";
inline constexpr char kWebClipAccept[] = "text/html,application/xhtml+xml";
inline const QString kInternalAddressRefused = QStringLiteral("Cannot clip internal network addresses.");
inline const QString kWebClipTimedOut = QStringLiteral("Request timed out after 10 seconds.");
QString unsupportedSchemeText(const QString& scheme);
QString httpStatusText(int status);
QString responseTooLargeText(qint64 bytes);

struct WebClipResult {
  QString title;
  QString markdown;
  QString url;  // the address fetched, without any user name or password
};

// `clipper` errors are the service's own refusals, shown as they stand;
// the others (transport, TLS, an unreadable address) are shown behind the
// dialog's prefix.
struct WebClipError {
  QString message;
  bool clipper = false;
  QString text() const { return clipper ? QStringLiteral("WebClipException: ") + message : message; }
};

// Whether an address may be clipped: public unicast only. Refused are
// loopback, private, link-local, unique-local, CGNAT, unspecified, multicast,
// broadcast, documentation and other reserved ranges; an IPv4-mapped (or
// NAT64 or 6to4) IPv6 address is judged by its IPv4 part.
bool isPublicAddress(const QHostAddress& address);

// A host written as an IPv4 address in any of the forms resolvers accept
// ("127.1", "2130706433", "0x7f.0.0.1", "0177.0.0.1"); none for a name.
std::optional<QHostAddress> parseIpv4Host(const QString& host);

// The names of a host, looked up off the caller's stack.
class HostResolver {
 public:
  virtual ~HostResolver() = default;
  // `done` runs once on the calling thread, with no addresses when the name is unknown.
  // The handle cancels the lookup when destroyed first.
  virtual std::shared_ptr<void> lookup(const QString& host, std::function<void(QList<QHostAddress>)> done) = 0;
};
std::shared_ptr<HostResolver> makeSystemHostResolver();

struct WebClipperOptions {
  std::shared_ptr<HostResolver> resolver;     // the system's when unset
  std::shared_ptr<TimerSource> timers;        // Qt's when unset
  // The addresses a connection may go to; isPublicAddress when unset.
  std::function<bool(const QHostAddress&, quint16 port)> admits;
  std::optional<QSslConfiguration> ssl;       // the system's trust when unset
};

class WebClipJob;

class WebClipperService {
 public:
  explicit WebClipperService(WebClipperOptions options = {});
  ~WebClipperService();

  using Done = std::function<void(Result<WebClipResult, WebClipError>)>;
  // Starts one clip; `done` runs once on this thread unless the job is
  // cancelled or destroyed first, which aborts the fetch and the conversion.
  std::shared_ptr<WebClipJob> clip(const QString& address, Done done);

 private:
  friend class WebClipJob;
  WebClipperOptions options_;
  std::unique_ptr<QThreadPool> pool_;
};

class WebClipJob final : public QObject {
  Q_OBJECT

 public:
  ~WebClipJob() override;
  void cancel();
  bool isRunning() const { return running_; }

 private:
  friend class WebClipperService;
  WebClipJob(WebClipperService& service, WebClipperService::Done done);
  void start(const QString& address);
  void fetch(const QUrl& url);
  void onAddresses(const QUrl& url, const QList<QHostAddress>& addresses);
  void onMetaData();
  void onReadyRead();
  void onFinished();
  void convert();
  void finish(Result<WebClipResult, WebClipError> result);
  void refuse(const QString& message) { finish(fail(WebClipError{message, true})); }
  void failWith(const QString& message) { finish(fail(WebClipError{message, false})); }
  void dropReply();

  class Inflater;
  WebClipperOptions options_;
  QThreadPool* pool_;
  WebClipperService::Done done_;
  QString shownAddress_;
  QUrl current_;
  int hops_ = 0;
  bool running_ = true;
  std::shared_ptr<void> lookup_;
  std::unique_ptr<Timer> timeout_;
  QNetworkAccessManager* manager_ = nullptr;
  QPointer<QNetworkReply> reply_;
  QByteArray body_;
  QByteArray contentType_;
  std::unique_ptr<Inflater> inflater_;
  std::shared_ptr<std::atomic_bool> cancelled_ = std::make_shared<std::atomic_bool>(false);
};

}  // namespace tellwick::research

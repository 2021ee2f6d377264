#pragma once

// The HTTP requests of the providers: a whole exchange under one limit, or a
// streamed one whose head has its own limit and whose body is read line by
// line (platform/net). Everything runs on the UI thread; nothing here logs a
// header or a body.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/net/line_stream_reader.h"

namespace tellwick {
class TimerSource;
}

namespace tellwick::ai {

inline constexpr int kAiStreamHeadTimeoutMs = 30000;
inline constexpr int kAiStreamLineTimeoutMs = 60000;
inline constexpr int kAiToolChatTimeoutMs = 120000;
inline constexpr int kAiModelListTimeoutMs = 60000;

struct AiHttpRequest {
  QByteArray method;
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  std::optional<QByteArray> body;
  int timeoutMs = kAiToolChatTimeoutMs;  // a streamed request: until the head
};

class AiLineStream;

enum class AiTransport { answered, timeout, connection };

struct AiHttpReply {
  AiTransport transport = AiTransport::answered;
  int status = 0;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;                       // whole requests only
  std::shared_ptr<AiLineStream> stream;  // streamed requests with a head only
  QString detail;                        // Qt's text of a lost connection

  QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
};

using AiReplyHandler = std::function<void(AiHttpReply)>;

// Asks the backend for a new session; answers whether one came back.
using AiSessionRefresher = std::function<QFuture<bool>()>;

// The providers' network: one guarded manager per provider, kept alive by
// the requests still under way.
using AiNetwork = std::shared_ptr<QNetworkAccessManager>;
using AiNetworkFactory = std::function<AiNetwork()>;
AiNetworkFactory defaultAiNetworkFactory();

// Calls `done` once, later, on this thread.
void sendWholeRequest(const AiNetwork& network, const std::shared_ptr<TimerSource>& timers,
                      const AiHttpRequest& request, AiReplyHandler done);
// `done` gets the head; its `stream` then holds the body's lines. Dropping
// the stream aborts the reply.
void sendStreamedRequest(const AiNetwork& network, const std::shared_ptr<TimerSource>& timers,
                         const AiHttpRequest& request, AiReplyHandler done);

// The body of a streamed reply. Lines that arrive before a listener are kept for it.
class AiLineStream {
 public:
  using LineFn = std::function<void(const QString& line)>;
  using EndFn = std::function<void(LineStreamEnd end)>;

  ~AiLineStream();
  void listen(LineFn onLine, EndFn onEnd);
  // Nothing more is handed on; safe inside the stream's own callbacks.
  void abort();

 private:
  friend void sendStreamedRequest(const AiNetwork&, const std::shared_ptr<TimerSource>&, const AiHttpRequest&,
                                  AiReplyHandler);
  void line(const QString& text);
  void end(LineStreamEnd how);

  AiNetwork network_;
  std::unique_ptr<LineStreamReader> reader_;
  QList<QString> early_;
  std::optional<LineStreamEnd> ended_;
  bool aborted_ = false;
  LineFn onLine_;
  EndFn onEnd_;
};

}  // namespace tellwick::ai

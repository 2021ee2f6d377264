/*
 * Runs a one-shot HTTP listener on the local machine that ends a sign-in wait. start() binds the
 * port, waitForCode() hands out a future and begins taking connections, and the first GET of the
 * callback path completes that future with its code, if it has one. Bytes go from acceptPending()
 * to read(), where the parser's verdict decides between waiting for more, dropping the socket and
 * answering. A set codeCompleter_ means a wait is pending; finishWait() takes it away, so
 * callback, timeout, cancel() and destructor cannot complete the future twice.
 */
#include "features/auth/data/desktop_oauth_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "features/auth/data/oauth_request.h"
#include "platform/log/debug_log.h"
#include "platform/time/timer_source.h"

namespace tellwick::auth {

namespace {

constexpr char kSuccessPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tellwick</title>"
    "<style>body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#1e1e24;color:#f2f2f2;font-family:sans-serif;text-align:center}</style></head>"
    "<body><div><h1>Sign-in successful</h1><p>You can close this tab and return to Tellwick.</p></div>"
    "<script>setTimeout(function(){window.close();},2000);</script></body></html>\n";

QByteArray response(int status, const QByteArray& body) {
  const QByteArray reason = status == 200 ? "OK" : "Not Found";
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  if (status == 200) head += "Content-Type: text/html; charset=utf-8\r\n";
  // The length counts bytes of the body, so the empty 404 body is sent as "Content-Length: 0" and
  // the browser does not wait for more.
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  return head + body;
}

}  // namespace

// One accepted socket until it is answered or dropped. The QPointer turns null when the socket is
// deleted elsewhere, so users of it check before touching it.
struct DesktopOAuthServer::Connection {
  QPointer<QTcpSocket> socket;
  QByteArray received;
  std::unique_ptr<Timer> deadline;
};

DesktopOAuthServer::DesktopOAuthServer(std::shared_ptr<TimerSource> timers, quint16 port)
    : timers_(std::move(timers)), port_(port) {}

DesktopOAuthServer::~DesktopOAuthServer() {
  // Completes a pending future with none, so its holder still gets an answer when the server
  // object goes away.
  if (codeCompleter_) finishWait(std::nullopt);
  connections_.clear();
  server_.reset();
}

bool DesktopOAuthServer::isListening() const { return server_ && server_->isListening(); }

Result<void, QString> DesktopOAuthServer::start() {
  // Kept local until listen() succeeds, so a failed start leaves server_ unchanged and the error
  // text can still be read.
  auto server = std::make_unique<QTcpServer>();
  // Qt's listener on Linux takes SO_REUSEADDR only, never SO_REUSEPORT, so a
  // second listener on a port in use fails here.
  if (!server->listen(QHostAddress::LocalHost, port_)) {
    return fail(QStringLiteral("could not listen on port %1: %2").arg(port_).arg(server->errorString()));
  }
  server_ = std::move(server);
  // Connections wait in the server's queue until a wait takes them.
  QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { acceptPending(); });
  logDebug(QStringLiteral("DesktopOAuthServer: listening on port %1").arg(port_));
  return {};
}

QFuture<std::optional<QString>> DesktopOAuthServer::waitForCode() {
  // Without a successful start() the caller gets an already finished future holding none.
  if (!server_) return QtFuture::makeReadyFuture(std::optional<QString>());
  codeCompleter_ = std::make_shared<QPromise<std::optional<QString>>>();
  codeCompleter_->start();
  QFuture<std::optional<QString>> result = codeCompleter_->future();
  waitTimer_ = timers_->startSingleShot(kDesktopOAuthWaitMs, [this] { finishWait(std::nullopt); });
  // A browser that connected after start() raised newConnection while no wait was pending, and
  // acceptPending() returned at once. No second signal comes for it, so the queue is looked at
  // here.
  acceptPending();
  return result;
}

void DesktopOAuthServer::acceptPending() {
  if (!server_ || !codeCompleter_) return;
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    // The Connection lives on the heap, so this address stays valid when the vector grows and
    // moves its pointers.
    Connection* raw = connection.get();
    // The time runs from acceptance and later bytes do not restart it, so sending one byte at a
    // time does not extend it.
    connection->deadline = timers_->startSingleShot(kDesktopOAuthRequestMs, [this, socket] { drop(socket); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, raw] { read(*raw); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] { drop(socket); });
    // Stored before the first read, because read() and drop() find the entry by searching this
    // list.
    connections_.push_back(std::move(connection));
    read(*raw);
  }
}

void DesktopOAuthServer::read(Connection& connection) {
  QTcpSocket* socket = connection.socket;
  if (!socket) return;
  // Never more than the head limit (and one byte to see it passed).
  connection.received += socket->read(kOAuthRequestHeadLimit + 1 - connection.received.size());
  // The whole buffer is parsed again after each arrival. A head cut in two is incomplete the first
  // time and complete once the second part is appended.
  const OAuthRequest request = parseOAuthRequest(connection.received);
  if (request.status == OAuthRequest::Status::incomplete) return;
  if (request.status == OAuthRequest::Status::refused) {
    drop(socket);
    return;
  }
  // A side request such as GET /favicon.ico, or a POST to the callback path, gets a 404 and the
  // wait goes on. A GET of the callback path without a code still counts and ends the wait with
  // none.
  const bool callback = request.method == "GET" && request.path == QLatin1String(kDesktopOAuthCallbackPath);
  // The answered socket leaves the listener's care and closes once its
  // answer is out, so stopping the listener does not cut the page short.
  const auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [socket](const auto& c) { return c->socket == socket; });
  // This frees the Connection behind the parameter, so from here on only the local socket and
  // request may be used.
  if (found != connections_.end()) connections_.erase(found);
  // The readyRead handler holds a pointer to the freed Connection and must be gone before more
  // bytes arrive.
  socket->disconnect();
  // A QTcpServer is the parent of the sockets it hands out and would delete this one along with
  // itself.
  socket->setParent(nullptr);
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  socket->write(callback ? response(200, kSuccessPage) : response(404, {}));
  socket->flush();
  socket->disconnectFromHost();
  // A socket that is already closed emits no further disconnected(), so its deletion is requested
  // here. A repeated deleteLater() has no further effect.
  if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
  // Later requests get the same page and change nothing.
  if (callback && codeCompleter_) finishWait(request.code);
}

// Does nothing for a socket that is no longer listed. A null argument matches an entry whose
// socket is already deleted, so the loop in stop() still removes one entry each turn.
void DesktopOAuthServer::drop(QTcpSocket* socket) {
  const auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [socket](const auto& c) { return c->socket == socket; });
  if (found == connections_.end()) return;
  std::unique_ptr<Connection> gone = std::move(*found);
  connections_.erase(found);
  if (gone->socket) {
    // Signals are cut before abort(), which would otherwise emit disconnected() and enter drop()
    // again.
    gone->socket->disconnect();
    gone->socket->abort();
    gone->socket->deleteLater();
  }
}

void DesktopOAuthServer::finishWait(std::optional<QString> code) {
  if (!codeCompleter_) return;
  // Moved to a local first, so a nested call finds no pending wait. The listener is stopped before
  // the result is published, so code continuing from the future finds isListening() false.
  auto completer = std::move(codeCompleter_);
  codeCompleter_.reset();
  waitTimer_.reset();
  stop();
  completer->addResult(std::move(code));
  completer->finish();
}

// Closes the listener and its unanswered connections but does not complete a pending future; that
// is the work of finishWait().
void DesktopOAuthServer::stop() {
  if (server_) {
    server_->close();
    while (!connections_.empty()) drop(connections_.back()->socket);
    // Not inside one of its own signals' handlers.
    server_.release()->deleteLater();
  }
  logDebug(QStringLiteral("DesktopOAuthServer: stopped"));
}

void DesktopOAuthServer::cancel() {
  cancelled_ = true;
  if (codeCompleter_) {
    logDebug(QStringLiteral("DesktopOAuthServer: cancelled"));
    finishWait(std::nullopt);
  }
}

}  // namespace tellwick::auth

/*
 * Gathers the bytes of each connection in its own buffer until a request is complete, stores it in
 * requests, then either replies with the current status and body or parks the socket for later.
 * The work is driven by Qt signals, so a test has to let events run to see traffic, and it sets
 * status, body and hold before the request arrives.
 */
#pragma once

// A tiny HTTP server on 127.0.0.1 for the backend client's tests: it records
// each request and answers with the status and body it is given, or holds
// the request unanswered until answerHeld() is called.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace tellwick::testing {

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

class FakeBackend {
 public:
  FakeBackend() {
    // Port 0 lets the system choose a free port, which url() then reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Shared with the lambda, because a request may arrive over several readyRead signals and
        // the buffer must outlive this loop.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          buffer->append(socket->readAll());
          if (auto request = complete(*buffer)) {
            buffer->clear();
            requests.append(*request);
            if (hold) {
              held_.append(socket);
            } else {
              respond(socket, status, body);
            }
          }
        });
      }
    });
  }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

  void answerHeld(int heldStatus, const QByteArray& heldBody) {
    // QPointer turns null when its socket is destroyed, so a connection deleted while held is
    // skipped.
    for (const QPointer<QTcpSocket>& socket : held_) {
      if (socket) respond(socket, heldStatus, heldBody);
    }
    held_.clear();
  }

  int status = 200;
  QByteArray body = "{}";
  bool hold = false;
  QList<RecordedRequest> requests;

 private:
  static std::optional<RecordedRequest> complete(const QByteArray& data) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    RecordedRequest request;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // The 4 covers the blank line that ends the headers: with end at 100 and a content-length of
    // 20, 124 bytes must be there before the request counts as complete.
    if (data.size() < end + 4 + length) return std::nullopt;
    request.body = data.mid(end + 4, length);
    return request;
  }

  static void respond(QTcpSocket* socket, int code, const QByteArray& content) {
    socket->write("HTTP/1.1 " + QByteArray::number(code) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content);
    socket->flush();
    // Closes once the pending bytes are written, in line with the Connection: close header.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QList<QPointer<QTcpSocket>> held_;
};

}  // namespace tellwick::testing

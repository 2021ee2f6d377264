#pragma once

// A LanguageTool server for tests, on 127.0.0.1 at a port the system picks,
// gone with the object. It reads the form-encoded POST /v2/check, records it,
// and answers what the test scripted: a recorded reply body, another status,
// a body that is not JSON, a size refusal, a late answer, or no answer at all
// (a stall, until answerHeld() or the client gives up). It notes each
// connection the client closes before its answer.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

namespace tellwick::testing {

// Reply bodies in the server's documented shape, written for these tests.
namespace language_tool_replies {
// "Their is a problm here." with one match of each kind.
inline const QByteArray kThreeKinds = R"json({"software":{"name":"LanguageTool","version":"6.3"},
"language":{"name":"English (US)","code":"en-US"},
"matches":[
{"message":"Possible spelling mistake found.","shortMessage":"Spelling mistake","offset":13,"length":5,
 "replacements":[{"value":"problem"},{"value":"probe"}],
 "context":{"text":"Their is a problm here.","offset":11,"length":5},
 "rule":{"id":"MORFOLOGIK_RULE_EN_US","description":"Possible spelling mistake","issueType":"misspelling",
  "category":{"id":"TYPOS","name":"Possible Typo"}}},
{"message":"Did you mean \"There\"?","offset":0,"length":5,"replacements":[{"value":"There"}],
 "rule":{"id":"THEIR_IS","category":{"id":"GRAMMAR","name":"Grammar"}}},
{"message":"This phrase is redundant.","offset":19,"length":4,"replacements":[],
 "rule":{"id":"HERE_REDUNDANT","category":{"id":"REDUNDANCY","name":"Redundant Phrases"}}}
]})json";
inline const QByteArray kNoMatches = R"({"software":{"name":"LanguageTool"},"matches":[]})";
}  // namespace language_tool_replies

struct LanguageToolRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QMap<QString, QString> form;           // decoded
  bool closedByClient = false;           // before it was answered
};

class FakeLanguageTool {
 public:
  struct Answer {
    int status = 200;
    QByteArray body = language_tool_replies::kNoMatches;
    bool stall = false;  // never answered unless answerHeld()
    int delayMs = 0;     // answered this late
    bool closeWithoutAnswer = false;
  };

  FakeLanguageTool() {
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          buffer->append(socket->readAll());
          auto request = complete(*buffer);
          if (!request) return;
          buffer->clear();
          const qsizetype index = requests.size();
          requests.append(*request);
          QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, index, socket] {
            if (!socket->property("answered").toBool() && index < requests.size()) requests[index].closedByClient = true;
          });
          Answer answer = next();
          if (answer.closeWithoutAnswer) {
            socket->setProperty("answered", true);
            socket->disconnectFromHost();
          } else if (answer.stall) {
            held_.append(socket);
          } else if (answer.delayMs > 0) {
            QPointer<QTcpSocket> later(socket);
            QTimer::singleShot(answer.delayMs, socket, [later, answer] {
              if (later) respond(later, answer.status, answer.body);
            });
          } else {
            respond(socket, answer.status, answer.body);
          }
        });
      }
    });
  }

  bool listening() const { return server_.isListening(); }
  quint16 port() const { return port_; }
  // The base address a client is configured with.
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/v2").arg(port_); }

  // Answers taken in order, one per request; then `standing`.
  void script(Answer answer) { scripted_.push_back(std::move(answer)); }
  Answer standing;

  // Answers every stalled request still open.
  void answerHeld(int status, const QByteArray& body) {
    for (const QPointer<QTcpSocket>& socket : held_) {
      if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(socket, status, body);
    }
    held_.clear();
  }

  // Stops taking connections (refused from now on) and starts again on the same port.
  void stop() { server_.close(); }
  bool restart() {
    return server_.listen(QHostAddress::LocalHost, port_);
  }

  QList<LanguageToolRequest> requests;

  // "{...matches:[...]}" with `count` grammar matches over one-letter spans.
  static QByteArray manyMatches(int count, int replacements = 1) {
    QByteArray out = "{\"matches\":[";
    for (int i = 0; i < count; ++i) {
      if (i) out += ',';
      out += "{\"message\":\"m\",\"offset\":" + QByteArray::number(i) + ",\"length\":1,\"replacements\":[";
      for (int r = 0; r < replacements; ++r) out += (r ? ",{\"value\":\"r" : "{\"value\":\"r") + QByteArray::number(r) + "\"}";
      out += "],\"rule\":{\"id\":\"R" + QByteArray::number(i) + "\",\"category\":{\"id\":\"GRAMMAR\",\"name\":\"G\"}}}";
    }
    return out + "]}";
  }

 private:
  Answer next() {
    if (scripted_.empty()) return standing;
    Answer answer = scripted_.front();
    scripted_.pop_front();
    return answer;
  }

  static QString decode(QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
  }

  static std::optional<LanguageToolRequest> complete(const QByteArray& data) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    LanguageToolRequest request;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    if (data.size() < end + 4 + length) return std::nullopt;
    for (const QByteArray& pair : data.mid(end + 4, length).split('&')) {
      if (pair.isEmpty()) continue;
      const qsizetype equals = pair.indexOf('=');
      request.form.insert(decode(pair.left(equals < 0 ? pair.size() : equals)),
                          equals < 0 ? QString() : decode(pair.mid(equals + 1)));
    }
    return request;
  }

  static void respond(QTcpSocket* socket, int code, const QByteArray& content) {
    socket->setProperty("answered", true);
    socket->write("HTTP/1.1 " + QByteArray::number(code) + " X\r\nContent-Type: application/json; charset=utf-8\r\n"
                  "Content-Length: " + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content);
    socket->flush();
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  quint16 port_ = 0;
  std::deque<Answer> scripted_;
  QList<QPointer<QTcpSocket>> held_;
};

}  // namespace tellwick::testing

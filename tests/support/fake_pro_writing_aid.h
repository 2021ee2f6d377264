/*
 * Serves scripted HTTP replies over a local socket, so client code can be tested without the real
 * service. Each connection gathers bytes in its own buffer until complete() finds a whole request;
 * the request is then stored in `requests` and an answer is taken from the script, or from
 * `standing` once the script is empty. The work is done in Qt signal handlers, so an event loop
 * must run while a test waits for a reply.
 */
#pragma once

// A ProWritingAid text-analysis server for tests, on 127.0.0.1 at a port the
// system picks, gone with the object. It checks the "licenseCode" header
// against a made-up key (401 when it differs), records each request, and
// answers a recorded report in the documented shape or what the test
// scripted: a status, another body, or a stall.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <memory>
#include <optional>

namespace tellwick::testing {

inline constexpr char kMadeUpProWritingAidKey[] = "test-licence-0000";

// Written for these tests in the service's reply shape.
inline const QByteArray kRecordedStyleReport = R"json({
"grammar":[{"offset":0,"length":5,"message":"Use \"There\".","replacements":["There"],"ruleId":"THEIR_THERE"}],
"overused":[{"offset":11,"length":4,"text":"very","suggestion":"Cut it"}],
"cliches":[{"offset":20,"length":12,"text":"dark and stormy","suggestion":""}],
"sticky":[{"offset":40,"length":30,"text":"It was of the kind that it was."}],
"dialogue_tags":[{"offset":80,"length":9,"text":"exclaimed","suggestion":"said"}],
"pacing":{"segments":[{"startOffset":0,"endOffset":10,"pace":"slow"},{"startOffset":10,"endOffset":40,"pace":"medium"},
 {"startOffset":40,"endOffset":100,"pace":"fast"}]},
"readability":{"flesch_kincaid":8.04,"gunning_fog":10.5,"coleman_liau":9,"avg_sentence_length":14,"avg_word_length":5}
})json";

struct StyleRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

class FakeProWritingAid {
 public:
  // The order of the fields matters, as {401, "{}"} below fills them by position.
  struct Answer {
    int status = 200;
    QByteArray body = kRecordedStyleReport;
    bool stall = false;
  };

  FakeProWritingAid() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          buffer->append(socket->readAll());
          auto request = complete(*buffer);
          // One readyRead may bring just part of a request; the bytes stay in the buffer until the
          // rest comes.
          if (!request) return;
          buffer->clear();
          requests.append(*request);
          Answer answer = scripted_.empty() ? standing : scripted_.front();
          if (!scripted_.empty()) scripted_.pop_front();
          // This comes after the script is advanced, so a request with a wrong or missing key is
          // recorded, uses up a scripted answer and gets 401 even where a stall was scripted.
          if (request->headers.value("licensecode") != kMadeUpProWritingAidKey) answer = {401, "{}"};
          if (answer.stall) {
            held_.append(socket);
            return;
          }
          socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                        " X\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
          socket->flush();
          // Qt sends what is still waiting to be written before it closes.
          socket->disconnectFromHost();
        });
      }
    });
  }

  bool listening() const { return server_.isListening(); }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void script(Answer answer) { scripted_.push_back(std::move(answer)); }

  Answer standing;
  QList<StyleRequest> requests;

 private:
  static std::optional<StyleRequest> complete(const QByteArray& data) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    StyleRequest request;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      // Lower case lets the key check find "licensecode" however the client writes the name.
      if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // The 4 is the length of the blank line's marker: with end at 100 and a length of 20, 124
    // bytes are needed.
    if (data.size() < end + 4 + length) return std::nullopt;
    request.body = data.mid(end + 4, length);
    return request;
  }

  QTcpServer server_;
  std::deque<Answer> scripted_;
  QList<QPointer<QTcpSocket>> held_;
};

}  // namespace tellwick::testing

/*
 * Feeds LineStreamReader real HTTP responses, written byte by byte from a loopback server, and
 * records the status, lines and end it reports. Each test opens a reader, which waits until the
 * server has seen the request, and then sends pieces of a response and waits for the callbacks.
 * Network traffic runs in real time, while the reader's timeouts run on fake timers that move only
 * when a test advances them.
 */
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include "features/editor/fake_editor_timers.h"
#include "platform/net/line_stream_reader.h"
#include "platform/net/network_access.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

using tellwick::testing::waitUntil;

// A loopback server whose one connection the test writes to by hand.
class HandServer {
 public:
  // No port is given, so the system picks a free one, which url() reads back. Each new connection
  // replaces socket_, letting one server serve several readers in turn.
  HandServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      socket_ = server_.nextPendingConnection();
      QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { request_ += socket_->readAll(); });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/stream").arg(server_.serverPort())); }
  // Consumes the request, so the next call waits for the next connection's.
  bool waitForRequest() {
    // A blank line ends the request headers. By then socket_ is set, so send may be used.
    const bool seen = waitUntil([&] { return request_.contains("\r\n\r\n"); }, 5000);
    request_.clear();
    return seen;
  }
  // Gives no Content-Length, so the body lasts until the server closes the connection.
  void headers() { send("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n"); }
  void send(const QByteArray& bytes) {
    socket_->write(bytes);
    socket_->flush();
  }
  void close() { socket_->disconnectFromHost(); }

 private:
  QTcpServer server_;
  QTcpSocket* socket_ = nullptr;
  QByteArray request_;
};

// What the callbacks have reported so far; status and end stay empty until their callback runs.
struct Heard {
  std::optional<int> status;
  QStringList lines;
  std::optional<LineStreamEnd> end;
};

class LineStreamReaderTest : public ::testing::Test {
 protected:
  // Creates the reader before waiting for the request, so its callbacks are in place before the
  // server answers.
  std::unique_ptr<LineStreamReader> open(LineStreamLimits limits = {}) {
    QNetworkReply* reply = manager->get(QNetworkRequest(server.url()));
    LineStreamReader::Callbacks callbacks{[this](int status) { heard.status = status; },
                                          [this](const QString& line) { heard.lines << line; },
                                          [this](LineStreamEnd end, const QString&) { heard.end = end; }};
    auto reader = std::make_unique<LineStreamReader>(reply, timers, std::move(callbacks), limits);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(server.waitForRequest());
    return reader;
  }
  bool settle(const std::function<bool()>& until) { return waitUntil(until, 5000); }

  HandServer server;
  std::unique_ptr<QNetworkAccessManager> manager = makeOwnedNetworkAccessManager();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  Heard heard;
};

TEST_F(LineStreamReaderTest, LinesAreSplitAtEveryBreakAcrossChunks) {
  auto reader = open();
  server.headers();
  ASSERT_TRUE(settle([&] { return heard.status.has_value(); }));
  EXPECT_EQ(*heard.status, 200);
  // "é" (C3 A9) split between chunks, a CRLF split between chunks, a bare CR, and a last line without a break.
  const QList<QByteArray> chunks{"{\"a\":1}\n{\"b\":\"caf\xC3", "\xA9\"}\r", "\nthird\rfourth\n\n", "last"};
  for (const QByteArray& chunk : chunks) {
    server.send(chunk);
    // The condition never holds, so this just runs the event loop for 20 ms and lets the chunk
    // arrive apart from the next.
    waitUntil([] { return false; }, 20);
  }
  server.close();
  ASSERT_TRUE(settle([&] { return heard.end.has_value(); }));
  EXPECT_EQ(*heard.end, LineStreamEnd::finished);
  // The split CRLF counts as one break, the double newline after "fourth" gives an empty line, and
  // "last" is delivered when the body ends.
  EXPECT_EQ(heard.lines, (QStringList{QStringLiteral("{\"a\":1}"), QStringLiteral("{\"b\":\"caf\u00e9\"}"),
                                      QStringLiteral("third"), QStringLiteral("fourth"), QString(), QStringLiteral("last")}));
}

TEST_F(LineStreamReaderTest, MalformedTextAndOverlongLinesEndTheStream) {
  {
    auto reader = open();
    server.headers();
    // The bytes FF and FE never occur in valid UTF-8.
    server.send("good\nbad \xFF\xFE here\n");
    ASSERT_TRUE(settle([&] { return heard.end.has_value(); }));
    EXPECT_EQ(*heard.end, LineStreamEnd::malformedUtf8);
  }
  // Clears the first reader's results; otherwise the next wait for an end would succeed at once.
  heard = {};
  {
    // The third limit is the line length. The 64 bytes carry no break, so the reader must give up
    // past 16 without waiting for one.
    auto reader = open({30000, 60000, 16});
    server.headers();
    server.send("short\n" + QByteArray(64, 'x'));
    ASSERT_TRUE(settle([&] { return heard.end.has_value(); }));
    EXPECT_EQ(*heard.end, LineStreamEnd::lineTooLong);
    EXPECT_EQ(heard.lines, QStringList{QStringLiteral("short")});
  }
}

TEST_F(LineStreamReaderTest, ABodyCutOffBeforeItsEndFailsAfterItsCompleteLines) {
  auto reader = open();
  server.send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
  // Chunk size 6 covers "first" and its newline.
  server.send("6\r\nfirst\n\r\n");
  ASSERT_TRUE(settle([&] { return heard.lines.size() == 1; }));
  // Announces four bytes but sends two before closing. The partial "se" must not be reported as a
  // line.
  server.send("4\r\nse");
  server.close();
  ASSERT_TRUE(settle([&] { return heard.end.has_value(); }));
  EXPECT_EQ(*heard.end, LineStreamEnd::failed);
  EXPECT_EQ(heard.lines, QStringList{QStringLiteral("first")});
}

TEST_F(LineStreamReaderTest, TheWaitsForHeadersAndForTheNextLineRunOnTheTimerSource) {
  {
    // The limits are 1000 ms for the headers and 5000 ms for the next line; 999 ms must not end
    // the stream, one more must.
    auto reader = open({1000, 5000, 1024});
    timers->advance(999);
    EXPECT_FALSE(heard.end);
    timers->advance(1);
    ASSERT_TRUE(heard.end);
    EXPECT_EQ(*heard.end, LineStreamEnd::headersTimeout);
  }
  heard = {};
  {
    auto reader = open({1000, 5000, 1024});
    server.headers();
    ASSERT_TRUE(settle([&] { return heard.status.has_value(); }));
    server.send("one\ntw");
    ASSERT_TRUE(settle([&] { return heard.lines.size() == 1; }));
    timers->advance(4999);  // bytes without a complete line do not count
    server.send("o");
    // Gives the "o" real time to arrive while the fake clock stands at 4999 ms since the line
    // "one".
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(heard.end);
    // Reaches 5000 ms. Had the "o" restarted the wait, no timeout would come here.
    timers->advance(1);
    ASSERT_TRUE(heard.end);
    EXPECT_EQ(*heard.end, LineStreamEnd::lineTimeout);
  }
  heard = {};
  {
    auto reader = open();
    server.headers();
    reader->abort();
    // Checked without waiting, so abort has to report the end before it returns.
    ASSERT_TRUE(heard.end);
    EXPECT_EQ(*heard.end, LineStreamEnd::aborted);
  }
}

}  // namespace
}  // namespace tellwick

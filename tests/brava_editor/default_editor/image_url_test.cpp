/*
 * Checks that a paragraph holding just an image address turns into an image after a newline, and
 * that it stays a paragraph in the other cases. A small HTTP server on the loopback interface
 * plays the remote side. The fixture types the newline, the reaction asks the probe, and the
 * probe's answer arrives later through the event loop. The tests therefore keep processing events
 * until the answer count changes, and only then look at the document.
 */
#include "brava_editor/core/image_node.h"
#include "brava_editor/default_editor/link_reactions.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "editor_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using testing::EditorFixture;
using testing::para;

// Answers by path on 127.0.0.1; "/silent" never answers, "/slow" answers an image after 300 ms.
class LoopbackServer {
 public:
  LoopbackServer() {
    // No port is given, so the system picks a free one and runs in parallel do not collide.
    // Addresses must come from url(), which reads the chosen port.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One signal may stand for several waiting connections, so the loop takes them until none is
      // left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          // Peeking leaves the bytes in the buffer. If the request arrives in pieces, the next
          // readyRead sees it from its start again, and it is consumed only once the blank line
          // that ends the headers is there.
          const QByteArray request = socket->peek(8192);
          if (!request.contains("\r\n\r\n")) return;
          socket->readAll();
          // The path is the second word of the request line: "GET /img.png HTTP/1.1" gives
          // "/img.png". A line without a second word gives an empty path, which gets no answer.
          const QByteArray path = request.split(' ').value(1);
          answer(socket, path);
        });
      }
    });
  }
  QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
  quint16 port() const { return server_.serverPort(); }

 private:
  // The head already ends its last header line, so the added line break is the blank line that
  // closes the headers.
  static void send(QTcpSocket* socket, const QByteArray& head, bool endlessBody = false) {
    socket->write(head + "\r\n");
    // Sends 64 KiB although the image header announces 100000000 bytes, and nothing follows. A
    // probe that waited for the whole body would not succeed; it has to decide from the headers.
    if (endlessBody) socket->write(QByteArray(64 * 1024, 'x'));
  }
  // The delayed answer uses the socket as the timer's context, so it is dropped if the socket is
  // destroyed before the 300 ms are over.
  static void answer(QTcpSocket* socket, const QByteArray& path) {
    const QByteArray image = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000000\r\n";
    if (path == "/img.png") send(socket, image, true);
    else if (path == "/upper") send(socket, "HTTP/1.1 200 OK\r\nContent-Type: IMAGE/PNG\r\nContent-Length: 0\r\n");
    else if (path == "/missing") send(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n");
    else if (path == "/error") send(socket, "HTTP/1.1 500 Oops\r\nContent-Type: image/png\r\nContent-Length: 0\r\n");
    else if (path == "/html") send(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 0\r\n");
    else if (path == "/untyped") send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n");
    else if (path == "/moved") send(socket, "HTTP/1.1 302 Found\r\nLocation: /img.png\r\nContent-Length: 0\r\n");
    else if (path == "/loop") send(socket, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n");
    else if (path == "/slow") QTimer::singleShot(300, socket, [socket, image] { send(socket, image, true); });
    // "/silent": nothing at all.
  }

  QTcpServer server_;
};

// Counts answers, so a test knows when a refusal has happened.
class CountingProbe final : public ImageUrlProbe {
 public:
  explicit CountingProbe(int timeoutMs) : inner_(timeoutMs) {}
  void probe(const QString& url, std::function<void(bool)> done) override {
    // The result is stored before done runs, and all of it happens in one callback, so a test that
    // sees answers reach 1 from its wait loop knows that done was called too.
    inner_.probe(url, [this, done](bool image) {
      ++answers;
      lastAnswer = image;
      done(image);
    });
  }
  int answers = 0;
  bool lastAnswer = false;

 private:
  NetworkImageUrlProbe inner_;
};

bool imageWaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asks once more after the loop, so a condition met during the last round of events still counts
  // as met.
  return done();
}

struct ImageFixture {
  explicit ImageFixture(const QString& text, int timeoutMs = 3000)
      : probe(std::make_shared<CountingProbe>(timeoutMs)),
        f({para("p", text)}, {std::make_shared<ImageUrlConversionReaction>(probe)}) {
    // The caret goes to the end first, so the newline leaves the whole address in "p" and puts an
    // empty node "n" behind it. That newline is what makes the reaction look at the paragraph.
    f.caret("p", static_cast<int>(text.size()));
    f.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  }
  bool isImage() const { return std::dynamic_pointer_cast<const ImageNode>(f.document->getNodeById("p")) != nullptr; }
  // Must stay declared before f: members are built in this order, and f's reaction is made from
  // the probe.
  std::shared_ptr<CountingProbe> probe;
  EditorFixture f;
};

TEST(ImageUrlConversion, AParagraphHoldingAnImageAddressBecomesAnImage) {
  LoopbackServer server;
  for (const char* path : {"/img.png", "/upper", "/moved"}) {
    ImageFixture image(server.url(path));
    ASSERT_TRUE(imageWaitUntil([&] { return image.probe->answers == 1; })) << path;
    // The conversion may come a little after the probe's answer, so it gets a short wait of its
    // own.
    ASSERT_TRUE(imageWaitUntil([&] { return image.isImage(); }, 200)) << path;
    const auto node = std::dynamic_pointer_cast<const ImageNode>(image.f.document->getNodeById("p"));
    // For "/moved" too, the image keeps the address that was written and not the one it was
    // redirected to.
    EXPECT_EQ(node->imageUrl(), server.url(path));
    EXPECT_EQ(image.f.ids(), QStringList({"p", "n"}));
  }
}

TEST(ImageUrlConversion, EveryOtherAnswerLeavesTheParagraph) {
  LoopbackServer server;
  // The server speaks plain HTTP, so the TLS handshake on this address cannot succeed.
  const QString tls = QStringLiteral("https://127.0.0.1:%1/img.png").arg(server.port());
  for (const QString& url : {server.url("/missing"), server.url("/error"), server.url("/html"), server.url("/untyped"),
                             server.url("/loop"), server.url("/silent"), tls, QStringLiteral("http://127.0.0.1:1/x.png")}) {
    // "/silent" is answered only by the probe's own timeout; 700 ms keeps that case short.
    ImageFixture image(url, 700);
    ASSERT_TRUE(imageWaitUntil([&] { return image.probe->answers == 1; })) << url.toStdString();
    // Gives a wrongly queued conversion the chance to run before the paragraph is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(image.probe->lastAnswer) << url.toStdString();
    EXPECT_FALSE(image.isImage()) << url.toStdString();
  }
  // No probe at all: more than the address, no scheme, or not an address.
  for (const QString& text : {server.url("/img.png") + " and more", QStringLiteral("www.example.com/x.png"),
                              QStringLiteral("plain words")}) {
    ImageFixture image(text);
    QCoreApplication::processEvents();
    EXPECT_EQ(image.probe->answers, 0) << text.toStdString();
  }
}

TEST(ImageUrlConversion, EditingOrClosingBeforeTheAnswer) {
  LoopbackServer server;
  {
    ImageFixture image(server.url("/slow"));
    // The answer takes 300 ms, so this edit comes first. The probe still reports an image, but for
    // an address that is no longer the paragraph's text.
    image.f.run(std::make_shared<InsertTextRequest>(DocumentPosition::text("p", 0), "x"));
    ASSERT_TRUE(imageWaitUntil([&] { return image.probe->answers == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(image.probe->lastAnswer);
    EXPECT_FALSE(image.isImage());
  }
  {
    // The editor goes while the probe lives on: the answer changes nothing.
    auto image = std::make_unique<ImageFixture>(server.url("/slow"));
    // These copies keep the probe and the document alive, so both can be inspected after the
    // editor is gone.
    const std::shared_ptr<CountingProbe> probe = image->probe;
    const std::shared_ptr<MutableDocument> document = image->f.document;
    image->f.editor.reset();
    ASSERT_TRUE(imageWaitUntil([&] { return probe->answers == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::dynamic_pointer_cast<const ParagraphNode>(document->getNodeById("p")));
  }
  {
    // Editor and probe go together: nothing is answered later.
    auto image = std::make_unique<ImageFixture>(server.url("/slow"));
    image.reset();
    QElapsedTimer t;
    // Runs events past the 300 ms at which the slow answer is due. There is nothing left to check;
    // the test passes if no late callback reaches the destroyed objects.
    t.start();
    while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

}  // namespace
}  // namespace tellwick::editor

// Showing a saved file in the file manager: the path reaches it whole, as
// one argument or one URL, and a file manager that does not answer is a
// failure the caller hears of. The D-Bus cases talk to a stand-in file
// manager on the session bus (ctest runs them once more in a bus of their
// own); without a bus the revealer must say it failed.

#include "platform/reveal/file_revealer.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>

#include "support/test_support.h"

#include <optional>

namespace tellwick {
namespace {

TEST(FileRevealerTest, ThePathStaysOneArgumentAndOneUrl) {
  struct Case {
    const char* name;
    QString path;
    QString url;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "/home/ann/Documents/My_Book.pdf", "file:///home/ann/Documents/My_Book.pdf"},
           {"spaces and a copy number", "/home/ann/Documents/My Book (1).pdf",
            "file:///home/ann/Documents/My%20Book%20(1).pdf"},
           {"shell characters", "/tmp/a;rm -rf ~ & \"q\" #1.txt", "file:///tmp/a;rm%20-rf%20~%20&%20%22q%22%20%231.txt"},
           {"non-Latin", "/tmp/Ærøskøbing.md", "file:///tmp/%C3%86r%C3%B8sk%C3%B8bing.md"},
       }) {
    SCOPED_TRACE(c.name);
    const QStringList args = explorerSelectArguments(c.path);
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], "/select,");
    EXPECT_EQ(args[1], QDir::toNativeSeparators(c.path));
    const FileManagerShowItems request = fileManagerShowItems(c.path);
    EXPECT_EQ(request.uris, QStringList{c.url});
    EXPECT_EQ(request.method, "ShowItems");
    EXPECT_EQ(request.interface, "org.freedesktop.FileManager1");
  }
}

// A file manager on its own bus connection that answers or refuses.
class StandInFileManager : public QDBusVirtualObject {
 public:
  bool refuse = false;
  std::vector<QDBusMessage> calls;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    calls.push_back(message);
    connection.send(refuse ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), "no")
                           : message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

std::optional<bool> revealAndWait(FileRevealer& revealer, const QString& path) {
  QObject context;
  std::optional<bool> outcome;
  revealer.reveal(path, &context, [&](bool revealed) { outcome = revealed; });
  EXPECT_FALSE(outcome) << "the outcome arrives later, not during the call";
  EXPECT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }, 10000));
  return outcome;
}

#ifndef Q_OS_WIN
TEST(FileRevealerTest, AsksTheSessionBusFileManagerAndHearsItsRefusal) {
  auto revealer = createSystemFileRevealer();
  if (!QDBusConnection::sessionBus().isConnected()) {
    EXPECT_EQ(revealAndWait(*revealer, "/tmp/My Book.pdf"), false);
    return;
  }
  QDBusConnection fm = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in-file-manager");
  ASSERT_TRUE(fm.isConnected());

  StandInFileManager manager;
  ASSERT_TRUE(fm.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
  ASSERT_TRUE(fm.registerService("org.freedesktop.FileManager1"));
  EXPECT_EQ(revealAndWait(*revealer, "/tmp/My Book.pdf"), true);
  ASSERT_EQ(manager.calls.size(), 1u);
  const QDBusMessage& call = manager.calls[0];
  EXPECT_EQ(call.interface(), "org.freedesktop.FileManager1");
  EXPECT_EQ(call.member(), "ShowItems");
  ASSERT_EQ(call.arguments().size(), 2);
  EXPECT_EQ(call.arguments()[0].toStringList(), QStringList{"file:///tmp/My%20Book.pdf"});
  EXPECT_EQ(call.arguments()[1].toString(), QString());

  manager.refuse = true;
  EXPECT_EQ(revealAndWait(*revealer, "/tmp/My Book.pdf"), false);
  fm.unregisterService("org.freedesktop.FileManager1");
  fm.unregisterObject("/org/freedesktop/FileManager1");
  QDBusConnection::disconnectFromBus("stand-in-file-manager");
}
#endif

}  // namespace
}  // namespace tellwick

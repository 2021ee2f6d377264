#include "platform/secure/in_memory_secure_store.h"
#include "platform/secure/keychain_secure_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gmock/gmock.h>
#include <cstdio>
#include <cstdlib>

namespace tellwick {
namespace {

using Kind = SecureStoreErrorKind;
using ::testing::ElementsAre;

// Waits for a secure-store future; D-Bus round trips can be slow on a busy machine.
template <class T>
T await(QFuture<T> future) {
  const bool done = testing::waitUntil([&] { return future.isFinished(); }, 30000);
  EXPECT_TRUE(done) << "the secure store never answered";
  return done ? future.result() : T(fail(SecureStoreError{Kind::other, "timed out"}));
}

// "ok", "absent", "value:<v>" or the error kind's name.
std::string outcome(const SecureStore::ReadResult& r) {
  if (!r.ok()) return std::string(secureStoreErrorKindName(r.error().kind));
  return r.value() ? "value:" + *r.value() : "absent";
}
std::string outcome(const SecureStore::WriteResult& r) {
  return r.ok() ? "ok" : std::string(secureStoreErrorKindName(r.error().kind));
}

// ---- The test double ---------------------------------------------------

TEST(InMemorySecureStoreTest, FailedCallsChangeNothingAndAreRecorded) {
  using Op = InMemorySecureStore::Operation;
  struct Case {
    const char* name;
    std::function<void(InMemorySecureStore&)> arrange;
    std::vector<std::string> expected;  // write a=1, read a, remove a, read a
  };
  const std::vector<Case> cases = {
      {"no faults", [](auto&) {}, {"ok", "value:1", "ok", "absent"}},
      {"next two fail",
       [](auto& s) { s.failNext(2, Kind::accessDenied); },
       {"accessDenied", "accessDenied", "ok", "absent"}},
      {"all fail",
       [](auto& s) { s.failAll(Kind::unavailable); },
       {"unavailable", "unavailable", "unavailable", "unavailable"}},
      {"only removals fail",
       [](auto& s) {
         s.failWhen([](const InMemorySecureStore::Call& call) -> std::optional<Kind> {
           if (call.operation == Op::remove) return Kind::other;
           return std::nullopt;
         });
       },
       {"ok", "value:1", "other", "value:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemorySecureStore store;
    c.arrange(store);
    std::vector<std::string> got;
    got.push_back(outcome(await(store.write("a", "1"))));
    got.push_back(outcome(await(store.read("a"))));
    got.push_back(outcome(await(store.remove("a"))));
    got.push_back(outcome(await(store.read("a"))));
    EXPECT_EQ(got, c.expected);
    ASSERT_EQ(store.calls().size(), 4u);
    EXPECT_EQ(store.calls()[2].operation, Op::remove);
    EXPECT_EQ(store.calls()[2].failed, c.expected[2] != "ok");
  }

  InMemorySecureStore recovering;
  recovering.failAll(Kind::unavailable);
  recovering.stopFailing();
  EXPECT_EQ(outcome(await(recovering.remove("never-there"))), "ok");
}

TEST(InMemorySecureStoreTest, ComposesWithContinuations) {
  InMemorySecureStore store(std::map<std::string, std::string>{{"material", "abc"}});
  QObject context;
  std::string seen;
  store.read("material")
      .then(&context,
            [&](SecureStore::ReadResult r) { return store.write("copy", r.value().value_or("")); })
      .unwrap()
      .then(&context, [&](SecureStore::WriteResult w) { seen = outcome(w); });
  ASSERT_TRUE(testing::waitUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, "ok");
  EXPECT_EQ(store.entries().at("copy"), "abc");
}

// ---- The system key store ----------------------------------------------

// Without a session bus to reach a key store through, every call must fail
// as `noSession` and nothing may land in a plain file instead. D-Bus
// connections are made once per process, so this runs in a fresh child
// that starts with a bus address pointing nowhere and a home of its own.
TEST(KeychainSecureStoreDeathTest, WithoutAKeyStoreEveryCallIsUnavailable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray savedHome = qgetenv("HOME");
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tellwick-test-bus");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());

  EXPECT_EXIT(
      {
        KeychainSecureStore store(QStringLiteral("tellwick-test"));
        std::string got = outcome(await(store.write("probe", "secret-value"))) + " " +
                          outcome(await(store.read("probe"))) + " " +
                          outcome(await(store.remove("probe")));
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) got += " wrote:" + QFileInfo(files.next()).fileName().toStdString();
        std::fprintf(stderr, "outcome: %s;\n", got.c_str());
        // std::exit skips destructors: clean up the child's folders by hand.
        home.remove();
        QDir(QString::fromLocal8Bit(qgetenv("TELLWICK_DATA_ROOT"))).removeRecursively();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "outcome: noSession noSession noSession;");

  auto restore = [](const char* name, const QByteArray& value) {
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  };
  restore("DBUS_SESSION_BUS_ADDRESS", savedBus);
  restore("HOME", savedHome);
  restore("XDG_CONFIG_HOME", savedConfig);
}

TEST(KeychainSecureStoreTest, RefusesValuesThatAreNotText) {
  // Such a value would come back altered; no key store is needed to refuse it.
  KeychainSecureStore store(QStringLiteral("tellwick-test"));
  EXPECT_EQ(outcome(await(store.write("probe", "key\xFF\xFE"))), "other");
}

// True when something owns the Secret Service name on the session bus.
bool secretServiceReachable() {
  QProcess probe;
  probe.start(QStringLiteral("dbus-send"),
              {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
  if (!probe.waitForFinished(10000) || probe.exitCode() != 0) return false;
  return probe.readAllStandardOutput().contains("boolean true");
}

TEST(KeychainSecureStoreTest, StoresReadsAndRemovesEntries) {
  if (!secretServiceReachable()) {
    GTEST_SKIP()
        << "no Secret Service on the session bus (run under tests/support/with_keyring.sh)";
  }
  KeychainSecureStore store(QStringLiteral("tellwick-test"));
  const std::string key =
      "entry-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();

  std::vector<std::string> got;
  got.push_back(outcome(await(store.read(key))));
  got.push_back(outcome(await(store.remove(key))));
  got.push_back(outcome(await(store.write(key, "first"))));
  got.push_back(outcome(await(store.write(key, "second ünïcode"))));
  got.push_back(outcome(await(store.read(key))));
  got.push_back(outcome(await(store.remove(key))));
  got.push_back(outcome(await(store.read(key))));
  EXPECT_THAT(got, ElementsAre("absent", "ok", "ok", "ok", "value:second ünïcode", "ok", "absent"));
}

}  // namespace
}  // namespace tellwick

/*
 * Runs a SystemAppearance against a fake settings portal on a private D-Bus daemon and checks the
 * dark or light answer it settles on. The fixture starts one daemon for the whole suite, while
 * each case gets freshly named connections, one for the portal and one for the client. A case
 * publishes its portal, builds the client object, calls start(), and waits for hasAnswer() before
 * reading prefersDark(). The tests without the fixture need no bus: they cover injection, the
 * environment variable and the unwrapping of portal values.
 */
#include "core/theme/system_appearance.h"

#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace tellwick {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Stands in for the desktop portal's settings interface.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  // When false, ReadOne answers UnknownMethod, so the value can be had only through Read.
  bool offersReadOne = true;
  std::optional<uint> colorScheme;  // nothing: the setting does not exist

 public slots:
  QDBusVariant ReadOne(const QString& group, const QString& key) {
    if (!offersReadOne) {
      sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
      // Once an error reply is sent, Qt D-Bus ignores the slot's return value, so the empty result
      // here and in lookup() never reaches the caller.
      return {};
    }
    return QDBusVariant(lookup(group, key));
  }
  // The older call answers the value wrapped once more.
  QDBusVariant Read(const QString& group, const QString& key) {
    // A scheme of 1 leaves here as variant(variant(uint 1)), where ReadOne sends variant(uint 1).
    return QDBusVariant(QVariant::fromValue(QDBusVariant(lookup(group, key))));
  }

 private:
  QVariant lookup(const QString& group, const QString& key) {
    // An unset colorScheme gives the same NotFound error as an unknown group or key. The error can
    // be sent from this helper because it still runs inside the D-Bus call that QDBusContext
    // tracks.
    if (group != "org.freedesktop.appearance" || key != "color-scheme" || !colorScheme) {
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
      return {};
    }
    return QVariant::fromValue(*colorScheme);
  }
};

// A private message bus per test suite, so the tests never depend on (or
// disturb) a desktop session.
class SystemAppearanceTest : public ::testing::Test {
 protected:
  // Every early return leaves address_ empty, which SetUp() takes as the sign to skip the test.
  static void SetUpTestSuite() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return;
    bus_ = new QProcess;
    // With --nofork the daemon stays the direct child of bus_, so kill() reaches it. The address
    // goes to standard output, where bus_ can read it.
    bus_->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // A started process has not necessarily printed its address yet, so this also waits for a
    // complete line.
    if (!bus_->waitForStarted(5000) || !testing::waitUntil([] { return bus_->canReadLine(); }, 5000)) return;
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
  }
  static void TearDownTestSuite() {
    if (bus_) {
      bus_->kill();
      bus_->waitForFinished(5000);
      delete bus_;
      bus_ = nullptr;
    }
  }

  void SetUp() override {
    // The skip leaves SetUp() before any connection name is set, and closeConnections() then has
    // nothing to do in TearDown().
    if (address_.isEmpty()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
    // A value inherited from the caller's environment would answer in place of the fake portal.
    qunsetenv("TELLWICK_PREFER_DARK");
    freshConnections();
  }
  void TearDown() override { closeConnections(); }

  // Each fake portal and client gets connections of its own, so a service
  // name left by one case never answers for the next.
  void freshConnections() {
    closeConnections();
    // connectToBus() hands back the existing connection when a name is already in use, so new
    // names are what make the connections new. The first case gets "portal-1" and "client-1".
    ++serial_;
    portalName_ = QStringLiteral("portal-%1").arg(serial_);
    clientName_ = QStringLiteral("client-%1").arg(serial_);
  }
  void closeConnections() {
    if (portalName_.isEmpty()) return;
    // This gives up the name; the connection itself closes once no QDBusConnection copy refers to
    // it. In the looping tests the SystemAppearance is already destroyed when the next round gets
    // here.
    QDBusConnection::disconnectFromBus(portalName_);
    QDBusConnection::disconnectFromBus(clientName_);
  }

  // The portal must outlive the calls made to it, so tests declare it before the SystemAppearance.
  // A failed assertion leaves only this helper, not the calling test.
  void publish(FakePortal& portal) {
    QDBusConnection conn = QDBusConnection::connectToBus(address_, portalName_);
    ASSERT_TRUE(conn.isConnected());
    ASSERT_TRUE(conn.registerService(kService));
    ASSERT_TRUE(conn.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots));
  }
  void announce(const QString& group, const QString& key, uint value) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    // The inner QDBusVariant makes the third argument travel as a D-Bus variant; without it the
    // message would carry a bare uint and have a different signature.
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    // The name resolves to the connection publish() opened, so the signal comes from the owner of
    // kService.
    QDBusConnection::connectToBus(address_, portalName_).send(signal);
  }
  QDBusConnection client() { return QDBusConnection::connectToBus(address_, clientName_); }

  // The fake portal's slots run on this same thread, so an answer can arrive only while events are
  // processed. The result is false after five seconds without one, which is why callers assert on
  // it.
  static bool answer(SystemAppearance& appearance) {
    return testing::waitUntil([&] { return appearance.hasAnswer(); }, 5000);
  }

  static inline QProcess* bus_ = nullptr;
  static inline QString address_;
  // Static because each test runs in a new fixture object; a per-object counter would start again
  // at 0 and repeat names.
  static inline int serial_ = 0;
  QString portalName_;
  QString clientName_;
};

TEST_F(SystemAppearanceTest, ReadsThePortalsColourScheme) {
  struct Case {
    const char* name;
    bool offersReadOne;
    std::optional<uint> colorScheme;
    bool expectedDark;
  };
  // Only 1 means dark. The older portal gets there through Read after ReadOne fails, and a missing
  // setting still counts as an answer, namely light.
  const Case cases[] = {
      {"prefer dark", true, 1u, true},
      {"prefer light", true, 2u, false},
      {"no preference", true, 0u, false},
      {"older portal without ReadOne", false, 1u, true},
      {"setting missing", true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round's portal connection has to go first, or registerService() would find the
    // name taken.
    freshConnections();
    FakePortal portal;
    portal.offersReadOne = c.offersReadOne;
    portal.colorScheme = c.colorScheme;
    publish(portal);

    SystemAppearance appearance(client());
    appearance.start();
    ASSERT_TRUE(answer(appearance));
    EXPECT_EQ(appearance.prefersDark(), c.expectedDark);
  }
}

TEST_F(SystemAppearanceTest, WithoutAPortalTheAnswerIsLight) {
  SystemAppearance appearance(client());
  appearance.start();
  // Nobody owns the portal's name on this bus, so the failed request itself has to count as an
  // answer.
  ASSERT_TRUE(answer(appearance));
  EXPECT_FALSE(appearance.prefersDark());
}

TEST_F(SystemAppearanceTest, FollowsChangesOfTheSetting) {
  FakePortal portal;
  portal.colorScheme = 0;
  publish(portal);
  SystemAppearance appearance(client());
  // The spy listens before start(), so the final count of 2 also shows that the first answer,
  // light, was not reported as a change.
  QSignalSpy changed(&appearance, &SystemAppearance::prefersDarkChanged);
  appearance.start();
  ASSERT_TRUE(answer(appearance));

  announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
  announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
  ASSERT_TRUE(testing::waitUntil([&] { return changed.count() > 0; }, 5000));
  EXPECT_TRUE(appearance.prefersDark());
  // Messages from one connection arrive in order. Once the change to light has been seen, this
  // repeated dark has been handled too, and the count below is conclusive.
  announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
  announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
  ASSERT_TRUE(testing::waitUntil([&] { return changed.count() > 1; }, 5000));
  EXPECT_FALSE(appearance.prefersDark());
  // The repeated "dark" changed nothing, so it was not reported.
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed.at(0).at(0).toBool(), true);
  EXPECT_EQ(changed.at(1).at(0).toBool(), false);
}

TEST_F(SystemAppearanceTest, InjectedAnswerOverridesThePortalUntilCleared) {
  FakePortal portal;
  portal.colorScheme = 0;
  publish(portal);
  SystemAppearance appearance(client());
  QSignalSpy changed(&appearance, &SystemAppearance::prefersDarkChanged);
  appearance.start();
  ASSERT_TRUE(answer(appearance));

  appearance.injectPrefersDark(true);
  EXPECT_TRUE(appearance.prefersDark());
  announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(appearance.prefersDark());

  appearance.injectPrefersDark(std::nullopt);
  // The portal's own value is light whether it is still the initial 0 or already the announced 2,
  // so this holds even if the signal has not arrived yet.
  EXPECT_FALSE(appearance.prefersDark());
  // One change to dark on injection and one back to light on clearing; the announcement in between
  // reports nothing.
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(SystemAppearanceTest, AGuessStandsOnlyUntilTheFirstAnswer) {
  struct Case {
    const char* name;
    std::optional<uint> colorScheme;
  };
  // Both a real value and a NotFound error must replace the guess.
  for (const Case& c : {Case{"portal says light", 0u}, Case{"no such setting", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    freshConnections();
    FakePortal portal;
    portal.colorScheme = c.colorScheme;
    publish(portal);
    SystemAppearance appearance(client());
    appearance.assumePrefersDark(true);
    EXPECT_TRUE(appearance.prefersDark());
    appearance.start();
    ASSERT_TRUE(answer(appearance));
    EXPECT_FALSE(appearance.prefersDark());
    // A guess made after the answer has no effect.
    appearance.assumePrefersDark(true);
    EXPECT_FALSE(appearance.prefersDark());
  }
}

TEST(SystemAppearance, InjectionAnswersWithoutAnyBus) {
  // A QDBusConnection made from an unknown name is simply not connected, so no daemon is needed.
  SystemAppearance appearance(QDBusConnection(QStringLiteral("never-connected")));
  EXPECT_FALSE(appearance.hasAnswer());
  appearance.injectPrefersDark(true);
  EXPECT_TRUE(appearance.hasAnswer());
  EXPECT_TRUE(appearance.prefersDark());
}

TEST(SystemAppearance, EnvironmentStandsInForThePortal) {
  struct Case {
    const char* value;
    bool expectedDark;
  };
  for (const Case& c : {Case{"1", true}, Case{"0", false}}) {
    SCOPED_TRACE(c.value);
    qputenv("TELLWICK_PREFER_DARK", c.value);
    SystemAppearance appearance(QDBusConnection(QStringLiteral("never-connected")));
    appearance.start();
    // There is no waiting here: with the variable set, the answer must be there as soon as start()
    // returns.
    EXPECT_TRUE(appearance.hasAnswer());
    EXPECT_EQ(appearance.prefersDark(), c.expectedDark);
  }
  // The environment belongs to the whole process, so a leftover value would reach later tests.
  qunsetenv("TELLWICK_PREFER_DARK");
}

TEST(SystemAppearance, PortalValuesAreUnwrapped) {
  struct Case {
    const char* name;
    QVariant value;
    std::optional<bool> expected;
  };
  // One call gives the shape ReadOne answers, two calls the shape of Read.
  const auto wrap = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
  const Case cases[] = {
      {"plain 1", QVariant::fromValue(1u), true},
      {"once wrapped 1", wrap(QVariant::fromValue(1u)), true},
      {"twice wrapped 1", wrap(wrap(QVariant::fromValue(1u))), true},
      {"prefer light", wrap(QVariant::fromValue(2u)), false},
      {"no preference", wrap(QVariant::fromValue(0u)), false},
      {"unknown number", wrap(QVariant::fromValue(7u)), std::nullopt},
      {"not a number", wrap(QStringLiteral("dark")), std::nullopt},
      {"empty", QVariant(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemAppearance::prefersDarkFromPortalValue(c.value), c.expected);
  }
}

}  // namespace
}  // namespace tellwick

#include "system_appearance_test.moc"

/*
 * Checks when a window warns that its local database was opened without encryption. The first two
 * tests hand the notifier a reader that counts its calls and decides when a result appears; the
 * last one runs a real open through SyncService with a failing key store and lets the notifier
 * find the result itself. In each test the outcome is read from the snack bars found under the
 * window.
 */
#include "core/widgets/encryption_fallback_notifier.h"

#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_service.h"
#include "core/utils/app_snack_bar.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

using sync::LocalDatabaseOpenResult;
using sync::LocalDatabaseOpenStatus;

QStringList barTexts(const QWidget& window) {
  QStringList texts;
  for (const AppSnackBar* bar : window.findChildren<AppSnackBar*>()) texts << bar->text();
  return texts;
}

TEST(EncryptionFallbackNotifierTest, WarnsOnceForAPlaintextOpen) {
  struct Case {
    const char* name;
    std::optional<LocalDatabaseOpenStatus> status;
    int readsWithoutResult;  // how many checks find no result yet
    int expectedNotices;
  };
  const Case cases[] = {
      {"encrypted", LocalDatabaseOpenStatus::encryptedOpened, 0, 0},
      {"after conversion", LocalDatabaseOpenStatus::encryptedOpenedAfterMigration, 0, 0},
      {"key store unavailable", LocalDatabaseOpenStatus::plaintextFallbackKeyStoreUnavailable, 0, 1},
      {"rollback failed", LocalDatabaseOpenStatus::plaintextFallbackRollbackFailed, 0, 1},
      {"unsupported platform", LocalDatabaseOpenStatus::plaintextFallbackUnsupportedPlatform, 0, 0},
      {"result a few frames late", LocalDatabaseOpenStatus::plaintextFallbackMissingKeyMaterial, 5, 1},
      {"result after sixty frames", LocalDatabaseOpenStatus::plaintextFallbackMissingKeyMaterial, 61, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(640, 480);
    int reads = 0;
    // The reader finds nothing for the first readsWithoutResult calls. With 5, calls one to five
    // return nullopt and the sixth returns the status.
    auto* notifier = new EncryptionFallbackNotifier(new QLabel(QStringLiteral("page")), &window, [&] {
      return ++reads > c.readsWithoutResult ? std::optional(LocalDatabaseOpenResult::of(*c.status)) : std::nullopt;
    });
    QSignalSpy shown(notifier, &EncryptionFallbackNotifier::noticeShown);
    window.show();
    // One read more than the empty ones, up to the notifier's limit: 5 empty reads make 6 in all,
    // while a result that comes too late leaves kMaxAttempts + 1 reads and no notice.
    const int expectedReads = std::min(c.readsWithoutResult, EncryptionFallbackNotifier::kMaxAttempts) + 1;
    ASSERT_TRUE(testing::waitUntil([&] { return reads >= expectedReads; }, 10000));

    // Later dependency changes and a second appearance check nothing more.
    QEvent palette(QEvent::PaletteChange);
    QCoreApplication::sendEvent(notifier, &palette);
    notifier->hide();
    notifier->show();
    // The predicate never holds, so this is a plain wait that gives an unwanted extra read or
    // notice time to turn up.
    testing::waitUntil([] { return false; }, 100);

    EXPECT_EQ(shown.count(), c.expectedNotices);
    EXPECT_EQ(reads, expectedReads);  // nothing is read again, whether a result was seen or not
    const QStringList texts = barTexts(window);
    EXPECT_EQ(texts.size(), c.expectedNotices);
    // The count above does not stop the test when it fails, so front() needs this guard against an
    // empty list.
    if (!texts.isEmpty()) {
      EXPECT_EQ(texts.front(), QString::fromLatin1(EncryptionFallbackNotifier::kNoticeText));
    }
  }
}

TEST(EncryptionFallbackNotifierTest, ANotifierRemovedBeforeItsCheckShowsNothing) {
  QWidget window;
  int reads = 0;
  auto* notifier = new EncryptionFallbackNotifier(nullptr, &window, [&] {
    ++reads;
    return std::optional(LocalDatabaseOpenResult::of(LocalDatabaseOpenStatus::plaintextFallbackKeyStoreUnavailable));
  });
  window.show();
  // Deleted right after the window is shown, before the event loop runs again. A check still
  // pending at this point must not call the reader, which is why reads has to stay 0.
  delete notifier;
  testing::waitUntil([] { return false; }, 100);
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(barTexts(window).isEmpty());
}

TEST(EncryptionFallbackNotifierTest, AnOpenWithoutAKeyStoreShowsTheNoticeOnce) {
  QTemporaryDir dir;
  // The service is one shared instance, so it is reset here and again at the end to keep state
  // from passing between tests.
  sync::SyncService::resetForTesting();
  auto& service = sync::SyncService::instance();
  auto store = std::make_shared<InMemorySecureStore>();
  // The store reports itself as unavailable, so no key can be had; the open is still expected to
  // succeed, but in plain text.
  store->failAll(SecureStoreErrorKind::unavailable);
  service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
      std::make_shared<security::DatabaseEncryptionKeyManager>(store)));
  service.configureEncryptedDatabaseFactory();
  const QString db = dir.filePath(QStringLiteral("tellwick_powersync.db"));
  // Set before the open starts, so that the database file lands in the temporary directory.
  service.dbPathProvider = [db] { return db; };

  auto opened = service.initializeLocalOnly();
  ASSERT_TRUE(testing::waitUntil([&] { return opened.isFinished(); }, 30000));
  ASSERT_TRUE(opened.result().ok());

  QWidget window;
  window.resize(640, 480);
  // No reader is passed, so the notifier uses its default source. The open has to be finished by
  // now for the result to be there.
  auto* notifier = new EncryptionFallbackNotifier(new QLabel(QStringLiteral("page")), &window);
  window.show();
  ASSERT_TRUE(testing::waitUntil([&] { return notifier->hasChecked(); }));
  EXPECT_EQ(barTexts(window), QStringList{QString::fromLatin1(EncryptionFallbackNotifier::kNoticeText)});
  sync::SyncService::resetForTesting();
}

}  // namespace
}  // namespace tellwick

// Start-up of the application: the local database, the window and the router's first page.

#include "core/database/app_database.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_service.h"
#include "core/widgets/encryption_fallback_notifier.h"
#include "platform/fonts/font_registry.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "platform/secure/keychain_secure_store.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QWidget* buildHomePage(const tellwick::router::RouterState&) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Tellwick"), page);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setFamily(QStringLiteral("Merriweather"));
  font.setPointSize(28);
  title->setFont(font);
  layout->addStretch();
  layout->addWidget(title);
  layout->addStretch();
  return page;
}

// Opens the local database before anything uses it: encrypted under the key
// in the system key store where possible. Gives the error that stops start-up.
std::optional<tellwick::sync::SyncError> openLocalDatabase(std::unique_ptr<tellwick::database::AppDatabase>& appDatabase) {
  using namespace tellwick;
  auto& service = sync::SyncService::instance();
  service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
      std::make_shared<security::DatabaseEncryptionKeyManager>(std::make_shared<KeychainSecureStore>())));
  service.configureEncryptedDatabaseFactory();

  QFuture<Result<void, sync::SyncError>> opened = service.initializeLocalOnly();
  QFutureWatcher<Result<void, sync::SyncError>> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(opened);
  if (!opened.isFinished()) loop.exec();
  const auto outcome = opened.result();
  if (!outcome) {
    logDebug(QStringLiteral("CRITICAL: PowerSync initialization failed after recovery: ") +
             QString::fromStdString(outcome.error().describe()));
    return outcome.error();
  }
  logDebug(QStringLiteral("PowerSync local database initialized"));
  sync::SyncDatabase* handle = service.database().value();
  appDatabase = database::AppDatabase::powersync(handle->connection(), handle);
  // A failed migration does not stop start-up; each screen reports its own load error.
  if (auto migrated = appDatabase->ensureOpen(); !migrated) {
    logDebug(QStringLiteral("AppDatabase open failed: ") + QString::fromStdString(migrated.error().message()));
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tellwick"));

  tellwick::fonts::FontRegistry fonts(tellwick::fonts::defaultFontsDir());

  std::unique_ptr<tellwick::database::AppDatabase> appDatabase;
  if (const auto failure = openLocalDatabase(appDatabase)) {
    QMessageBox::critical(nullptr, QStringLiteral("Tellwick"),
                          QStringLiteral("Tellwick could not open its local database.\n\n%1\n\nThe log is at %2")
                              .arg(tellwick::redactSecrets(QString::fromStdString(failure->message)),
                                   tellwick::logFilePath()));
    return 1;
  }

  tellwick::router::RouterConfig config;
  config.initialLocation = QStringLiteral("/app");
  config.routes.push_back(tellwick::router::Route{.path = QStringLiteral("/app"),
                                                  .name = QStringLiteral("home"),
                                                  .builder = buildHomePage});
  config.redirect = [](const tellwick::router::RouterState& state) -> std::optional<QString> {
    if (state.path == QStringLiteral("/")) return QStringLiteral("/app");
    return std::nullopt;
  };
  tellwick::router::Router router(std::move(config));

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("tellwick"));
  window.setMinimumSize(800, 500);
  window.resize(1280, 720);
  window.setCentralWidget(
      new tellwick::EncryptionFallbackNotifier(new tellwick::router::RouterView(router), &window));
  if (const QScreen* screen = window.screen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  window.raise();
  window.activateWindow();
  return app.exec();
}

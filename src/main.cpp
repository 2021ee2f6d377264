// Start-up, in this order: the toolkit, one running copy per data folder,
// the window, logging, the backend
// configuration, the sign-in and cloud-sync decisions, the locator (which
// opens the local database), navigation memory, a bounded head start for the
// version check, and finally the root view.

#include <QApplication>
#include <QFuture>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <memory>

#include "app/tellwick_app.h"
#include "core/backend/supabase_service.h"
#include "core/crash_reporting/crash_reporting_service.h"
#include "core/di/injection.h"
#include "core/di/startup_decisions.h"
#include "core/di/startup_notices.h"
#include "core/sync/sync_service.h"
#include "core/router/navigation_memory.h"
#include "core/versioning/version_check_repository.h"
#include "platform/di/service_locator.h"
#include "platform/fonts/font_registry.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/json_file_preference_store.h"
#include "platform/process/process_signals.h"
#include "platform/process/single_instance.h"

namespace {

using namespace tellwick;

void initDesktopWindow(QMainWindow& window) {
  window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                        Qt::WindowCloseButtonHint);
  window.setWindowState(window.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
  window.resize(1280, 720);
  if (const QScreen* screen = window.screen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
  window.setMinimumSize(800, 500);
  window.setWindowTitle(QStringLiteral("tellwick"));
  window.show();
  window.raise();
  window.activateWindow();
  window.setFocus();
}

// Without its database the application cannot do anything: say so in the
// window and in a modal, and end with a failure status once it is closed.
void showDatabaseFailure(QMainWindow& window, const sync::SyncError& error) {
  const StartupNotice notice = databaseFailureNotice(error, logFilePath());
  auto* message = new QLabel(&window);
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignCenter);
  message->setMargin(32);
  message->setText(notice.text);
  window.setCentralWidget(message);
  showStartupNotice(&window, notice, /*critical=*/true, [] { QCoreApplication::exit(1); });
}

void bringToFront(QMainWindow& window) {
  window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window.show();
  window.raise();
  window.activateWindow();
}

// Finishes when the version configuration is in or 5 s have passed; a later
// answer still lands in the repository.
QFuture<void> prefetchVersion() { return prefetchVersionCheck(*getIt.get<VersionCheckRepository>()); }

}  // namespace

int main(int argc, char** argv) {
  // 1. The toolkit, with its accessibility tree on for the whole run.
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tellwick"));

  // Two copies on one library would each watch and write it: a second start
  // brings the first one's window forward and leaves.
  SingleInstance instance(applicationSupportDir());
  if (!instance.isFirst()) {
    if (instance.askRunningCopyToShow()) return 0;
    logDebug(QStringLiteral("Tellwick is already running, and its lock could not be taken: ") + instance.lockPath());
    return 1;
  }
  ProcessSignals processSignals;
  fonts::FontRegistry fontRegistry(fonts::defaultFontsDir());

  // Outlives nothing it shows: released before the locator at exit.
  std::unique_ptr<app::TellwickApp> rootView;
  // 2.
  QMainWindow window;
  initDesktopWindow(window);
  QObject::connect(&processSignals, &ProcessSignals::showRequested, &window, [&window] { bringToFront(window); });
  // Logout and kill end the run as the window's close does, so pending writes are made.
  QObject::connect(&processSignals, &ProcessSignals::quitRequested, &window, [&window] {
    window.close();
    QCoreApplication::quit();
  });

  // 3. The editor framework's loggers pass warnings and worse only, so keys
  // and positions stay out of the log by default.
  enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    Logger::get(QString::fromLatin1(name)).setLevel(Level::WARNING);
  }

  // 4. to 6.
  SupabaseService::loadEnv();
  const bool supabaseAuthEnabled = shouldEnableSupabaseAuth();
  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  const auto loaded = preferences->load();
  // The window is shown but not painted yet: give its first frame the stored
  // look rather than the toolkit's grey.
  // In `system` mode the desktop is asked here, once; the root takes the answer.
  std::optional<bool> systemPrefersDark;
  if (loaded) systemPrefersDark = app::applyStoredTheme(&window, *preferences);
  const bool cloudSyncEnabled =
      shouldEnableCloudSync([&]() -> Result<PreferenceStore*, PreferenceError> {
        if (!loaded) return fail(loaded.error());
        return preferences.get();
      });

  // 7. to 10., each after the one before.
  DependencyOptions options;
  options.cloudSyncEnabled = cloudSyncEnabled;
  options.supabaseAuthEnabled = supabaseAuthEnabled;
  options.preferences = preferences;
  configureDependencies(std::move(options))
      .then(&window, [&](const Result<void, sync::SyncError>& configured) {
        if (!configured) {
          showDatabaseFailure(window, configured.error());
          return;
        }
        NavigationMemory::init();
        prefetchVersion().then(&window, [&] {
          // Its answer is always false and means nothing here.
          QFuture<bool> ran = CrashReportingService::initialize([&] {
            app::TellwickAppOptions rootOptions;
            rootOptions.systemPrefersDark = systemPrefersDark;
            rootView = std::make_unique<app::TellwickApp>(&window, std::move(rootOptions));
            if (const auto& setAside = sync::SyncService::instance().databaseSetAside()) {
              showStartupNotice(&window, setAsideNotice(*setAside), /*critical=*/false, {});
            }
            return QtFuture::makeReadyFuture();
          });
          Q_UNUSED(ran);
        });
      });

  const int exitCode = app.exec();
  // Singletons may own QObjects: they go while the application object exists.
  rootView.reset();
  getIt.reset();
  return exitCode;
}

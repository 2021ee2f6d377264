#include "app/startup_sequence.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QScreen>

#include <algorithm>

#include "app/tellwick_app.h"
#include "app/app_pages.h"
#include "core/backend/supabase_service.h"
#include "core/crash_reporting/crash_reporting_service.h"
#include "app/injection.h"
#include "app/startup_decisions.h"
#include "app/startup_notices.h"
#include "core/router/navigation_memory.h"
#include "core/sync/sync_service.h"
#include "core/versioning/version_check_repository.h"
#include "features/editor/data/services/typewriter_sound_service.h"
#include "platform/audio/qt_audio_output.h"
#include "platform/di/service_locator.h"
#include "platform/fonts/font_registry.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"
#include "platform/prefs/json_file_preference_store.h"
#include "platform/process/process_signals.h"
#include "platform/process/single_instance.h"

namespace tellwick::app {

namespace {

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

void bringToFront(QMainWindow& window) {
  window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window.show();
  window.raise();
  window.activateWindow();
}

// A line of text across the empty window: what start-up waits for, or why it stopped.
void showMessage(QMainWindow& window, const QString& text, const char* objectName) {
  auto* message = new QLabel(&window);
  message->setObjectName(QString::fromLatin1(objectName));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignCenter);
  message->setMargin(32);
  message->setText(text);
  window.setCentralWidget(message);  // deletes the one before
}

// Calls `done` with the future once it has finished, unless `owner` is gone
// by then. A watcher, not a continuation: a continuation whose context died
// before its future finished is a fatal error of the toolkit.
template <class T, class Done>
void whenFinished(QFuture<T> future, QObject* owner, Done done) {
  auto* watcher = new QFutureWatcher<T>(owner);
  QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done = std::move(done)]() mutable {
    watcher->deleteLater();
    done(watcher->future());
  });
  watcher->setFuture(std::move(future));
}

}  // namespace

std::string_view name(StartupStep step) {
  switch (step) {
    case StartupStep::lock:
      return "lock";
    case StartupStep::window:
      return "window";
    case StartupStep::logging:
      return "logging";
    case StartupStep::environment:
      return "environment";
    case StartupStep::preferences:
      return "preferences";
    case StartupStep::dependencies:
      return "dependencies";
    case StartupStep::navigationMemory:
      return "navigationMemory";
    case StartupStep::versionPrefetch:
      return "versionPrefetch";
    case StartupStep::crashReporting:
      return "crashReporting";
    case StartupStep::rootView:
      return "rootView";
  }
  return "rootView";
}

StartupSequence::StartupSequence(StartupOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

StartupSequence::~StartupSequence() {
  close();
  // The sound players go while the toolkit's audio is still there.
  editing::TypewriterSoundService::install(nullptr);
}

bool StartupSequence::begin(StartupStep step) {
  if (stopped_) return false;
  if (options_.stepBegun) options_.stepBegun(step);
  return !stopped_;
}

void StartupSequence::finish(int exitCode) {
  if (exitCode_) return;
  exitCode_ = exitCode;
  emit finished(exitCode);
}

void StartupSequence::start() {
  // The handler for "show your window" exists before the lock does: a second
  // copy signals this process as soon as it can read the lock.
  processSignals_ = std::make_unique<ProcessSignals>();
  QObject::connect(processSignals_.get(), &ProcessSignals::quitRequested, this, [this] {
    if (!rootView_ || !window_) return quit();
    // Logout and kill end the run as the window's close does, so pending writes are made.
    window_->close();
    finish(0);
  });
  QObject::connect(processSignals_.get(), &ProcessSignals::showRequested, this, [this] {
    if (!window_) return;
    bringToFront(*window_);
    logDebug(QStringLiteral("Brought the window forward at a later start's request"));
  });

  // Two copies on one library would each watch and write it: a second start
  // brings the first one's window forward and leaves.
  const QString lockFolder = options_.lockFolder.value_or(applicationSupportDir());
  instance_ = options_.folderCheck ? std::make_unique<SingleInstance>(lockFolder, options_.folderCheck)
                                   : std::make_unique<SingleInstance>(lockFolder);
  if (instance_->state() == SingleInstance::State::otherCopyRunning) {
    if (instance_->askRunningCopyToShow()) return finish(0);
    logDebug(QStringLiteral("Tellwick is already running, and its lock could not be taken: ") +
             instance_->lockPath());
    return finish(1);
  }
  if (!begin(StartupStep::lock)) return;
  fontRegistry_ = std::make_unique<fonts::FontRegistry>(fonts::defaultFontsDir());
  // The typewriter sounds play on the default device; the recorded set is
  // read from the audio folder beside the fonts.
  editing::TypewriterSoundService::install(std::make_unique<editing::TypewriterSoundService>(
      std::make_shared<audio::QtAudioOutput>(),
      [audio = QFileInfo(fonts::defaultFontsDir()).dir().filePath(QStringLiteral("audio"))](
          const QString& name) -> std::optional<QByteArray> {
        QFile file(QDir(audio).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
      }));

  window_ = std::make_unique<QMainWindow>();
  window_->installEventFilter(this);
  initDesktopWindow(*window_);
  if (instance_->state() == SingleInstance::State::cannotWrite) {
    logDebug(QStringLiteral("Tellwick cannot write to its folder: ") +
             folderWriteProblemText(instance_->writeProblem()));
    // The stored look, as every other start modal has it: reading the
    // preferences needs no room on the disk.
    JsonFilePreferenceStore stored(configDir());
    (void)stored.load();
    systemPrefersDark_ = applyStoredTheme(window_.get(), stored);
    const StartupNotice notice = folderWriteNotice(instance_->folder(), instance_->writeProblem());
    return showFailure(notice.title, notice.text);
  }
  if (!begin(StartupStep::window)) return;

  // The editor framework's loggers pass warnings and worse only, so keys
  // and positions stay out of the log by default.
  enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    Logger::get(QString::fromLatin1(name)).setLevel(Level::WARNING);
  }
  if (!begin(StartupStep::logging)) return;

  SupabaseService::loadEnv();
  const bool supabaseAuthEnabled = shouldEnableSupabaseAuth();
  if (!begin(StartupStep::environment)) return;

  auto preferences = std::make_shared<JsonFilePreferenceStore>(configDir());
  const auto loaded = preferences->load();
  // The window is shown but not painted yet: give its first frame the stored
  // look rather than the toolkit's grey.
  // In `system` mode the desktop is asked here, once; the root takes the answer.
  if (loaded) systemPrefersDark_ = applyStoredTheme(window_.get(), *preferences);
  const bool cloudSyncEnabled = shouldEnableCloudSync([&]() -> Result<PreferenceStore*, PreferenceError> {
    if (!loaded) return fail(loaded.error());
    return preferences.get();
  });
  if (!begin(StartupStep::preferences)) return;

  DependencyOptions dependencies;
  dependencies.cloudSyncEnabled = cloudSyncEnabled;
  dependencies.supabaseAuthEnabled = supabaseAuthEnabled;
  dependencies.preferences = preferences;
  dependencies.secureStore = options_.secureStore;
  dependencies.keyStoreTimer = options_.keyStoreTimer;
  dependencies.keyStoreWaiting = [this](bool waiting) { showWaitingForKeyStore(waiting); };
  dependencies.libraryRepairProgress = [this](std::int64_t done, std::int64_t total) {
    showRepairingLibrary(done, total);
  };
  whenFinished(configureDependencies(std::move(dependencies)), this,
               [this](const QFuture<Result<void, sync::SyncError>>& configured) {
                 if (stopped_) return;
                 showWaitingForKeyStore(false);
                 hideRepairingLibrary();
                 const Result<void, sync::SyncError> outcome =
                     configured.resultCount() > 0 ? configured.result()
                                                  : Result<void, sync::SyncError>(fail(sync::SyncError::state(
                                                        "the database open ended without an answer")));
                 if (!outcome) {
                   // Without its database the application cannot do anything.
                   const StartupNotice notice = databaseFailureNotice(outcome.error(), logFilePath());
                   return showFailure(notice.title, notice.text);
                 }
                 afterDependencies();
               });
  begin(StartupStep::dependencies);
}

void StartupSequence::afterDependencies() {
  // A route whose page takes a service nobody registered stops the start here, naming both.
  if (const QString missing = app::missingRouteServices(); !missing.isEmpty()) {
    logDebug(QStringLiteral("CRITICAL: start-up stopped: ") + missing);
    return showFailure(QStringLiteral("Tellwick could not start"), missing);
  }
  NavigationMemory::init();
  if (!begin(StartupStep::navigationMemory)) return;
  // Finishes when the version configuration is in or 5 s have passed; a
  // later answer still lands in the repository.
  whenFinished(prefetchVersionCheck(*getIt.get<VersionCheckRepository>()), this, [this](const QFuture<void>&) {
    if (!stopped_) afterVersionPrefetch();
  });
  begin(StartupStep::versionPrefetch);
}

void StartupSequence::afterVersionPrefetch() {
  // Its answer is always false and means nothing here; the runner is called at once.
  QFuture<bool> ran = CrashReportingService::initialize([this] {
    if (begin(StartupStep::crashReporting)) {
      TellwickAppOptions rootOptions;
      rootOptions.systemPrefersDark = systemPrefersDark_;
      rootView_ = std::make_unique<TellwickApp>(window_.get(), std::move(rootOptions));
      if (const auto& setAside = sync::SyncService::instance().databaseSetAside()) {
        showStartupNotice(window_.get(), setAsideNotice(*setAside), /*critical=*/false, {});
      }
      begin(StartupStep::rootView);
    }
    return QtFuture::makeReadyFuture();
  });
  Q_UNUSED(ran);
}

void StartupSequence::showWaitingForKeyStore(bool waiting) {
  if (!window_ || rootView_ || failed_) return;
  auto* shown = window_->centralWidget();
  const bool showing = shown && shown->objectName() == QLatin1String("keyStoreWait");
  if (waiting && !showing) showMessage(*window_, QString::fromUtf8(kWaitingForKeyStoreText), "keyStoreWait");
  if (!waiting && showing) delete window_->takeCentralWidget();
}

void StartupSequence::showRepairingLibrary(std::int64_t done, std::int64_t total) {
  if (!window_ || rootView_ || failed_ || stopped_) return;
  auto* shown = window_->centralWidget();
  if (!shown || shown->objectName() != QLatin1String("libraryRepair")) {
    shown = new QWidget(window_.get());
    shown->setObjectName(QStringLiteral("libraryRepair"));
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch();
    auto* text = new QLabel(QString::fromUtf8(kRepairingLibraryText), shown);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* bar = new QProgressBar(shown);
    bar->setObjectName(QStringLiteral("libraryRepairProgress"));
    // A width of its own: centred in the column, a bar would shrink to its
    // hint and cut its "5000 of 20000".
    bar->setFixedWidth(360);
    bar->setTextVisible(true);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch();
    window_->setCentralWidget(shown);  // deletes the one before
    shown->show();
  }
  auto* bar = shown->findChild<QProgressBar*>(QStringLiteral("libraryRepairProgress"));
  // Counts can pass what a progress bar holds; it shows a share.
  bar->setRange(0, 1000);
  bar->setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total) : 0);
  bar->setFormat(QStringLiteral("%1 of %2").arg(std::min(done, total)).arg(total));
  // Each step painted as it comes: the steps arrive faster than frames.
  if (QLayout* frame = window_->layout()) frame->activate();
  shown->layout()->activate();
  shown->repaint();
}

void StartupSequence::hideRepairingLibrary() {
  if (!window_ || rootView_ || failed_) return;
  auto* shown = window_->centralWidget();
  if (shown && shown->objectName() == QLatin1String("libraryRepair")) delete window_->takeCentralWidget();
}

void StartupSequence::showFailure(const QString& title, const QString& text) {
  stopped_ = true;
  failed_ = true;
  // The window behind says only what happened; the notice over it holds the
  // whole text, which would otherwise show twice, cut at the notice's edges.
  showMessage(*window_, title, "startupFailure");
  showStartupNotice(window_.get(), {title, text}, /*critical=*/true, [this] {
    finish(1);
    if (window_) window_->close();
  });
}

void StartupSequence::quit() {
  if (exitCode_) return;
  const bool failed = failed_;
  stopped_ = true;
  // A repair still running on its worker stops at once, its last batch whole.
  stopLibraryPreparation();
  if (window_) {
    window_->removeEventFilter(this);
    window_->close();
  }
  finish(failed ? 1 : 0);
}

bool StartupSequence::eventFilter(QObject* watched, QEvent* event) {
  // Before the root view exists, closing the window ends start-up; after, the
  // root's own rules for closing apply.
  if (watched == window_.get() && event->type() == QEvent::Close && !rootView_) quit();
  return QObject::eventFilter(watched, event);
}

void StartupSequence::close() {
  stopped_ = true;
  // An open still out settles now, while every object its continuations
  // run on is alive; left for the exit, it would end the process.
  auto& syncService = sync::SyncService::instance();
  syncService.keyStoreWaiting = nullptr;  // it would call back into this object
  syncService.stopPendingOpen();
  stopLibraryPreparation();
  // The root view before the locator it looks up; singletons may own QObjects,
  // so they go while the application object exists.
  rootView_.reset();
  getIt.reset();
  window_.reset();
  fontRegistry_.reset();
  instance_.reset();
  processSignals_.reset();
}

}  // namespace tellwick::app

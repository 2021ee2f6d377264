#pragma once

// Start-up, step by step: one running copy per data folder, the window,
// logging, the backend configuration, the preferences, the locator (which
// opens the local database), navigation memory, a bounded head start for the
// version check, crash reporting, and finally the root view. The asynchronous
// steps go on in the event loop.
//
// A quit at any moment (the window closed, SIGTERM) stops the steps not yet
// begun, closes what is open and finishes with 0; a start that cannot go on
// (a folder that takes no file, a database that does not open) says so in a
// modal over the window and finishes with 1 once it is closed.

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/paths/app_paths.h"

class QMainWindow;

namespace tellwick {
namespace fonts {
class FontRegistry;
}
class ProcessSignals;
class SecureStore;
class SingleInstance;
}  // namespace tellwick

namespace tellwick::app {

class TellwickApp;

enum class StartupStep {
  lock,
  window,
  logging,
  environment,
  preferences,
  dependencies,  // begun: the database opens in the event loop
  navigationMemory,
  versionPrefetch,  // begun: the answer comes in the event loop
  crashReporting,
  rootView,
};
inline constexpr int kStartupStepCount = 10;
std::string_view name(StartupStep step);

// The text the window shows while the key store has not answered.
inline constexpr char kWaitingForKeyStoreText[] = "Waiting for the key store\u2026";

// What the window says while the open mends rows an older version left without values.
inline constexpr char kRepairingLibraryText[] = "Repairing your library\u2026";

struct StartupOptions {
  // Unset: the application support folder.
  std::optional<QString> lockFolder;
  // Unset: the real check of the folder (checkFolderWritable).
  std::function<FolderWriteProblem(const QString& folder)> folderCheck;
  // Unset: the system key store.
  std::function<std::shared_ptr<SecureStore>()> secureStore;
  // Unset: QTimer. Starts the bound on a key-store request; tests fire it by hand.
  std::function<void(std::chrono::milliseconds, std::function<void()>)> keyStoreTimer;
  // Called once a step has begun (a synchronous one has then also ended).
  std::function<void(StartupStep)> stepBegun;
};

class StartupSequence : public QObject {
  Q_OBJECT

 public:
  explicit StartupSequence(StartupOptions options = {}, QObject* parent = nullptr);
  ~StartupSequence() override;

  // Runs the steps; returns once the synchronous ones are done, or earlier
  // when the run already finished (a second copy, a quit).
  void start();
  // Stops the run: no later step begins, the window closes, finished(0).
  void quit();
  // Drops the root view, the locator (closing the database) and the lock;
  // the destructor does it too. Safe to call twice.
  void close();

  bool isFinished() const { return exitCode_.has_value(); }
  int exitCode() const { return exitCode_.value_or(0); }
  QMainWindow* window() const { return window_.get(); }
  TellwickApp* rootView() const { return rootView_.get(); }

 signals:
  // Once per run: the process's exit status.
  void finished(int exitCode);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // False when the run ended at or before the step.
  bool begin(StartupStep step);
  void finish(int exitCode);
  void showFailure(const QString& title, const QString& text);
  void afterDependencies();
  void afterVersionPrefetch();
  void showWaitingForKeyStore(bool waiting);
  // Shown from inside the open, which holds the event loop: it paints at once.
  void showRepairingLibrary(std::int64_t done, std::int64_t total);
  void hideRepairingLibrary();

  StartupOptions options_;
  std::unique_ptr<ProcessSignals> processSignals_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<fonts::FontRegistry> fontRegistry_;
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<TellwickApp> rootView_;
  std::optional<bool> systemPrefersDark_;
  std::optional<int> exitCode_;
  bool stopped_ = false;  // quit, or a failure on screen: nothing more begins
  bool failed_ = false;
};

}  // namespace tellwick::app

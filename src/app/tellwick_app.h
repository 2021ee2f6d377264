#pragma once

#include "app/quit_guard.h"

// The root view: fills the start-up window with the routed pages, applies the
// chosen look and interface font, provides the application-wide state
// holders (AppScope) and binds F11 to full screen.
//
// The stored look is read and applied in the constructor, before the window's
// content exists, so the first frame already shows it.

#include "app/app_scope.h"
#include "app/sync_lifecycle_observer.h"
#include "core/theme/theme_data.h"
#include "core/widgets/encryption_fallback_notifier.h"
#include "platform/router/route.h"
#include "platform/stream/stream.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QMainWindow;
class QWidget;
class QShortcut;

namespace tellwick {
class AppRouter;
class PreferenceStore;
class SystemAppearance;
struct ThemeState;
struct FontState;
namespace router {
class Router;
}
}  // namespace tellwick

namespace tellwick::app {

class AuthRouting;
class SafeReadingOrderTraversalPolicy;

// For start-up, before the root exists: puts the stored look and interface
// font on the application and the page colour on the window, so that a window
// shown before the root is built already paints in the stored look. Unset,
// `systemPrefersDark` is asked of the desktop (briefly) when the stored mode
// is `system`. Returns the desktop's answer it used in `system` mode (for
// TellwickAppOptions::systemPrefersDark), nothing in any other mode.
std::optional<bool> applyStoredTheme(QWidget* window, const PreferenceStore& store,
                                     std::optional<bool> systemPrefersDark = std::nullopt);

// Every field has a default for the real application; tests replace some.
struct TellwickAppOptions {
  // Unset: the locator's store, else "preferences.json" in the config folder.
  std::shared_ptr<PreferenceStore> preferences;
  // Unset: the root's own, following the desktop's setting. Not owned.
  SystemAppearance* systemAppearance = nullptr;
  // Unset: the application's pages (appPages()).
  std::optional<QHash<QString, router::PageBuilder>> pages;
  // Unset: the locator's ProjectsBloc factory, when registered.
  std::optional<HolderSource<projects::ProjectsBloc>> projectsBloc;
  // Fields left unset take the sync service's answers.
  SyncLifecycleHooks sync;
  EncryptionFallbackNotifier::OpenResultReader encryptionResult;
  // The desktop's dark-mode answer start-up already has (applyStoredTheme):
  // handed on, the desktop is not asked a second time before the first frame.
  std::optional<bool> systemPrefersDark;
  int themeAnimationMs = 200;
  // Asked when the window closes while text is still waiting to be stored,
  // with the words that say what waits and why; unset, a dialog.
  std::function<QuitAnswer(const QString& details)> askQuit;
};

class TellwickApp : public QObject {
  Q_OBJECT

 public:
  explicit TellwickApp(QMainWindow* window, QObject* parent = nullptr);
  TellwickApp(QMainWindow* window, TellwickAppOptions options, QObject* parent = nullptr);
  ~TellwickApp() override;

  AppScope& scope() { return *scope_; }
  router::Router& router() const;
  // The look on screen: the mode's theme (for `system`, the one the desktop
  // asks for) with the interface font in every text style.
  const ThemeData& currentTheme() const { return theme_; }
  QShortcut* fullScreenShortcut() const { return fullScreen_; }
  SafeReadingOrderTraversalPolicy* focusPolicy() const { return focusPolicy_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildScope();
  void buildContent();
  void onThemeState(const ThemeState& state);
  void onFontState(const FontState& state);
  ThemeData themeFor(const ThemeState& theme, const FontState& font) const;
  // Applies the look of the current holder states when it differs from the
  // one on screen; animated unless either look asks for no motion.
  void refreshTheme(bool animated);
  void applyNow(const ThemeData& theme);

  QPointer<QMainWindow> window_;
  // Set while a page that guards its leaving has agreed to the window closing.
  bool leaveApproved_ = false;
  TellwickAppOptions options_;
  std::shared_ptr<PreferenceStore> preferences_;
  SystemAppearance* appearance_ = nullptr;
  std::unique_ptr<AppScope> scope_;
  std::unique_ptr<AuthRouting> authRouting_;
  std::unique_ptr<AppRouter> appRouter_;
  ThemeData theme_;
  QPointer<QWidget> content_;
  QShortcut* fullScreen_ = nullptr;
  QShortcut* quit_ = nullptr;
  SafeReadingOrderTraversalPolicy* focusPolicy_ = nullptr;
  QString appFontFamily_;
  Subscription themeSubscription_;
  Subscription fontSubscription_;

};

}  // namespace tellwick::app

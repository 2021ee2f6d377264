#include "app/tellwick_app.h"

#include "features/editor/data/pending_saves.h"
#include "platform/di/service_locator.h"

#include "app/app_pages.h"
#include "app/auth_routing.h"
#include "app/touch_test_hook.h"
#include "app/page_wrappers.h"
#include "app/safe_reading_order_traversal_policy.h"
#include "app/theme_cross_fade.h"
#include "core/router/app_router.h"
#include "core/router/back_navigation.h"
#include "core/router/page_leave_guard.h"
#include "core/sync/sync_notification_cubit.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/theme/system_appearance.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/eink_helpers.h"
#include "core/utils/window_utils.h"
#include "core/widgets/enter_key_activation.h"
#include "core/versioning/version_check_repository.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/get_the_app/bloc/get_the_app_banner_cubit.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "platform/di/service_locator.h"
#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/json_file_preference_store.h"
#include "platform/prefs/preference_store.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"

#include <QApplication>
#include <QDBusConnection>
#include <QKeySequence>
#include <QLocale>
#include <QMainWindow>
#include <QShortcut>

namespace tellwick::app {

namespace {

const QString kSource = QStringLiteral("TellwickApp");
// How long the first frame may wait for the desktop's dark-mode answer.
constexpr int kFirstAnswerWaitMs = 300;

std::shared_ptr<PreferenceStore> openPreferences() {
  if (getIt.isRegistered<PreferenceStore>()) return getIt.get<PreferenceStore>();
  auto store = std::make_shared<JsonFilePreferenceStore>(configDir());
  if (auto loaded = store->load(); !loaded) {
    logDebug(kSource, QStringLiteral("Failed to load preferences: ") + QString::fromStdString(loaded.error().message));
  }
  return store;
}

}  // namespace

std::optional<bool> applyStoredTheme(QWidget* window, const PreferenceStore& store,
                                     std::optional<bool> systemPrefersDark) {
  const ThemeState state = loadedThemeState(store);
  const bool system = state.themeMode == AppThemeMode::system;
  if (!systemPrefersDark) {
    systemPrefersDark =
        system && SystemAppearance::readPrefersDarkNow(QDBusConnection::sessionBus(), kFirstAnswerWaitMs);
  }
  const std::optional<bool> answer = system ? systemPrefersDark : std::nullopt;
  const auto font = store.getString(kAppFontKey);
  const QString family = font && *font ? QString::fromStdString(**font) : QString::fromLatin1(kDefaultFontFamily);
  const ThemeData theme = AppTheme::themeFor(state.themeMode, *systemPrefersDark).withFontFamily(family);
  applyTheme(*qApp, theme);
  setThemeExtension(qApp, theme.extension);
  if (window == nullptr) return answer;
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  window->setPalette(palette);
  return answer;
}

TellwickApp::TellwickApp(QMainWindow* window, QObject* parent) : TellwickApp(window, TellwickAppOptions{}, parent) {}

TellwickApp::TellwickApp(QMainWindow* window, TellwickAppOptions options, QObject* parent)
    : QObject(parent), window_(window), options_(std::move(options)) {
  preferences_ = options_.preferences ? options_.preferences : openPreferences();
  appearance_ = options_.systemAppearance ? options_.systemAppearance : new SystemAppearance(this);
  appearance_->start();

  buildScope();
  ThemeCubit& themeCubit = scope_->themeCubit();
  // The desktop's answer arrives later; until then `system` must not show
  // the light look on a dark desktop.
  if (!options_.systemAppearance && !appearance_->hasAnswer() &&
      themeCubit.state().themeMode == AppThemeMode::system) {
    appearance_->assumePrefersDark(options_.systemPrefersDark ? *options_.systemPrefersDark
                                                              : SystemAppearance::readPrefersDarkNow(
                                                                    QDBusConnection::sessionBus(), kFirstAnswerWaitMs));
  }
  FontCubit& fontCubit = scope_->fontCubit();
  appFontFamily_ = fontCubit.state().appFontFamily;
  // Before any page exists, so every widget is first polished in this look.
  applyNow(themeFor(themeCubit.state(), fontCubit.state()));
  setAppSnackBarColorSchemeProvider([this] { return theme_.colorScheme; });
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  if (window_) {
    buildContent();
    // Closing the window writes unsaved edits first.
    window_->installEventFilter(this);
  }

  // The holder has read the stored mode already; that loaded state is the
  // first change from the starting one and recolours the frame.
  if (!(themeCubit.state() == ThemeState{})) updateTitleBarColor(window_, themeCubit.state().themeMode);
  themeSubscription_ = themeCubit.stream().listen([this](const ThemeState& state) { onThemeState(state); });
  fontSubscription_ = fontCubit.stream().listen([this](const FontState& state) { onFontState(state); });
  // The first answer only corrects a guess made before the desktop replied:
  // shown at once, not faded in as a change.
  connect(appearance_, &SystemAppearance::prefersDarkChanged, this, [this] {
    if (scope_->themeCubit().state().themeMode == AppThemeMode::system) refreshTheme(appearance_->hasAnswer());
  });
}

bool TellwickApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close) {
    // A page with unsaved edits of its own is asked first; the window closes
    // again once it agrees.
    if (!leaveApproved_) {
      if (PageLeaveGuard* guard = leaveGuardOf(window_)) {
        auto asking = std::make_shared<bool>(true);
        auto agreedAtOnce = std::make_shared<bool>(false);
        const QPointer<TellwickApp> self(this);
        guard->requestLeave([self, asking, agreedAtOnce] {
          if (*asking) {
            *agreedAtOnce = true;
          } else if (self && self->window_) {
            self->leaveApproved_ = true;
            self->window_->close();
            self->leaveApproved_ = false;
          }
        });
        *asking = false;
        if (!*agreedAtOnce) {
          event->ignore();
          return true;
        }
      }
    }
    editing::PendingSaves* pending =
        getIt.isRegistered<editing::PendingSaves>() ? getIt.get<editing::PendingSaves>().get() : nullptr;
    const auto ask = options_.askQuit ? options_.askQuit : [this](const QString& details) {
      return askQuitWithPendingSaves(window_, details);
    };
    if (!writeBeforeQuit(pending, ask)) {
      // The writer waits: the window stays, and the text is stored as soon as it can be.
      event->ignore();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

TellwickApp::~TellwickApp() {
  themeSubscription_.cancel();
  fontSubscription_.cancel();
  setAppSnackBarColorSchemeProvider({});
  // The pages' builders reach into this root; they go first.
  if (window_ && content_ && window_->centralWidget() == content_) delete window_->takeCentralWidget();
  delete content_;
  appRouter_.reset();
  authRouting_.reset();
  scope_.reset();
}

router::Router& TellwickApp::router() const { return appRouter_->router(); }

void TellwickApp::buildScope() {
  AppScope::Sources sources;
  std::shared_ptr<PreferenceStore> preferences = preferences_;
  sources.themeCubit = {[preferences] { return std::make_shared<ThemeCubit>(preferences); }, true, {}};
  if (getIt.isRegistered<FontCubit>()) {
    sources.fontCubit = {[] { return getIt.get<FontCubit>(); }, false, {}};
  } else {
    // Until the locator offers one, the root keeps its own over the same store.
    sources.fontCubit = {[preferences] { return std::make_shared<FontCubit>(preferences); }, true, {}};
  }
  if (options_.projectsBloc) {
    sources.projectsBloc = *options_.projectsBloc;
  } else if (getIt.isRegistered<projects::ProjectsBloc>()) {
    sources.projectsBloc = {[] { return getIt.get<projects::ProjectsBloc>(); }, true, {}};
  }
  // The first lookup, by the projects home or the resume observer, starts
  // the first load; later lookups get the same holder and send nothing.
  auto onMade = std::move(sources.projectsBloc.onMade);
  sources.projectsBloc.onMade = [onMade](projects::ProjectsBloc& bloc) {
    bloc.add(projects::LoadProjectsEvent{});
    if (onMade) onMade(bloc);
  };
  // The banner's state: no install offer in the desktop application.
  sources.getTheAppBannerCubit = {[] { return std::make_shared<get_the_app::GetTheAppBannerCubit>(); }, true, {}};
  sources.syncNotificationCubit = {[] { return std::make_shared<sync::SyncNotificationCubit>(); }, true, {}};
  scope_ = std::make_unique<AppScope>(std::move(sources));
  // Made now, so that skips before the first editor opens are kept too.
  scope_->syncNotificationCubit();
}

void TellwickApp::buildContent() {
  window_->setWindowTitle(QStringLiteral("tellwick"));

  AppRouterOptions routing;
  if (getIt.isRegistered<VersionCheckRepository>()) {
    std::shared_ptr<VersionCheckRepository> versions = getIt.get<VersionCheckRepository>();
    routing.isUpdateRequired = [versions] { return versions->isUpdateRequired(); };
  }
  authRouting_ = std::make_unique<AuthRouting>(scope_->handOn<auth::AuthService>(), scope_->handOn<auth::AuthBloc>());
  routing.auth = authRouting_->routerAuth();
  AppPages pages = appPages();
  routing.pages = options_.pages ? *options_.pages : std::move(pages.pages);
  routing.projectShell = std::move(pages.projectShell);
  routing.currentTheme = [this] { return theme_; };
#ifdef TELLWICK_TEST_HOOKS
  // The checks of the real binary open a page directly ("/shared/<token>");
  // it still passes the router's redirects like any other location.
  if (const QString start = qEnvironmentVariable("TELLWICK_TEST_START_ROUTE");
      start.startsWith(QLatin1Char('/')) && !start.startsWith(QLatin1String("//"))) {
    routing.initialLocation = start;
  }
  startTouchTestHook(window_);
#endif
  appRouter_ = createAppRouter(std::move(routing));

  PageWrapperOptions wrappers;
  wrappers.encryptionResult = options_.encryptionResult;
  wrappers.sync = options_.sync;
  if (!wrappers.sync.isSyncAvailable) {
    wrappers.sync.isSyncAvailable = [] { return sync::SyncService::instance().isBackendAvailable(); };
  }
  if (!wrappers.sync.syncNow) {
    wrappers.sync.syncNow = [] {
      return sync::SyncService::instance().syncNow().then([](const Result<void, sync::SyncError>&) {});
    };
  }
  if (!wrappers.sync.refreshProjects) {
    wrappers.sync.refreshProjects = [this] {
      if (projects::ProjectsBloc* bloc = scope_->projectsBloc()) bloc->add(projects::RefreshProjectsEvent{});
    };
  }
  auto* view = new router::RouterView(appRouter_->router());
  content_ = wrapPage(view, std::move(wrappers));
  // The window's own background carries the frame colour; the pages sit on
  // the theme's page colour.
  content_->setAutoFillBackground(true);
  QPalette palette = content_->palette();
  palette.setColor(QPalette::Window, theme_.scaffoldBackgroundColor);
  content_->setPalette(palette);
  window_->setCentralWidget(content_);

  focusPolicy_ = new SafeReadingOrderTraversalPolicy(window_);
  connect(&appRouter_->router(), &router::Router::stackChanged, focusPolicy_,
          &SafeReadingOrderTraversalPolicy::resort);
  if (window_->isVisible()) focusPolicy_->resort();

  // Escape, Alt+Left and the mouse's back button leave a pushed page.
  new BackNavigation(appRouter_->router(), *view, window_, this);
  new EnterKeyActivation(this);

  fullScreen_ = new QShortcut(QKeySequence(Qt::Key_F11), window_);
  fullScreen_->setContext(Qt::ApplicationShortcut);
  fullScreen_->setAutoRepeat(true);
  connect(fullScreen_, &QShortcut::activated, this, [this] { toggleFullScreen(window_); });
  // Ctrl+Q closes the window as its close box does, through the same guards.
  quit_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window_);
  quit_->setContext(Qt::ApplicationShortcut);
  connect(quit_, &QShortcut::activated, window_, &QWidget::close);
}

ThemeData TellwickApp::themeFor(const ThemeState& theme, const FontState& font) const {
  return AppTheme::themeFor(theme.themeMode, appearance_->prefersDark()).withFontFamily(font.appFontFamily);
}

void TellwickApp::onThemeState(const ThemeState& state) {
  updateTitleBarColor(window_, state.themeMode);
  refreshTheme(true);
}

void TellwickApp::onFontState(const FontState& state) {
  if (state.appFontFamily == appFontFamily_) return;
  appFontFamily_ = state.appFontFamily;
  refreshTheme(true);
}

void TellwickApp::refreshTheme(bool animated) {
  const ThemeData next = themeFor(scope_->themeCubit().state(), scope_->fontCubit().state());
  if (next == theme_) return;
  const bool still = next.extension.reduceMotion || theme_.extension.reduceMotion;
  const int duration = animated && !still ? options_.themeAnimationMs : 0;
  crossFade(window_, duration, [this, &next] { applyNow(next); });
}

void TellwickApp::applyNow(const ThemeData& theme) {
  theme_ = theme;
  applyTheme(*qApp, theme_);
  setThemeExtension(qApp, theme_.extension);
  if (content_) {
    QPalette palette = content_->palette();
    palette.setColor(QPalette::Window, theme_.scaffoldBackgroundColor);
    content_->setPalette(palette);
  }
}

}  // namespace tellwick::app

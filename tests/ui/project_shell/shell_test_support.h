/*
 * Provides a fixture that builds a new router and window on each open(), while the database,
 * repository and preferences last for the whole test. Hooks such as configureRouter and
 * showTutorial are read during open() or when a page is built, so they are set beforehand. A
 * second open() destroys the first window, and widget pointers taken from it must not be used
 * again. No event loop runs by itself in these tests, so open(), click() and resize() end by
 * settling the queue.
 */
#pragma once

// A window with the application's router over a real database: the project
// shell and the Recently Deleted screen as the user meets them.

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "core/database/migrations/migration_handler.h"
#include "core/database/table_test_support.h"
#include "core/router/app_router.h"
#include "core/router/navigation_memory.h"
#include "core/router/route_names.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/shell/presentation/deleted_project_retention.h"
#include "features/shell/presentation/project_shell_screen.h"
#include "features/shell/presentation/recently_deleted_screen.h"
#include "features/shell/presentation/shell_services.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"

namespace tellwick::projects::testing {

// Every message bar shown while it lives, by its text.
class SnackBarRecorder : public QObject {
 public:
  // A filter on the application sees the events of every widget, so bars are caught whichever
  // window they appear in, but only from this moment on.
  SnackBarRecorder() { qApp->installEventFilter(this); }
  ~SnackBarRecorder() override { qApp->removeEventFilter(this); }
  int count(const QString& text) const { return static_cast<int>(shown_.count(text)); }
  const QStringList& shown() const { return shown_; }

 protected:
  // Notes the text at each Show event, so a bar shown twice counts twice. Returning false lets the
  // event go on to its widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* bar = qobject_cast<AppSnackBar*>(watched)) shown_ << bar->text();
    }
    return false;
  }

 private:
  QStringList shown_;
};

class ShellUiTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    ASSERT_TRUE(database::createAiUsageLogTable(db()).ok());
    // Static, so the fonts are registered once per process and not again for each test.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    applyTheme(*qApp, AppTheme::sepiaTheme());
    NavigationMemory::init(nullptr);
    preferences = std::make_shared<InMemoryPreferenceStore>();
    // The lambda reads signedIn at each call, which lets a test change the writer midway.
    repository = std::make_shared<ProjectRepository>(db(), [this] { return signedIn; });
  }

  // The window goes first because its RouterView refers to the router. Deletions that are still
  // queued are then carried out while the database is open, as those objects may hold the
  // repository.
  void TearDown() override {
    window.reset();
    appRouter.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }

  // Takes a snapshot of the fixture's current values. The router is null for as long as
  // createAppRouter() has not returned.
  ShellServices services() {
    ShellServices s;
    s.router = appRouter ? &appRouter->router() : nullptr;
    s.projects = repository;
    s.preferences = preferences;
    s.showTutorial = showTutorial;
    // First-visit tutorials are noted by id and not shown, so none covers the screen under test.
    s.showTutorialIfNeeded = [this](QWidget*, const QString& id) { tutorialsAskedFor << id; };
    return s;
  }

  // Also creates the default folders for the type. Gives an empty id when the project could not be
  // created.
  std::string addProject(const std::string& title, ProjectType type = ProjectType::novel) {
    auto created = repository->createProject(title, std::nullopt, type);
    EXPECT_TRUE(created.ok());
    if (created.ok()) {
      EXPECT_TRUE(repository->ensureDefaultBinderStructure(created.value().id, projectTypeStoredName(type)).ok());
    }
    return created.ok() ? created.value().id : std::string();
  }

  // Opens the application at `location` in a window of the given size.
  void open(const QString& location, int width, int height = 760) {
    window.reset();
    appRouter.reset();
    AppRouterOptions options;
    options.initialLocation = location;
    options.projectShell = [this](const router::RouterState& state, QWidget* navigator) -> QWidget* {
      return new ProjectShellScreen(state.param(QStringLiteral("projectId")), navigator, services());
    };
    options.pages.insert(QLatin1String(routes::recentlyDeleted),
                         [this](const router::RouterState&) -> QWidget* { return new RecentlyDeletedScreen(services()); });
    // Runs after the fixture's own options are filled in, so a test can replace them as well as
    // add to them.
    if (configureRouter) configureRouter(options);
    appRouter = createAppRouter(std::move(options));
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new router::RouterView(appRouter->router(), window.get()));
    window->resize(width, height);
    window->show();
    settle();
  }

  // Handling one event may post others, so the queue is run several times. The fixed number of
  // passes waits for no timer; slower changes need waitUntil or a timed wait.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  void resize(int width) {
    window->resize(width, window->height());
    settle();
  }

  router::Router& router() { return appRouter->router(); }
  ProjectShellScreen* shell() const { return window->findChild<ProjectShellScreen*>(); }
  RecentlyDeletedScreen* recentlyDeleted() const { return window->findChild<RecentlyDeletedScreen*>(); }

  // Hidden buttons with the same accessible name are passed over. Gives null when none is visible.
  template <class T = QAbstractButton>
  T* buttonNamed(QWidget* root, const QString& accessibleName) const {
    for (T* button : root->findChildren<T*>()) {
      if (button->accessibleName() == accessibleName && button->isVisible()) return button;
    }
    return nullptr;
  }

  // The assertion leaves only this helper: on a null widget the failure is recorded, nothing is
  // clicked, and the test goes on.
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }

  std::shared_ptr<InMemoryPreferenceStore> preferences;
  // Who the projects repository takes for the signed-in writer.
  std::optional<std::string> signedIn;
  std::shared_ptr<ProjectRepository> repository;
  std::function<void(QWidget*, const QString&)> showTutorial;
  // The first-visit tutorials the screens asked for, in order.
  QStringList tutorialsAskedFor;
  // Adds to the router's options before each open (more pages, say).
  std::function<void(AppRouterOptions&)> configureRouter;
  std::unique_ptr<AppRouter> appRouter;
  std::unique_ptr<QWidget> window;
};

}  // namespace tellwick::projects::testing

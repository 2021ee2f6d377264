// A look chosen while a chapter is open reaches everything on screen at
// once: the whole application (its locator, root and pages) over a fresh
// library, the chapter open in the project shell, light → dark → light, and
// each part's ground and ink sampled from what it paints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <cmath>
#include <map>

#include "app/app_scope.h"
#include "app/injection.h"
#include "app/tellwick_app.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_scrollable.h"
#include "core/backend/supabase_service.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/sync/sync_service.h"
#include "core/theme/system_appearance.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/editor_toolbar.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/shell/presentation/project_shell_screen.h"
#include "features/shell/presentation/project_sidebar.h"
#include "features/shell/presentation/project_top_bar.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/router/router.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_support.h"

namespace tellwick::app {
namespace {

using tellwick::testing::waitUntil;

// Weights the stored channel values directly, without undoing gamma, and scales the result to
// 0..1: black gives 0, white 1, pure green 0.7152. The thresholds in the test are on this scale.
double luminance(QRgb c) { return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0; }

// The most frequent colour of the part (its ground) and the one farthest
// from it in lightness (its text or icons).
struct Sample {
  // Both fields hold luminance from 0 to 1, not colours, so two different hues of equal lightness
  // look the same here.
  double ground = 0;
  double ink = 0;
};

// `strip`: the part's bottom rows only (0: all of it).
Sample sample(QWidget* widget, int strip = 0) {
  // RGB32 keeps the alpha byte opaque, so pixels that look alike share one key in the count below.
  QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The strip must be no taller than the image: rows outside it would come back black and be
  // counted as painted.
  if (strip > 0) image = image.copy(0, image.height() - strip, image.width(), strip);
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  }
  QRgb ground = 0;
  int most = -1;
  for (const auto& [colour, n] : counts) {
    // The comparison is strict and the map is ordered by colour value, so a tie goes to the lower
    // value and the result doesn't vary between runs.
    if (n > most) {
      most = n;
      ground = colour;
    }
  }
  // Starting from the ground means a part painted in one flat colour returns ink equal to ground,
  // which then fails the contrast check instead of passing unnoticed.
  double ink = luminance(ground);
  for (const auto& [colour, n] : counts) {
    // A few stray pixels are not ink.
    if (n < 4) continue;
    // With a ground of 0.95 and colours at 0.7 and 0.1, the distances are 0.25 and 0.85, so 0.1
    // becomes the ink.
    if (std::abs(luminance(colour) - luminance(ground)) > std::abs(ink - luminance(ground))) ink = luminance(colour);
  }
  return {luminance(ground), ink};
}

class ThemeSwitchTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The locator and both services are process-wide, so state left by an earlier test has to go
    // before this one configures its own.
    forgetProcess();
    preferences_ = std::make_shared<InMemoryPreferenceStore>();
    ASSERT_TRUE(preferences_->setBool("onboarding_completed", true).ok());
    ASSERT_TRUE(preferences_->setString("app_theme_mode", "light").ok());
  }
  void TearDown() override {
    // The root was built on the window's pointer, so it goes first. Deferred deletions are then
    // delivered by hand, while the services that dying widgets may still use exist; only after
    // that is the process state cleared.
    root_.reset();
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    forgetProcess();
  }
  static void forgetProcess() {
    getIt.reset();
    sync::SyncService::resetForTesting();
    SupabaseService::resetForTesting();
  }

  // Has to run before openRoot() and before anything is taken from the locator. The database path
  // is set ahead of configureDependencies(), and its lambda holds a copy because it outlives this
  // function.
  void start() {
    SupabaseService::loadEnvFromText(std::nullopt);
    const QString db = path(QStringLiteral("tellwick_powersync.db"));
    sync::SyncService::instance().dbPathProvider = [db] { return db; };
    DependencyOptions options;
    options.preferences = preferences_;
    // The store is made once, when the lambda is created, so every call hands out the same one.
    options.secureStore = [store = std::make_shared<InMemorySecureStore>()] { return store; };
    QFuture<Result<void, sync::SyncError>> configured = configureDependencies(options);
    // Waiting comes first because result() on an unfinished future would block this thread, and
    // with it the event loop.
    ASSERT_TRUE(waitUntil([&] { return configured.isFinished(); }, 60000));
    ASSERT_TRUE(configured.result().ok());
  }

  void openRoot() {
    TellwickAppOptions options;
    options.preferences = preferences_;
    options.systemAppearance = &appearance_;
    // No transition, so a grab taken after settle() doesn't catch a colour halfway between two
    // looks.
    options.themeAnimationMs = 0;
    options.encryptionResult = [] { return std::optional<sync::LocalDatabaseOpenResult>(); };
    window_ = std::make_unique<QMainWindow>();
    window_->resize(1280, 800);
    root_ = std::make_unique<TellwickApp>(window_.get(), std::move(options));
    window_->show();
  }

  // Handling one event may post others, hence several rounds. processEvents() called outside a
  // running event loop leaves deferred deletions pending, so they are sent explicitly.
  void settle() {
    for (int i = 0; i < 8; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  std::shared_ptr<InMemoryPreferenceStore> preferences_;
  // No connection of this name is ever opened, so the object gets a disconnected bus and the
  // desktop's own look can't affect the test.
  SystemAppearance appearance_{QDBusConnection(QStringLiteral("no-bus"))};
  // Declared before the root so that default destruction, in reverse order, also takes the root
  // down first.
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<TellwickApp> root_;
};

TEST_F(ThemeSwitchTest, ALookChosenWithAChapterOpenReachesEveryPartAtOnce) {
  start();
  auto projects = getIt.get<projects::ProjectRepository>();
  auto created = projects->createProject("Harbour", std::nullopt, projects::ProjectType::novel);
  ASSERT_TRUE(created.ok());
  const std::string projectId = created.value().id;
  ASSERT_TRUE(projects->ensureDefaultBinderStructure(projectId, "novel").ok());
  const database::DocumentOperations documents(*getIt.get<database::AppDatabase>());
  auto rows = documents.getDocumentsByProject(projectId);
  ASSERT_TRUE(rows.ok());
  ASSERT_FALSE(rows->empty());
  std::string text;
  for (int i = 0; i < 40; ++i) text += "The harbour lights came on one by one along the wall. ";
  const std::string chapterId = "chapter-one";
  database::DocumentsTableCompanion chapter;
  chapter.id = chapterId;
  chapter.projectId = projectId;
  chapter.parentId = rows->front().id;
  chapter.title = "Chapter One";
  // The text is spliced into the JSON unescaped, so it must hold no quotes, backslashes or line
  // breaks.
  chapter.content = R"({"version":1,"nodes":[{"type":"paragraph","id":"p0","text":{"text":")" + text + R"(","spans":[]}}]})";
  chapter.sortOrder = 0;
  ASSERT_TRUE(documents.insertDocument(chapter).ok());

  openRoot();
  router::Router& router = root_->router();
  router.go(QStringLiteral("/app/project/%1/editor/document/%2")
                .arg(QString::fromStdString(projectId), QString::fromStdString(chapterId)));
  editor::EditorScreen* screen = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    screen = window_->findChild<editor::EditorScreen*>();
    return screen && screen->isVisible() && screen->editorView() && screen->editorView()->editorView() &&
           screen->editorView()->editorView()->layout().hasLayout() && screen->binderTree();
  }));
  settle();
  auto* shell = window_->findChild<projects::ProjectShellScreen*>();
  ASSERT_TRUE(shell);

  struct Part {
    const char* name;
    // A function rather than a pointer: the lambdas read `screen` and `shell` by reference at each
    // step, so they follow the lookups repeated after a visit to Settings.
    std::function<QWidget*()> widget;
    int strip = 0;
  };
  // The footer is sampled from the binder widget's bottom 28 rows, since over the whole widget the
  // larger area's colour would win the count and hide it.
  const Part parts[] = {
      {"the page", [&]() -> QWidget* { return screen->editorView()->editorView()->view().viewport(); }},
      {"the binder", [&]() -> QWidget* { return screen->binderTree(); }},
      {"the binder's footer", [&]() -> QWidget* { return screen->binderTree(); }, 28},
      {"the toolbar", [&]() -> QWidget* { return screen->toolbar(); }},
      {"the editor's app bar", [&]() -> QWidget* { return screen->appBar(); }},
      {"the shell's top bar", [&]() -> QWidget* { return shell->topBar(); }},
      {"the shell's sidebar", [&]() -> QWidget* { return shell->sidebar(); }},
  };
  ThemeCubit& theme = root_->scope().themeCubit();
  const QString chapterPage = router.location();
  struct Step {
    AppThemeMode mode;
    bool fromSettings;  // chosen on the Settings page, the chapter's page out of sight
  };
  // The first step confirms the starting light look; the next two switch with the chapter on
  // screen, and the last two switch from Settings and come back.
  for (const Step step : {Step{AppThemeMode::light, false}, Step{AppThemeMode::dark, false},
                          Step{AppThemeMode::light, false}, Step{AppThemeMode::dark, true},
                          Step{AppThemeMode::light, true}}) {
    const bool dark = step.mode == AppThemeMode::dark;
    SCOPED_TRACE(std::string(dark ? "dark" : "light") + (step.fromSettings ? ", chosen in Settings" : ""));
    if (step.fromSettings) {
      router.go(QStringLiteral("/app/settings"));
      ASSERT_TRUE(waitUntil([&] { return router.location() == QLatin1String("/app/settings"); }));
      settle();
    }
    theme.setTheme(step.mode);
    settle();
    if (step.fromSettings) {
      router.go(chapterPage);
      ASSERT_TRUE(waitUntil([&] {
        // Navigation may have replaced the pages, so the old pointers are looked up again before
        // any part is sampled.
        screen = window_->findChild<editor::EditorScreen*>();
        shell = window_->findChild<projects::ProjectShellScreen*>();
        return screen && screen->isVisible() && shell && screen->binderTree() && screen->editorView() &&
               screen->editorView()->editorView();
      }));
      settle();
    }
    for (const Part& part : parts) {
      SCOPED_TRACE(part.name);
      QWidget* widget = part.widget();
      // Fatal, unlike the colour checks below, because sample() dereferences the widget; those let
      // the remaining parts still be reported.
      ASSERT_TRUE(widget && widget->isVisible());
      const Sample s = sample(widget, part.strip);
      if (dark) {
        // The gap between 0.35 and 0.6 is deliberate ground for failure: a middling 0.5 passes in
        // neither look.
        EXPECT_LT(s.ground, 0.35) << "a light ground in the dark look";
      } else {
        EXPECT_GT(s.ground, 0.6) << "a dark ground in the light look";
      }
      // Ink that reads on its ground: light on dark, dark on light.
      EXPECT_GT(std::abs(s.ink - s.ground), 0.4) << "ground " << s.ground << ", ink " << s.ink;
      // In the dark look, ground 0.1 with ink 0.85 passes; a part still light, with ground 0.95
      // and ink 0.1, has enough contrast but fails here and on its ground.
      EXPECT_EQ(s.ink > s.ground, dark) << "ground " << s.ground << ", ink " << s.ink;
    }
  }
}

}  // namespace
}  // namespace tellwick::app

#pragma once

// A projects home over a real database in the test's folder: the tables,
// the repositories, a ProjectsBloc, and helpers to find what a user would
// see.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/project_scaffold_service.h"
#include "features/projects/presentation/projects_screen.h"
#include "features/series/data/repositories/series_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::projects::testing {

using tellwick::testing::waitUntil;

class HomeTest : public tellwick::testing::DatabaseTest {
 protected:
  static void SetUpTestSuite() {
    // The icon and text fonts the application ships, once per process.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
  }

  void SetUp() override {
    DatabaseTest::SetUp();
    tellwick::testing::forEachTable(db(), [this](const auto& table) { createTable(table); });
    preferences_ = std::make_shared<InMemoryPreferenceStore>();
    projects_ = std::make_shared<ProjectRepository>(db(), [this] { return signedIn_; });
    series_ = std::make_shared<series::SeriesRepository>(db());
    bloc_ = std::make_shared<ProjectsBloc>(projects_, std::make_shared<ProjectScaffoldService>(db()), series_,
                                           std::make_shared<plotting::StoryTemplateScaffoldService>(db(), *projects_),
                                           InitialSyncSource{}, preferences_);
  }

  void TearDown() override {
    screen_.reset();
    QApplication::processEvents();
    bloc_.reset();
    series_.reset();
    projects_.reset();
    DatabaseTest::TearDown();
  }

  // `load`: the holder's first load; a later home meets the holder as it is,
  // the way the application's one holder outlives each home.
  ProjectsScreen& openScreen(const ThemeData& theme = AppTheme::lightTheme(), QSize size = {1280, 800},
                             bool load = true) {
    applyTheme(*qApp, theme);
    setAppSnackBarColorSchemeProvider([theme] { return theme.colorScheme; });
    ProjectsScreenDeps deps;
    deps.bloc = bloc_.get();
    deps.projects = projects_;
    deps.series = series_;
    deps.preferences = preferences_;
    deps.theme = [theme] { return theme; };
    deps.openProject = [this](const QString& id) { openedProjects_ << id; };
    if (moreDeps_) moreDeps_(deps);
    if (load) bloc_->add(LoadProjectsEvent{});
    screen_ = std::make_unique<ProjectsScreen>(std::move(deps));
    screen_->resize(size);
    screen_->show();
    EXPECT_TRUE(waitUntil([this] { return std::holds_alternative<ProjectsLoaded>(bloc_->state()); }));
    QApplication::processEvents();
    return *screen_;
  }

  // What a test adds to the screen's dependencies before it is made.
  std::function<void(ProjectsScreenDeps&)> moreDeps_;

  ProjectEntity addProject(const std::string& title, std::int64_t sortOrder,
                           ProjectType type = ProjectType::novel) {
    auto created = projects_->createProject(title, std::nullopt, type);
    EXPECT_TRUE(created.ok());
    EXPECT_TRUE(projects_->updateProjectSortOrder(created.value().id, sortOrder).ok());
    ProjectEntity project = created.value();
    project.sortOrder = sortOrder;
    return project;
  }

  // Every visible label or button text under `root`.
  static QStringList visibleTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root)) texts << label->text();
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
      if (button->isVisibleTo(root)) texts << button->text();
    }
    return texts;
  }

  template <class T>
  static T* findVisible(const QWidget* root) {
    for (T* w : root->findChildren<T*>()) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }

  static QAbstractButton* buttonWithText(const QWidget* root, const QString& text) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
      if (b->text() == text && b->isVisible()) return b;
    }
    return nullptr;
  }

  // The message bar on screen, if any.
  AppSnackBar* snackBar() const {
    for (AppSnackBar* bar : screen_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar;
    }
    return nullptr;
  }

  // Who the projects repository takes for the signed-in writer.
  std::optional<std::string> signedIn_;
  std::shared_ptr<InMemoryPreferenceStore> preferences_;
  std::shared_ptr<ProjectRepository> projects_;
  std::shared_ptr<series::SeriesRepository> series_;
  std::shared_ptr<ProjectsBloc> bloc_;
  std::unique_ptr<ProjectsScreen> screen_;
  QStringList openedProjects_;
};

}  // namespace tellwick::projects::testing

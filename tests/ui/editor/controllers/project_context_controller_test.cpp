// The project context without the screen: the design preview's turns with
// and without a theme and the stored choice, and the assistant's readiness
// told on each change only.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QObject>

#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

class ProjectContextControllerTest : public ::testing::Test {
 protected:
  std::unique_ptr<ProjectContextController> make() {
    return std::make_unique<ProjectContextController>(ProjectContextController::Inputs{
        .projectId = QStringLiteral("p1"),
        .designPreferences = designPreferences,
        .designThemes = designThemes,
        .isAiConfigured = isAiConfigured,
        .owner = &owner,
        .aiConfiguredChanged = [this] { ++aiChanges; },
        .notice = [this](const QString& text) { notices << text; },
    });
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<editing::EditorDesignPreferences> designPreferences =
      std::make_shared<editing::EditorDesignPreferences>(store);
  std::shared_ptr<workspace::DesignThemeRepository> designThemes =
      std::make_shared<workspace::DesignThemeRepository>(*store);
  std::function<QFuture<bool>()> isAiConfigured;
  QObject owner;
  int aiChanges = 0;
  QStringList notices;
};

TEST_F(ProjectContextControllerTest, TheDesignPreviewNeedsAThemeAndKeepsTheWritersChoice) {
  auto project = make();
  project->loadDesignTheme();
  EXPECT_FALSE(project->isDesignPreviewEnabled());
  // No theme yet: it stays off, stored off, and the writer is told where to make one.
  EXPECT_FALSE(project->toggleDesignPreview());
  EXPECT_FALSE(project->isDesignPreviewEnabled());
  EXPECT_FALSE(designPreferences->isDesignPreviewEnabled("p1"));
  EXPECT_EQ(notices, QStringList{"Visit the Design tab to set up a theme first"});

  workspace::DesignTheme theme;
  theme.pageBackgroundColorHex = QStringLiteral("#FAF3E0");
  ASSERT_TRUE(designThemes->saveActiveTheme("p1", theme).ok());
  EXPECT_TRUE(project->toggleDesignPreview());
  EXPECT_TRUE(project->isDesignPreviewEnabled());
  ASSERT_TRUE(project->shownDesign());
  EXPECT_EQ(project->shownDesign()->pageBackgroundColorHex, QString("#FAF3E0"));
  EXPECT_TRUE(designPreferences->isDesignPreviewEnabled("p1"));

  // A new screen on the project starts with the stored choice.
  auto again = make();
  again->loadDesignTheme();
  EXPECT_TRUE(again->isDesignPreviewEnabled());

  EXPECT_TRUE(project->toggleDesignPreview());
  EXPECT_FALSE(project->isDesignPreviewEnabled());
  EXPECT_FALSE(project->shownDesign());
  EXPECT_FALSE(designPreferences->isDesignPreviewEnabled("p1"));
  EXPECT_EQ(notices.size(), 1);
}

TEST_F(ProjectContextControllerTest, TheAssistantsReadinessIsToldOnEachChangeOnly) {
  bool answer = false;
  isAiConfigured = [&] { return QtFuture::makeReadyFuture(answer); };
  auto project = make();
  struct Step {
    bool answer;
    bool configured;
    int changes;
  };
  for (const Step& step : {Step{false, false, 0}, Step{true, true, 1}, Step{true, true, 1}, Step{false, false, 2}}) {
    SCOPED_TRACE(aiChanges);
    answer = step.answer;
    project->checkAiConfigured();
    settle();
    EXPECT_EQ(project->isAiConfigured(), step.configured);
    EXPECT_EQ(aiChanges, step.changes);
  }
  // Without a way to ask, the assistant counts as not configured.
  isAiConfigured = nullptr;
  auto unasked = make();
  unasked->checkAiConfigured();
  EXPECT_FALSE(unasked->isAiConfigured());
  // No project repository or database: nothing is read.
  unasked->loadProject();
  unasked->loadEntities();
  EXPECT_FALSE(unasked->title());
  EXPECT_FALSE(unasked->characters());
  EXPECT_FALSE(unasked->smartTypeNames());
}

}  // namespace
}  // namespace tellwick::editor

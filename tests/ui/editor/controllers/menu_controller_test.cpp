// The menu's panel flags and absent actions without the screen: which panels
// wait for a document, and that a flag changes only its own panel.

#include <gtest/gtest.h>

#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"

namespace tellwick::editor {
namespace {

TEST(MenuControllerTest, DocumentPanelsWaitForADocumentAndKeepTheirFlags) {
  MenuController menu;
  for (int i = 0; i < kEditorPanelCount; ++i) EXPECT_FALSE(menu.isPanelOpen(EditorPanel(i)));
  for (int i = 0; i < kEditorPanelCount; ++i) menu.flipPanel(EditorPanel(i));
  const auto followsDocument = [](EditorPanel panel) {
    return panel == EditorPanel::crossReferences || panel == EditorPanel::bookmarks ||
           panel == EditorPanel::sceneNavigator || panel == EditorPanel::dialogueStats;
  };
  for (const bool document : {false, true}) {
    SCOPED_TRACE(document ? "with a document" : "without a document");
    EditorPanelsInputs inputs;
    menu.applyTo(inputs, document);
    for (int i = 0; i < kEditorPanelCount; ++i) {
      const auto panel = EditorPanel(i);
      EXPECT_EQ(inputs.shown[std::size_t(i)], document || !followsDocument(panel)) << i;
      EXPECT_TRUE(menu.isPanelOpen(panel)) << i;
    }
  }
  menu.setPanelOpen(EditorPanel::comments, false);
  menu.flipPanel(EditorPanel::bookmarks);
  for (int i = 0; i < kEditorPanelCount; ++i) {
    const auto panel = EditorPanel(i);
    EXPECT_EQ(menu.isPanelOpen(panel), panel != EditorPanel::comments && panel != EditorPanel::bookmarks) << i;
  }
}

TEST(MenuControllerTest, ActionsWithoutTheirPartAreAbsent) {
  const MenuController::ActionPart parts[] = {{"find", true}, {"tts", false}, {"share", false}, {"grammar", true}};
  EXPECT_EQ(MenuController::absentActions(parts), (QSet<QString>{QStringLiteral("tts"), QStringLiteral("share")}));
  EXPECT_TRUE(MenuController::absentActions({}).isEmpty());
}

TEST(MenuControllerTest, TheAppBarShowsEachPanelsOwnFlagThePreviewAndTheScreensFacts) {
  // Each panel the bar marks, with the bar's field for it.
  const std::pair<EditorPanel, bool EditorAppBarInputs::*> marked[] = {
      {EditorPanel::annotations, &EditorAppBarInputs::showAnnotationsPanel},
      {EditorPanel::comments, &EditorAppBarInputs::showComments},
      {EditorPanel::scratchpad, &EditorAppBarInputs::showScratchpad},
      {EditorPanel::crossReferences, &EditorAppBarInputs::showCrossReferences},
      {EditorPanel::bookmarks, &EditorAppBarInputs::showBookmarks},
      {EditorPanel::sceneNavigator, &EditorAppBarInputs::showSceneNavigator},
      {EditorPanel::dialogueStats, &EditorAppBarInputs::showDialogueStats},
      {EditorPanel::styleAnalysis, &EditorAppBarInputs::showStyleAnalysis},
      {EditorPanel::aiChat, &EditorAppBarInputs::showAiChat},
  };
  for (const auto& [open, field] : marked) {
    SCOPED_TRACE(int(open));
    MenuController menu;
    menu.setPanelOpen(open, true);
    EditorAppBarInputs in;
    menu.applyTo(in, {});
    for (const auto& [panel, other] : marked) EXPECT_EQ(in.*other, panel == open) << int(panel);
    EXPECT_FALSE(in.isBionicPreview);
  }
  MenuController menu;
  EXPECT_FALSE(menu.isBionicPreview());
  menu.setBionicPreview(true);
  const MenuController::AppBarFacts facts[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  for (const MenuController::AppBarFacts& f : facts) {
    EditorAppBarInputs in;
    menu.applyTo(in, f);
    EXPECT_EQ(in.isSplitView, f.splitView);
    EXPECT_EQ(in.isAiConfigured, f.aiConfigured);
    EXPECT_EQ(in.isReadThrough, f.readThrough);
    EXPECT_TRUE(in.isBionicPreview);
  }
}

}  // namespace
}  // namespace tellwick::editor

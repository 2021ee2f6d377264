// The menu's panel flags and absent actions without the screen: which panels
// wait for a document, and that a flag changes only its own panel.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tellwick::editor

#include "features/editor/presentation/screens/controllers/menu_controller.h"

#include "features/editor/presentation/panels/editor_app_bar.h"

namespace tellwick::editor {

void MenuController::applyTo(EditorPanelsInputs& inputs, bool documentOpen) const {
  for (int i = 0; i < kEditorPanelCount; ++i) {
    const auto panel = EditorPanel(i);
    bool shown = panelFlags_[std::size_t(i)];
    // These follow the open document; without one their flags wait.
    if (panel == EditorPanel::crossReferences || panel == EditorPanel::bookmarks ||
        panel == EditorPanel::sceneNavigator || panel == EditorPanel::dialogueStats) {
      shown = shown && documentOpen;
    }
    inputs.setShown(panel, shown);
  }
}

QSet<QString> MenuController::absentActions(std::span<const ActionPart> parts) {
  QSet<QString> absent;
  for (const auto& [id, built] : parts) {
    if (!built) absent.insert(QString::fromLatin1(id));
  }
  return absent;
}

void MenuController::applyTo(EditorAppBarInputs& in, const AppBarFacts& facts) const {
  in.isSplitView = facts.splitView;
  in.showAnnotationsPanel = isPanelOpen(EditorPanel::annotations);
  in.showComments = isPanelOpen(EditorPanel::comments);
  in.showScratchpad = isPanelOpen(EditorPanel::scratchpad);
  in.showCrossReferences = isPanelOpen(EditorPanel::crossReferences);
  in.showBookmarks = isPanelOpen(EditorPanel::bookmarks);
  in.showSceneNavigator = isPanelOpen(EditorPanel::sceneNavigator);
  in.showDialogueStats = isPanelOpen(EditorPanel::dialogueStats);
  in.showStyleAnalysis = isPanelOpen(EditorPanel::styleAnalysis);
  in.showAiChat = isPanelOpen(EditorPanel::aiChat);
  in.isAiConfigured = facts.aiConfigured;
  in.isReadThrough = facts.readThrough;
  in.isBionicPreview = bionicPreview_;
}

}  // namespace tellwick::editor

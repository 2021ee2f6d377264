// The editor screen's frame: what the app bar reads beyond the screen's own
// flags, and the document switcher under the title chip.

#include "features/binder/bloc/binder_bloc.h"
#include "features/editor/presentation/panels/document_switcher_popover.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"

namespace tellwick::editor {

void EditorScreen::completeFrameInputs(EditorAppBarInputs& in) {
  in.dyslexia = services_.dyslexia;
  in.neighbours = services_.neighbours;
  in.onShowDocumentSwitcher = [this] { showDocumentSwitcher(); };
  in.showAnnotationsPanel = isPanelOpen(EditorPanel::annotations);
  in.showComments = isPanelOpen(EditorPanel::comments);
  in.showScratchpad = isPanelOpen(EditorPanel::scratchpad);
  in.showCrossReferences = isPanelOpen(EditorPanel::crossReferences);
  in.showBookmarks = isPanelOpen(EditorPanel::bookmarks);
  in.showAiChat = isPanelOpen(EditorPanel::aiChat);
  in.showStyleAnalysis = isPanelOpen(EditorPanel::styleAnalysis);
  in.showSceneNavigator = isPanelOpen(EditorPanel::sceneNavigator);
  in.showDialogueStats = isPanelOpen(EditorPanel::dialogueStats);
  in.onToggleCrossReferences = [this] {
    setPanelOpen(EditorPanel::crossReferences, !isPanelOpen(EditorPanel::crossReferences));
  };
}

void EditorScreen::setPanelOpen(EditorPanel panel, bool open) {
  if (isPanelOpen(panel) == open) return;
  panelOpen_[std::size_t(panel)] = open;
  refreshPanels();
  refreshAppBar();
}

void EditorScreen::refreshPanels() {
  if (!panels_) return;
  // Compact windows show panels in sheets, never beside the page; the flags stay for a wider window.
  const bool compact = isCompactLayout();
  EditorPanelsInputs panels = panels_->inputs();
  for (int i = 0; i < kEditorPanelCount; ++i) panels.shown[std::size_t(i)] = !compact && panelOpen_[std::size_t(i)];
  if (!documentId_) {
    for (EditorPanel panel : {EditorPanel::crossReferences, EditorPanel::bookmarks, EditorPanel::sceneNavigator,
                              EditorPanel::dialogueStats}) {
      panels.setShown(panel, false);
    }
  }
  panels.projectId = projectId_.toStdString();
  panels.documentId = documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt;
  panels.aiConfigured = appBar_ && appBar_->inputs().isAiConfigured;
  panels.onClose = [this](EditorPanel panel) { setPanelOpen(panel, false); };
  panels_->setInputs(std::move(panels));
}

void EditorScreen::showDocumentSwitcher() {
  if (!binderBloc_ || !appBar_) return;
  if (!documentSwitcher_) documentSwitcher_ = new DocumentSwitcherHost(this);
  binder::BinderBloc* bloc = binderBloc_;
  std::optional<std::string> current;
  if (documentId_) current = documentId_->toStdString();
  documentSwitcher_->show(
      window(), appBar_->titleArea(), [bloc] { return &bloc->state(); }, current, theme_,
      [this](const std::string& id) { navigateToDocument(id); });
}

}  // namespace tellwick::editor

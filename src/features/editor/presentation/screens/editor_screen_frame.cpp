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
  in.onToggleCrossReferences = [this] {
    setPanelOpen(EditorPanel::crossReferences, !isPanelOpen(EditorPanel::crossReferences));
  };
}

void EditorScreen::setPanelOpen(EditorPanel panel, bool open) {
  if (isPanelOpen(panel) == open) return;
  panelFlags_[std::size_t(panel)] = open;
  refreshPanels();
  refreshAppBar();
}

void EditorScreen::refreshPanels() {
  if (!panels_) return;
  // A document panel's view is made when its flag turns on, and dropped when it turns off.
  for (EditorPanel panel : {EditorPanel::comments, EditorPanel::annotations, EditorPanel::sceneNavigator,
                            EditorPanel::dialogueStats}) {
    const bool open = isPanelOpen(panel);
    if (open && !panels_->panelView(panel)) panels_->setPanelView(panel, documentPanelView(panel));
    if (!open && panels_->panelView(panel)) panels_->setPanelView(panel, nullptr);
  }
  EditorPanelsInputs panels = panels_->inputs();
  applyPanelFlags(panels);
  // Compact windows show panels in sheets, never beside the page; the flags stay for a wider window.
  if (isCompactLayout()) panels.shown = {};
  panels.projectId = projectId_.toStdString();
  panels.documentId = documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt;
  panels.onClose = [this](EditorPanel panel) { setPanelOpen(panel, false); };
  panels_->setInputs(std::move(panels));
}

}  // namespace tellwick::editor

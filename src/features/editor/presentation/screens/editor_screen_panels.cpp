// The editor screen's document panels beside the page (comments,
// annotations, the scene navigator, dialogue statistics) and the layers
// every editor view of the screen paints over the text.

#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/collaboration/presentation/widgets/track_changes_overlay.h"
#include "features/editor/presentation/screens/controllers/dialogs_controller.h"
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"
#include "features/editor/presentation/screens/controllers/find_controller.h"
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"

namespace tellwick::editor {

void EditorScreen::initDocumentPanels() {
  documentPanels_ = std::make_unique<DocumentPanelsController>(DocumentPanelsController::Inputs{
      .comments = services_.comments,
      .createComments = services_.createCommentsCubit,
      .controller = &controller_,
      .layout = [this] { return panels_; },
      .documentId = [this] { return documentId_; },
      .layoutType = [this] { return formatting_->layoutType(); },
      .selectComment = [this](const QString& id) { dialogs_->scrollToComment(id); },
      .addComment = [this] { dialogs_->showAddCommentDialog(); },
      .setPanelOpen = [this](EditorPanel panel, bool open) { setPanelOpen(panel, open); },
  });
  // Narrow windows show a document panel in the screen's sheet.
  hooks_.panelContent = [this](EditorPanel panel, std::function<void()> closeSheet) -> QWidget* {
    switch (panel) {
      case EditorPanel::comments:
      case EditorPanel::annotations:
      case EditorPanel::sceneNavigator:
      case EditorPanel::dialogueStats:
        // The panel's close button closes the sheet it sits in.
        return documentPanels_->view(panel, std::move(closeSheet));
      case EditorPanel::bookmarks:
      case EditorPanel::crossReferences:
        return panelSheet_->sourcedSheetPanel(panel, std::move(closeSheet));
      case EditorPanel::styleAnalysis:
        return services_.neighbours.styleAnalysis ? services_.neighbours.styleAnalysis->createSheetContent(std::move(closeSheet))
                                                  : nullptr;
      default:
        return nullptr;
    }
  };
}

std::vector<BravaEditorLayerBuilderPtr> EditorScreen::documentLayers() {
  // Comment highlights, annotation highlights, find matches, tracked changes, the margin, then presence.
  std::vector<BravaEditorLayerBuilderPtr> layers = documentPanels_->layers();
  if (services_.writingChecks && services_.writingChecks->grammarLayer) layers.push_back(services_.writingChecks->grammarLayer);
  if (find_->highlightLayer()) layers.push_back(find_->highlightLayer());
  layers.push_back(trackChanges().layer());
  if (services_.readAloudLayer) layers.push_back(services_.readAloudLayer);
  layers.push_back(formatting_->sceneNumberLayer());
  if (services_.presenceLayer) layers.push_back(services_.presenceLayer);
  return layers;
}

}  // namespace tellwick::editor

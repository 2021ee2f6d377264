// The editor screen's side of quick insert: what the controller is given
// of the screen (the view, the project, the split and focus mode) and where
// a failed insert is told.

#include "core/utils/app_error_snack_bar.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/view/brava_editor_widget.h"

namespace tellwick::editor {

// Called from buildReview once the review has been built. The view and the project are looked up
// on each call, because both can change after the controller is made; the view may be null. split_
// is tested before use, so a screen without a split controller counts as not split.
void EditorScreen::buildQuickInsert() {
  quickInsert_ = std::make_unique<QuickInsertController>(QuickInsertController::Inputs{
      .quickInsert = services_.quickInsert,
      .host = this,
      .theme = services_.theme,
      .view = [this]() -> BravaEditorWidget* { return editorView_; },
      .project =
          [this] {
            // Put together afresh on every request, so an insert works with the project's current
            // type, layout, characters and locations, not with those at build time.
            return QuickInsertController::Project{
                .projectId = projectId_,
                .type = project_->type(),
                .layout = formatting_->layoutType(),
                .statBlockSystem = project_->statBlockSystem(),
                .characters = project_->characters(),
                .locations = project_->locations(),
            };
          },
      .splitShown = [this] { return split_ && split_->isSplitView(); },
      .focusModeShown = [this] { return isFocusModeShown(); },
      .insertFailed =
          [this](const QString&) {
            // The reason passed in is ignored: the writer gets one fixed text whatever went wrong.
            lastNotice_ = QStringLiteral("Could not insert the block. Please try again.");
            showAppErrorSnackBar(this, lastNotice_);
          },
  });
  // editorStack_ must exist by now, as the controller builds its parts on it.
  quickInsert_->build(editorStack_);
}

}  // namespace tellwick::editor

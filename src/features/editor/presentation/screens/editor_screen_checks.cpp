// The editor screen's writing checks: the controller is handed the screen's
// loaded document, its notices, the style panel and the AI settings.

#include "core/utils/app_snack_bar.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/controllers/writing_checks_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/brava_editor_widget.h"

namespace tellwick::editor {

// Builds the checks controller out of callbacks into the screen, points the screen's hooks at it
// and attaches it to the project last, once all of that is in place. Most callbacks read the
// screen's members when called, so they see the current theme, view and document. The two that
// capture the guarded pointer also cope with the screen being gone.
void EditorScreen::initWritingChecks() {
  QPointer<EditorScreen> self(this);
  checks_ = std::make_unique<WritingChecksController>(WritingChecksController::Inputs{
      .checks = services_.writingChecks,
      .preferences = services_.preferences,
      .host = this,
      .theme = [this] { return theme_; },
      // The checks read the text: the view hands over its last keystrokes first.
      .loaded =
          [this] {
            controller_.flushContent();
            return editorBloc_->loaded();
          },
      .beforeCheck =
          [this] {
            if (quickInsert_) quickInsert_->collapseFab();
          },
      .openAiSettings = [this](std::function<void()> whenBack) { openAiSettings(std::move(whenBack)); },
      .aiSettingsClosed = [this] { project().checkAiConfigured(); },
      .notice = [this](const QString& text) { lastNotice_ = text; },
      .styleInSheet =
          [this] { return isCompactLayout() && hooks_.panelContent && services_.neighbours.styleAnalysis; },
      .showStyleSheet =
          [this] {
            // The sheet's builder calls panelContent without testing it; styleInSheet above is the
            // test, so it has to have answered true before this runs.
            panelSheet_->showPanelSheet([this](std::function<void()> close) {
              return hooks_.panelContent(EditorPanel::styleAnalysis, std::move(close));
            });
          },
      .openStylePanel = [this] { setPanelOpen(EditorPanel::styleAnalysis, true); },
      .document = [self]() -> const MutableDocument* {
        // Null without a screen or a view. The pointer leads into the view's own document, so it
        // is good only as long as that view lives.
        return self && self->editorView_ ? &self->editorView_->document() : nullptr;
      },
      .grammarChanged =
          [self] {
            if (!self) return;
            self->refreshAppBar();
            // A new state of the style analysis: its panel beside the page follows.
            if (self->panels_) self->panels_->refreshStyleAnalysis();
          },
  });
  // The hooks look up checks_ at each call, so they reach whichever controller is held then.
  hooks_.runConsistencyCheck = [this] { checks_->runConsistencyCheck(); };
  hooks_.runStyleAnalysis = [this] { checks_->runStyleAnalysis(); };
  hooks_.toggleGrammarWithDisclosure = [this] { checks_->toggleGrammarWithDisclosure(); };
  checks_->attach(projectId_.toStdString());
}

}  // namespace tellwick::editor

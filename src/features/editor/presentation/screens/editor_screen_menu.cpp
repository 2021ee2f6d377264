// The editor screen's side of its menu: the entries' controller and the
// panel sheet, given the screen's parts, and the flags the app bar and the
// panels' layout read from the menu.

#include "core/router/route_names.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::editor {

// The lambdas look up split_, aiChat_, navigation_ and the others when an entry is used, not here.
// That is why the menu can name panelSheet_ although it is made only after it.
void EditorScreen::initMenu() {
  menu_ = std::make_unique<MenuController>(MenuController::Inputs{
      .hooks = &hooks_,
      // Actions that read the text (solo review among them) read the last keystroke's.
      .loaded =
          [this] {
            // The flush has to come before loaded() is read: it hands the view's pending text to
            // editorBloc_, and read the other way round the action would work on the older state.
            // A closed bloc gives null.
            controller_.flushContent();
            return editorBloc_->isClosed() ? nullptr : editorBloc_->loaded();
          },
      .documentOpen = [this] { return documentId_.has_value(); },
      .compact = [this] { return isCompactLayout(); },
      .showPanelSheet = [this](const MenuController::SheetBuilder& builder) { panelSheet_->showPanelSheet(builder); },
      .panelsChanged = [this] { refreshLayout(); },
      .appBarChanged = [this] { refreshAppBar(); },
      .showHelp = [this] { tutorials::showTutorial(this, tutorials::TutorialId::editor); },
      .toggleReadThrough = [this] { toggleReadThroughMode(); },
      .toggleSplitView = [this] { split_->toggle(); },
      .toggleAiChat = [this] { aiChat_->toggle(); },
      .toggleSceneNumbers = [this] { toggleSceneNumbers(); },
      .toggleReadingGuide =
          [this] {
            if (!services_.readingGuide) return;
            // Only off leads to highlight; every other mode leads to off. A writer in a third mode
            // who toggles twice therefore ends in highlight, not in the mode they began with.
            const bool off = services_.readingGuide->state().settings.mode == settings::ReadingGuideMode::off;
            services_.readingGuide->setMode(off ? settings::ReadingGuideMode::highlight : settings::ReadingGuideMode::off);
          },
      .toggleFocusMode =
          [this] {
            if (!editorBloc_->isClosed()) editorBloc_->add(editing::ToggleFocusModeEvent());
          },
      .openCompile = [this] { navigation_->goNamed(routes::compile); },
      .setWritingLayout = [this](exporting::WritingLayoutType type) { setWritingLayoutType(type); },
      .toggleSmartTypeInProse =
          [this] {
            // The setting is flipped first, so updateSmartType works from the new value.
            formatting_->setSmartTypeInProse(!formatting_->isSmartTypeInProse());
            formatting_->updateSmartType();
          },
      .host = this,
      .view = [this]() -> QWidget* { return editorView_; },
      .focusText = [this] { controller_.requestFocus(); },
  });
  // The project id is handed over once, so projectId_ has to be set before this runs. The document
  // id is asked for each time, since another document can open while the sheet's controller lives
  // on.
  panelSheet_ = std::make_unique<PanelSheetController>(PanelSheetController::Inputs{
      .host = this,
      .theme = [this] { return theme_; },
      .neighbours = &services_.neighbours,
      .projectId = projectId_,
      .documentId = [this] { return documentId_; },
      .openBeside = [this](const std::string& documentId) { split_->openBeside(documentId); },
      .openAiSettings = [this](std::function<void()> whenBack) { openAiSettings(std::move(whenBack)); },
      .checkAiConfigured = [this] { project().checkAiConfigured(); },
  });
}

// Fills in only the flags; refreshPanels then clears what a compact window must not show beside
// the page and adds the ids and callbacks. Both menu_ and project_ must exist by then.
void EditorScreen::applyPanelFlags(EditorPanelsInputs& inputs) const {
  menu_->applyTo(inputs, documentId_.has_value());
  inputs.aiConfigured = project_->isAiConfigured();
}

// The answer holds for the moment of the call. A part given later changes nothing in the app bar
// until applyAppBarFlags runs again.
QSet<QString> EditorScreen::absentActions() const {
  // Each action with what carries it out here; one whose part is not given
  // (a feature not built yet) has no button, entry or pinned place. Giving
  // the part puts the control back.
  const EditorNeighbours& next = services_.neighbours;
  // May be null, so each entry that uses it tests it first; without writing checks, grammar,
  // style_analysis and consistency are all absent.
  const EditorWritingChecks* checks = services_.writingChecks.get();
  // The flag beside each id says whether its part is there. An action that needs two parts counts
  // only with both: with toggleGrammar set but grammarEnabled unset, the flag is false and grammar
  // stays absent.
  const std::pair<const char*, bool> actions[] = {
      {"find", hooks_.findBar != nullptr},
      {"keyboard_shortcuts", bool(hooks_.showKeyboardShortcuts)},
      {"bookmarks", bool(next.bookmarks)},
      {"scratchpad", bool(next.scratchpad)},
      {"cross_ref", bool(next.crossReferences)},
      {"ai_chat", bool(next.aiChat)},
      {"grammar", checks && checks->toggleGrammar && checks->grammarEnabled},
      {"style_analysis", checks && checks->analyzeStyle},
      {"consistency", checks && checks->chooseProvider && checks->consistencyViews},
      {"tts", bool(hooks_.toggleReadAloud)},
      {"co_editing", bool(services_.startCoEditing)},
      {"save_as_template", bool(services_.showSaveAsTemplate)},
      {"share", bool(hooks_.showShareDialog)},
      {"export_ymra", bool(hooks_.showYmraExport)},
  };
  return MenuController::absentActions(actions);
}

void EditorScreen::applyAppBarFlags(EditorAppBarInputs& in) {
  in.absentActions = absentActions();
  // The argument is the bar's present state, not the wanted one: true closes it, false opens it.
  // Both go through the keyboard's handler, so the button and the keys work on the same bar.
  in.onToggleFindReplace = [this](bool open) {
    if (open) {
      keyboard_->handler().closeFindBar();
    } else {
      keyboard_->handler().openFindBar();
    }
  };
  // These flags are values taken now, not lookups, so whoever changes one has to refresh the app
  // bar. A missing split_ reads as no split view, while project_ and readThroughMode_ are used
  // untested and must be made before the first call.
  menu_->applyTo(in, {.splitView = split_ && split_->isSplitView(),
                      .aiConfigured = project_->isAiConfigured(),
                      .readThrough = readThroughMode_->isActive()});
}

}  // namespace tellwick::editor

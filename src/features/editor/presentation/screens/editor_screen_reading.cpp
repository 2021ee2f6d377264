// The editor screen's reading modes: focus mode's page and counts, the reading guide
// over the pane's editor view, and read-through in place of the editor area.

#include <QStackedWidget>
#include <QTimer>

#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/read_through_view.h"
#include "core/router/route_names.h"
#include "features/editor/presentation/screens/controllers/focus_mode_controller.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/controllers/reading_guide_controller.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {

// Builds read-through and focus mode out of look-ups, so a change of theme, view, design or
// document is seen at the next call. project_ and editorBloc_ are used unchecked inside them and
// have to exist before either mode asks.
void EditorScreen::initReadingModes() {
  readThroughMode_ = std::make_unique<ReadThroughController>(ReadThroughController::Inputs{
      .binder = [this]() -> const binder::BinderLoaded* {
        // Null both when there is no binder and when the binder is in some other state than
        // loaded; the controller cannot tell the two apart.
        return binderBloc_ ? std::get_if<binder::BinderLoaded>(&binderBloc_->state()) : nullptr;
      },
      .loaded = [this] { return editorBloc_->loaded(); },
      .storedContent = [this](const std::string& id) { return binderBloc_ ? binderBloc_->documentContent(id) : std::string(); },
      .theme = [this] { return theme_; },
      .area = [this] { return area_; },
      .changed = [this] { refreshAppBar(); },
      .areaGivenBack =
          [this] {
            // The key is reset before the refresh, so the area is not compared with what stood
            // there before read-through took it over.
            areaKey_ = {};
            refreshEditorArea(editorBloc_->state());
          },
      .openDocument =
          [this](const std::string& documentId) {
            goNamed(routes::projectEditorDoc, {{QStringLiteral("documentId"), QString::fromStdString(documentId)}});
          },
      .present =
          [this](const EditorReadThroughRequest* request) {
            // Goes through the hook instead of calling the controller directly, so whoever
            // replaces showReadThrough also receives the requests that start in the controller.
            if (hooks_.showReadThrough) hooks_.showReadThrough(request);
          },
  });
  // The default presenter closes the circle: a request from the controller's present comes back to
  // its own show. It is set after readThroughMode_ has been created.
  hooks_.showReadThrough = [this](const EditorReadThroughRequest* request) { readThroughMode_->show(request); };
  focusMode_ = std::make_unique<FocusModeController>(FocusModeController::Inputs{
      .view = [this]() -> QWidget* { return editorView_; },
      .overlay = [this] { return focusOverlay_.data(); },
      .theme = [this] { return theme_; },
      .design = [this]() -> const workspace::DesignTheme* { return project_->shownDesign(); },
      .tint = [this] { return readingTint(); },
      .dailyGoal = [this] { return dailyGoal(); },
  });
}

void EditorScreen::initReading() {
  readingGuide_ = std::make_unique<ReadingGuideController>(ReadingGuideController::Inputs{
      .settings = services_.readingGuide,
      .controller = &controller_,
      .owner = this,
      .reportsChanged =
          [this] {
            // A change in what the guide needs reported is passed on by running the loaded
            // document through ensureEditorView again; without a view or a document there is
            // nothing to update.
            if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
          },
  });
  // Started only after the assignment, so anything that start sets off already finds readingGuide_
  // in place.
  readingGuide_->start();
}

void EditorScreen::completeReadingBinderInputs(binder::BinderTreeInputs& inputs) {
  // The binder tree keeps these callbacks and may call them after the screen is gone. Each one
  // therefore tests the weak pointer before it touches `this`.
  std::weak_ptr<const int> alive = alive_;
  inputs.onReadThrough = [this, alive](const std::string& folderId) {
    if (!alive.expired()) readThroughMode().enterFolder(folderId);
  };
  inputs.onReadThroughSelection = [this, alive](const std::vector<const binder::DocumentEntity*>& selected) {
    // A selection of fewer than two documents is ignored: one selected document does nothing, two
    // are read through together.
    if (alive.expired() || selected.size() < 2) return;
    // The entries are copied because the pointers belong to the caller and need not last beyond
    // this call. None of them may be null.
    std::vector<binder::DocumentEntity> documents;
    for (const binder::DocumentEntity* d : selected) documents.push_back(*d);
    readThroughMode().enterWithDocuments(std::move(documents));
  };
}

// The bloc only knows a toggle, so the event is sent only when the wanted value differs from the
// current one. With focus mode already on, setFocusMode(true) sends nothing; an unconditional
// event would switch it off. Without a loaded document the call has no effect.
void EditorScreen::setFocusMode(bool on) {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (loaded && loaded->focusModeEnabled != on) editorBloc_->add(editing::ToggleFocusModeEvent());
}

// No dyslexia settings means no tint. With them, readingPaperColor makes the choice and may also
// answer with none.
std::optional<QColor> EditorScreen::readingTint() const {
  return services_.dyslexia ? readingPaperColor(services_.dyslexia->state().settings) : std::nullopt;
}

void EditorScreen::toggleReadThroughMode() {
  // Leaving returns early, so the tutorial below is offered only on the way in.
  if (readThroughMode_->isActive()) {
    readThroughMode_->exit();
    return;
  }
  readThroughMode_->enterForCurrentDocument();
  // Put off until after the frame, so the tutorial comes up over the read-through view and not
  // over the editor it replaces.
  afterFrame([this] {
    if (services_.tutorials) tutorials::showTutorialIfNeeded(this, services_.tutorials, tutorials::TutorialId::readThrough);
  });
}


}  // namespace tellwick::editor

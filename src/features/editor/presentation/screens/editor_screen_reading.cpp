// The editor screen's reading modes: focus mode's page and counts, the reading guide
// over the pane's editor view, and read-through in place of the editor area.

#include <QStackedWidget>
#include <QTimer>

#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/read_through_view.h"
#include "features/editor/presentation/screens/controllers/reading_guide_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {

namespace {

using settings::ReadingGuideMode;

}  // namespace

void EditorScreen::initReading() {
  hooks_.showReadThrough = [this](const EditorReadThroughRequest* request) { showReadThroughView(request); };
  readingGuide_ = std::make_unique<ReadingGuideController>(ReadingGuideController::Inputs{
      .settings = services_.readingGuide,
      .controller = &controller_,
      .owner = this,
      .reportsChanged =
          [this] {
            if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
          },
  });
  readingGuide_->start();
}

void EditorScreen::completeReadingBinderInputs(binder::BinderTreeInputs& inputs) {
  std::weak_ptr<const int> alive = alive_;
  inputs.onReadThrough = [this, alive](const std::string& folderId) {
    if (!alive.expired()) enterReadThroughMode(folderId);
  };
  inputs.onReadThroughSelection = [this, alive](const std::vector<const binder::DocumentEntity*>& selected) {
    if (alive.expired() || selected.size() < 2) return;
    std::vector<binder::DocumentEntity> documents;
    for (const binder::DocumentEntity* d : selected) documents.push_back(*d);
    enterReadThroughWithDocuments(std::move(documents));
  };
}

// ---- Focus mode ----

void EditorScreen::setFocusMode(bool on) {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (loaded && loaded->focusModeEnabled != on) editorBloc_->add(editing::ToggleFocusModeEvent());
}

FocusModeCounts EditorScreen::focusModeCounts(const editing::EditorLoaded& loaded) const {
  FocusModeCounts counts{.wordCount = loaded.wordCount, .sessionWordCount = loaded.sessionWordCount};
  if (goals::DailyGoalCubit* daily = dailyGoal(); daily && daily->state().tracking()) {
    const goals::DailyGoalState& goal = daily->state();
    counts.goalTarget = int(goal.effectiveTargetDisplay());
    counts.goalWordsWritten = int(goal.effectiveProgressDisplay());
    counts.goalAchieved = goal.status == goals::DailyGoalStatus::achieved;
  }
  return counts;
}

std::optional<QColor> EditorScreen::readingTint() const {
  return services_.dyslexia ? readingPaperColor(services_.dyslexia->state().settings) : std::nullopt;
}

EditorPageContainer* EditorScreen::focusModePage() const { return focusPage_; }

void EditorScreen::placeEditorInFocusMode() {
  QWidget* view = editorView_;
  if (!view) return;
  const workspace::DesignTheme* design = designPreviewEnabled_ ? designTheme_.get() : nullptr;
  if (!EditorPageContainer::givesPageLook(design)) {
    // A design without page colour or texture, or none: the editor alone on the backdrop.
    if (focusPage_) {
      focusPage_->setChild(nullptr);
      delete focusPage_.data();
    }
    focusOverlay_->setContent(view);
    return;
  }
  if (!focusPage_) {
    if (focusOverlay_->content() == view) focusOverlay_->setContent(nullptr);
    focusPage_ = new EditorPageContainer(theme_);
    focusOverlay_->setContent(focusPage_);
  }
  focusPage_->setTint(readingTint());
  focusPage_->setDesignTheme(design);
  focusPage_->setChild(view);
  focusPage_->setFocusProxy(view);
}

bool EditorScreen::takeEditorFromFocusMode() {
  QWidget* view = editorView_;
  bool held = false;
  if (focusPage_) {
    held = view && focusPage_->child() == view;
    focusPage_->setChild(nullptr);
    if (focusOverlay_->content() == focusPage_) focusOverlay_->setContent(nullptr);
    delete focusPage_.data();
  }
  if (view && focusOverlay_->content() == view) {
    focusOverlay_->setContent(nullptr);
    held = true;
  }
  return held;
}

// ---- Read-through ----

void EditorScreen::enterReadThroughFolder(const std::string& folderId) { enterReadThroughMode(folderId); }

void EditorScreen::showReadThroughView(const EditorReadThroughRequest* request) {
  if (!request) {
    if (!readThrough_) return;
    area_->removeWidget(readThrough_);
    readThrough_->deleteLater();
    readThrough_ = nullptr;
    // The editor area shows again what the holder's state asks for.
    areaKey_ = {};
    refreshEditorArea(editorBloc_->state());
    return;
  }
  ReadThroughInputs inputs;
  inputs.documents = request->documents;
  inputs.scopeLabel = request->label;
  inputs.fontSize = request->fontSize;
  inputs.onOpenDocument = request->open;
  if (!readThrough_) {
    readThrough_ = new ReadThroughView(theme_, std::move(inputs), area_);
    area_->addWidget(readThrough_);
  } else {
    readThrough_->setInputs(std::move(inputs));
  }
  area_->setCurrentWidget(readThrough_);
}

}  // namespace tellwick::editor

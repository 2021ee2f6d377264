// The editor screen's keys: the controller is handed what each key reaches
// on the screen; the editor view hands it Tab in scripts, F11 and Escape
// before its own actions.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

#include "core/router/route_names.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"

namespace tellwick::editor {

// Runs the action from the event loop, never inside this call, so what the current event handler
// changes is in place first. The timer has the screen as its context and falls away when the
// screen is destroyed; the weak token also stops the action once alive_ has been let go.
void EditorScreen::afterFrame(std::function<void()> action) {
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, this, [alive, action = std::move(action)] {
    if (!alive.expired()) action();
  });
}

void EditorScreen::setUpKeysAndContext() {
  EditorKeyboardInputs in;
  in.controller = &controller_;
  // Null stands for the main editor, which the handler already has as in.controller. With no
  // split_, active is &controller_ and the answer is null; only another pane's controller comes
  // back as itself.
  in.getActiveController = [this]() -> EditorController* {
    EditorController* active = split_ ? split_->activeController() : &controller_;
    return active == &controller_ ? nullptr : active;
  };
  in.findBar = [this] { return hooks_.findBar; };
  in.formattingState = [this] { return formatting_->state(); };
  in.getWritingLayoutType = [this] { return formatting_->layoutType(); };
  // Keeps the address of the member in hooks_, not a copy of its function, so a hook set after
  // this setup is still reached by its key. The function is tested at each press, and an unset one
  // does nothing.
  const auto hook = [](const std::function<void()>* action) {
    return [action] {
      if (*action) (*action)();
    };
  };
  // The same late lookup for yes-or-no questions: an unset flag answers false, as if that view
  // were not shown.
  const auto query = [](const std::function<bool()>* flag) {
    return [flag] { return *flag && (*flag)(); };
  };
  in.isQuickSwitcherShown = query(&hooks_.isQuickSwitcherShown);
  in.onDismissQuickSwitcher = hook(&hooks_.dismissQuickSwitcher);
  in.onQuickSwitcher = hook(&hooks_.showQuickSwitcher);
  in.isQuickInsertOpen = query(&hooks_.isQuickInsertOpen);
  in.onOpenQuickInsert = hook(&hooks_.openQuickInsertMenu);
  in.onCloseQuickInsert = hook(&hooks_.closeQuickInsertMenu);
  in.isTrackChangeActionsShown = query(&hooks_.isTrackChangeActionsShown);
  in.onDismissTrackChangeActions = hook(&hooks_.dismissTrackChangeActions);
  in.isFocusMode = [this] {
    const editing::EditorLoaded* loaded = editorBloc_->loaded();
    return loaded && loaded->focusModeEnabled;
  };
  in.onToggleFocusMode = [this] {
    if (!editorBloc_->isClosed()) editorBloc_->add(editing::ToggleFocusModeEvent());
  };
  in.onSave = [this] {
    if (split_) {
      split_->saveActivePane();
    } else {
      saveMain();
    }
  };
  in.onProjectSearch = [this] { goNamed("search"); };
  in.onInsertLink = hook(&hooks_.showLinkDialog);
  in.onAddComment = [this] { menu_->handleMenuAction(QStringLiteral("add_comment")); };
  in.onNewDocument = [this] {
    if (binderTree_) binderTree_->showAddDocumentDialog(std::nullopt);
  };
  in.onCloseDocument = [this] {
    if (documentId_) goNamed(routes::projectEditor);
  };
  in.onToggleBinder = [this] {
    // A binder in the drawer is opened there and showBinder_ stays as it was, so the choice made
    // for the docked binder is kept.
    if (isBinderInDrawer()) {
      openDrawer();
      return;
    }
    showBinder_ = !showBinder_;
    // The layout follows the new flag before the focus moves, so the visibility test below sees
    // the result.
    refreshLayout();
    // The keys that showed the binder go on in it; hidden, the text has them.
    if (showBinder_ && binderTree_) binderTree_->setFocus(Qt::ShortcutFocusReason);
    else if (editorView_ && editorView_->isVisible()) editorView_->setFocus(Qt::ShortcutFocusReason);
  };
  in.onCompile = [this] { menu_->handleMenuAction(QStringLiteral("export")); };
  in.afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); };
  in.post = [this](std::function<void()> action) { afterFrame(std::move(action)); };
  keyboard_ = std::make_unique<KeyboardController>(KeyboardController::Inputs{
      .keys = std::move(in),
      .binder = [this]() -> const binder::BinderLoaded* {
        // Null without a binder, and also while its state is anything but BinderLoaded. The
        // pointer looks into the bloc's own state, so use it at once and don't store it.
        return binderBloc_ ? std::get_if<binder::BinderLoaded>(&binderBloc_->state()) : nullptr;
      },
      .documentId = [this] { return documentId_; },
      .openDocument = [this](const std::string& id) { navigation_->navigateToDocument(id); },
  });

  project().loadEntities();
  loadSmartTypeNames();
  project().checkAiConfigured();
  loadDesignThemeIfEnabled();
}

// Needs setUpKeysAndContext to have run: unlike handleScreenKey, it doesn't test keyboard_.
void EditorScreen::openNextDocument() { keyboard_->openNextDocument(); }

// True means the key was taken. Before keyboard_ is made the answer is false, and the key goes on
// its usual way.
bool EditorScreen::handleScreenKey(QKeyEvent* event, bool dryRun) { return keyboard_ && keyboard_->handle(event, dryRun); }

void EditorScreen::keyPressEvent(QKeyEvent* event) {
  if (handleScreenKey(event, false)) {
    event->accept();
    return;
  }
  // Qt's base handler ignores a key it has no use for, which lets the parent widget have it.
  QWidget::keyPressEvent(event);
}

}  // namespace tellwick::editor

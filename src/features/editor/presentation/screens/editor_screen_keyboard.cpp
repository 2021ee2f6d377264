// The editor screen's keys: one handler sees what the focused view leaves
// (claimed in ShortcutOverride, so no window shortcut runs first) and the
// editor view hands it Tab in scripts, F11 and Escape before its own actions.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "core/router/route_names.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

void EditorScreen::afterFrame(std::function<void()> action) {
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, this, [alive, action = std::move(action)] {
    if (!alive.expired()) action();
  });
}

void EditorScreen::setUpKeysAndContext() {
  EditorKeyboardInputs in;
  in.controller = &controller_;
  in.getActiveController = [this]() -> EditorController* {
    EditorController* active = activeSplitController();
    return active == &controller_ ? nullptr : active;
  };
  in.findBar = [this] { return hooks_.findBar; };
  in.formattingState = [this] { return formattingState_; };
  in.getWritingLayoutType = [this] { return writingLayoutType_; };
  const auto hook = [](const std::function<void()>* action) {
    return [action] {
      if (*action) (*action)();
    };
  };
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
  in.onSave = [this] { saveActivePane(); };
  in.onProjectSearch = [this] { goNamed("search"); };
  in.onInsertLink = hook(&hooks_.showLinkDialog);
  in.onAddComment = [this] { handleMenuAction(QStringLiteral("add_comment")); };
  in.onNewDocument = [this] {
    if (binderTree_) binderTree_->showAddDocumentDialog(std::nullopt);
  };
  in.onCloseDocument = [this] {
    if (documentId_) goNamed(routes::projectEditor);
  };
  in.onToggleBinder = [this] {
    if (isBinderInDrawer()) {
      openDrawer();
      return;
    }
    showBinder_ = !showBinder_;
    refreshLayout();
    // The keys that showed the binder go on in it; hidden, the text has them.
    if (showBinder_ && binderTree_) binderTree_->setFocus(Qt::ShortcutFocusReason);
    else if (editorView_ && editorView_->isVisible()) editorView_->setFocus(Qt::ShortcutFocusReason);
  };
  in.onNextDocument = [this] { openNextDocument(); };
  in.onCompile = [this] { handleMenuAction(QStringLiteral("export")); };
  in.afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); };
  keyboardHandler_ = std::make_unique<EditorKeyboardHandler>(std::move(in));

  loadProjectEntities();
  loadSmartTypeNames();
  checkAiConfigured();
  loadDesignThemeIfEnabled();
}

void EditorScreen::openNextDocument() {
  const auto* binder = binderBloc_ ? std::get_if<binder::BinderLoaded>(&binderBloc_->state()) : nullptr;
  if (!binder) return;
  // The project's texts in manuscript order, folded folders included.
  std::vector<std::string> order;
  std::function<void(const binder::DocumentTree&)> walk = [&](const binder::DocumentTree& nodes) {
    for (const auto& node : nodes) {
      const binder::DocumentEntity& d = node->document();
      using binder::DocumentType;
      if (!d.isFolder && d.documentType != DocumentType::character && d.documentType != DocumentType::location &&
          d.documentType != DocumentType::organization && d.documentType != DocumentType::research) {
        order.push_back(d.id);
      }
      walk(node->children);
    }
  };
  walk(binder->tree);
  if (order.empty()) return;
  const std::string open = documentId_ ? documentId_->toStdString() : std::string();
  auto at = std::find(order.begin(), order.end(), open);
  const std::string& next = at == order.end() || std::next(at) == order.end() ? order.front() : *std::next(at);
  if (next != open) navigation_->navigateToDocument(next);
}

bool EditorScreen::handleScreenKey(QKeyEvent* event, bool dryRun) {
  if (!keyboardHandler_) return false;
  const EditorKeyEvent key = EditorKeyEvent::fromQt(*event);
  if (dryRun) return keyboardHandler_->wouldHandle(key);
  return keyboardHandler_->handleKeyEvent(key) == KeyEventResult::handled;
}

void EditorScreen::keyPressEvent(QKeyEvent* event) {
  if (handleScreenKey(event, false)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tellwick::editor

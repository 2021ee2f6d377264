/*
 * Turns a key press into one action and runs it. `decide()` does the choosing and returns a
 * function without calling it, so `wouldHandle()` can ask and `handleKeyEvent()` can act by the
 * same rules. Keys typed in the editor view come in through the action from `editorKeyActions()`,
 * which takes up only a few keys and leaves the rest to the framework. Actions on the editor look
 * up the active controller when they run, not when they are chosen.
 */
#include "features/editor/presentation/controllers/editor_keyboard_handler.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "features/editor/data/script_block_types.h"
#include "features/editor/presentation/controllers/editor_controller.h"

namespace tellwick::editor {

namespace {

// A read-only field or a picker without a text field takes no typing, so shortcuts stay live while
// it has the focus. Spin boxes and editable combo boxes are tested themselves because they hold
// the focus for their inner line edit.
bool keyboardHandlerIsEditableField(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  return false;
}

// The script types Ctrl+1 to Ctrl+8 set, by the digit's key.
std::optional<QString> keyboardHandlerDigitType(int key) {
  switch (key) {
    case Qt::Key_1: return QStringLiteral("sceneHeading");
    case Qt::Key_2: return QStringLiteral("action");
    case Qt::Key_3: return QStringLiteral("characterName");
    case Qt::Key_4: return QStringLiteral("dialogue");
    case Qt::Key_5: return QStringLiteral("parenthetical");
    case Qt::Key_6: return QStringLiteral("transition");
    case Qt::Key_7: return QStringLiteral("shot");
    case Qt::Key_8: return QStringLiteral("centered");
    default: return std::nullopt;
  }
}

}  // namespace

EditorKeyboardHandler::EditorKeyboardHandler(EditorKeyboardInputs inputs) : inputs_(std::move(inputs)) {}

// An unset function and a null answer both fall back to the main controller, which may itself be
// null, so callers test the result.
EditorController* EditorKeyboardHandler::activeController() const {
  if (inputs_.getActiveController) {
    if (EditorController* active = inputs_.getActiveController()) return active;
  }
  return inputs_.controller;
}

bool EditorKeyboardHandler::isWithinEditorSubtree(const QWidget* widget) const {
  if (!widget) return false;
  // Both panes count: with the secondary one active, the main view is still an editor and not a
  // foreign field. Without an active secondary pane the two candidates are the same, which does no
  // harm.
  for (const EditorController* candidate : {inputs_.controller, activeController()}) {
    const QWidget* view = candidate ? candidate->context() : nullptr;
    if (view && (view == widget || view->isAncestorOf(widget))) return true;
  }
  return false;
}

bool EditorKeyboardHandler::isNonEditorTextInputFocused() const {
  const QWidget* focused = QApplication::focusWidget();
  if (!focused || !keyboardHandlerIsEditableField(focused)) return false;
  return !isWithinEditorSubtree(focused);
}

void EditorKeyboardHandler::setBlockType(const QString& name) const {
  if (EditorController* c = activeController()) c->setExportBlockType(name);
}

// An empty result means the key is not taken. The order of the tests is the rule here: F11 and
// Escape work from any field, then Tab in scripts, then Ctrl+O, and only after these does a
// focused text field outside the editor keep the remaining keys for itself.
std::function<void()> EditorKeyboardHandler::decide(const EditorKeyEvent& event) {
  const auto call = [](const std::function<void()>& action) -> std::function<void()> {
    // With its callback unset, a shortcut still gives a function that does nothing, so the key
    // counts as handled and goes no further.
    return action ? action : [] {};
  };
  const auto is = [](const std::function<bool()>& query) { return query && query(); };
  // Repeats and releases give no action, so holding Ctrl+S saves once.
  if (event.kind != KeyEventKind::down) return {};
  if (event.key == Qt::Key_F11) return call(inputs_.onToggleFocusMode);
  if (event.key == Qt::Key_Escape) {
    // One press closes one thing, the first found in this order. With the find bar open in focus
    // mode, the first Escape closes the bar and the second leaves focus mode.
    if (is(inputs_.isQuickSwitcherShown)) return call(inputs_.onDismissQuickSwitcher);
    if (is(inputs_.isQuickInsertOpen)) return call(inputs_.onCloseQuickInsert);
    if (is(inputs_.isTrackChangeActionsShown)) return call(inputs_.onDismissTrackChangeActions);
    if (findBar() && findBar()->isOpen()) {
      return [this] { closeFindBar(); };
    }
    if (is(inputs_.isFocusMode)) return call(inputs_.onToggleFocusMode);
    return {};
  }
  const bool fieldFocused = isNonEditorTextInputFocused();
  // Without a layout getter the screen counts as prose, which switches off both the Tab cycle and
  // the digit keys.
  const auto layout = inputs_.getWritingLayoutType ? inputs_.getWritingLayoutType() : exporting::WritingLayoutType::prose;
  const bool script = layout != exporting::WritingLayoutType::prose;
  const Qt::KeyboardModifiers mods = event.modifiers;
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const bool ctrl = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
  if (event.key == Qt::Key_Tab && script && !fieldFocused && !ctrl) {
    return [this, layout, shift] {
      const FormattingState state = inputs_.formattingState ? inputs_.formattingState() : FormattingState{};
      // A paragraph without a type cycles as if it were action. The state is read when the action
      // runs, while the layout and the direction are those of the key press.
      const ExportBlockType current = state.exportBlockType ? exporting::exportBlockTypeFromString(*state.exportBlockType)
                                                            : ExportBlockType::action;
      const ExportBlockType next = shift ? tabCyclePrev(layout, current) : tabCycleNext(layout, current);
      setBlockType(exporting::exportBlockTypeName(next));
    };
  }
  if (!ctrl) return {};
  const bool alt = mods.testFlag(Qt::AltModifier);
  // The quick switcher opens from any field too (the binder's search among them).
  if (event.key == Qt::Key_O && !shift && !alt) return call(inputs_.onQuickSwitcher);
  if (fieldFocused) return {};
  const auto onActive = [this](void (EditorController::*operation)()) -> std::function<void()> {
    return [this, operation] {
      if (EditorController* c = activeController()) (c->*operation)();
    };
  };
  switch (event.key) {
    case Qt::Key_M:
      // Alt is tested first, so Ctrl+Alt+Shift+M adds a comment and does not compile. Plain Ctrl+M
      // leaves the switch and ends up not taken.
      if (alt) return call(inputs_.onAddComment);
      if (shift) return call(inputs_.onCompile);
      break;
    case Qt::Key_N:
      if (!shift && !alt) return call(inputs_.onNewDocument);
      break;
    case Qt::Key_W:
      if (!shift && !alt) return call(inputs_.onCloseDocument);
      break;
    case Qt::Key_Tab:
      if (!alt) return call(shift ? inputs_.onPreviousDocument : inputs_.onNextDocument);
      break;
    case Qt::Key_F:
      if (shift) return call(inputs_.onProjectSearch);
      return [this] { openFindBar(false); };
    case Qt::Key_S:
      if (shift) return onActive(&EditorController::toggleStrikethrough);
      return call(inputs_.onSave);
    case Qt::Key_H:
      if (shift) {
        return [this] {
          if (EditorController* c = activeController()) c->toggleAnnotation(annotationColorKey);
        };
      }
      return [this] { openFindBar(true); };
    case Qt::Key_Z: return onActive(shift ? &EditorController::redo : &EditorController::undo);
    case Qt::Key_Y: return onActive(&EditorController::redo);
    case Qt::Key_B:
      if (shift) return call(inputs_.onToggleBinder);
      return onActive(&EditorController::toggleBold);
    case Qt::Key_I: return onActive(&EditorController::toggleItalic);
    case Qt::Key_U: return onActive(&EditorController::toggleUnderline);
    case Qt::Key_K: return call(inputs_.onInsertLink);
    case Qt::Key_Slash: return call(inputs_.onOpenQuickInsert);
    default: break;
  }
  // Ctrl+1 to Ctrl+8 in scripts; the keypad's digits are never these.
  if (script && !mods.testFlag(Qt::KeypadModifier)) {
    // The type's name is copied into the action, since `type` is gone by the time the action runs.
    if (const std::optional<QString> type = keyboardHandlerDigitType(event.key)) {
      return [this, name = *type] { setBlockType(name); };
    }
  }
  return {};
}

// Runs the state queries but not the action they lead to.
bool EditorKeyboardHandler::wouldHandle(const EditorKeyEvent& event) { return bool(decide(event)); }

KeyEventResult EditorKeyboardHandler::handleKeyEvent(const EditorKeyEvent& event) {
  const std::function<void()> action = decide(event);
  if (!action) return KeyEventResult::ignored;
  action();
  return KeyEventResult::handled;
}

void EditorKeyboardHandler::openFindBar(bool replaceMode) {
  EditorController* c = activeController();
  EditorFindBar* bar = findBar();
  // A controller without a view gives null for all three, and the call to open() below
  // dereferences them.
  if (!bar || !c || !c->document() || !c->editor() || !c->composer()) return;
  // Read before opening: Ctrl+H always ends with the replace row shown, Ctrl+F never hides it.
  const bool wasReplaceMode = bar->isReplaceMode();
  bar->open(*c->document(), *c->editor(), *c->composer());
  if (replaceMode && !wasReplaceMode) bar->toggleReplaceMode();
}

void EditorKeyboardHandler::closeFindBar() {
  EditorFindBar* bar = findBar();
  // With no open bar the focus is left alone; otherwise a stray call would pull it into the
  // editor.
  if (!bar || !bar->isOpen()) return;
  bar->close();
  // Finds the controller when it runs, so the focus goes to the pane active by then. It holds
  // `this`, so the handler must still exist when `afterFrame` calls it.
  const auto focus = [this] {
    if (EditorController* c = activeController()) c->requestFocus();
  };
  if (inputs_.afterFrame) {
    inputs_.afterFrame(focus);
  } else {
    focus();
  }
}

// Must agree with the cases in `decide()`: a key listed only here finds no action and goes on to
// the framework, and one listed only there is not taken from the framework while the writer types.
// Alt rules a key out, as Ctrl+Alt+M is the comment key.
bool EditorKeyboardHandler::isScreenKey(const EditorKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers;
  const bool ctrl = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  if (!ctrl || mods.testFlag(Qt::AltModifier)) return false;
  switch (event.key) {
    case Qt::Key_Tab: return true;
    case Qt::Key_B:
    case Qt::Key_M: return shift;
    case Qt::Key_N:
    case Qt::Key_W: return !shift;
    default: return false;
  }
}

// The returned action holds `this`, so the handler must outlive its use by the view.
std::vector<KeyboardAction> EditorKeyboardHandler::editorKeyActions() {
  // Scripts cycle the element type on Tab (the framework would indent, and
  // an indent is not stored); F11 and Escape would be stopped by the framework.
  return {[this](const BravaEditorContext&, const EditorKeyEvent& event) {
    // The screen's own Ctrl keys come before the framework's (its Ctrl+B would
    // take Ctrl+Shift+B, its Tab handling Ctrl+Tab).
    const Qt::KeyboardModifiers mods = event.modifiers;
    const bool ctrl = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
    const bool screenKey = isScreenKey(event);
    // Tab without Ctrl is taken only in a script layout, the same condition under which `decide()`
    // cycles the type; in prose it stays with the framework.
    const bool ours = event.key == Qt::Key_F11 || event.key == Qt::Key_Escape || screenKey ||
                      (event.key == Qt::Key_Tab && !ctrl && inputs_.getWritingLayoutType &&
                       inputs_.getWritingLayoutType() != exporting::WritingLayoutType::prose);
    if (!ours || event.kind == KeyEventKind::up) return ExecutionInstruction::continueExecution;
    // Holding Tab in a script neither cycles nor indents.
    if (event.kind == KeyEventKind::repeat && event.key == Qt::Key_Tab) return ExecutionInstruction::haltExecution;
    if (screenKey) {
      // Another document, none, a dialog or another screen: after the view's key call has ended.
      const std::function<void()> action = decide(event);
      if (!action) return ExecutionInstruction::continueExecution;
      // The choice is made now, with the focus and state of the key press; only running it is put
      // off.
      if (inputs_.post) {
        inputs_.post(action);
      } else {
        action();
      }
      return ExecutionInstruction::haltExecution;
    }
    // F11, Escape and the script Tab run at once. An Escape with nothing to close is not handled,
    // so the framework still gets it.
    return handleKeyEvent(event) == KeyEventResult::handled ? ExecutionInstruction::haltExecution
                                                            : ExecutionInstruction::continueExecution;
  }};
}

}  // namespace tellwick::editor

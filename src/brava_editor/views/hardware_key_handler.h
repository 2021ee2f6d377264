#pragma once

// The editor's keys: each Qt key event becomes a small value and is offered
// to an ordered chain of keyboard actions until one takes it.

#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/keyboard/keyboard_actions.h"

#include <QString>
#include <functional>
#include <vector>

class QKeyEvent;

namespace tellwick::editor {

enum class KeyEventKind { down, repeat, up };

struct EditorKeyEvent {
  KeyEventKind kind = KeyEventKind::down;
  int key = 0;   // Qt::Key; Backtab arrives as Tab, keypad Enter as Enter
  QString text;  // the character text, empty when none
  Qt::KeyboardModifiers modifiers;

  // Key down counts its repeats too.
  bool isDown() const { return kind != KeyEventKind::up; }
  // The key, the kind and the modifiers; never the character text.
  QString toString() const;
  static EditorKeyEvent fromQt(const QKeyEvent& event);
};

// True for the four arrow keys, whatever the kind or modifiers.
bool isArrowKeyPressed(const EditorKeyEvent& event);
bool isEnterKey(const EditorKeyEvent& event);

using KeyboardAction = std::function<ExecutionInstruction(const BravaEditorContext& editContext, const EditorKeyEvent& keyEvent)>;

enum class KeyEventResult { handled, ignored };

class BravaEditorHardwareKeyHandler {
 public:
  // The context and actions are read at every event.
  BravaEditorHardwareKeyHandler(const BravaEditorContext* editContext, std::vector<KeyboardAction> actions)
      : editContext_(editContext), actions_(std::move(actions)) {}
  void setEditContext(const BravaEditorContext* editContext) { editContext_ = editContext; }
  void setActions(std::vector<KeyboardAction> actions) { actions_ = std::move(actions); }
  const std::vector<KeyboardAction>& actions() const { return actions_; }
  // With no action the editor installs no key callback: every key passes.
  bool installsKeyCallback() const { return !actions_.empty(); }

  // `hasPrimaryFocus`: the editor itself has focus, not a widget inside it.
  KeyEventResult onKeyPressed(bool hasPrimaryFocus, const EditorKeyEvent& event);

 private:
  const BravaEditorContext* editContext_;
  std::vector<KeyboardAction> actions_;
};

// The editor's 47 key bindings in chain order.
const std::vector<KeyboardAction>& defaultKeyboardActions();
// The 49 of the input-method path, sharing the functions above.
const std::vector<KeyboardAction>& defaultImeKeyboardActions();

// The entries by name, for tests and for creators composing their own chain.
namespace keyboard_actions {
ExecutionInstruction toggleInteractionModeWhenCmdOrCtrlPressed(const BravaEditorContext& c, const EditorKeyEvent& e);
ExecutionInstruction doNothingWhenThereIsNoSelection(const BravaEditorContext& c, const EditorKeyEvent& e);
ExecutionInstruction blockControlKeys(const BravaEditorContext& c, const EditorKeyEvent& e);
ExecutionInstruction anyCharacterOrDestructiveKeyToDeleteSelection(const BravaEditorContext& c, const EditorKeyEvent& e);
ExecutionInstruction anyCharacterToInsertInParagraph(const BravaEditorContext& c, const EditorKeyEvent& e);
ExecutionInstruction anyCharacterToInsertInTextContent(const BravaEditorContext& c, const EditorKeyEvent& e);
}  // namespace keyboard_actions

}  // namespace tellwick::editor

/*
 * Turns Ctrl+Z and Ctrl+Shift+Z into undo and redo, and keeps the modifier state those decisions
 * read. Each action checks the key event for Z, then asks one shared lookup for the modifiers
 * instead of taking them from the event. Shift splits the two, so a single press sets off at most
 * one of them, and the one that acts halts the key chain.
 */
#include "brava_editor/keyboard/keyboard_actions.h"

#include "brava_editor/core/editor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <optional>

namespace tellwick::editor {

namespace {

// Built on first use and handed out by reference, so the setter writes the same object that the
// lookup reads.
std::function<Qt::KeyboardModifiers()>& keyboardModifiersSource() {
  static std::function<Qt::KeyboardModifiers()> source;
  return source;
}

std::optional<Qt::KeyboardModifiers>& keyboardHeldState() {
  static std::optional<Qt::KeyboardModifiers> held;
  return held;
}

Qt::KeyboardModifiers keyboardModifiersNow() {
  // An empty function tests false, so clearing the test source falls through to the stored state.
  if (const auto& source = keyboardModifiersSource()) return source();
  // The optional is tested, not its value: a stored "no modifiers" is an answer too, and the
  // system is not asked.
  if (const auto& held = keyboardHeldState()) return *held;
  return QGuiApplication::queryKeyboardModifiers();
}

// Key down counts its repeats too; key up never acts.
bool keyboardIsZDown(const QKeyEvent& event) { return event.type() == QEvent::KeyPress && event.key() == Qt::Key_Z; }

}  // namespace

QString toString(ExecutionInstruction instruction) {
  return instruction == ExecutionInstruction::haltExecution ? QStringLiteral("ExecutionInstruction.haltExecution")
                                                            : QStringLiteral("ExecutionInstruction.continueExecution");
}

Qt::KeyboardModifiers heldKeyboardModifiers() { return keyboardModifiersNow(); }

void setHeldKeyboardModifiers(Qt::KeyboardModifiers modifiers) { keyboardHeldState() = modifiers; }

bool isPrimaryShortcutKeyPressed() { return keyboardModifiersNow().testFlag(Qt::ControlModifier); }

void setKeyboardModifiersSourceForTesting(std::function<Qt::KeyboardModifiers()> source) {
  keyboardModifiersSource() = std::move(source);
}

ExecutionInstruction undoWhenCmdZOrCtrlZIsPressed(const BravaEditorContext& editContext, const QKeyEvent& keyEvent) {
  if (!keyboardIsZDown(keyEvent) || !isPrimaryShortcutKeyPressed() || keyboardModifiersNow().testFlag(Qt::ShiftModifier)) {
    return ExecutionInstruction::continueExecution;
  }
  editContext.editor.undo();
  // Handled whatever the undo did: its outcome is not looked at.
  return ExecutionInstruction::haltExecution;
}

ExecutionInstruction redoWhenCmdShiftZOrCtrlShiftZIsPressed(const BravaEditorContext& editContext, const QKeyEvent& keyEvent) {
  if (!keyboardIsZDown(keyEvent) || !isPrimaryShortcutKeyPressed() || !keyboardModifiersNow().testFlag(Qt::ShiftModifier)) {
    return ExecutionInstruction::continueExecution;
  }
  editContext.editor.redo();
  return ExecutionInstruction::haltExecution;
}

}  // namespace tellwick::editor

#include "brava_editor/keyboard/keyboard_actions.h"

#include "brava_editor/core/editor.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace tellwick::editor {

namespace {

std::function<Qt::KeyboardModifiers()>& keyboardModifiersSource() {
  static std::function<Qt::KeyboardModifiers()> source;
  return source;
}

Qt::KeyboardModifiers keyboardModifiersNow() {
  if (const auto& source = keyboardModifiersSource()) return source();
  return QGuiApplication::queryKeyboardModifiers();
}

// Key down counts its repeats too; key up never acts.
bool keyboardIsZDown(const QKeyEvent& event) { return event.type() == QEvent::KeyPress && event.key() == Qt::Key_Z; }

}  // namespace

QString toString(ExecutionInstruction instruction) {
  return instruction == ExecutionInstruction::haltExecution ? QStringLiteral("ExecutionInstruction.haltExecution")
                                                            : QStringLiteral("ExecutionInstruction.continueExecution");
}

bool isPrimaryShortcutKeyPressed() { return keyboardModifiersNow().testFlag(Qt::ControlModifier); }

void setKeyboardModifiersSourceForTesting(std::function<Qt::KeyboardModifiers()> source) {
  keyboardModifiersSource() = std::move(source);
}

ExecutionInstruction undoWhenCmdZOrCtrlZIsPressed(const BravaEditorContext& editContext, const QKeyEvent& keyEvent) {
  if (!keyboardIsZDown(keyEvent) || !isPrimaryShortcutKeyPressed() || keyboardModifiersNow().testFlag(Qt::ShiftModifier)) {
    return ExecutionInstruction::continueExecution;
  }
  editContext.editor.undo();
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

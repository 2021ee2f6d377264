#pragma once

// The editor's keyboard actions that need the toolkit's key events: the
// undo and redo keys. The one part of the framework on Qt Gui.

#include "brava_editor/default_editor/common_editor_operations.h"

#include <QString>
#include <Qt>
#include <functional>

class QKeyEvent;

namespace tellwick::editor {

// What an action tells the key chain: try the next action, or the key is handled.
enum class ExecutionInstruction { continueExecution, haltExecution };
QString toString(ExecutionInstruction instruction);

// Whether a Control key is held, read from the keyboard at the call.
bool isPrimaryShortcutKeyPressed();
// The held modifiers every key action reads: the editor's view keeps them
// from its key events and from the system when it gains focus. Until a view
// has set them, the system is asked.
Qt::KeyboardModifiers heldKeyboardModifiers();
void setHeldKeyboardModifiers(Qt::KeyboardModifiers modifiers);
// Tests put their own keyboard state in place of the system's; none restores it.
void setKeyboardModifiersSourceForTesting(std::function<Qt::KeyboardModifiers()> source);

// Key-down or repeat of Z with Control and without Shift: undo.
ExecutionInstruction undoWhenCmdZOrCtrlZIsPressed(const BravaEditorContext& editContext, const QKeyEvent& keyEvent);
// The same with Shift held: redo.
ExecutionInstruction redoWhenCmdShiftZOrCtrlShiftZIsPressed(const BravaEditorContext& editContext, const QKeyEvent& keyEvent);

}  // namespace tellwick::editor

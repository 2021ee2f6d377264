#pragma once

// What read-only key actions and interactors receive: an editor and a way
// to its document's layout; and the shortcut maker that turns a plain
// action into one that fires for one key, one kind of event, a state of the
// modifier keys and, optionally, some platforms.

#include "brava_editor/core/editor.h"
#include "brava_editor/keyboard/keyboard_actions.h"
#include "brava_editor/views/hardware_key_handler.h"
#include "platform/process/target_platform.h"

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

namespace tellwick::editor {

class DocumentLayout;
class DocumentScroller;

struct DocumentContext {
  Editor& editor;
  // Asked at every use, never kept.
  std::function<DocumentLayout*()> layoutResolver;

  MutableDocument& document() const { return editor.document(); }
  MutableDocumentComposer& composer() const { return editor.composer(); }
  DocumentLayout* documentLayout() const { return layoutResolver ? layoutResolver() : nullptr; }
};

// The reader's context: the document context with the reader's scroller.
struct BravaReaderContext : DocumentContext {
  DocumentScroller* scroller = nullptr;
};

using tellwick::currentPlatform;
using tellwick::TargetPlatform;

struct DocumentShortcut {
  std::optional<bool> isCmdPressed{};
  std::optional<bool> isCtlPressed{};
  std::optional<bool> isShiftPressed{};
  bool onKeyDown = true;
  bool onKeyUp = false;
  std::optional<std::set<TargetPlatform>> platforms{};
};

template <class Context>
using DocumentKeyboardAction = std::function<ExecutionInstruction(const Context&, const EditorKeyEvent&)>;

// The modifiers are the keyboard's held state when the key arrives, not the
// event's. Fails at once for a shortcut that fires on no kind of event.
template <class Context>
DocumentKeyboardAction<Context> createDocumentShortcut(DocumentKeyboardAction<Context> action, int key,
                                                       DocumentShortcut when = {}) {
  if (!when.onKeyDown && !when.onKeyUp) {
    throw std::invalid_argument(
        "Invalid shortcut definition. Both onKeyUp and onKeyDown are false. This shortcut will never be triggered.");
  }
  return [action = std::move(action), key, when](const Context& context, const EditorKeyEvent& event) {
    const auto pass = ExecutionInstruction::continueExecution;
    if (event.isDown() ? !when.onKeyDown : !when.onKeyUp) return pass;
    const Qt::KeyboardModifiers held = heldKeyboardModifiers();
    if (when.isCmdPressed && *when.isCmdPressed != held.testFlag(Qt::MetaModifier)) return pass;
    if (when.isCtlPressed && *when.isCtlPressed != held.testFlag(Qt::ControlModifier)) return pass;
    if (when.isShiftPressed && *when.isShiftPressed != held.testFlag(Qt::ShiftModifier)) return pass;
    if (event.key != key) return pass;
    if (when.platforms && !when.platforms->count(currentPlatform())) return pass;
    return action(context, event);
  };
}

}  // namespace tellwick::editor

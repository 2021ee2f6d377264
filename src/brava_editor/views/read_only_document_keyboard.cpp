/*
 * Turns key events into scrolling, selection and copying for a document that is only read. Each
 * action either halts, which uses up the key, or continues, which offers it to the next one; the
 * interactor tries them in list order and reports the key as ignored if none halts. The order of
 * the list is therefore part of the behaviour. Modifiers are partly checked by the shortcut
 * wrappers and partly read inside the actions, at the time of the key press.
 */
#include "brava_editor/views/read_only_document_keyboard.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/keyboard/qt_clipboard.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/selection_operations.h"
#include "platform/log/logger.h"

namespace tellwick::editor {

namespace {

using Instruction = ExecutionInstruction;
constexpr Instruction kReaderContinue = Instruction::continueExecution;
constexpr Instruction kReaderHalt = Instruction::haltExecution;

const std::set<TargetPlatform> kReaderMac{TargetPlatform::macOS, TargetPlatform::iOS};
const std::set<TargetPlatform> kReaderDesktop{TargetPlatform::windows, TargetPlatform::linuxOS, TargetPlatform::fuchsia};
// Android shares the Ctrl shortcuts for select all and copy, but not the line-edge keys, which use
// the set above.
const std::set<TargetPlatform> kReaderDesktopAndAndroid{TargetPlatform::windows, TargetPlatform::linuxOS,
                                                        TargetPlatform::fuchsia, TargetPlatform::android};

// An operation that did nothing lets the key go on to later actions and, if none takes it, out of
// the editor.
Instruction readerHaltIf(bool handled) { return handled ? kReaderHalt : kReaderContinue; }

// Reads the keyboard's current state, not the event's own modifiers.
bool readerHeld(Qt::KeyboardModifier modifier) { return heldKeyboardModifiers().testFlag(modifier); }

// Left/Right (horizontal) or Up/Down, upstream or downstream; Alt passes.
ReaderKeyboardAction readerArrowMove(bool horizontal, bool downstream) {
  return [horizontal, downstream](const BravaReaderContext& c, const EditorKeyEvent&) {
    if (readerHeld(Qt::AltModifier)) return kReaderContinue;
    DocumentLayout* layout = c.documentLayout();
    if (!layout) return kReaderContinue;
    // Shift extends the selection instead of moving it as a whole.
    const bool keep = readerHeld(Qt::ShiftModifier);
    if (horizontal) {
      // Asked inside the lambda, so each press sees whether Control is held now; asked outside, it
      // would be fixed when the list is built.
      const auto modifier = getHorizontalMovementModifier();
      return readerHaltIf(downstream ? SelectionOperations::moveCaretDownstream(*layout, c.editor, modifier, keep)
                                     : SelectionOperations::moveCaretUpstream(*layout, c.editor, modifier, keep));
    }
    // Vertical moves take no modifier, so Control changes nothing here.
    return readerHaltIf(downstream ? SelectionOperations::moveCaretDown(*layout, c.editor, keep)
                                   : SelectionOperations::moveCaretUp(*layout, c.editor, keep));
  };
}

// Home and End, or Ctrl+A and Ctrl+E, move by a whole line: upstream to its start, downstream to
// its end. Without a layout there are no lines to measure, and the key passes on.
ReaderKeyboardAction readerToLineEdge(bool end) {
  return [end](const BravaReaderContext& c, const EditorKeyEvent&) {
    DocumentLayout* layout = c.documentLayout();
    if (!layout) return kReaderContinue;
    const bool keep = readerHeld(Qt::ShiftModifier);
    return readerHaltIf(end ? SelectionOperations::moveCaretDownstream(*layout, c.editor, MovementModifier::line(), keep)
                            : SelectionOperations::moveCaretUpstream(*layout, c.editor, MovementModifier::line(), keep));
  };
}

ReaderKeyboardAction readerCopy(std::shared_ptr<EditorClipboard> clipboard) {
  // The lambda holds a share of the clipboard, so it lives as long as the action does.
  return [clipboard](const BravaReaderContext& c, const EditorKeyEvent&) {
    const auto& selection = c.composer().selection();
    if (!selection) return kReaderContinue;
    // A collapsed selection copies nothing but takes the key.
    if (!selection->isCollapsed()) SelectionOperations::copy(c.document(), *selection, *clipboard);
    return kReaderHalt;
  };
}

const Logger& readerKeyLog() {
  static const Logger& log = Logger::get(QStringLiteral("reader.keys"));
  return log;
}

}  // namespace

// Wraps an action so that it runs only when `key` goes down without Shift. Other modifiers are not
// looked at here. With Shift held the key passes on, which leaves Shift+Up to the selection action
// further down the list.
ReaderKeyboardAction createBravaReaderShortcut(ReaderKeyboardAction action, int key) {
  return [action = std::move(action), key](const BravaReaderContext& c, const EditorKeyEvent& event) {
    if (!event.isDown() || readerHeld(Qt::ShiftModifier) || event.key != key) return kReaderContinue;
    return action(c, event);
  };
}

std::optional<MovementModifier> getHorizontalMovementModifier() {
  // With Control held, Left and Right move by words; no value leaves the step to the caret
  // operations.
  if (readerHeld(Qt::ControlModifier)) return MovementModifier::word();
  return std::nullopt;
}

std::vector<ReaderKeyboardAction> bravaReaderDefaultKeyboardActions(std::shared_ptr<EditorClipboard> clipboard) {
  // Filled in before the list is built, because both copy actions share this one clipboard and
  // dereference it without a check.
  if (!clipboard) clipboard = std::make_shared<QtEditorClipboard>();
  auto scrollBy = [](double delta) {
    return [delta](const BravaReaderContext& c, const EditorKeyEvent&) {
      // The key is used up even without a scroller, so a plain Up or Down does not reach the caret
      // actions below.
      if (c.scroller) c.scroller->jumpBy(delta);
      return kReaderHalt;
    };
  };
  auto selectAll = [](const BravaReaderContext& c, const EditorKeyEvent&) {
    return readerHaltIf(SelectionOperations::selectAll(c.editor));
  };
  using S = DocumentShortcut;
  auto shortcut = [](ReaderKeyboardAction action, int key, S when = {}) {
    return createDocumentShortcut<BravaReaderContext>(std::move(action), key, when);
  };
  // Order matters: the scroll actions 2 and 3 halt on every Up or Down pressed without Shift, so 6
  // and 7 get those keys only while Shift is held. Putting 6 and 7 first would let them take plain
  // arrows before the page could scroll.
  return {
      // 1: Shift released over a collapsed selection.
      shortcut(
          [](const BravaReaderContext& c, const EditorKeyEvent&) {
            const auto& selection = c.composer().selection();
            // An expanded selection survives the release of Shift; just a bare caret, such as one
            // left after shrinking a selection back to nothing, is cleared.
            if (!selection || !selection->isCollapsed()) return kReaderContinue;
            c.editor.execute(std::make_shared<ClearSelectionRequest>());
            return kReaderHalt;
          },
          Qt::Key_Shift, S{.isShiftPressed = false, .onKeyDown = false, .onKeyUp = true}),
      createBravaReaderShortcut(scrollBy(-20), Qt::Key_Up),                                 // 2
      createBravaReaderShortcut(scrollBy(20), Qt::Key_Down),                                // 3
      shortcut(readerArrowMove(true, false), Qt::Key_Left),                                 // 4
      shortcut(readerArrowMove(true, true), Qt::Key_Right),                                 // 5
      shortcut(readerArrowMove(false, false), Qt::Key_Up),                                  // 6
      shortcut(readerArrowMove(false, true), Qt::Key_Down),                                 // 7
      shortcut(readerToLineEdge(false), Qt::Key_Home, S{.isShiftPressed = true, .platforms = kReaderDesktop}),  // 8
      shortcut(readerToLineEdge(true), Qt::Key_End, S{.isShiftPressed = true, .platforms = kReaderDesktop}),    // 9
      shortcut(readerToLineEdge(false), Qt::Key_A,
               S{.isCtlPressed = true, .isShiftPressed = true, .platforms = kReaderDesktop}),  // 10
      shortcut(readerToLineEdge(true), Qt::Key_E,
               S{.isCtlPressed = true, .isShiftPressed = true, .platforms = kReaderDesktop}),  // 11
      shortcut(selectAll, Qt::Key_A, S{.isCmdPressed = true, .platforms = kReaderMac}),       // 12
      shortcut(selectAll, Qt::Key_A, S{.isCtlPressed = true, .platforms = kReaderDesktopAndAndroid}),  // 13
      shortcut(readerCopy(clipboard), Qt::Key_C, S{.isCmdPressed = true, .platforms = kReaderMac}),    // 14
      shortcut(readerCopy(clipboard), Qt::Key_C, S{.isCtlPressed = true, .platforms = kReaderDesktopAndAndroid}),  // 15
  };
}

KeyEventResult ReadOnlyDocumentKeyboardInteractor::onKeyEventPressed(const EditorKeyEvent& event) const {
  // The level is checked first so that the event's text is not built for a message nobody logs.
  if (readerKeyLog().isLoggable(Level::INFO)) readerKeyLog().info(QStringLiteral("Handling key press: ") + event.toString());
  // Without a context no action can run, as each takes it by reference.
  if (!context_) return KeyEventResult::ignored;
  for (const ReaderKeyboardAction& action : actions_) {
    // The first halt ends the walk, so at most one action uses up a key press.
    if (action(*context_, event) == kReaderHalt) return KeyEventResult::handled;
  }
  return KeyEventResult::ignored;
}

}  // namespace tellwick::editor

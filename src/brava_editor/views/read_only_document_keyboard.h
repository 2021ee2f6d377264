#pragma once

// The reader's keys: a short chain of actions that select, scroll, select
// all and copy. None edits.

#include "brava_editor/views/document_context.h"

#include <memory>

namespace tellwick::editor {

class EditorClipboard;

using ReaderKeyboardAction = DocumentKeyboardAction<BravaReaderContext>;

// Key-up and anything with Shift held pass; otherwise the key runs the action.
ReaderKeyboardAction createBravaReaderShortcut(ReaderKeyboardAction action, int key);
// Word with Control held, else one character.
std::optional<MovementModifier> getHorizontalMovementModifier();

// In order: Shift release over a collapsed selection; Up and Down scroll by
// 20 px; the arrows move the extent; Shift+Home/End and Control+Shift+A/E
// to the line's ends; select all; copy (the mac entries keep their places
// and never fire here). `clipboard` none: the system's.
std::vector<ReaderKeyboardAction> bravaReaderDefaultKeyboardActions(std::shared_ptr<EditorClipboard> clipboard = nullptr);

class ReadOnlyDocumentKeyboardInteractor {
 public:
  ReadOnlyDocumentKeyboardInteractor(const BravaReaderContext* context, std::vector<ReaderKeyboardAction> actions)
      : context_(context), actions_(std::move(actions)) {}
  void setContext(const BravaReaderContext* context) { context_ = context; }
  void setActions(std::vector<ReaderKeyboardAction> actions) { actions_ = std::move(actions); }
  // Handled when an action halts; logs the key, kind and modifiers only.
  KeyEventResult onKeyEventPressed(const EditorKeyEvent& event) const;

 private:
  const BravaReaderContext* context_;
  std::vector<ReaderKeyboardAction> actions_;
};

}  // namespace tellwick::editor

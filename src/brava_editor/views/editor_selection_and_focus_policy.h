#pragma once

// What focus does to the selection: gaining it brings back the writer's
// last selection, or the caret at the end of the document when there was
// none (or its node is gone); losing it may clear the selection.

#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/document_selection.h"

#include <functional>
#include <memory>

namespace tellwick::editor {

class Editor;
class MutableDocument;
template <class T>
class PausableValueNotifier;

class EditorSelectionAndFocusPolicy {
 public:
  using SelectionNotifier = PausableValueNotifier<std::optional<DocumentSelection>>;
  // `hasFocus` reads the editor's keyboard focus; the editor tells the
  // policy of every change through `onFocusChange`. `whenLaidOut` runs its
  // callback after the view's next layout pass (at the next frame without it).
  using Retry = std::function<void(std::function<void()>)>;
  EditorSelectionAndFocusPolicy(std::function<bool()> hasFocus, Editor& editor, MutableDocument& document,
                                SelectionNotifier& selection, std::function<bool()> isLayoutReady,
                                std::function<DocumentLayout*()> layoutResolver, bool clearOnFocusLoss = false,
                                Retry whenLaidOut = {});
  ~EditorSelectionAndFocusPolicy();
  EditorSelectionAndFocusPolicy(const EditorSelectionAndFocusPolicy&) = delete;
  EditorSelectionAndFocusPolicy& operator=(const EditorSelectionAndFocusPolicy&) = delete;

  void onFocusChange();
  const std::optional<DocumentSelection>& rememberedSelection() const { return remembered_; }

 private:
  void onSelectionChange();
  void log(const QString& text) const;
  void placeCaretAtEnd();

  std::function<bool()> hasFocus_;
  Editor& editor_;
  MutableDocument& document_;
  SelectionNotifier& selection_;
  std::function<bool()> isLayoutReady_;
  std::function<DocumentLayout*()> layoutResolver_;
  bool clearOnFocusLoss_;
  Retry whenLaidOut_;
  bool wasFocused_ = false;
  std::optional<DocumentSelection> remembered_;
  int selectionHandle_ = -1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick::editor

#pragma once

// The editor's pointer handling in mouse mode: clicks place the caret
// (Shift+click moves the extent), double clicks select a word or a block,
// triple clicks a paragraph; drags select by character, word or paragraph
// and auto-scroll near the viewport's edges. Every change goes to the
// editor as a request with the reason "userInteraction", and a selection
// the user changed is kept in view.

#include "brava_editor/views/document_pointer_interactor.h"
#include "platform/stream/stream.h"

namespace tellwick::editor {

class Editor;
class MutableDocumentComposer;

struct DocumentMouseInteractorSettings : DocumentPointerSettings {
  Editor* editor = nullptr;
  MutableDocument* document = nullptr;
  // Its selection notifier and selection changes.
  MutableDocumentComposer* composer = nullptr;
};

class DocumentMouseInteractor final : public DocumentPointerInteractor {
 public:
  explicit DocumentMouseInteractor(DocumentMouseInteractorSettings settings, QObject* parent = nullptr);
  ~DocumentMouseInteractor() override;

  void onTapUp(const QPointF& global) override;
  void onDoubleTapDown(const QPointF& global) override;
  void onTripleTapDown(const QPointF& global) override;
  void onPanStart(const QPointF& global) override;
  void onPanEnd() override;

 protected:
  void updateDragSelection() override;
  void runPointerEvent(const std::function<void()>& handle) override;

 private:
  std::optional<DocumentSelection> currentSelection() const;
  bool shiftHeldWithSelection() const { return shiftHeld() && currentSelection().has_value(); }
  void selectPosition(const DocumentPosition& position);
  bool selectWordAt(const DocumentLayout& layout, const DocumentPosition& position);
  bool selectParagraphAt(const DocumentLayout& layout, const DocumentPosition& position);
  bool selectBlockAt(const DocumentPosition& position);
  void clearSelection();
  void shiftClickTo(const DocumentPosition& position);
  void selectRegion(DocumentLayout& layout, const QPointF& start, const QPointF& end);
  void onSelectionChange(const DocumentSelectionChange& change);
  // Whether a point (global) lies beside the text column, left or right of its components.
  bool besideTextColumn(const QPointF& global) const;

  Editor* editor_;
  MutableDocument* document_;
  MutableDocumentComposer* composer_;
  Subscription selectionSubscription_;
  std::optional<DocumentSelection> lastSeenSelection_;
  std::optional<DocumentPosition> dragBase_;
  std::optional<DocumentPosition> wordStart_;
  std::optional<DocumentPosition> wordEnd_;
  // The drag began beside the text column over a selection: it keeps the selection.
  bool keepSelectionDuringDrag_ = false;
  // The drag's ends in the layout at its last selection, and the selection
  // it gave: the auto-scroll's notice after a scroll the pointer's move has
  // already taken in asks again for the same region.
  std::optional<std::pair<QPointF, QPointF>> lastDrag_;
  std::optional<DocumentSelection> lastDragSelection_;
};

}  // namespace tellwick::editor

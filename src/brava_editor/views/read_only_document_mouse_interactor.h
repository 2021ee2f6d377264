#pragma once

// The reader's pointer handling: a plain click clears the selection and
// never places a caret; Shift+click moves the extent; double and triple
// clicks select a word (or block) and a paragraph; drags select by
// position, word or paragraph while the view auto-scrolls; the extent of
// every selection change is kept in view.

#include "brava_editor/views/document_context.h"
#include "brava_editor/views/document_pointer_interactor.h"

namespace tellwick::editor {

// The selection of the region between two layout offsets, by unit; a word
// region takes the word at each end whatever the direction.
void selectRegion(DocumentLayout& layout, const QPointF& baseOffset, const QPointF& extentOffset, SelectionType type,
                  bool expand, Editor& editor);
// Extends the selection to the beginning of the nearest selectable node
// after `nodeId`, else before it.
void moveToNearestSelectableComponent(Editor& editor, DocumentLayout& layout, const QString& nodeId);

class ReadOnlyDocumentMouseInteractor final : public DocumentPointerInteractor {
 public:
  // `settings.documentLayoutResolver` none: the context's.
  ReadOnlyDocumentMouseInteractor(DocumentPointerSettings settings, const BravaReaderContext& context,
                                  QObject* parent = nullptr);
  ~ReadOnlyDocumentMouseInteractor() override;

  void onTapUp(const QPointF& global) override;
  void onDoubleTapDown(const QPointF& global) override;
  void onTripleTapDown(const QPointF& global) override;
  void onPanStart(const QPointF& global) override;

 protected:
  void updateDragSelection() override;

 private:
  // Change type clearSelection for both, as the reader's requests are.
  void setSelection(const std::optional<DocumentSelection>& selection);
  bool multiTapDown(const QPointF& global, bool triple);

  const BravaReaderContext& context_;
  MutableDocumentComposer& composer_;
  int selectionListener_ = 0;
};

}  // namespace tellwick::editor

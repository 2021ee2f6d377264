#pragma once

// The nesting of a document's view, outermost first: the scroll view, the
// viewport decorations (none on the desktop), the text-input handler, the
// gesture handler, and the content layers around the document's column.
// The editor's and reader's views fill the two handler slots.

#include "brava_editor/views/document_scrollable.h"

namespace tellwick::editor {

class DocumentScaffold {
 public:
  // The scroll aids belong to the caller and outlive the scaffold.
  DocumentScaffold(SingleColumnLayoutPresenter& presenter, std::vector<ComponentBuilderPtr> componentBuilders,
                   std::vector<ContentLayerPtr> underlays, std::vector<ContentLayerPtr> overlays,
                   ScrollController* scrollController, AutoScrollController* autoScroll, DocumentScroller* scroller,
                   QWidget* parent = nullptr);
  ~DocumentScaffold();
  DocumentScaffold(const DocumentScaffold&) = delete;
  DocumentScaffold& operator=(const DocumentScaffold&) = delete;

  SingleColumnDocumentLayout& layout() const { return *layout_; }
  ContentLayers& layers() const { return *layers_; }
  // Owned by its parent widget once it has one.
  DocumentScrollable* scrollView() const { return view_; }
  QWidget* textInputHandler() const { return view_->textInputHandler(); }
  QWidget* gestureHandler() const { return view_->gestureHandler(); }
  // The "layout" entry of the editor's edit context.
  std::shared_ptr<DocumentLayoutEditable> layoutEditable() const { return layoutEditable_; }

 private:
  std::unique_ptr<SingleColumnDocumentLayout> layout_;
  std::unique_ptr<ContentLayers> layers_;
  QPointer<DocumentScrollable> view_;
  std::shared_ptr<DocumentLayoutEditable> layoutEditable_;
};

}  // namespace tellwick::editor

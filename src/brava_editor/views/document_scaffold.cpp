/*
 * Builds a document's layout, its layers and the scroll view over both, and controls the order in
 * which they are destroyed.
 */
#include "brava_editor/views/document_scaffold.h"

namespace tellwick::editor {

DocumentScaffold::DocumentScaffold(SingleColumnLayoutPresenter& presenter, std::vector<ComponentBuilderPtr> componentBuilders,
                                   std::vector<ContentLayerPtr> underlays, std::vector<ContentLayerPtr> overlays,
                                   ScrollController* scrollController, AutoScrollController* autoScroll,
                                   DocumentScroller* scroller, QWidget* parent)
    : layout_(std::make_unique<SingleColumnDocumentLayout>(presenter, std::move(componentBuilders))),
      layers_(std::make_unique<ContentLayers>(std::move(underlays), *layout_, std::move(overlays))) {
  view_ = new DocumentScrollable(*layout_, *layers_, scrollController, autoScroll, scroller, parent);
  // Asked at every use, never kept: the scaffold may be gone.
  SingleColumnDocumentLayout* layout = layout_.get();
  QPointer<DocumentScrollable> view = view_;
  layoutEditable_ = std::make_shared<DocumentLayoutEditable>(
      [layout, view]() -> DocumentLayout* { return view ? layout : nullptr; });
}

// The view holds references to the layout and the layers and clears their callbacks in its
// destructor, so it must go before them. If a parent widget has already deleted it, view_ is null
// and this does nothing.
DocumentScaffold::~DocumentScaffold() { delete view_.data(); }

}  // namespace tellwick::editor

#pragma once

// A small window that shows one document in the scroll view with a
// stylesheet, at 900 x 700, with the caret and the selection leaders over
// it: the host the view tests, screenshots and benchmarks use (the app has
// its own editor screen).

#include "brava_editor/core/document_composer.h"
#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/layout_single_column/style_phases.h"
#include "brava_editor/views/document_scaffold.h"

#include <QWidget>

namespace tellwick::editor {

class DocumentHostWindow final : public QWidget {
 public:
  // `underlays` go beneath the document, under the host's own layers;
  // `leadingBuilders` are asked before the framework's builders.
  explicit DocumentHostWindow(std::shared_ptr<MutableDocument> document,
                              std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet(),
                              std::vector<ContentLayerPtr> underlays = {},
                              std::vector<ComponentBuilderPtr> leadingBuilders = {}, QWidget* parent = nullptr);
  ~DocumentHostWindow() override;

  MutableDocument& document() const { return *document_; }
  MutableDocumentComposer& composer() { return composer_; }
  SingleColumnLayoutPresenter& presenter() const { return *presenter_; }
  SingleColumnDocumentLayout& layout() const { return scaffold_->layout(); }
  ContentLayers& layers() const { return scaffold_->layers(); }
  CaretDocumentOverlay& caret() const { return *caret_; }
  DocumentScrollable& view() const { return *scaffold_->scrollView(); }
  ScrollController& scrollController() { return scrollController_; }
  AutoScrollController& autoScroll() { return autoScroll_; }
  DocumentScroller& scroller() { return scroller_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::shared_ptr<MutableDocument> document_;
  MutableDocumentComposer composer_;
  std::unique_ptr<SingleColumnLayoutPresenter> presenter_;
  std::shared_ptr<CaretDocumentOverlay> caret_;
  std::shared_ptr<SelectionLeadersDocumentLayer> leaders_;
  ScrollController scrollController_;
  AutoScrollController autoScroll_;
  DocumentScroller scroller_;
  std::unique_ptr<DocumentScaffold> scaffold_;
};

}  // namespace tellwick::editor

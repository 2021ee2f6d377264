#pragma once

// A small window that shows one document in the scroll view with a
// stylesheet, at 900 x 700, with the caret and the selection leaders over
// it: the host the view tests, screenshots and benchmarks use (the app has
// its own editor screen).

#include "brava_editor/core/document_composer.h"
#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/layout_single_column/style_phases.h"
#include "brava_editor/views/document_scroll_view.h"

#include <QWidget>

namespace tellwick::editor {

class DocumentHostWindow final : public QWidget {
 public:
  explicit DocumentHostWindow(std::shared_ptr<MutableDocument> document,
                              std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet(),
                              QWidget* parent = nullptr);
  ~DocumentHostWindow() override;

  MutableDocument& document() const { return *document_; }
  MutableDocumentComposer& composer() { return composer_; }
  SingleColumnLayoutPresenter& presenter() const { return *presenter_; }
  SingleColumnDocumentLayout& layout() const { return *layout_; }
  ContentLayers& layers() const { return *layers_; }
  CaretDocumentOverlay& caret() const { return *caret_; }
  DocumentScrollView& view() const { return *view_; }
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
  std::unique_ptr<SingleColumnDocumentLayout> layout_;
  std::shared_ptr<CaretDocumentOverlay> caret_;
  std::shared_ptr<SelectionLeadersDocumentLayer> leaders_;
  std::unique_ptr<ContentLayers> layers_;
  ScrollController scrollController_;
  AutoScrollController autoScroll_;
  DocumentScroller scroller_;
  DocumentScrollView* view_ = nullptr;
};

}  // namespace tellwick::editor

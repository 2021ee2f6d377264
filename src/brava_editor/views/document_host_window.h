#pragma once

// A small window that shows one document in the scroll view with a
// stylesheet, at 900 x 700, with the caret and the selection leaders over
// it: the host the view tests, screenshots and benchmarks use (the app has
// its own editor screen). Given an editor factory, it also owns an editor
// over its document, composer and layout (the app passes its own factory).

#include "brava_editor/core/document_composer.h"
#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/layout_single_column/style_phases.h"
#include "brava_editor/views/document_scaffold.h"

#include <QWidget>
#include <functional>

namespace tellwick::editor {

class DocumentLayoutEditable;
class Editor;

using DocumentEditorFactory = std::function<std::unique_ptr<Editor>(std::shared_ptr<MutableDocument>,
                                                                    std::shared_ptr<MutableDocumentComposer>)>;

class DocumentHostWindow final : public QWidget {
 public:
  // `underlays` go beneath the document, under the host's own layers;
  // `leadingBuilders` are asked before the framework's builders.
  explicit DocumentHostWindow(std::shared_ptr<MutableDocument> document,
                              std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet(),
                              std::vector<ContentLayerPtr> underlays = {},
                              std::vector<ComponentBuilderPtr> leadingBuilders = {}, QWidget* parent = nullptr,
                              const DocumentEditorFactory& editorFactory = {});
  ~DocumentHostWindow() override;

  MutableDocument& document() const { return *document_; }
  MutableDocumentComposer& composer() { return *composer_; }
  // None without a factory.
  Editor* editor() const { return editor_.get(); }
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
  std::shared_ptr<MutableDocumentComposer> composer_;
  std::unique_ptr<SingleColumnLayoutPresenter> presenter_;
  std::shared_ptr<CaretDocumentOverlay> caret_;
  std::shared_ptr<SelectionLeadersDocumentLayer> leaders_;
  ScrollController scrollController_;
  AutoScrollController autoScroll_;
  DocumentScroller scroller_;
  std::unique_ptr<DocumentScaffold> scaffold_;
  std::unique_ptr<Editor> editor_;
  std::shared_ptr<DocumentLayoutEditable> layoutEditable_;
};

}  // namespace tellwick::editor

/*
 * Builds a widget that joins a document and a newly made composer to a styled, scrollable view.
 * The presenter runs the document through a chain of style phases; the scaffold takes that
 * presenter with the underlays and the two overlays, and its scroll view fills the widget. An
 * editor, if a factory is given, comes last because the layout it is offered belongs to the
 * scaffold. After construction the window's own events do no more than switch the caret's
 * visibility.
 */
#include "brava_editor/views/document_host_window.h"

#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"

#include <QEvent>
#include <QVBoxLayout>

namespace tellwick::editor {

DocumentHostWindow::DocumentHostWindow(std::shared_ptr<MutableDocument> document,
                                       std::shared_ptr<const Stylesheet> stylesheet,
                                       std::vector<ContentLayerPtr> underlays,
                                       std::vector<ComponentBuilderPtr> leadingBuilders, QWidget* parent,
                                       const DocumentEditorFactory& editorFactory)
    : QWidget(parent), document_(std::move(document)), composer_(std::make_shared<MutableDocumentComposer>()) {
  std::vector<ComponentBuilderPtr> builders = std::move(leadingBuilders);
  for (ComponentBuilderPtr& builder : defaultComponentBuilders()) builders.push_back(std::move(builder));
  auto selection = std::make_shared<SingleColumnLayoutSelectionStyler>(document_, composer_->selectionNotifier(),
                                                                       SelectionStyles{QColor::fromRgba(0xFFACCEF7)});
  // The builders are copied here rather than moved, because the scaffold below is given the same
  // list.
  presenter_ = std::make_unique<SingleColumnLayoutPresenter>(
      builders, document_,
      std::vector<StylePhasePtr>{std::make_shared<SingleColumnStylesheetStyler>(std::move(stylesheet)),
                                 std::make_shared<SingleColumnLayoutCustomComponentStyler>(),
                                 std::make_shared<CustomUnderlineStyler>(), std::move(selection)});
  caret_ = DefaultCaretOverlayBuilder{CaretStyle{QColor::fromRgba(0xFF1565C0), 2, 0}, BlinkTimingMode::ticker}.build(*composer_);
  leaders_ = std::make_shared<SelectionLeadersDocumentLayer>(*document_, *composer_, SelectionLayerLinks{});
  scaffold_ = std::make_unique<DocumentScaffold>(*presenter_, builders, std::move(underlays),
                                                 std::vector<ContentLayerPtr>{leaders_, caret_}, &scrollController_,
                                                 &autoScroll_, &scroller_, this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(scaffold_->scrollView());
  resize(900, 700);
  if (editorFactory) {
    editor_ = editorFactory(document_, composer_);
    // The resolver holds a bare pointer and asks for the layout at each call, so it must not run
    // once the scaffold is gone. Dropping the editor first in the destructor keeps to that.
    DocumentScaffold* scaffold = scaffold_.get();
    layoutEditable_ = std::make_shared<DocumentLayoutEditable>([scaffold] { return &scaffold->layout(); });
    editor_->context().put(QStringLiteral("layout"), layoutEditable_);
  }
}

// The editor and the view go before the scroll aids and the layers they use.
DocumentHostWindow::~DocumentHostWindow() {
  editor_.reset();
  scaffold_.reset();
}

void DocumentHostWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimising and restoring need not bring a hide or show event, so the state change is handled
  // as well.
  if (event->type() == QEvent::WindowStateChange) caret_->setWindowVisible(!isMinimized());
}

void DocumentHostWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can be shown already minimised, as by showMinimized(), so being shown does not by
  // itself turn the caret on.
  caret_->setWindowVisible(!isMinimized());
}

void DocumentHostWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  caret_->setWindowVisible(false);
}

}  // namespace tellwick::editor

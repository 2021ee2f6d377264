/*
 * Creates the content tap delegates and the mouse interactor that uses them, and takes both down.
 * Making or disposing delegates also destroys the interactor, so buildMouseInteractor() has to run
 * again afterwards, once the scaffold, document and composer exist.
 */
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_mouse_interactor.h"

namespace tellwick::editor {

void BravaEditor::makeContentTapDelegates() {
  disposeContentTapDelegates();
  for (const ContentTapDelegateFactory& factory : settings_.contentTapDelegateFactories) {
    // An empty factory, or one that returns null, adds no delegate.
    if (ContentTapDelegatePtr delegate = factory ? factory(*editContext_) : nullptr) contentTapDelegates_.push_back(delegate);
  }
}

void BravaEditor::disposeContentTapDelegates() {
  // The interactor listens to them.
  mouseInteractor_.reset();
  for (const ContentTapDelegatePtr& delegate : contentTapDelegates_) delegate->dispose();
  contentTapDelegates_.clear();
}

void BravaEditor::buildMouseInteractor() {
  DocumentScrollable* view = scaffold_->scrollView();
  ContentLayers* layers = &scaffold_->layers();
  auto key = settings_.documentLayoutKey;
  DocumentMouseInteractorSettings s;
  s.requestFocus = [this] { setFocus(Qt::MouseFocusReason); };
  s.editor = settings_.editor;
  s.document = document_.get();
  s.documentLayoutResolver = [key]() -> DocumentLayout* { return key->currentLayout(); };
  s.composer = composer_;
  s.contentTapDelegates = contentTapDelegates_;
  s.autoScroll = &autoScroll_;
  s.clock = settings_.gestureClock;
  // Presses arrive in viewport coordinates, while the layers expect document coordinates, which
  // take scrolling into account.
  s.contentPress = [view, layers](const QPointF& point) { return layers->press(view->documentPointFromViewport(point)); };
  mouseInteractor_ = std::make_unique<DocumentMouseInteractor>(std::move(s));
  mouseInteractor_->attachTo(view->viewport());
}

}  // namespace tellwick::editor

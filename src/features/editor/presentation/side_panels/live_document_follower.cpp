/*
 * Carries changes of the live document to one callback. It subscribes to the controller, to its
 * view and to the view's document, and a change at one level rebinds those below. Edits only start
 * a timer, while a new controller, view or document calls back at once.
 */
#include "features/editor/presentation/side_panels/live_document_follower.h"

namespace tellwick::editor {

LiveDocumentFollower::LiveDocumentFollower(std::function<void()> refresh, QObject* parent)
    : QObject(parent), refresh_(std::move(refresh)) {
  timer_.setSingleShot(true);
  // Zero fires once the event loop comes round again. Each edit restarts the same timer, so ten
  // edits in one turn give one refresh.
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (refresh_) refresh_();
  });
}

LiveDocumentFollower::~LiveDocumentFollower() {
  unbindView();
  if (controllerAlive()) controller_->viewChanged().removeListener(viewListener_);
}

void LiveDocumentFollower::setController(EditorController* controller) {
  unbindView();
  // Must run before controller_ is overwritten, as the listener id belongs to the old controller.
  // A controller that is already gone is not touched.
  if (controllerAlive()) controller_->viewChanged().removeListener(viewListener_);
  controller_ = controller;
  controllerLifetime_ = controller ? controller->lifetime() : std::weak_ptr<const int>();
  if (controller_) {
    viewListener_ = controller_->viewChanged().addListener([this] {
      unbindView();
      bindView();
      refreshNow();
    });
  }
  bindView();
  refreshNow();
}

MutableDocument* LiveDocumentFollower::document() const {
  return controllerAlive() ? controller_->document() : nullptr;
}

MutableDocumentComposer* LiveDocumentFollower::composer() const {
  return controllerAlive() ? controller_->composer() : nullptr;
}

void LiveDocumentFollower::refreshNow() {
  timer_.stop();
  if (refresh_) refresh_();
}

void LiveDocumentFollower::bindView() {
  view_ = controllerAlive() ? controller_->state() : nullptr;
  if (!view_) return;
  replacedConnection_ = connect(view_.data(), &BravaEditorWidget::documentReplaced, this, [this] {
    // document_ still points to the old document here, so its listener can be removed.
    unbindDocument();
    bindDocument();
    refreshNow();
  });
  bindDocument();
}

void LiveDocumentFollower::unbindView() {
  disconnect(replacedConnection_);
  unbindDocument();
  view_ = nullptr;
}

void LiveDocumentFollower::bindDocument() {
  if (!view_) return;
  document_ = view_->sharedDocument();
  if (auto document = document_.lock()) {
    documentListener_ = document->addListener([this](const DocumentChangeLog&) { timer_.start(); });
  }
}

void LiveDocumentFollower::unbindDocument() {
  if (auto document = document_.lock()) document->removeListener(documentListener_);
  document_.reset();
}

}  // namespace tellwick::editor

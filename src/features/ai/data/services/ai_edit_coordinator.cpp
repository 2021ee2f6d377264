#include "features/ai/data/services/ai_edit_coordinator.h"

#include <QPromise>
#include <variant>

#include "features/editor/domain/open_document_pane.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

QFuture<bool> answered(bool value) {
  QPromise<bool> promise;
  promise.start();
  promise.addResult(value);
  promise.finish();
  return promise.future();
}

}  // namespace

// One pending answer: it listens to the pane's states and a timer until the
// first of them settles it, then lets go of both.
struct AiEditCoordinator::Wait {
  QPromise<bool> promise;
  Subscription states;
  std::unique_ptr<Timer> timeout;
  bool done = false;

  void settle(bool value) {
    if (done) return;
    done = true;
    promise.addResult(value);
    promise.finish();
    // Dropping these ends the cycle through the listeners' captures.
    states.cancel();
    timeout.reset();
  }
};

AiEditCoordinator::AiEditCoordinator(std::shared_ptr<TimerSource> timers)
    : timers_(timers ? std::move(timers) : makeQtTimerSource()) {}

AiEditCoordinator::~AiEditCoordinator() = default;

void AiEditCoordinator::registerEditor(const std::shared_ptr<editing::OpenDocumentPane>& editor,
                                       const std::string& documentId) {
  if (editor) editors_[documentId] = editor;
}

void AiEditCoordinator::unregisterDocument(const std::string& documentId, const editing::OpenDocumentPane* editor) {
  auto found = editors_.find(documentId);
  if (found == editors_.end()) return;
  if (editor && found->second.lock().get() != editor) return;
  editors_.erase(found);
}

void AiEditCoordinator::unregister() { editors_.clear(); }

std::shared_ptr<editing::OpenDocumentPane> AiEditCoordinator::editorFor(const std::string& documentId) const {
  auto found = editors_.find(documentId);
  if (found == editors_.end()) return nullptr;
  auto editor = found->second.lock();
  // A closed pane has stored what it could on closing and handles nothing more.
  return editor && !editor->paneClosed() ? editor : nullptr;
}

QFuture<bool> AiEditCoordinator::prepareForAiEdit(const std::string& documentId) {
  const auto editor = editorFor(documentId);
  if (!editor) return answered(true);
  if (editor->paneHasNoUnsavedEdits()) return answered(true);
  auto wait = std::make_shared<Wait>();
  wait->promise.start();
  QFuture<bool> answer = wait->promise.future();
  wait->states = editor->listenForStored(
      // Each callback holds the wait on its own stack: settling drops the captures.
      [wait] {
        auto self = wait;
        self->settle(true);
      },
      [wait] {
        auto self = wait;
        self->settle(false);
      });
  if (wait->done) return answer;
  wait->timeout = timers_->startSingleShot(kAiEditSaveWaitMs, [wait] {
    auto self = wait;
    self->settle(false);
  });
  // The pane saves at once when it is idle; its states reach the listener above.
  editor->saveNow();
  return answer;
}

void AiEditCoordinator::notifyContentChanged(const std::string& documentId) {
  if (const auto editor = editorFor(documentId)) editor->reloadDocument(documentId);
}

}  // namespace tellwick::ai

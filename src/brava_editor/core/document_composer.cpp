/*
 * Holds selection, composing region, interaction mode and typing styles, and reports their changes
 * by two routes. A transaction pauses three notifiers at its start and resumes them at its end,
 * where at most one selection change is also stamped with a sequence number and queued for the
 * stream. The stamp lets a subscriber skip changes emitted before it joined. Reset and undo mark
 * the composer so that the transaction's end tells the paused notifiers' listeners even if values
 * ended up equal.
 */
#include "brava_editor/core/document_composer.h"

#include "brava_editor/core/editor_loggers.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <utility>

namespace tellwick::editor {

void ComposerPreferences::addStyle(const AttributionPtr& attribution) {
  styles_.insert(attribution);
  notifyListeners();
}

void ComposerPreferences::addStyles(const AttributionSet& attributions) {
  for (const auto& a : attributions) styles_.insert(a);
  notifyListeners();
}

void ComposerPreferences::removeStyle(const TextAttribution& attribution) {
  styles_.remove(attribution);
  notifyListeners();
}

void ComposerPreferences::removeStyles(const AttributionSet& attributions) {
  for (const auto& a : attributions) styles_.remove(*a);
  notifyListeners();
}

void ComposerPreferences::clearStyles() {
  styles_.clear();
  notifyListeners();
}

void ComposerPreferences::toggleStyles(const AttributionSet& attributions) {
  for (const auto& a : attributions) {
    // The removal's result tells whether the style was present, so with bold set, toggling bold
    // and italic leaves only italic.
    if (!styles_.remove(*a)) styles_.insert(a);
  }
  notifyListeners();
}

Subscription SelectionChangeStream::listen(Listener listener) const {
  // Fixes the counter at subscription time. If change 3 is still queued when a subscriber joins,
  // since is 3 and that change is skipped, while change 4 gets through.
  const quint64 since = emitted_ ? *emitted_ : 0;
  return inner_.listen([since, listener = std::move(listener)](const Stamped& stamped) {
    if (stamped.sequence > since) listener(stamped.change);
  });
}

MutableDocumentComposer::MutableDocumentComposer()
    : emitted_(std::make_shared<quint64>(0)), deliveryContext_(std::make_unique<QObject>()) {
  // Passes style changes on to the composer's own listeners. Preferences aren't paused by a
  // transaction, so this runs at once even inside one.
  preferences_.addListener([this] {
    const Logger& log = editorLog();
    if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("Composer preferences changed"));
    notifyListeners();
  });
}

// Defined here because the header only forward-declares QObject and QTimer, and unique_ptr needs
// the complete types to delete them.
MutableDocumentComposer::~MutableDocumentComposer() = default;

SelectionChangeStream MutableDocumentComposer::selectionChanges() const {
  SelectionChangeStream stream;
  stream.inner_ = selectionChanges_.stream();
  stream.emitted_ = emitted_;
  return stream;
}

void MutableDocumentComposer::setSelectionWithReason(std::optional<DocumentSelection> selection,
                                                     const QString& reason) {
  if (inTransaction_) {
    const std::optional<DocumentSelection> latest =
        latestSelectionChange_ ? latestSelectionChange_->selection : std::nullopt;
    // Must compare before the latest change is overwritten below. The flag is never cleared here,
    // so going from A to B and back to A still emits A once at the end. A repeated selection with
    // a new reason updates the latest change but doesn't set the flag.
    if (!(selection == latest)) selectionChangedInTransaction_ = true;
  }
  latestSelectionChange_ = DocumentSelectionChange{selection, reason};
  selectionNotifier_.setValue(std::move(selection));
}

void MutableDocumentComposer::onTransactionStart() {
  selectionNotifier_.pauseNotifications();
  composingRegion_.pauseNotifications();
  interactionMode_.pauseNotifications();
  inTransaction_ = true;
  selectionChangedInTransaction_ = false;
}

void MutableDocumentComposer::onTransactionEnd(const EditEvents&) {
  inTransaction_ = false;
  selectionNotifier_.resumeNotifications();
  if (latestSelectionChange_ && selectionChangedInTransaction_) {
    // Numbered when emitted, not when delivered, so that a subscriber arriving in between can tell
    // this change is older than itself.
    const quint64 sequence = ++*emitted_;
    const SelectionChangeStream::Stamped stamped{sequence, *latestSelectionChange_};
    // Delivered after the current call chain. On the application's thread
    // from a zero timer, which wakes nothing up, where a posted call writes to
    // the event loop's wake-up on every letter.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
      undelivered_.push_back(stamped);
      if (!deliveryTimer_) {
        deliveryTimer_ = std::make_unique<QTimer>();
        deliveryTimer_->setSingleShot(true);
        deliveryTimer_->setInterval(0);
        QObject::connect(deliveryTimer_.get(), &QTimer::timeout, deliveryContext_.get(), [this] {
          // Empties the queue before delivering, so a change emitted by a subscriber during the
          // loop goes into a fresh list and restarts the timer instead of altering the list being
          // walked.
          for (const auto& change : std::exchange(undelivered_, {})) selectionChanges_.add(change);
        });
      }
      if (!deliveryTimer_->isActive()) deliveryTimer_->start();
    } else {
      // Off the application's thread, or without an application, the call is queued to the thread
      // of the context object, and Qt drops it if that object is destroyed first.
      QMetaObject::invokeMethod(
          deliveryContext_.get(), [this, stamped] { selectionChanges_.add(stamped); }, Qt::QueuedConnection);
    }
  }
  selectionChangedInTransaction_ = false;
  composingRegion_.resumeNotifications();
  interactionMode_.resumeNotifications();
  // Runs after all three have resumed, and clears the mark first so the next transaction doesn't
  // repeat the forced notifications.
  if (didReset_) {
    didReset_ = false;
    selectionNotifier_.notifyListeners();
    composingRegion_.notifyListeners();
    interactionMode_.notifyListeners();
  }
}

// Leaves interaction mode and styles alone. With no latest change, the stream stays silent at the
// transaction's end unless a selection is set again.
void MutableDocumentComposer::reset() {
  selectionNotifier_.setValue(std::nullopt);
  latestSelectionChange_.reset();
  composingRegion_.setValue(std::nullopt);
  didReset_ = true;
}

MutableDocumentComposer::State MutableDocumentComposer::captureState() const {
  return State{selection(), composingRegion_.value(), latestSelectionChange_, interactionMode_.value(),
               preferences_.currentStyles()};
}

void MutableDocumentComposer::restoreForUndo(const State& state) {
  selectionNotifier_.setValue(state.selection);
  composingRegion_.setValue(state.composingRegion);
  latestSelectionChange_ = state.latestSelectionChange;
  // A replay sets the selection afresh after the reset, so the stream hears it.
  selectionChangedInTransaction_ = inTransaction_ && latestSelectionChange_ && latestSelectionChange_->selection;
  didReset_ = true;
}

void MutableDocumentComposer::rollbackTo(const State& state) {
  selectionNotifier_.setValue(state.selection);
  composingRegion_.setValue(state.composingRegion);
  interactionMode_.setValue(state.interactionMode);
  latestSelectionChange_ = state.latestSelectionChange;
  // Restores the styles directly, since the other style operations would notify at once. Clearing
  // both flags below then keeps the transaction's end from emitting to the stream or forcing
  // notifications.
  preferences_.restoreStyles(state.styles);
  selectionChangedInTransaction_ = false;
  didReset_ = false;
}

}  // namespace tellwick::editor

/*
 * Ties one editor view to the shared BravaIme: opens and closes the input method connection as
 * focus and selection change, turns Qt input events into document edits, and publishes how much of
 * the window the keyboard covers. The policies take ownership of the input method before they open
 * it, because BravaIme ignores an open request from an id that is not the owner. Their opens are
 * posted to the event loop and check the state again when they run. Raw pointers and listener ids
 * join the parts, so the order of teardown matters.
 */
#include "brava_editor/views/brava_editor_ime_interactor.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"
#include "platform/log/logger.h"

#include <QInputMethodEvent>
#include <QApplication>
#include <QTimer>

namespace tellwick::editor {

namespace {

const Logger& policiesLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.policies"));
  return log;
}
const Logger& interactorImeLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ime"));
  return log;
}

// Every interactor uses this label; the owner address beside it in the id is what tells two of
// them apart in the log.
const QString kGlobalEditor = QStringLiteral("Global editor");

// Hears the geometry events of the view and its window, and lets them pass.
class WindowWatch final : public QObject {
 public:
  explicit WindowWatch(std::function<void(QObject*, QEvent::Type)> seen) : seen_(std::move(seen)) {}
  // Runs before the watched object handles the event itself. Qt sends Move and Resize after the
  // geometry has changed, so the callback can already read the new values.
  bool eventFilter(QObject* watched, QEvent* event) override {
    seen_(watched, event->type());
    return false;
  }

 private:
  std::function<void(QObject*, QEvent::Type)> seen_;
};

}  // namespace

// --- software keyboard ---

void SoftwareKeyboardController::attach(SoftwareKeyboardOpener* opener) {
  interactorImeLog().finer(QStringLiteral("[SoftwareKeyboardController] - Attaching to delegate"));
  // Replaces an earlier opener without telling it. The pointer is not owned; the opener's
  // destructor clears it through detach().
  opener_ = opener;
}

void SoftwareKeyboardController::detach(SoftwareKeyboardOpener* opener) {
  if (opener_ != opener) return;
  interactorImeLog().finer(QStringLiteral("[SoftwareKeyboardController] - Detaching from delegate"));
  opener_ = nullptr;
}

void SoftwareKeyboardController::open() {
  if (opener_) opener_->open();
}

bool SoftwareKeyboardController::isConnectedToIme() const { return opener_ && opener_->isConnectedToIme(); }

SoftwareKeyboardOpener::SoftwareKeyboardOpener(SoftwareKeyboardController* controller, BravaImeInputId id)
    : controller_(controller), id_(std::move(id)) {
  // The controller has to outlive this opener, whose destructor calls it again. With a null
  // controller the opener still works when called directly.
  if (controller_) controller_->attach(this);
}

SoftwareKeyboardOpener::~SoftwareKeyboardOpener() {
  // A replacement opener that attached meanwhile stays bound.
  if (controller_) controller_->detach(this);
}

void SoftwareKeyboardOpener::open() {
  BravaIme& ime = BravaIme::instance();
  // Unlike the policies, this opens at once and takes the input method from whichever editor has
  // it.
  ime.takeOwnership(id_);
  interactorImeLog().info(QStringLiteral("[SoftwareKeyboard] - showing keyboard"));
  ime.openConnection(id_);
}

bool SoftwareKeyboardOpener::isConnectedToIme() const { return BravaIme::instance().isInputAttachedToOS(id_); }

// --- focus policy ---

ImeFocusPolicy::ImeFocusPolicy(QWidget* view, BravaImeInputId id, BravaEditorImePolicies policies)
    : view_(view), id_(std::move(id)), policies_(policies) {}

// With the default policies, a change to (true, false) takes ownership and posts an open through
// the non-primary branch, and (false, false) closes and releases. An id that is already attached
// posts nothing, so moving between primary and non-primary focus leaves an open connection as it
// is.
void ImeFocusPolicy::onFocusChange(bool hasFocus, bool hasPrimaryFocus) {
  if (!view_) return;
  BravaIme& ime = BravaIme::instance();
  if (hasFocus && !ime.isOwner(id_)) ime.takeOwnership(id_);
  if (hasPrimaryFocus && policies_.openOnPrimaryFocus && !ime.isInputAttachedToOS(id_)) {
    policiesLog().info(QStringLiteral("[ImeFocusPolicy] - Document editor gained primary focus. Opening an IME connection."));
    openAsSoonAsPossible();
  } else if (hasFocus && !hasPrimaryFocus && policies_.openOnNonPrimaryFocus && !ime.isInputAttachedToOS(id_)) {
    policiesLog().info(
        QStringLiteral("[ImeFocusPolicy] - Document editor gained non-primary focus. Opening an IME connection."));
    openAsSoonAsPossible();
  }
  if (!hasFocus && policies_.closeOnAllFocusLoss && ime.isOwner(id_)) {
    policiesLog().info(QStringLiteral("[ImeFocusPolicy] - Document editor lost all focus. Closing the IME connection."));
    // Clearing comes before releasing, since only the owner can clear a connection.
    ime.clearConnection(id_);
    ime.releaseOwnership(id_);
  }
}

void ImeFocusPolicy::openAsSoonAsPossible() {
  // A zero timer runs on a later pass of the event loop, after the current focus change has been
  // handled. With the view as its context, the call is dropped if the view is destroyed first.
  QTimer::singleShot(0, view_, [this, view = view_] {
    if (!view || !view->isVisible()) return;
    BravaIme& ime = BravaIme::instance();
    // Another editor may have taken ownership since the open was posted, or the selection policy's
    // own posted open may have run first.
    if (!ime.isOwner(id_) || ime.isInputAttachedToOS(id_)) return;
    interactorImeLog().finer(QStringLiteral("[ImeFocusPolicy] - creating new TextInputConnection to IME"));
    ime.openConnection(id_);
  });
}

// --- selection policy ---

DocumentSelectionOpenAndCloseImePolicy::DocumentSelectionOpenAndCloseImePolicy(
    QWidget* view, Editor& editor, MutableDocumentComposer& composer, BravaImeInputId id,
    BravaEditorImePolicies policies, std::function<bool()> hasPrimaryFocus)
    : view_(view),
      editor_(editor),
      composer_(composer),
      id_(std::move(id)),
      policies_(policies),
      hasPrimaryFocus_(std::move(hasPrimaryFocus)) {
  // The callback captures this, so the destructor must remove it with the id kept here, or the
  // composer would call into a destroyed policy.
  listener_ = composer_.selectionNotifier().addListener([this] { onSelectionChange(); });
}

DocumentSelectionOpenAndCloseImePolicy::~DocumentSelectionOpenAndCloseImePolicy() {
  composer_.selectionNotifier().removeListener(listener_);
}

void DocumentSelectionOpenAndCloseImePolicy::onSelectionChange() {
  BravaIme& ime = BravaIme::instance();
  const bool hasSelection = composer_.selection().has_value();
  if (hasSelection && hasPrimaryFocus_() && policies_.openOnSelection) {
    if (!ime.isOwner(id_)) ime.takeOwnership(id_);
    if (ime.isInputAttachedToOS(id_)) {
      // A connection can be open while its keyboard is hidden, so each new selection asks for the
      // keyboard again.
      ime.platform().show();
      return;
    }
    QTimer::singleShot(0, view_, [this, view = view_] {
      BravaIme& shared = BravaIme::instance();
      if (!view || !view->isVisible() || !shared.isOwner(id_) || shared.isInputAttachedToOS(id_)) return;
      policiesLog().info(QStringLiteral("[DocumentSelectionOpenAndCloseImePolicy] - opening the IME keyboard because "
                                        "the document selection changed"));
      shared.openConnection(id_);
    });
    return;
  }
  if (!hasSelection && ime.isInputAttachedToOS(id_) && policies_.closeOnSelectionCleared) {
    policiesLog().info(QStringLiteral("[DocumentSelectionOpenAndCloseImePolicy] - closing the IME keyboard because the "
                                      "document selection was cleared"));
    // Ownership is kept here, unlike on focus loss, so the next selection can reopen the
    // connection without a change of owner.
    ime.clearConnection(id_);
  }
}

void DocumentSelectionOpenAndCloseImePolicy::onFocusChange(bool hasFocus) {
  // Without a composing region no request is sent, so an ordinary loss of focus runs no edit.
  if (hasFocus || !composer_.composingRegionValue()) return;
  editor_.execute(std::make_shared<ClearComposingRegionRequest>());
}

// --- the interactor ---

BravaEditorImeInteractor::BravaEditorImeInteractor(QWidget* view, const BravaEditorContext& context,
                                                   DocumentImeInputClient::Geometry geometry,
                                                   SoftwareKeyboardController* keyboard,
                                                   BravaEditorImePolicies policies,
                                                   BravaEditorImeConfiguration configuration)
    : view_(view),
      context_(context),
      id_{kGlobalEditor, this},
      configuration_(configuration),
      deltaEditor_(context.editor, context.document, context.composer),
      selectionPolicy_(view, context.editor, context.composer, id_, policies,
                       [view] { return view && QApplication::focusWidget() == view; }),
      focusPolicy_(view, id_, policies),
      opener_(keyboard, id_) {
  // The platform is looked up on each call instead of being stored, so the client follows a later
  // BravaIme::setPlatform().
  client_ = std::make_unique<DocumentImeInputClient>(
      context.document, context.composer, deltaEditor_, [this] { return isAttachedToIme(); },
      [] () -> PlatformTextInput& { return BravaIme::instance().platform(); }, std::move(geometry));
  client_->setSuggestions(configuration_.suggestions);
  deltaEditor_.setOnPerformAction([this](ImeInputAction action) { decorator_.performAction(action); });
  decorator_.setClient(client_.get());
  // BravaIme lives as long as the process, so both listener ids are kept for the destructor to
  // remove.
  imeListener_ = BravaIme::instance().addListener([this] { onSharedImeChange(); });
  keyboardListener_ = BravaIme::instance().keyboardRectangleChanges().addListener([this] { updateViewInsets(); });
  windowWatch_ = std::make_unique<WindowWatch>([this](QObject* watched, QEvent::Type type) {
    // The view moved into another window, or its window moved or resized.
    if (watched == view_.data() && (type == QEvent::ParentChange || type == QEvent::Show)) watchWindow();
    if (watched == watchedWindow_.data() && (type == QEvent::Move || type == QEvent::Resize)) updateViewInsets();
  });
  if (view_) view_->installEventFilter(windowWatch_.get());
  // Neither a reparent nor a show event need follow construction, so the present window is picked
  // up here and the first insets are computed.
  watchWindow();
}

BravaEditorImeInteractor::~BravaEditorImeInteractor() {
  BravaIme& ime = BravaIme::instance();
  // The listeners go first because releaseOwnership() below notifies, and that must not reach an
  // interactor that is being torn down. The decorator lets go of its raw client pointer before the
  // client is destroyed.
  ime.removeListener(imeListener_);
  ime.keyboardRectangleChanges().removeListener(keyboardListener_);
  windowWatch_.reset();
  ime.releaseOwnership(id_);
  decorator_.setClient(nullptr);
  client_.reset();
}

// BravaIme notifies on any change of owner or connection, so wasAttached_ picks out the step from
// detached to attached. From a closed connection, takeOwnership() notifies with attached still
// false, openConnection() then notifies with true and the client is told; a second
// openConnection() notifies again but changes nothing here.
void BravaEditorImeInteractor::onSharedImeChange() {
  const bool attached = isAttachedToIme();
  if (attached && !wasAttached_) client_->onConnectionChanged();
  wasAttached_ = attached;
}

void BravaEditorImeInteractor::onFocusChange(bool hasFocus, bool hasPrimaryFocus) {
  // Losing focus commits the composition first; then the connection may close.
  if (!hasFocus) commitComposition();
  // The selection policy clears the composing region before the focus policy may close the
  // connection.
  selectionPolicy_.onFocusChange(hasFocus);
  focusPolicy_.onFocusChange(hasFocus, hasPrimaryFocus);
}

void BravaEditorImeInteractor::inputMethodEvent(const QInputMethodEvent& event) {
  decorator_.updateEditingValueWithEvent(event);
}

// Wraps the text as a commit string, so plain keys take the same path through the delta editor as
// input method commits. False means nothing was inserted, as with empty text or no selection.
bool BravaEditorImeInteractor::commitKeyText(const QString& text) {
  if (text.isEmpty() || !context_.composer.selection()) return false;
  InputMethodEventData data;
  data.commitString = text;
  return deltaEditor_.applyInputMethodEvent(data);
}

void BravaEditorImeInteractor::commitComposition() {
  if (!deltaEditor_.isComposing()) return;
  // The input method may answer during this call with an event that ends the composition. The
  // fallback below runs in either case, without checking again.
  BravaIme::instance().platform().commit();
  // An input method that did not answer: the preedit stays as it is, committed.
  deltaEditor_.commitOpenComposition();
}

void BravaEditorImeInteractor::watchWindow() {
  QWidget* window = view_ ? view_->window() : nullptr;
  if (window != watchedWindow_.data()) {
    // When the view is its own window, the constructor's filter on it already serves both roles.
    // Removing it here, say when a top-level view is put inside another window, would lose the
    // view's later ParentChange and Show events.
    if (watchedWindow_ && watchedWindow_ != view_) watchedWindow_->removeEventFilter(windowWatch_.get());
    watchedWindow_ = window;
    if (window && window != view_) window->installEventFilter(windowWatch_.get());
  }
  updateViewInsets();
}

QMarginsF BravaEditorImeInteractor::computeViewInsets() const {
  if (!view_) return {};
  const QRectF keyboard = BravaIme::instance().platform().keyboardRectangle();
  if (keyboard.isEmpty()) return {};
  const QWidget* window = view_->window();
  const QRectF inWindow(window->mapToGlobal(QPointF(0, 0)), QSizeF(window->size()));
  const QRectF covered = keyboard.intersected(inWindow);
  if (covered.isEmpty()) return {};
  // Only the top of the overlap counts. With a window from y 100 to 700 and a keyboard from 500 to
  // 650, the overlap starts at 500 and the bottom inset is 700 - 500 = 200, including the strip
  // below the keyboard.
  return QMarginsF(0, 0, 0, inWindow.bottom() - covered.top());
}

void BravaEditorImeInteractor::updateViewInsets() { viewInsets_.setValue(computeViewInsets()); }

void BravaEditorImeInteractor::setConfiguration(const BravaEditorImeConfiguration& configuration) {
  if (configuration == configuration_) return;
  configuration_ = configuration;
  client_->setSuggestions(configuration_.suggestions);
  // Makes Qt ask for the hints again. While detached this is not needed, as opening a closed
  // connection on the Qt platform queries everything.
  if (isAttachedToIme()) BravaIme::instance().platform().update(Qt::ImHints);
}

}  // namespace tellwick::editor

/*
 * Builds a read-only document widget in three stages, context, layout presenter, then scaffold
 * with its interactors, and repeats the stages a settings change calls for. A stage first drops
 * what points into the objects it replaces, so interactors go before the scaffold and the scaffold
 * before the presenter. The context and the touch interactors find the layout through a shared
 * key, emptied before a new context or presenter is made and filled from the new scaffold. Keys go
 * to the keyboard interactor, pointer input to the interactors over the viewport.
 */
#include "brava_editor/views/brava_reader.h"
#include "brava_editor/views/overlay_scrollbar.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/touch_controls/android_touch_editing_controls.h"
#include "brava_editor/views/read_only_document_mouse_interactor.h"
#include "brava_editor/views/reader_android_touch_interactor.h"
#include "brava_editor/views/reader_ios_overlays.h"
#include "brava_editor/views/reader_ios_touch_interactor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <stdexcept>

namespace tellwick::editor {

namespace {

void readerCheckSettings(const BravaReaderSettings& settings) {
  if (!settings.editor || !settings.stylesheet) throw std::logic_error("BravaReader needs an editor and a stylesheet");
  if (!settings.editor->maybeDocument() || !settings.editor->maybeComposer()) {
    throw std::logic_error("The Editor given to BravaReader must contain a MutableDocument and a MutableDocumentComposer");
  }
}

// The held modifiers after a key event: Qt reports a modifier key's own
// event with the state from before it.
Qt::KeyboardModifiers readerHeldAfter(const QKeyEvent& event) {
  static const std::pair<int, Qt::KeyboardModifier> own[] = {{Qt::Key_Control, Qt::ControlModifier},
                                                             {Qt::Key_Shift, Qt::ShiftModifier},
                                                             {Qt::Key_Alt, Qt::AltModifier},
                                                             {Qt::Key_Meta, Qt::MetaModifier}};
  Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  // By that rule, pressing Shift with Ctrl down arrives as Ctrl alone and becomes Ctrl+Shift;
  // releasing Ctrl then arrives as Ctrl+Shift and becomes Shift.
  for (const auto& [key, modifier] : own) {
    if (event.key() == key) held.setFlag(modifier, event.type() == QEvent::KeyPress);
  }
  return held;
}

}  // namespace

ContentTapDelegatePtr bravaReaderLaunchLinkTapHandlerFactory(const BravaReaderContext& context) {
  return std::make_shared<BravaReaderLaunchLinkTapHandler>(context.document());
}

BravaReader::BravaReader(BravaReaderSettings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings)) {
  readerCheckSettings(settings_);
  setFocusPolicy(Qt::StrongFocus);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // The reader's iOS controls scope wraps the document in every mode.
  iosScope_ = new BravaReaderIosControlsScope(&iosController_, this);
  auto* scoped = new QVBoxLayout(iosScope_);
  scoped->setContentsMargins(0, 0, 0, 0);
  box->addWidget(iosScope_);
  scroller_->addScrollChangeListener(QStringLiteral("reader"), [this] { emit scrollChanged(); });
  // Order matters: the presenter takes the composer from the context, and the view is built over
  // the presenter.
  createReaderContext();
  createLayoutPresenter();
  buildView();
  resize(900, 700);
}

// Users are torn down before what they use. The iOS overlays are hosted by the window and held
// here only through QPointer, which deletes nothing, so they need the explicit delete in
// dropTouchInteractor.
BravaReader::~BravaReader() {
  dropTouchInteractor();
  mouseInteractor_.reset();
  if (tapDelegate_) tapDelegate_->dispose();
  scaffold_.reset();
  overlays_.clear();
  if (presenter_) presenter_->dispose();
  scroller_->dispose();
}

void BravaReader::createReaderContext() {
  // The old view reads the old context until it goes.
  dropTouchInteractor();
  mouseInteractor_.reset();
  scaffold_.reset();
  // The pointer was taken from the scaffold just destroyed and would dangle if it stayed.
  layoutKey_->layout_ = nullptr;
  auto key = layoutKey_;
  // The lambda shares the key instead of capturing this, and asks it at each call, so the context
  // can be built before a view exists and follows later rebuilds.
  auto context = std::make_unique<BravaReaderContext>(
      BravaReaderContext{{*settings_.editor, [key]() -> DocumentLayout* { return key->currentLayout(); }}, scroller_.get()});
  if (tapDelegate_) tapDelegate_->dispose();
  tapDelegate_ = bravaReaderLaunchLinkTapHandlerFactory(*context);
  context_ = std::move(context);
  // The assignment above destroys any older context, so the keyboard interactor must be pointed at
  // the new one before another key arrives.
  keys_.setContext(context_.get());
}

// The scaffold is built over a reference to the presenter, so the view goes first and the caller
// must run buildView afterwards.
void BravaReader::createLayoutPresenter() {
  dropTouchInteractor();
  mouseInteractor_.reset();
  scaffold_.reset();
  layoutKey_->layout_ = nullptr;
  if (presenter_) presenter_->dispose();
  std::shared_ptr<MutableDocument> document;
  for (const auto& [key, editable] : settings_.editor->context().entries()) {
    if (key == QLatin1String("document")) document = std::dynamic_pointer_cast<MutableDocument>(editable);
  }
  selectionStyler_ = std::make_shared<SingleColumnLayoutSelectionStyler>(document, context_->composer().selectionNotifier(),
                                                                         settings_.selectionStyles);
  std::vector<StylePhasePtr> phases{std::make_shared<SingleColumnStylesheetStyler>(settings_.stylesheet),
                                    std::make_shared<SingleColumnLayoutCustomComponentStyler>(), underlineStyler_,
                                    selectionStyler_};
  auto builders = settings_.componentBuilders;
  // Added after the caller's builders here and in buildView, so that presenter and scaffold get
  // the same list in the same order.
  builders.push_back(std::make_shared<UnknownComponentBuilder>());
  presenter_ = std::make_unique<SingleColumnLayoutPresenter>(std::move(builders), document, std::move(phases));
  ++presentersBuilt_;
  recomputeIfLayoutShouldShowCaret();
}

void BravaReader::buildView() {
  // Noted before the teardown, so a rebuild while the reader is in use can end with focus on it
  // again.
  const bool hadFocus = hasFocus();
  dropTouchInteractor();
  mouseInteractor_.reset();
  scaffold_.reset();
  // No caret: the selection leaders are the only layer.
  overlays_ = {std::make_shared<SelectionLeadersDocumentLayer>(context_->document(), context_->composer(), selectionLinks_)};
  auto builders = settings_.componentBuilders;
  builders.push_back(std::make_shared<UnknownComponentBuilder>());
  scaffold_ = std::make_unique<DocumentScaffold>(*presenter_, std::move(builders), std::vector<ContentLayerPtr>{}, overlays_,
                                                 &scrollController_, &autoScroll_, scroller_.get(), this);
  layoutKey_->layout_ = &scaffold_->layout();
  DocumentScrollable* view = scaffold_->scrollView();
  // Neither the view, its viewport nor its scrollbar may take focus, as the key handlers sit on
  // the reader itself.
  view->setFocusPolicy(Qt::NoFocus);
  view->viewport()->setFocusPolicy(Qt::NoFocus);
  view->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  view->overlayScrollbar()->setLook(scrollbarLookFor(settings_.platform.value_or(currentPlatform())));
  iosScope_->layout()->addWidget(view);
  ContentLayers* layers = &scaffold_->layers();
  DocumentPointerSettings s;
  s.requestFocus = [this] { setFocus(Qt::MouseFocusReason); };
  if (tapDelegate_) s.contentTapDelegates = {tapDelegate_};
  s.autoScroll = &autoScroll_;
  s.contentPress = [view, layers](const QPointF& point) { return layers->press(view->documentPointFromViewport(point)); };
  mouseInteractor_ = std::make_unique<ReadOnlyDocumentMouseInteractor>(std::move(s), *context_);
  mouseInteractor_->attachTo(view->viewport());
  keys_.setActions(settings_.keyboardActions ? *settings_.keyboardActions : bravaReaderDefaultKeyboardActions());
  buildTouchInteractor();
  if (hadFocus) setFocus();
}

// The static cast relies on placeTouchControls being the one place that sets the pointer, and with
// this type. The result is null before placement and after the overlay was deleted.
BravaReaderIosToolbarOverlayManager* BravaReader::iosToolbarOverlay() const {
  return static_cast<BravaReaderIosToolbarOverlayManager*>(iosToolbar_.data());
}

BravaReaderIosMagnifierOverlayManager* BravaReader::iosMagnifierOverlay() const {
  return static_cast<BravaReaderIosMagnifierOverlayManager*>(iosMagnifier_.data());
}

// May be called at any stage and more than once: deleting null and resetting an empty pointer do
// nothing, and a QPointer turns null when its object goes. The two leader links stay, for the next
// Android interactor to reuse.
void BravaReader::dropTouchInteractor() {
  delete iosToolbar_.data();
  delete iosMagnifier_.data();
  iosInteractor_.reset();
  iosLeaderBinder_.reset();
  leaderBinder_.reset();
  androidInteractor_.reset();
}

// The touch interactor over the viewport, beside the mouse one (mouse and
// touchpad events keep that), and the leaders its handles follow.
void BravaReader::buildTouchInteractor() {
  if (!scaffold_) return;
  DocumentScrollable* view = scaffold_->scrollView();
  // The iOS toolbar's focal point and the (empty) handles layer are there in every mode.
  iosLeaderBinder_ = std::make_unique<DocumentLeaderBinder>(*view);
  iosLeaderBinder_->bind(selectionLinks_.expandedSelectionBoundsLink, &BravaReaderIosControlsScope::rootOf(view).toolbarFocalPoint);
  if (settings_.gestureMode == DocumentGestureMode::iOS) {
    auto key = layoutKey_;
    ReaderIosTouchSettings s;
    s.editor = settings_.editor;
    s.document = &context_->document();
    s.getDocumentLayout = [key]() -> DocumentLayout* { return key->currentLayout(); };
    s.selection = &context_->composer().selectionNotifier();
    s.contentTapHandlers = {tapDelegate_};
    s.requestFocus = [this] { setFocus(Qt::OtherFocusReason); };
    s.view = view;
    s.controller = &BravaReaderIosControlsScope::rootOf(view);
    s.clock = settings_.gestureClock;
    iosInteractor_ = std::make_unique<BravaReaderIosDocumentTouchInteractor>(std::move(s));
    // While hidden, the reader may still be moved into another window, so placement waits for
    // showEvent.
    if (isVisible()) placeTouchControls();
    return;
  }
  if (settings_.gestureMode != DocumentGestureMode::android) return;
  auto key = layoutKey_;
  ReaderAndroidTouchSettings s;
  s.editor = settings_.editor;
  s.document = &context_->document();
  s.getDocumentLayout = [key]() -> DocumentLayout* { return key->currentLayout(); };
  s.selection = &context_->composer().selectionNotifier();
  s.selectionLinks = selectionLinks_;
  s.contentTapHandlers = {tapDelegate_};
  s.requestFocus = [this] { setFocus(Qt::OtherFocusReason); };
  s.hasFocus = [this] { return hasFocus(); };
  s.view = view;
  // A valid handle colour from the settings wins. Otherwise rgb() drops the alpha, so a selection
  // colour of #3399FF at alpha 64 gives fully opaque #3399FF handles; the fixed blue is used when
  // neither is valid.
  s.handleColor = settings_.handleColor.isValid() ? settings_.handleColor
                  : settings_.selectionStyles.selectionColor.isValid() ? QColor(settings_.selectionStyles.selectionColor.rgb())
                                                                       : QColor(0x21, 0x96, 0xF3);
  s.clock = settings_.gestureClock;
  s.haptics = settings_.haptics;
  androidInteractor_ = std::make_unique<ReadOnlyAndroidDocumentTouchInteractor>(std::move(s));
  if (!upstreamLeader_) {
    upstreamLeader_ = std::make_unique<LeaderLink>();
    downstreamLeader_ = std::make_unique<LeaderLink>();
  }
  leaderBinder_ = std::make_unique<DocumentLeaderBinder>(*view);
  leaderBinder_->bind(selectionLinks_.upstreamLink, upstreamLeader_.get());
  leaderBinder_->bind(selectionLinks_.downstreamLink, downstreamLeader_.get());
  if (isVisible()) placeTouchControls();
}

// Puts the touch controls into the reader's current window. It runs after an interactor is built
// and on each show, so controls may already be in place: in the same window they are kept, and
// after a move to another window new ones are made there.
void BravaReader::placeTouchControls() {
  if (iosInteractor_ && scaffold_) {
    QWidget* host = window();
    if (iosToolbar_ && iosToolbar_->parent() == host) return;
    delete iosToolbar_.data();
    delete iosMagnifier_.data();
    BravaReaderIosControlsController& controller = BravaReaderIosControlsScope::rootOf(&view());
    iosToolbar_ = new BravaReaderIosToolbarOverlayManager(
        controller, defaultIosReaderToolbarBuilder(context_->document(), context_->composer().selectionNotifier(), controller), host,
        settings_.gestureClock);
    iosMagnifier_ = new BravaReaderIosMagnifierOverlayManager(controller, host, documentMagnifierSource(view()), settings_.gestureClock);
    if (iosLeaderBinder_) iosLeaderBinder_->update();
    return;
  }
  if (!androidInteractor_ || !scaffold_) return;
  QWidget* host = window();
  AndroidDocumentTouchEditingControls* controls = androidInteractor_->controls();
  if (controls && controls->parent() == host) return;
  DocumentScrollable* view = scaffold_->scrollView();
  std::function<QWidget*(QWidget*)> toolbar;
  if (settings_.androidToolbarCopies) {
    MutableDocument* document = &context_->document();
    auto* selection = &context_->composer().selectionNotifier();
    GestureEditingController* controller = &androidInteractor_->editingController();
    // The builder keeps raw pointers into the context and the interactor, so neither may be
    // replaced while it can still run; teardown therefore drops the interactor before the context.
    toolbar = [document, selection, controller](QWidget* window) -> QWidget* {
      return new DefaultAndroidReaderToolbar(*document, *selection, *controller, window);
    };
  }
  androidInteractor_->attachControls(host, upstreamLeader_.get(), downstreamLeader_.get(), documentMagnifierSource(*view),
                                     std::move(toolbar));
  if (leaderBinder_) leaderBinder_->update();
}

void BravaReader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeTouchControls();
}

// Bad settings throw before anything changes. A new editor rebuilds context, presenter and view; a
// new stylesheet presenter and view; a new gesture mode just the touch side. With none of these,
// changed component builders or selection styles are stored until the next rebuild.
void BravaReader::setSettings(BravaReaderSettings next) {
  readerCheckSettings(next);
  // Compared before the move below overwrites the old settings, and by pointer: the same
  // stylesheet object counts as unchanged.
  const bool newEditor = next.editor != settings_.editor;
  const bool newStylesheet = next.stylesheet != settings_.stylesheet;
  const bool newMode = next.gestureMode != settings_.gestureMode;
  settings_ = std::move(next);
  // The reader follows its editor: taps, copy and drawing use the same document.
  if (newEditor) createReaderContext();
  if (newEditor || newStylesheet) createLayoutPresenter();
  if (newEditor || newStylesheet || !scaffold_) {
    buildView();
  } else if (newMode) {
    // The controllers stay; the interactor, the controls and the caret follow the mode.
    dropTouchInteractor();
    buildTouchInteractor();
    recomputeIfLayoutShouldShowCaret();
  }
  keys_.setActions(settings_.keyboardActions ? *settings_.keyboardActions : bravaReaderDefaultKeyboardActions());
  if (scaffold_) scaffold_->scrollView()->overlayScrollbar()->setLook(scrollbarLookFor(settings_.platform.value_or(currentPlatform())));
}

// True needs both focus and the mouse mode, so it is worked out again on focus changes, on a mode
// change and for each new styler.
void BravaReader::recomputeIfLayoutShouldShowCaret() {
  if (selectionStyler_) selectionStyler_->setShouldDocumentShowCaret(hasFocus() && gestureMode() == DocumentGestureMode::mouse);
}

bool BravaReader::hasPrimaryFocus() const { return QApplication::focusWidget() == this && hasFocus(); }

void BravaReader::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Modifier keys pressed or released while another widget had focus did not reach handleKey, so
  // the state is read from the keyboard afresh.
  setHeldKeyboardModifiers(QGuiApplication::queryKeyboardModifiers());
  recomputeIfLayoutShouldShowCaret();
  if (androidInteractor_) androidInteractor_->onFocusChange(true);
  emit focusChanged(true);
}

void BravaReader::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  recomputeIfLayoutShouldShowCaret();
  if (androidInteractor_) androidInteractor_->onFocusChange(false);
  emit focusChanged(false);
}

// Tests just the named modifiers, so extra ones don't matter: Ctrl+Alt+C is claimed like Ctrl+C.
// Home alone is refused while Shift+Home is claimed, and Ctrl+E needs Shift as well.
bool BravaReader::claimsKey(const QKeyEvent& event) const {
  const auto mods = event.modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return true;
    case Qt::Key_Home:
    case Qt::Key_End:
      return shift;
    case Qt::Key_A:
    case Qt::Key_C:
      return ctrl;
    case Qt::Key_E:
      return ctrl && shift;
    default:
      return false;
  }
}

bool BravaReader::event(QEvent* event) {
  // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key arrive
  // as an ordinary key press, so Ctrl+C reaches the focused reader even if the window binds the
  // same keys.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (hasPrimaryFocus() && claimsKey(*key)) {
      key->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

// Presses and releases both come here, as a release must clear its modifier from the held state.
// That state is set before the action runs. An unhandled key is left ignored, which lets Qt offer
// it to the parent widget.
void BravaReader::handleKey(QKeyEvent* event) {
  setHeldKeyboardModifiers(readerHeldAfter(*event));
  const KeyEventResult result = keys_.onKeyEventPressed(EditorKeyEvent::fromQt(*event));
  event->setAccepted(result == KeyEventResult::handled);
}

void BravaReader::keyPressEvent(QKeyEvent* event) { handleKey(event); }

void BravaReader::keyReleaseEvent(QKeyEvent* event) { handleKey(event); }

}  // namespace tellwick::editor

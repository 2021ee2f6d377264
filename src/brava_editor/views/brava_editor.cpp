/*
 * Runs the editor widget: it joins the document, the composer, the layout presenter, the scrolling
 * view, the pointer or touch controls and the input method, and rebuilds them when settings
 * change. Construction goes from the context to the presenter, the view, the focus policy and the
 * input method, since later parts use earlier ones. Teardown drops a view before the presenter and
 * scroller it reads. Keys pass from event, which claims them from shortcuts, through handleKey to
 * the key handler, and leftover text goes to the input method. setSettings compares old and new
 * settings to decide which parts to rebuild.
 */
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/overlay_scrollbar.h"
#include "brava_editor/views/composing_underline_layer.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/keyboard/qt_clipboard.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/document_mouse_interactor.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/ios/ios_touch_interactor.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace tellwick::editor {

namespace {

const QString kEditorLayoutKey = QStringLiteral("layout");

// Turns a missing composer into an exception, so callers get a reference and need no null test.
MutableDocumentComposer& editorComposerOf(Editor& editor) {
  auto* composer = editor.maybeComposer();
  if (!composer) {
    throw std::logic_error(
        "No DocumentComposer is available to BravaEditor. The Editor given to BravaEditor must contain a "
        "MutableDocumentComposer in the set of Editables.");
  }
  return *composer;
}

// Needs both the key "document" and the right type: an entry under that key that is not a
// MutableDocument is passed over and ends in the exception.
std::shared_ptr<MutableDocument> editorDocumentOf(Editor& editor) {
  for (const auto& [key, editable] : editor.context().entries()) {
    if (key == QLatin1String("document")) {
      if (auto document = std::dynamic_pointer_cast<MutableDocument>(editable)) return document;
    }
  }
  throw std::logic_error(
      "No Document is available to BravaEditor. The Editor given to BravaEditor must contain a MutableDocument in "
      "the set of Editables.");
}

// These four are dereferenced later without further tests, so the constructor and setSettings call
// this before they use any of them.
void editorCheckSettings(const BravaEditorSettings& settings) {
  if (!settings.editor || !settings.scrollController || !settings.documentLayoutKey || !settings.stylesheet) {
    throw std::logic_error("BravaEditor needs an editor, a scroll controller, a layout key and a stylesheet");
  }
}

// Only single UTF-16 units are tested against the control ranges; longer text passes. So "a" is
// printable, while the U+0001 that may come with Ctrl+A, and U+007F for Delete, are not. A
// character outside the basic plane has two units and passes.
bool editorIsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  if (text.size() == 1) {
    const ushort u = text.at(0).unicode();
    if (u <= 0x1F || (u >= 0x7F && u <= 0x9F)) return false;
  }
  return true;
}

}  // namespace

QString toString(DocumentGestureMode mode) {
  switch (mode) {
    case DocumentGestureMode::mouse:
      return QStringLiteral("DocumentGestureMode.mouse");
    case DocumentGestureMode::android:
      return QStringLiteral("DocumentGestureMode.android");
    case DocumentGestureMode::iOS:
      return QStringLiteral("DocumentGestureMode.iOS");
  }
  // Reached only for a value outside the enumeration; the switch has no default, so compilers can
  // warn about a mode added later.
  return {};
}

QString toString(TextInputSource source) {
  return source == TextInputSource::keyboard ? QStringLiteral("TextInputSource.keyboard")
                                             : QStringLiteral("TextInputSource.ime");
}

ContentLayerPtr CaretOverlayLayerBuilder::build(QWidget*, const BravaEditorContext& editContext) {
  auto caret = builder_.build(editContext.composer);
  // Keeps the newest caret layer reachable after the view has taken it; each build replaces the
  // one before.
  last_ = caret;
  return caret;
}

BravaEditor::BravaEditor(BravaEditorSettings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings)) {
  // Must come before the lines below, which dereference the editor.
  editorCheckSettings(settings_);
  // Both lookups throw when the editor's context lacks the object, which ends construction before
  // any part of the view exists.
  document_ = editorDocumentOf(*settings_.editor);
  composer_ = &editorComposerOf(*settings_.editor);
  // What the writer does here never takes the document down: a failed edit
  // is rolled back and the writer goes on (runGuarded).
  settings_.editor->setContainFailures(true);
  setFocusPolicy(Qt::StrongFocus);
  // Without this attribute Qt sends no input method events to the widget.
  setAttribute(Qt::WA_InputMethodEnabled);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // From here to rebuildIme the order matters: the presenter needs the composer, buildView needs
  // the context and the presenter, and the input method needs the context and looks for the view.
  registerLayoutEditable();
  createEditContext();
  createLayoutPresenter();
  buildView();
  makeFocusPolicy();
  rebuildIme();
  resize(900, 700);
}

BravaEditor::~BravaEditor() {
  // Comes first, while the context, the document and the composer are all still there to take the
  // text.
  commitComposition();
  dropTouchControls();
  // The listener captures this widget and the notifier belongs to the composer, which can outlive
  // it, so it must be removed.
  if (ime_) composer_->selectionNotifier().removeListener(imeSelectionListener_);
  ime_.reset();
  mouseInteractor_.reset();
  disposeContentTapDelegates();
  unregisterLayoutEditable();
  policy_.reset();
  // The scaffold was built on references to the presenter and the scroller, so it goes before
  // both.
  scaffold_.reset();
  overlays_.clear();
  if (presenter_) presenter_->dispose();
  presenter_.reset();
  if (scroller_) scroller_->dispose();
}

// The policy is given the document and the selection notifier of one editor, so a new editor needs
// a new policy. The view and the context are reached through this widget at each call and may be
// rebuilt underneath it.
void BravaEditor::makeFocusPolicy() {
  // Never cleared on focus loss; "not laid out yet" waits for the view's first layout.
  policy_ = std::make_unique<EditorSelectionAndFocusPolicy>(
      [this] { return hasFocus(); }, *settings_.editor, *document_, composer_->selectionNotifier(),
      [this] { return scaffold_ && layout().hasLayout(); }, [this] { return editContext_->documentLayout(); }, false,
      [this](std::function<void()> retry) { afterLayout_.push_back(std::move(retry)); });
}

void BravaEditor::registerLayoutEditable() {
  // Asked at every use, never kept: the layout is rebuilt with the view.
  auto key = settings_.documentLayoutKey;
  // The closure holds the key itself. A changed key therefore needs a new registration, which
  // setSettings makes.
  layoutEditable_ = std::make_shared<DocumentLayoutEditable>([key] { return key->currentLayout(); });
  // Remembered separately because setSettings has already replaced settings_.editor by the time
  // the old registration is removed.
  layoutEditableOwner_ = settings_.editor;
  layoutEditableOwner_->context().put(kEditorLayoutKey, layoutEditable_);
}

void BravaEditor::unregisterLayoutEditable() {
  if (layoutEditableOwner_) layoutEditableOwner_->context().remove(kEditorLayoutKey, layoutEditable_.get());
  layoutEditableOwner_ = nullptr;
}

// Can be called again when the view is already gone, as happens when a context and a presenter are
// created in a row. Whoever calls it has to see to it that buildView follows.
void BravaEditor::dropView() {
  dropTouchControls();
  mouseInteractor_.reset();
  scaffold_.reset();
  // The key holds a plain pointer into the scaffold just destroyed, which would otherwise dangle.
  settings_.documentLayoutKey->layout_ = nullptr;
}

void BravaEditor::createEditContext() {
  // The old view uses the old scroller until it goes.
  dropView();
  if (scroller_) scroller_->dispose();
  scroller_ = std::make_unique<DocumentScroller>();
  // Scrolling moves the caret on screen without changing the selection, so the input method has to
  // hear of it here.
  scroller_->addScrollChangeListener(QStringLiteral("editor"), [this] {
    if (ime_) ime_->reportGeometry();
    emit scrollChanged();
  });
  auto key = settings_.documentLayoutKey;
  // Asks the key on each call, because the layout object changes with every rebuild of the view.
  CommonEditorOperations::LayoutResolver resolver = [key] { return key->currentLayout(); };
  auto ops = std::make_unique<CommonEditorOperations>(*document_, *settings_.editor, *composer_, resolver,
                                                      std::make_shared<QtEditorClipboard>(settings_.clipboardFormat));
  editContext_ = std::make_unique<BravaEditorContext>(
      BravaEditorContext{*settings_.editor, *document_, resolver, *composer_, scroller_.get(), *ops});
  // Moving the unique_ptr leaves the operations object at its address, so what the context was
  // given above still names the object now owned here.
  commonOps_ = std::move(ops);
  // The assignment above destroyed the previous context, so the handler must get the new address
  // before the next key.
  keyHandler_.setEditContext(editContext_.get());
  makeContentTapDelegates();
}

// Leaves the editor without a view, so buildView has to run afterwards. The constructor and
// setSettings both do that.
void BravaEditor::createLayoutPresenter() {
  if (presenter_) presenter_->dispose();
  selectionStyler_ = std::make_shared<SingleColumnLayoutSelectionStyler>(document_, composer_->selectionNotifier(),
                                                                         settings_.selectionStyles);
  // The order is the order of styling: stylesheet, custom components, underlines, then the
  // creator's phases. The selection phase is added last and so works on the output of all the
  // others.
  std::vector<StylePhasePtr> phases{std::make_shared<SingleColumnStylesheetStyler>(settings_.stylesheet),
                                    std::make_shared<SingleColumnLayoutCustomComponentStyler>(), underlineStyler_};
  for (const auto& phase : settings_.customStylePhases) phases.push_back(phase);
  phases.push_back(selectionStyler_);
  auto builders = settings_.componentBuilders;
  // Placed last so that it takes only nodes that every other builder has declined.
  builders.push_back(std::make_shared<UnknownComponentBuilder>());
  // The old view reads the old presenter until it goes.
  dropView();
  presenter_ = std::make_unique<SingleColumnLayoutPresenter>(std::move(builders), document_, std::move(phases));
  ++presentersBuilt_;
  // The selection styler is new and has not been told about focus or gesture mode yet.
  recomputeIfLayoutShouldShowCaret();
}

// Makes the whole view anew from the current context and presenter, both of which must exist.
// Layers are built against the context, so they are made again each time too.
void BravaEditor::buildView() {
  // Read before anything is torn down, so that focus can be given back at the end.
  const bool hadFocus = hasFocus();
  dropView();
  // The leaders first, below every layer of the creator; only touch controls
  // follow them, so with the mouse a selection change measures none.
  overlays_ = {std::make_shared<SelectionLeadersDocumentLayer>(*document_, *composer_, selectionLinks_,
                                                               settings_.gestureMode != DocumentGestureMode::mouse)};
  if (settings_.gestureMode == DocumentGestureMode::iOS) {
    // The toolbar's anchor over the selection and the (empty) handles layer come first.
    if (!iosController_) iosController_ = std::make_unique<BravaEditorIosControlsController>();
    iosToolbarLink_ = std::make_shared<SelectionLayerLinks::Link>();
    // Inserted at the front, so in iOS mode the list runs: toolbar anchor, empty box, leaders, the
    // creator's layers, floating cursor.
    overlays_.insert(overlays_.begin(), {std::make_shared<IosToolbarFocalPointDocumentLayer>(composer_->selectionNotifier(), iosToolbarLink_),
                                         std::make_shared<EmptyBox>()});
  }
  for (const auto& builder : settings_.overlayLayerBuilders) overlays_.push_back(builder->build(this, *editContext_));
  if (settings_.gestureMode == DocumentGestureMode::iOS) {
    overlays_.push_back(std::make_shared<FloatingCursorLayer>(iosController_->floatingCursorController));
  }
  // The input method's open composition, underlined in the text.
  if (settings_.inputSource == TextInputSource::ime) overlays_.push_back(std::make_shared<ComposingUnderlineLayer>(*composer_));
  std::vector<ContentLayerPtr> underlays;
  for (const auto& builder : settings_.underlayLayerBuilders) underlays.push_back(builder->build(this, *editContext_));
  auto builders = settings_.componentBuilders;
  // The same list as in createLayoutPresenter, so a node that gets the fallback view model also
  // finds a fallback builder here.
  builders.push_back(std::make_shared<UnknownComponentBuilder>());
  scaffold_ = std::make_unique<DocumentScaffold>(*presenter_, std::move(builders), std::move(underlays), overlays_,
                                                 settings_.scrollController, &autoScroll_, scroller_.get(), this);
  settings_.documentLayoutKey->layout_ = &scaffold_->layout();
  // Reads the selection at each call, so the answer follows the caret. Without a selection the
  // list is empty; for a caret both ends lie in the same node and its id appears twice.
  scaffold_->layout().keepShaped = [this]() -> std::vector<QString> {
    if (!composer_) return {};
    const auto& selection = composer_->selection();
    if (!selection) return {};
    return {selection->base().nodeId(), selection->extent().nodeId()};
  };
  auto* view = scaffold_->scrollView();
  // Clicks and keys go to the editor itself.
  view->setFocusPolicy(Qt::NoFocus);
  view->viewport()->setFocusPolicy(Qt::NoFocus);
  view->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  // eventFilter depends on both: the viewport reports mouse presses, the scroll view its resizes.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  view->overlayScrollbar()->setLook(scrollbarLookFor(settings_.platform.value_or(currentPlatform())));
  // Qualified because the editor's own layout() returns the document layout and hides the one from
  // QWidget.
  QWidget::layout()->addWidget(view);
  buildMouseInteractor();
  buildTouchControls();
  // The default actions depend on the input source, which may be what caused this rebuild.
  keyHandler_.setActions(keyboardActions());
  if (hadFocus) setFocus();
}

// A list given in the settings replaces the defaults completely; nothing is merged.
std::vector<KeyboardAction> BravaEditor::keyboardActions() const {
  if (settings_.keyboardActions) return *settings_.keyboardActions;
  return settings_.inputSource == TextInputSource::ime ? defaultImeKeyboardActions() : defaultKeyboardActions();
}

void BravaEditor::commitComposition() {
  if (ime_) ime_->commitComposition();
}

// Brings the interactor in line with the settings and the current context. It can be called at any
// time: an interactor that still fits is kept and only configured again.
void BravaEditor::rebuildIme() {
  const bool wanted = settings_.inputSource == TextInputSource::ime;
  // An interactor built on an earlier context is dropped even if the input method is still wanted,
  // since createEditContext has replaced what it works on.
  if (ime_ && (!wanted || imeContext_ != editContext_.get())) {
    // What is being composed is kept before the interactor goes.
    ime_->commitComposition();
    composer_->selectionNotifier().removeListener(imeSelectionListener_);
    ime_.reset();
    imeContext_ = nullptr;
  }
  if (!wanted) {
    setInputMethodHints(Qt::ImhNone);
    // With no interactor the covered height counts as 0, so space kept free for a keyboard is
    // released.
    applyViewInsets();
    return;
  }
  if (!ime_) {
    ime_ = std::make_unique<BravaEditorImeInteractor>(this, *editContext_, imeGeometry(), &softwareKeyboard_,
                                                      settings_.imePolicies, settings_.imeConfiguration);
    imeContext_ = editContext_.get();
    imeSelectionListener_ = composer_->selectionNotifier().addListener([this] {
      if (ime_) ime_->reportGeometry();
    });
    imeInsetsListener_ = ime_->viewInsets().addListener([this] { applyViewInsets(); });
    // The interactor was made after the widget got focus and missed that event, so it is told now.
    if (hasFocus()) ime_->onFocusChange(true, hasPrimaryFocus());
  }
  ime_->setConfiguration(settings_.imeConfiguration);
  // The iOS controls' floating cursor takes the platform's reports; no scope: none.
  BravaEditorIosControlsController* ios = scaffold_ ? BravaEditorIosControlsScope::maybeRootOf(scaffold_->scrollView()) : nullptr;
  // Null is passed on purpose when no iOS scope is found, so that a controller from an earlier
  // view does not stay connected.
  ime_->client().setFloatingCursorController(ios ? &ios->floatingCursorController : nullptr);
  setInputMethodHints(Qt::ImhMultiLine);
  applyViewInsets();
}

// Works out how much of the view the keyboard covers. In a window 800 high with a bottom inset of
// 300 the keyboard starts at 500; a view ending at 780 has 280 covered, and one ending at 450
// gives a negative number, which becomes 0.
void BravaEditor::applyViewInsets() {
  if (!scaffold_) return;
  DocumentScrollable* view = scaffold_->scrollView();
  const double bottom = ime_ ? ime_->viewInsets().value().bottom() : 0;
  int covered = 0;
  if (bottom > 0) {
    const QWidget* host = window();
    const double keyboardTop = host->height() - bottom;
    // The inset is measured from the bottom of the window, so the view's lower edge is brought
    // into window coordinates before the two are compared.
    const double viewBottom = view->mapTo(host, QPoint(0, view->height())).y();
    // Rounded up so that a partly covered pixel counts as covered, and limited to the view's own
    // height.
    covered = std::clamp(static_cast<int>(std::ceil(viewBottom - keyboardTop)), 0, view->height());
  }
  // Compared before the new inset is stored. Only growth scrolls to the caret; a shrinking or
  // unchanged keyboard leaves the scroll position alone.
  const bool grew = covered > view->bottomInset();
  view->setBottomInset(covered);
  // The caret stays in sight above the keyboard that rose over it.
  if (grew) ensureExtentVisible();
}

// Waits for the next frame, so changes made in the current step can reach the layout before the
// caret is measured.
void BravaEditor::revealSelection() {
  Frames::onNextFrame(this, [this] { ensureExtentVisible(); });
}

// Lays out the region around a position before reporting its rectangle, as laying out content
// above can move it. None means there is no layout, or no place for the position in it.
std::optional<QRectF> BravaEditor::rectLaidOutForAim(const DocumentPosition& at) {
  if (!scaffold_ || !scaffold_->layout().hasLayout()) return std::nullopt;
  DocumentScrollable* view = scaffold_->scrollView();
  SingleColumnDocumentLayout& layout = scaffold_->layout();
  std::optional<QRectF> rect;
  try {
    rect = layout.getRectForPosition(at);
    // Another round covers a position moved up by the one before.
    const ScrollPosition* position = view->scrollPosition();
    const double height = view->viewport()->height();
    // At most three rounds, and usually fewer: the loop ends as soon as a round leaves the top
    // edge where it was.
    for (int round = 0; rect && round < 3; ++round) {
      const double top = view->documentPointFromViewport(QPointF(0, 0)).y();
      // The distance a running scroll still has to go, negative when it moves up, and 0 without a
      // scroll position.
      const double ahead = position ? position->destinationPixels() - position->shownPixels() : 0;
      // Covers what is visible now, what will be visible when the scroll ends, and one view height
      // around the target. With top 1000, height 600, 400 still to go and a target from 3000 to
      // 3020, it lays out from 1000 to 3620.
      layout.layoutBetween(std::min({top, top + ahead, rect->top() - height}),
                           std::max({top + height, top + ahead + height, rect->bottom() + height}), at.nodeId());
      const std::optional<QRectF> measured = layout.getRectForPosition(at);
      // A position that can no longer be measured counts as not moved, so the loop stops and none
      // is returned.
      const bool moved = measured && measured->top() != rect->top();
      rect = measured;
      if (!moved) break;
    }
  } catch (const std::exception&) {
    return std::nullopt;  // a position the layout does not hold (yet) has nowhere to scroll to
  }
  return rect;
}

// Does nothing without a view, a selection or a first layout, so callers need not check for these.
void BravaEditor::ensureExtentVisible() {
  const auto& selection = composer_->selection();
  if (!scaffold_ || !selection || !scaffold_->layout().hasLayout()) return;
  DocumentScrollable* view = scaffold_->scrollView();
  const std::optional<QRectF> caret = rectLaidOutForAim(selection->extent());
  if (!caret) return;
  // The rectangle goes from document to viewport to screen coordinates, the form in which the
  // auto-scroller expects it.
  const QPointF topLeft = view->viewport()->mapToGlobal(view->viewportPointFromDocument(caret->topLeft()));
  autoScroll_.ensureGlobalRectIsVisible(QRectF(topLeft, caret->size()));
}

// Returns functions, not numbers. Each reads the view and the selection when it is called, so the
// geometry stays usable after the view is rebuilt.
DocumentImeInputClient::Geometry BravaEditor::imeGeometry() {
  DocumentImeInputClient::Geometry geometry;
  const auto toView = [this](const DocumentPosition& position) -> std::optional<QRectF> {
    // Before its first layout the view has no geometry to give.
    if (!scaffold_ || !scaffold_->layout().hasLayout()) return std::nullopt;
    std::optional<QRectF> rect;
    try {
      rect = scaffold_->layout().getRectForPosition(position);
    } catch (const std::exception&) {
      // A position the layout cannot resolve is reported as having no rectangle, so a query from
      // the input method does not throw.
      return std::nullopt;
    }
    if (!rect) return std::nullopt;
    const QPointF topLeft = view().viewportPointFromDocument(rect->topLeft());
    // Qt drops a rectangle without width or height: a caret is one unit wide.
    const QSizeF size(std::max(rect->width(), 1.0), std::max(rect->height(), 1.0));
    // This mapTo call takes whole pixels, so the point is rounded for it and the remainder added
    // back. A point at (10.4, 20.6) is mapped as (10, 21), and (0.4, -0.4) restores the fraction.
    return QRectF(view().viewport()->mapTo(this, topLeft.toPoint()) + (topLeft - topLeft.toPoint()), size);
  };
  // The caret is the moving end of the selection and the anchor its fixed end; for a collapsed
  // selection both give the same place.
  geometry.caretRect = [this, toView]() -> std::optional<QRectF> {
    const auto& selection = composer_->selection();
    return selection ? toView(selection->extent()) : std::nullopt;
  };
  geometry.anchorRect = [this, toView]() -> std::optional<QRectF> {
    const auto& selection = composer_->selection();
    return selection ? toView(selection->base()) : std::nullopt;
  };
  geometry.clipRect = [this]() -> QRectF {
    // Before there is a view the whole widget serves as the clip area.
    if (!scaffold_) return QRectF(rect());
    QWidget* viewport = view().viewport();
    return QRectF(QRect(viewport->mapTo(this, QPoint(0, 0)), viewport->size()));
  };
  geometry.font = [this] { return font(); };
  return geometry;
}

void BravaEditor::setSettings(BravaEditorSettings next) {
  // Runs before anything changes, so unusable settings throw while the editor still works with the
  // old ones.
  editorCheckSettings(next);
  // Text typed while the view is rebuilt is never lost.
  commitComposition();
  const bool newEditor = next.editor != settings_.editor;
  // Called only for its exception: a new editor without a composer is turned away here, before the
  // old settings are replaced.
  if (newEditor && !next.editor->maybeComposer()) editorComposerOf(*next.editor);
  // Compared by identity: an equal stylesheet in another object still leads to a new presenter.
  const bool newStylesheet = next.stylesheet != settings_.stylesheet;
  const bool newStyles = !(next.selectionStyles == settings_.selectionStyles);
  const bool newLayers = next.inputSource != settings_.inputSource || next.gestureMode != settings_.gestureMode ||
                         next.overlayLayerBuilders != settings_.overlayLayerBuilders ||
                         next.underlayLayerBuilders != settings_.underlayLayerBuilders;
  const bool newScrollController = next.scrollController != settings_.scrollController;
  const bool newKey = next.documentLayoutKey != settings_.documentLayoutKey;
  // Must happen while settings_ still holds the old key, since dropView clears the layout pointer
  // of the key it finds there.
  if (newKey) dropView();
  settings_ = std::move(next);
  if (newEditor) {
    // Uses the remembered owner, because settings_ already names the new editor.
    unregisterLayoutEditable();
    document_ = editorDocumentOf(*settings_.editor);
    composer_ = &editorComposerOf(*settings_.editor);
    settings_.editor->setContainFailures(true);
    registerLayoutEditable();
    // From here the steps follow the constructor's order. The new presenter reads the selection
    // styles from the settings, so they need no update of their own in this branch.
    createEditContext();
    createLayoutPresenter();
    makeFocusPolicy();
  } else {
    // New selection styles alone are handed to the existing styler, and neither the presenter nor
    // the view is rebuilt for them.
    if (newStyles) selectionStyler_->setSelectionStyles(settings_.selectionStyles);
    if (newStylesheet) createLayoutPresenter();
  }
  // The registered editable captured the old key. With a new editor the registration above has
  // already used the new one.
  if (newKey && !newEditor) registerLayoutEditable();
  // The layers and the view follow a new presenter, context, key, builders or scroll controller.
  if (newEditor || newStylesheet || newLayers || newScrollController || newKey || !scaffold_) buildView();
  // Set even without a rebuild, since the actions may be the only thing that changed. The same
  // goes for the scrollbar's look below.
  keyHandler_.setActions(keyboardActions());
  if (scaffold_) scaffold_->scrollView()->overlayScrollbar()->setLook(scrollbarLookFor(settings_.platform.value_or(currentPlatform())));
  recomputeIfLayoutShouldShowCaret();
  // Last, because it compares its context with the current one and looks up the iOS scope in the
  // finished view.
  rebuildIme();
}

void BravaEditor::recomputeIfLayoutShouldShowCaret() {
  // Needs both focus and mouse mode, so this is called again whenever either may have changed, or
  // when the styler is new.
  if (selectionStyler_) selectionStyler_->setShouldDocumentShowCaret(hasFocus() && gestureMode() == DocumentGestureMode::mouse);
}

// Stricter than hasFocus alone, which also answers for a focus proxy; here the application's focus
// widget must be this very object.
bool BravaEditor::hasPrimaryFocus() const { return QApplication::focusWidget() == this && hasFocus(); }

// The signal goes out last, so listeners find the caret, the input method and the selection policy
// already up to date.
void BravaEditor::onFocusChange() {
  recomputeIfLayoutShouldShowCaret();
  if (ime_) ime_->onFocusChange(hasFocus(), hasPrimaryFocus());
  if (policy_) policy_->onFocusChange();
  emit focusChanged(hasFocus());
}

void BravaEditor::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Modifiers can be pressed or released while another widget has the keyboard, so their real
  // state is asked for on return.
  setHeldKeyboardModifiers(QGuiApplication::queryKeyboardModifiers());
  onFocusChange();
}

void BravaEditor::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  onFocusChange();
}

void BravaEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeTouchOverlay();
  // Only the first showing may take focus; later ones still place the touch controls above.
  if (shownOnce_) return;
  shownOnce_ = true;
  // Autofocus, unless another widget of the window has focus already.
  if (settings_.autofocus) {
    // Delayed to the next turn of the event loop so that other widgets of the window can claim
    // focus first. The timer is tied to this widget and does not fire once it is destroyed.
    QTimer::singleShot(0, this, [this] {
      auto* current = window()->focusWidget();
      if (!current || current == this) setFocus(Qt::OtherFocusReason);
    });
  }
}

void BravaEditor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The controls stand on the window, which stays: they go with the view.
  if (!event->spontaneous()) hideTouchControls();
}

void BravaEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Where the view ends against a keyboard that stays.
  if (ime_) applyViewInsets();
}

// Only watches: it takes no event itself and passes the decision to the base class.
bool BravaEditor::eventFilter(QObject* watched, QEvent* event) {
  if (ime_ && scaffold_) {
    // A click while composing: the composition is committed before the caret moves.
    if (watched == scaffold_->scrollView()->viewport() && event->type() == QEvent::MouseButtonPress) commitComposition();
    // A resize can move the caret on screen without any scrolling or selection change.
    if (watched == scaffold_->scrollView() && event->type() == QEvent::Resize) ime_->reportGeometry();
  }
  if (scaffold_ && watched == scaffold_->scrollView() && event->type() == QEvent::Resize && !afterLayout_.empty()) {
    // The view lays out at its new size; the waiting focus check follows.
    QTimer::singleShot(0, this, [this] {
      // The list is taken over before the calls, so a callback that asks to wait again goes into a
      // fresh list and not into the one being walked. Several resizes may queue several timers;
      // the later ones find nothing to do.
      auto waiting = std::move(afterLayout_);
      afterLayout_.clear();
      for (auto& callback : waiting) callback();
    });
  }
  return QWidget::eventFilter(watched, event);
}

bool BravaEditor::focusNextPrevChild(bool) {
  // Tab and Shift+Tab are the editor's keys, never a focus move.
  return false;
}

// Tells which keys the editor wants before a shortcut of the window may take them. It changes
// nothing and gives no promise that the key handler will act on the key.
bool BravaEditor::claimsKey(const QKeyEvent& event) const {
  // Keys of the number pad carry an extra flag, dropped here so that they are treated like the
  // others.
  const auto mods = event.modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool alt = mods.testFlag(Qt::AltModifier);
  const bool meta = mods.testFlag(Qt::MetaModifier);
  const int key = event.key();
  // Ctrl with Alt is let through because AltGr is reported that way on some systems: Ctrl+Alt+Q
  // producing "@" is text. Ctrl or Meta alone is not.
  if (editorIsPrintable(event.text()) && ((!ctrl && !meta) || (ctrl && alt && !meta))) return true;
  // Ctrl and Shift are allowed here, so moving by word or extending a selection also belongs to
  // the editor.
  if (!alt && !meta) {
    switch (key) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
        return true;
      default:
        break;
    }
  }
  // Shift is not checked, so Ctrl+Shift+Z is claimed as well as Ctrl+Z. Other Ctrl letters stay
  // free for the application's shortcuts.
  if (ctrl && !alt && !meta) {
    switch (key) {
      case Qt::Key_A:
      case Qt::Key_B:
      case Qt::Key_C:
      case Qt::Key_E:
      case Qt::Key_I:
      case Qt::Key_V:
      case Qt::Key_X:
      case Qt::Key_Z:
        return true;
      default:
        break;
    }
  }
  if (key == Qt::Key_Escape) {
    const auto& selection = composer_->selection();
    // Escape is claimed only while a range is selected; with a bare caret or no selection it stays
    // available to the window.
    return selection && !selection->isCollapsed();
  }
  return false;
}

namespace {

// The input method hears once per event of all it changed, at the event's end.
class ImeUpdateBatch {
 public:
  // Takes the owning pointer by reference, so that the destructor sees whether the interactor was
  // replaced in the meantime. Without an interactor the whole object does nothing.
  explicit ImeUpdateBatch(const std::unique_ptr<BravaEditorImeInteractor>& ime)
      : ime_(ime), client_(ime ? &ime->client() : nullptr) {
    if (client_) client_->beginUpdateBatch();
  }
  ~ImeUpdateBatch() {
    // A view rebuilt inside the event has another client, which began no batch.
    if (client_ && ime_ && &ime_->client() == client_) client_->endUpdateBatch();
  }
  // A copy would end the same batch a second time.
  ImeUpdateBatch(const ImeUpdateBatch&) = delete;
  ImeUpdateBatch& operator=(const ImeUpdateBatch&) = delete;

 private:
  const std::unique_ptr<BravaEditorImeInteractor>& ime_;
  // The client that began the batch. If the interactor was replaced, this address is only compared
  // and not followed.
  DocumentImeInputClient* client_;
};

}  // namespace

bool BravaEditor::event(QEvent* event) {
  // Qt asks with this event before it triggers a shortcut; accepting it makes the key arrive as an
  // ordinary key press instead.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // All three must hold, so an editor without primary focus leaves shortcuts alone.
    if (keyHandler_.installsKeyCallback() && hasPrimaryFocus() && claimsKey(*key)) {
      key->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

// Handles presses and releases alike: it updates the held modifiers, commits a composition, offers
// the key to the handler, and last inserts leftover text.
void BravaEditor::handleKey(QKeyEvent* event) {
  // Declared first, so it ends after everything below, on the early return too.
  const ImeUpdateBatch batch(ime_);
  // Qt reports a modifier key's own event with the modifiers from before
  // it; the held state is the one after it.
  auto held = event->modifiers() & ~Qt::KeypadModifier;
  Qt::KeyboardModifier own = Qt::NoModifier;
  switch (event->key()) {
    case Qt::Key_Control:
      own = Qt::ControlModifier;
      break;
    case Qt::Key_Shift:
      own = Qt::ShiftModifier;
      break;
    case Qt::Key_Alt:
      own = Qt::AltModifier;
      break;
    case Qt::Key_Meta:
      own = Qt::MetaModifier;
      break;
    default:
      break;
  }
  // A press sets the key's own flag and a release clears it. Releasing Shift while Ctrl stays down
  // leaves just Ctrl.
  if (own != Qt::NoModifier) held.setFlag(own, event->type() == QEvent::KeyPress);
  setHeldKeyboardModifiers(held);
  // A key that reaches the editor while composing is not the input method's: it commits first.
  if (ime_ && own == Qt::NoModifier && event->type() == QEvent::KeyPress) commitComposition();
  if (!keyHandler_.installsKeyCallback()) {
    // Ignored, so Qt offers the event to the parent widget.
    event->ignore();
    return;
  }
  // A key that fails is taken: it changed nothing, and nothing else should act on it.
  auto result = KeyEventResult::handled;
  // When the handler throws, the assignment inside never happens and the initial value, handled,
  // stands. The same applies to text: a failed key is not inserted afterwards.
  settings_.editor->runGuarded(QStringLiteral("key event"), [&] {
    result = keyHandler_.onKeyPressed(hasPrimaryFocus(), EditorKeyEvent::fromQt(*event));
  });
  // With the input method as the source and none composing, a letter the chain
  // left goes in as a commit, as Qt's own text widgets do.
  if (ime_ && result != KeyEventResult::handled && event->type() == QEvent::KeyPress && hasPrimaryFocus() &&
      editorIsPrintable(event->text()) && !held.testFlag(Qt::MetaModifier) &&
      (!held.testFlag(Qt::ControlModifier) || held.testFlag(Qt::AltModifier))) {
    // Reached for printable text only, under the same modifier rule as in claimsKey: Ctrl is
    // accepted only together with Alt, and Meta not at all. The key counts as handled only if the
    // commit reports success.
    settings_.editor->runGuarded(QStringLiteral("key text"), [&] {
      if (ime_->commitKeyText(event->text())) result = KeyEventResult::handled;
    });
  }
  // An event left unaccepted goes on to the parent widget, so keys the editor has no use for still
  // work there.
  event->setAccepted(result == KeyEventResult::handled);
}

void BravaEditor::keyPressEvent(QKeyEvent* event) { handleKey(event); }

void BravaEditor::keyReleaseEvent(QKeyEvent* event) { handleKey(event); }

QVariant BravaEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The interactor answers from its own view of the document; without one, QWidget's defaults
  // apply.
  if (ime_) return ime_->inputMethodQuery(query);
  return QWidget::inputMethodQuery(query);
}

void BravaEditor::inputMethodEvent(QInputMethodEvent* event) {
  if (ime_) {
    // One event can carry a commit and a new pre-edit text; the batch lets the platform hear of
    // the combined result once.
    const ImeUpdateBatch batch(ime_);
    settings_.editor->runGuarded(QStringLiteral("input method event"), [&] { ime_->inputMethodEvent(*event); });
    event->accept();
    return;
  }
  // The keyboard source: dead keys, compose and some layouts arrive as a commit; no pre-edit is shown.
  if (!event->commitString().isEmpty() && composer_->selection()) {
    settings_.editor->runGuarded(QStringLiteral("input method event"),
                                 [&] { commonOps_->insertCharacter(event->commitString()); });
  }
  event->accept();
}

}  // namespace tellwick::editor

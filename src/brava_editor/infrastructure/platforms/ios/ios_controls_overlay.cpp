/*
 * Ties the shared state of the iOS controls to the document and the window. Gesture events reach
 * EditorFloatingCursor through FloatingCursorController; it works out a focal point, publishes
 * rectangles back into that controller and then asks the editor for a collapsed selection, while
 * FloatingCursorLayer repaints when the document rectangle changes. The toolbar layer writes the
 * selection's rectangle into a shared link, and the two managers tie the toolbar and magnifier
 * widgets to the controller's flags. Listeners are removed in destructors, so the notifiers must
 * outlive the objects that listen to them.
 */
#include "brava_editor/infrastructure/platforms/ios/ios_controls_overlay.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/views/document_scrollable.h"
#include "platform/log/logger.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <cmath>

namespace tellwick::editor {

namespace {

const Logger& floatingCursorLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ime.floatingCursor"));
  return log;
}

void cursorFiner(const QString& line) {
  if (floatingCursorLog().isLoggable(Level::FINER)) floatingCursorLog().finer(line);
}

QString cursorPointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

}  // namespace

IosToolbarFocalPointDocumentLayer::IosToolbarFocalPointDocumentLayer(PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                                                     std::shared_ptr<SelectionLayerLinks::Link> toolbarFocalPoint)
    : selection_(selection), link_(std::move(toolbarFocalPoint)) {
  // Starts from the current value, so that a notification which leaves the selection as it is asks
  // for no new layout.
  lastSelection_ = selection_.value();
  listener_ = selection_.addListener([this] {
    const std::optional<DocumentSelection> now = selection_.value();
    if (now == lastSelection_) return;
    lastSelection_ = now;
    needsLayout();
  });
}

IosToolbarFocalPointDocumentLayer::~IosToolbarFocalPointDocumentLayer() { selection_.removeListener(listener_); }

// The base pass runs first and its result then goes into the link, which is how other holders of
// the same link learn where the selection stands.
void IosToolbarFocalPointDocumentLayer::computeLayout(const DocumentLayout* layout, const QSizeF& size) {
  DocumentLayoutStatefulLayer::computeLayout(layout, size);
  link_->leader = layoutData();
}

std::optional<QRectF> IosToolbarFocalPointDocumentLayer::computeLayoutDataWithDocumentLayout(const DocumentLayout& layout) const {
  const std::optional<DocumentSelection> selection = selection_.value();
  // A selection can still name a node that the layout has no component for. The layer then has no
  // rectangle, rather than asking the layout to measure a missing node.
  if (!selection || !layout.getComponentByNodeId(selection->extent().nodeId())) return std::nullopt;
  return layout.getRectForSelection(selection->base(), selection->extent());
}

FloatingCursorLayer::FloatingCursorLayer(FloatingCursorController& controller) : controller_(controller) {
  listener_ = controller_.rectInDocument.addListener([this] {
    const std::optional<QRectF> now = controller_.rectInDocument.value();
    // The old place is repainted as well as the new one, so the line leaves no trail. The notifier
    // already holds the new value here, which is why the old one is kept in drawn_. When the value
    // is null, only the erasing repaint runs.
    if (drawn_) repaint(drawn_->adjusted(-1, -1, 1, 1));
    if (now) repaint(now->adjusted(-1, -1, 1, 1));
    drawn_ = now;
  });
}

FloatingCursorLayer::~FloatingCursorLayer() { controller_.rectInDocument.removeListener(listener_); }

void FloatingCursorLayer::paint(QPainter& painter, const QRectF&) const {
  const std::optional<QRectF>& rect = controller_.rectInDocument.value();
  if (!rect) return;
  // Saving and restoring keeps the opacity from leaking into whatever the same painter draws next.
  painter.save();
  painter.setOpacity(kOpacity);
  painter.fillRect(*rect, color());
  painter.restore();
}

// The controller in the settings must not be null, since cursor_ is bound through it in the
// initializer list. That works only while settings_ is declared before cursor_. The editor,
// selection, view and scroll signal may be null and are tested where they are used.
EditorFloatingCursor::EditorFloatingCursor(EditorFloatingCursorSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), cursor_(settings_.controller->floatingCursorController) {
  listener_ = cursor_.addListener({[this] { onStart(); }, [this](const std::optional<QPointF>& d) { onMove(d); }, [this] { onStop(); }});
  if (settings_.scrollChangeSignal) scrollListener_ = settings_.scrollChangeSignal->addListener([this] { onScrollChange(); });
}

EditorFloatingCursor::~EditorFloatingCursor() {
  cursor_.removeListener(listener_);
  if (settings_.scrollChangeSignal) settings_.scrollChangeSignal->removeListener(scrollListener_);
}

DocumentLayout* EditorFloatingCursor::layout() const { return settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr; }

// The view's own mapping keeps the fractions a round trip through the screen would lose.
QPointF EditorFloatingCursor::viewportToDocument(const QPointF& viewportPoint) const {
  // With no view, viewport and document coordinates are taken to be the same.
  return settings_.view ? settings_.view->documentPointFromViewport(viewportPoint) : viewportPoint;
}

QPointF EditorFloatingCursor::documentToViewport(const QPointF& documentPoint) const {
  return settings_.view ? settings_.view->viewportPointFromDocument(documentPoint) : documentPoint;
}

// Makes the caret the origin that later offsets are added to. Without a selection, a layout or a
// caret rectangle it returns before setting startFocal_, and onMove does nothing while that is
// empty.
void EditorFloatingCursor::onStart() {
  if (floatingCursorLog().isLoggable(Level::FINE)) floatingCursorLog().fine(QStringLiteral("Floating cursor started."));
  const std::optional<DocumentSelection> selection = settings_.selection ? settings_.selection->value() : std::nullopt;
  DocumentLayout* current = layout();
  if (!selection || !current) return;
  const std::optional<QRectF> caret = current->getRectForPosition(selection->extent());
  if (!caret) return;
  const QPointF inDocument = caret->center() + QPointF(-1, 0);
  startFocal_ = documentToViewport(inDocument);
  moved_ = false;
  focalInViewport_ = startFocal_;
  focalInDocument_ = viewportToDocument(*focalInViewport_);
  // The toolbar and magnifier give way to the gesture, and onStop does not bring them back.
  settings_.controller->hideToolbar();
  settings_.controller->hideMagnifier();
  updateGeometry();
}

void EditorFloatingCursor::onMove(const std::optional<QPointF>& offset) {
  if (offset) cursorFiner(QStringLiteral("Floating cursor moved: ") + cursorPointText(*offset));
  const std::optional<DocumentSelection> selection = settings_.selection ? settings_.selection->value() : std::nullopt;
  if (!offset || !selection || !startFocal_) return;
  // This is only logged. The move goes on, and selectUnderCursor asks for a collapsed selection in
  // place of the expanded one.
  if (!selection->isCollapsed()) {
    floatingCursorLog().shout(
        QStringLiteral("Floating cursor move reported with an expanded selection. The selection should be collapsed!"));
  }
  // Offsets count from the start of the gesture and not from the last move, so neither rounding
  // nor the bounding below adds up from one move to the next.
  const QPointF unbounded = *startFocal_ + *offset;
  cursorFiner(QStringLiteral(" - unbounded cursor focal point: ") + cursorPointText(unbounded));
  const double height = settings_.view ? settings_.view->viewport()->height() : 0;
  // Only y is bounded; x may leave the viewport. A start at y 100 with an offset of -130 gives
  // -30, which becomes 0. The inner max keeps the upper bound from falling below the lower one,
  // which std::clamp does not allow. Without a view the height is 0, and so is y.
  const QPointF bounded(unbounded.x(), std::clamp(unbounded.y(), 0.0, std::max(0.0, height)));
  cursorFiner(QStringLiteral(" - bounded cursor focal point: ") + cursorPointText(bounded));
  focalInViewport_ = bounded;
  focalInDocument_ = viewportToDocument(bounded);
  cursorFiner(QStringLiteral(" - floating cursor offset in document: ") + cursorPointText(*focalInDocument_));
  // The order matters: updateGeometry publishes rectInViewport, and selectUnderCursor reads it to
  // find the position.
  updateGeometry();
  selectUnderCursor();
  moved_ = true;
}

void EditorFloatingCursor::onStop() {
  if (floatingCursorLog().isLoggable(Level::FINE)) floatingCursorLog().fine(QStringLiteral("Floating cursor stopped."));
  // The caret takes the cursor's last place, whatever moved it meanwhile.
  if (startFocal_ && moved_) selectUnderCursor();
  // The state is cleared only after the final selection above, which still needs rectInViewport
  // and would select nothing without it. The next gesture starts again from an empty focal point
  // and the default height.
  moved_ = false;
  cursor_.closeToText.setValue(false);
  cursor_.rectInViewport.setValue(std::nullopt);
  cursor_.rectInDocument.setValue(std::nullopt);
  focalInDocument_.reset();
  focalInViewport_.reset();
  startFocal_.reset();
  cursorHeight_ = kDefaultHeight;
}

// When the document scrolls during a gesture, the focal point keeps its place in the viewport, so
// another position may now lie beneath it and is selected without a new move. Outside a gesture,
// scrolling must leave the caret alone, hence the test of gestureActive.
void EditorFloatingCursor::onScrollChange() {
  if (!cursor_.gestureActive.value()) return;
  updateGeometry();
  selectUnderCursor();
}

// Takes the line's height from the content nearest to the focal point and then publishes both
// rectangles. If nothing is near, or the nearest content cannot be measured, the last height stays
// in use.
void EditorFloatingCursor::updateGeometry() {
  DocumentLayout* current = layout();
  if (!current || !focalInViewport_ || !focalInDocument_) return;
  const std::optional<DocumentPosition> nearest = current->getDocumentPositionNearestToOffset(viewportToDocument(*focalInViewport_));
  if (nearest && nearest->nodePositionAs<TextNodePosition>()) {
    if (const std::optional<QRectF> caret = current->getRectForPosition(*nearest)) {
      cursorHeight_ = caret->height();
      // Adding 1 goes from the line's left edge to its centre. Only the horizontal distance
      // decides: with the caret's left at 100, a focal x of 129 gives 30 and is still close, while
      // 130 gives 31 and is not.
      const QPointF distance = *focalInDocument_ - caret->topLeft() + QPointF(1, 0);
      cursor_.closeToText.setValue(std::isfinite(distance.x()) && std::abs(distance.x()) <= FloatingCursorController::kCloseToTextDistance);
    }
  } else if (nearest) {
    // A position that is not in text is measured over its whole node, from the upstream to the
    // downstream edge, so the line grows as tall as that box.
    const std::optional<QRectF> box = current->getRectForSelection(DocumentPosition(nearest->nodeId(), UpstreamDownstreamNodePosition::upstream()),
                                                                   DocumentPosition(nearest->nodeId(), UpstreamDownstreamNodePosition::downstream()));
    if (box) cursorHeight_ = box->height();
    cursor_.closeToText.setValue(false);
  }
  const double h = cursorHeight_;
  // The focal point is the left edge in x but the middle in y: (99, 50) with a height of 20 gives
  // a line from y 40 to 60.
  cursor_.rectInViewport.setValue(QRectF(focalInViewport_->x(), focalInViewport_->y() - h / 2, 2, h));
  cursor_.rectInDocument.setValue(QRectF(focalInDocument_->x(), focalInDocument_->y() - h / 2, 2, h));
  cursorFiner(QStringLiteral("Set floating cursor geometry to: %1 x %2").arg(2).arg(h));
}

void EditorFloatingCursor::selectUnderCursor() {
  cursorFiner(QStringLiteral("Updating document selection based on floating cursor focal point."));
  const std::optional<QRectF>& rect = cursor_.rectInViewport.value();
  DocumentLayout* current = layout();
  if (!rect || !current) {
    cursorFiner(QStringLiteral(" - the floating cursor rect is null. Not selecting anything."));
    return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(viewportToDocument(rect->center()));
  if (!position || !settings_.editor) return;
  cursorFiner(QStringLiteral(" - selecting nearest position"));
  // Both requests go in one execute call, so the composing region is dropped together with the
  // move and does not stay behind on text that the caret has left.
  settings_.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(*position),
                                                                                  SelectionChangeType::placeCaret,
                                                                                  QStringLiteral("userInteraction")),
                                         std::make_shared<ClearComposingRegionRequest>()});
}

BravaEditorIosToolbarOverlayManager::BravaEditorIosToolbarOverlayManager(BravaEditorIosControlsController& controller,
                                                                         IosFloatingToolbarOverlay::ToolbarBuilder builder, QWidget* window,
                                                                         GestureClock* clock, std::unique_ptr<RepeatingTimer> ticker)
    : QObject(window),
      overlay_(new IosFloatingToolbarOverlay(window, &controller.shouldShowToolbar, &controller.toolbarFocalPoint, std::move(builder), clock,
                                             std::move(ticker))) {
  // The overlay made the window its parent when it was built. Taking it over here lets it die with
  // this manager.
  overlay_->setParent(this);
  // What a software keyboard covers of the window is no place for the toolbar.
  overlay_->keyboardInset = [window] {
    QInputMethod* input = QGuiApplication::inputMethod();
    // Zero leaves the whole window to the toolbar. That is the answer for no input method, a
    // hidden one, or one that reports an empty keyboard rectangle.
    if (!input || !input->isVisible()) return 0.0;
    const QRectF keyboard = input->keyboardRectangle();
    if (keyboard.isEmpty()) return 0.0;
    return std::max(0.0, window->height() - window->mapFromGlobal(keyboard.topLeft().toPoint()).y() * 1.0);
  };
}

BravaEditorIosMagnifierOverlayManager::BravaEditorIosMagnifierOverlayManager(BravaEditorIosControlsController& controller,
                                                                             MagnifierSource source, QWidget* window, GestureClock* clock,
                                                                             std::unique_ptr<RepeatingTimer> ticker)
    : QObject(window), controller_(controller) {
  magnifier_ = new IOSFollowingMagnifier(&controller.magnifierFocalPoint, window, std::move(source), {0, -68}, clock, std::move(ticker));
  // The lens lies over the text, so mouse events have to pass through it to the widgets beneath.
  magnifier_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The listener hears only of later changes, so the present value is applied by hand.
  magnifier_->setShow(controller.shouldShowMagnifier.value());
  listener_ = controller.shouldShowMagnifier.addListener([this] {
    if (magnifier_) magnifier_->setShow(controller_.shouldShowMagnifier.value());
  });
}

BravaEditorIosMagnifierOverlayManager::~BravaEditorIosMagnifierOverlayManager() {
  controller_.shouldShowMagnifier.removeListener(listener_);
  // The window was given to the magnifier at its creation and may have destroyed it already. The
  // QPointer is null in that case, which prevents a second delete.
  if (magnifier_) delete magnifier_.data();
}

IOSTextEditingFloatingToolbar* makeDefaultIosEditorToolbar(QWidget* parent, CommonEditorOperations& ops,
                                                          BravaEditorIosControlsController& controller,
                                                          PausableValueNotifier<std::optional<DocumentSelection>>& selection) {
  // The actions act only while the view's selection lives: a bubble that
  // outlived its view does nothing.
  const std::weak_ptr<const bool> alive = selection.lifetime();
  // The selection, ops and controller are all captured by reference, so each action tests alive
  // before it touches any of them.
  auto expanded = [&selection] { return selection.value() && !selection.value()->isCollapsed(); };
  IOSTextEditingFloatingToolbar::Actions actions;
  // Whether Cut is offered is settled once, when the bubble is built. The click asks expanded()
  // again, because the selection may have collapsed while the bubble was up.
  if (expanded()) {
    actions.onCut = [&ops, &controller, expanded, alive] {
      if (alive.expired()) return;
      if (expanded()) ops.cut();
      // Cutting changes the document and may end the view on the way, so alive is tested again
      // before the controller is used.
      if (!alive.expired()) controller.hideToolbar();
    };
  }
  actions.onCopy = [&ops, &controller, expanded, alive] {
    if (alive.expired()) return;
    if (expanded()) ops.copy();
    controller.hideToolbar();
  };
  actions.onPaste = [&ops, &controller, alive] {
    if (alive.expired()) return;
    ops.paste();
    if (!alive.expired()) controller.hideToolbar();
  };
  return new IOSTextEditingFloatingToolbar(std::move(actions), parent);
}

}  // namespace tellwick::editor

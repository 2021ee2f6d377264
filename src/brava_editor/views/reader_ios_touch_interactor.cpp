/*
 * Turns taps, holds and drags on the read-only document into selection requests and toolbar or
 * magnifier changes. The core class keeps the drag and long-press machinery, and the overrides
 * here decide when it runs. A touch down records its place and starts the hold timer; then either
 * the tap up settles the toolbar and selection, or an accepted pan drags the selection. Both of
 * those paths clear the recorded place and the timer.
 */
#include "brava_editor/views/reader_ios_touch_interactor.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/infrastructure/gesture_loggers.h"
#include "brava_editor/views/reader_ios_controls.h"

namespace tellwick::editor {

namespace {

QString readerIosPointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

}  // namespace

// Only the base part of the settings is handed to the core, so the controller pointer can still be
// read for the later arguments and for `settings_`. It must not be null, since it is dereferenced
// here.
BravaReaderIosDocumentTouchInteractor::BravaReaderIosDocumentTouchInteractor(ReaderIosTouchSettings settings, QObject* parent)
    : IosSelectionTouchCore(static_cast<DocumentTouchCoreSettings&&>(settings),
                            {&settings.controller->shouldShowToolbar, &settings.controller->shouldShowMagnifier,
                             &settings.controller->magnifierFocalPoint},
                            true, parent),
      settings_(std::move(settings)),
      controller_(*settings_.controller) {}

BravaReaderIosDocumentTouchInteractor::~BravaReaderIosDocumentTouchInteractor() = default;

ScrollPosition* BravaReaderIosDocumentTouchInteractor::positionForArena() {
  // The arena stops a fling at a touch down before the tap hears of it: what
  // the position did when the arena looked tells the tap down.
  ScrollPosition* position = scrollPosition();
  scrollingWhenAsked_ = position && position->isAnimating();
  return position;
}

void BravaReaderIosDocumentTouchInteractor::onSelectionChange() {
  // The selection is read when the frame comes, so one that is cleared and set again before then
  // leaves the toolbar alone.
  Frames::onNextFrame(this, [this] {
    if (!currentSelection()) controller_.hideToolbar();
  });
}

void BravaReaderIosDocumentTouchInteractor::onDocumentChange() {
  // The toolbar goes at once. The check in the next frame catches one that was shown again in
  // between although the selection is gone.
  controller_.hideToolbar();
  Frames::onNextFrame(this, [this] {
    if (!currentSelection()) controller_.hideToolbar();
    readerGesturesLog().fine(QStringLiteral("Ensuring selection extent is visible"));
    revealSelectionExtent(false);
  });
}

void BravaReaderIosDocumentTouchInteractor::select(const DocumentSelection& selection) {
  requestSelection(selection, SelectionChangeType::clearSelection, false);
}

bool BravaReaderIosDocumentTouchInteractor::isOverAHandle(const QPointF& global) const {
  // The handle areas are tested in document coordinates, so the global point is converted first.
  const QPointF offset = toDocument(global);
  return isOverBaseHandle(offset) || isOverExtentHandle(offset);
}

bool BravaReaderIosDocumentTouchInteractor::canAcceptPan() const {
  // A pan needs a recorded touch down that lies on a selection end, or a long press under way; any
  // other drag is refused here.
  return globalTapDown_ && (isOverAHandle(*globalTapDown_) || static_cast<bool>(longPress_));
}

void BravaReaderIosDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  // A touch while the document scrolls only stops the scrolling.
  const bool scrolling = scrollingWhenAsked_;
  // The flag answers for one touch only and is cleared before the early return, or the next tap
  // would be swallowed too.
  scrollingWhenAsked_ = false;
  // `stopFling()` stands first so that it runs even when the flag already decides the outcome.
  if (stopFling() || scrolling) return;
  // A hold released without a drag never captures the next touch.
  longPress_.reset();
  globalTapDown_ = details.globalPosition;
  startLongPressTimer();
}

void BravaReaderIosDocumentTouchInteractor::onTapUp(const TapUpDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  longPress_.reset();
  controller_.hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  // Selection ends are checked before the text position: a tap in the reach of an end may resolve
  // to a position outside the selection, which would clear it below.
  if (selection && !selection->isCollapsed() && isOverAHandle(details.globalPosition)) {
    controller_.toggleToolbar();
    return;
  }
  DocumentLayout* current = layout();
  if (!current) return;
  const Logger& log = readerGesturesLog();
  log.info(QStringLiteral("Tap down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  log.fine(QStringLiteral(" - document offset: ") + readerIosPointText(offset));
  // A tap that is taken here changes neither the selection nor the toolbar.
  if (offerTap(1, *current, offset)) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  log.fine(QStringLiteral(" - tapped document position: ") + (position ? position->toString() : QStringLiteral("null")));
  if (!position || !selection || selection->isCollapsed() || !document() ||
      !InspectDocumentSelection::doesSelectionContainPosition(*document(), *selection, *position)) {
    // The selection becomes none rather than a collapsed one at the tapped place, as the reader
    // shows no caret.
    requestSelection(std::nullopt, SelectionChangeType::clearSelection, false);
    controller_.hideToolbar();
    requestFocus();
    return;
  }
  controller_.toggleToolbar();
}

void BravaReaderIosDocumentTouchInteractor::onMultiTap(const QPointF& global, bool triple) {
  readerGesturesLog().info(triple ? QStringLiteral("Triple down down on document") : QStringLiteral("Double tap down on document"));
  IosSelectionTouchCore::onMultiTap(global, triple);
}

void BravaReaderIosDocumentTouchInteractor::onLongPressDown() { startLongPress(); }

void BravaReaderIosDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  globalTapDown_.reset();
  // A hold must not fire in the middle of a drag that has already begun.
  cancelLongPressTimer();
  if (beginSelectionDrag(details.globalPosition)) controller_.hideToolbar();
}

void BravaReaderIosDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  // When the core reports no drag to update, the magnifier and its focal point stay as they are.
  if (!updateSelectionDrag(details.globalPosition)) return;
  // The magnifier shows once the drag moves.
  controller_.showMagnifier();
  placeFocalPointNearTouch();
}

void BravaReaderIosDocumentTouchInteractor::onPanEnd() { endSelectionDrag(); }

}  // namespace tellwick::editor

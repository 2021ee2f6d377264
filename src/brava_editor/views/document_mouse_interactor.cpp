#include "brava_editor/views/document_mouse_interactor.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/selection_operations.h"
#include "platform/log/logger.h"

#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

namespace tellwick::editor {

namespace {

const QString kMouseUserInteraction = QStringLiteral("userInteraction");

const Logger& mouseGesturesLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.gestures"));
  return log;
}

void mouseLog(Level level, const std::function<QString()>& message) {
  if (mouseGesturesLog().isLoggable(level)) mouseGesturesLog().log(level, message());
}

QString mousePointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

// The upstream and downstream ends of a selection inside one text node.
std::pair<DocumentPosition, DocumentPosition> mouseTextEnds(const DocumentSelection& selection) {
  const auto* base = selection.base().nodePositionAs<TextNodePosition>();
  const auto* extent = selection.extent().nodePositionAs<TextNodePosition>();
  if (base && extent && extent->offset() < base->offset()) return {selection.extent(), selection.base()};
  return {selection.base(), selection.extent()};
}

}  // namespace

QString toString(SelectionType type) {
  switch (type) {
    case SelectionType::position:
      return QStringLiteral("SelectionType.position");
    case SelectionType::word:
      return QStringLiteral("SelectionType.word");
    case SelectionType::paragraph:
      return QStringLiteral("SelectionType.paragraph");
  }
  return {};
}

DocumentMouseInteractor::DocumentMouseInteractor(DocumentMouseInteractorSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), recognizer_(settings_.clock) {
  recognizer_.onTapUp = [this](const TapUpDetails& d) { onTapUp(d.globalPosition); };
  recognizer_.onDoubleTapDown = [this](const TapDownDetails& d) { onDoubleTapDown(d.globalPosition); };
  recognizer_.onDoubleTap = [this] { onDoubleTap(); };
  recognizer_.onTripleTapDown = [this](const TapDownDetails& d) { onTripleTapDown(d.globalPosition); };
  recognizer_.onTripleTap = [this] { onTripleTap(); };
  if (settings_.composer) {
    lastSeenSelection_ = settings_.composer->selection();
    selectionSubscription_ = settings_.composer->selectionChanges().listen(
        [this](const DocumentSelectionChange& change) { onSelectionChange(change); });
  }
  if (settings_.autoScroll) {
    autoScrollListener_ = settings_.autoScroll->addListener([this] {
      updateDragSelection();
      updateCursor(lastHover_);
    });
  }
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (!delegate) continue;
    delegateListeners_.emplace_back(delegate, delegate->addListener([this] { updateCursor(lastHover_); }));
  }
}

DocumentMouseInteractor::~DocumentMouseInteractor() {
  for (auto& [delegate, handle] : delegateListeners_) delegate->removeListener(handle);
  selectionSubscription_ = Subscription();
  if (settings_.autoScroll) {
    settings_.autoScroll->removeListener(autoScrollListener_);
    if (isDragging()) settings_.autoScroll->disableAutoScrolling();
  }
  if (widget_) widget_->removeEventFilter(this);
}

void DocumentMouseInteractor::attachTo(QWidget* widget) {
  if (widget_) widget_->removeEventFilter(this);
  widget_ = widget;
  if (!widget_) return;
  widget_->setMouseTracking(true);
  widget_->setCursor(cursor_);
  widget_->installEventFilter(this);
}

bool DocumentMouseInteractor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // Qt's own double click follows the system's time: it is one more press here.
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      if (settings_.contentPress && settings_.contentPress(mouse->position())) return true;
      press(mouse->globalPosition(), mouse->buttons(), mouse->modifiers());
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressAt_) {
        move(mouse->globalPosition(), mouse->buttons(), mouse->modifiers());
      } else {
        hover(mouse->globalPosition());
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !pressAt_) return false;
      release(mouse->globalPosition(), mouse->modifiers());
      return true;
    }
    case QEvent::Leave:
      leave();
      return false;
    case QEvent::Hide:
    case QEvent::UngrabMouse:
      if (pressAt_) cancel();
      return false;
    default:
      return false;
  }
}

void DocumentMouseInteractor::press(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  modifiers_ = modifiers;
  // Secondary and middle presses do nothing here.
  if (!(buttons & Qt::LeftButton)) return;
  pressAt_ = global;
  panning_ = false;
  recognizer_.addPointer(global, global, buttons);
}

void DocumentMouseInteractor::move(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  modifiers_ = modifiers;
  if (!pressAt_ || !(buttons & Qt::LeftButton)) return;
  if (!panning_) {
    if (QLineF(*pressAt_, global).length() <= kDragStartDistance) {
      recognizer_.handleMove(global);
      return;
    }
    // The drag wins over the taps from here on.
    panning_ = true;
    recognizer_.rejectGesture();
    onPanStart(*pressAt_);
  }
  onPanUpdate(global);
}

void DocumentMouseInteractor::release(const QPointF& global, Qt::KeyboardModifiers modifiers) {
  modifiers_ = modifiers;
  if (!pressAt_) return;
  pressAt_.reset();
  if (panning_) {
    panning_ = false;
    onPanEnd();
    return;
  }
  recognizer_.handleRelease(global, global);
}

void DocumentMouseInteractor::cancel() {
  pressAt_.reset();
  if (panning_) {
    panning_ = false;
    mouseLog(Level::INFO, [] { return QStringLiteral("Pan cancel on document"); });
    onPanEnd();
    return;
  }
  recognizer_.handleCancel();
}

void DocumentMouseInteractor::hover(const QPointF& global) {
  lastHover_ = global;
  updateCursor(global);
}

void DocumentMouseInteractor::leave() { lastHover_.reset(); }

DocumentLayout* DocumentMouseInteractor::layout() const {
  return settings_.documentLayoutResolver ? settings_.documentLayoutResolver() : nullptr;
}

std::optional<DocumentSelection> DocumentMouseInteractor::currentSelection() const {
  return settings_.composer ? settings_.composer->selection() : std::nullopt;
}

bool DocumentMouseInteractor::shiftHeldWithSelection() const {
  return modifiers_.testFlag(Qt::ShiftModifier) && currentSelection().has_value();
}

DocumentComponent* DocumentMouseInteractor::componentAt(const DocumentLayout& layout, const DocumentPosition& position) const {
  return layout.getComponentByNodeId(position.nodeId());
}

void DocumentMouseInteractor::requestFocus() {
  if (settings_.requestFocus) settings_.requestFocus();
}

void DocumentMouseInteractor::selectPosition(const DocumentPosition& position) {
  mouseLog(Level::FINE, [&] { return QStringLiteral("Setting document selection to ") + position.toString(); });
  settings_.editor->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(position), SelectionChangeType::placeCaret,
                                               kMouseUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
}

bool DocumentMouseInteractor::selectWordAt(const DocumentLayout& layout, const DocumentPosition& position) {
  const std::optional<DocumentSelection> word = getWordSelection(layout, position);
  if (!word) return false;
  settings_.editor->execute(
      std::make_shared<ChangeSelectionRequest>(*word, SelectionChangeType::expandSelection, kMouseUserInteraction));
  return true;
}

bool DocumentMouseInteractor::selectParagraphAt(const DocumentLayout& layout, const DocumentPosition& position) {
  const std::optional<DocumentSelection> paragraph = getParagraphSelection(layout, position);
  if (!paragraph) return false;
  settings_.editor->execute(
      std::make_shared<ChangeSelectionRequest>(*paragraph, SelectionChangeType::expandSelection, kMouseUserInteraction));
  return true;
}

bool DocumentMouseInteractor::selectBlockAt(const DocumentPosition& position) {
  const std::optional<DocumentSelection> block = SelectionOperations::getBlockSelection(position);
  if (!block) return false;
  settings_.editor->execute(
      std::make_shared<ChangeSelectionRequest>(*block, SelectionChangeType::placeCaret, kMouseUserInteraction));
  return true;
}

void DocumentMouseInteractor::clearSelection() {
  mouseLog(Level::FINE, [] { return QStringLiteral("Clearing document selection"); });
  settings_.editor->execute(
      EditRequests{std::make_shared<ClearSelectionRequest>(), std::make_shared<ClearComposingRegionRequest>()});
}

void DocumentMouseInteractor::shiftClickTo(const DocumentPosition& position) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  settings_.editor->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(DocumentSelection(selection->base(), position),
                                               SelectionChangeType::expandSelection, kMouseUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
}

void DocumentMouseInteractor::onTapUp(const QPointF& global) {
  mouseLog(Level::INFO, [] { return QStringLiteral("Tap up on document"); });
  DocumentLayout* current = layout();
  requestFocus();
  if (!current) return;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  mouseLog(Level::FINE, [&] { return QStringLiteral(" - document offset: ") + mousePointText(offset); });
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (delegate->onTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    mouseLog(Level::FINE, [&] { return QStringLiteral("No document content at ") + mousePointText(global) + "."; });
    clearSelection();
    return;
  }
  DocumentComponent* component = componentAt(*current, *position);
  const bool expand = shiftHeldWithSelection();
  if (!component || !component->isVisualSelectionSupported()) {
    const NodePtr node = settings_.document->getNodeById(position->nodeId());
    if (node) {
      SelectionOperations::moveSelectionToNearestSelectableNode(currentSelection(), *settings_.document,
                                                                settings_.documentLayoutResolver, *settings_.editor,
                                                                *node, expand);
    }
    if (!expand) selectionType_ = SelectionType::position;
    return;
  }
  if (expand) {
    shiftClickTo(*position);
    return;
  }
  selectionType_ = SelectionType::position;
  selectPosition(*position);
}

void DocumentMouseInteractor::onDoubleTapDown(const QPointF& global) {
  mouseLog(Level::INFO, [] { return QStringLiteral("Double tap down on document"); });
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (delegate->onDoubleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position) {
    DocumentComponent* component = componentAt(*current, *position);
    if (component && !component->isVisualSelectionSupported()) return;
  }
  selectionType_ = SelectionType::word;
  wordStart_.reset();
  wordEnd_.reset();
  if (!position) {
    clearSelection();
  } else if (selectWordAt(*current, *position)) {
    if (const std::optional<DocumentSelection> selection = currentSelection()) {
      wordStart_ = selection->base();
      wordEnd_ = selection->extent();
    }
  } else if (!selectBlockAt(*position)) {
    selectPosition(*position);
  }
  requestFocus();
}

void DocumentMouseInteractor::onDoubleTap() {
  mouseLog(Level::INFO, [] { return QStringLiteral("Double tap up on document"); });
  selectionType_ = SelectionType::position;
}

void DocumentMouseInteractor::onTripleTapDown(const QPointF& global) {
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (delegate->onTripleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position) {
    DocumentComponent* component = componentAt(*current, *position);
    if (component && !component->isVisualSelectionSupported()) return;
  }
  selectionType_ = SelectionType::paragraph;
  clearSelection();
  if (position && !selectParagraphAt(*current, *position)) selectPosition(*position);
  requestFocus();
}

void DocumentMouseInteractor::onTripleTap() {
  mouseLog(Level::INFO, [] { return QStringLiteral("Triple tap up on document"); });
  selectionType_ = SelectionType::position;
}

void DocumentMouseInteractor::onPanStart(const QPointF& global) {
  mouseLog(Level::INFO, [&] { return QStringLiteral("Pan start on document, global offset: ") + mousePointText(global) +
                                     QStringLiteral(", device: mouse"); });
  dragStart_ = global;
  if (settings_.autoScroll) settings_.autoScroll->enableAutoScrolling();
  if (shiftHeldWithSelection()) {
    expandDuringDrag_ = true;
  } else {
    mouseLog(Level::INFO, [] { return QStringLiteral("Shift isn't pressed. Clearing any existing selection before panning."); });
    clearSelection();
  }
  requestFocus();
}

void DocumentMouseInteractor::onPanUpdate(const QPointF& global) {
  mouseLog(Level::FINE, [&] { return QStringLiteral("Pan update on document, global offset: ") + mousePointText(global) +
                                     QStringLiteral(", device: mouse"); });
  dragEnd_ = global;
  updateDragSelection();
  if (settings_.autoScroll) settings_.autoScroll->setGlobalAutoScrollRegion(QRectF(global, QSizeF(1, 1)));
}

void DocumentMouseInteractor::onPanEnd() {
  mouseLog(Level::INFO, [] { return QStringLiteral("Pan end on document, device: mouse"); });
  dragStart_.reset();
  dragBase_.reset();
  dragEnd_.reset();
  wordStart_.reset();
  wordEnd_.reset();
  expandDuringDrag_ = false;
  selectionType_ = SelectionType::position;
  if (settings_.autoScroll) settings_.autoScroll->disableAutoScrolling();
}

void DocumentMouseInteractor::updateDragSelection() {
  if (!dragStart_ || !dragEnd_) return;
  DocumentLayout* current = layout();
  if (!current) return;
  // The start stays on the same content while the document scrolls.
  const double delta = settings_.autoScroll ? settings_.autoScroll->deltaWhileAutoScrolling() : 0;
  const QPointF start = current->getDocumentOffsetFromAncestorOffset(*dragStart_) + QPointF(0, delta);
  const QPointF end = current->getDocumentOffsetFromAncestorOffset(*dragEnd_);
  mouseLog(Level::FINEST, [&] {
    return QStringLiteral("Updating drag selection:\n - drag start in doc: ") + mousePointText(start) +
           QStringLiteral("\n - drag end in doc: ") + mousePointText(end);
  });
  selectRegion(*current, start, end);
}

void DocumentMouseInteractor::selectRegion(DocumentLayout& layout, const QPointF& start, const QPointF& end) {
  mouseLog(Level::INFO, [&] { return QStringLiteral("Selecting region with selection mode: ") + toString(selectionType_); });
  const std::optional<DocumentSelection> region = layout.getDocumentSelectionInRegion(start, end);
  if (region && !dragBase_) dragBase_ = region->base();
  std::optional<DocumentPosition> base = dragBase_;
  std::optional<DocumentPosition> extent;
  if (region) extent = region->extent();
  mouseLog(Level::FINE, [&] {
    return QStringLiteral(" - base: ") + (base ? base->toString() : QStringLiteral("null")) + QStringLiteral(", extent: ") +
           (extent ? extent->toString() : QStringLiteral("null"));
  });
  if (!base || !extent) {
    clearSelection();
    return;
  }
  // A word drag without word bounds (its double click chose a block or a
  // caret) selects by position.
  const SelectionType unit =
      selectionType_ == SelectionType::word && (!wordStart_ || !wordEnd_) ? SelectionType::position : selectionType_;
  if (unit == SelectionType::paragraph) {
    const std::optional<DocumentSelection> baseParagraph = getParagraphSelection(layout, *base);
    const std::optional<DocumentSelection> extentParagraph = getParagraphSelection(layout, *extent);
    if (!baseParagraph || !extentParagraph) {
      clearSelection();
      return;
    }
    const auto baseEnds = mouseTextEnds(*baseParagraph);
    const auto extentEnds = mouseTextEnds(*extentParagraph);
    if (start.y() < end.y()) {
      base = baseEnds.first;
      extent = extentEnds.second;
    } else {
      base = baseEnds.second;
      extent = extentEnds.first;
    }
  } else if (unit == SelectionType::word) {
    const bool downstream = InspectDocumentAffinity::getAffinityBetween(*settings_.document, *wordStart_, *extent) ==
                            TextAffinity::downstream;
    base = downstream ? *wordStart_ : *wordEnd_;
    const std::optional<DocumentSelection> word = getWordSelection(layout, *extent);
    if (!word) {
      clearSelection();
      return;
    }
    const auto wordEnds = mouseTextEnds(*word);
    extent = downstream ? wordEnds.second : wordEnds.first;
  }
  if (expandDuringDrag_) {
    if (const std::optional<DocumentSelection> selection = currentSelection()) base = selection->base();
  }
  const DocumentSelection selection(*base, *extent);
  settings_.editor->execute(
      std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection, kMouseUserInteraction));
  mouseLog(Level::FINE, [&] { return QStringLiteral("Selected region: ") + selection.toString(); });
}

void DocumentMouseInteractor::onSelectionChange(const DocumentSelectionChange& change) {
  if (change.reason != kMouseUserInteraction || change.selection == lastSeenSelection_) return;
  lastSeenSelection_ = change.selection;
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  const NodePtr node = settings_.document->getNodeById(selection->extent().nodeId());
  if (dynamic_cast<const BlockNode*>(node.get())) return;
  Frames::onNextFrame(this, [this] { ensureExtentVisible(); });
}

void DocumentMouseInteractor::ensureExtentVisible() {
  mouseLog(Level::FINER, [] { return QStringLiteral("Ensuring selection extent is visible because the doc selection changed"); });
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current || !settings_.autoScroll) return;
  const std::optional<QRectF> rect = current->getRectForPosition(selection->extent());
  if (!rect) {
    mouseLog(Level::WARNING, [&] {
      return QStringLiteral("Tried to ensure that position ") + selection->extent().toString() +
             QStringLiteral(" is visible on screen but no bounding box was returned for that position.");
    });
    return;
  }
  const QPointF globalTopLeft = current->getGlobalOffsetFromDocumentOffset(rect->topLeft());
  settings_.autoScroll->ensureGlobalRectIsVisible(QRectF(globalTopLeft, rect->size()));
}

void DocumentMouseInteractor::updateCursor(const std::optional<QPointF>& global) {
  if (!global) return;
  Qt::CursorShape shape = Qt::IBeamCursor;
  if (DocumentLayout* current = layout()) {
    const QPointF offset = current->getDocumentOffsetFromAncestorOffset(*global);
    if (const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset)) {
      for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
        if (const std::optional<Qt::CursorShape> wanted = delegate->mouseCursorForContentHover(*position)) {
          shape = *wanted;
          break;
        }
      }
    }
  }
  if (shape == cursor_) return;
  cursor_ = shape;
  if (widget_) widget_->setCursor(cursor_);
}

}  // namespace tellwick::editor

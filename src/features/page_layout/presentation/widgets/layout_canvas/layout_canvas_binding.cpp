/*
 * Connects a layout canvas to the editor's state holders in both directions. Gestures arrive
 * through callbacks that either steer the transform cubit during a drag or add events to the
 * editor bloc; state flows back when a subscribed stream fires and refresh() assembles a new set
 * of inputs for the canvas. Two members bridge the gaps: resizeStart_ remembers the bounds from
 * before a resize, and pendingMove_ holds a dropped element in place until the editor has caught
 * up.
 */
#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas_binding.h"

#include <QShortcut>

namespace tellwick::page_layout {

// The canvas, editor and transform must not be null, as they are used here without a check;
// selection, grid and proof are tested before use. The callbacks hold references to the editor and
// the transform, so both have to outlive them.
LayoutCanvasBinding::LayoutCanvasBinding(LayoutCanvas* canvas, LayoutCanvasBindingParts parts)
    : canvas_(canvas), parts_(std::move(parts)) {
  LayoutEditorBloc& editor = *parts_.editor;
  LayoutTransformCubit& transform = *parts_.transform;
  LayoutCanvasCallbacks c;
  c.onBackgroundTap = [&editor](QPointF) { editor.add(SelectElement(std::nullopt)); };
  c.onElementTap = [&editor](const LayoutElement& e) {
    // A tap on the element that is already selected adds no event.
    if (editor.state().selectedElementId != e.id) editor.add(SelectElement(e.id));
  };
  c.onDragStart = [this, &transform](const QString& id, QPointF start) {
    if (const auto e = element(id)) transform.startDrag(*e, id, start);
  };
  c.onDragUpdate = [&transform](QPointF delta, bool shift) { transform.updateDrag(delta, shift); };
  c.onDragEnd = [this, &editor, &transform](const QString& id) {
    const auto e = element(id);
    if (!e || !canvas_) {
      // With the element or the canvas gone there is nothing to record, but the drag still has to
      // be closed in the transform, which otherwise would go on reporting isDragging.
      transform.cancelDrag();
      return;
    }
    const auto r = transform.endDrag(e->width, e->height, canvas_->pageWidthPt(), canvas_->pageHeightPt());
    if (!r) return;
    // Set before the event is added, so that an editor state emitted during add() already finds it
    // and can clear it.
    pendingMove_ = PendingMove{r->elementId, r->newX, r->newY};
    editor.add(MoveElement(r->elementId, r->newX, r->newY, r->oldX, r->oldY));
    // pendingMove_ belongs to no stream, so the canvas learns of it only through this call.
    refresh();
  };
  c.onDragCancel = [&transform](const QString&) { transform.cancelDrag(); };
  c.onNudge = [this, &editor, &transform](double dx, double dy) {
    const auto id = editor.state().selectedElementId;
    const auto e = id ? element(*id) : std::nullopt;
    if (!e || !canvas_) return;
    if (const auto r = transform.nudge(*e, dx, dy, canvas_->pageWidthPt(), canvas_->pageHeightPt())) {
      editor.add(MoveElement(r->elementId, r->newX, r->newY, r->oldX, r->oldY));
    }
  };
  c.onResizeStart = [this, &editor](ResizeHandle handle) {
    const auto id = editor.state().selectedElementId;
    // The live updates overwrite the element's bounds in the editor while the handle moves, so
    // this copy is what supplies the old bounds for the ResizeElement at the end.
    resizeStart_ = id ? element(*id) : std::nullopt;
    if (parts_.selection) parts_.selection->startResize(handle);
  };
  c.onResizeUpdate = [this, &editor](const QString& id, double x, double y, double w, double h) {
    const auto e = element(id);
    if (!e) return;
    // Bounds equal to the editor's own add no event.
    if (e->x == x && e->y == y && e->width == w && e->height == h) return;
    editor.add(UpdateElement(e->copyWith({.x = x, .y = y, .width = w, .height = h})));
  };
  c.onResizeEnd = [this, &editor](const QString& id) {
    if (parts_.selection) parts_.selection->endResize();
    const auto before = std::move(resizeStart_);
    // Moving out of an optional leaves it engaged, so it is reset explicitly, and before the early
    // returns, lest the next resize find an old start.
    resizeStart_.reset();
    const QRectF now = canvas_ ? canvas_->overlay().liveBounds() : QRectF();
    if (!before || before->id != id) return;
    if (now == QRectF(before->x, before->y, before->width, before->height)) return;
    editor.add(ResizeElement(id, now.x(), now.y(), now.width(), now.height(), before->x, before->y, before->width,
                             before->height));
  };
  c.onResizeCancel = [this](const QString&) {
    if (parts_.selection) parts_.selection->endResize();
    resizeStart_.reset();
  };
  c.onShowContinuationMenu = parts_.onShowContinuationMenu;
  canvas_->setCallbacks(std::move(c));
  // Undo and redo walk the editor's history while the canvas has focus.
  if (parts_.keyShortcuts) {
    undo_ = new QShortcut(QKeySequence::Undo, canvas_, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(undo_.data(), &QShortcut::activated, canvas_, [&editor] { editor.add(Undo()); });
    redo_ = new QShortcut(QKeySequence::Redo, canvas_, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(redo_.data(), &QShortcut::activated, canvas_, [&editor] { editor.add(Redo()); });
  }

  editorSub_ = editor.stream().listen([this](const LayoutEditorState& s) {
    // The editor's first state after the move settles it (moved, refused
    // or gone).
    if (pendingMove_ && !parts_.transform->state().isDragging) pendingMove_.reset();
    Q_UNUSED(s);
    refresh();
  });
  transformSub_ = transform.stream().listen([this](const LayoutTransformState&) { refresh(); });
  if (parts_.grid) gridSub_ = parts_.grid->stream().listen([this](const LayoutGridState&) { refresh(); });
  if (parts_.proof) proofSub_ = parts_.proof->stream().listen([this](const ProofImageState&) { refresh(); });
  // Gives the canvas its first inputs without waiting for a stream to fire.
  refresh();
}

// The canvas may live on, and its callbacks capture this object, so they are replaced by empty
// ones. If the canvas went first, it took its child shortcuts along; the QPointers are then null
// and the deletes do nothing.
LayoutCanvasBinding::~LayoutCanvasBinding() {
  if (canvas_) canvas_->setCallbacks({});
  delete undo_.data();
  delete redo_.data();
}

void LayoutCanvasBinding::setImageCache(QHash<QString, QByteArray> images) {
  images_ = std::move(images);
  refresh();
}

// Returns a copy, which stays valid when the editor replaces its state while a callback is still
// working.
std::optional<LayoutElement> LayoutCanvasBinding::element(const QString& id) const {
  for (const LayoutElement& e : parts_.editor->state().elements) {
    if (e.id == id) return e;
  }
  return std::nullopt;
}

LayoutCanvasInputs LayoutCanvasBinding::currentInputs() const {
  const LayoutEditorState& s = parts_.editor->state();
  const LayoutTransformState& t = parts_.transform->state();
  LayoutCanvasInputs in;
  if (const LayoutPage* page = s.currentPage()) in.page = *page;
  in.elements = s.elements;
  in.theme = parts_.theme;
  in.selectedElementId = s.selectedElementId;
  in.isDragging = t.isDragging;
  if (t.isDragging) in.dragOffset = t.dragOffset;
  if (pendingMove_ && !t.isDragging) {
    const auto e = element(pendingMove_->elementId);
    // The drag offset carries no element id and goes with the selection, so it is set only while
    // the dropped element is still the selected one. Dropped at x = 130 while the editor still
    // says 100, the element gets an offset of 30; once the editor says 130 too, there is none.
    if (e && s.selectedElementId == e->id && (e->x != pendingMove_->x || e->y != pendingMove_->y)) {
      in.isDragging = true;
      in.dragOffset = QPointF(pendingMove_->x - e->x, pendingMove_->y - e->y);
    }
  }
  if (parts_.grid) {
    in.gridVisible = parts_.grid->state().gridVisible;
    in.gridSpacing = gridSpacingPoints(parts_.grid->state().gridSpacing);
    in.rulersVisible = parts_.grid->state().rulersVisible;
  }
  in.imageCache = images_;
  if (parts_.proof) {
    const ProofImageState& p = parts_.proof->state();
    // The draft stands in until a high-resolution picture exists.
    in.proofImage = p.highResImage ? p.highResImage : p.draftImage;
  }
  return in;
}

void LayoutCanvasBinding::refresh() {
  if (canvas_) canvas_->setInputs(currentInputs());
}

}  // namespace tellwick::page_layout

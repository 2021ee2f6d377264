/*
 * Holds the selection, clipboard and grid state of the layout editor, along with small helpers for
 * resize handles and grid spacings. Selection and clipboard changes each emit a state with a
 * higher version, while calls that would change nothing return early. Copying stores elements in
 * the clipboard state; paste and duplicate both pass their sources through placed, which turns
 * each one into a new element for the target page. The new elements are returned to the caller and
 * not stored here.
 */
#include "features/page_layout/presentation/cubit/layout_view_cubits.h"

#include <QUuid>

#include "platform/json/json.h"

namespace tellwick::page_layout {

QString toString(ResizeHandle handle) {
  // Indexed by the enum's value, so the names must stay in the order in which ResizeHandle
  // declares them.
  static const char* const names[] = {"topLeft",    "topCenter",  "topRight",     "middleLeft",
                                      "middleRight", "bottomLeft", "bottomCenter", "bottomRight"};
  return QStringLiteral("ResizeHandle.") + QLatin1String(names[static_cast<int>(handle)]);
}
// A corner answers to two of these four tests: topLeft is both a left and a top handle. The centre
// handles answer to one.
bool isLeftHandle(ResizeHandle h) {
  return h == ResizeHandle::topLeft || h == ResizeHandle::middleLeft || h == ResizeHandle::bottomLeft;
}
bool isRightHandle(ResizeHandle h) {
  return h == ResizeHandle::topRight || h == ResizeHandle::middleRight || h == ResizeHandle::bottomRight;
}
bool isTopHandle(ResizeHandle h) {
  return h == ResizeHandle::topLeft || h == ResizeHandle::topCenter || h == ResizeHandle::topRight;
}
bool isBottomHandle(ResizeHandle h) {
  return h == ResizeHandle::bottomLeft || h == ResizeHandle::bottomCenter || h == ResizeHandle::bottomRight;
}

// An inch has 72 points, so an eighth is 72 / 8 = 9. A value outside the enum falls through to the
// quarter inch.
double gridSpacingPoints(GridSpacing spacing) {
  switch (spacing) {
    case GridSpacing::eighth: return 9;
    case GridSpacing::quarter: return 18;
    case GridSpacing::half: return 36;
  }
  return 18;
}

QString gridSpacingLabel(GridSpacing spacing) {
  switch (spacing) {
    case GridSpacing::eighth: return QStringLiteral("1/8\"");
    case GridSpacing::quarter: return QStringLiteral("1/4\"");
    case GridSpacing::half: return QStringLiteral("1/2\"");
  }
  return QStringLiteral("1/4\"");
}

void LayoutSelectionCubit::select(const QString& elementId) {
  const LayoutSelectionState& now = state();
  // Selecting the same element again still goes through during a resize, because it has to end
  // that gesture.
  if (now.selectedIds == QStringList{elementId} && !now.isResizing) return;
  emitState(LayoutSelectionState{{elementId}, false, std::nullopt, ++changes_});
}

void LayoutSelectionCubit::deselect() {
  const LayoutSelectionState& now = state();
  if (now.selectedIds.isEmpty() && !now.isResizing) return;
  emitState(LayoutSelectionState{{}, false, std::nullopt, ++changes_});
}

void LayoutSelectionCubit::startResize(ResizeHandle handle) {
  if (!state().hasSelection()) return;
  // The selection is carried over; only the gesture and its handle change.
  emitState(LayoutSelectionState{state().selectedIds, true, handle, ++changes_});
}

void LayoutSelectionCubit::endResize() {
  if (!state().isResizing) return;
  emitState(LayoutSelectionState{state().selectedIds, false, std::nullopt, ++changes_});
}

// An empty generator is replaced by a default, so newId_ and now_ can be called without a check.
LayoutClipboardCubit::LayoutClipboardCubit(std::function<QString()> newId, std::function<DateTime()> now)
    : Cubit<LayoutClipboardState>(LayoutClipboardState{}),
      newId_(newId ? std::move(newId) : [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
      now_(now ? std::move(now) : [] { return DateTime::now(); }) {}

void LayoutClipboardCubit::copy(const std::vector<LayoutElement>& elements) {
  if (elements.empty()) return;
  const DateTime now = now_();
  std::vector<LayoutElement> copied;
  copied.reserve(elements.size());
  for (const LayoutElement& e : elements) copied.push_back(e.copyWith({.updatedAt = now}));
  // The paste count goes back to 0, so the first paste of the new content lands 10 points off
  // again.
  emitState(LayoutClipboardState{std::move(copied), 0, ++changes_});
}

QStringList LayoutClipboardCubit::cut(const std::vector<LayoutElement>& elements) {
  if (elements.empty()) return {};
  copy(elements);
  QStringList ids;
  for (const LayoutElement& e : elements) ids.append(e.id);
  return ids;
}

LayoutElement LayoutClipboardCubit::placed(const LayoutElement& source, const QString& pageId,
                                           const QString& projectId, double offset, const DateTime& now,
                                           const std::function<QString()>& newId) const {
  LayoutElement e = source;
  // The copy becomes an independent, editable element: it gets its own id, loses the lock and
  // gives up its link to a template.
  e.id = newId();
  e.pageId = pageId;
  e.projectId = projectId;
  e.x = source.x + offset;
  e.y = source.y + offset;
  e.locked = false;
  e.isTemplateElement = false;
  e.templateElementId.reset();
  e.createdAt = e.updatedAt = now;
  // A copied flow frame starts a chain of its own: two frames of one chain
  // must never share a place in it.
  if (e.type == LayoutElementType::flowContent && e.flowChainId()) {
    e = e.withStyle(Json{{"flowChainId", newId().toStdString()}});
    e.flowOrder = 0;
  }
  return e;
}

std::vector<LayoutElement> LayoutClipboardCubit::paste(const QString& pageId, const QString& projectId,
                                                       const Stamps& stamps) {
  if (!hasCopiedElements()) return {};
  // The offset grows with each paste. A source at (100, 50) lands at (110, 60), then at (120, 70),
  // so repeated pastes don't cover each other.
  const std::int64_t n = state().pasteCount + 1;
  // The time is read once, so all elements of one paste share it.
  const DateTime now = stamps.at ? *stamps.at : now_();
  const auto& newId = stamps.newId ? stamps.newId : newId_;
  std::vector<LayoutElement> made;
  for (const LayoutElement& e : *state().copiedElements) {
    made.push_back(placed(e, pageId, projectId, 10.0 * n, now, newId));
  }
  // The copied elements stay in the state, which lets the same content be pasted again.
  emitState(LayoutClipboardState{state().copiedElements, n, ++changes_});
  return made;
}

std::vector<LayoutElement> LayoutClipboardCubit::duplicate(const std::vector<LayoutElement>& elements,
                                                           const QString& pageId, const QString& projectId,
                                                           const Stamps& stamps) {
  const DateTime now = stamps.at ? *stamps.at : now_();
  const auto& newId = stamps.newId ? stamps.newId : newId_;
  std::vector<LayoutElement> made;
  // The offset is a fixed 10 points from the given elements, as the paste count plays no part.
  for (const LayoutElement& e : elements) made.push_back(placed(e, pageId, projectId, 10.0, now, newId));
  return made;
}

void LayoutGridCubit::toggleGrid() {
  LayoutGridState next = state();
  next.gridVisible = !next.gridVisible;
  emitState(next);
}

void LayoutGridCubit::toggleRulers() {
  LayoutGridState next = state();
  next.rulersVisible = !next.rulersVisible;
  emitState(next);
}

void LayoutGridCubit::setGridSpacing(GridSpacing spacing) {
  LayoutGridState next = state();
  next.gridSpacing = spacing;
  emitState(next);
}

}  // namespace tellwick::page_layout

#pragma once

// The layout editor's small state holders: the selection (at most one
// element) with the resize gesture, the in-memory clipboard that makes the
// elements of a paste or duplicate, and the grid and ruler options.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "platform/state/cubit.h"

namespace tellwick::page_layout {

enum class ResizeHandle { topLeft, topCenter, topRight, middleLeft, middleRight, bottomLeft, bottomCenter, bottomRight };
QString toString(ResizeHandle handle);  // "ResizeHandle.<name>"
bool isLeftHandle(ResizeHandle handle);
bool isRightHandle(ResizeHandle handle);
bool isTopHandle(ResizeHandle handle);
bool isBottomHandle(ResizeHandle handle);

enum class GridSpacing { eighth, quarter, half };
double gridSpacingPoints(GridSpacing spacing);  // 9, 18, 36
QString gridSpacingLabel(GridSpacing spacing);  // 1/8", 1/4", 1/2"

enum class LayerAction { bringToFront, bringForward, sendBackward, sendToBack };

struct LayoutSelectionState {
  QStringList selectedIds;  // at most one
  bool isResizing = false;
  std::optional<ResizeHandle> activeHandle;
  std::int64_t version = 0;

  bool hasSelection() const { return !selectedIds.isEmpty(); }
  friend bool operator==(const LayoutSelectionState&, const LayoutSelectionState&) = default;
};

class LayoutSelectionCubit final : public Cubit<LayoutSelectionState> {
 public:
  LayoutSelectionCubit() : Cubit<LayoutSelectionState>(LayoutSelectionState{}) {}
  void select(const QString& elementId);
  void deselect();
  void startResize(ResizeHandle handle);
  void endResize();

 private:
  std::int64_t changes_ = 0;
};

struct LayoutClipboardState {
  std::optional<std::vector<LayoutElement>> copiedElements;
  std::int64_t pasteCount = 0;
  std::int64_t version = 0;

  bool hasCopiedElements() const { return copiedElements && !copiedElements->empty(); }
  friend bool operator==(const LayoutClipboardState&, const LayoutClipboardState&) = default;
};

class LayoutClipboardCubit final : public Cubit<LayoutClipboardState> {
 public:
  // Ids and times come from the generators (tests give fixed ones).
  explicit LayoutClipboardCubit(std::function<QString()> newId = {}, std::function<DateTime()> now = {});

  void copy(const std::vector<LayoutElement>& elements);
  // The ids to delete; deleting them is the caller's.
  QStringList cut(const std::vector<LayoutElement>& elements);
  // The ids and time of new copies: the editor's own, else the cubit's generators.
  struct Stamps {
    std::function<QString()> newId;
    std::optional<DateTime> at;
  };
  // New elements 10 points further right and down per paste since the copy.
  std::vector<LayoutElement> paste(const QString& pageId, const QString& projectId, const Stamps& stamps = {});
  // New elements 10 points off; the clipboard stays as it was.
  std::vector<LayoutElement> duplicate(const std::vector<LayoutElement>& elements, const QString& pageId,
                                       const QString& projectId, const Stamps& stamps = {});
  bool hasCopiedElements() const { return state().hasCopiedElements(); }

 private:
  LayoutElement placed(const LayoutElement& source, const QString& pageId, const QString& projectId, double offset,
                       const DateTime& now, const std::function<QString()>& newId) const;

  std::function<QString()> newId_;
  std::function<DateTime()> now_;
  std::int64_t changes_ = 0;
};

struct LayoutGridState {
  bool gridVisible = false;
  GridSpacing gridSpacing = GridSpacing::quarter;
  bool rulersVisible = false;
  friend bool operator==(const LayoutGridState&, const LayoutGridState&) = default;
};

class LayoutGridCubit final : public Cubit<LayoutGridState> {
 public:
  LayoutGridCubit() : Cubit<LayoutGridState>(LayoutGridState{}) {}
  void toggleGrid();
  void toggleRulers();
  void setGridSpacing(GridSpacing spacing);
};

}  // namespace tellwick::page_layout

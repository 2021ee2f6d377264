#pragma once

// Where a toolbar goes beside a selection: above the top anchor when there
// are 24 px more than its height above it, else below the bottom anchor;
// centred on the anchor and kept within the width, its y left as it is.

#include <QPointF>
#include <QSizeF>

namespace tellwick::editor {

struct ToolbarPositionDelegate {
  QPointF textFieldGlobalOffset;
  QPointF desiredTopAnchor;
  QPointF desiredBottomAnchor;
  QPointF getPositionForChild(const QSizeF& available, const QSizeF& child) const;
};

}  // namespace tellwick::editor

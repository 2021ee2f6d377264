#pragma once

// Which block card a double press lands on: a stat block opens its own
// editor, every other custom block (not the document separator) the block
// editor; anything else goes on to the default double-press handling.

#include <QPointF>
#include <optional>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_layout.h"

namespace tellwick::editor {

enum class CardTapKind { statBlock, blockNode };

struct CardTapTarget {
  QString nodeId;
  CardTapKind kind;
};

// None when the point is near no card node.
std::optional<CardTapTarget> cardDoubleTapTarget(const MutableDocument& document, const DocumentLayout& layout,
                                                 const QPointF& layoutPoint);

}  // namespace tellwick::editor

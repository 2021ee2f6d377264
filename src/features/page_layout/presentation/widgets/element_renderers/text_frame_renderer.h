#pragma once

// A text frame: its box, its text wrapped inside the padding and clipped
// there, and the overset mark when the text is taller than that room.

#include <QString>
#include <memory>
#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/element_renderers/element_view.h"

namespace tellwick::page_layout {

class TextFrameRenderer {
 public:
  static std::unique_ptr<ElementView> layout(const LayoutElement& element, const ElementViewInputs& inputs);

  // The frame's text, read from its stored content by the rules every
  // reader of frame text shares.
  static QString extractText(const std::optional<QString>& contentJson);
  // "center", "right", "justified" or "justify"; anything else is left.
  static Qt::Alignment textAlignment(const QString& value);
};

}  // namespace tellwick::page_layout

#pragma once

// The arrows of the selected flow frame's chain: dashed lines with arrow
// heads from each frame's right-edge middle to the next one's left-edge
// middle, in flow order, at the frames' stored places.

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"

class QPainter;

namespace tellwick::page_layout {

struct FlowChainPainter {
  static constexpr unsigned kColor = 0xFF00BCD4;
  static constexpr double kWidth = 2;
  static constexpr double kDash = 6;
  static constexpr double kGap = 4;
  static constexpr double kHeadLength = 8;
  static constexpr double kHeadHalfWidth = 3.2;

  std::vector<LayoutElement> elements;
  std::optional<QString> selectedElementId;

  // The selected frame's chain in flow order (no order counts as 0; equal
  // orders keep the list's order), visible or not; empty when the
  // selection is no flow frame with a chain.
  std::vector<const LayoutElement*> chain() const;
  void paint(QPainter& painter) const;
  bool needsRepaint(const FlowChainPainter& previous) const {
    return elements != previous.elements || selectedElementId != previous.selectedElementId;
  }

  // One arrow; nothing for points that coincide or are not finite.
  static void paintArrow(QPainter& painter, QPointF from, QPointF to);
};

}  // namespace tellwick::page_layout

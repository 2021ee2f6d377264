/*
 * Links the flow frames that share the selected frame's chain with arrows. paint asks chain for
 * the frames in order and hands each neighbouring pair to paintArrow, which checks the points and
 * draws shaft and head. Nothing is cached, so each paint works from the current elements and
 * selection.
 */
#include "features/page_layout/presentation/widgets/painters/flow_chain_painter.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace tellwick::page_layout {

namespace {

bool chainPointFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// An arrow longer than this is between damaged places; drawn solid.
constexpr double kMaxDashedLength = 1e5;

// Needs a finite length above zero, which paintArrow checks first. Dashes start every 10 units and
// the last is cut at the end: a length of 23 gives 0 to 6, 10 to 16 and 20 to 23.
QPainterPath chainDashes(QPointF from, QPointF to) {
  QPainterPath path;
  const double length = QLineF(from, to).length();
  const QPointF u = (to - from) / length;
  for (double d = 0; d < length; d += FlowChainPainter::kDash + FlowChainPainter::kGap) {
    path.moveTo(from + u * d);
    path.lineTo(from + u * std::min(d + FlowChainPainter::kDash, length));
  }
  return path;
}

}  // namespace

// The pointers lead into elements and hold only until that vector changes or goes.
std::vector<const LayoutElement*> FlowChainPainter::chain() const {
  if (!selectedElementId) return {};
  const auto selected = std::find_if(elements.begin(), elements.end(),
                                     [&](const LayoutElement& e) { return e.id == *selectedElementId; });
  if (selected == elements.end() || selected->type != LayoutElementType::flowContent) return {};
  const std::optional<QString> chainId = selected->flowChainId();
  if (!chainId) return {};
  std::vector<const LayoutElement*> out;
  for (const LayoutElement& e : elements) {
    if (e.type == LayoutElementType::flowContent && e.flowChainId() == chainId) out.push_back(&e);
  }
  std::stable_sort(out.begin(), out.end(), [](const LayoutElement* a, const LayoutElement* b) {
    return a->flowOrder.value_or(0) < b->flowOrder.value_or(0);
  });
  return out;
}

void FlowChainPainter::paintArrow(QPainter& painter, QPointF from, QPointF to) {
  if (!chainPointFinite(from) || !chainPointFinite(to) || from == to) return;
  const double length = QLineF(from, to).length();
  // Two finite points can still be so far apart that their distance overflows.
  if (!std::isfinite(length)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(kColor), kWidth);
  // Qt's default square cap would lengthen each dash at both ends and narrow the gaps.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (length <= kMaxDashedLength) {
    painter.drawPath(chainDashes(from, to));
  } else {
    painter.drawLine(QLineF(from, to));
  }
  // From (0,0) to (100,0), u is (1,0) and n is (0,1), so the head has its tip at (100,0) and its
  // back corners at (92,3.2) and (92,-3.2).
  const QPointF u = (to - from) / length;
  const QPointF n(-u.y(), u.x());
  const QPointF base = to - kHeadLength * u;
  const QPolygonF head({to, base + kHeadHalfWidth * n, base - kHeadHalfWidth * n});
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kColor));
  painter.drawPolygon(head);
  painter.restore();
}

void FlowChainPainter::paint(QPainter& painter) const {
  const std::vector<const LayoutElement*> frames = chain();
  // Starting at 1 means an empty chain or a single frame draws nothing.
  for (size_t i = 1; i < frames.size(); ++i) {
    const LayoutElement& a = *frames[i - 1];
    const LayoutElement& b = *frames[i];
    paintArrow(painter, QPointF(a.x + a.width, a.y + a.height / 2), QPointF(b.x, b.y + b.height / 2));
  }
}

}  // namespace tellwick::page_layout

/*
 * Holds the mechanics elements share: sizing, painting a child at its offset, asking whether an
 * element can continue on another page, and the plain spacers and breaks. Layout runs first and
 * leaves sizes and offsets in each box; painting then reads those boxes, so it relies on the
 * layout before it. The layout report's lookup and reset are here too.
 */
#include "platform/pdf/pdf_element.h"

#include <QPainter>

#include "platform/pdf/pdf_layout_report.h"

namespace tellwick::pdf {

PdfElement::~PdfElement() = default;
PdfWidgetContext::~PdfWidgetContext() = default;

void PdfElement::setSize(QSizeF size) {
  box_.setSize(QSizeF(clampSize(size.width()), clampSize(size.height())));
}

void paintChild(PdfPaintContext& context, PdfElement& child, double clipHeight) {
  QPainter& painter = *context.painter;
  painter.save();
  painter.translate(child.box().topLeft());
  if (clipHeight < kPdfInfinity) {
    // Only the bottom is cut: things standing beside the column stay.
    painter.setClipRect(QRectF(-1e5, 0, 2e5, clampSize(clipHeight)), Qt::IntersectClip);
  }
  // The translation is already applied, so a rectangle at the origin maps to the child's place
  // with its ancestors' offsets included. The whole box is recorded, even when clipHeight cuts the
  // painting short.
  if (context.report && !child.tag().isEmpty()) {
    const QRectF local(QPointF(0, 0), child.box().size());
    context.report->addPlacement({child.tag(), context.pageIndex, painter.worldTransform().mapRect(local)});
  }
  child.paint(context);
  painter.restore();
}

PdfSpanningElement* asSpanning(PdfElement* element) {
  // The cast settles the kind and canSpan() the present state; a null element gives null.
  auto* spanning = dynamic_cast<PdfSpanningElement*>(element);
  return spanning && spanning->canSpan() ? spanning : nullptr;
}

std::vector<PdfLayoutReport::Placement> PdfLayoutReport::placementsOf(const QString& tag) const {
  std::vector<Placement> out;
  for (const Placement& p : placements_) {
    if (p.tag == tag) out.push_back(p);
  }
  return out;
}

void PdfLayoutReport::clear() {
  pages_.clear();
  placements_.clear();
  clipped_.clear();
}

PdfSpace::PdfSpace(std::optional<double> width, std::optional<double> height, PdfElementPtr child)
    : child_(std::move(child)) {
  if (width) width_ = clampSize(*width);
  if (height) height_ = clampSize(*height);
}

PdfElementPtr PdfSpace::vertical(double height) { return std::make_shared<PdfSpace>(0, height); }
PdfElementPtr PdfSpace::horizontal(double width) { return std::make_shared<PdfSpace>(width, 0); }

void PdfSpace::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  if (!child_) {
    setSize(constraints.constrain(QSizeF(width_.value_or(0), height_.value_or(0))));
    return;
  }
  // A set side is fixed for the child; an unset one is the child's own.
  PdfBoxConstraints inner = constraints;
  if (width_) inner.minWidth = inner.maxWidth = constraints.constrainWidth(*width_);
  if (height_) inner.minHeight = inner.maxHeight = constraints.constrainHeight(*height_);
  child_->layout(context, inner);
  child_->setOffset(QPointF(0, 0));
  // Bounded by inner, whose minimum and maximum are equal on a set side, so a child narrower than
  // a fixed width still leaves the space at that width.
  setSize(inner.constrain(child_->box().size()));
}

void PdfSpace::paint(PdfPaintContext& context) {
  if (child_) paintChild(context, *child_);
}

void PdfPageBreak::layout(const PdfLayoutContext&, const PdfBoxConstraints& constraints) {
  setSize(constraints.constrain(QSizeF(0, 0)));
}

void PdfConditionalBreak::layout(const PdfLayoutContext&, const PdfBoxConstraints& constraints) {
  setSize(constraints.constrain(QSizeF(0, 0)));
}

}  // namespace tellwick::pdf

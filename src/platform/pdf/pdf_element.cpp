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
  if (context.report && !child.tag().isEmpty()) {
    const QRectF local(QPointF(0, 0), child.box().size());
    context.report->addPlacement({child.tag(), context.pageIndex, painter.worldTransform().mapRect(local)});
  }
  child.paint(context);
  painter.restore();
}

PdfSpanningElement* asSpanning(PdfElement* element) {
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

PdfSpace::PdfSpace(double width, double height, PdfElementPtr child)
    : width_(clampSize(width)), height_(clampSize(height)), child_(std::move(child)) {}

PdfElementPtr PdfSpace::vertical(double height) { return std::make_shared<PdfSpace>(0, height); }
PdfElementPtr PdfSpace::horizontal(double width) { return std::make_shared<PdfSpace>(width, 0); }

void PdfSpace::layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) {
  const QSizeF size = constraints.constrain(QSizeF(width_, height_));
  if (child_) {
    child_->layout(context, PdfBoxConstraints::tight(size.width(), size.height()));
    child_->setOffset(QPointF(0, 0));
  }
  setSize(size);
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

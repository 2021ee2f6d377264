/*
 * Lays out and paints the elements a PDF page is composed of, and lets the spanning ones continue
 * from page to page. Each layout() normalizes its constraints, lays the children out, gives them
 * offsets inside itself and sets its own size; paint() then relies on those results, so it must
 * come after layout(). A column also records which children it placed and where it stopped.
 * saveContext() carries that stop out, restoreContext() sets it as the start of the next layout(),
 * and rewind() goes back to the beginning. The single-child wrappers pass these calls on to a
 * child that spans.
 */
#include "platform/pdf/pdf_layout_elements.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_color_paint.h"
#include "platform/pdf/pdf_layout_report.h"

namespace tellwick::pdf {

namespace {

// Heights within this of the room left still fit, so rounding never pushes
// an element to the next page.
constexpr double kPdfLayoutFitTolerance = 0.0001;

// Leading space and gap between children for a main-axis alignment.
std::pair<double, double> pdfLayoutMainSpacing(PdfMainAxisAlignment alignment, double free, int count) {
  // Children that overflow give a negative free space; as zero it makes them start at 0 and run
  // past the far end instead of starting before the near one.
  free = std::max(0.0, free);
  switch (alignment) {
    case PdfMainAxisAlignment::start: return {0, 0};
    case PdfMainAxisAlignment::end: return {free, 0};
    case PdfMainAxisAlignment::center: return {free / 2, 0};
    // With 30 free and 3 children each gap is 15. A single child has no gap, which also avoids
    // dividing by zero.
    case PdfMainAxisAlignment::spaceBetween: return {0, count > 1 ? free / (count - 1) : 0};
    // With 30 free and 3 children the gap is 10 and the lead half of that, 5.
    case PdfMainAxisAlignment::spaceAround: return count > 0 ? std::pair{free / count / 2, free / count} : std::pair{0.0, 0.0};
    // One share more than there are children: 30 free and 2 children give 10 before, between and
    // after.
    case PdfMainAxisAlignment::spaceEvenly: return {free / (count + 1), free / (count + 1)};
  }
  return {0, 0};
}

// Offset of a child across the main axis. A child larger than the room gets 0, so it overflows at
// the far side only.
double pdfLayoutCrossOffset(PdfCrossAxisAlignment alignment, double room, double size) {
  switch (alignment) {
    case PdfCrossAxisAlignment::start:
    case PdfCrossAxisAlignment::stretch: return 0;
    case PdfCrossAxisAlignment::end: return std::max(0.0, room - size);
    case PdfCrossAxisAlignment::center: return std::max(0.0, (room - size) / 2);
  }
  return 0;
}

// A nested element is at the page top only if its container is too and nothing stands before it,
// so the flag can be cleared on the way down but not set again.
PdfLayoutContext pdfLayoutBelowTop(const PdfLayoutContext& context, bool atTop) {
  PdfLayoutContext c = context;
  c.atPageTop = context.atPageTop && atTop;
  return c;
}

void pdfLayoutLogClipped(QSizeF size) {
  logDebug(QStringLiteral("PdfBuilder"),
           QStringLiteral("an element of %1 x %2 pt fits no page; placed at the top of one and clipped")
               .arg(size.width(), 0, 'f', 1)
               .arg(size.height(), 0, 'f', 1));
}

}  // namespace

// ---- Row

PdfRow::PdfRow(std::vector<PdfFlexChild> children, PdfMainAxisAlignment mainAxis, PdfCrossAxisAlignment crossAxis,
               PdfMainAxisSize mainAxisSize)
    : children_(std::move(children)), mainAxis_(mainAxis), crossAxis_(crossAxis), mainAxisSize_(mainAxisSize) {
  // Null elements go here, once, so the loops below can use each element unchecked and a missing
  // child takes no gap.
  std::erase_if(children_, [](const PdfFlexChild& c) { return !c.element; });
}

// Works in two passes, because the flexible children share what the fixed ones leave and those
// widths must be known first.
void PdfRow::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  const bool stretch = crossAxis_ == PdfCrossAxisAlignment::stretch && constraints.hasBoundedHeight();
  // Stretching needs a known height. Without one the children keep their own heights, with no
  // minimum.
  const double childMinH = stretch ? constraints.maxHeight : 0;
  double fixed = 0;
  int totalFlex = 0;
  for (PdfFlexChild& c : children_) {
    if (c.flex > 0) {
      totalFlex += c.flex;
      continue;
    }
    // Fixed children are measured with no width limit, so together they can be wider than the row;
    // the room for flexible children is then 0.
    c.element->layout(context, {0, kPdfInfinity, childMinH, constraints.maxHeight});
    fixed += c.element->box().width();
  }
  const double room = constraints.hasBoundedWidth() ? std::max(0.0, constraints.maxWidth - fixed) : 0;
  double used = fixed;
  for (PdfFlexChild& c : children_) {
    if (c.flex == 0) continue;
    // Room 90 shared by flex 1 and 2 gives 30 and 60. A child that gets here has added its own
    // flex to the total, so the total is not zero.
    const double w = room * c.flex / totalFlex;
    c.element->layout(context, {w, w, childMinH, constraints.maxHeight});
    used += c.element->box().width();
  }
  double height = 0;
  for (const PdfFlexChild& c : children_) height = std::max(height, c.element->box().height());
  height = stretch ? constraints.maxHeight : constraints.constrainHeight(height);
  const double width = (mainAxisSize_ == PdfMainAxisSize::max && constraints.hasBoundedWidth())
                           ? constraints.maxWidth
                           : constraints.constrainWidth(used);
  // Flexible children have already taken the free room, so the main-axis alignment counts only in
  // a row without them.
  auto [x, gap] = pdfLayoutMainSpacing(totalFlex > 0 ? PdfMainAxisAlignment::start : mainAxis_, width - used,
                                       int(children_.size()));
  for (PdfFlexChild& c : children_) {
    const QSizeF s = c.element->box().size();
    c.element->setOffset(QPointF(x, pdfLayoutCrossOffset(crossAxis_, height, s.height())));
    x += s.width() + gap;
  }
  setSize(QSizeF(width, height));
}

void PdfRow::paint(PdfPaintContext& context) {
  for (PdfFlexChild& c : children_) paintChild(context, *c.element);
}

// ---- Column

void PdfColumnContext::apply(const PdfWidgetContext& other) {
  // A context of another kind is a caller's mistake; it changes nothing.
  const auto* o = dynamic_cast<const PdfColumnContext*>(&other);
  if (!o) return;
  nextChild = o->nextChild;
  // The child context is cloned, not shared, so a later change to one context does not reach the
  // other. Nested columns are copied level by level this way.
  childContext = o->childContext ? o->childContext->clone() : nullptr;
}

std::shared_ptr<PdfWidgetContext> PdfColumnContext::clone() const {
  auto c = std::make_shared<PdfColumnContext>();
  c->apply(*this);
  return c;
}

QString PdfColumnContext::toString() const {
  return QStringLiteral("PdfColumnContext(next: %1, child: %2)")
      .arg(nextChild)
      .arg(childContext ? childContext->toString() : QStringLiteral("none"));
}

PdfColumn::PdfColumn(std::vector<PdfFlexChild> children, PdfMainAxisAlignment mainAxis,
                     PdfCrossAxisAlignment crossAxis, PdfMainAxisSize mainAxisSize)
    : children_(std::move(children)), mainAxis_(mainAxis), crossAxis_(crossAxis), mainAxisSize_(mainAxisSize) {
  std::erase_if(children_, [](const PdfFlexChild& c) { return !c.element; });
}

void PdfColumn::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  // Only the results of the previous layout are cleared. start_ and pendingChildContext_ are input
  // from restoreContext() and must survive, or every page would begin with the first child again.
  placed_.clear();
  partial_ = -1;
  hasMore_ = false;
  const bool anyFlex = std::any_of(children_.begin(), children_.end(), [](const PdfFlexChild& c) { return c.flex > 0; });
  // With an unbounded height there is nothing to share out: layoutFlowing() ignores flex and gives
  // flexible children their own height.
  if (constraints.hasBoundedHeight() && (anyFlex || mainAxisSize_ == PdfMainAxisSize::max)) {
    layoutFlex(context, constraints);
  } else {
    layoutFlowing(context, constraints);
  }
}

// The height is left unbounded so that a child reports its full height, which layoutFlowing() then
// compares with the room left.
static PdfBoxConstraints pdfColumnChildConstraints(const PdfBoxConstraints& c, PdfCrossAxisAlignment cross) {
  if (cross == PdfCrossAxisAlignment::stretch && c.hasBoundedWidth()) return {c.maxWidth, c.maxWidth, 0, kPdfInfinity};
  return {0, c.maxWidth, 0, kPdfInfinity};
}

// Places every child from start_ on this page and leaves hasMore_ false. Page breaks are not acted
// on here, and content taller than the height runs past it without being clipped.
void PdfColumn::layoutFlex(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) {
  const PdfBoxConstraints childC = pdfColumnChildConstraints(constraints, crossAxis_);
  double fixed = 0;
  int totalFlex = 0;
  for (int i = start_; i < int(children_.size()); ++i) {
    PdfFlexChild& c = children_[i];
    if (c.flex > 0) {
      totalFlex += c.flex;
      continue;
    }
    c.element->layout(context, childC);
    fixed += c.element->box().height();
  }
  const double room = std::max(0.0, constraints.maxHeight - fixed);
  double used = fixed;
  for (int i = start_; i < int(children_.size()); ++i) {
    PdfFlexChild& c = children_[i];
    if (c.flex == 0) continue;
    // With a height of 300, 100 of it fixed, flex 1 and 3 get 50 and 150. Equal minimum and
    // maximum heights ask the child to take exactly its share.
    const double h = room * c.flex / totalFlex;
    c.element->layout(context, {childC.minWidth, childC.maxWidth, h, h});
    used += c.element->box().height();
  }
  const double height = mainAxisSize_ == PdfMainAxisSize::max || totalFlex > 0 ? constraints.maxHeight
                                                                               : constraints.constrainHeight(used);
  const int count = int(children_.size()) - start_;
  auto [y, gap] = pdfLayoutMainSpacing(totalFlex > 0 ? PdfMainAxisAlignment::start : mainAxis_, height - used, count);
  double width = 0;
  for (int i = start_; i < int(children_.size()); ++i) {
    PdfElement& e = *children_[i].element;
    e.setOffset(QPointF(0, y));
    y += e.box().height() + gap;
    width = std::max(width, e.box().width());
    placed_.push_back({i, kPdfInfinity});
  }
  next_ = int(children_.size());
  alignCross(constraints.constrainWidth(
      crossAxis_ == PdfCrossAxisAlignment::stretch && constraints.hasBoundedWidth() ? constraints.maxWidth : width));
  // alignCross() has just set the width, so the height has to be set after it, keeping that width.
  setSize(QSizeF(box().width(), height));
}

// Measures each child at full height, then does one of four things: places it whole, cuts it if it
// spans, clips it if it stands at the page top, or leaves it for the next page. Each early exit
// sets next_ to the child to resume with.
void PdfColumn::layoutFlowing(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) {
  const PdfBoxConstraints childC = pdfColumnChildConstraints(constraints, crossAxis_);
  const bool bounded = constraints.hasBoundedHeight();
  const double maxH = constraints.maxHeight;
  double y = 0;
  double width = 0;
  next_ = int(children_.size());
  bool placedAny = false;
  for (int i = start_; i < int(children_.size()); ++i) {
    PdfElement& child = *children_[i].element;
    // A child counts as placed even with zero height, so after an empty one the flow is no longer
    // at the top.
    const bool atTop = context.atPageTop && !placedAny && y <= 0;
    const PdfLayoutContext childContext = pdfLayoutBelowTop(context, !placedAny && y <= 0);
    if (bounded) {
      // Breaks act only under a bounded height. Under an unbounded one they are laid out like
      // other children.
      if (dynamic_cast<PdfPageBreak*>(&child)) {
        // A break at the page top is skipped, so two breaks in a row do not leave an empty page
        // between them.
        if (atTop) continue;
        next_ = i + 1;
        break;
      }
      if (auto* conditional = dynamic_cast<PdfConditionalBreak*>(&child)) {
        // With maxH 700, y 650 and a minimum of 80, the 50 left is too little and the page ends
        // here. At the page top the test is skipped, since moving on would leave an empty page.
        if (!atTop && maxH - y < conditional->minHeight()) {
          next_ = i + 1;
          break;
        }
        continue;
      }
    }
    auto* spanningType = dynamic_cast<PdfSpanningElement*>(&child);
    // Only the child that was cut gets its context back, and before it is laid out, so that the
    // measuring covers what remains of it. The context is kept, so a repeated layout resumes at
    // the same place.
    if (i == start_ && pendingChildContext_ && spanningType) spanningType->restoreContext(*pendingChildContext_);
    child.layout(childContext, childC);
    const double h = child.box().height();
    // With y 500 and maxH 700, a child of 200.00005 still fits thanks to the tolerance.
    if (!bounded || y + h <= maxH + kPdfLayoutFitTolerance) {
      child.setOffset(QPointF(0, y));
      placed_.push_back({i, kPdfInfinity});
      y += h;
      width = std::max(width, child.box().width());
      placedAny = true;
      continue;
    }
    // Asked after the measuring layout, not before: PdfKeepTogether finds out in that pass whether
    // it is taller than a page, and its canSpan() depends on the answer.
    if (PdfSpanningElement* spanning = asSpanning(&child)) {
      // This second layout replaces the full-height result. With maxH 700 and y 500 the child now
      // has 200 to fill.
      child.layout(childContext, childC.withMaxHeight(maxH - y));
      child.setOffset(QPointF(0, y));
      // A spanning child may still come out taller than the room it was given. It is then clipped
      // to that room, and y below advances no further than the page end.
      const double cut = child.box().height() > maxH - y + kPdfLayoutFitTolerance ? maxH - y : kPdfInfinity;
      placed_.push_back({i, cut});
      y += std::min(child.box().height(), maxH - y);
      width = std::max(width, child.box().width());
      placedAny = true;
      if (spanning->hasMoreContent()) {
        // Resuming at the same index, with partial_ set, makes saveContext() take the child's own
        // context along.
        partial_ = i;
        next_ = i;
        break;
      }
      continue;
    }
    if (atTop) {
      // Fits no page and cannot be cut: place it here and clip it, so the
      // flow moves on.
      pdfLayoutLogClipped(child.box().size());
      child.setOffset(QPointF(0, y));
      placed_.push_back({i, maxH - y});
      y = maxH;
      width = std::max(width, child.box().width());
      placedAny = true;
      next_ = i + 1;
      break;
    }
    // The child moves whole to the next page. If it is too tall there as well, it meets the
    // page-top branch above, which keeps the flow from retrying it forever.
    next_ = i;
    break;
  }
  hasMore_ = bounded && next_ < int(children_.size());
  alignCross(constraints.constrainWidth(
      crossAxis_ == PdfCrossAxisAlignment::stretch && constraints.hasBoundedWidth() ? constraints.maxWidth : width));
  setSize(QSizeF(box().width(), constraints.constrainHeight(y)));
}

// Runs after all children are placed, because the final width depends on the widest of them. It
// changes only x: a centred child of 80 in a width of 200 goes to 60. The height set here is
// provisional; both callers set it afterwards.
void PdfColumn::alignCross(double width) {
  for (const Placed& p : placed_) {
    PdfElement& e = *children_[p.index].element;
    e.setOffset(QPointF(pdfLayoutCrossOffset(crossAxis_, width, e.box().width()), e.box().y()));
  }
  setSize(QSizeF(width, box().height()));
}

// Goes through placed_, not children_, so children of earlier and later pages are left out.
void PdfColumn::paint(PdfPaintContext& context) {
  for (const Placed& p : placed_) {
    PdfElement& e = *children_[p.index].element;
    // A finite clip height marks a child that was cut off, while kPdfInfinity means unclipped. The
    // report is optional.
    if (p.clipHeight < kPdfInfinity && context.report) context.report->addClipped(e.box().size());
    paintChild(context, e, p.clipHeight);
  }
}

// Describes the stop of the latest layout(), so it has to be called before the next layout or
// rewind replaces it. The child context is cloned to stay independent of the child.
std::shared_ptr<PdfWidgetContext> PdfColumn::saveContext() {
  auto c = std::make_shared<PdfColumnContext>();
  c->nextChild = next_;
  if (partial_ >= 0) {
    if (auto* spanning = dynamic_cast<PdfSpanningElement*>(children_[partial_].element.get())) {
      c->childContext = spanning->saveContext()->clone();
    }
  }
  return c;
}

void PdfColumn::rewind() {
  start_ = 0;
  pendingChildContext_.reset();
  placed_.clear();
  next_ = 0;
  partial_ = -1;
  hasMore_ = false;
  // Children keep continuation state of their own, so resetting only the column would leave a cut
  // child resuming in its middle.
  for (PdfFlexChild& child : children_) {
    if (auto* spanning = dynamic_cast<PdfSpanningElement*>(child.element.get())) spanning->rewind();
  }
}

void PdfColumn::restoreContext(const PdfWidgetContext& context) {
  const auto* c = dynamic_cast<const PdfColumnContext*>(&context);
  if (!c) return;
  // A stop at the end of the list is valid: the next layout then places nothing. Clamping keeps an
  // index outside the list from reaching the loops.
  start_ = std::clamp(c->nextChild, 0, int(children_.size()));
  pendingChildContext_ = c->childContext ? c->childContext->clone() : nullptr;
}

// ---- Single-child wrappers

bool PdfSingleChild::hasMoreContent() const {
  auto* spanning = dynamic_cast<PdfSpanningElement*>(child_.get());
  return spanning && spanning->hasMoreContent();
}

std::shared_ptr<PdfWidgetContext> PdfSingleChild::saveContext() {
  auto* spanning = dynamic_cast<PdfSpanningElement*>(child_.get());
  // A child that cannot span still yields an empty context instead of null, because
  // PdfColumn::saveContext() calls clone() on the result unchecked.
  return spanning ? spanning->saveContext() : std::make_shared<PdfColumnContext>();
}

void PdfSingleChild::rewind() {
  if (auto* spanning = dynamic_cast<PdfSpanningElement*>(child_.get())) spanning->rewind();
}

void PdfSingleChild::restoreContext(const PdfWidgetContext& context) {
  if (auto* spanning = dynamic_cast<PdfSpanningElement*>(child_.get())) spanning->restoreContext(context);
}

// Takes the insets off the room for the child. A maximum of 100 with 30 of insets leaves 70;
// insets larger than the room leave 0, not a negative size.
static PdfBoxConstraints pdfDeflate(const PdfBoxConstraints& c, const PdfEdgeInsets& p) {
  const double h = p.horizontal();
  const double v = p.vertical();
  PdfBoxConstraints d{std::max(0.0, c.minWidth - h), std::max(0.0, c.maxWidth - h), std::max(0.0, c.minHeight - v),
                      std::max(0.0, c.maxHeight - v)};
  return d.normalized();
}

static PdfEdgeInsets pdfCleanInsets(PdfEdgeInsets p) {
  return {clampSize(p.left), clampSize(p.top), clampSize(p.right), clampSize(p.bottom)};
}

// Lays `child` (may be null) out inset by `padding` and gives the outer size.
static QSizeF pdfLayoutInset(PdfElement* child, const PdfLayoutContext& context, const PdfBoxConstraints& constraints,
                             const PdfEdgeInsets& padding) {
  QSizeF inner(0, 0);
  if (child) {
    child->layout(context, pdfDeflate(constraints, padding));
    child->setOffset(QPointF(padding.left, padding.top));
    inner = child->box().size();
  }
  // Without a child the box is just the insets. When the constraints demand more than insets and
  // child need, the extra room falls to the right and below.
  return constraints.constrain(QSizeF(inner.width() + padding.horizontal(), inner.height() + padding.vertical()));
}

PdfPadding::PdfPadding(PdfEdgeInsets padding, PdfElementPtr child, PdfPaddingAtBreaks atBreaks)
    : PdfSingleChild(std::move(child)), padding_(pdfCleanInsets(padding)), atBreaks_(atBreaks) {}

void PdfPadding::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  if (atBreaks_ == PdfPaddingAtBreaks::kept) {
    setSize(pdfLayoutInset(child_.get(), context, constraints, padding_));
    return;
  }
  PdfEdgeInsets p = padding_;
  // Space above only separates the child from content before it on the same page, so a continued
  // child or one at the page top does without.
  if (continuing_ || context.atPageTop) p.top = 0;
  // An unbounded height is the measuring case: there is no page end to cut the bottom inset, so it
  // counts in full.
  if (!constraints.hasBoundedHeight() || !child_) {
    setSize(pdfLayoutInset(child_.get(), context, constraints, p));
    return;
  }
  // The bottom is not held back from the child: it follows where the child
  // ends, cut by the page's end.
  PdfEdgeInsets above = p;
  above.bottom = 0;
  // With a height of 700, top 10 and bottom 20, the child may use 690. If it ends at 685, the sum
  // of 715 is constrained to 700 and 5 of the bottom remains.
  child_->layout(context, pdfDeflate(constraints, above));
  child_->setOffset(QPointF(p.left, p.top));
  const QSizeF inner = child_->box().size();
  // Must follow the child's layout, which decides whether content is left. If so, the bottom waits
  // for the page where the child ends.
  const double bottom = hasMoreContent() ? 0 : p.bottom;
  setSize(constraints.constrain(QSizeF(inner.width() + p.horizontal(), p.top + inner.height() + bottom)));
}

void PdfPadding::rewind() {
  continuing_ = false;
  PdfSingleChild::rewind();
}

// A restore means the child began on an earlier page. The flag then holds for later layouts until
// rewind().
void PdfPadding::restoreContext(const PdfWidgetContext& context) {
  continuing_ = true;
  PdfSingleChild::restoreContext(context);
}

void PdfPadding::paint(PdfPaintContext& context) {
  if (child_) paintChild(context, *child_);
}

// ---- Center

void PdfCenter::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  QSizeF childSize(0, 0);
  if (child_) {
    // The minimum is loosened so that the child can be smaller than the area it is centred in.
    child_->layout(context, constraints.loosened());
    childSize = child_->box().size();
  }
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : constraints.constrainWidth(childSize.width());
  const double h =
      constraints.hasBoundedHeight() ? constraints.maxHeight : constraints.constrainHeight(childSize.height());
  // A child of 40 in a width of 100 goes to 30, leaving 30 on both sides.
  if (child_) child_->setOffset(QPointF((w - childSize.width()) / 2, (h - childSize.height()) / 2));
  setSize(QSizeF(w, h));
}

void PdfCenter::paint(PdfPaintContext& context) {
  if (child_) paintChild(context, *child_);
}

// ---- Box

PdfBox::PdfBox(PdfBoxDecoration decoration, PdfEdgeInsets padding, PdfElementPtr child, std::optional<double> width,
               std::optional<double> height)
    : PdfSingleChild(std::move(child)),
      decoration_(std::move(decoration)),
      padding_(pdfCleanInsets(padding)),
      width_(width),
      height_(height) {
  if (width_) width_ = clampSize(*width_);
  if (height_) height_ = clampSize(*height_);
}

void PdfBox::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  PdfBoxConstraints constraints = raw.normalized();
  // A set size narrows the constraints to it (infinity: all the room allowed).
  auto narrow = [](double& lo, double& hi, std::optional<double> v) {
    // With limits 0 to 300, a width of 120 sets both to 120 and one of 400 sets both to 300. An
    // infinite size under an unbounded limit changes nothing, so the box wraps its child.
    if (!v) return;
    if (*v >= kPdfInfinity) {
      if (hi < kPdfInfinity) lo = hi;
      return;
    }
    // The upper bound is raised to lo if needed, because std::clamp requires ordered bounds.
    const double t = std::clamp(*v, lo, std::max(lo, hi));
    lo = hi = t;
  };
  narrow(constraints.minWidth, constraints.maxWidth, width_);
  narrow(constraints.minHeight, constraints.maxHeight, height_);
  // A set size includes the padding: a width of 120 with 10 on each side leaves the child exactly
  // 100.
  setSize(pdfLayoutInset(child_.get(), context, constraints, padding_));
}

static QPainterPath pdfBoxPath(const QRectF& r, const PdfCornerRadii& radii) {
  QPainterPath path;
  // Half the shorter side is the largest radius at which neighbouring corners do not overlap: in a
  // box of 40 x 20 a radius of 30 becomes 10.
  const double limit = std::min(r.width(), r.height()) / 2;
  const double tl = std::min(clampSize(radii.topLeft), limit);
  const double tr = std::min(clampSize(radii.topRight), limit);
  const double br = std::min(clampSize(radii.bottomRight), limit);
  const double bl = std::min(clampSize(radii.bottomLeft), limit);
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  // Qt counts angles counterclockwise from three o'clock, so the negative sweep turns clockwise,
  // in the direction of the outline. Here it goes from twelve to three o'clock.
  if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

// Draws fill, border and child in that order, so the child ends up on top. On each page the
// outline follows the size from that page's layout.
void PdfBox::paint(PdfPaintContext& context) {
  QPainter& p = *context.painter;
  const QRectF r(QPointF(0, 0), box().size());
  const PdfBorder& b = decoration_.border;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  if (decoration_.fill && decoration_.fill->alpha() > 0 && !r.isEmpty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(*decoration_.fill));
    p.drawPath(pdfBoxPath(r, decoration_.radii));
  }
  const bool uniform = b.left.width == b.top.width && b.left.width == b.right.width &&
                       b.left.width == b.bottom.width && b.left.color == b.top.color &&
                       b.left.color == b.right.color && b.left.color == b.bottom.color;
  if (uniform && clampSize(b.left.width) > 0) {
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // inside the box. A width of 4 insets by 2 and turns a radius of 10 into 8, and the outer edge
    // of the stroke is back at 10.
    const double w = b.left.width;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(toQColor(b.left.color), w));
    PdfCornerRadii inner = decoration_.radii;
    for (double* v : {&inner.topLeft, &inner.topRight, &inner.bottomRight, &inner.bottomLeft}) {
      *v = std::max(0.0, *v - w / 2);
    }
    p.drawPath(pdfBoxPath(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner));
  } else {
    // Uneven sides are drawn as bars along each edge, inside the box.
    p.setPen(Qt::NoPen);
    // Equal sides without a width also get here and draw nothing. The bars are straight and ignore
    // the corner radii.
    auto bar = [&](const PdfBorderSide& side, const QRectF& rect) {
      if (clampSize(side.width) > 0) p.fillRect(rect, toQColor(side.color));
    };
    bar(b.left, QRectF(0, 0, std::min(b.left.width, r.width()), r.height()));
    bar(b.right, QRectF(r.width() - std::min(b.right.width, r.width()), 0, std::min(b.right.width, r.width()), r.height()));
    // Top and bottom come last, so where sides of different colours meet, their colour covers the
    // corners.
    bar(b.top, QRectF(0, 0, r.width(), std::min(b.top.width, r.height())));
    bar(b.bottom, QRectF(0, r.height() - std::min(b.bottom.width, r.height()), r.width(), std::min(b.bottom.width, r.height())));
  }
  // Restored before the child is painted, so the pen, brush and render hint set here do not carry
  // over to it.
  p.restore();
  if (child_) paintChild(context, *child_);
}

// ---- Stack

void PdfStack::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  double w = 0;
  double h = 0;
  // Children in the flow come first, because their size makes the stack's, and the positioned ones
  // are measured against that.
  for (PdfStackChild& c : children_) {
    if (!c.element || c.positioned) continue;
    c.element->layout(context, constraints.loosened());
    c.element->setOffset(QPointF(0, 0));
    w = std::max(w, c.element->box().width());
    h = std::max(h, c.element->box().height());
  }
  if (fillWidth_ && constraints.hasBoundedWidth()) w = constraints.maxWidth;
  const QSizeF size = constraints.constrain(QSizeF(w, h));
  for (PdfStackChild& c : children_) {
    if (!c.element || !c.positioned) continue;
    PdfBoxConstraints cc;
    // Opposite edges fix the size: a stack width of 200 with left 20 and right 30 makes the child
    // 150 wide.
    if (c.left && c.right) cc.minWidth = cc.maxWidth = std::max(0.0, size.width() - *c.left - *c.right);
    if (c.top && c.bottom) cc.minHeight = cc.maxHeight = std::max(0.0, size.height() - *c.top - *c.bottom);
    c.element->layout(context, cc);
    const QSizeF s = c.element->box().size();
    // Left wins over right, and with neither the child stands at 0. In a width of 200, a child of
    // 50 with right 10 goes to 140.
    const double x = c.left ? *c.left : c.right ? size.width() - *c.right - s.width() : 0;
    const double y = c.top ? *c.top : c.bottom ? size.height() - *c.bottom - s.height() : 0;
    c.element->setOffset(QPointF(std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0));
  }
  setSize(size);
}

void PdfStack::paint(PdfPaintContext& context) {
  // Painted in list order, positioned or not, so a later child covers an earlier one.
  for (PdfStackChild& c : children_) {
    if (c.element) paintChild(context, *c.element);
  }
}

// ---- Image

PdfImageBox::PdfImageBox(PdfImage image, std::optional<double> width, std::optional<double> height)
    : image_(std::move(image)), width_(width), height_(height) {
  if (width_) width_ = clampSize(*width_);
  if (height_) height_ = clampSize(*height_);
}

void PdfImageBox::layout(const PdfLayoutContext&, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  const double iw = image_.width();
  const double ih = image_.height();
  // An image without an extent would divide by zero in the scale below.
  if (iw <= 0 || ih <= 0) {
    setSize(constraints.constrain(QSizeF(0, 0)));
    return;
  }
  auto room = [](std::optional<double> set, double max, double own) {
    double v = set ? std::min(*set, max) : (max < kPdfInfinity ? max : own);
    return v >= kPdfInfinity ? own : v;
  };
  const double bw = room(width_, constraints.maxWidth, iw);
  // Under an unbounded height an unset height falls back to the image's own, which also limits
  // enlargement: a 100 x 100 image with a width of 300 stays 100 x 100.
  const double bh = room(height_, constraints.maxHeight, ih);
  // The smaller ratio keeps the proportions and fits both ways: a 400 x 200 image in 100 x 100
  // scales by 0.25 to 100 x 50.
  const double scale = std::min(bw / iw, bh / ih);
  setSize(constraints.constrain(QSizeF(iw * scale, ih * scale)));
}

void PdfImageBox::paint(PdfPaintContext& context) {
  if (box().isEmpty()) return;
  context.canvas->drawImage(image_, QRectF(QPointF(0, 0), box().size()));
}

// ---- Keep-together

void PdfKeepTogether::layout(const PdfLayoutContext& context, const PdfBoxConstraints& raw) {
  const PdfBoxConstraints constraints = raw.normalized();
  if (!child_) {
    setSize(constraints.constrain(QSizeF(0, 0)));
    return;
  }
  child_->layout(context, constraints);
  child_->setOffset(QPointF(0, 0));
  // Only an unbounded pass shows the full height. A bounded one may have cut the child, so it
  // leaves the earlier answer alone. With a page body of 700, content of 900 may break and content
  // of 650 moves whole.
  if (!constraints.hasBoundedHeight()) {
    tallerThanPage_ = child_->box().height() > context.pageBodyHeight + kPdfLayoutFitTolerance;
  }
  setSize(child_->box().size());
}

void PdfKeepTogether::paint(PdfPaintContext& context) {
  if (child_) paintChild(context, *child_);
}

void PdfKeepTogether::rewind() {
  tallerThanPage_ = false;
  PdfSingleChild::rewind();
}

bool PdfKeepTogether::canSpan() const {
  // Permission to break is not enough; the child must be able to span as well.
  return (canBreak_ || tallerThanPage_) && PdfSingleChild::canSpan();
}

}  // namespace tellwick::pdf

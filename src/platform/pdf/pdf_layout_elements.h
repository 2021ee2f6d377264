#pragma once

// Layout elements: rows and columns, centring, insets, boxes, stacks, images
// and the keep-together wrapper.

#include <optional>

#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_image.h"

namespace tellwick::pdf {

enum class PdfMainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
enum class PdfCrossAxisAlignment { start, end, center, stretch };
enum class PdfMainAxisSize { min, max };

// A child of a row or column: fixed (flex 0, its own size) or flexible
// (a share of the room the fixed children leave, in proportion to flex).
struct PdfFlexChild {
  PdfElementPtr element;
  int flex = 0;

  template <class E>
  PdfFlexChild(std::shared_ptr<E> e, int f = 0) : element(std::move(e)), flex(f < 0 ? 0 : f) {}
};

template <class E>
PdfFlexChild pdfExpanded(std::shared_ptr<E> element, int flex = 1) {
  return PdfFlexChild(std::move(element), flex < 1 ? 1 : flex);
}

class PdfRow : public PdfElement {
 public:
  explicit PdfRow(std::vector<PdfFlexChild> children,
                  PdfMainAxisAlignment mainAxis = PdfMainAxisAlignment::start,
                  PdfCrossAxisAlignment crossAxis = PdfCrossAxisAlignment::center,
                  PdfMainAxisSize mainAxisSize = PdfMainAxisSize::max);

  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  std::vector<PdfFlexChild> children_;
  PdfMainAxisAlignment mainAxis_;
  PdfCrossAxisAlignment crossAxis_;
  PdfMainAxisSize mainAxisSize_;
};

// Where a column stopped: the first child of the next page and, when that
// child was cut, its own context.
class PdfColumnContext : public PdfWidgetContext {
 public:
  int nextChild = 0;
  std::shared_ptr<PdfWidgetContext> childContext;

  void apply(const PdfWidgetContext& other) override;
  std::shared_ptr<PdfWidgetContext> clone() const override;
  QString toString() const override;
};

// Children stacked top to bottom. With flexible children (or the size max)
// and a bounded height the children share that height; otherwise a bounded
// height places the children that fit and the column continues on the next
// page: a child that spans is cut where the page ends, page breaks and
// conditional breaks act, and a child that fits no page is placed at the top
// of one and clipped.
class PdfColumn : public PdfSpanningElement {
 public:
  explicit PdfColumn(std::vector<PdfFlexChild> children,
                     PdfMainAxisAlignment mainAxis = PdfMainAxisAlignment::start,
                     PdfCrossAxisAlignment crossAxis = PdfCrossAxisAlignment::start,
                     PdfMainAxisSize mainAxisSize = PdfMainAxisSize::min);

  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

  bool canSpan() const override { return true; }
  bool hasMoreContent() const override { return hasMore_; }
  std::shared_ptr<PdfWidgetContext> saveContext() override;
  void restoreContext(const PdfWidgetContext& context) override;
  void rewind() override;

 private:
  struct Placed {
    int index;
    double clipHeight;
  };
  void layoutFlex(const PdfLayoutContext& context, const PdfBoxConstraints& constraints);
  void layoutFlowing(const PdfLayoutContext& context, const PdfBoxConstraints& constraints);
  void alignCross(double width);

  std::vector<PdfFlexChild> children_;
  PdfMainAxisAlignment mainAxis_;
  PdfCrossAxisAlignment crossAxis_;
  PdfMainAxisSize mainAxisSize_;
  int start_ = 0;
  std::shared_ptr<PdfWidgetContext> pendingChildContext_;
  std::vector<Placed> placed_;
  int next_ = 0;
  int partial_ = -1;
  bool hasMore_ = false;
};

// A wrapper around one child that spans when its child does.
class PdfSingleChild : public PdfSpanningElement {
 public:
  explicit PdfSingleChild(PdfElementPtr child) : child_(std::move(child)) {}
  const PdfElementPtr& child() const { return child_; }
  bool canSpan() const override { return asSpanning(child_.get()) != nullptr; }
  bool hasMoreContent() const override;
  std::shared_ptr<PdfWidgetContext> saveContext() override;
  void restoreContext(const PdfWidgetContext& context) override;
  void rewind() override;

 protected:
  PdfElementPtr child_;
};

// Where a page breaks, the space above and below a child that spans: kept
// on every page it reaches, or (dropped) the top only where the child starts
// below other content and the bottom only where it ends, and no more of the
// bottom than the page has room for.
enum class PdfPaddingAtBreaks { kept, dropped };

// Insets its child by the given amounts on each side.
class PdfPadding : public PdfSingleChild {
 public:
  PdfPadding(PdfEdgeInsets padding, PdfElementPtr child, PdfPaddingAtBreaks atBreaks = PdfPaddingAtBreaks::kept);
  const PdfEdgeInsets& padding() const { return padding_; }
  PdfPaddingAtBreaks atBreaks() const { return atBreaks_; }
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;
  void restoreContext(const PdfWidgetContext& context) override;
  void rewind() override;

 private:
  PdfEdgeInsets padding_;
  PdfPaddingAtBreaks atBreaks_;
  bool continuing_ = false;  // the child started on an earlier page
};

// Centres its child, taking all the room it is given where that is bounded.
class PdfCenter : public PdfElement {
 public:
  explicit PdfCenter(PdfElementPtr child) : child_(std::move(child)) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  PdfElementPtr child_;
};

struct PdfBorderSide {
  double width = 0;
  PdfColor color;
};

struct PdfBorder {
  PdfBorderSide left, top, right, bottom;
  static PdfBorder all(double width, PdfColor color) {
    return {{width, color}, {width, color}, {width, color}, {width, color}};
  }
  static PdfBorder leftOnly(double width, PdfColor color) { return {{width, color}, {}, {}, {}}; }
  static PdfBorder topOnly(double width, PdfColor color) { return {{}, {width, color}, {}, {}}; }
};

struct PdfCornerRadii {
  double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  static PdfCornerRadii all(double r) { return {r, r, r, r}; }
  static PdfCornerRadii top(double r) { return {r, r, 0, 0}; }
  bool any() const { return topLeft > 0 || topRight > 0 || bottomRight > 0 || bottomLeft > 0; }
};

struct PdfBoxDecoration {
  std::optional<PdfColor> fill;
  PdfBorder border;
  PdfCornerRadii radii;
};

// A box with fill, per-side borders and per-corner radii around an inset
// child. A width or height of kPdfInfinity takes all the room allowed;
// unset, the box wraps its child. Borders sit inside the box's edge and do
// not move the child.
class PdfBox : public PdfSingleChild {
 public:
  PdfBox(PdfBoxDecoration decoration, PdfEdgeInsets padding, PdfElementPtr child,
         std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt);
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  PdfBoxDecoration decoration_;
  PdfEdgeInsets padding_;
  std::optional<double> width_;
  std::optional<double> height_;
};

// A child of a stack: in the flow of the stack (sizing it), or positioned
// by any of its edges relative to the stack's box. A positioned child may
// stand outside the box and is never clipped.
struct PdfStackChild {
  PdfElementPtr element;
  bool positioned = false;
  std::optional<double> left, top, right, bottom;

  template <class E>
  PdfStackChild(std::shared_ptr<E> e) : element(std::move(e)) {}
  template <class E>
  static PdfStackChild at(std::shared_ptr<E> e, std::optional<double> left, std::optional<double> top,
                          std::optional<double> right = std::nullopt, std::optional<double> bottom = std::nullopt) {
    PdfStackChild c(std::move(e));
    c.positioned = true;
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    return c;
  }
};

// The stack takes the size of its largest child in flow, or with
// `fillWidth` all the width it is allowed (so that children positioned by
// their right edge stand relative to the text column).
class PdfStack : public PdfElement {
 public:
  explicit PdfStack(std::vector<PdfStackChild> children, bool fillWidth = false)
      : children_(std::move(children)), fillWidth_(fillWidth) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  std::vector<PdfStackChild> children_;
  bool fillWidth_;
};

// An image scaled to fit (contain) into a box of the given width and height
// (unset: the room allowed, else the image's own size). The element takes
// the fitted size.
class PdfImageBox : public PdfElement {
 public:
  explicit PdfImageBox(PdfImage image, std::optional<double> width = std::nullopt,
                       std::optional<double> height = std::nullopt);
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  PdfImage image_;
  std::optional<double> width_;
  std::optional<double> height_;
};

// Keeps its content on one page: in a flow it moves whole to the next page
// when it does not fit. It breaks like its content when `canBreak` is set,
// and also when the content is taller than a page.
class PdfKeepTogether : public PdfSingleChild {
 public:
  explicit PdfKeepTogether(PdfElementPtr child, bool canBreak = false)
      : PdfSingleChild(std::move(child)), canBreak_(canBreak) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;
  bool canSpan() const override;
  void rewind() override;

 private:
  bool canBreak_;
  bool tallerThanPage_ = false;
};

}  // namespace tellwick::pdf

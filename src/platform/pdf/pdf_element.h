#pragma once

// The element model of the PDF builder. An element is laid out under box
// constraints to a size, then painted with its top-left corner at the
// painter's origin. A parent sets each child's offset within itself and
// paints the child through paintChild().
//
// Elements that can continue on the next page follow the spanning
// protocol: the flow lays such an element out with the height left on the
// page, paints it, asks hasMoreContent(), and when more is left saves its
// context (a copy, through clone/apply) and restores it into the element
// before the next page's layout.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pdf/pdf_canvas.h"
#include "platform/pdf/pdf_geometry.h"

class QPainter;

namespace tellwick::pdf {

struct PdfTextTheme;
class PdfLayoutReport;

struct PdfLayoutContext {
  const PdfTextTheme* theme = nullptr;
  // The body height of a fresh page of the flow; infinite outside a flow.
  double pageBodyHeight = kPdfInfinity;
  // Nothing has been placed on this page above the element yet: an element
  // that spans must then place some of its content, so a flow always moves on.
  bool atPageTop = false;
};

struct PdfPaintContext {
  QPainter* painter = nullptr;
  PdfCanvas* canvas = nullptr;
  const PdfTextTheme* theme = nullptr;
  int pageIndex = 0;                   // in the whole document, from 0
  PdfLayoutReport* report = nullptr;   // where tagged elements are recorded; may be null
};

class PdfElement {
 public:
  virtual ~PdfElement();

  // Sets the element's size (and its children's layout) for `constraints`.
  virtual void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) = 0;
  // Paints what the last layout left, at the painter's origin.
  virtual void paint(PdfPaintContext& context) = 0;

  // The offset within the parent and the size of the last layout.
  const QRectF& box() const { return box_; }
  void setOffset(QPointF offset) { box_.moveTopLeft(offset); }

  // A name under which the layout report records where the element was
  // painted (page and rectangle); empty records nothing.
  const QString& tag() const { return tag_; }
  void setTag(const QString& tag) { tag_ = tag; }

 protected:
  void setSize(QSizeF size);

 private:
  QRectF box_;
  QString tag_;
};

using PdfElementPtr = std::shared_ptr<PdfElement>;

// Paints `child` at its offset, records it when tagged, and restores the
// painter afterwards. With a finite `clipHeight` the child is cut off that
// far below its top edge (it stays unclipped sideways).
void paintChild(PdfPaintContext& context, PdfElement& child, double clipHeight = kPdfInfinity);

// Where a spanning element stopped on a page.
class PdfWidgetContext {
 public:
  virtual ~PdfWidgetContext();
  // Copies every field of `other`, which is of the same kind.
  virtual void apply(const PdfWidgetContext& other) = 0;
  virtual std::shared_ptr<PdfWidgetContext> clone() const = 0;
  virtual QString toString() const = 0;
};

class PdfSpanningElement : public PdfElement {
 public:
  // Whether the element may continue on another page.
  virtual bool canSpan() const = 0;
  // After a layout with a bounded height: whether content is left over.
  virtual bool hasMoreContent() const = 0;
  // The context describing where the last layout ended.
  virtual std::shared_ptr<PdfWidgetContext> saveContext() = 0;
  // Prepares the next layout to continue after `context`.
  virtual void restoreContext(const PdfWidgetContext& context) = 0;
  // Forgets where earlier layouts stopped, its children's too: the next
  // layout starts at the beginning, as on a fresh element (a save that lays
  // a flow out once to count its pages, then again to paint it).
  virtual void rewind() = 0;
};

// `element` as a spanning element that may span now, or null.
PdfSpanningElement* asSpanning(PdfElement* element);

// A fixed space, optionally holding a child laid out within it: a side that
// is unset takes the child's size (0 without a child), so a fixed-width cell
// is PdfSpace(width, std::nullopt, child).
class PdfSpace : public PdfElement {
 public:
  PdfSpace(std::optional<double> width, std::optional<double> height, PdfElementPtr child = nullptr);
  // A vertical space of `height`.
  static PdfElementPtr vertical(double height);
  static PdfElementPtr horizontal(double width);

  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  std::optional<double> width_;
  std::optional<double> height_;
  PdfElementPtr child_;
};

// Starts a new page in a flow (ignored at the top of a page and outside flows).
class PdfPageBreak : public PdfElement {
 public:
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext&) override {}
};

// Starts a new page only when less than `minHeight` is left on this one.
class PdfConditionalBreak : public PdfElement {
 public:
  explicit PdfConditionalBreak(double minHeight) : minHeight_(clampSize(minHeight)) {}
  double minHeight() const { return minHeight_; }
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext&) override {}

 private:
  double minHeight_;
};

}  // namespace tellwick::pdf

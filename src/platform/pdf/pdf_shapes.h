#pragma once

// Elements that place and draw on a free page rather than in a flow: a layer
// of children at given boxes (turned and faded), a page scaled onto another
// size, ellipses, rule bars and pictures clipped to a rounded box. Hand-laid
// pages are built from them.

#include <QSizeF>
#include <optional>
#include <vector>

#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_image.h"

namespace tellwick::pdf {

// A child of a layer, laid out in a box of exactly `width` × `height` at
// (`x`, `y`), turned by `rotation` degrees about the box's centre and drawn
// at `opacity` (clamped to 0..1; 1 draws it as it is).
struct PdfPlaced {
  PdfElementPtr content;
  double x, y, width, height, rotation, opacity;
};

// A layer of `size`: its background, then its children in order, all clipped
// to the layer.
class PdfPlacedLayer final : public PdfElement {
 public:
  PdfPlacedLayer(QSizeF size, std::optional<PdfColor> background, std::vector<PdfPlaced> placed)
      : size_(size), background_(background), placed_(std::move(placed)) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  QSizeF size_;
  std::optional<PdfColor> background_;
  std::vector<PdfPlaced> placed_;
};

// `child` laid out at `childSize` and drawn on a box of `size`: scaled down
// (or up) to fit when the sizes differ, and centred.
class PdfScaledPage : public PdfElement {
 public:
  PdfScaledPage(PdfElementPtr child, QSizeF childSize, QSizeF size)
      : child_(std::move(child)), childSize_(childSize), size_(size) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  PdfElementPtr child_;
  QSizeF childSize_;
  QSizeF size_;
};

// An ellipse inscribed in all the room it is given, its border inside the edge.
class PdfEllipse final : public PdfElement {
 public:
  PdfEllipse(std::optional<PdfColor> fill, std::optional<PdfColor> border, double borderWidth)
      : fill_(fill), border_(border), borderWidth_(borderWidth) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  std::optional<PdfColor> fill_;
  std::optional<PdfColor> border_;
  double borderWidth_;
};

// A bar `thickness` thick through the middle of all the room it is given,
// along its longer side (horizontal when it is at least as wide as high).
class PdfRuleBar final : public PdfElement {
 public:
  PdfRuleBar(PdfColor color, double thickness) : color_(color), thickness_(thickness) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  PdfColor color_;
  double thickness_;
};

// How a picture fills its box: scaled to show whole, to cover the box,
// stretched to it, or at its own size; centred in each case.
enum class PdfImageFit { contain, cover, fill, none };

// A picture in all the room it is given (its own size where the room is
// unbounded), fitted as asked and clipped to the box with rounded corners.
class PdfClippedImage final : public PdfElement {
 public:
  PdfClippedImage(PdfImage image, PdfImageFit fit, double cornerRadius)
      : image_(std::move(image)), fit_(fit), radius_(cornerRadius) {}
  void layout(const PdfLayoutContext& context, const PdfBoxConstraints& constraints) override;
  void paint(PdfPaintContext& context) override;

 private:
  PdfImage image_;
  PdfImageFit fit_;
  double radius_;
};

}  // namespace tellwick::pdf

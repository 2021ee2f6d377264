#pragma once

// One layout element on the canvas: its renderer, drawn at the element's
// opacity, turned clockwise about its centre and placed at (x, y) in the
// page, with the lock badge laid over it unturned. A painter over a value:
// it never changes the element. The canvas keeps one LayoutElementWidget for
// all its elements; it holds each element's laid-out view, made once per
// element value (id, updatedAt, zoom bucket and what the view shows) and
// reused by every paint until the element changes.

#include <QByteArray>
#include <QColor>
#include <QFlags>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/usecases/layout_text_style.h"
#include "features/workspace/domain/entities/design_theme.h"

class QPainter;

namespace tellwick::page_layout {

// A colour text of the canvas: the first "#" dropped, the rest read as a
// hexadecimal number; six digits are an opaque colour, anything else gives
// its alpha in bits 24 to 31 ("#FFF" is transparent). Not a number: opaque black.
QColor colorFromArgbHex(const QString& text);

// What a paint draws. The proof picture shows an element's content, so over
// a proof the canvas paints only the adornments: the outline of a frame
// with neither fill nor border, the overset mark, the flow frame's chain
// badge, and the lock badge.
enum class LayoutElementLayer { content = 0x1, adornments = 0x2 };
Q_DECLARE_FLAGS(LayoutElementLayers, LayoutElementLayer)
Q_DECLARE_OPERATORS_FOR_FLAGS(LayoutElementLayers)
inline constexpr LayoutElementLayers kAllElementLayers{LayoutElementLayer::content | LayoutElementLayer::adornments};

// An element's geometry made safe to paint: a position or rotation that is
// not finite is 0, an opacity outside 0 … 1 is clamped (not finite: 1). A
// size that is not positive and finite marks the element damaged: it draws
// as a placeholder of kDamagedElementSize points square.
inline constexpr double kDamagedElementSize = 18;
struct LayoutElementGeometry {
  double x = 0;
  double y = 0;
  double width = kDamagedElementSize;
  double height = kDamagedElementSize;
  double rotation = 0;
  double opacity = 1;
  bool damaged = false;

  QRectF rect() const { return QRectF(x, y, width, height); }
  // Element-local points (origin at its top-left corner) to page points.
  QTransform toPage() const;
};
LayoutElementGeometry layoutElementGeometry(const LayoutElement& element);

// Whether a page point falls on the element, turned as it is drawn.
bool layoutElementContains(const LayoutElement& element, QPointF pagePoint);
// The page area a paint of the element may touch (turned box and lock badge).
QRectF layoutElementPaintBounds(const LayoutElement& element);

// The lock badge's square in page points: 12 points, 2 from the unturned
// box's right and bottom edges.
QRectF lockBadgeRect(const LayoutElementGeometry& geometry);

// Per paint: what the element view needs besides the element.
struct LayoutElementPaint {
  // The bytes of an image frame's picture (the image cache's entry for its
  // "imageAssetId"); empty: none.
  QByteArray imageBytes;
  // A flow frame's place in its chain, from 1.
  std::optional<int> chainPosition;
  LayoutElementLayers layers = kAllElementLayers;
};

class ElementView;

class LayoutElementWidget {
 public:
  // The text style of text frames: the element's size, else the theme's
  // body size; its family when shipped, else the theme's when shipped.
  explicit LayoutElementWidget(workspace::DesignTheme theme = {}, ShippedFontFamily isShipped = {});
  ~LayoutElementWidget();
  LayoutElementWidget(const LayoutElementWidget&) = delete;
  LayoutElementWidget& operator=(const LayoutElementWidget&) = delete;

  // A new theme or font list lays every text out again.
  void setTextStyleSource(workspace::DesignTheme theme, ShippedFontFamily isShipped);

  // Paints the element at its place. `painter` is in page points (the
  // canvas's zoom and pan already set); the zoom is read from it.
  void paint(QPainter& painter, const LayoutElement& element, const LayoutElementPaint& paint = {});

  // The overset mark's square in page points, when the element is a text
  // frame whose text does not fit (as of its last layout, made here if none).
  std::optional<QRectF> oversetMarkRect(const LayoutElement& element);

  // Lets go of the views of elements not in the list.
  void retain(const std::vector<LayoutElement>& elements);

  // How many views were laid out since this object was made.
  int layoutsMade() const { return layoutsMade_; }

  // The zoom bucket a zoom falls in: eight to each doubling.
  static int zoomBucket(double zoom);

 private:
  struct Entry;
  Entry& entryFor(const LayoutElement& element, const LayoutElementGeometry& geometry, const LayoutElementPaint& paint,
                  int bucket);

  // The picture of image bytes, decoded once for every frame that shows them.
  QImage pictureOf(const QByteArray& bytes);
  struct Picture {
    QByteArray bytes;  // keeps the key's data alive
    QImage image;
  };

  workspace::DesignTheme theme_;
  ShippedFontFamily isShipped_;
  QHash<QString, std::shared_ptr<Entry>> entries_;
  QHash<const char*, Picture> pictures_;
  int layoutsMade_ = 0;
};

// Paints one element alone, laying it out afresh (tests, pictures, the
// occasional one-off paint).
void paintLayoutElement(QPainter& painter, const LayoutElement& element, const LayoutElementPaint& paint = {},
                        const workspace::DesignTheme& theme = {}, const ShippedFontFamily& isShipped = {});

}  // namespace tellwick::page_layout

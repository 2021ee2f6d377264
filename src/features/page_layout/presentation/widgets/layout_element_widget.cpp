/*
 * Turns page elements into laid-out views and paints them at their place on the page. Painting
 * first cleans the element's geometry, then fetches its cached view or lays out a new one for the
 * zoom step, and finally draws it through the element's transform, with its opacity and a lock
 * badge where needed. Views are cached by element id and decoded pictures by the address of their
 * bytes. The owner is expected to call retain() with the current elements, which drops cached
 * views and pictures no longer in use.
 */
#include "features/page_layout/presentation/widgets/layout_element_widget.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <QSet>
#include <cstdint>
#include <limits>

#include "features/page_layout/presentation/widgets/element_renderers/element_view.h"
#include "features/page_layout/presentation/widgets/element_renderers/flow_content_renderer.h"
#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"
#include "features/page_layout/presentation/widgets/element_renderers/image_frame_renderer.h"
#include "features/page_layout/presentation/widgets/element_renderers/rule_line_renderer.h"
#include "features/page_layout/presentation/widgets/element_renderers/shape_renderer.h"
#include "features/page_layout/presentation/widgets/element_renderers/text_frame_renderer.h"
#include "features/page_layout/presentation/widgets/element_renderers/ttrpg_block_renderer.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::page_layout {

namespace {

// Farther than any page reaches; keeps a damaged position from sending the
// painter coordinates it cannot hold.
constexpr double kElementMaxCoordinate = 1e5;
constexpr double kElementLockSize = 12;
// A translucent element is drawn through a picture of its own (so its parts
// do not show through one another) unless that picture would be this large.
constexpr double kElementMaxLayerPixels = 4096.0 * 4096.0;

double elementFiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// The value of one hex digit in either case, 'b' and 'B' both giving 11, or -1 for another
// character.
int elementHexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Damaged geometry: a small grey square marked with a broken picture.
class DamagedElementView final : public ElementView {
 public:
  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    if (!(layers & LayoutElementLayer::content)) return;
    const QRectF r(0, 0, kDamagedElementSize, kDamagedElementSize);
    painter.save();
    painter.fillRect(r, QColor::fromRgba(0xFFF5F5F5));
    painter.setPen(QPen(QColor::fromRgba(0xFFBDBDBD), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-unit inset keeps the one-unit-wide line wholly inside the square.
    painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    fonts::paintIcon(painter, r.adjusted(3, 3, -3, -3), QStringLiteral("broken_image"), false);
    painter.restore();
  }
};

std::unique_ptr<ElementView> elementRendererFor(const LayoutElement& element, const LayoutElementGeometry& geometry,
                                           const ElementViewInputs& inputs) {
  // Tested before the type, so that no renderer is asked to lay out a box without a usable size.
  if (geometry.damaged) return std::make_unique<DamagedElementView>();
  switch (element.type) {
    case LayoutElementType::textFrame: return TextFrameRenderer::layout(element, inputs);
    case LayoutElementType::imageFrame: return ImageFrameRenderer::layout(element, inputs);
    case LayoutElementType::ttrpgBlock: return TtrpgBlockRenderer::layout(element, inputs);
    case LayoutElementType::shapeRect:
    case LayoutElementType::shapeEllipse: return ShapeRenderer::layout(element, inputs);
    case LayoutElementType::ruleLine: return RuleLineRenderer::layout(element, inputs);
    case LayoutElementType::flowContent: return FlowContentRenderer::layout(element, inputs);
  }
  // Reached when the type holds a value outside the cases above.
  return std::make_unique<DamagedElementView>();
}

// Device pixels per page point (the painter's device transform carries the
// screen's ratio).
double devicePixelsPerPoint(const QPainter& painter) {
  // The determinant is the factor by which areas grow, so its root is the length scale, whatever
  // the rotation or mirroring. A zoom of 2 on a screen ratio of 1.5 gives a determinant of 9 and a
  // scale of 3. A degenerate transform counts as 1.
  const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
  return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

}  // namespace

// Named, not anonymous: a class of this file's header holds it.
namespace element_widget_parts {

// A translucent element's own picture, kept with its view while the scale
// and layers stay the same.
struct ElementOpacityLayer {
  QImage image;
  double scale = 0;
  LayoutElementLayers layers;
};

}  // namespace element_widget_parts

using element_widget_parts::ElementOpacityLayer;

namespace {

// Draws a view in the element's own coordinates. Full opacity paints straight to the page, zero
// paints nothing, and values between go through the cached picture. The caller's painter state is
// restored at the end.
void paintElementView(QPainter& painter, const ElementView& view, const LayoutElementGeometry& g,
                      LayoutElementLayers layers, double scale, ElementOpacityLayer& cached) {
  painter.save();
  painter.setTransform(g.toPage(), true);
  if (g.opacity >= 1) {
    view.paint(painter, layers);
  } else if (g.opacity > 0) {
    // Counted in device pixels: a 432 × 648 element at scale 4 needs 4,478,976 and gets a picture,
    // while at scale 8 it would need 17,915,904, over the limit of 16,777,216, and is painted
    // directly.
    const double pixels = g.width * scale * g.height * scale;
    if (pixels > 0 && pixels <= kElementMaxLayerPixels) {
      // Opacity is not part of the test because it is applied when the picture is drawn, so a fade
      // reuses the same picture. A change of content needs no test either: it makes a new Entry
      // with an empty layer.
      if (cached.image.isNull() || cached.scale != scale || cached.layers != layers) {
        const QSize size(std::max(1, int(std::ceil(g.width * scale))), std::max(1, int(std::ceil(g.height * scale))));
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
          // The inner block ends this painter before the image is moved into the cache; a painter
          // must not be active on an image that is moved away.
          QPainter inner(&layer);
          inner.setRenderHints(painter.renderHints());
          // The picture's size is rounded up to whole pixels, so the scale is taken from the
          // rounded size. A width of 10.3 at scale 1.5 is 15.45, thus 16 pixels, and the view is
          // stretched slightly to fill them; drawing into the 10.3-wide box undoes the stretch.
          inner.scale(size.width() / g.width, size.height() / g.height);
          view.paint(inner, layers);
        }
        cached = ElementOpacityLayer{std::move(layer), scale, layers};
      }
      painter.setOpacity(painter.opacity() * g.opacity);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRectF(0, 0, g.width, g.height), cached.image);
    } else {
      painter.setOpacity(painter.opacity() * g.opacity);
      view.paint(painter, layers);
    }
  }
  painter.restore();
}

}  // namespace

// Six characters after the '#' is removed mean RGB with full alpha, so "#336699" gives 0xFF336699.
// Other lengths are read as ARGB from the low 32 bits: "80336699" has alpha 0x80. Text that is no
// hex number gives opaque black.
QColor colorFromArgbHex(const QString& text) {
  QString rest = text;
  if (const int hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.remove(hash, 1);
  // Read as a whole number in base 16: an optional sign, then digits only.
  const QString digits = rest.trimmed();
  int i = 0;
  bool negative = false;
  if (i < digits.size() && (digits[i] == QLatin1Char('+') || digits[i] == QLatin1Char('-'))) {
    negative = digits[i] == QLatin1Char('-');
    ++i;
  }
  if (i >= digits.size()) return QColor::fromRgba(0xFF000000);
  std::uint64_t value = 0;
  for (; i < digits.size(); ++i) {
    const int d = elementHexDigit(digits[i]);
    // Checked before the shift: a value above this bound would lose its top four bits, so a number
    // too large for 64 bits gives black instead of wrapping round.
    if (d < 0 || value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return QColor::fromRgba(0xFF000000);
    value = (value << 4) | std::uint64_t(d);
  }
  // Two's complement negation: "-1" becomes all ones, whose low 32 bits are opaque white.
  if (negative) value = ~value + 1;
  if (rest.size() == 6) return QColor::fromRgba(0xFF000000u | (std::uint32_t(value) & 0xFFFFFFu));
  return QColor::fromRgba(std::uint32_t(value & 0xFFFFFFFFu));
}

// QTransform applies the last call first: a point is moved so that the box's centre is the origin,
// rotated, then moved to the centre's place on the page. For a 100 × 40 box at (10, 20) turned by
// 90°, the local corner (0, 0) becomes (-50, -20), then (20, -50), then (80, -10).
QTransform LayoutElementGeometry::toPage() const {
  QTransform t;
  t.translate(x + width / 2, y + height / 2);
  if (rotation != 0) t.rotate(rotation);
  t.translate(-width / 2, -height / 2);
  return t;
}

// Makes stored numbers fit to paint with: a position that is not finite becomes 0, a rotation of
// 450 becomes 90, and an opacity of 1.7 becomes 1.
LayoutElementGeometry layoutElementGeometry(const LayoutElement& element) {
  LayoutElementGeometry g;
  g.x = std::clamp(elementFiniteOr(element.x, 0), -kElementMaxCoordinate, kElementMaxCoordinate);
  g.y = std::clamp(elementFiniteOr(element.y, 0), -kElementMaxCoordinate, kElementMaxCoordinate);
  const bool sized = std::isfinite(element.width) && std::isfinite(element.height) && element.width > 0 &&
                     element.height > 0;
  // A damaged element keeps the default width and height of the geometry struct, not its stored
  // ones.
  g.damaged = !sized;
  if (sized) {
    g.width = std::min(element.width, kElementMaxCoordinate);
    g.height = std::min(element.height, kElementMaxCoordinate);
  }
  g.rotation = std::isfinite(element.rotation) ? std::fmod(element.rotation, 360.0) : 0;
  g.opacity = std::isfinite(element.opacity) ? std::clamp(element.opacity, 0.0, 1.0) : 1;
  return g;
}

// The point is taken back into the element's unrotated coordinates, so a rotated element is tested
// against its real outline and not its bounding box. The lock badge does not count as part of it.
bool layoutElementContains(const LayoutElement& element, QPointF pagePoint) {
  const LayoutElementGeometry g = layoutElementGeometry(element);
  bool invertible = false;
  const QTransform back = g.toPage().inverted(&invertible);
  if (!invertible) return false;
  const QPointF local = back.map(pagePoint);
  return QRectF(0, 0, g.width, g.height).contains(local);
}

// In page coordinates and never rotated, 2 points in from the right and bottom edges of the
// unrotated box. For a 100 × 40 box at (10, 20) the badge starts at (96, 46).
QRectF lockBadgeRect(const LayoutElementGeometry& g) {
  return QRectF(g.x + g.width - 2 - kElementLockSize, g.y + g.height - 2 - kElementLockSize, kElementLockSize, kElementLockSize);
}

QRectF layoutElementPaintBounds(const LayoutElement& element) {
  const LayoutElementGeometry g = layoutElementGeometry(element);
  QRectF bounds = g.toPage().mapRect(QRectF(0, 0, g.width, g.height));
  // The badge can lie outside a rotated box. Turned by 90°, a 100 × 40 box at (10, 20) spans x
  // from 40 to 80, while its badge spans 96 to 108; without the union a repaint limited to these
  // bounds would cut it off.
  if (element.locked) bounds = bounds.united(lockBadgeRect(g));
  // Anti-aliased edges and strokes reach a little past the box.
  return bounds.adjusted(-2, -2, 2, 2);
}

struct LayoutElementWidget::Entry {
  // What the view was laid out from; any difference lays it out again.
  LayoutElement element;
  // The zoom step from zoomBucket() that the view was laid out for.
  int bucket = 0;
  QByteArray imageBytes;
  std::optional<int> chainPosition;
  std::unique_ptr<ElementView> view;
  ElementOpacityLayer opacityLayer;
};

LayoutElementWidget::LayoutElementWidget(workspace::DesignTheme theme, ShippedFontFamily isShipped)
    : theme_(std::move(theme)), isShipped_(std::move(isShipped)) {}

LayoutElementWidget::~LayoutElementWidget() = default;

// Cached text was laid out with the old theme and fonts, and entryFor() compares neither, so the
// entries must go. Decoded pictures depend on neither and stay.
void LayoutElementWidget::setTextStyleSource(workspace::DesignTheme theme, ShippedFontFamily isShipped) {
  theme_ = std::move(theme);
  isShipped_ = std::move(isShipped);
  entries_.clear();
}

// Eight steps per doubling of the zoom, rounded to the nearest: 1 gives 0, 1.05 gives 1, 2 gives 8
// and 0.5 gives -8. Small zoom changes thus stay within a step and need no new layout.
int LayoutElementWidget::zoomBucket(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0) return 0;
  return int(std::lround(std::log2(zoom) * 8));
}

namespace {

// Rotation and the lock flag are not compared either, as paint() reads them afresh from the
// element it is given. A new element field that affects layout must be added here, or stale views
// will be shown.
bool sameElementLayoutInputs(const LayoutElement& a, const LayoutElement& b) {
  // The position and opacity are applied at paint time; they lay nothing out.
  return a.id == b.id && a.updatedAt == b.updatedAt && a.type == b.type && a.width == b.width &&
         a.height == b.height && a.flowOrder == b.flowOrder && a.contentJson == b.contentJson &&
         a.styleJson == b.styleJson;
}

// The same buffer is recognised by its address; the bytes themselves are compared only when the
// sizes match and the buffers differ.
bool sameImageBytes(const QByteArray& a, const QByteArray& b) {
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

}  // namespace

// Returns the cached entry when nothing its view depends on has changed, otherwise lays out a new
// one in its place. The reference holds until the entry is replaced, retained away or cleared.
LayoutElementWidget::Entry& LayoutElementWidget::entryFor(const LayoutElement& element,
                                                          const LayoutElementGeometry& geometry,
                                                          const LayoutElementPaint& paint, int bucket) {
  std::shared_ptr<Entry>& slot = entries_[element.id];
  const bool usesImage = element.type == LayoutElementType::imageFrame;
  const bool usesChain = element.type == LayoutElementType::flowContent;
  // Picture bytes and chain position count only for the types that use them, so a renumbered chain
  // does not lay out text or shapes again.
  if (slot && slot->view && slot->bucket == bucket && sameElementLayoutInputs(slot->element, element) &&
      (!usesImage || sameImageBytes(slot->imageBytes, paint.imageBytes)) &&
      (!usesChain || slot->chainPosition == paint.chainPosition)) {
    return *slot;
  }
  auto entry = std::make_shared<Entry>();
  entry->element = element;
  entry->bucket = bucket;
  if (usesImage) entry->imageBytes = paint.imageBytes;
  if (usesChain) entry->chainPosition = paint.chainPosition;
  ElementViewInputs inputs;
  inputs.size = QSizeF(geometry.width, geometry.height);
  // The scale of the step, not the exact zoom, so a view does not depend on which zoom within the
  // step came first. Step 8 gives 2.
  inputs.pixelScale = std::exp2(bucket / 8.0);
  inputs.imageBytes = entry->imageBytes;
  if (usesImage && !entry->imageBytes.isEmpty()) inputs.picture = pictureOf(entry->imageBytes);
  inputs.chainPosition = entry->chainPosition;
  if (element.type == LayoutElementType::textFrame) {
    inputs.textStyle = layoutTextStyle(element, theme_, isShipped_);
    // The lines depend on the width, the content and the style only.
    if (slot && slot->view && slot->element.type == element.type && slot->element.width == element.width &&
        slot->element.contentJson == element.contentJson && slot->element.styleJson == element.styleJson) {
      // Taking over the lines spares a text frame the line layout when only its height or the zoom
      // step changed. The theme needs no comparison, as changing it clears the entries.
      inputs.laidText = slot->view->laidText();
    }
  }
  entry->view = elementRendererFor(element, geometry, inputs);
  ++layoutsMade_;
  // Replaced only now, because the old view is still read for its laid-out text above.
  slot = std::move(entry);
  return *slot;
}

QImage LayoutElementWidget::pictureOf(const QByteArray& bytes) {
  // By the bytes' identity: the image cache hands every frame of a picture
  // the same bytes.
  auto found = pictures_.find(bytes.constData());
  // The stored copy of the bytes shares their buffer and keeps it alive, so its address cannot
  // pass to another picture while this one is cached. The same address with another length is
  // decoded again.
  if (found == pictures_.end() || found->bytes.size() != bytes.size()) {
    found = pictures_.insert(bytes.constData(), Picture{bytes, ImageFrameRenderer::decode(bytes)});
  }
  return found->image;
}

void LayoutElementWidget::paint(QPainter& painter, const LayoutElement& element, const LayoutElementPaint& paint) {
  const LayoutElementGeometry g = layoutElementGeometry(element);
  const double scale = devicePixelsPerPoint(painter);
  Entry& entry = entryFor(element, g, paint, zoomBucket(scale));
  paintElementView(painter, *entry.view, g, paint.layers, scale, entry.opacityLayer);
  // The painter is already restored here, so the badge is drawn upright and at full strength even
  // on a rotated or translucent element.
  if (element.locked && (paint.layers & LayoutElementLayer::adornments)) {
    painter.save();
    painter.setPen(QColor::fromRgba(0x99000000));
    fonts::paintIcon(painter, lockBadgeRect(g), QStringLiteral("lock"), false);
    painter.restore();
  }
}

std::optional<QRectF> LayoutElementWidget::oversetMarkRect(const LayoutElement& element) {
  if (element.type != LayoutElementType::textFrame) return std::nullopt;
  const LayoutElementGeometry g = layoutElementGeometry(element);
  auto found = entries_.find(element.id);
  // Asks for the step the entry already has, so that the query does not throw away a view laid out
  // for the current zoom. Without an entry, the frame is laid out at step 0, which is scale 1.
  const int bucket = found != entries_.end() && *found ? (*found)->bucket : 0;
  const Entry& entry = entryFor(element, g, LayoutElementPaint{}, bucket);
  const auto mark = entry.view->oversetMarkRect();
  if (!mark) return std::nullopt;
  // For a rotated frame this is the upright box around the turned mark, in page coordinates.
  return g.toPage().mapRect(*mark);
}

// Entries go first, because the pictures to keep are found through the entries that remain. A
// picture whose element now shows other bytes is dropped as well, once its entry has been laid out
// anew.
void LayoutElementWidget::retain(const std::vector<LayoutElement>& elements) {
  QSet<QString> keep;
  for (const LayoutElement& e : elements) keep.insert(e.id);
  QSet<const char*> shown;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (keep.contains(it.key())) {
      if (*it && !(*it)->imageBytes.isEmpty()) shown.insert((*it)->imageBytes.constData());
      ++it;
    } else {
      it = entries_.erase(it);
    }
  }
  for (auto it = pictures_.begin(); it != pictures_.end();) it = shown.contains(it.key()) ? std::next(it) : pictures_.erase(it);
}

// For a single painting: the widget and its caches end with the call, so the element is laid out
// again on each call.
void paintLayoutElement(QPainter& painter, const LayoutElement& element, const LayoutElementPaint& paint,
                        const workspace::DesignTheme& theme, const ShippedFontFamily& isShipped) {
  LayoutElementWidget widget(theme, isShipped);
  widget.paint(painter, element, paint);
}

}  // namespace tellwick::page_layout

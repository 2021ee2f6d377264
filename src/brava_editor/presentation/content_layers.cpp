/*
 * Keeps a stack of layers in step with the document layout they surround. A layout pass settles
 * the content first and then gives every layer the same layout and size; painting follows the
 * stacking order and presses run against it. While either pass runs, inPass_ makes a layer's own
 * layout request return at once.
 */
#include "brava_editor/presentation/content_layers.h"

#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"

#include <QPainter>
#include <algorithm>

namespace tellwick::editor {

ContentLayers::ContentLayers(std::vector<ContentLayerPtr> underlays, SingleColumnDocumentLayout& content,
                             std::vector<ContentLayerPtr> overlays)
    : underlays_(std::move(underlays)), content_(content), overlays_(std::move(overlays)) {
  for (const ContentLayerPtr& layer : underlays_) attach(layer);
  for (const ContentLayerPtr& layer : overlays_) attach(layer);
}

// Layers are shared and may outlive this object, while their callbacks capture `this`, so they
// must be cleared.
ContentLayers::~ContentLayers() {
  for (const ContentLayerPtr& layer : underlays_) {
    layer->onRepaint = nullptr;
    layer->onNeedsLayout = nullptr;
  }
  for (const ContentLayerPtr& layer : overlays_) {
    layer->onRepaint = nullptr;
    layer->onNeedsLayout = nullptr;
  }
}

void ContentLayers::attach(const ContentLayerPtr& layer) {
  // A raw pointer, because a shared one stored in the layer's own callback would keep the layer
  // alive forever.
  ContentLayer* raw = layer.get();
  layer->onRepaint = [this](const QRectF& area) {
    if (onRepaint) onRepaint(area);
  };
  // Outside a pass the layer computes at once from a current layout;
  // inside one the pass computes it after the document.
  layer->onNeedsLayout = [this, raw] {
    if (inPass_ || !content_.hasLayout()) return;
    // Must precede computeLayout, so that the layer and size() read settled geometry.
    content_.catchUp();
    raw->computeLayout(&content_, size());
  };
}

// Without a layout this is QSizeF(), whose sides are -1 rather than 0.
QSizeF ContentLayers::size() const {
  return content_.hasLayout() ? QSizeF(content_.width(), content_.height()) : QSizeF();
}

void ContentLayers::layoutPass() {
  inPass_ = true;
  content_.catchUp();
  const QSizeF layerSize = size();
  // Null tells layers there is no layout yet, letting them drop old data.
  const DocumentLayout* layout = content_.hasLayout() ? &content_ : nullptr;
  for (const ContentLayerPtr& layer : underlays_) layer->computeLayout(layout, layerSize);
  for (const ContentLayerPtr& layer : overlays_) layer->computeLayout(layout, layerSize);
  inPass_ = false;
}

void ContentLayers::paint(QPainter& painter, const QRectF& exposed) {
  inPass_ = true;
  for (const ContentLayerPtr& layer : underlays_) layer->paint(painter, exposed);
  if (content_.hasLayout()) content_.paint(painter, QPointF(0, 0), exposed);
  for (const ContentLayerPtr& layer : overlays_) layer->paint(painter, exposed);
  inPass_ = false;
}

bool ContentLayers::paintsOnlyInColumn() const {
  auto beside = [](const ContentLayerPtr& layer) { return layer->paintsBesideColumn(); };
  return std::none_of(underlays_.begin(), underlays_.end(), beside) &&
         std::none_of(overlays_.begin(), overlays_.end(), beside);
}

bool ContentLayers::press(const QPointF& point) {
  // Backwards, since the overlay painted last lies on top.
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
    if ((*it)->press(point)) return true;
  }
  if (contentPress && contentPress(point)) return true;
  for (auto it = underlays_.rbegin(); it != underlays_.rend(); ++it) {
    if ((*it)->press(point)) return true;
  }
  return false;
}

}  // namespace tellwick::editor

#pragma once

// Layers drawn under and over the document's components, each spanning the
// whole document and working in document (layout) coordinates. One pass of
// the view lays out what is stale in the document first, then lets every
// layer compute its data from that layout, then paints underlays, content
// and overlays in that order. A press goes to the overlays first (the top
// one first), then the content, then the underlays.

#include "brava_editor/core/document_layout.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tellwick::editor {

class SingleColumnDocumentLayout;

class ContentLayer {
 public:
  virtual ~ContentLayer() = default;
  // Inside the pass, after the document's layout: a stateless layer has
  // nothing to compute; a stateful one computes and keeps its data.
  virtual void computeLayout(const DocumentLayout* layout, const QSizeF& size) {
    (void)layout;
    (void)size;
  }
  // `exposed` in document coordinates; the painter is in them too.
  virtual void paint(QPainter& painter, const QRectF& exposed) const = 0;
  // False when the layer paints only where the document's components are
  // (the caret, the text's own marks): a scroll then moves only the column's
  // pixels. A layer that may paint in the margins (a gutter) keeps true.
  virtual bool paintsBesideColumn() const { return true; }
  // True when the layer claims the press (document coordinates).
  virtual bool press(const QPointF& point) {
    (void)point;
    return false;
  }

  // Set by the layers object: repaint an area, or compute again (outside a
  // pass this computes at once; inside one the pass does it).
  std::function<void(const QRectF& area)> onRepaint;
  std::function<void()> onNeedsLayout;

 protected:
  void repaint(const QRectF& area) const {
    if (onRepaint && !area.isEmpty()) onRepaint(area);
  }
  void needsLayout() const {
    if (onNeedsLayout) onNeedsLayout();
  }
};

using ContentLayerPtr = std::shared_ptr<ContentLayer>;

// A layer that paints straight from the current document layout.
class DocumentLayoutLayer : public ContentLayer {
 public:
  void computeLayout(const DocumentLayout* layout, const QSizeF& size) override {
    layout_ = layout;
    size_ = size;
  }
  void paint(QPainter& painter, const QRectF& exposed) const override {
    if (layout_) paintWithDocumentLayout(painter, exposed, *layout_);
  }

 protected:
  virtual void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed, const DocumentLayout& layout) const = 0;
  QSizeF size_;

 private:
  const DocumentLayout* layout_ = nullptr;
};

// A layer that computes its data after the document's layout and keeps the
// last data while the document waits for layout.
template <class Data>
class DocumentLayoutStatefulLayer : public ContentLayer {
 public:
  void computeLayout(const DocumentLayout* layout, const QSizeF& size) override {
    // A layer that keeps its data computes again only when the layout's
    // geometry, its size or what it was told of changed.
    if (keepsData_ && computed_ && !inputsChanged_ && layout && layout == lastLayout_ && size == size_) {
      const std::optional<quint64> stamp = layout->geometryStamp();
      if (stamp && stamp == lastStamp_) return;
    }
    size_ = size;
    data_ = layout ? computeLayoutDataWithDocumentLayout(*layout) : std::nullopt;
    computed_ = true;
    inputsChanged_ = false;
    lastLayout_ = layout;
    // Read after the computation: what it laid out on the way counts.
    lastStamp_ = layout ? layout->geometryStamp() : std::nullopt;
  }
  const std::optional<Data>& layoutData() const { return data_; }
  const QSizeF& layerSize() const { return size_; }

 protected:
  virtual std::optional<Data> computeLayoutDataWithDocumentLayout(const DocumentLayout& layout) const = 0;
  // For a layer whose data follows only the layout's answers, its size and
  // inputs it reports through `inputsChanged` (the caret's selection).
  void keepDataWhileInputsStay() { keepsData_ = true; }
  void inputsChanged() { inputsChanged_ = true; }

 private:
  std::optional<Data> data_;
  QSizeF size_;
  bool keepsData_ = false;
  bool computed_ = false;
  bool inputsChanged_ = false;
  const DocumentLayout* lastLayout_ = nullptr;
  std::optional<quint64> lastStamp_;
};

// A layer with nothing of its own to draw, showing what it is given.
class ContentLayerProxy final : public ContentLayer {
 public:
  explicit ContentLayerProxy(std::function<void(QPainter&, const QRectF&)> painter) : painter_(std::move(painter)) {}
  void paint(QPainter& painter, const QRectF& exposed) const override {
    if (painter_) painter_(painter, exposed);
  }

 private:
  std::function<void(QPainter&, const QRectF&)> painter_;
};

// A layer that takes the document's size and paints nothing.
class EmptyBox final : public ContentLayer {
 public:
  void paint(QPainter&, const QRectF&) const override {}
  bool paintsBesideColumn() const override { return false; }
};

class ContentLayers {
 public:
  ContentLayers(std::vector<ContentLayerPtr> underlays, SingleColumnDocumentLayout& content,
                std::vector<ContentLayerPtr> overlays);
  ~ContentLayers();
  ContentLayers(const ContentLayers&) = delete;
  ContentLayers& operator=(const ContentLayers&) = delete;

  // The pass's first half: the document's stale layout, then every layer.
  void layoutPass();
  bool isInPass() const { return inPass_; }
  // Underlays, the content, overlays; `exposed` in document coordinates,
  // the painter translated to them.
  void paint(QPainter& painter, const QRectF& exposed);
  // No layer paints beside the components' column.
  bool paintsOnlyInColumn() const;
  // Overlays from the top, then the content, then underlays from the top.
  bool press(const QPointF& point);
  // Every layer's height: the document's.
  QSizeF size() const;

  // Does the content take the press (the view sets it).
  std::function<bool(const QPointF& point)> contentPress;
  // Areas to repaint in document coordinates.
  std::function<void(const QRectF& area)> onRepaint;

  const std::vector<ContentLayerPtr>& underlays() const { return underlays_; }
  const std::vector<ContentLayerPtr>& overlays() const { return overlays_; }

 private:
  void attach(const ContentLayerPtr& layer);

  std::vector<ContentLayerPtr> underlays_;
  SingleColumnDocumentLayout& content_;
  std::vector<ContentLayerPtr> overlays_;
  bool inPass_ = false;
};

}  // namespace tellwick::editor

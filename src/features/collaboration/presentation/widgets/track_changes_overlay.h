#pragma once

// The reviewers' pending changes marked over the text, each in its revision
// pass's colour: an insertion underlined on a light tint, a deletion struck
// through on a lighter one, with the author's name in a small label above
// the span's first line. Marks follow the lines of a wrapped span.

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/views/brava_editor.h"
#include "features/collaboration/domain/tracked_change_entity.h"

namespace tellwick::editor {
class MutableDocument;
class DocumentLayout;
}  // namespace tellwick::editor

namespace tellwick::collaboration {

struct TrackChangeMark {
  std::string changeId;
  ChangeType type = ChangeType::insertion;
  QColor colour;
  std::vector<QRectF> lines;  // one box per line of the span, layout coordinates
  QRectF label;               // the author's label above the first line
  QString author;
};

// The marks of the pending changes, in list order. A change whose node is
// gone, or has no component, has none; the others still do.
std::vector<TrackChangeMark> trackChangeMarks(const std::vector<TrackedChangeEntity>& changes,
                                              const editor::MutableDocument& document,
                                              const editor::DocumentLayout& layout);

using TrackChangeTap = std::function<void(const TrackedChangeEntity&)>;

// A press on a mark (its line boxes or its label) is claimed and reported;
// every other press passes through to the editor.
class TrackChangesOverlayLayer final : public editor::DocumentLayoutLayer {
 public:
  TrackChangesOverlayLayer(const editor::MutableDocument& document, std::vector<TrackedChangeEntity> changes,
                           TrackChangeTap onTap = {})
      : document_(document), changes_(std::move(changes)), onTap_(std::move(onTap)) {}
  void computeLayout(const editor::DocumentLayout* layout, const QSizeF& size) override;
  bool press(const QPointF& point) override;

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                               const editor::DocumentLayout& layout) const override;

 private:
  const editor::MutableDocument& document_;
  std::vector<TrackedChangeEntity> changes_;
  TrackChangeTap onTap_;
  const editor::DocumentLayout* layout_ = nullptr;
};

// What the editor view adds to its overlays: a new builder per state.
class TrackChangesOverlayBuilder final : public editor::BravaEditorLayerBuilder {
 public:
  explicit TrackChangesOverlayBuilder(std::vector<TrackedChangeEntity> changes = {}, TrackChangeTap onTap = {})
      : changes_(std::move(changes)), onTap_(std::move(onTap)) {}
  editor::ContentLayerPtr build(QWidget* context, const editor::BravaEditorContext& editContext) override;
  const std::vector<TrackedChangeEntity>& changes() const { return changes_; }

 private:
  std::vector<TrackedChangeEntity> changes_;
  TrackChangeTap onTap_;
};

// The place the editor view keeps for the marks: the view builds its layers
// once, and the slot swaps the builder inside them after every state, so the
// marks change without the view being made again.
class TrackChangesOverlaySlot final : public editor::BravaEditorLayerBuilder {
 public:
  TrackChangesOverlaySlot();
  ~TrackChangesOverlaySlot() override;
  editor::ContentLayerPtr build(QWidget* context, const editor::BravaEditorContext& editContext) override;
  void setBuilder(std::shared_ptr<TrackChangesOverlayBuilder> builder);
  const std::shared_ptr<TrackChangesOverlayBuilder>& builder() const { return builder_; }

 private:
  class Layer;
  std::shared_ptr<TrackChangesOverlayBuilder> builder_;
  std::vector<std::weak_ptr<Layer>> layers_;
};

}  // namespace tellwick::collaboration

#pragma once

// The reviewers' pending changes marked over the text, each in its revision
// pass's colour: an insertion underlined on a light tint, a deletion struck
// through on a lighter one, with the author's name in a small label above
// the span's first line. Marks follow the lines of a wrapped span.

#include <QColor>
#include <QRectF>
#include <QString>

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

class TrackChangesOverlayLayer final : public editor::DocumentLayoutLayer {
 public:
  TrackChangesOverlayLayer(const editor::MutableDocument& document, std::vector<TrackedChangeEntity> changes)
      : document_(document), changes_(std::move(changes)) {}

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                               const editor::DocumentLayout& layout) const override;

 private:
  const editor::MutableDocument& document_;
  std::vector<TrackedChangeEntity> changes_;
};

// What the editor view adds to its overlays: a new builder per state.
class TrackChangesOverlayBuilder final : public editor::BravaEditorLayerBuilder {
 public:
  explicit TrackChangesOverlayBuilder(std::vector<TrackedChangeEntity> changes = {}) : changes_(std::move(changes)) {}
  editor::ContentLayerPtr build(QWidget* context, const editor::BravaEditorContext& editContext) override;
  const std::vector<TrackedChangeEntity>& changes() const { return changes_; }

 private:
  std::vector<TrackedChangeEntity> changes_;
};

}  // namespace tellwick::collaboration

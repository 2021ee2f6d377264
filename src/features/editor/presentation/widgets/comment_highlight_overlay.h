#pragma once

// Comment anchors painted over the text: one translucent rectangle with
// softened corners per visible comment, bounding its whole range across
// lines, the active comment stronger. The layer takes no presses.

#include <QMetaObject>
#include <QRectF>
#include <memory>
#include <vector>

#include "brava_editor/core/document.h"
#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/views/brava_editor.h"
#include "features/comments/bloc/comment_display.h"
#include "brava_editor/presentation/highlight_fills.h"

namespace tellwick::editor {

// The comment fills in list order; later ones paint over earlier ones.
std::vector<HighlightFill> commentHighlightFills(const std::vector<comments::CommentEntity>& comments,
                                                 const std::optional<std::string>& activeId,
                                                 const MutableDocument& document, const DocumentLayout& layout);

class CommentHighlightOverlay final : public DocumentLayoutLayer {
 public:
  CommentHighlightOverlay(const MutableDocument& document, std::shared_ptr<comments::CommentHighlightData> data);
  ~CommentHighlightOverlay() override;

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed, const DocumentLayout& layout) const override;

 private:
  const MutableDocument& document_;
  std::shared_ptr<comments::CommentHighlightData> data_;
  QMetaObject::Connection connection_;
};

// What the editor view adds to its overlays, first among the highlights.
class CommentHighlightLayerBuilder final : public BravaEditorLayerBuilder {
 public:
  explicit CommentHighlightLayerBuilder(std::shared_ptr<comments::CommentHighlightData> data)
      : data_(std::move(data)) {}
  ContentLayerPtr build(QWidget* context, const BravaEditorContext& editContext) override;

 private:
  std::shared_ptr<comments::CommentHighlightData> data_;
};

}  // namespace tellwick::editor

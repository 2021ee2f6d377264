#pragma once

// Every match of the in-document find painted over the text: one rounded box
// per line a match covers, the active match stronger than the others. The
// layer measures only the matches of the nodes that meet the exposed area,
// takes no presses, and clamps or skips matches the document has outgrown.

#include <QHash>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <utility>
#include <vector>

#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "brava_editor/views/brava_editor.h"
#include "features/find_replace/domain/entities/find_match.h"

namespace tellwick::editor {
class MutableDocument;
}

namespace tellwick::find_replace {

inline constexpr QRgb kActiveMatchColor = 0x60FF9800;
inline constexpr QRgb kOtherMatchColor = 0x30FF9800;

// What the layer paints; the editor screen keeps it in step with the find state.
class FindHighlightData : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  const FindMatchList& matches() const { return matches_; }
  int activeMatchIndex() const { return activeMatchIndex_; }
  void update(FindMatchList matches, int activeMatchIndex);
  void clear();
  // The matches of one node: the first one's position in `matches` and how
  // many follow it (a search lists a node's matches together).
  std::pair<int, int> matchesOfNode(const QString& nodeId) const { return byNode_.value(nodeId, {0, 0}); }

 signals:
  void changed();

 private:
  FindMatchList matches_;
  int activeMatchIndex_ = -1;
  QHash<QString, std::pair<int, int>> byNode_;
};

// The fills of the matches in the nodes that meet `exposed`, in document order.
class FindHighlightPainter {
 public:
  FindHighlightPainter(const FindHighlightData& data, const editor::MutableDocument& document,
                       const editor::DocumentLayout& layout)
      : data_(data), document_(document), layout_(layout) {}
  std::vector<editor::HighlightFill> fills(const QRectF& exposed) const;
  void paint(QPainter& painter, const QRectF& exposed) const;

 private:
  const FindHighlightData& data_;
  const editor::MutableDocument& document_;
  const editor::DocumentLayout& layout_;
};

class FindHighlightOverlay final : public editor::DocumentLayoutLayer {
 public:
  FindHighlightOverlay(const editor::MutableDocument& document, std::shared_ptr<FindHighlightData> data);
  ~FindHighlightOverlay() override;

 protected:
  void paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                               const editor::DocumentLayout& layout) const override;

 private:
  const editor::MutableDocument& document_;
  std::shared_ptr<FindHighlightData> data_;
  QMetaObject::Connection connection_;
  // What was last asked to be painted: a repaint only for a new list or index.
  FindMatchList shownMatches_;
  int shownActive_ = -1;
};

// What the editor view adds to its overlays (after the caret layer).
class FindHighlightLayerBuilder final : public editor::BravaEditorLayerBuilder {
 public:
  explicit FindHighlightLayerBuilder(std::shared_ptr<FindHighlightData> data) : data_(std::move(data)) {}
  editor::ContentLayerPtr build(QWidget* context, const editor::BravaEditorContext& editContext) override;

 private:
  std::shared_ptr<FindHighlightData> data_;
};

}  // namespace tellwick::find_replace

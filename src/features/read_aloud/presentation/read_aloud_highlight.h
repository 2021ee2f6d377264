/*
 * Holds the node ranges to highlight and hands them to the layer that paints them. The side that
 * sets the ranges and the overlays share one ReadAloudHighlightData, and its change signal links
 * the two. The fills are a free function of ranges, document and layout, so they can be worked out
 * without a widget.
 */
#pragma once

// The sentence being read aloud, painted over the text in the selection's
// tint at low opacity. The layer takes no presses.

#include <QColor>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <vector>

#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "brava_editor/views/brava_editor.h"
#include "features/read_aloud/domain/read_aloud_text_map.h"

namespace tellwick::read_aloud {

class ReadAloudHighlightData : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  const std::vector<NodeTextRange>& ranges() const { return ranges_; }
  void setRanges(std::vector<NodeTextRange> ranges);

 signals:
  void changed();

 private:
  std::vector<NodeTextRange> ranges_;
};

std::vector<editor::HighlightFill> readAloudHighlightFills(const std::vector<NodeTextRange>& ranges,
                                                           const MutableDocument& document,
                                                           const editor::DocumentLayout& layout, const QColor& color);

// Each build makes a new overlay over the same shared data, so a rebuilt layer shows the current
// ranges at its first paint.
class ReadAloudHighlightLayerBuilder final : public editor::BravaEditorLayerBuilder {
 public:
  ReadAloudHighlightLayerBuilder(std::shared_ptr<ReadAloudHighlightData> data, QColor color)
      : data_(std::move(data)), color_(color) {}
  editor::ContentLayerPtr build(QWidget* context, const editor::BravaEditorContext& editContext) override;

 private:
  std::shared_ptr<ReadAloudHighlightData> data_;
  QColor color_;
};

}  // namespace tellwick::read_aloud

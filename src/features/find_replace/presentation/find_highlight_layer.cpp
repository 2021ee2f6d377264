/*
 * Turns the find matches into coloured boxes over the text. The shared data object holds the list,
 * the active index and an index by node, and signals each update; the overlay answers with a
 * repaint if what it shows has changed. On painting, a short-lived painter finds the nodes around
 * the exposed area, looks up their matches by node and measures only those.
 */
#include "features/find_replace/presentation/find_highlight_layer.h"

#include <algorithm>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"

namespace tellwick::find_replace {

void FindHighlightData::update(FindMatchList matches, int activeMatchIndex) {
  // The node index depends on the list alone, so moving the active match does not rebuild it. It
  // has to be built before the list is moved from below.
  if (!matches.sameListAs(matches_)) {
    byNode_.clear();
    for (int i = 0; i < matches.size(); ++i) {
      auto& range = byNode_[matches[i].nodeId];
      // A count of 0 marks a node just added. Matches in nodes A, A, B give A {0, 2} and B {2, 1},
      // which holds only while a node's matches stand together.
      if (range.second == 0) range.first = i;
      ++range.second;
    }
  }
  matches_ = std::move(matches);
  activeMatchIndex_ = activeMatchIndex;
  emit changed();
}

void FindHighlightData::clear() { update(FindMatchList(), -1); }

std::vector<editor::HighlightFill> FindHighlightPainter::fills(const QRectF& exposed) const {
  std::vector<editor::HighlightFill> fills;
  const FindMatchList& matches = data_.matches();
  if (matches.isEmpty() || exposed.isEmpty()) return fills;
  // The nodes at the exposed area's top and bottom edges, and one more on each
  // side for the space between nodes: only their matches are measured.
  const double x = exposed.center().x();
  const auto top = layout_.getDocumentPositionNearestToOffset(QPointF(x, exposed.top()));
  const auto bottom = layout_.getDocumentPositionNearestToOffset(QPointF(x, exposed.bottom()));
  if (!top || !bottom) return fills;
  const std::vector<editor::NodePtr>& nodes = document_.nodes();
  int first = document_.getNodeIndexById(top->nodeId());
  int last = document_.getNodeIndexById(bottom->nodeId());
  if (first < 0 || last < 0) return fills;
  // The loop below needs ascending indexes, whichever way round the two positions came.
  if (first > last) std::swap(first, last);
  first = std::max(0, first - 1);
  last = std::min(int(nodes.size()) - 1, last + 1);
  const QColor active = QColor::fromRgba(kActiveMatchColor);
  const QColor other = QColor::fromRgba(kOtherMatchColor);
  for (int i = first; i <= last; ++i) {
    const auto* text = dynamic_cast<const editor::TextNode*>(nodes[std::size_t(i)].get());
    if (!text) continue;
    const int length = text->text().length();
    if (length == 0) continue;
    const QString id = text->id();
    const auto [from, count] = data_.matchesOfNode(id);
    for (int k = from; k < from + count; ++k) {
      const FindMatch& match = matches[k];
      // A paragraph shortened since the search is lit up to its end.
      const int start = std::clamp(match.start, 0, length);
      // In a text of length 8 a match 5..12 is lit as 5..8, while 10..12 shrinks to 8..8 and is
      // skipped.
      const int end = std::clamp(match.end, 0, length);
      if (start >= end) continue;
      const QColor& color = match.index == data_.activeMatchIndex() ? active : other;
      for (const QRectF& box : editor::selectionLineBoxes(layout_, id, start, end)) {
        // A long paragraph can reach far outside the exposed area, so its boxes are tested one by
        // one.
        if (box.intersects(exposed)) fills.push_back({box, color});
      }
    }
  }
  return fills;
}

void FindHighlightPainter::paint(QPainter& painter, const QRectF& exposed) const {
  editor::paintHighlightFills(painter, exposed, fills(exposed));
}

FindHighlightOverlay::FindHighlightOverlay(const editor::MutableDocument& document,
                                           std::shared_ptr<FindHighlightData> data)
    : document_(document), data_(std::move(data)) {
  if (!data_) return;
  shownMatches_ = data_->matches();
  shownActive_ = data_->activeMatchIndex();
  connection_ = QObject::connect(data_.get(), &FindHighlightData::changed, [this] {
    // The data signals on every update, even one that changes nothing; this keeps such updates
    // from causing a repaint.
    if (data_->matches().sameListAs(shownMatches_) && data_->activeMatchIndex() == shownActive_) return;
    shownMatches_ = data_->matches();
    shownActive_ = data_->activeMatchIndex();
    repaint(QRectF(0, 0, std::max(size_.width(), 1.0), std::max(size_.height(), 1.0)));
  });
}

// The connection has no receiver object to end it, and the shared data may outlive this overlay,
// so without this the lambda could run on a destroyed one.
FindHighlightOverlay::~FindHighlightOverlay() { QObject::disconnect(connection_); }

void FindHighlightOverlay::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                   const editor::DocumentLayout& layout) const {
  if (!data_ || data_->matches().isEmpty()) return;
  FindHighlightPainter(*data_, document_, layout).paint(painter, exposed);
}

editor::ContentLayerPtr FindHighlightLayerBuilder::build(QWidget*, const editor::BravaEditorContext& editContext) {
  // Each overlay built shares the same data, so a new one starts with the current matches.
  return std::make_shared<FindHighlightOverlay>(editContext.document, data_);
}

}  // namespace tellwick::find_replace

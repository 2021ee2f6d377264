#include "features/writing_aids/presentation/grammar_underline_layer.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>

#include "brava_editor/core/document.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "features/writing_aids/presentation/grammar_card.h"

namespace tellwick::writing_aids {

void GrammarHighlightData::setIssues(std::vector<GrammarIssue> issues, std::shared_ptr<const DocumentTextMap> checkedText) {
  issues_ = std::move(issues);
  checkedText_ = std::move(checkedText);
  spans_ = checkedText_ ? grammarSpans(issues_, *checkedText_) : std::vector<Span>{};
  spansByNode_.clear();
  for (std::size_t i = 0; i < spans_.size();) {
    std::size_t end = i + 1;
    while (end < spans_.size() && spans_[end].order == spans_[i].order) ++end;
    spansByNode_.insert(spans_[i].nodeId, {i, end});
    i = end;
  }
  emit changed();
}

DocumentTextMap buildGrammarOffsetMap(const editor::MutableDocument& document) { return DocumentTextMap::build(document); }

std::vector<GrammarHighlightData::Span> grammarSpans(const std::vector<GrammarIssue>& issues,
                                                     const DocumentTextMap& checked) {
  std::vector<GrammarHighlightData::Span> spans;
  spans.reserve(issues.size());
  const std::vector<DocumentTextMap::NodeStart>& nodes = checked.nodes();
  for (const GrammarIssue& issue : issues) {
    if (issue.length <= 0 || issue.offset < 0 || issue.offset > INT_MAX - issue.length) continue;
    const DocumentTextMap::NodeStart* first = checked.nodeAt(issue.offset);
    const DocumentTextMap::NodeStart* last = checked.nodeAt(issue.offset + issue.length - 1);
    if (!first || !last) continue;
    const auto index = [&](const DocumentTextMap::NodeStart* node) { return node - nodes.data(); };
    for (auto i = index(first); i <= index(last); ++i) {
      const DocumentTextMap::NodeStart& node = nodes[static_cast<std::size_t>(i)];
      const int start = &node == first ? issue.offset - node.start : 0;
      const int end = &node == last ? issue.offset + issue.length - node.start : node.length;
      if (end > start) {
        spans.push_back({node.nodeId, start, end, issue.category, node.node, node.length, static_cast<int>(i),
                         static_cast<std::size_t>(&issue - issues.data())});
      }
    }
  }
  // Grouped by node in document order (list order within a node), so each node is measured once.
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return spans;
}

QColor grammarUnderlineColor(GrammarCategory category) {
  switch (static_cast<int>(category)) {
    case 0: return QColor::fromRgba(0xFFE57373);
    case 1: return QColor::fromRgba(0xFF64B5F6);
    default: return QColor::fromRgba(0xFF81C784);
  }
}

QPainterPath buildWavyPath(double left, double right, double y) {
  QPainterPath path(QPointF(left, y));
  double x = left;
  while (x < right) {
    const double next = std::clamp(x + 4.0, left, right);
    const auto k = static_cast<long long>(std::floor((x - left) / 4.0));
    path.quadTo(QPointF((x + next) / 2.0, k % 2 == 0 ? y + 2.0 : y - 2.0), QPointF(next, y));
    if (next >= right) break;
    x = next;
  }
  return path;
}

GrammarUnderlineOverlay::GrammarUnderlineOverlay(const editor::MutableDocument& document,
                                                 std::shared_ptr<GrammarHighlightData> data)
    : document_(document), data_(std::move(data)) {
  if (data_) {
    shown_ = data_->spans();
    connection_ = QObject::connect(data_.get(), &GrammarHighlightData::changed, [this] { onNewList(); });
  }
}

GrammarUnderlineOverlay::~GrammarUnderlineOverlay() { QObject::disconnect(connection_); }

void GrammarUnderlineOverlay::attachCards(editor::BravaEditor& editor) {
  cards_ = std::make_unique<GrammarCardController>(editor, data_);
}

void GrammarUnderlineOverlay::computeLayout(const editor::DocumentLayout* layout, const QSizeF& size) {
  DocumentLayoutLayer::computeLayout(layout, size);
  // Called after every change of the document's geometry. The column tells
  // which components were laid out again, so the boxes of the others stay
  // (a keystroke measures nothing anew); any other layout measures again.
  if (layout != laidOut_ || !dynamic_cast<const editor::SingleColumnDocumentLayout*>(layout)) lineBoxes_.clear();
  laidOut_ = layout;
  // Lines moved, or a paragraph changed under its waves: those go with their words.
  repaintChangedWaves();
}

const std::vector<QRectF>& GrammarUnderlineOverlay::lineBoxesOf(const editor::DocumentLayout& layout,
                                                                const GrammarHighlightData::Span& span) const {
  // Kept while the geometry stays, so a new list measures only the spans it adds.
  constexpr std::size_t kMostKept = 4096;
  const LineBoxesKey key{span.node.get(), span.start, span.end};
  const auto* column = dynamic_cast<const editor::SingleColumnDocumentLayout*>(&layout);
  const auto placement = column ? column->componentPlacement(span.nodeId) : std::nullopt;
  auto found = lineBoxes_.find(key);
  if (found != lineBoxes_.end()) {
    MeasuredSpan& kept = found->second;
    if (!placement) return kept.boxes;
    if (placement->revision == kept.revision) {
      const double moved = placement->bounds.top() - kept.top;
      if (moved != 0) {
        for (QRectF& box : kept.boxes) box.translate(0, moved);
        kept.top = placement->bounds.top();
      }
      return kept.boxes;
    }
  } else if (lineBoxes_.size() >= kMostKept) {
    lineBoxes_.clear();
  }
  // The node is held with its boxes, so its address names no other node meanwhile.
  MeasuredSpan& measured = lineBoxes_[key];
  measured.node = span.node;
  measured.boxes = editor::selectionLineBoxes(layout, span.nodeId, span.start, span.end);
  if (placement) {
    measured.revision = placement->revision;
    measured.top = placement->bounds.top();
  }
  return measured.boxes;
}

GrammarUnderlineOverlay::Wave GrammarUnderlineOverlay::waveOf(const QRectF& line, GrammarCategory category) {
  // The waves and their pen reach under 3 units around bottom - 1.
  return {line.left() - 2, line.bottom() - 5, line.width() + 4, 8, static_cast<int>(category)};
}

std::optional<std::set<GrammarUnderlineOverlay::Wave>> GrammarUnderlineOverlay::wavesInView(
    const std::vector<GrammarHighlightData::Span>& spans) const {
  const auto* column = dynamic_cast<const editor::SingleColumnDocumentLayout*>(laidOut_);
  if (!column || column->componentCount() == 0 || column->componentCount() != document_.nodeCount()) return std::nullopt;
  const QRectF band = column->viewportBand();
  if (band.height() <= 0) return std::nullopt;
  int first = column->findComponentIndexAtOffset(band.top());
  int last = column->findComponentIndexAtOffset(band.bottom());
  if (first < 0) first = 0;
  if (last < 0) last = column->componentCount() - 1;
  std::set<Wave> out;
  const auto addSpan = [&](const GrammarHighlightData::Span& span) {
    for (const QRectF& line : lineBoxesOf(*column, span)) {
      if (line.width() > 0 && line.height() > 0) out.insert(waveOf(line, span.category));
    }
  };
  // The list shown is grouped by node: only the nodes in view are looked at.
  const bool current = &spans == &data_->spans();
  QHash<QString, editor::NodePtr> inView;
  for (int index = first; index <= last; ++index) {
    editor::NodePtr node = document_.getNodeAt(index);
    if (!node) continue;
    if (current) {
      const auto [from, to] = data_->spansOf(node->id());
      // A node edited since its check shows no waves (as in the paint).
      for (std::size_t i = from; i < to && spans[i].node == node; ++i) addSpan(spans[i]);
    } else {
      inView.insert(node->id(), std::move(node));
    }
  }
  if (!current) {
    for (const GrammarHighlightData::Span& span : spans) {
      const auto node = inView.constFind(span.nodeId);
      if (node != inView.constEnd() && *node == span.node) addSpan(span);
    }
  }
  return out;
}

void GrammarUnderlineOverlay::onNewList() {
  shown_ = data_->spans();
  repaintChangedWaves();
}

void GrammarUnderlineOverlay::repaintChangedWaves() {
  if (!onRepaint) {
    // Taken off its view: the layout it knew may be gone with it.
    laidOut_ = nullptr;
    lineBoxes_.clear();
    onScreen_.clear();
    return;
  }
  if (onScreen_.empty() && shown_.empty()) return;
  const auto now = wavesInView(data_ ? data_->spans() : shown_);
  if (!now) {
    repaint(QRectF(0, 0, std::max(size_.width(), 1.0), std::max(size_.height(), 1.0)));
    onScreen_.clear();
    return;
  }
  // The waves that went and those that came, one rectangle per row: a reply
  // or a keystroke costs what it changes, never the whole view.
  std::map<double, QRectF> rows;
  const auto add = [&](const Wave& wave) {
    const auto& [left, top, width, height, category] = wave;
    const QRectF area(left, top, width, height);
    QRectF& row = rows[top];
    row = row.isNull() ? area : row.united(area);
  };
  std::vector<Wave> changed;
  std::set_symmetric_difference(onScreen_.begin(), onScreen_.end(), now->begin(), now->end(), std::back_inserter(changed));
  for (const Wave& wave : changed) add(wave);
  for (const auto& [top, row] : rows) repaint(row);
  onScreen_ = *now;
}

void GrammarUnderlineOverlay::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                      const editor::DocumentLayout& layout) const {
  if (!data_ || data_->spans().empty()) return;
  // The waves reach 2 units around their line, the pen a little more.
  const QRectF area = exposed.adjusted(-4, -4, 4, 4);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  const std::vector<GrammarHighlightData::Span>& spans = data_->spans();
  const auto paintSpan = [&](const GrammarHighlightData::Span& span) {
    QPen pen(grammarUnderlineColor(span.category));
    pen.setWidthF(1.5);
    painter.setPen(pen);
    for (const QRectF& line : lineBoxesOf(layout, span)) {
      if (line.width() <= 0 || line.height() <= 0) continue;
      const double y = line.bottom() - 1.0;
      if (y + 4 < area.top() || y - 4 > area.bottom()) continue;
      painter.drawPath(buildWavyPath(line.left(), line.right(), y));
      onScreen_.insert(waveOf(line, span.category));
    }
  };
  // A node edited since the check: its offsets no longer fit.
  const auto paintNode = [&](const editor::NodePtr& node, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      if (spans[i].node != node) return;
      paintSpan(spans[i]);
    }
  };
  // The components meeting the area, by the column's own search: a node far
  // away is never measured (that would lay it out), and only the nodes in
  // view are looked up. Its components stand one for one for the document's
  // nodes; any other layout has every node with issues looked at.
  const auto* column = dynamic_cast<const editor::SingleColumnDocumentLayout*>(&layout);
  if (column && column->componentCount() > 0 && column->componentCount() == document_.nodeCount()) {
    int first = column->findComponentIndexAtOffset(area.top());
    int last = column->findComponentIndexAtOffset(area.bottom());
    if (first < 0) first = 0;
    if (last < 0) last = column->componentCount() - 1;
    for (int index = first; index <= last; ++index) {
      const editor::NodePtr node = document_.getNodeAt(index);
      if (!node) continue;
      const auto [from, to] = data_->spansOf(node->id());
      paintNode(node, from, to);
    }
  } else {
    for (std::size_t i = 0; i < spans.size();) {
      const auto [from, to] = data_->spansOf(spans[i].nodeId);
      if (to <= i) break;
      paintNode(document_.getNodeById(spans[i].nodeId), from, to);
      i = to;
    }
  }
  painter.restore();
}

editor::ContentLayerPtr GrammarUnderlineLayerBuilder::build(QWidget* context, const editor::BravaEditorContext& editContext) {
  auto layer = std::make_shared<GrammarUnderlineOverlay>(editContext.document, data_);
  if (auto* editor = qobject_cast<editor::BravaEditor*>(context)) layer->attachCards(*editor);
  return layer;
}

}  // namespace tellwick::writing_aids

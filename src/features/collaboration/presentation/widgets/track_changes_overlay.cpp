/*
 * Finds where the pending changes sit in the laid-out text, paints marks there and turns presses
 * on them into taps. trackChangeMarks does the geometry for both painting and pressing, so what is
 * drawn and what can be hit come from the same boxes. New state arrives through the slot:
 * setBuilder stores a builder, and each live slot layer builds a fresh inner layer from it, hands
 * it the last layout and asks for a repaint. The slot holds its layers weakly, so it does not keep
 * them alive.
 */
#include "features/collaboration/presentation/widgets/track_changes_overlay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"

namespace tellwick::collaboration {

namespace {

// Measuring in trackChangeMarks and drawing in the paint method must use this same font, or names
// would not fit their labels.
QFont labelFont() {
  QFont font;
  font.setPointSizeF(9);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

std::vector<TrackChangeMark> trackChangeMarks(const std::vector<TrackedChangeEntity>& changes,
                                              const editor::MutableDocument& document,
                                              const editor::DocumentLayout& layout) {
  std::vector<TrackChangeMark> marks;
  const QFontMetricsF metrics(labelFont());
  for (const TrackedChangeEntity& change : changes) {
    if (change.status != ChangeStatus::pending) continue;
    const QString nodeId = QString::fromStdString(change.nodeId);
    const auto node = std::dynamic_pointer_cast<const editor::TextNode>(document.getNodeById(nodeId));
    if (!node) continue;
    const int length = static_cast<int>(node->text().length());
    // The range is clamped to the node's text: with 10 characters, offset 8 and length 5 give 8 to
    // 10, and offset -3 and length 5 give 0 to 2.
    const int start = static_cast<int>(std::clamp<std::int64_t>(change.offset, 0, length));
    const int end = static_cast<int>(std::clamp<std::int64_t>(change.offset + change.length, start, length));
    std::vector<QRectF> lines = editor::selectionLineBoxes(layout, nodeId, start, end);
    if (lines.empty()) continue;
    TrackChangeMark mark{change.id, change.changeType, revisionPassColor(change.revisionPass), std::move(lines), {},
                         QString::fromStdString(change.authorName)};
    const qreal h = metrics.height() * 1.2;
    const qreal w = metrics.horizontalAdvance(mark.author);
    const QRectF& first = mark.lines.front();
    // With h at 18 the label is 20 high and starts 21 above the line, which leaves a gap of 1. The
    // extra 6 of width are the 3 on either side that painting insets.
    mark.label = QRectF(first.left(), first.top() - (h + 2) - 1, w + 6, h + 2);
    // Never over another name: moved right past the labels it would cover
    // (one author's two changes at one place share one label).
    for (bool moved = true; moved;) {
      // A move can land the label on another earlier one, so the scan repeats until a pass moves
      // nothing. It ends because each move goes right, past one of a fixed set of labels: a label
      // at 10 that meets one ending at 40 goes to 42.
      moved = false;
      for (const TrackChangeMark& earlier : marks) {
        const bool same = earlier.label == mark.label && earlier.author == mark.author;
        if (!same && earlier.label.intersects(mark.label)) {
          mark.label.moveLeft(earlier.label.right() + 2);
          moved = true;
        }
      }
    }
    marks.push_back(std::move(mark));
  }
  return marks;
}

void TrackChangesOverlayLayer::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                      const editor::DocumentLayout& layout) const {
  if (changes_.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Marks are worked out for all pending changes before the exposed area is considered, since a
  // label's place depends on the marks before it.
  for (const TrackChangeMark& mark : trackChangeMarks(changes_, document_, layout)) {
    QColor tint = mark.colour;
    tint.setAlpha(mark.type == ChangeType::insertion ? 25 : 15);
    for (const QRectF& line : mark.lines) {
      if (!line.adjusted(0, -24, 0, 4).intersects(exposed)) continue;
      painter.fillRect(line, tint);
      painter.setPen(QPen(mark.colour, 2));
      const qreal y = mark.type == ChangeType::insertion ? line.bottom() + 1 : line.center().y();
      painter.drawLine(QPointF(line.left(), y), QPointF(line.right(), y));
    }
    // The label has its own test because it may have been moved well away from its line.
    if (!mark.label.intersects(exposed)) continue;
    QPainterPath box;
    box.addRoundedRect(mark.label, 2, 2);
    painter.fillPath(box, mark.colour);
    painter.setPen(Qt::white);
    painter.setFont(labelFont());
    painter.drawText(mark.label.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignVCenter, mark.author);
  }
  painter.restore();
}

void TrackChangesOverlayLayer::computeLayout(const editor::DocumentLayout* layout, const QSizeF& size) {
  DocumentLayoutLayer::computeLayout(layout, size);
  // Kept for press, which gets a point but no layout; while it is null, presses pass through.
  layout_ = layout;
}

bool TrackChangesOverlayLayer::press(const QPointF& point) {
  if (!onTap_ || !layout_ || changes_.empty()) return false;
  const std::vector<TrackChangeMark> marks = trackChangeMarks(changes_, document_, *layout_);
  // The topmost mark first: later changes paint over earlier ones.
  for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
    bool hit = mark->label.contains(point);
    // The 3 extra pixels take in an insertion's underline, which lies just below the box.
    for (const QRectF& line : mark->lines) hit = hit || line.adjusted(0, 0, 0, 3).contains(point);
    if (!hit) continue;
    const auto change = std::find_if(changes_.begin(), changes_.end(),
                                     [&](const TrackedChangeEntity& c) { return c.id == mark->changeId; });
    if (change == changes_.end()) return false;
    // A copy: the action may replace this layer.
    const TrackChangeTap tap = onTap_;
    // The argument refers into changes_, so this layer must outlive the call; the slot layer's
    // press holds it for that time.
    tap(*change);
    return true;
  }
  return false;
}

editor::ContentLayerPtr TrackChangesOverlayBuilder::build(QWidget*, const editor::BravaEditorContext& editContext) {
  return std::make_shared<TrackChangesOverlayLayer>(editContext.document, changes_, onTap_);
}

// One of the view's layers: it holds the layer of the slot's current builder.
class TrackChangesOverlaySlot::Layer final : public editor::ContentLayer {
 public:
  // The context is copied so that rebuild can use it again long after this call.
  Layer(QWidget* context, const editor::BravaEditorContext& editContext)
      : context_(context), editContext_(std::make_unique<editor::BravaEditorContext>(editContext)) {}

  void rebuild(TrackChangesOverlayBuilder* builder) {
    inner_ = builder ? builder->build(context_, *editContext_) : nullptr;
    if (inner_) {
      inner_->onRepaint = [this](const QRectF& area) { repaint(area); };
      inner_->onNeedsLayout = [this] { needsLayout(); };
      // The new inner layer gets the last known layout at once instead of waiting for the view's
      // next layout pass.
      inner_->computeLayout(layout_, size_);
    }
  }
  // A default QSizeF is -1 by -1, so before the first layout the area is raised to 1 by 1.
  void repaintAll() const { repaint(QRectF(0, 0, std::max(size_.width(), 1.0), std::max(size_.height(), 1.0))); }

  void computeLayout(const editor::DocumentLayout* layout, const QSizeF& size) override {
    layout_ = layout;
    size_ = size;
    if (inner_) inner_->computeLayout(layout, size);
  }
  void paint(QPainter& painter, const QRectF& exposed) const override {
    if (inner_) inner_->paint(painter, exposed);
  }
  bool press(const QPointF& point) override {
    // Held while it runs: the tap may swap the builder.
    const editor::ContentLayerPtr inner = inner_;
    return inner && inner->press(point);
  }

 private:
  QWidget* context_;
  std::unique_ptr<editor::BravaEditorContext> editContext_;
  editor::ContentLayerPtr inner_;
  const editor::DocumentLayout* layout_ = nullptr;
  QSizeF size_;
};

TrackChangesOverlaySlot::TrackChangesOverlaySlot() : builder_(std::make_shared<TrackChangesOverlayBuilder>()) {}

TrackChangesOverlaySlot::~TrackChangesOverlaySlot() = default;

editor::ContentLayerPtr TrackChangesOverlaySlot::build(QWidget* context, const editor::BravaEditorContext& editContext) {
  auto layer = std::make_shared<Layer>(context, editContext);
  layer->rebuild(builder_.get());
  // Layers that no longer exist are dropped here, so the list does not grow with each new build.
  std::erase_if(layers_, [](const std::weak_ptr<Layer>& weak) { return weak.expired(); });
  layers_.push_back(layer);
  return layer;
}

void TrackChangesOverlaySlot::setBuilder(std::shared_ptr<TrackChangesOverlayBuilder> builder) {
  // Null stands for no marks: an empty builder takes its place, so the layers always have one to
  // build from.
  builder_ = builder ? std::move(builder) : std::make_shared<TrackChangesOverlayBuilder>();
  for (const std::weak_ptr<Layer>& weak : layers_) {
    if (const auto layer = weak.lock()) {
      layer->rebuild(builder_.get());
      layer->repaintAll();
    }
  }
}

}  // namespace tellwick::collaboration

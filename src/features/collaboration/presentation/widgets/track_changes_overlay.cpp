#include "features/collaboration/presentation/widgets/track_changes_overlay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"

namespace tellwick::collaboration {

namespace {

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
    const int start = static_cast<int>(std::clamp<std::int64_t>(change.offset, 0, length));
    const int end = static_cast<int>(std::clamp<std::int64_t>(change.offset + change.length, start, length));
    std::vector<QRectF> lines = editor::selectionLineBoxes(layout, nodeId, start, end);
    if (lines.empty()) continue;
    TrackChangeMark mark{change.id, change.changeType, revisionPassColor(change.revisionPass), std::move(lines), {},
                         QString::fromStdString(change.authorName)};
    const qreal h = metrics.height() * 1.2;
    const qreal w = metrics.horizontalAdvance(mark.author);
    const QRectF& first = mark.lines.front();
    mark.label = QRectF(first.left(), first.top() - (h + 2) - 1, w + 6, h + 2);
    marks.push_back(std::move(mark));
  }
  return marks;
}

void TrackChangesOverlayLayer::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                      const editor::DocumentLayout& layout) const {
  if (changes_.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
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

editor::ContentLayerPtr TrackChangesOverlayBuilder::build(QWidget*, const editor::BravaEditorContext& editContext) {
  return std::make_shared<TrackChangesOverlayLayer>(editContext.document, changes_);
}

}  // namespace tellwick::collaboration

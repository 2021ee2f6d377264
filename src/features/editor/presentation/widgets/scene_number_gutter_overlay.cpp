/*
 * Draws scene numbers in the margin as a layer over the document layout. The overlay listens to
 * the shared gutter data and on each notice rebuilds an optional painter from the current list,
 * the document and the brightness. The painter works out the boxes anew from the layout on each
 * paint, so no positions are kept that could go out of date.
 */
#include "features/editor/presentation/widgets/scene_number_gutter_overlay.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace tellwick::editor {

namespace {
constexpr double kGutterGap = 8;
constexpr double kGutterMaxWidth = 40;
constexpr int kGutterFontSize = 12;
}  // namespace

SceneNumberGutterPainter::SceneNumberGutterPainter(SceneNumberGutterData::Entries entries,
                                                   const MutableDocument& document, GutterBrightness brightness)
    : entries_(std::move(entries)), document_(&document), brightness_(brightness) {}

QFont SceneNumberGutterPainter::numberFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kGutterFontSize);
  font.setWeight(QFont::Medium);
  return font;
}

QColor SceneNumberGutterPainter::numberColor() const {
  // Alpha 0x99 is 153 of 255, so the number is white or black at 60 percent.
  return brightness_ == GutterBrightness::dark ? QColor(255, 255, 255, 0x99) : QColor(0, 0, 0, 0x99);
}

std::optional<SceneNumberPlacement> SceneNumberGutterPainter::placement(const editing::SceneEntry& entry,
                                                                        const DocumentLayout& layout) const {
  if (entry.type != editing::SceneEntryType::sceneHeading || !entry.sceneNumber) return std::nullopt;
  // The list is a copy made earlier, so an entry may name a node that has since gone or has no
  // component; it then gets no number.
  if (!document_->getNodeById(entry.nodeId)) return std::nullopt;
  if (!layout.getComponentByNodeId(entry.nodeId)) return std::nullopt;
  const std::optional<QRectF> caret = layout.getRectForPosition(DocumentPosition::text(entry.nodeId, 0));
  if (!caret) return std::nullopt;
  const QString text = QString::number(*entry.sceneNumber);
  const QFontMetricsF metrics(numberFont());
  const double width = std::min(metrics.horizontalAdvance(text), kGutterMaxWidth);
  const double height = kGutterFontSize;  // line height 1.0
  // The box ends 8 short of the caret. With the caret at 60 and a number 14 wide it runs from 38
  // to 52; with the caret at 20 it would start at -2, and the number is left out.
  const double x = caret->left() - kGutterGap - width;
  if (x < 0) return std::nullopt;
  // Centres the number on the caret's height: a caret 20 high at 100 puts the 12 high box at 104.
  const double y = caret->top() + (caret->height() - height) / 2;
  return SceneNumberPlacement{text, QRectF(x, y, width, height)};
}

std::vector<SceneNumberPlacement> SceneNumberGutterPainter::placements(const DocumentLayout& layout) const {
  std::vector<SceneNumberPlacement> out;
  if (!entries_) return out;
  for (const editing::SceneEntry& entry : *entries_) {
    try {
      if (auto p = placement(entry, layout)) out.push_back(std::move(*p));
    } catch (const std::exception&) {
      // One broken heading costs its own number only.
    }
  }
  return out;
}

void SceneNumberGutterPainter::paint(QPainter& painter, const DocumentLayout& layout) const {
  painter.save();
  painter.setFont(numberFont());
  painter.setPen(numberColor());
  for (const SceneNumberPlacement& p : placements(layout)) {
    painter.drawText(p.box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, p.text);
  }
  painter.restore();
}

// Compares the list objects, not their contents, which is enough because each update of the data
// makes a new list. An update with equal entries therefore still repaints.
bool SceneNumberGutterPainter::shouldRepaint(const SceneNumberGutterPainter& old) const {
  return entries_ != old.entries_ || brightness_ != old.brightness_;
}

SceneNumberGutterOverlay::SceneNumberGutterOverlay(const MutableDocument& document,
                                                   std::shared_ptr<SceneNumberGutterData> data)
    : document_(document), data_(std::move(data)) {
  // The callback captures this overlay, so the destructor has to remove it. The rebuild that
  // follows picks up entries the data already held before the overlay existed.
  if (data_) listener_ = data_->addListener([this] { rebuild(); });
  rebuild();
}

SceneNumberGutterOverlay::~SceneNumberGutterOverlay() {
  if (data_ && listener_ >= 0) data_->removeListener(listener_);
}

void SceneNumberGutterOverlay::setBrightness(GutterBrightness brightness) {
  if (brightness == brightness_) return;
  brightness_ = brightness;
  rebuild();
}

void SceneNumberGutterOverlay::rebuild() {
  std::optional<SceneNumberGutterPainter> next;
  if (data_ && data_->enabled() && data_->entries() && !data_->entries()->empty()) {
    next.emplace(data_->entries(), document_, brightness_);
  }
  // Must run before painter_ is replaced, as it compares old with new. When the first test finds
  // both present or both absent, a present next means painter_ can be dereferenced.
  const bool changed = next.has_value() != painter_.has_value() || (next && next->shouldRepaint(*painter_));
  painter_ = std::move(next);
  // At least 1 by 1, so the rectangle asked for is never empty.
  if (changed) repaint(QRectF(0, 0, std::max(size_.width(), 1.0), std::max(size_.height(), 1.0)));
}

void SceneNumberGutterOverlay::paintWithDocumentLayout(QPainter& painter, const QRectF& exposed,
                                                       const DocumentLayout& layout) const {
  (void)exposed;
  if (painter_) painter_->paint(painter, layout);
}

ContentLayerPtr SceneNumberGutterLayerBuilder::build(QWidget*, const BravaEditorContext& editContext) {
  return std::make_shared<SceneNumberGutterOverlay>(editContext.document, data_);
}

}  // namespace tellwick::editor

/*
 * Checks where scene numbers are placed, which ones are left out, and when the overlay asks to be
 * redrawn. A small screenplay is turned into scene entries, held in the gutter data, and given to
 * a painter with the document and a brightness. The painter works from a fake layout whose simple
 * arithmetic makes the expected boxes easy to work out. The overlay test goes one level up: it
 * changes the data or the brightness and counts repaint callbacks.
 */
#include <gmock/gmock.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <stdexcept>

#include "brava_editor/core/paragraph_node.h"
#include "features/editor/data/services/scene_navigator_service.h"
#include "features/editor/presentation/widgets/scene_number_gutter_overlay.h"

namespace tellwick::editor {
namespace {

// A line with a single position at offset 0 and no move in any direction. It holds no state, so
// the fake layout can hand out the same one for every node.
class GutterFakeComponent final : public DocumentComponent {
 public:
  bool isVisualSelectionSupported() const override { return true; }
  NodePositionPtr movePositionLeft(const NodePositionPtr&, const std::optional<MovementModifier>&) const override {
    return nullptr;
  }
  NodePositionPtr movePositionRight(const NodePositionPtr&, const std::optional<MovementModifier>&) const override {
    return nullptr;
  }
  NodePositionPtr movePositionUp(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr movePositionDown(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr getBeginningPosition() const override { return TextNodePosition::at(0); }
  NodePositionPtr getEndPosition() const override { return TextNodePosition::at(0); }
  NodePositionPtr getBeginningPositionNearX(double) const override { return TextNodePosition::at(0); }
  NodePositionPtr getEndPositionNearX(double) const override { return TextNodePosition::at(0); }
  QPointF getOffsetForPosition(const NodePositionPtr&) const override { return {}; }
  // In its own coordinates every line starts at the origin.
  QRectF getRectForPosition(const NodePositionPtr&) const override { return QRectF(0, 0, 1, 20); }
};

// Each node one 20-unit line, one under the other, its text starting at
// x = 100 (the page's margin); some nodes have no component, one fails.
class GutterFakeLayout final : public DocumentLayout {
 public:
  explicit GutterFakeLayout(const MutableDocument& document) : document_(document) {}
  QSet<QString> hidden;
  QString failing;
  double left = 100;

  // Rows are 30 units apart, so node 4 has its top at 120. A failing id throws and an unknown id
  // gives nothing, two different ways for a rectangle to be missing. The component's own rectangle
  // would give the same height for every node.
  std::optional<QRectF> getRectForPosition(const DocumentPosition& position) const override {
    if (position.nodeId() == failing) throw std::runtime_error("broken component");
    const int index = document_.getNodeIndexById(position.nodeId());
    if (index < 0) return std::nullopt;
    return QRectF(left, 30.0 * index, 1, 20);
  }

 protected:
  Registered registeredComponent(const QString& nodeId) const override {
    // An empty result means no component, which is how a hidden or deleted node looks to the
    // caller.
    if (!document_.getNodeById(nodeId) || hidden.contains(nodeId)) return {};
    return {true, &component_, {}};
  }

 private:
  // Held by reference, so the document must outlive the layout.
  const MutableDocument& document_;
  mutable GutterFakeComponent component_;
};

// All lines are plain paragraphs, so this metadata value is what tells a scene heading from action
// or dialogue.
NodePtr scriptLine(const QString& id, const QString& type, const QString& text) {
  MetadataMap metadata;
  metadata.set(QStringLiteral("exportBlockType"), type);
  return ParagraphNode::make(id, SpannedText(text), 0, metadata);
}

// Headings sit at indexes 0, 4 and 6, and the tests below depend on those places and on the ids.
std::shared_ptr<MutableDocument> screenplay() {
  return std::make_shared<MutableDocument>(std::vector<NodePtr>{
      scriptLine("s1", "sceneHeading", "INT. KITCHEN - NIGHT"),
      scriptLine("a1", "action", "Rain on the window."),
      scriptLine("c1", "characterName", "MAYA"),
      scriptLine("d1", "dialogue", "You came back."),
      scriptLine("s2", "sceneHeading", "EXT. STREET - NIGHT"),
      scriptLine("a2", "action", "Empty."),
      scriptLine("s3", "sceneHeading", "INT. CAR - NIGHT"),
  });
}

// Measures with the painter's own font, so the expected widths hold whatever font the machine
// supplies.
double numberWidth(const QString& text) {
  return QFontMetricsF(SceneNumberGutterPainter::numberFont()).horizontalAdvance(text);
}

TEST(SceneNumberGutter, NumbersSitLeftOfEachHeadingInLayoutCoordinates) {
  const auto document = screenplay();
  auto data = std::make_shared<SceneNumberGutterData>();
  data->update(editing::SceneNavigatorService::extractScreenplayEntries(*document), true);
  GutterFakeLayout layout(*document);
  SceneNumberGutterPainter painter(data->entries(), *document, GutterBrightness::light);

  const std::vector<std::pair<QString, int>> expected = {{"1", 0}, {"2", 4}, {"3", 6}};
  const auto placed = painter.placements(layout);
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& [text, index] = expected[i];
    EXPECT_EQ(placed[i].text, text);
    // The number ends 8 units left of the text, at 100 - 8 = 92. It is centred on the 20-unit
    // line, so the heading at index 4 has its middle at 30 * 4 + 10 = 130.
    EXPECT_DOUBLE_EQ(placed[i].box.right(), 100 - 8);
    EXPECT_DOUBLE_EQ(placed[i].box.width(), numberWidth(text));
    EXPECT_DOUBLE_EQ(placed[i].box.center().y(), 30.0 * index + 10);
  }
  EXPECT_EQ(painter.numberColor(), QColor(0, 0, 0, 0x99));
  EXPECT_EQ(SceneNumberGutterPainter(data->entries(), *document, GutterBrightness::dark).numberColor(),
            QColor(255, 255, 255, 0x99));

  // And ink lands in the margin beside the first heading.
  QImage image(200, 220, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    painter.paint(p, layout);
  }
  bool inked = false;
  // Searches x below 92 and y below 20, the margin of the first line, and stops at the first pixel
  // that is not white.
  for (int x = 0; x < 100 - 8 && !inked; ++x) {
    for (int y = 0; y < 20 && !inked; ++y) inked = image.pixelColor(x, y) != QColor(Qt::white);
  }
  EXPECT_TRUE(inked);
}

TEST(SceneNumberGutter, SkipsWhatCannotBePlaced) {
  using editing::SceneEntry;
  using editing::SceneEntryType;
  const auto document = screenplay();
  // Each case gives the entries, the layout settings and the numbers that must still appear. Scene
  // two is present in the first five to show that one skipped entry does not stop the rest.
  struct Case {
    const char* name;
    std::vector<SceneEntry> entries;
    QSet<QString> hidden;
    QString failing;
    double left;
    std::vector<QString> painted;
  };
  const SceneEntry one{"s1", "INT.", SceneEntryType::sceneHeading, 0, 1.0, 1};
  const SceneEntry two{"s2", "EXT.", SceneEntryType::sceneHeading, 0, 1.0, 2};
  // In the last two cases the box starts at left - 8 - width: -0.5 is dropped and 0 is kept. Scene
  // two still reads 2 when scene one is skipped, because the number comes from the entry and not
  // from a running count.
  const std::vector<Case> cases = {
      {"deleted node", {{"gone", "X", SceneEntryType::sceneHeading, 0, 1.0, 7}, two}, {}, {}, 100, {"2"}},
      {"no component", {one, two}, {"s1"}, {}, 100, {"2"}},
      {"failing heading", {one, two}, {}, "s1", 100, {"2"}},
      {"not a scene heading", {{"s1", "INT.", SceneEntryType::h1, 0, 1.0, 1}, two}, {}, {}, 100, {"2"}},
      {"no number", {{"s1", "INT.", SceneEntryType::sceneHeading, 0, 1.0, std::nullopt}, two}, {}, {}, 100, {"2"}},
      {"would start left of 0", {one}, {}, {}, 8 + numberWidth("1") - 0.5, {}},
      {"starts exactly at 0", {one}, {}, {}, 8 + numberWidth("1"), {"1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GutterFakeLayout layout(*document);
    layout.hidden = c.hidden;
    layout.failing = c.failing;
    layout.left = c.left;
    const SceneNumberGutterPainter painter(std::make_shared<const std::vector<SceneEntry>>(c.entries), *document,
                                           GutterBrightness::light);
    std::vector<QString> painted;
    for (const auto& p : painter.placements(layout)) painted.push_back(p.text);
    EXPECT_EQ(painted, c.painted);
  }
}

TEST(SceneNumberGutter, RepaintsForANewListOrBrightnessOnly) {
  const auto document = screenplay();
  auto data = std::make_shared<SceneNumberGutterData>();
  SceneNumberGutterOverlay overlay(*document, data);
  int repaints = 0;
  // Set after construction, so the count covers later changes only.
  overlay.onRepaint = [&](const QRectF&) { ++repaints; };
  EXPECT_FALSE(overlay.painter());  // off and empty: nothing to draw

  const auto entries = editing::SceneNavigatorService::extractScreenplayEntries(*document);
  data->update(entries, true);
  ASSERT_TRUE(overlay.painter());
  EXPECT_EQ(repaints, 1);
  data->update(entries, true);  // equal contents, new list object
  EXPECT_EQ(repaints, 2);
  overlay.setBrightness(GutterBrightness::dark);
  EXPECT_EQ(repaints, 3);
  EXPECT_EQ(overlay.painter()->numberColor(), QColor(255, 255, 255, 0x99));
  overlay.setBrightness(GutterBrightness::dark);
  EXPECT_EQ(repaints, 3);
  // Switching off drops the painter but still asks for one repaint, so that numbers drawn earlier
  // can disappear.
  data->update(entries, false);
  EXPECT_FALSE(overlay.painter());
  EXPECT_EQ(repaints, 4);

  const SceneNumberGutterPainter a(data->entries(), *document, GutterBrightness::light);
  // Same list object and same brightness as a, so there is nothing new to draw. A different
  // brightness alone is enough to repaint.
  EXPECT_FALSE(SceneNumberGutterPainter(data->entries(), *document, GutterBrightness::light).shouldRepaint(a));
  EXPECT_TRUE(SceneNumberGutterPainter(data->entries(), *document, GutterBrightness::dark).shouldRepaint(a));
}

}  // namespace
}  // namespace tellwick::editor

/*
 * Checks the geometry, hit-testing, repainting and lazy layout of a single-column document layout,
 * mostly by comparing one layout with another that reached the same document by a simpler route.
 * Most tests build a setup that joins a document, presenter, layout and editor, then change the
 * document through an editor transaction and question the layout at once. Fixed-height boxes can
 * stand in for chosen nodes where a test needs round numbers or an unselectable component. The
 * lazy tests run idle slices until none are left, then compare the result with a layout that did
 * all its work up front. Viewport and width have to be set before geometry is asked for.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "brava_editor/presentation/paragraph_component.h"
#include "presentation_fixture.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using namespace testing;

// A box of a fixed height for the nodes it is given; other nodes go on to
// the real builders.
class FixedBox final : public LayoutComponent, public DocumentComponent {
 public:
  // Until update() runs, size_ is a default QSizeF, which Qt makes invalid (-1 by -1), so size()
  // and the rects mean something only after the first layout.
  FixedBox(QString key, double height, bool selectable)
      : LayoutComponent(std::move(key)), height_(height), selectable_(selectable) {}
  // Takes the whole width offered and ignores the view model, so editing the node's content can't
  // change its height; only the width follows the column.
  QRectF update(const SingleColumnLayoutComponentViewModel&, double width) override {
    size_ = QSizeF(width, height_);
    return QRectF(QPointF(0, 0), size_);
  }
  QSizeF size() const override { return size_; }
  void paint(QPainter&, const QPointF&, const QRectF&) const override {}
  DocumentComponent* documentComponent() override { return this; }
  QString description() const override { return componentKey(); }

  // The flag a test sets per node id: false makes region selection and the search for the last
  // selectable position pass over this box.
  bool isVisualSelectionSupported() const override { return selectable_; }
  // All four moves return null: there is no caret stop inside the box, so a move from either edge
  // has nowhere to go within it.
  NodePositionPtr movePositionLeft(const NodePositionPtr&, const std::optional<MovementModifier>&) const override {
    return nullptr;
  }
  NodePositionPtr movePositionRight(const NodePositionPtr&, const std::optional<MovementModifier>&) const override {
    return nullptr;
  }
  NodePositionPtr movePositionUp(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr movePositionDown(const NodePositionPtr&) const override { return nullptr; }
  // The box has just two positions, its upstream and downstream edges, which is why the near-x
  // variants can ignore x.
  NodePositionPtr getBeginningPosition() const override { return UpstreamDownstreamNodePosition::upstream(); }
  NodePositionPtr getEndPosition() const override { return UpstreamDownstreamNodePosition::downstream(); }
  NodePositionPtr getBeginningPositionNearX(double) const override { return getBeginningPosition(); }
  NodePositionPtr getEndPositionNearX(double) const override { return getEndPosition(); }
  // Splits at half the width: in a box 640 wide, x = 319 gives the upstream edge and x = 320 the
  // downstream one.
  NodePositionPtr getPositionAtOffset(const QPointF& offset) const override {
    return offset.x() < size_.width() / 2 ? getBeginningPosition() : getEndPosition();
  }
  // Positions aren't told apart geometrically: each has the box's origin as its offset and the
  // full box as its rect.
  QPointF getOffsetForPosition(const NodePositionPtr&) const override { return {}; }
  QRectF getRectForPosition(const NodePositionPtr&) const override { return QRectF(QPointF(0, 0), size_); }
  QRectF getRectForSelection(const NodePositionPtr&, const NodePositionPtr&) const override {
    return QRectF(QPointF(0, 0), size_);
  }

 private:
  double height_;
  bool selectable_;
  QSizeF size_;
};

// Takes over component creation for the node ids in the height table. A null answer means "not
// mine", which lets a later builder handle the node.
class FixedBoxBuilder final : public ComponentBuilder {
 public:
  FixedBoxBuilder(QHash<QString, double> heights, QSet<QString> unselectable = {})
      : heights_(std::move(heights)), unselectable_(std::move(unselectable)) {}
  // No view model is made here, even for the listed ids; those nodes keep the view model that
  // comes from elsewhere, and only the component drawn for it is replaced.
  MutableComponentViewModelPtr createViewModel(const MutableDocument&, const DocumentNode&) const override {
    return nullptr;
  }
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override {
    // Must come before value(): QHash gives 0 for a missing key, so without this test each
    // unlisted node would become a box of no height.
    if (!heights_.contains(viewModel.nodeId)) return nullptr;
    return std::make_unique<FixedBox>(context.componentKey, heights_.value(viewModel.nodeId),
                                      !unselectable_.contains(viewModel.nodeId));
  }

 private:
  QHash<QString, double> heights_;
  QSet<QString> unselectable_;
};

// The given builder goes in front of the defaults because it has to be asked first; behind them, a
// default builder would already have claimed the paragraph.
std::vector<ComponentBuilderPtr> buildersWith(ComponentBuilderPtr first) {
  std::vector<ComponentBuilderPtr> builders = defaultComponentBuilders();
  builders.insert(builders.begin(), std::move(first));
  return builders;
}

// Every node 10 below the one before it.
std::shared_ptr<const Stylesheet> gapStylesheet() {
  // The padding order is left, right, top, bottom, so only the bottom is set. Two boxes 20 high
  // therefore stand at 0 to 20 and 30 to 50.
  StyleRule rule{BlockSelector::all(), [](const MutableDocument&, const DocumentNode&) {
                   StyleMap styles;
                   styles.padding = CascadingPadding{0, 0, 0, 10};
                   return styles;
                 }};
  return std::make_shared<const Stylesheet>(std::vector<StyleRule>{rule}, defaultInlineTextStyler, nullptr);
}

// The base is constructed first and supplies the presenter the layout is built on, as well as the
// document and composer the editor shares with it. That sharing is what lets an edit made through
// run() reach the layout.
struct LayoutSetup : PresenterSetup {
  SingleColumnDocumentLayout layout;
  Editor editor;
  LayoutSetup(std::vector<NodePtr> nodes, std::vector<ComponentBuilderPtr> builders = defaultComponentBuilders(),
              std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet(), double width = 640)
      : PresenterSetup(std::move(nodes), std::move(stylesheet)),
        layout(*presenter, std::move(builders)),
        editor({{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}}, {handleScriptedRequest}) {
    // Both calls are needed before a test can ask for geometry; a layout that has had neither
    // throws. The viewport is 700 high and starts at the top of the column.
    layout.setViewport(0, 700);
    layout.setWidth(width);
  }
  // Runs the script as one editor request. The script changes the document directly, so it has to
  // return the events describing what it changed.
  void run(ScriptedRequest::Script script) { editor.execute(std::make_shared<ScriptedRequest>(std::move(script))); }
  // Dereferences the optional unchecked, so the id must name a node that has a box.
  QRectF bounds(const char* id) const { return *layout.componentBounds(QString::fromLatin1(id)); }
  QPointF middleOf(const char* id) const { return bounds(id).center(); }
};

// A missing position becomes "-", so a failed comparison prints something readable instead of
// dereferencing an empty optional.
QString nodeOf(const std::optional<DocumentPosition>& position) { return position ? position->nodeId() : QStringLiteral("-"); }
// Gives -100 both for a missing position and for one that isn't a text position, a value no text
// offset can have, so either case fails a comparison with a real offset.
int offsetIn(const std::optional<DocumentPosition>& position) {
  const auto* text = position ? position->nodePositionAs<TextNodePosition>() : nullptr;
  return text ? text->offset() : -100;
}

TEST(SingleColumnDocumentLayoutTest, TheBinarySearchSplitsTheGapsAtTheirMiddle) {
  LayoutSetup setup({paragraph("a", "A"), paragraph("b", "B")},
                    buildersWith(std::make_shared<FixedBoxBuilder>(QHash<QString, double>{{"a", 20}, {"b", 20}})),
                    gapStylesheet());
  ASSERT_EQ(setup.bounds("a"), QRectF(0, 0, 640, 20));
  ASSERT_EQ(setup.bounds("b"), QRectF(0, 30, 640, 20));
  // The gap runs from 20 to 30 with its middle at 25. At 24 the point still belongs to box 0 and
  // at 26 to box 1, while exactly 25 belongs to neither and gives -1. Points beyond the outer
  // boxes, -1 and 56, give -1 as well.
  const std::pair<double, int> cases[] = {{0, 0}, {20, 0}, {24, 0}, {25, -1}, {26, 1}, {50, 1}, {-1, -1}, {56, -1}};
  for (const auto& [y, index] : cases) {
    SCOPED_TRACE(y);
    EXPECT_EQ(setup.layout.findComponentIndexAtOffset(y), index);
  }
}

TEST(SingleColumnDocumentLayoutTest, TheNearestPositionClampsXAndAnswersTheEndsAboveAndBelow) {
  LayoutSetup setup({paragraph("a", "first paragraph"), paragraph("b", "second"), paragraph("c", "third")});
  const QRectF a = setup.bounds("a");
  const QRectF c = setup.bounds("c");
  struct Case {
    QPointF point;
    QString node;
    int offset;
  };
  // Left of the text clamps to offset 0 and right of it to 15, the length of "first paragraph".
  // Above the first node or below the last, x = 100 plays no part: the answer is the very start of
  // "a" or the very end of "c" (offset 5 in "third").
  const Case cases[] = {
      {{-50, a.center().y()}, "a", 0},
      {{0.5, a.center().y()}, "a", 0},
      {{5000, a.center().y()}, "a", 15},
      {{639.5, a.center().y()}, "a", 15},
      {{100, a.top() - 40}, "a", 0},
      {{100, c.bottom() + 40}, "c", 5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.node.toStdString());
    const auto position = setup.layout.getDocumentPositionNearestToOffset(test.point);
    EXPECT_EQ(nodeOf(position), test.node);
    EXPECT_EQ(offsetIn(position), test.offset);
  }

  // The first node has a box in the column but no document component, so it can't supply a
  // position. A point above it falls through to the start of the next node that can.
  LayoutSetup task({bare("t"), paragraph("p", "after the task")});
  const auto above = task.layout.getDocumentPositionNearestToOffset({100, -30});
  EXPECT_EQ(nodeOf(above), "p");
  EXPECT_EQ(offsetIn(above), 0);
  EXPECT_EQ(task.layout.getComponentByNodeId(QStringLiteral("t")), nullptr);
  EXPECT_TRUE(task.layout.componentBounds(QStringLiteral("t")));

  // An empty document that has been given a width is a valid state: questions get an empty
  // optional and the height is 0, where a layout without a width throws.
  LayoutSetup empty({});
  EXPECT_FALSE(empty.layout.getDocumentPositionNearestToOffset({10, 10}));
  EXPECT_FALSE(empty.layout.getDocumentSelectionInRegion({0, 0}, {100, 100}));
  EXPECT_FALSE(empty.layout.findLastSelectablePosition());
  EXPECT_FALSE(empty.layout.getRectForPosition(DocumentPosition(QStringLiteral("x"), TextNodePosition::at(0))));
  EXPECT_EQ(empty.layout.height(), 0);
}

TEST(SingleColumnDocumentLayoutTest, GeometryBeforeTheFirstLayoutIsAProgrammingError) {
  // Built from the plain presenter setup because LayoutSetup would already have set the viewport
  // and width, and the questions below would then be answered.
  PresenterSetup setup({paragraph("a", "A")});
  SingleColumnDocumentLayout layout(*setup.presenter, defaultComponentBuilders());
  EXPECT_THROW(layout.getDocumentPositionNearestToOffset({1, 1}), EditorException);
  EXPECT_THROW(layout.getComponentByNodeId(QStringLiteral("a")), EditorException);
}

TEST(SingleColumnDocumentLayoutTest, RegionSelectionFollowsTheDragAndSkipsUnselectableComponents) {
  LayoutSetup setup({paragraph("a", "alpha alpha"), paragraph("x", "x"), paragraph("c", "gamma gamma")},
                    buildersWith(std::make_shared<FixedBoxBuilder>(QHash<QString, double>{{"x", 30}}, QSet<QString>{"x"})));
  // The centres lie about halfway across the column, past the first character of each text, which
  // is why the offsets below are expected to be above 0.
  const QPointF inA = setup.middleOf("a");
  const QPointF inC = setup.middleOf("c");
  const auto down = setup.layout.getDocumentSelectionInRegion(inA, inC);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->base().nodeId(), "a");
  EXPECT_EQ(down->extent().nodeId(), "c");
  EXPECT_GT(offsetIn(down->base()), 0);
  EXPECT_GT(offsetIn(down->extent()), 0);
  // Dragging upwards swaps the ends: base stays where the drag began and extent where it stopped,
  // rather than being put into document order.
  const auto up = setup.layout.getDocumentSelectionInRegion(inC, inA);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->base().nodeId(), "c");
  EXPECT_EQ(up->extent().nodeId(), "a");
  // A sideways drag of 20 stays within one paragraph, so both ends land in the same node.
  const auto inside = setup.layout.getDocumentSelectionInRegion(inA, inA + QPointF(20, 0));
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->base().nodeId(), "a");
  EXPECT_EQ(inside->extent().nodeId(), "a");
  // The last selectable component, past an unselectable one at the end.
  LayoutSetup trailing({paragraph("a", "alpha"), paragraph("x", "x")},
                       buildersWith(std::make_shared<FixedBoxBuilder>(QHash<QString, double>{{"x", 30}}, QSet<QString>{"x"})));
  EXPECT_EQ(nodeOf(trailing.layout.findLastSelectablePosition()), "a");
}

TEST(SingleColumnDocumentLayoutTest, TheRectOfASelectionOverThreeNodesEnclosesTheirShares) {
  LayoutSetup setup({paragraph("a", "alpha beta gamma"), paragraph("b", "middle"), paragraph("c", "gamma delta")});
  const DocumentPosition base(QStringLiteral("a"), TextNodePosition::at(6));
  const DocumentPosition extent(QStringLiteral("c"), TextNodePosition::at(5));
  // A component answers in its own coordinates, so each share is moved by the top left of its box
  // before the shares can be joined in column coordinates.
  auto share = [&](const char* id, int from, int to) {
    auto* component = setup.layout.getComponentByNodeId(QString::fromLatin1(id));
    return component->getRectForSelection(TextNodePosition::at(from), TextNodePosition::at(to))
        .translated(setup.bounds(id).topLeft());
  };
  // The first node contributes from offset 6 to its end at 16, the middle one all of its 6
  // characters, and the last its first 5.
  const QRectF expected = share("a", 6, 16).united(share("b", 0, 6)).united(share("c", 0, 5));
  // The same rect is expected with base and extent swapped, so the layout has to put the two ends
  // into document order itself.
  for (const auto& [from, to] : {std::pair{base, extent}, std::pair{extent, base}}) {
    const auto rect = setup.layout.getRectForSelection(from, to);
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, expected);
  }
  // One end in a node that doesn't exist leaves the whole rect unanswered, even though the other
  // end is valid.
  EXPECT_FALSE(setup.layout.getRectForSelection(base, DocumentPosition(QStringLiteral("gone"), TextNodePosition::at(0))));
}

// The paragraphs wholly inside a selection keep their bounds between
// questions (a drag asks on every step): a change to one of them, or to the
// column's width, gives what a fresh layout gives.
TEST(SingleColumnDocumentLayoutTest, TheRectOfASelectionFollowsTheParagraphsInsideItWhenTheyChange) {
  const QString wide = QStringLiteral("a long line of words ").repeated(12);
  struct Case {
    const char* name;
    const char* node;
    QString text;
    double width;
  };
  // A null node means no edit, only a new width. The two editing cases keep 640, so the setWidth
  // call they share with the third changes nothing for them.
  const std::vector<Case> cases = {
      {"a short one grows over several lines", "c", wide, 640},
      {"a wide one shrinks to a word", "b", QStringLiteral("b"), 640},
      {"the column narrows", nullptr, QString(), 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutSetup setup({paragraph("a", "a b"), paragraph("b", wide), paragraph("c", "c"), paragraph("d", "d"),
                       paragraph("e", "e f")});
    // From offset 1 in "a" to 2 in "e", so b, c and d lie wholly inside. Those are the paragraphs
    // whose bounds are kept, and the edited ones, b and c, are among them.
    const DocumentPosition base(QStringLiteral("a"), TextNodePosition::at(1));
    const DocumentPosition extent(QStringLiteral("e"), TextNodePosition::at(2));
    // Asked before the change on purpose: this first question fills the kept bounds, and without
    // it there would be nothing stale for the later one to reveal.
    ASSERT_TRUE(setup.layout.getRectForSelection(base, extent));
    if (c.node) {
      const QString id = QString::fromLatin1(c.node);
      setup.run([&](MutableDocument& d) {
        d.replaceNodeById(id, paragraph(c.node, c.text));
        return EditEvents{changed(id)};
      });
    }
    setup.layout.setWidth(c.width);
    // The reference is built from the nodes as they now stand and at the new width, so it has
    // never held bounds from before the change.
    std::vector<NodePtr> nodes;
    for (int i = 0; i < setup.document->nodeCount(); ++i) nodes.push_back(setup.document->getNodeAt(i));
    LayoutSetup fresh(nodes, defaultComponentBuilders(), defaultStylesheet(), c.width);
    const auto rect = setup.layout.getRectForSelection(base, extent);
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, *fresh.layout.getRectForSelection(base, extent));
  }
}

TEST(SingleColumnDocumentLayoutTest, ColumnIsCentredWithinTheMaximumWidthAndPadding) {
  StyleRule rule{BlockSelector::all(), [](const MutableDocument&, const DocumentNode&) {
                   StyleMap styles;
                   styles.maxWidth = 400;
                   styles.padding = CascadingPadding{10, 20, 5, 5};
                   return styles;
                 }};
  auto sheet = std::make_shared<const Stylesheet>(std::vector<StyleRule>{rule}, defaultInlineTextStyler, nullptr,
                                                  EdgeInsets{8, 12, 8, 12});
  LayoutSetup setup({paragraph("a", "A")}, defaultComponentBuilders(), sheet, 640);
  // Padded box 640: column 624 from x 8; the 400-wide box centred in it,
  // the component inside its own padding.
  const QRectF a = setup.bounds("a");
  // In numbers: the 400-wide box starts at 8 + 112 = 120 and its left padding of 10 puts the
  // component at 130. The top is 12 + 5 = 17, and the width loses 10 on the left and 20 on the
  // right, giving 370.
  EXPECT_DOUBLE_EQ(a.left(), 8 + (624 - 400) / 2.0 + 10);
  EXPECT_DOUBLE_EQ(a.top(), 12 + 5);
  EXPECT_DOUBLE_EQ(a.width(), 400 - 30);
  // Narrower than its paddings: still laid out, the text clamped.
  setup.layout.setWidth(10);
  // At a width of 10 the paddings alone exceed the column, so a plain subtraction would go
  // negative; the width has to stop at 0 and hit-testing must still answer.
  EXPECT_GE(setup.bounds("a").width(), 0);
  EXPECT_TRUE(setup.layout.getDocumentPositionNearestToOffset({5, 20}));
}

TEST(SingleColumnDocumentLayoutTest, ChangesAreAnsweredAtOnceAndOnlyNewOrMovedNodesReArrangeTheColumn) {
  LayoutSetup setup({paragraph("a", "one"), paragraph("b", "two")});
  int builds = 0;
  std::vector<QRectF> repaints;
  // Counts how often the layout asks for a rebuild. Replacing a node's content must leave this at
  // 0; only the insertion further down brings it to 1.
  setup.layout.onBuildScheduled = [&] { ++builds; };
  setup.layout.onRepaint = [&](const QRectF& area) {
    // Empty areas are dropped because an empty rect intersects nothing and would fail the check
    // that each repaint touches the edited paragraph.
    if (!area.isEmpty()) repaints.push_back(area);
  };
  // Kept only to compare addresses: the same pointer after an edit shows that the component was
  // updated in place and not built again.
  LayoutComponent* before = setup.layout.layoutComponent(QStringLiteral("a"));
  setup.run([](MutableDocument& d) {
    d.replaceNodeById(QStringLiteral("a"), paragraph("a", "one more"));
    return EditEvents{changed(QStringLiteral("a"))};
  });
  EXPECT_EQ(setup.layout.componentCount(), 2);
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(setup.layout.layoutComponent(QStringLiteral("a")), before);
  ASSERT_FALSE(repaints.empty());
  for (const QRectF& area : repaints) EXPECT_TRUE(setup.bounds("a").intersects(area));
  // Grown by a line: what lies below repaints too.
  repaints.clear();
  setup.run([](MutableDocument& d) {
    // A thousand characters wrap over many lines at this width, so the paragraph below is pushed
    // down and has to be painted at its new place.
    d.replaceNodeById(QStringLiteral("a"), paragraph("a", QStringLiteral("word ").repeated(200)));
    return EditEvents{changed(QStringLiteral("a"))};
  });
  EXPECT_EQ(setup.layout.componentCount(), 2);
  QRectF repainted;
  for (const QRectF& area : repaints) repainted = repainted.united(area);
  EXPECT_TRUE(repainted.contains(setup.bounds("b")));

  setup.run([](MutableDocument& d) {
    d.insertNodeAt(1, paragraph("n", "new"));
    return EditEvents{inserted(QStringLiteral("n"), 1)};
  });
  // Right after the transaction the new node answers.
  EXPECT_TRUE(setup.layout.getRectForPosition(DocumentPosition(QStringLiteral("n"), TextNodePosition::at(0))));
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(setup.layout.layoutComponent(QStringLiteral("a")), before);
  EXPECT_LT(setup.bounds("n").top(), setup.bounds("b").top());
}

// A paragraph given another style in place (a heading, a script element's
// indent) draws its text elsewhere in its box: where the text was must be
// painted over too, or the old lines stay on the page beside the new ones.
TEST(SingleColumnDocumentLayoutTest, ANewPaddingRepaintsWhereTheTextWasDrawn) {
  // Sets a left padding of 100 and a right one of 0, leaving top and bottom unset. The rule
  // applies only to nodes whose block type is "indented".
  const StyleRule indent{BlockSelector(QStringLiteral("indented")), [](const MutableDocument&, const DocumentNode&) {
                           StyleMap styles;
                           styles.padding = CascadingPadding{100, 0, std::nullopt, std::nullopt};
                           return styles;
                         }};
  // The indent is added to a copy of the default rules, so ordinary paragraphs in these cases look
  // as they do under the default stylesheet.
  std::vector<StyleRule> rules = defaultStylesheet()->rules();
  rules.push_back(indent);
  const auto indenting = std::make_shared<const Stylesheet>(rules, defaultInlineTextStyler, nullptr);
  struct Case {
    const char* what;
    std::shared_ptr<const Stylesheet> stylesheet;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"a paragraph made a heading", defaultStylesheet(), "paragraph", "header1"},
      {"a heading made a paragraph", defaultStylesheet(), "header1", "paragraph"},
      {"a paragraph indented", indenting, "paragraph", "indented"},
      {"an indent taken away", indenting, "indented", "paragraph"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    LayoutSetup setup({paragraph("a", "The Harbour", test.from), paragraph("b", "below")}, defaultComponentBuilders(),
                      test.stylesheet);
    // Copied before the edit, since afterwards the layout only knows the new box.
    const QRectF drawn = setup.bounds("a");
    std::vector<QRectF> repaints;
    setup.layout.onRepaint = [&](const QRectF& area) { repaints.push_back(area); };
    setup.run([&](MutableDocument& d) {
      d.replaceNodeById(QStringLiteral("a"), paragraph("a", "The Harbour", test.to));
      return EditEvents{changed(QStringLiteral("a"))};
    });
    // Guards the test itself: if the new style didn't move the component, the old and new places
    // would coincide and the coverage checks would prove little.
    ASSERT_NE(setup.bounds("a").topLeft(), drawn.topLeft());
    // A region, not one united rect: uniting would also count the space between two repainted
    // areas as covered and so hide a strip that was missed.
    QRegion repainted;
    // Rounds outwards to whole pixels, so an area that touches a pixel partly counts as painting
    // it.
    for (const QRectF& area : repaints) repainted += area.toAlignedRect();
    const auto covered = [&](const QRectF& box) { return (QRegion(box.toRect()) - repainted).isEmpty(); };
    EXPECT_TRUE(covered(drawn));
    EXPECT_TRUE(covered(setup.bounds("a")));
  }
}

// Builds the same list on each call, so two layouts can be compared. Lengths run from 20 to 139
// words: p0 has 20, p1 has 57, and p4 has 20 + 148 % 120 = 48. Each 25th node, starting with p0,
// is a header2, so heights vary in style as well as in line count.
std::vector<NodePtr> manyParagraphs(int count) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < count; ++i) {
    QString text;
    for (int w = 0; w < 20 + (i * 37) % 120; ++w) text += QStringLiteral("word%1 ").arg(w % 7);
    nodes.push_back(paragraph(QStringLiteral("p%1").arg(i), text, i % 25 == 0 ? "header2" : nullptr));
  }
  return nodes;
}

TEST(SingleColumnDocumentLayoutTest, LazyLayoutPaintsFirstAndEndsEqualToAnEagerOne) {
  LayoutSetup lazy(manyParagraphs(400));
  // The setup has already set a width, yet the last paragraph isn't laid out; painting the first
  // screen below mustn't change that either.
  EXPECT_FALSE(lazy.layout.isLaidOut(QStringLiteral("p399")));
  QImage image(640, 700, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  lazy.layout.paint(painter, QPointF(0, 0), QRectF(0, 0, 640, 700));
  painter.end();
  EXPECT_FALSE(lazy.layout.isLaidOut(QStringLiteral("p399")));
  // A slice returns true while work remains, so the empty body repeats slices of 2000 microseconds
  // until the whole column has been measured.
  while (lazy.layout.layoutIdleSlice(std::chrono::microseconds(2000))) {
  }
  LayoutSetup eager(manyParagraphs(400));
  eager.layout.layoutAll();
  // Exact equality is meant: once the idle work is done no estimate may be left in the height, nor
  // in the boxes sampled below.
  EXPECT_EQ(lazy.layout.height(), eager.layout.height());
  for (int i = 0; i < 400; i += 7) {
    const QString id = QStringLiteral("p%1").arg(i);
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(*lazy.layout.componentBounds(id), *eager.layout.componentBounds(id));
  }
}

// A held component that holds its shaped text; asking makes nothing again.
bool shaped(const SingleColumnDocumentLayout& layout, const char* id) {
  // This check has to come first, because asking for the component itself could make one that had
  // been let go and so change the very thing being tested.
  if (!layout.holdsComponent(QString::fromLatin1(id))) return false;
  const auto* text =
      dynamic_cast<const ProxyTextComponent*>(layout.layoutComponent(QString::fromLatin1(id))->documentComponent());
  return text && text->text().isShaped();
}

// Far from the view a paragraph keeps its height but its component goes;
// painted and hit-tested again it is what a layout that kept it gives.
TEST(SingleColumnDocumentLayoutTest, AParagraphThatLetGoOfItsShapingComesBackTheSame) {
  LayoutSetup lazy(manyParagraphs(200));
  while (lazy.layout.layoutIdleSlice(std::chrono::microseconds(2000))) {
  }
  // The reference is laid out in one go and gets no idle slices.
  LayoutSetup kept(manyParagraphs(200));
  kept.layout.layoutAll();
  const QString far = QStringLiteral("p150");
  EXPECT_TRUE(shaped(lazy.layout, "p0"));
  EXPECT_FALSE(shaped(lazy.layout, "p150"));
  // The measures stay: the column and the far box are where they were, and
  // asking for them shapes nothing.
  EXPECT_EQ(lazy.layout.height(), kept.layout.height());
  const QRectF box = *lazy.layout.componentBounds(far);
  EXPECT_EQ(box, *kept.layout.componentBounds(far));
  EXPECT_FALSE(shaped(lazy.layout, "p150"));

  // Samples the box on a grid of 9 down and 41 across, fine enough to hit each line of text at
  // several places, and compares the resulting offsets one by one.
  for (double y = box.top() + 1; y < box.bottom(); y += 9) {
    for (double x = box.left(); x < box.right(); x += 41) {
      ASSERT_EQ(offsetIn(lazy.layout.getDocumentPositionNearestToOffset(QPointF(x, y))),
                offsetIn(kept.layout.getDocumentPositionNearestToOffset(QPointF(x, y))));
    }
  }
  const int length = std::dynamic_pointer_cast<const TextNode>(lazy.document->getNodeById(far))->text().length();
  for (int offset = 0; offset <= length; offset += 5) {
    const DocumentPosition at(far, TextNodePosition::at(offset));
    ASSERT_EQ(*lazy.layout.getRectForPosition(at), *kept.layout.getRectForPosition(at)) << offset;
  }
  // The writer scrolls there: it is painted as the kept one, and the top of
  // the book, now far away, lets go in turn.
  lazy.layout.setViewport(box.top() - 100, 700);
  // Paints just the far box: moving by minus its top left puts it at the image's origin, and one
  // extra pixel each way allows for rounding the size. The white fill is needed because a new
  // QImage holds uninitialised pixels.
  auto painted = [&](SingleColumnDocumentLayout& layout) {
    QImage image(box.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.paint(painter, -box.topLeft(), box);
    return image;
  };
  EXPECT_TRUE(painted(lazy.layout) == painted(kept.layout));
  EXPECT_TRUE(shaped(lazy.layout, "p150"));
  EXPECT_FALSE(shaped(lazy.layout, "p0"));
}

// An edit that reaches a paragraph while it holds no shaping (a replace
// across the book) lays it out as a layout that never let it go does.
TEST(SingleColumnDocumentLayoutTest, AFarParagraphEditedAfterLettingGoMatchesAFreshLayout) {
  struct Case {
    const char* what;
    QString text;
    const char* blockType;
  };
  // p150 starts out as a header2, since 150 is a multiple of 25, so each case changes its block
  // type along with its text.
  const Case cases[] = {
      {"its text grown by lines", QStringLiteral("grown words ").repeated(60), nullptr},
      {"its text cut to a word", QStringLiteral("word"), nullptr},
      {"made a heading", QStringLiteral("A heading far down"), "header1"},
  };
  const QString far = QStringLiteral("p150");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // One edit serves both layouts, so they end with equal documents and differ only in whether
    // p150 had been let go before it.
    const auto edit = [&](MutableDocument& d) {
      d.replaceNodeById(far, paragraph("p150", test.text, test.blockType));
      return EditEvents{changed(far)};
    };
    LayoutSetup lazy(manyParagraphs(200));
    while (lazy.layout.layoutIdleSlice(std::chrono::microseconds(2000))) {
    }
    // Without this the test could pass for the wrong reason, by editing a paragraph that still
    // held its shaping.
    ASSERT_FALSE(shaped(lazy.layout, "p150"));
    lazy.run(edit);
    LayoutSetup fresh(manyParagraphs(200));
    fresh.run(edit);
    fresh.layout.layoutAll();
    EXPECT_EQ(lazy.layout.height(), fresh.layout.height());
    const QRectF box = *lazy.layout.componentBounds(far);
    ASSERT_EQ(box, *fresh.layout.componentBounds(far));
    // The last paragraph shows that the change in p150's height was passed on to what lies below
    // it, and not only to its own box.
    EXPECT_EQ(*lazy.layout.componentBounds(QStringLiteral("p199")), *fresh.layout.componentBounds(QStringLiteral("p199")));
    for (int offset = 0; offset <= static_cast<int>(test.text.size()); offset += 7) {
      const DocumentPosition at(far, TextNodePosition::at(offset));
      ASSERT_EQ(*lazy.layout.getRectForPosition(at), *fresh.layout.getRectForPosition(at)) << offset;
    }
    lazy.layout.setViewport(box.top() - 100, 700);
    auto painted = [&](SingleColumnDocumentLayout& layout) {
      QImage image(box.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter painter(&image);
      layout.paint(painter, -box.topLeft(), box);
      return image;
    };
    EXPECT_TRUE(painted(lazy.layout) == painted(fresh.layout));
  }
}

// A drag moves the visible band a line per step: what it leaves far behind
// still lets go of its shaping on the way, and what it comes to is shaped.
TEST(SingleColumnDocumentLayoutTest, ABandMovingALineAtATimeLetsGoOfWhatFallsFarBehind) {
  LayoutSetup setup(manyParagraphs(200));
  while (setup.layout.layoutIdleSlice(std::chrono::microseconds(2000))) {
  }
  QImage image(640, 25, QImage::Format_ARGB32_Premultiplied);
  const double end = setup.bounds("p60").top();
  // Each step moves the viewport down by 25 and paints only its lowest 25 (675 + 25 = 700), the
  // strip a scroll would newly uncover. The loop stops within one step of p60's top, so p60 is in
  // view at the end.
  for (double top = 0; top < end; top += 25) {
    setup.layout.setViewport(top, 700);
    QPainter painter(&image);
    setup.layout.paint(painter, QPointF(0, -(top + 675)), QRectF(0, top + 675, 640, 25));
  }
  EXPECT_FALSE(shaped(setup.layout, "p0"));
  EXPECT_FALSE(shaped(setup.layout, "p10"));
  EXPECT_TRUE(shaped(setup.layout, "p60"));
}

// What a drag, the scroll bar and the layers ask over paragraphs whose
// components went while far is answered from their measures, as a layout
// that kept them answers it, and makes none of them again; a new width lays
// them out at it.
TEST(SingleColumnDocumentLayoutTest, FarParagraphsThatWentAnswerFromTheirMeasures) {
  LayoutSetup lazy(manyParagraphs(200));
  while (lazy.layout.layoutIdleSlice(std::chrono::microseconds(2000))) {
  }
  LayoutSetup kept(manyParagraphs(200));
  kept.layout.layoutAll();
  const QStringList far = {QStringLiteral("p60"), QStringLiteral("p100"), QStringLiteral("p140"), QStringLiteral("p199")};
  for (const QString& id : far) ASSERT_FALSE(lazy.layout.holdsComponent(id)) << id.toStdString();
  // The drag's points come from the kept layout, so working them out asks nothing of the lazy one.
  // Its two ends, p20 and p180, aren't in the list of paragraphs that must stay unheld.
  const QPointF from = kept.middleOf("p20");
  const QPointF to = kept.middleOf("p180");
  const DocumentPosition start(QStringLiteral("p20"), TextNodePosition::at(3));
  const DocumentPosition end(QStringLiteral("p180"), TextNodePosition::at(9));
  // The far ones the paint of a strip lets go again, as a drag's next step would.
  const auto step = [](SingleColumnDocumentLayout& layout) {
    QImage image(640, 25, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    layout.paint(painter, QPointF(0, -100), QRectF(0, 100, 640, 25));
  };
  struct Case {
    const char* what;
    std::function<QString(SingleColumnDocumentLayout&)> ask;
  };
  // Each question puts its answer into a string, so answers of different kinds can be compared
  // between the two layouts in one loop.
  const Case cases[] = {
      {"the column's height and boxes",
       [](SingleColumnDocumentLayout& layout) {
         QString out = QString::number(layout.height());
         for (const char* id : {"p100", "p199"}) {
           const QRectF box = *layout.componentBounds(QString::fromLatin1(id));
           out += QStringLiteral(" %1,%2,%3").arg(box.top()).arg(box.height()).arg(layout.componentPlacement(QString::fromLatin1(id))->bounds.bottom());
         }
         return out;
       }},
      {"a region dragged over them",
       [&](SingleColumnDocumentLayout& layout) {
         const auto selection = layout.getDocumentSelectionInRegion(from, to);
         return selection ? selection->toString() : QStringLiteral("-");
       }},
      {"the nearest position in the view",
       [](SingleColumnDocumentLayout& layout) {
         const auto position = layout.getDocumentPositionNearestToOffset(QPointF(100, 300));
         return nodeOf(position) + QString::number(offsetIn(position));
       }},
      {"the rect of a selection over them, asked again after they went",
       [&](SingleColumnDocumentLayout& layout) {
         // Asks twice with a paint between, so the second answer comes after far components have
         // had a chance to go; the last field tells whether both rects were equal.
         const QRectF first = *layout.getRectForSelection(start, end);
         step(layout);
         const QRectF again = *layout.getRectForSelection(start, end);
         return QStringLiteral("%1 %2 %3").arg(first.top()).arg(first.bottom()).arg(first == again);
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const QString answer = test.ask(lazy.layout);
    // Checked straight after the lazy layout has answered. The same layout goes through all the
    // cases, so a component made again by one question would show here.
    for (const QString& id : far) EXPECT_FALSE(lazy.layout.holdsComponent(id)) << id.toStdString();
    EXPECT_EQ(answer, test.ask(kept.layout));
  }

  // Measures taken at 640 no longer hold at 500, so the idle slices have to run again before
  // heights can be compared with a layout that was given 500 from the start.
  lazy.layout.setWidth(500);
  while (lazy.layout.layoutIdleSlice(std::chrono::microseconds(2000))) {
  }
  LayoutSetup narrow(manyParagraphs(200), defaultComponentBuilders(), defaultStylesheet(), 500);
  narrow.layout.layoutAll();
  EXPECT_EQ(lazy.layout.height(), narrow.layout.height());
  for (const char* id : {"p100", "p150", "p199"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(lazy.bounds(id), narrow.bounds(id));
    // Offset 40 exists in each of these: a word with its space is 6 characters and the shortest
    // generated text has 20 words, or 120 characters.
    const DocumentPosition at(QString::fromLatin1(id), TextNodePosition::at(40));
    EXPECT_EQ(*lazy.layout.getRectForPosition(at), *narrow.layout.getRectForPosition(at));
  }
}

TEST(SingleColumnDocumentLayoutTest, AfterARunOfEditsEveryComponentMatchesAFreshLayout) {
  LayoutSetup setup(manyParagraphs(40));
  // Everything is laid out before the edits, so they act on finished components and on positions
  // that have to be shifted, not on estimates.
  setup.layout.layoutAll();
  const QString longer = QStringLiteral("grown ").repeated(150);
  for (int step = 0; step < 6; ++step) {
    // Typing grows p1; p2 turns into a heading and back; p5 shrinks to a word.
    const QString one = longer.left(200 * (step + 1));
    setup.run([&](MutableDocument& d) {
      d.replaceNodeById(QStringLiteral("p1"), paragraph("p1", one));
      return EditEvents{changed(QStringLiteral("p1"))};
    });
    setup.run([&](MutableDocument& d) {
      // Even steps make p2 a header1 and odd ones drop the block type, so after step 5 it isn't a
      // heading.
      d.replaceNodeById(QStringLiteral("p2"), paragraph("p2", QStringLiteral("A heading"), step % 2 ? nullptr : "header1"));
      return EditEvents{changed(QStringLiteral("p2"))};
    });
  }
  setup.run([](MutableDocument& d) {
    d.replaceNodeById(QStringLiteral("p5"), paragraph("p5", QStringLiteral("word")));
    return EditEvents{changed(QStringLiteral("p5"))};
  });
  // The reference starts from the final nodes and has seen none of the edits, so any height or
  // offset left over from a step shows up as a difference.
  std::vector<NodePtr> nodes;
  for (int i = 0; i < setup.document->nodeCount(); ++i) nodes.push_back(setup.document->getNodeAt(i));
  LayoutSetup fresh(nodes);
  fresh.layout.layoutAll();
  setup.layout.layoutAll();
  EXPECT_EQ(setup.layout.height(), fresh.layout.height());
  for (int i = 0; i < 40; ++i) {
    const QString id = QStringLiteral("p%1").arg(i);
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(*setup.layout.componentBounds(id), *fresh.layout.componentBounds(id));
  }
}

TEST(SingleColumnDocumentLayoutTest, ScrollingUpThroughEstimatesKeepsTheLineUnderThePointer) {
  LayoutSetup setup(manyParagraphs(300));
  // Jump far down: only what is around the new viewport gets laid out.
  double top = setup.layout.height() * 0.6;
  setup.layout.setViewport(top, 700);
  // When a paragraph above the viewport gets its real height, what is below it moves by delta.
  // Moving the scroll position by the same amount keeps the view still, and the layout has to be
  // told of it at once. If an estimate of 100 turns out as 120, top grows by 20.
  setup.layout.onHeightChangedAboveViewport = [&](double delta, double) {
    top += delta;
    setup.layout.setViewport(top, 700);
  };
  {
    QImage image(640, 700, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    setup.layout.paint(painter, QPointF(0, -top), QRectF(0, top, 640, 700));
  }
  // The pointer is in viewport coordinates, so the current top is added to ask the column and
  // subtracted again to find where the answer shows in the view.
  const QPointF pointer(200, 300);
  const auto under = setup.layout.getDocumentPositionNearestToOffset(pointer + QPointF(0, top));
  ASSERT_TRUE(under);
  const double seenInView = setup.layout.getRectForPosition(*under)->top() - top;
  // Forty steps of 40 climb 1600, more than two viewport heights, so paragraphs known only by
  // estimates come into view on the way.
  for (int step = 0; step < 40; ++step) {
    // Scrolling up 40 px lays out what comes into view above.
    top -= 40;
    setup.layout.setViewport(top, 700);
    // Only the 40 newly uncovered at the top are painted. That is what lays out the paragraphs
    // there, and through the callback it may change top before the check below reads it.
    QImage image(640, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    setup.layout.paint(painter, QPointF(0, -top), QRectF(0, top, 640, 40));
    painter.end();
    const QRectF now = *setup.layout.getRectForPosition(*under);
    // Where it shows in the viewport: 40 lower per step, never jumping.
    EXPECT_NEAR(now.top() - top, seenInView + 40 * (step + 1), 1e-6);
  }
}

}  // namespace
}  // namespace tellwick::editor

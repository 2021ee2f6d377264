/*
 * Checks a document block that is shown by a live Qt widget: its geometry follows layout, scroll
 * and resize, presses go to its button or on to the document's layers, an expanded selection tints
 * it, and deleting its node destroys it. HostedTestBuilder turns the rule's view model into a
 * HostedTestComponent, whose button counts clicks in the fixture, while a recording layer collects
 * the presses that reach the document. Each test changes the window, selection or document and
 * calls settle() before it reads the outcome.
 */
#include "brava_editor/core/edit_event.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/views/document_host_window.h"
#include "brava_editor/views/hosted_widget_component.h"
#include "support/test_support.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// A rule drawn as a 60-high widget holding one button.
class HostedTestComponent final : public HostedWidgetComponent {
 public:
  HostedTestComponent(QString key, int* presses) : HostedWidgetComponent(std::move(key)), presses_(presses) {}
  QString description() const override { return QStringLiteral("HostedTestComponent"); }

 protected:
  QWidget* buildWidget(const SingleColumnLayoutComponentViewModel&) override {
    auto* widget = new QWidget();
    auto* column = new QVBoxLayout(widget);
    // Without margins the button's 60 and the 40 of spacing add up to 100, the component height
    // the first test expects.
    column->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral("Press"), widget);
    button->setObjectName(QStringLiteral("hostedButton"));
    button->setFixedHeight(60);
    // Keeps a click on the button from taking the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    // The lambda uses the component and has no context object, so the connection lasts as long as
    // the button; the component must still exist whenever the button is clicked.
    QObject::connect(button, &QPushButton::clicked, [this] { ++*presses_; });
    column->addWidget(button);
    // Space under the button that takes no press of its own.
    column->addSpacing(40);
    // Returned without a parent; the first test expects the frame to be a child of the viewport.
    return widget;
  }

 private:
  int* presses_;
};

class HostedTestBuilder final : public ComponentBuilder {
 public:
  explicit HostedTestBuilder(int* presses) : presses_(presses) {}
  // Offers no view model for any node, so the rule's has to come from another builder; this one
  // takes part only when the component is made.
  MutableComponentViewModelPtr createViewModel(const MutableDocument&, const DocumentNode&) const override {
    return nullptr;
  }
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override {
    // Returning null for other view models leaves the paragraphs to other builders.
    if (!dynamic_cast<const HorizontalRuleComponentViewModel*>(&viewModel)) return nullptr;
    return std::make_unique<HostedTestComponent>(context.componentKey, presses_);
  }

 private:
  int* presses_;
};

// Records the presses that reach the document's layers.
class HostedPressRecorder final : public ContentLayer {
 public:
  void paint(QPainter&, const QRectF&) const override {}
  // Keeps the point as it arrives, in document coordinates, which is why the test compares it with
  // the component's bounds and not with the widget's place in the viewport.
  bool press(const QPointF& point) override {
    points.push_back(point);
    return true;
  }
  std::vector<QPointF> points;
};

struct HostedFixture {
  // Declared before the window and so destroyed after it: the builder and its components hold this
  // counter's address.
  int presses = 0;
  std::shared_ptr<HostedPressRecorder> recorder = std::make_shared<HostedPressRecorder>();
  std::shared_ptr<MutableDocument> document;
  std::unique_ptr<DocumentHostWindow> window;

  HostedFixture() {
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 30; ++i) {
      nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText(QStringLiteral("Some words here"))));
      // Puts the card between p2 and p3, so a selection from p1 to p5 encloses it.
      if (i == 2) nodes.push_back(std::make_shared<const HorizontalRuleNode>(QStringLiteral("card")));
    }
    document = std::make_shared<MutableDocument>(std::move(nodes));
    window = std::make_unique<DocumentHostWindow>(document, defaultStylesheet(), std::vector<ContentLayerPtr>{recorder},
                                                  std::vector<ComponentBuilderPtr>{std::make_shared<HostedTestBuilder>(&presses)});
    window->show();
    settle();
  }
  // To be called after each change that moves, tints or removes the widget. It restarts idle
  // layout, waits until none is pending, then runs the event loop twice so that work queued by the
  // first round gets its turn.
  void settle() {
    window->layout().startIdleLayout();
    tellwick::testing::waitUntil([&] { return !window->layout().hasPendingLayout(); });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // The cast fits only because the card is built by HostedTestBuilder; do not reuse it with a
  // paragraph's id. Once the node is gone the result is null, and widget() then gives null too.
  auto* component() { return static_cast<HostedWidgetComponent*>(window->layout().layoutComponent("card")); }
  QWidget* widget() { return component() ? component()->frame() : nullptr; }
  // Document coordinates less the scroll offset give viewport coordinates, rounded to whole
  // pixels: a top of 200.4 scrolled by 30 becomes 170. The bounds are read unchecked, so the card
  // must still be laid out.
  QRect expected() {
    return window->layout().componentBounds("card")->translated(0, -window->view().scrollOffset()).toRect();
  }
};

TEST(HostedWidgetComponentTest, TheWidgetSitsAtItsComponentsOriginWithTheLayoutsSizeAndTakesPresses) {
  HostedFixture f;
  QWidget* widget = f.widget();
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->parentWidget(), f.window->view().viewport());
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(f.window->layout().componentBounds("card")->height(), 100);
  EXPECT_EQ(widget->geometry(), f.expected());
  // Not at the column's top: the three paragraphs come first.
  EXPECT_GT(widget->y(), 40);
  auto* button = widget->findChild<QPushButton*>(QStringLiteral("hostedButton"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(f.presses, 1);
  EXPECT_TRUE(f.recorder->points.empty()) << "the button kept its press";
  // A press on the widget where nothing takes it reaches the document's layers.
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 80));
  // A y of 80 lies in the empty space from 60 to 100 under the button. The size is asserted
  // because the next checks read the first point.
  ASSERT_EQ(f.recorder->points.size(), 1u);
  // Within the half pixel the widget's rounded place takes.
  const QPointF expected = f.window->layout().componentBounds("card")->topLeft() + QPointF(20, 80);
  EXPECT_NEAR(f.recorder->points[0].x(), expected.x(), 0.5);
  EXPECT_NEAR(f.recorder->points[0].y(), expected.y(), 0.5);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 80));

  // Scrolling moves it with the content.
  const int before = widget->y();
  f.window->scroller().jumpBy(30);
  f.settle();
  // A whole-pixel scroll leaves the fraction of the widget's place unchanged, so the rounded y
  // drops by exactly 30.
  EXPECT_EQ(widget->y(), before - 30);
  EXPECT_EQ(widget->geometry(), f.expected());

  // A new width: placed and sized again.
  f.window->resize(600, 700);
  f.settle();
  // Read through the pointer taken at the start, so the same widget must have survived the resize.
  EXPECT_EQ(widget->geometry(), f.expected());
}

TEST(HostedWidgetComponentTest, AnExpandedSelectionTintsItAtPointThreeThroughAnOverlayThePressPassesThrough) {
  HostedFixture f;
  auto& composer = f.window->composer();
  composer.selectionNotifier().setValue(
      DocumentSelection::collapsed(DocumentPosition(QStringLiteral("card"), UpstreamDownstreamNodePosition::upstream())));
  f.settle();
  EXPECT_EQ(f.component()->selectionTint().alpha(), 0) << "a caret at the block's edge does not tint it";

  composer.selectionNotifier().setValue(
      DocumentSelection(DocumentPosition::text(QStringLiteral("p1"), 2), DocumentPosition::text(QStringLiteral("p5"), 3)));
  f.settle();
  const QColor tint = f.component()->selectionTint();
  // rgb() leaves the alpha out, so the colour is compared exactly here and the opacity apart, with
  // a tolerance for how QColor stores it.
  EXPECT_EQ(tint.rgb(), QColor::fromRgba(0xFFACCEF7).rgb());
  EXPECT_NEAR(tint.alphaF(), 0.3, 0.01);
  auto* overlay = f.widget()->findChild<HostedSelectionTint*>();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->color(), tint);
  EXPECT_EQ(overlay->geometry(), f.widget()->rect());
  // The tint lies over the button, yet a press reaches the button.
  auto* button = f.widget()->findChild<QPushButton*>(QStringLiteral("hostedButton"));
  // childAt passes over children that are transparent to mouse events, so finding the button
  // beneath the visible overlay shows that the overlay takes no press.
  EXPECT_EQ(f.widget()->childAt(button->geometry().center()), button);
  // Only the selection changed: the widget was not built again.
  EXPECT_EQ(f.component()->builds(), 1);
}

TEST(HostedWidgetComponentTest, TheWidgetGoesWithItsNode) {
  HostedFixture f;
  // A QPointer turns null when its widget is destroyed, so the last check tells destroyed from
  // merely hidden, where a plain pointer would dangle.
  QPointer<QWidget> widget = f.widget();
  ASSERT_TRUE(widget);
  // Fetched before the deletion because the removal event carries the node.
  NodePtr removed = f.document->getNodeById("card");
  f.document->deleteNode("card");
  // The node is deleted straight from the document with no Editor around it, so the test itself
  // ends the transaction and reports the removal.
  f.document->onTransactionEnd({DocumentEdit::of(std::make_shared<NodeRemovedEvent>(QStringLiteral("card"), removed))});
  f.settle();
  EXPECT_EQ(f.window->layout().layoutComponent("card"), nullptr);
  EXPECT_FALSE(widget);
}

}  // namespace
}  // namespace tellwick::editor

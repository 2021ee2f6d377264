/*
 * Checks the floating reference panels as a user meets them: dragged, resized, edited, closed and
 * squeezed by a shrinking window. The fixture joins a real cubit, which holds the panels' state,
 * to an overlay whose callbacks record into the fixture. Tests feed in text through the change
 * callback that the content factory receives for each document. The text comes out in `writes`,
 * either after a pause or as soon as the panel is flushed, leaves editing or goes away.
 */
#include "features/editor/presentation/widgets/quick_reference_overlay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

namespace tellwick::editing {
namespace {

void referenceMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  const QPointF global = widget->mapToGlobal(QPointF(local));
  // Qt reports a move with no causing button, only with the set of buttons held down, so a move
  // has to differ from a press here.
  QMouseEvent event(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// A drag from `from` by `by`, pressed, moved and released on one widget.
void referenceDrag(QWidget* widget, QPoint from, QPoint by) {
  referenceMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  referenceMouse(widget, QEvent::MouseMove, from + by, Qt::LeftButton);
  // The widget may have moved with the drag, so this local point can map to another global
  // position than the move did. The distances the tests expect count the move only.
  referenceMouse(widget, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

class QuickReferenceOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuickReferenceServices services;
    services.write = [this](const QuickReferenceWrite& w) {
      // Recorded before the outcome is returned, so a refused write is counted in `writes` as
      // well.
      writes.push_back(w);
      return !failWrites;
    };
    services.onWriteFailed = [this](const QString& message) { errors << message; };
    services.canEdit = [](const std::string& id) { return id != "beat"; };
    overlay = std::make_unique<QuickReferenceOverlay>(
        cubit,
        [this](const QuickReferenceDescriptor& d, QWidget* parent, std::function<void(const std::string&)> changed) {
          auto* reader = new QLabel(QString::fromStdString(d.content), parent);
          reader->setObjectName("reader");
          // Tests call edits[id](text) to act as the reader whose text has just changed.
          edits[d.id] = std::move(changed);
          return QuickReferenceContent{reader, [this, id = d.id](bool on) { editableBodies[id] = on; }};
        },
        services);
    overlay->resize(1000, 800);
    overlay->setContent(new QLabel("editor area"));
    // isVisible() is true only if all ancestors are shown too, so checks such as the one on the
    // editing badge need a shown overlay.
    overlay->show();
  }
  void makeEditable(const std::string& id) {
    // The button toggles, so the panel has to be in reading mode when this is called; a second
    // call would switch editing off. A failed ASSERT leaves only this helper, not the calling
    // test.
    overlay->panel(id)->editButton()->click();
    ASSERT_TRUE(overlay->panel(id)->isEditable());
  }

  std::shared_ptr<QuickReferenceCubit> cubit = std::make_shared<QuickReferenceCubit>();
  std::unique_ptr<QuickReferenceOverlay> overlay;
  std::map<std::string, std::function<void(const std::string&)>> edits;
  std::map<std::string, bool> editableBodies;
  std::vector<QuickReferenceWrite> writes;
  QStringList errors;
  bool failWrites = false;
};

TEST(QuickReferenceWrite, CountsThePlainText) {
  struct Case {
    std::string content;
    std::int64_t words, characters;
    std::optional<std::int64_t> version;
  };
  const std::vector<Case> cases{
      {"abc  defgh", 2, 10, std::nullopt},
      {"", 0, 0, std::nullopt},
      {"   ", 0, 3, std::nullopt},
      {R"({"version":1,"nodes":[{"id":"a","type":"paragraph","text":"One two"},)"
       R"({"id":"b","type":"paragraph","text":"three"}]})",
       3, 13, 1},
      {R"({"version":1,"nodes":[]})", 0, 0, 1},
  };
  // Words are split on runs of spaces, but each space counts as a character: "abc  defgh" gives 2
  // words and 3 + 2 + 5 = 10. In the JSON row the texts have 7 and 5 characters, and 13 means that
  // the break between the paragraphs counts as one. Only JSON content carries a version.
  for (const Case& c : cases) {
    const QuickReferenceWrite w = quickReferenceWriteFor("d", c.content);
    EXPECT_EQ(w.wordCount, c.words) << c.content;
    EXPECT_EQ(w.characterCount, c.characters) << c.content;
    EXPECT_EQ(w.contentVersion, c.version) << c.content;
  }
}

TEST(QuickReferencePanelBounds, DragsAndSizesStopAtTheEdges) {
  using P = QuickReferencePanel;
  const QSizeF panel(400, 300), overlay(1000, 800);
  // 80 pixels of the panel stay reachable at either side: the left limit is 80 - 400 = -320 and
  // the right one 1000 - 80 = 920.
  EXPECT_EQ(P::clampedPosition({-2000, 100}, panel, overlay), QPointF(-320, 100));
  EXPECT_EQ(P::clampedPosition({5000, -50}, panel, overlay), QPointF(920, 0));
  // 40 pixels stay in view at the bottom, 800 - 40 = 760. In an overlay 20 high that limit would
  // be -20, and the top limit of 0 wins.
  EXPECT_EQ(P::clampedPosition({10, 5000}, panel, overlay), QPointF(10, 760));
  // An overlay lower than the bar keeps the panel at the top.
  EXPECT_EQ(P::clampedPosition({10, 50}, panel, QSizeF(1000, 20)), QPointF(10, 0));
  // Sizes are held between 280 by 200 and 900 by 800, whatever the size of the overlay.
  EXPECT_EQ(P::clampedSize({10, 10}), QSizeF(280, 200));
  EXPECT_EQ(P::clampedSize({5000, 5000}), QSizeF(900, 800));
}

TEST_F(QuickReferenceOverlayTest, PanelsFollowTheBarTheGripAndClose) {
  cubit->openPanel("Kara's notes", "a", "Kara");
  cubit->openPanel("Rules", "b", "Rules");
  cubit->openPanel("", "empty", "Empty");
  ASSERT_EQ(overlay->panelCount(), 3);
  QuickReferencePanel* first = overlay->panel("a");
  ASSERT_TRUE(first);
  EXPECT_EQ(qobject_cast<QLabel*>(first->body())->text(), "Kara's notes");
  EXPECT_EQ(qobject_cast<QLabel*>(overlay->panel("empty")->body())->text(), "No content");
  EXPECT_EQ(first->geometry(), QRect(100, 100, 400, 300));

  referenceDrag(first->bar(), QPoint(20, 5), QPoint(40, 25));
  EXPECT_EQ(first->pos(), QPoint(140, 125));
  // The press raised the lower panel above the others.
  EXPECT_GT(cubit->state().panels[0].zOrder, cubit->state().panels[1].zOrder);
  // Starting from (140, 125), this overshoots both limits, so the panel stops at -320 on the left
  // and 0 at the top.
  referenceDrag(first->bar(), QPoint(20, 5), QPoint(-3000, -500));
  EXPECT_EQ(first->pos(), QPoint(-320, 0));

  referenceDrag(first->grip(), QPoint(5, 5), QPoint(60, -50));
  // Dragging the grip adds its offset to the size: 400 + 60 and 300 - 50.
  EXPECT_EQ(first->size(), QSize(460, 250));
  referenceDrag(first->grip(), QPoint(5, 5), QPoint(-900, -900));
  EXPECT_EQ(first->size(), QSize(280, 200));

  overlay->panel("b")->closeButton()->click();
  EXPECT_EQ(overlay->panelCount(), 2);
  QCoreApplication::processEvents();
}

TEST_F(QuickReferenceOverlayTest, EditsAreWrittenOnce500msAfterTheLastChange) {
  cubit->openPanel("abc", "a", "Notes");
  // Reading: changes are not the panel's to write.
  edits["a"]("ignored");
  makeEditable("a");
  EXPECT_TRUE(editableBodies["a"]);
  EXPECT_TRUE(overlay->panel("a")->editingBadge()->isVisible());
  EXPECT_EQ(overlay->panel("a")->editButton()->toolTip(), "Switch to read-only");
  // The changes come 200 ms apart, so each one restarts the 500 ms wait. After the loop 600 ms
  // have passed since the first change but only 200 since the last, so nothing may be written yet;
  // the further 450 ms complete the pause.
  for (const char* text : {"abc ", "abc d", "abc  defgh"}) {
    edits["a"](text);
    QTest::qWait(200);
  }
  EXPECT_TRUE(writes.empty());
  QTest::qWait(450);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (QuickReferenceWrite{"a", "abc  defgh", 2, 10, std::nullopt}));
}

TEST_F(QuickReferenceOverlayTest, PendingChangesAreWrittenOnReadingClosingAndGoing) {
  cubit->openPanel("one", "a", "A");
  cubit->openPanel("two", "b", "B");
  cubit->openPanel("three", "c", "C");
  for (const char* id : {"a", "b", "c"}) makeEditable(id);
  // Each of the three panels leaves editing in its own way: switched to reading, closed, and
  // destroyed with the overlay. The test does not wait out the 500 ms, so each write has to come
  // from leaving.
  edits["a"]("one!");
  overlay->panel("a")->editButton()->click();  // back to reading
  edits["b"]("two!");
  overlay->panel("b")->closeButton()->click();
  edits["c"]("three!");
  overlay.reset();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].content, "one!");
  EXPECT_EQ(writes[1].content, "two!");
  EXPECT_EQ(writes[2].content, "three!");
}

TEST_F(QuickReferenceOverlayTest, DocumentsOpenInAPaneAreNotEditedHere) {
  cubit->openPanel("scene", "s", "Scene");
  cubit->openPanel("beat", "beat", "Beat");
  // A kind the pane would only read is never offered for editing.
  EXPECT_FALSE(overlay->panel("beat")->editButton()->isVisibleTo(overlay.get()));
  makeEditable("s");
  edits["s"]("scene, edited");
  // A document opened in a pane ends editing in its panel. The pending text has to be written at
  // that moment, or the change would be lost.
  overlay->setDocumentsInPanes({"s"});
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].content, "scene, edited");
  EXPECT_FALSE(overlay->panel("s")->isEditable());
  EXPECT_FALSE(overlay->panel("s")->editButton()->isVisibleTo(overlay.get()));
  // Once no pane holds the document, the panel offers editing again.
  overlay->setDocumentsInPanes({});
  EXPECT_TRUE(overlay->panel("s")->editButton()->isVisibleTo(overlay.get()));
}

TEST_F(QuickReferenceOverlayTest, AFailedWriteIsToldAndTheNextChangeTriesAgain) {
  cubit->openPanel("x", "a", "A");
  makeEditable("a");
  failWrites = true;
  edits["a"]("x1");
  // flush() writes the pending text at once, so the test need not wait for the pause.
  overlay->panel("a")->flush();
  EXPECT_EQ(errors, QStringList{"Failed to save"});
  failWrites = false;
  edits["a"]("x2");
  overlay->panel("a")->flush();
  // The refused attempt is counted too: writes[0] is "x1" and writes[1] the new text, while the
  // list of errors does not grow.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].content, "x2");
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(QuickReferenceOverlayTest, AShrunkWindowPullsPanelsBackIn) {
  cubit->openPanel("x", "a", "A");
  cubit->movePanel("a", QPointF(800, 600));
  overlay->resize(500, 400);
  // The limits follow the new window size: 500 - 80 = 420 and 400 - 40 = 360. The position held by
  // the cubit changes as well as the widget's, so the two stay in step.
  EXPECT_EQ(cubit->state().panels[0].position, QPointF(420, 360));
  EXPECT_EQ(overlay->panel("a")->pos(), QPoint(420, 360));
}

}  // namespace
}  // namespace tellwick::editing

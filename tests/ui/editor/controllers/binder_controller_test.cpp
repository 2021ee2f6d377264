// The binder's side of the screen without the screen: the pane's width and
// its handle's keys, and where a heading tap puts the caret or goes.

#include <QTest>
#include <gtest/gtest.h>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/views/brava_editor.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/screens/controllers/binder_controller.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

TEST(BinderControllerTest, TheWidthStaysInItsBoundsAndOnlyAChangeIsTold) {
  int changes = 0;
  // Without preferences there is no stored width to read, so the controller starts at its default
  // of 280.
  BinderController binder(BinderController::Inputs{.widthChanged = [&] { ++changes; }});
  EXPECT_EQ(binder.width(), 280);
  struct Case {
    double from;
    int key;
    bool handled;
    double to;
  };
  // An arrow key moves the width by 24, so 280 becomes 256 or 304. The result is held between 200
  // and 400: 210 - 24 would be 186 and becomes 200, and 390 + 24 would be 414 and becomes 400.
  // Home and End go straight to the bounds, and a key that means nothing here is left unhandled.
  const Case cases[] = {
      {280, Qt::Key_Left, true, 256}, {280, Qt::Key_Right, true, 304}, {210, Qt::Key_Left, true, 200},
      {390, Qt::Key_Right, true, 400}, {200, Qt::Key_Left, true, 200}, {280, Qt::Key_Home, true, 200},
      {280, Qt::Key_End, true, 400},   {280, Qt::Key_Up, false, 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " key " << c.key);
    binder.setWidth(c.from);
    // setWidth may itself announce a change, so the counter is cleared after it and counts the key
    // alone.
    changes = 0;
    EXPECT_EQ(binder.handleResizeKey(c.key), c.handled);
    EXPECT_EQ(binder.width(), c.to);
    // A key can be handled without changing anything: Left at 200 is taken, yet the width stays
    // and nobody is told.
    EXPECT_EQ(changes, c.to == c.from ? 0 : 1);
  }
  binder.setWidth(1000);
  EXPECT_EQ(binder.width(), 400);
  binder.setWidth(-5);
  EXPECT_EQ(binder.width(), 200);
}

TEST(BinderControllerTest, TheWidthTheWriterSetIsTheNextScreensWidth) {
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  {
    BinderController binder(BinderController::Inputs{.preferences = prefs});
    binder.adjustWidth(30);  // a drag's steps store nothing until it ends
    EXPECT_FALSE(prefs->containsKey("binder_width"));
    binder.rememberWidth();
    // The drag took the width from 280 to 310, and this key adds 24 to make 334. No
    // rememberWidth() follows, so the next controller can only find 334 if a handled key stores
    // the width itself.
    EXPECT_TRUE(binder.handleResizeKey(Qt::Key_Right));
  }
  BinderController next(BinderController::Inputs{.preferences = prefs});
  EXPECT_EQ(next.width(), 334);
  // A stored value is held to the same bounds when it is read, so 9000 in the preferences gives a
  // pane of 400.
  ASSERT_TRUE(prefs->setDouble("binder_width", 9000));
  EXPECT_EQ(BinderController(BinderController::Inputs{.preferences = prefs}).width(), 400);
}

TEST(BinderControllerTest, AHeadingTapPutsTheCaretOnTheHeadingOrGoesToItsDocument) {
  BravaEditorWidgetInputs in;
  // Nodes a and h carry the same text, and the ordinary paragraph a comes first. A search that
  // took the first match in document order would therefore end on a instead of the heading h.
  in.content = R"({"version":1,"nodes":[)"
               R"({"type":"paragraph","id":"a","text":{"text":"Act Two","spans":[]}},)"
               R"({"type":"paragraph","id":"b","text":{"text":"plain","spans":[]}},)"
               R"({"type":"paragraph","id":"h","customBlockType":"header2","text":{"text":"Act Two","spans":[]}}]})";
  BravaEditorWidget view(in);
  EditorController controller;
  controller.attach(&view);
  QStringList visited;
  BinderController binder(BinderController::Inputs{
      .projectId = QStringLiteral("p1"),
      .controller = &controller,
      .documentId = [] { return std::optional<QString>(QStringLiteral("d1")); },
      .go = [&](const QString& location) { visited << location; },
  });
  struct Case {
    const char* document;
    const char* heading;
    const char* caretNode;  // null: the document is not this one
  };
  const Case cases[] = {
      {"d1", "Act Two", "h"},  // the heading ahead of the ordinary paragraph of that text
      {"d1", " plain ", "b"},  // only an ordinary paragraph matches
      {"d2", "Act Two", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    visited.clear();
    // The tapped text " plain " has spaces that the node's text lacks, so the match has to ignore
    // white space at both ends.
    binder.onHeadingTapped(QString::fromUtf8(c.document), QString::fromUtf8(c.heading));
    if (c.caretNode) {
      EXPECT_TRUE(visited.isEmpty());
      // The next line dereferences the selection, so the test stops here if there is none.
      ASSERT_TRUE(controller.composer()->selection());
      EXPECT_EQ(controller.composer()->selection()->extent(), DocumentPosition::text(QString::fromUtf8(c.caretNode), 0));
    } else {
      // For another document the caret is not touched. The heading's text travels in the route's
      // query instead of a node id, percent-encoded, so the space becomes %20.
      EXPECT_EQ(visited, QStringList{"/app/project/p1/editor/document/d2?scrollToNodeId=Act%20Two"});
    }
  }
  // No heading of that text: the caret stays.
  binder.onHeadingTapped(QStringLiteral("d1"), QStringLiteral("Nowhere"));
  // The caret is still on b, where the second case put it. Neither the tap for document d2 nor
  // this unknown heading moved it.
  EXPECT_EQ(controller.composer()->selection()->extent(), DocumentPosition::text("b", 0));
}

// A jump to a node far down a long chapter (a heading the binder, the scene
// list or a comment names) lands on it while the heights above are still
// estimates and its paragraph has no component yet.
TEST(BinderControllerTest, AJumpFarDownALongChapterLandsOnItsNode) {
  QString nodes;
  for (int i = 0; i < 1500; ++i) {
    QString text;
    // The number of words runs from 5 to 144 and jumps from one paragraph to the next: 5 for i =
    // 0, 42 for i = 1, 79 for i = 2. Such uneven heights make a guess from neighbouring paragraphs
    // wrong, and over hundreds of paragraphs the error adds up.
    for (int w = 0; w < 5 + (i * 37) % 140; ++w) text += QStringLiteral("wor%1 ").arg(QString(w % 7 + 1, QLatin1Char('m')));
    if (i > 0) nodes += QLatin1Char(',');
    nodes += QStringLiteral(R"({"type":"paragraph","id":"p%1","text":{"text":"%2","spans":[]}})").arg(i).arg(text);
  }
  struct Case {
    const char* name;
    int node;
  };
  const Case cases[] = {{"near the end", 1400}, {"half way", 760}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BravaEditorWidgetInputs in;
    in.content = QStringLiteral(R"({"version":1,"nodes":[%1]})").arg(nodes).toStdString();
    BravaEditorWidget view(in);
    view.resize(800, 600);
    view.show();
    // The jump needs a viewport with a real size, which the view has only once its window is on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_NE(view.editorView(), nullptr);
    SingleColumnDocumentLayout& layout = view.editorView()->layout();
    ScrollPosition& position = *view.editorView()->view().scrollPosition();
    const QString id = QStringLiteral("p%1").arg(c.node);
    view.scrollToNode(id);
    // The scroll may start some turns of the event loop after the call. The loop waits for a
    // destination other than 0 and gives up after 20 passes, so a jump that never starts fails the
    // next check instead of hanging.
    for (int pass = 0; pass < 20 && position.destinationPixels() == 0; ++pass) QCoreApplication::processEvents();
    ASSERT_GT(position.destinationPixels(), 0);
    // The rest laid out while the scroll runs: the node stays where it aimed.
    layout.layoutAll();
    // The destination is used and not the current offset, because the scroll may still be moving.
    // The difference is the distance of the node from the top of the viewport once the scroll has
    // ended.
    const double top = layout.getRectForPosition(DocumentPosition::text(id, 0))->top() - position.destinationPixels();
    EXPECT_GE(top, 0);
    // The node must begin at least 10 pixels above the lower edge, so it cannot count as reached
    // while only its first pixel row shows.
    EXPECT_LE(top, view.editorView()->view().viewport()->height() - 10);
  }
}

TEST(BinderControllerTest, AScratchpadItemWithoutABinderAnswersWithTheFailureText) {
  const scratchpad::ConversionPreparation item{QStringLiteral("Idea"), QStringLiteral("Body"), QStringLiteral("Short"),
                                               scratchpad::ConversionTarget::note, {}};
  // The binder can be missing in two ways: the input function is not set at all, or it is set and
  // returns null. Both must end in the same answer.
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "a binder that is not there" : "no binder input");
    BinderController::Inputs in{.projectId = QStringLiteral("p1")};
    if (given) in.binderBloc = [] { return static_cast<binder::BinderBloc*>(nullptr); };
    BinderController binder(std::move(in));
    QFuture<scratchpad::ConversionOutcome> made = binder.convertScratchpadItem(item);
    // result() blocks until a future has finished, and no event loop runs here to finish it. The
    // check stops the test instead of letting it hang.
    ASSERT_TRUE(made.isFinished());
    EXPECT_FALSE(made.result().created());
    EXPECT_EQ(made.result().error, "Failed to create document");
  }
}

}  // namespace
}  // namespace tellwick::editor

/*
 * Drives a whole editor view, from key, mouse, touch, focus and input method events through
 * commands to the document, the selection and the painted result. A fixture ties together a
 * document, a composer, an Editor with a hand-moved clock and a BravaEditor view, and many tests
 * finish by undoing everything and comparing with the starting nodes. Tests change the view by
 * taking fresh settings from the fixture, altering a field and passing them to setSettings. The
 * input-method tests install a recording platform input and switch the source to it. Teardown
 * order matters, because the view holds raw pointers to the editor and the scroll controller.
 */
#include "brava_editor/infrastructure/platforms/ios/ios_controls_overlay.h"
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/composing_underline_layer.h"
#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/editor_selection_and_focus_policy.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"
#include "../default_editor/undo_replay_session.h"
#include "recording_platform_text_input.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTextCharFormat>
#include <QShortcut>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// A namespace-scope initialiser runs as part of start-up, so the log level is in place for the
// tests; the bool merely gives the lambda something to initialise. A test that needs lower levels
// has to set them itself and put the old level back.
const bool kEditorViewLogsQuiet = [] {
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();

NodePtr viewPara(const QString& id, const QString& text, int indent = 0) {
  return ParagraphNode::make(id, SpannedText(text), indent);
}

NodePtr italicPara(const QString& id, const QString& text) {
  // The span's end is inclusive, so it is the index of the last character. The text must not be
  // empty, since the end would then be -1.
  const int last = static_cast<int>(text.size()) - 1;
  return ParagraphNode::make(id, SpannedText(text, SpanSet({{NamedTextAttribution::make("italics"), 0, last}})), 0);
}

// The test's own handlers go ahead of the defaults and are asked first. One that answers null
// leaves the request to those after it, so a test can replace a single request and keep the rest
// working.
std::vector<Editor::RequestHandler> viewHandlers(std::vector<Editor::RequestHandler> first) {
  const auto& defaults = defaultRequestHandlers();
  first.insert(first.end(), defaults.begin(), defaults.end());
  return first;
}

// Members are destroyed in reverse order, so the view, declared last, goes before the scroll
// controller, the editor and the document it uses. The editor's clock lambda captures this, so a
// fixture must stay where it was constructed.
struct EditorViewFixture {
  // With show set to false the view exists but has neither window focus nor a first layout; the
  // test then places it in its own window or lays it out by hand.
  explicit EditorViewFixture(std::vector<NodePtr> nodes, bool show = true, std::vector<Editor::RequestHandler> first = {})
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        viewHandlers(std::move(first)), defaultEditorReactions(), [this] { return now; })),
        caretBuilder(std::make_shared<CaretOverlayLayerBuilder>(
            DefaultCaretOverlayBuilder{CaretStyle{QColor(Qt::blue), 2, 0}, BlinkTimingMode::ticker})) {
    // Keeps the nodes as they are before the view exists and before any edit;
    // expectUndoRestoresStart compares against them.
    for (const auto& node : *document) start.push_back(node);
    view = std::make_unique<BravaEditor>(settings());
    if (show) {
      view->show();
      QApplication::setActiveWindow(view.get());
      // Tests that use the default start with focus and a finished layout, so positions and
      // rectangles can be asked for at once.
      EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->hasFocus() && view->layout().hasLayout(); }));
    }
  }
  // The held modifiers live outside the fixture. Without the reset, a Control left down by one
  // test would still count as held in the next.
  ~EditorViewFixture() { setHeldKeyboardModifiers(Qt::NoModifier); }

  // Builds a new value on each call, but the pointers in it are the same shared objects. Two
  // results handed to setSettings in turn therefore differ just in the fields the test has
  // changed.
  BravaEditorSettings settings() {
    BravaEditorSettings s;
    s.editor = editor.get();
    s.scrollController = &scrollController;
    s.documentLayoutKey = layoutKey;
    s.stylesheet = stylesheet;
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.componentBuilders = defaultComponentBuilders();
    s.overlayLayerBuilders = {caretBuilder};
    return s;
  }

  void select(const QString& baseId, int base, const QString& extentId, int extent) {
    // Each step its own transaction for undo.
    now += 10000000;
    // The change type follows from the arguments: a caret when both ends are the same place,
    // otherwise an expanded selection. Handlers in the tests below tell the two apart.
    editor->execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection(DocumentPosition::text(baseId, base), DocumentPosition::text(extentId, extent)),
        base == extent && baseId == extentId ? SelectionChangeType::placeCaret : SelectionChangeType::expandSelection,
        QStringLiteral("userInteraction")));
  }
  void caret(const QString& id, int offset) { select(id, offset, id, offset); }
  // Sends one key event as the window system would (shortcut override
  // first); answers whether the editor took it.
  bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}, bool release = false,
           bool repeat = false) {
    // The clock moves on here as in select(), so a key sent this way is timed apart from the edit
    // before it. QTest::keyClicks leaves the clock standing, which puts typed letters at the same
    // moment.
    now += 10000000;
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, modifiers, text, repeat);
    QApplication::sendEvent(view.get(), &event);
    return event.isAccepted();
  }
  QString textOf(const QString& id) const {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document->getNodeById(id));
    // A missing node, or one without text, gives a marker instead of a crash, and the marker
    // cannot be mistaken for an empty paragraph.
    return node ? node->text().textWithPlaceholders() : QStringLiteral("<none>");
  }
  NodePtr node(int index) const { return document->getNodeAt(index); }
  // Dereferences an optional, so a selection must exist. Where it may be cleared, ask
  // composer->selection() first.
  const DocumentSelection& selection() const { return *composer->selection(); }
  // Undo everything and compare with the document at the start.
  void expectUndoRestoresStart() {
    while (!editor->history().empty()) editor->undo();
    // Fatal on purpose: the loop after it indexes both lists by the same number and would run past
    // the end if the counts differed.
    ASSERT_EQ(document->nodeCount(), static_cast<int>(start.size()));
    for (std::size_t i = 0; i < start.size(); ++i) EXPECT_TRUE(*document->getNodeAt(static_cast<int>(i)) == *start[i]) << i;
  }

  // Read by the editor's clock lambda at the time of each call. Moving it forward separates edits
  // into transactions without waiting for real time.
  qint64 now = 1000000;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  std::shared_ptr<CaretOverlayLayerBuilder> caretBuilder;
  ScrollController scrollController;
  std::shared_ptr<DocumentLayoutKey> layoutKey = std::make_shared<DocumentLayoutKey>();
  std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet();
  std::vector<NodePtr> start;
  std::unique_ptr<BravaEditor> view;
};

TEST(BravaEditorTest, TypingAndWordDeletion) {
  EditorViewFixture f({viewPara("p", "")});
  f.caret("p", 0);
  QTest::keyClicks(f.view.get(), "hello world");
  EXPECT_EQ(f.textOf("p"), "hello world");
  QTest::keyClick(f.view.get(), Qt::Key_Backspace, Qt::ControlModifier);
  // The first stroke removes just "world" and leaves the space. The second passes that space and
  // "hello" in one go.
  EXPECT_EQ(f.textOf("p"), "hello ");
  QTest::keyClick(f.view.get(), Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(f.textOf("p"), "");
  f.expectUndoRestoresStart();

  EditorViewFixture g({viewPara("p", "hello world")});
  g.select("p", 0, "p", 11);
  QTest::keyClick(g.view.get(), Qt::Key_Backspace, Qt::ControlModifier);
  // With 0 to 11 selected the key does not clear the whole range: the word boundary before the
  // extent is 6, and "world", which starts there, stays.
  EXPECT_EQ(g.textOf("p"), "world");
  g.expectUndoRestoresStart();
}

// What the keys repaint, line by line, is what a whole repaint of the same
// state draws: over a table of edits that keep, change or join lines.
TEST(BravaEditorTest, KeystrokesPaintWhatAWholeRepaintDraws) {
  QString longText;
  // Enough words to wrap over several lines at the width of 420 set below, so that edits can push
  // words from one line to the next or pull them back.
  for (int i = 0; i < 24; ++i) longText += QStringLiteral("word%1 ").arg(i);
  EditorViewFixture f({viewPara("a", QStringLiteral("A short first paragraph.")), viewPara("b", longText.trimmed()),
                       viewPara("c", QStringLiteral("In the office the staff affixed a flyer.")),
                       viewPara("d", QStringLiteral("Latin then \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and Latin again.")),
                       viewPara("e", QStringLiteral("The last paragraph.")),
                       viewPara("f", QStringLiteral("\u00C5ngstr\u00F6m \u00C9gypte gjpqy \u00C7a ").repeated(6).trimmed()),
                       viewPara("g", QStringLiteral("Type AWAY To Wave, fjord of fluffy affairs.")),
                       italicPara("h", QStringLiteral("Italic fjords of jiffy flags and fine wolf javelins."))});
  f.view->resize(420, 500);
  QWidget* viewport = f.view->view().viewport();
  const auto settle = [&] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  // The overlay bar fades over time, and the caret blinks: both are left out.
  const auto onScreen = [&] {
    // The right-hand 40 pixels are cut off because the overlay scroll bar is drawn there and its
    // opacity changes with time.
    const QRect column(viewport->mapTo(f.view.get(), QPoint(0, 0)), viewport->size() - QSize(40, 0));
    // Reads the pixels already on the screen. Grabbing the widget would paint it afresh and so
    // hide a line that the partial repaint had left stale.
    QImage image = QGuiApplication::primaryScreen()->grabWindow(f.view->winId(), column.x(), column.y(), column.width(),
                                                                column.height()).toImage();
    if (const auto caret = f.view->layout().getRectForPosition(f.selection().extent())) {
      // The caret's rectangle is in document coordinates and is shifted by the scroll offset into
      // the viewport. It is blacked out with a margin in both pictures, so the blink phase makes
      // no difference.
      const QRectF shown = caret->translated(0, -f.view->view().scrollOffset()).adjusted(-3, -1, 3, 1);
      QPainter painter(&image);
      painter.fillRect(shown, Qt::black);
    }
    return image;
  };
  struct Edit {
    const char* name;
    const char* node;
    int offset;
    std::function<void()> keys;
  };
  // The edits run in order on one document, and later offsets count on earlier ones. Paragraph "g"
  // starts with 43 characters; three inserted letters and one Backspace make 45, which is the
  // "paragraph's end" of the next case, and "fj" makes it 47. Moving or adding a case shifts these
  // numbers.
  const std::vector<Edit> edits = {
      {"a letter mid-line", "a", 7, [&] { QTest::keyClicks(f.view.get(), "x"); }},
      {"letters at a line's end that rewrap it", "b", 40, [&] { QTest::keyClicks(f.view.get(), "lengthened"); }},
      {"a space", "b", 12, [&] { QTest::keyClicks(f.view.get(), " "); }},
      {"a deletion that joins lines", "b", 60, [&] {
         // Twelve deletions back from offset 60 take out enough of the text for the following
         // words to move up a line.
         for (int i = 0; i < 12; ++i) QTest::keyClick(f.view.get(), Qt::Key_Backspace);
       }},
      {"a letter at a ligature", "c", 9, [&] { QTest::keyClicks(f.view.get(), "i"); }},
      {"words that add a line above other paragraphs", "c", 41,
       [&] { QTest::keyClicks(f.view.get(), " and a few words more, so that it wraps"); }},
      {"a letter in right-to-left words", "d", 13, [&] { QTest::keyClicks(f.view.get(), "q"); }},
      {"paragraphs joined", "e", 0, [&] { QTest::keyClick(f.view.get(), Qt::Key_Backspace); }},
      // The lines around it reach to their boxes' edges with accents and descenders.
      {"a letter between lines of accents and descenders", "f", 70, [&] { QTest::keyClicks(f.view.get(), "y"); }},
      {"words that add a line below the paragraph's first", "f", 150,
       [&] { QTest::keyClicks(f.view.get(), " with more words"); }},
      // Only the line's part from the change on is drawn again: kerned
      // pairs, ligatures and overhanging letters just before it.
      {"a letter inside a kerned pair", "g", 6, [&] { QTest::keyClicks(f.view.get(), "V"); }},
      {"a letter after a ligature's start", "g", 39, [&] { QTest::keyClicks(f.view.get(), "i"); }},
      {"a letter after an overhanging j", "g", 22, [&] { QTest::keyClicks(f.view.get(), "f"); }},
      {"a backspace mid-line", "g", 16, [&] { QTest::keyClick(f.view.get(), Qt::Key_Backspace); }},
      {"letters at the paragraph's end", "g", 45, [&] { QTest::keyClicks(f.view.get(), "fj"); }},
      {"a backspace at the paragraph's end", "g", 47, [&] { QTest::keyClick(f.view.get(), Qt::Key_Backspace); }},
      // Italic letters lean past their boxes on both sides.
      {"italic letters after an italic f", "h", 23, [&] { QTest::keyClicks(f.view.get(), "fjf"); }},
      {"italic letters at the paragraph's end", "h", 53, [&] { QTest::keyClicks(f.view.get(), "ffj"); }},
      {"an italic backspace", "h", 10, [&] { QTest::keyClick(f.view.get(), Qt::Key_Backspace); }},
      // Laid out from the line of the word alone (-1: the second line's
      // start, two letters in), and a word typed on past many lines, whose
      // pieces reach their cap (-2: the paragraph's end).
      {"letters into a line's first word", "b", -1, [&] { QTest::keyClicks(f.view.get(), "vwxyz"); }},
      {"a word typed on past many lines", "g", -2, [&] { QTest::keyClicks(f.view.get(), QString(420, QLatin1Char('m'))); }},
  };
  const auto offsetFor = [&](const Edit& edit) {
    const QString id = QString::fromLatin1(edit.node);
    if (edit.offset == -2) return static_cast<int>(f.textOf(id).size());
    if (edit.offset >= 0) return edit.offset;
    // For -1 the second line is found by asking for the position one and a half line heights below
    // the top of the first, which is the middle of the second. Two is then added to get inside its
    // first word.
    const QRectF first = *f.view->layout().getRectForPosition(DocumentPosition::text(id, 0));
    const auto second = f.view->layout().getDocumentPositionNearestToOffset(
        QPointF(first.left() + 1, first.top() + first.height() * 1.5));
    return static_cast<const TextNodePosition&>(*second->nodePosition()).offset() + 2;
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    f.caret(QString::fromLatin1(edit.node), offsetFor(edit));
    settle();
    // The pass counter is read before the keys. Waiting for it to grow makes sure the picture
    // shows the repaint the keys caused and not the frame before.
    const int passes = f.view->view().passes();
    edit.keys();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->view().passes() > passes; }));
    settle();
    const QImage shown = onScreen();
    ASSERT_FALSE(shown.isNull());
    // Repaints the whole viewport at once, with the document, the scroll offset and the selection
    // unchanged. Any pixel that differs afterwards was left wrong by the partial repaint.
    viewport->repaint();
    EXPECT_TRUE(shown == onScreen());
  }
}

// The painted selection: the highlight inside every paragraph a selection
// across paragraphs reaches and in none other, as it moves on and off them.
TEST(BravaEditorTest, TheSelectionPaintsTheParagraphsItReachesAndNoOther) {
  EditorViewFixture f({viewPara("a", QStringLiteral("The first paragraph.")),
                       viewPara("b", QStringLiteral("The second paragraph.")),
                       viewPara("c", QStringLiteral("The third paragraph.")),
                       viewPara("d", QStringLiteral("The fourth paragraph."))});
  f.view->resize(420, 400);
  QWidget* viewport = f.view->view().viewport();
  const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
  // The paragraphs whose band of the painted column holds the highlight's
  // colour (the selection's blue over the white page; the caret is pure blue).
  const auto highlighted = [&] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QImage image = viewport->grab().toImage();
    QStringList out;
    for (const QString& id : ids) {
      const int end = static_cast<int>(f.textOf(id).size());
      const auto top = f.view->layout().getRectForPosition(DocumentPosition::text(id, 0));
      const auto bottom = f.view->layout().getRectForPosition(DocumentPosition::text(id, end));
      // The marker equals none of the expected lists, so a missing layout shows up as a readable
      // failure.
      if (!top || !bottom) return QStringList{QStringLiteral("no layout")};
      const double offset = f.view->view().scrollOffset();
      // The band is drawn in by a pixel at the top and the bottom and clipped to the image, so a
      // neighbour's highlight on the shared edge is not counted for this paragraph.
      const int from = std::max(0, static_cast<int>(top->top() - offset) + 1);
      const int to = std::min(image.height() - 1, static_cast<int>(bottom->bottom() - offset) - 1);
      int shaded = 0;
      for (int y = from; y <= to; ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          // The selection colour has alpha 77, about 0.3, over white: red and green come out near
          // 178 and blue stays 255. White fails on red, dark text fails on blue, and the pure blue
          // caret fails with red 0.
          if (c.blue() > 230 && c.red() > 120 && c.red() < 225 && std::abs(c.red() - c.green()) < 12) ++shaded;
        }
      }
      // A handful of matching pixels can come from the soft edges of letters; a real highlight
      // covers far more than 20.
      if (shaded > 20) out << id;
    }
    return out;
  };
  struct Step {
    const char* name;
    const char* base;
    int baseOffset;
    const char* extent;
    int extentOffset;
    QStringList expected;
  };
  // One view goes through all the steps, so each starts from the highlight of the step before. The
  // table covers growing, moving on, dragging upwards, shrinking to one paragraph and ending in a
  // caret.
  const std::vector<Step> steps = {
      {"down across three", "a", 4, "c", 9, {"a", "b", "c"}},
      {"on to the last, off the first", "b", 2, "d", 10, {"b", "c", "d"}},
      {"upwards", "d", 3, "b", 8, {"b", "c", "d"}},
      {"within one", "c", 0, "c", 12, {"c"}},
      {"all four", "a", 0, "d", 21, {"a", "b", "c", "d"}},
      {"a caret", "b", 3, "b", 3, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    f.select(QString::fromLatin1(step.base), step.baseOffset, QString::fromLatin1(step.extent), step.extentOffset);
    EXPECT_EQ(highlighted(), step.expected);
  }
}

// One key sequence from a caret, then what the document shows.
struct StructureCase {
  const char* name;
  std::vector<NodePtr> nodes;
  QString caretId;
  int offset;
  std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
  std::function<void(EditorViewFixture&)> expect;
};

TEST(BravaEditorTest, EnterShiftEnterTabAndBackspaceChangeTheBlocks) {
  // The id is the same for each item, which is fine because a case has at most one of them and
  // gets its own fixture.
  const auto item = [](int indent, const QString& text = "item") {
    return ListItemNode::unordered("li", SpannedText(text), indent);
  };
  const auto header = ParagraphNode::make("h", SpannedText("Title"), 0,
                                          {{"blockType", MetadataValue(NamedTextAttribution::make("header1"))}});
  const std::vector<StructureCase> cases{
      {"enter at the end makes a fresh paragraph", {viewPara("p", "abc")}, "p", 3, {{Qt::Key_Return, {}}},
       [](EditorViewFixture& f) {
         ASSERT_EQ(f.document->nodeCount(), 2);
         // The new paragraph must have an id of its own, since positions and commands find nodes
         // by id.
         EXPECT_NE(f.node(1)->id(), "p");
         EXPECT_EQ(f.selection().extent(), DocumentPosition::text(f.node(1)->id(), 0));
       }},
      {"enter in an empty indented paragraph lowers it", {viewPara("p", "", 2)}, "p", 0, {{Qt::Key_Enter, {}}},
       [](EditorViewFixture& f) {
         ASSERT_EQ(f.document->nodeCount(), 1);
         EXPECT_EQ(static_cast<const ParagraphNode&>(*f.node(0)).indent(), 1);
       }},
      {"enter in an empty list item ends the list", {item(0, "")}, "li", 0, {{Qt::Key_Return, {}}},
       [](EditorViewFixture& f) { EXPECT_TRUE(std::dynamic_pointer_cast<const ParagraphNode>(f.node(0))); }},
      {"shift+enter breaks the line inside the item", {item(0, "ab")}, "li", 1, {{Qt::Key_Return, Qt::ShiftModifier}},
       [](EditorViewFixture& f) {
         ASSERT_EQ(f.document->nodeCount(), 1);
         EXPECT_EQ(f.textOf("li"), "a\nb");
       }},
      {"tab seven times stops at indent 6", {item(0)}, "li", 2, std::vector<std::pair<int, Qt::KeyboardModifiers>>(7, {Qt::Key_Tab, {}}),
       [](EditorViewFixture& f) { EXPECT_EQ(static_cast<const ListItemNode&>(*f.node(0)).indent(), 6); }},
      {"shift+tab at indent 0 makes a paragraph", {item(0)}, "li", 2, {{Qt::Key_Backtab, Qt::ShiftModifier}},
       [](EditorViewFixture& f) {
         EXPECT_TRUE(std::dynamic_pointer_cast<const ParagraphNode>(f.node(0)));
         EXPECT_EQ(f.textOf("li"), "item");
       }},
      {"control+backspace at the start of an item un-indents it", {item(1)}, "li", 0,
       {{Qt::Key_Backspace, Qt::ControlModifier}},
       [](EditorViewFixture& f) {
         EXPECT_EQ(static_cast<const ListItemNode&>(*f.node(0)).indent(), 0);
         EXPECT_EQ(f.textOf("li"), "item");
       }},
      {"backspace at the start of a header makes a paragraph", {header}, "h", 0, {{Qt::Key_Backspace, {}}},
       [](EditorViewFixture& f) {
         const auto& p = static_cast<const ParagraphNode&>(*f.node(0));
         const auto* type = p.metadata().find("blockType");
         // The block type is looked up in the metadata, where find gives null for a missing key.
         // The pointer and the attribution inside it are checked before they are used.
         ASSERT_TRUE(type && type->asAttribution());
         EXPECT_TRUE(type->asAttribution()->equals(*NamedTextAttribution::make("paragraph")));
         EXPECT_EQ(f.textOf("h"), "Title");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps the undo history to that case's keys, which
    // expectUndoRestoresStart then unwinds completely.
    EditorViewFixture f(c.nodes);
    f.caret(c.caretId, c.offset);
    for (const auto& [k, mods] : c.keys) QTest::keyClick(f.view.get(), static_cast<Qt::Key>(k), mods);
    c.expect(f);
    // Tab and Shift+Tab move focus between widgets by default in Qt. An editor that failed to take
    // them would lose focus here even where the text looked right.
    EXPECT_TRUE(f.view->hasFocus());
    f.expectUndoRestoresStart();
  }
}

TEST(BravaEditorTest, TabOverTwoParagraphsChangesNothingAndKeepsFocus) {
  EditorViewFixture f({viewPara("a", "one"), viewPara("b", "two")});
  f.select("a", 1, "b", 2);
  // Tab has no effect on a selection across two paragraphs, but the key must still be taken, or Qt
  // would use it to move focus on.
  QTest::keyClick(f.view.get(), Qt::Key_Tab);
  EXPECT_EQ(f.textOf("a"), "one");
  EXPECT_EQ(f.textOf("b"), "two");
  EXPECT_TRUE(f.view->hasFocus());
}

std::vector<NodePtr> viewLongDocument() {
  std::vector<NodePtr> nodes;
  // The ids p0 to p119 match the numbers in the text, and 120 lines are taller than the view, so
  // there is something to scroll.
  for (int i = 0; i < 120; ++i) nodes.push_back(viewPara(QStringLiteral("p%1").arg(i), QStringLiteral("Line %1 of the test").arg(i)));
  return nodes;
}

TEST(BravaEditorTest, CaretAndScrollingKeys) {
  EditorViewFixture f(viewLongDocument());
  auto& scroller = f.view->scroller();
  ASSERT_TRUE(scroller.hasPosition());
  f.caret("p60", 3);
  // The caret is scrolled into view first.
  QTest::qWait(200);
  // Leaves less than a page below, so Page Down has to stop at the end of the scroll range and not
  // run past it.
  scroller.jumpTo(scroller.maxScrollExtent() - 50);
  EXPECT_TRUE(f.key(Qt::Key_PageDown));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !scroller.position().isAnimating(); }));
  EXPECT_EQ(scroller.offset(), scroller.maxScrollExtent());
  // Page Down scrolls the view and leaves the selection where it was.
  EXPECT_EQ(f.selection().extent(), DocumentPosition::text("p60", 3));

  // Ctrl+End and Ctrl+Home move the caret to the document's edges and show
  // them; Shift extends the selection; the next key types there.
  EXPECT_TRUE(f.key(Qt::Key_End, Qt::ControlModifier));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !scroller.position().isAnimating(); }));
  EXPECT_EQ(scroller.offset(), scroller.maxScrollExtent());
  EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("p119", 20)));
  EXPECT_TRUE(f.key(Qt::Key_Period, Qt::NoModifier, QStringLiteral(".")));
  EXPECT_EQ(f.textOf("p119"), QStringLiteral("Line 119 of the test."));
  EXPECT_TRUE(f.key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier));
  // Shift keeps the base at the old caret and moves just the extent, so the selection points
  // upstream from p119 to p0.
  EXPECT_EQ(f.selection(), DocumentSelection(DocumentPosition::text("p119", 21), DocumentPosition::text("p0", 0)));
  EXPECT_TRUE(f.key(Qt::Key_Home, Qt::ControlModifier));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !scroller.position().isAnimating(); }));
  EXPECT_EQ(scroller.offset(), 0);
  EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("p0", 0)));
  f.caret("p0", 4);
  EXPECT_TRUE(f.key(Qt::Key_Up));
  // There is no line above the first one, so Up goes to the start of the text, from offset 4 to 0.
  EXPECT_EQ(f.selection().extent(), DocumentPosition::text("p0", 0));
  EXPECT_TRUE(f.key(Qt::Key_Home)) << "handled without a move";
  EXPECT_EQ(f.selection().extent(), DocumentPosition::text("p0", 0));
  f.caret("p0", 4);
  // Alt+Left is left to others, such as navigation in the host, and so it comes back unaccepted
  // and the caret stays at 4.
  EXPECT_FALSE(f.key(Qt::Key_Left, Qt::AltModifier));
  EXPECT_EQ(f.selection().extent(), DocumentPosition::text("p0", 4));
}

TEST(BravaEditorTest, EditsThatChangeNothingAddNoStepAndKeepTheRedoList) {
  const auto header = NamedTextAttribution::make("header1");
  EditorViewFixture f({viewPara("a", "abc"), ParagraphNode::make("h", SpannedText("Head"), 0, {{"blockType", MetadataValue(header)}})});
  f.caret("a", 3);
  EXPECT_TRUE(f.key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
  while (f.textOf("a") != QStringLiteral("abc") && !f.editor->history().empty()) f.editor->undo();
  // The redo list must hold something before the steps below, otherwise the check that they keep
  // it would prove nothing.
  ASSERT_FALSE(f.editor->future().empty());
  f.caret("a", 0);
  // Counted after the caret has moved, so that this move is not mistaken for a step added by one
  // of the actions.
  const std::size_t steps = f.editor->history().size();
  const std::size_t redos = f.editor->future().size();
  const std::vector<std::pair<const char*, std::function<void()>>> nothings = {
      {"Backspace at the document's start", [&] { f.key(Qt::Key_Backspace); }},
      {"Ctrl+Backspace at the document's start", [&] { f.key(Qt::Key_Backspace, Qt::ControlModifier); }},
      {"the block type the paragraph has",
       [&] { f.editor->execute(std::make_shared<ChangeParagraphBlockTypeRequest>(QStringLiteral("h"), header)); }},
  };
  for (const auto& [name, act] : nothings) {
    SCOPED_TRACE(name);
    act();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("abc"));
    EXPECT_EQ(f.editor->history().size(), steps);
    EXPECT_EQ(f.editor->future().size(), redos);
  }
  while (!f.editor->future().empty()) f.editor->redo();
  // Redoing brings the "x" back, which shows that the list kept its content and not just its
  // length.
  EXPECT_EQ(f.textOf("a"), QStringLiteral("abcx"));
}

TEST(BravaEditorTest, KeyRouting) {
  EditorViewFixture f({viewPara("p", "abc")});
  int f11 = 0;
  int ctrlB = 0;
  // These shortcuts stand for those of the application window. Before it triggers one, Qt offers
  // the key to the focused widget, which may claim it; F11 is passed on and Ctrl+B is claimed.
  QShortcut full(QKeySequence(Qt::Key_F11), f.view.get());
  QObject::connect(&full, &QShortcut::activated, [&] { ++f11; });
  QShortcut bold(QKeySequence(Qt::CTRL | Qt::Key_B), f.view.get());
  QObject::connect(&bold, &QShortcut::activated, [&] { ++ctrlB; });
  f.caret("p", 1);
  QTest::keyClick(f.view.get(), Qt::Key_F11);
  EXPECT_EQ(f11, 1);
  QTest::keyClick(f.view.get(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(ctrlB, 0);
  // Without a selected range bold becomes part of the composer's current styles, for the text
  // typed next, and the paragraph itself stays unchanged.
  EXPECT_TRUE(f.composer->preferences().currentStyles().contains(*NamedTextAttribution::make("bold")));
  EXPECT_EQ(f.textOf("p"), "abc");

  struct Case {
    const char* name;
    int key;
    bool release;
    bool handled;
  };
  // F5 is taken though it does nothing to the text, F24 is not, and the release of a letter is
  // left alone because typing happens on the press.
  for (const auto& c : {Case{"F5", Qt::Key_F5, false, true}, Case{"F24", Qt::Key_F24, false, false},
                        Case{"letter up", Qt::Key_Q, true, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.key(c.key, {}, {}, c.release), c.handled);
    EXPECT_EQ(f.textOf("p"), "abc");
  }

  // Escape belongs to the application unless it collapses a selection.
  int escapes = 0;
  QShortcut leave(QKeySequence(Qt::Key_Escape), f.view.get());
  QObject::connect(&leave, &QShortcut::activated, [&] { ++escapes; });
  QTest::keyClick(f.view.get(), Qt::Key_Escape);
  EXPECT_EQ(escapes, 1);
  f.select("p", 0, "p", 2);
  QTest::keyClick(f.view.get(), Qt::Key_Escape);
  EXPECT_EQ(escapes, 1);
  // Escape collapses the selection to its extent, 2. It was taken for that, so the application's
  // shortcut count stays at 1.
  EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("p", 2)));

  f.editor->execute(std::make_shared<ClearSelectionRequest>());
  f.view->scroller().jumpTo(0);
  // Without a selection the key is still taken, yet no scroll animation begins.
  EXPECT_TRUE(f.key(Qt::Key_PageDown));
  EXPECT_FALSE(f.view->scroller().position().isAnimating());
}

TEST(BravaEditorTest, ClipboardAndFormatting) {
  EditorViewFixture f({viewPara("a", "A"), std::make_shared<HorizontalRuleNode>("hr"), viewPara("b", "B")});
  auto* clipboard = QGuiApplication::clipboard();
  f.select("a", 0, "b", 1);
  QTest::keyClick(f.view.get(), Qt::Key_C, Qt::ControlModifier);
  // A selection across blocks is copied as lines of plain text, and the rule between the
  // paragraphs is written as three hyphens.
  EXPECT_EQ(clipboard->text(), "A\n---\nB");

  clipboard->setText("kept");
  f.caret("a", 1);
  QTest::keyClick(f.view.get(), Qt::Key_C, Qt::ControlModifier);
  // Copying with a mere caret must leave the clipboard as it is; writing an empty string would
  // destroy what the user had copied before.
  EXPECT_EQ(clipboard->text(), "kept");

  QTest::keyClick(f.view.get(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(f.textOf("a"), "A");
  QTest::keyClicks(f.view.get(), "x");
  const auto& typed = static_cast<const TextNode&>(*f.document->getNodeById("a")).text();
  // The style switched on at the caret applies from the typed "x" at offset 1, and the "A" at
  // offset 0 keeps its plain style.
  EXPECT_TRUE(typed.hasAttributionAt(1, *NamedTextAttribution::make("bold")));
  EXPECT_FALSE(typed.hasAttributionAt(0, *NamedTextAttribution::make("bold")));

  // Pasting an empty clipboard over a selected letter still removes the letter, so the paragraph
  // ends up empty.
  clipboard->clear();
  f.select("b", 0, "b", 1);
  QTest::keyClick(f.view.get(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.textOf("b").isEmpty(); }));
}

TEST(BravaEditorTest, DecidedKeys) {
  EditorViewFixture f({viewPara("p", "ab")});
  f.caret("p", 2);
  // Reads the composer's flag anew on each use. The flag is on while Control is held.
  auto mode = [&] { return f.composer->isInInteractionMode().value(); };
  f.key(Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(mode());
  for (int i = 0; i < 3; ++i) {
    // The last argument marks an auto-repeat. Repeats of the held key must not switch the mode off
    // again.
    f.key(Qt::Key_Control, Qt::ControlModifier, {}, false, true);
    EXPECT_TRUE(mode()) << i;
  }
  f.key(Qt::Key_Control, Qt::NoModifier, {}, true);
  EXPECT_FALSE(mode());

  // Ctrl+Alt with printable text is what AltGr produces on many keyboard layouts, so the text
  // counts as typed, unlike text that comes with Control alone.
  EXPECT_TRUE(f.key(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@"));
  f.key(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, {}, true);
  EXPECT_EQ(f.textOf("p"), "ab@");
  EXPECT_FALSE(f.key(Qt::Key_Q, Qt::ControlModifier, QString(QChar(0x11)))) << "Control with a letter never types";
  EXPECT_EQ(f.textOf("p"), "ab@");

  // A commit is sent to the view without switching it to the input-method source, and its text
  // still lands at the caret.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("é"));
  QApplication::sendEvent(f.view.get(), &commit);
  EXPECT_EQ(f.textOf("p"), "ab@é");
  // The text is what counts, not the key code, and a character made of two UTF-16 units has to go
  // in whole.
  f.key(Qt::Key_unknown, {}, QStringLiteral("😀"));
  EXPECT_EQ(f.textOf("p"), "ab@é😀");
}

TEST(BravaEditorTest, FocusPlacesAndRestoresTheCaret) {
  EditorViewFixture f({viewPara("a", "one"), viewPara("b", "two")});
  ASSERT_TRUE(f.composer->latestSelectionChange());
  EXPECT_EQ(f.composer->latestSelectionChange()->reason, "contentChange");
  // No selection was set by hand: gaining focus put the caret at the end of the last node.
  EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 3)));

  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  // Moves focus to another window, runs the given step while the editor has none, and brings focus
  // back. An ASSERT inside leaves just this lambda, so the checks after the call still run.
  auto leaveAndCome = [&](const std::function<void()>& between) {
    QApplication::setActiveWindow(&other);
    other.setFocus();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !f.view->hasFocus(); }));
    EXPECT_FALSE(f.view->selectionStyler().shouldDocumentShowCaret());
    between();
    QApplication::setActiveWindow(f.view.get());
    f.view->requestFocus();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->hasFocus(); }));
    EXPECT_TRUE(f.view->selectionStyler().shouldDocumentShowCaret());
  };
  f.select("a", 1, "b", 1);
  leaveAndCome([&] { f.editor->execute(std::make_shared<ClearSelectionRequest>()); });
  // The selection was cleared while focus was away, so what is seen here is the one remembered by
  // the view from before focus left.
  EXPECT_EQ(f.selection(), DocumentSelection(DocumentPosition::text("a", 1), DocumentPosition::text("b", 1)));

  leaveAndCome([&] {
    // Deleting "a" takes away one end of the remembered selection. It can no longer be restored,
    // and the caret goes to the end of the document instead.
    f.editor->execute(std::make_shared<ClearSelectionRequest>());
    f.editor->execute(std::make_shared<DeleteNodeRequest>("a"));
  });
  EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 3)));
}

// Focus that comes before the first layout places the caret once the
// layout is there, and a policy gone by then does nothing.
TEST(BravaEditorTest, FirstFocusBeforeTheLayoutWaitsForIt) {
  EditorViewFixture f({viewPara("a", "one"), viewPara("b", "two")}, false);
  // Gives the layout a width without showing the view, so that it can answer positions later while
  // the ready flag stays under the test's control.
  f.view->layout().setWidth(600);
  bool focused = false;
  bool ready = false;
  std::vector<std::function<void()>> waiting;
  // Built by hand with lambdas for focus, readiness and layout, so that the test sets their order.
  // The last lambda stores the retry instead of running it, which lets the test decide when the
  // layout counts as finished.
  auto policy = std::make_unique<EditorSelectionAndFocusPolicy>(
      [&] { return focused; }, *f.editor, *f.document, f.composer->selectionNotifier(), [&] { return ready; },
      [&]() -> DocumentLayout* { return &f.view->layout(); }, false,
      [&](std::function<void()> retry) { waiting.push_back(std::move(retry)); });
  focused = true;
  policy->onFocusChange();
  EXPECT_FALSE(f.composer->selection());
  // With focus there but no layout the policy sets no selection and registers one retry. Running
  // that retry later places the caret.
  ASSERT_EQ(waiting.size(), 1u);
  ready = true;
  waiting.front()();
  ASSERT_TRUE(f.composer->selection());
  EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 3)));
  EXPECT_EQ(f.composer->latestSelectionChange()->reason, "contentChange");

  f.editor->execute(std::make_shared<ClearSelectionRequest>());
  focused = false;
  ready = false;
  policy->onFocusChange();
  focused = true;
  // The earlier caret was in "b". With that node gone the returning focus has to wait for the
  // layout to find a new place, and so a second retry is registered.
  f.editor->execute(std::make_shared<DeleteNodeRequest>("b"));
  policy->onFocusChange();
  ASSERT_EQ(waiting.size(), 2u);
  policy.reset();
  // The retry is still held by the test after the policy is destroyed. Calling it must neither
  // touch the dead object nor set a selection.
  waiting.back()();
  EXPECT_FALSE(f.composer->selection());
}

// A widget inside the editor that has focus keeps its keys: the editor
// neither takes them nor claims them before the window's shortcuts.
TEST(BravaEditorTest, FocusOnADescendantIsNotPrimaryFocus) {
  EditorViewFixture f({viewPara("p", "abc")});
  f.caret("p", 1);
  // Owned by the view as its child, so it goes away with the fixture's view and is not deleted
  // here.
  auto* field = new QLineEdit(f.view.get());
  field->show();
  int bolds = 0;
  QShortcut bold(QKeySequence(Qt::CTRL | Qt::Key_B), f.view.get());
  QObject::connect(&bold, &QShortcut::activated, [&] { ++bolds; });
  field->setFocus();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return field->hasFocus(); }));
  // Focus on a child counts as focus within the editor but not as primary focus, and the editor's
  // keys are tied to the latter.
  EXPECT_FALSE(f.view->hasPrimaryFocus());
  QTest::keyClicks(field, QStringLiteral("xy"));
  EXPECT_EQ(field->text(), "xy");
  QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
  // In contrast to the case where the editor itself is focused, Ctrl+B is not claimed here and
  // reaches the window's shortcut.
  EXPECT_EQ(bolds, 1);
  // Page Down passes the line edit by and reaches the editor, which leaves it.
  QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  // Qt hands a key that a widget ignores on to its parent, so the editor receives this one
  // although the line edit has focus. It has to come back unaccepted.
  QApplication::sendEvent(field, &page);
  EXPECT_FALSE(page.isAccepted());
  EXPECT_EQ(f.textOf("p"), "abc");
  EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("p", 1)));
}

TEST(BravaEditorTest, TheViewsRules) {
  auto f = std::make_unique<EditorViewFixture>(std::vector<NodePtr>{viewPara("p", "abc")}, false);
  // While the view exists its layout is registered in the editor's context under "layout", where
  // commands can find it. The entry must be the view's own layout object and must go when the view
  // does.
  EXPECT_TRUE(f->editor->context().findMaybe<DocumentLayoutEditable>("layout"));
  EXPECT_EQ(f->editor->context().find<DocumentLayoutEditable>("layout").documentLayout(), &f->view->layout());
  ASSERT_EQ(f->view->overlays().size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<SelectionLeadersDocumentLayer>(f->view->overlays()[0]));

  const int built = f->view->presentersBuilt();
  auto same = f->settings();
  f->view->setSettings(same);
  EXPECT_EQ(f->view->presentersBuilt(), built) << "equal selection styles change nothing";
  // Stylesheets are compared by pointer, so a copy with the same rules still means one more
  // presenter. Hosts should therefore keep and pass the same object.
  same.stylesheet = std::make_shared<Stylesheet>(*f->stylesheet);
  f->view->setSettings(same);
  EXPECT_EQ(f->view->presentersBuilt(), built + 1) << "an equal copy of the stylesheet rebuilds";

  auto none = f->settings();
  none.stylesheet = same.stylesheet;
  // With no builder to take the node, the view still creates a component for it, so the layout has
  // no gap where the node stands.
  none.componentBuilders = {};
  f->view->setSettings(none);
  f->view->show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f->view->layout().hasLayout(); }));
  EXPECT_TRUE(f->view->layout().layoutComponent("p")) << "a node no builder takes gets a component";

  // Just the view is reset below. The fixture keeps the editor alive, so this pointer remains
  // valid for the last check.
  auto* editor = f->editor.get();
  f->view.reset();
  EXPECT_FALSE(editor->context().findMaybe<DocumentLayoutEditable>("layout"));
}

TEST(BravaEditorTest, ANewEditorMovesTheLayoutEntry) {
  EditorViewFixture f({viewPara("p", "abc")}, false);
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{viewPara("q", "xyz")});
  auto composer = std::make_shared<MutableDocumentComposer>();
  Editor second({{"document", document}, {"composer", composer}}, defaultRequestHandlers());
  auto settings = f.settings();
  settings.editor = &second;
  // Kept for its address alone; the old scroller may be gone once the settings have changed and
  // must not be used.
  auto* oldScroller = &f.view->scroller();
  f.view->setSettings(settings);
  EXPECT_FALSE(f.editor->context().findMaybe<DocumentLayoutEditable>("layout"));
  EXPECT_TRUE(second.context().findMaybe<DocumentLayoutEditable>("layout"));
  EXPECT_EQ(&f.view->editContext().editor, &second);
  EXPECT_NE(&f.view->scroller(), oldScroller);
  // The view now points at the second editor, which is declared after the fixture and so destroyed
  // before it. Resetting the view here lets it take its entry out while that editor still exists.
  f.view.reset();
  EXPECT_FALSE(second.context().findMaybe<DocumentLayoutEditable>("layout"));
}

}  // namespace
}  // namespace tellwick::editor

namespace tellwick::editor {
namespace {

QStringList viewTexts(const MutableDocument& document) {
  QStringList out;
  for (const auto& node : document) {
    const auto* text = dynamic_cast<const TextNode*>(node.get());
    // A node without text is shown by its type name, so that one list of strings describes the
    // order of paragraphs and blocks together.
    out << (text ? text->text().plainText() : node->typeName());
  }
  return out;
}

// Ctrl+V with the caret on a block's edge, reached by the arrow keys.
TEST(BravaEditorTest, PasteWithTheCaretOnABlockGoesBesideIt) {
  struct Case {
    const char* name;
    NodePtr block;
    int arrow;
    QStringList expected;
  };
  const Case cases[] = {
      {"Down onto a rule", std::make_shared<HorizontalRuleNode>("b"), Qt::Key_Down,
       {"Intro", "one", "two", "HorizontalRuleNode", "End"}},
      {"Right onto an image", std::make_shared<ImageNode>("b", "x.png"), Qt::Key_Right,
       {"Intro", "one", "two", "ImageNode", "End"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorViewFixture f({viewPara("a", "Intro"), c.block, viewPara("z", "End")});
    QGuiApplication::clipboard()->setText("one\ntwo");
    f.caret("a", 5);
    // From the end of "Intro" the arrow steps onto the edge of the block that faces the text. The
    // pasted lines are then expected before the block.
    f.key(c.arrow);
    ASSERT_EQ(f.selection().extent().nodeId(), "b");
    f.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(viewTexts(*f.document), c.expected);
    EXPECT_EQ(f.editor->containedFailures(), 0);
    // Nodes 1 and 2 are the pasted "one" and "two". The caret stands behind the last pasted
    // letter, at 3, and typing goes on there.
    const QString last = f.node(2)->id();
    EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text(last, 3)));
    QTest::keyClicks(f.view.get(), "!");
    EXPECT_EQ(f.textOf(last), "two!");
    f.expectUndoRestoresStart();
  }

  // A selected block is replaced by what is pasted.
  EditorViewFixture f({viewPara("a", "Intro"), std::make_shared<HorizontalRuleNode>("b"), viewPara("z", "End")});
  QGuiApplication::clipboard()->setText("one");
  // From the upstream to the downstream edge the block is selected as a whole. The selection is
  // set through the editor, because select() makes text positions.
  f.editor->execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(DocumentPosition("b", UpstreamDownstreamNodePosition::upstream()),
                        DocumentPosition("b", UpstreamDownstreamNodePosition::downstream())),
      SelectionChangeType::expandSelection, QStringLiteral("userInteraction")));
  f.key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(viewTexts(*f.document), QStringList({"Intro", "one", "End"}));
  EXPECT_EQ(f.editor->containedFailures(), 0);
  f.expectUndoRestoresStart();
}

// Enter over a selection deletes it and splits where the caret lands, in
// whichever direction the selection was dragged.
TEST(BravaEditorTest, EnterOverASelectionSplitsWhereTheCaretLands) {
  struct Case {
    const char* name;
    NodePtr item;
    bool upwards;
  };
  const Case cases[] = {
      {"upwards into a list item", std::make_shared<ListItemNode>("u", ListItemType::unordered, SpannedText("Milk")), true},
      {"downwards from a list item", std::make_shared<ListItemNode>("u", ListItemType::unordered, SpannedText("Milk")), false},
      {"upwards into a task", std::make_shared<TaskNode>("u", false, SpannedText("Milk")), true},
      {"downwards from a task", std::make_shared<TaskNode>("u", false, SpannedText("Milk")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorViewFixture f({c.item, viewPara("p", "Buy bread")});
    // Both directions cover the same range, from offset 2 in "Milk" to offset 3 in "Buy bread";
    // just base and extent change places.
    if (c.upwards) {
      f.select("p", 3, "u", 2);
    } else {
      f.select("u", 2, "p", 3);
    }
    f.key(Qt::Key_Return);
    ASSERT_EQ(f.document->nodeCount(), 2);
    EXPECT_EQ(f.textOf("u"), "Mi");
    const NodePtr second = f.node(1);
    // After the deletion the rest " bread" belongs to the item, and the split takes it into a
    // second node. That node must be of the first one's type, a list item or a task, and not a
    // paragraph.
    EXPECT_EQ(second->typeName(), c.item->typeName());
    EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text(second->id(), 0)));
    QTest::keyClicks(f.view.get(), "x");
    EXPECT_EQ(f.textOf(second->id()), "x bread");
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.document->nodeCount(), 3);
    // Guarded failures are swallowed by the editor and would not be visible in the text, so the
    // counter is checked as well.
    EXPECT_EQ(f.editor->containedFailures(), 0);
    f.expectUndoRestoresStart();
  }
}

// Left is left on screen: in a right-to-left paragraph it moves downstream,
// and a quote lays its right-to-left text out from the right.
TEST(BravaEditorTest, ArrowsMoveVisuallyInRightToLeftText) {
  MetadataMap quote;
  quote.set(QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("blockquote")));
  const QString hebrew = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");  // four letters
  struct Case {
    const char* name;
    NodePtr node;
    // The offset expected after one Left and one Right from the middle, 2. For right-to-left text
    // Left gives 3, since the later letters stand further to the left.
    int left;
    int right;
  };
  const Case cases[] = {
      {"right-to-left paragraph", viewPara("p", hebrew), 3, 1},
      {"right-to-left quote", ParagraphNode::make("p", SpannedText(hebrew), 0, quote), 3, 1},
      {"left-to-right paragraph", viewPara("p", "abcd"), 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorViewFixture f({c.node});
    f.caret("p", 2);
    f.key(Qt::Key_Left);
    EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("p", c.left)));
    f.caret("p", 2);
    f.key(Qt::Key_Right);
    EXPECT_EQ(f.selection(), DocumentSelection::collapsed(DocumentPosition::text("p", c.right)));
    // The text's start stands at the right edge in right-to-left text.
    const auto start = f.view->layout().getRectForPosition(DocumentPosition::text("p", 0));
    const auto end = f.view->layout().getRectForPosition(DocumentPosition::text("p", 4));
    ASSERT_TRUE(start && end);
    // A left value of 3 marks the right-to-left cases in the table; there the start of the text
    // must lie to the right of its end.
    EXPECT_EQ(start->x() > end->x(), c.left == 3);
  }
}

// A command whose precondition fails halfway through.
class FailsHalfway final : public EditCommand {
 public:
  explicit FailsHalfway(DocumentPosition at) : at_(std::move(at)) {}
  void execute(EditContext&, CommandExecutor& executor) override {
    // The insertion really changes the document before the throw, so there is something to roll
    // back. A command that failed first would not show whether the rollback works.
    executor.executeCommand(std::make_shared<InsertTextCommand>(at_, QStringLiteral("?"), AttributionSet()));
    // The message quotes made-up document text, which lets the test look for it in the log.
    throw EditorException(QStringLiteral("injected failure over \"secret words\""));
  }
  QString typeName() const override { return QStringLiteral("FailsHalfway"); }

 private:
  DocumentPosition at_;
};

TEST(BravaEditorTest, AFailedEditLeavesDocumentSelectionAndHistoryAsBeforeTheKey) {
  // The flag is static and holds for all editors in the process. With it on, a guarded failure
  // would trip an assertion, so it is off for the injected ones and switched on again at the end.
  Editor::setAssertOnGuardedFailure(false);
  // Just the insertion of "!" is turned into the failing command. Other requests get null and go
  // on to the default handlers, so ordinary typing works in the same editor.
  const Editor::RequestHandler failing = [](Editor&, const EditRequest& r) -> EditCommandPtr {
    const auto* insert = dynamic_cast<const InsertTextRequest*>(&r);
    return insert && insert->textToInsert == QLatin1String("!") ? std::make_shared<FailsHalfway>(insert->documentPosition)
                                                               : nullptr;
  };
  EditorViewFixture f({viewPara("p", "")}, true, {failing});
  f.caret("p", 0);
  QTest::keyClicks(f.view.get(), "ab");
  struct Case {
    const char* name;
    int base;
    int extent;
  };
  // A caret, and a selection that the key deletes (its own transaction) before the insertion fails.
  for (const Case c : {Case{"caret", 2, 2}, Case{"selection", 0, 2}}) {
    SCOPED_TRACE(c.name);
    f.select("p", c.base, "p", c.extent);
    const DocumentSelection before = f.selection();
    const std::size_t entries = f.editor->history().size();
    // The size of the last entry is compared as well as the number of entries, because a failed
    // command could have been merged into the previous transaction without adding a step.
    const std::size_t commands = f.editor->history().back()->commands.size();
    const int failures = f.editor->containedFailures();
    LogCapture capture;
    // The key counts as taken although its edit failed; otherwise it would travel on to other
    // widgets.
    EXPECT_TRUE(f.key(Qt::Key_Exclam, Qt::ShiftModifier, "!"));
    EXPECT_EQ(f.editor->containedFailures(), failures + 1);
    EXPECT_EQ(f.textOf("p"), "ab");
    // In the second case "ab" had already been deleted before the insertion failed. The deletion
    // is undone too, and the selection 0 to 2 stands again.
    EXPECT_EQ(f.selection(), before);
    EXPECT_EQ(f.editor->history().size(), entries);
    EXPECT_EQ(f.editor->history().back()->commands.size(), commands);
    EXPECT_FALSE(f.editor->isInTransaction());
    // The kind and the node types are logged, never the text.
    EXPECT_TRUE(capture.contains("key event failed with EditorException (selection: ParagraphNode to ParagraphNode)"));
    EXPECT_FALSE(capture.contains("secret"));
    // The view shows the document as it is.
    const auto* shown = dynamic_cast<const TextComposable*>(f.view->layout().getComponentByNodeId("p"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getAllText(), "ab");
  }
  // The writer goes on typing.
  f.caret("p", 2);
  QTest::keyClicks(f.view.get(), "c");
  EXPECT_EQ(f.textOf("p"), "abc");
  f.expectUndoRestoresStart();
  Editor::setAssertOnGuardedFailure(true);
}

// A tap handler that fails while `armed`, whatever event brought the tap.
class FailingTap final : public ContentTapDelegate {
 public:
  // Holds a reference to the caller's flag, so the flag must outlive this object. The test
  // switches it on and off without building a new delegate.
  explicit FailingTap(const bool& armed) : armed_(armed) {}
  TapHandlingInstruction onTap(const DocumentTapDetails&) override {
    if (armed_) throw EditorException(QStringLiteral("injected failure over \"secret words\""));
    return TapHandlingInstruction::continueHandling;
  }

 private:
  const bool& armed_;
};

// A failure in the handling of a mouse click, a touch tap, the long press's
// timer or a key never leaves the event: it is rolled back, logged once with
// the head of its message (never the text it quotes), and the writer goes on
// in the document as it was.
TEST(BravaEditorTest, AFailureInAnEventHandlerIsContainedOnceAndLeavesTheDocument) {
  Editor::setAssertOnGuardedFailure(false);
  bool armed = false;
  // Throws from the handler itself, before there is a command, and only for an expanded selection
  // while armed. This is the failure the long press can meet, as it selects a word; placing a
  // caret still passes.
  const Editor::RequestHandler failingSelection = [&armed](Editor&, const EditRequest& r) -> EditCommandPtr {
    if (armed && dynamic_cast<const ChangeSelectionRequest*>(&r) &&
        static_cast<const ChangeSelectionRequest&>(r).changeType == SelectionChangeType::expandSelection) {
      throw EditorException(QStringLiteral("injected failure over \"secret words\""));
    }
    return nullptr;
  };
  EditorViewFixture f({viewPara("p", "some secret words here")}, false, {failingSelection});
  auto tap = std::make_shared<FailingTap>(armed);
  const KeyboardAction failingKey = [&armed](const BravaEditorContext&, const EditorKeyEvent& event) {
    if (armed && event.key == Qt::Key_F5) throw EditorException(QStringLiteral("injected failure over \"secret words\""));
    return ExecutionInstruction::continueExecution;
  };
  // Gesture timing comes from this clock and not from real time, so a long press can be brought
  // about without waiting.
  ManualGestureClock clock;
  QPointingDevice* touchscreen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
  enum class Via { mouseClick, touchTap, longPress, key };
  const struct {
    const char* name;
    Via via;
  } cases[] = {{"a mouse click", Via::mouseClick},
               {"a touch tap", Via::touchTap},
               {"the long press's timer", Via::longPress},
               {"a key", Via::key}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old view goes before the new one is built, since both would register with the same
    // editor and use the same layout key and scroll controller.
    f.view.reset();
    BravaEditorSettings settings = f.settings();
    settings.gestureMode = c.via == Via::touchTap || c.via == Via::longPress ? DocumentGestureMode::android
                                                                              : DocumentGestureMode::mouse;
    settings.gestureClock = &clock;
    settings.contentTapDelegateFactories = {[tap](const BravaEditorContext&) -> ContentTapDelegatePtr { return tap; }};
    // The failing action is put first in the chain. Behind the defaults it might not be reached,
    // because an earlier action could already have dealt with the key.
    std::vector<KeyboardAction> keys{failingKey};
    for (const KeyboardAction& action : defaultKeyboardActions()) keys.push_back(action);
    settings.keyboardActions = keys;
    f.view = std::make_unique<BravaEditor>(settings);
    f.view->resize(600, 400);
    f.view->show();
    QApplication::setActiveWindow(f.view.get());
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->hasFocus() && f.view->layout().hasLayout(); }));
    f.caret("p", 0);
    const auto rect = f.view->layout().getRectForPosition(DocumentPosition::text("p", 7));
    ASSERT_TRUE(rect);
    QWidget* viewport = f.view->view().viewport();
    // Offset 7 is inside "secret". Its rectangle is in document coordinates and is turned into a
    // viewport point, which is what the mouse and touch events expect.
    const QPoint at = f.view->view().viewportPointFromDocument(rect->center()).toPoint();
    const int failures = f.editor->containedFailures();
    LogCapture capture;
    // Set after the view, the caret and the log capture are ready, so the preparations cannot fail
    // and their log lines are not counted.
    armed = true;
    clock.advance(1000);
    switch (c.via) {
      case Via::mouseClick: QTest::mouseClick(viewport, Qt::LeftButton, {}, at); break;
      case Via::touchTap:
        // The event is sent when the temporary sequence object is destroyed at the end of the
        // statement, so press and release are two separate events.
        QTest::touchEvent(viewport->window(), touchscreen).press(0, at, viewport);
        QTest::touchEvent(viewport->window(), touchscreen).release(0, at, viewport);
        break;
      case Via::longPress:
        QTest::touchEvent(viewport->window(), touchscreen).press(0, at, viewport);
        // Goes past the long-press time while the finger is still down. The failure therefore
        // happens in the timer's callback, outside any touch event, which is the path meant here.
        clock.advance(AndroidDocumentTouchInteractor::kLongPressMs + 50);
        QTest::touchEvent(viewport->window(), touchscreen).release(0, at, viewport);
        break;
      case Via::key: EXPECT_TRUE(f.key(Qt::Key_F5)); break;
    }
    armed = false;
    QApplication::processEvents();
    const int contained = f.editor->containedFailures() - failures;
    // At least one, because a single gesture may meet a failing handler more than once; the log
    // lines below are compared with the exact number.
    EXPECT_GE(contained, 1);
    EXPECT_EQ(f.textOf("p"), "some secret words here");
    EXPECT_FALSE(f.editor->isInCall());
    EXPECT_FALSE(f.editor->isInTransaction());
    // Each failure said once, with the head of its message; the quoted words never.
    int said = 0;
    for (const QString& line : capture.lines()) {
      if (line.contains(QLatin1String("failed with EditorException"))) {
        ++said;
        EXPECT_TRUE(line.contains(QLatin1String("The failure: injected failure over"))) << line.toStdString();
      }
      EXPECT_FALSE(line.contains(QLatin1String("rolled back"))) << line.toStdString();
    }
    EXPECT_EQ(said, contained);
    // The closing quotation mark matters: it is found in the injected message and not in the
    // paragraph's own text.
    EXPECT_FALSE(capture.contains("secret words\""));
    // The writer goes on.
    f.caret("p", 0);
    QTest::keyClicks(f.view.get(), "X");
    EXPECT_EQ(f.textOf("p"), "Xsome secret words here");
    // Takes the "X" out again, because the same document serves the next case, which expects the
    // original text and offsets.
    f.editor->undo();
  }
  Editor::setAssertOnGuardedFailure(true);
}

// The input-method path's key chain: no typing (characters come as deltas),
// the editing keys as on the keyboard path, through the same functions.
TEST(BravaEditorTest, TheImeKeyChainEditsButTypesNothing) {
  const auto& ime = defaultImeKeyboardActions();
  const auto& keys = defaultKeyboardActions();
  ASSERT_EQ(ime.size(), 49u);
  using Action = ExecutionInstruction (*)(const BravaEditorContext&, const EditorKeyEvent&);
  // Compares the function pointers stored in the two std::functions. target gives null when
  // something other than such a pointer is stored, and then the actions do not count as the same.
  const auto same = [](const KeyboardAction& a, const KeyboardAction& b) {
    return a.target<Action>() && b.target<Action>() && *a.target<Action>() == *b.target<Action>();
  };
  // The indexes are positions in the two chains, where order decides which action sees a key
  // first. Adding or moving an action changes these numbers and the size above.
  EXPECT_TRUE(same(ime[0], keys[0]));   // the interaction mode
  EXPECT_TRUE(same(ime[27], keys[1]));  // nothing without a selection
  EXPECT_TRUE(same(ime[38], keys[33]));  // Enter splits
  EXPECT_TRUE(same(ime[48], keys[42]));  // Delete

  EditorViewFixture f({viewPara("a", "one"), viewPara("b", "two words")});
  BravaEditorSettings s = f.settings();
  s.keyboardActions = ime;
  f.view->setSettings(s);
  f.caret("b", 9);
  // A plain letter is not taken by this chain, since its text is meant to arrive through the input
  // method. On the keyboard path the same key would type.
  EXPECT_FALSE(f.key(Qt::Key_Q, Qt::NoModifier, "q"));
  EXPECT_EQ(f.textOf("b"), "two words");
  EXPECT_TRUE(f.key(Qt::Key_Backspace, Qt::ControlModifier));
  EXPECT_EQ(f.textOf("b"), "two ");
  f.caret("b", 0);
  EXPECT_TRUE(f.key(Qt::Key_Backspace));
  // Backspace at the start of "b" joins the paragraphs, "one" and "two ", and leaves the caret at
  // the seam, where Return splits them again.
  EXPECT_EQ(f.textOf("a"), "onetwo ");
  EXPECT_TRUE(f.key(Qt::Key_Return, Qt::NoModifier, "\r"));
  EXPECT_EQ(f.document->nodeCount(), 2);
  f.expectUndoRestoresStart();
}

// --- the input method as the text-input source ---

// The fixture's view switched to the input-method source.
void useIme(EditorViewFixture& f) {
  // Starts from the fixture's own settings, so just the source of text changes and the document,
  // selection and layout key remain.
  BravaEditorSettings s = f.settings();
  s.inputSource = TextInputSource::ime;
  f.view->setSettings(s);
}

void sendPreedit(QObject* to, const QString& preedit, int cursor = -1) {
  QList<QInputMethodEvent::Attribute> attributes;
  // A cursor of -1 leaves the attribute out, as an input method may do. The length 1 asks for a
  // visible cursor; in Qt a length of 0 hides it.
  if (cursor >= 0) attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1);
  QInputMethodEvent e(preedit, attributes);
  QCoreApplication::sendEvent(to, &e);
}

void sendCommit(QObject* to, const QString& commit, int replacementStart = 0, int replacementLength = 0) {
  QInputMethodEvent e;
  // The replacement start counts from the start of the preedit and may be negative, which is how
  // an input method rewrites text already committed.
  e.setCommitString(commit, replacementStart, replacementLength);
  QCoreApplication::sendEvent(to, &e);
}

TEST(BravaEditorImeTest, FocusOpensOneConnectionAndLosingItClosesAndReleases) {
  testing::RecordedInputMethod im;
  QWidget window;  // before the fixture: the view goes first
  EditorViewFixture f({viewPara("p", "Hello")}, false);
  useIme(f);
  auto* other = new QLineEdit;
  auto* box = new QVBoxLayout(&window);
  box->addWidget(other);
  // The layout makes the window the view's parent, and a parent deletes its children. The fixture
  // owns the view as well, so it has to be destroyed before the window, which the order of
  // declaration takes care of.
  box->addWidget(f.view.get());
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->layout().hasLayout(); }));
  // Focus begins on another widget and the recorded calls are cleared, so that the counts below
  // belong to the editor gaining focus and to nothing earlier.
  other->setFocus();
  QCoreApplication::processEvents();
  im.platform->calls.clear();

  const Level before = Logger::root().level();
  // The messages checked at the end are logged below the WARNING level this file sets at start-up.
  // The old level is put back before the checks.
  Logger::root().setLevel(Level::INFO);
  LogCapture log;
  f.view->setFocus();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return im.platform->count("show") > 0; }));
  EXPECT_EQ(im.platform->count("open"), 1);
  EXPECT_EQ(im.platform->count("show"), 1);
  EXPECT_TRUE(f.view->imeInteractor()->isAttachedToIme());
  // A second focus event while attached opens nothing more.
  QFocusEvent again(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(f.view.get(), &again);
  QCoreApplication::processEvents();
  EXPECT_EQ(im.platform->count("open"), 1);

  f.view->clearFocus();
  QCoreApplication::processEvents();
  Logger::root().setLevel(before);
  EXPECT_EQ(im.platform->count("close"), 1);
  // The shared connection has to be given up on losing focus, or another editor could not tell
  // that it is free.
  EXPECT_FALSE(BravaIme::instance().owner());
  EXPECT_TRUE(log.contains("[ImeFocusPolicy] - Document editor gained primary focus. Opening an IME connection."));
  EXPECT_TRUE(log.contains("[ImeFocusPolicy] - Document editor lost all focus. Closing the IME connection."));
}

TEST(BravaEditorImeTest, TheInputMethodReadsTheTextAndTheCaretWhereTheyAre) {
  testing::RecordedInputMethod im;
  EditorViewFixture f({viewPara("a", "one"), viewPara("b", "two words")});
  useIme(f);
  f.caret("b", 4);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->imeInteractor()->isAttachedToIme(); }));
  sendPreedit(f.view.get(), "ni");
  // The preedit is placed in the document itself, while the queries below describe the text as if
  // it were not there: "two words" with the cursor at 4.
  EXPECT_EQ(f.textOf("b"), "two niwords");
  // Without the prefix and without the preedit, as Qt's convention is.
  EXPECT_EQ(f.view->inputMethodQuery(Qt::ImSurroundingText).toString(), "two words");
  EXPECT_EQ(f.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
  EXPECT_EQ(f.view->inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhMultiLine, Qt::ImhMultiLine);
  EXPECT_EQ(f.view->inputMethodQuery(Qt::ImEnterKeyType).toInt(), Qt::EnterKeyReturn);
  sendCommit(f.view.get(), QStringLiteral("你"));
  // The committed character takes the place of the preedit "ni" and is not added behind it.
  EXPECT_EQ(f.textOf("b"), QStringLiteral("two 你words"));

  // The input method's caret rectangle is the caret's, in window coordinates.
  f.caret("b", 2);
  QCoreApplication::processEvents();
  const auto rect = f.view->layout().getRectForPosition(DocumentPosition::text("b", 2));
  ASSERT_TRUE(rect);
  const QPoint inViewport = f.view->view().viewportPointFromDocument(rect->topLeft()).toPoint();
  // The layout works in document coordinates, the viewport adds the scroll offset, and Qt's cursor
  // rectangle is relative to the window, so the expected point is converted twice.
  const QPoint inWindow = f.view->view().viewport()->mapTo(f.view->window(), inViewport);
  const QRectF reported = QGuiApplication::inputMethod()->cursorRectangle();
  EXPECT_NEAR(reported.x(), inWindow.x(), 1.0);
  EXPECT_NEAR(reported.y(), inWindow.y(), 1.0);
  EXPECT_NEAR(reported.height(), rect->height(), 1.0);
  EXPECT_GT(reported.width(), 0.0) << "Qt drops a rectangle without width";
  // Sent once for a value, never twice, and only what changed: a caret move
  // leaves the text, the hints and the font as the platform has them.
  im.platform->calls.clear();
  im.platform->updates.clear();
  f.caret("b", 3);
  // The second call sets the same caret again and must not produce another update, hence the count
  // of one.
  f.caret("b", 3);
  EXPECT_EQ(im.platform->count("update caret"), 1);
  EXPECT_EQ(im.platform->count("update all") + im.platform->count("update text"), 0);
  for (const Qt::InputMethodQueries queries : im.platform->updates) {
    EXPECT_FALSE(queries & (Qt::ImHints | Qt::ImFont | Qt::ImEnabled | Qt::ImSurroundingText));
  }
  // One event, one update: a letter or a commit changes the text, the caret
  // and its rectangle, and the input method hears of them together (of the
  // rectangles alone after a commit, whose text it already has).
  const std::vector<std::pair<const char*, std::function<void()>>> events{
      {"a letter key", [&] { QTest::keyClick(f.view.get(), Qt::Key_X); }},
      {"a commit", [&] { sendCommit(f.view.get(), QStringLiteral("好")); }},
  };
  for (const auto& [name, send] : events) {
    SCOPED_TRACE(name);
    im.platform->calls.clear();
    im.platform->updates.clear();
    send();
    // Exactly one update for the event. Separate ones for the text and the caret would let the
    // input method see a state in which the two do not match.
    ASSERT_EQ(im.platform->updates.size(), 1u);
    EXPECT_TRUE(im.platform->updates.front() & Qt::ImCursorRectangle);
    EXPECT_FALSE(im.platform->updates.front() & (Qt::ImHints | Qt::ImFont | Qt::ImEnabled));
  }
  // The letter's text reaches the platform, which did not type it; a commit's text it already has.
  im.platform->updates.clear();
  QTest::keyClick(f.view.get(), Qt::Key_Y);
  ASSERT_EQ(im.platform->updates.size(), 1u);
  EXPECT_TRUE(im.platform->updates.front() & Qt::ImSurroundingText);
  EXPECT_TRUE(im.platform->updates.front() & Qt::ImCursorPosition);
  // The caret was at 3: the "x" key gave "twox", the commit added 好 and this key the "y", with the
  // space and the earlier 你 following.
  EXPECT_EQ(f.textOf("b"), QStringLiteral("twox好y 你words"));
}

// The clause an input method converts, which it marks with a format of its
// own, gets the heavier underline; the rest of the preedit keeps the plain one.
TEST(BravaEditorImeTest, TheClauseBeingConvertedIsUnderlinedHeavier) {
  testing::RecordedInputMethod im;
  EditorViewFixture f({viewPara("p", "one two")});
  useIme(f);
  f.caret("p", 4);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->imeInteractor()->isAttachedToIme(); }));
  std::shared_ptr<ComposingUnderlineLayer> layer;
  for (const ContentLayerPtr& overlay : f.view->overlays()) {
    // Picks the composing layer out of the overlays by its type, so the test does not depend on
    // its place in the list.
    if (auto found = std::dynamic_pointer_cast<ComposingUnderlineLayer>(overlay)) layer = found;
  }
  ASSERT_TRUE(layer);
  const auto formatted = [](const std::function<void(QTextCharFormat&)>& set) {
    QTextCharFormat format;
    set(format);
    // Qt's TextFormat attributes carry a QTextFormat inside a QVariant, so the character format is
    // wrapped that way.
    return QVariant(QTextFormat(format));
  };
  const QVariant plain = formatted([](QTextCharFormat& c) { c.setUnderlineStyle(QTextCharFormat::SingleUnderline); });
  struct Case {
    const char* name;
    QVariant clauseFormat;
    bool setApart;
  };
  const Case cases[] = {
      {"a background, as IBus marks it", formatted([](QTextCharFormat& c) { c.setBackground(Qt::blue); }), true},
      {"a foreground", formatted([](QTextCharFormat& c) { c.setForeground(Qt::white); }), true},
      {"a bold weight", formatted([](QTextCharFormat& c) { c.setFontWeight(QFont::Bold); }), true},
      {"a wave underline", formatted([](QTextCharFormat& c) { c.setUnderlineStyle(QTextCharFormat::WaveUnderline); }), true},
      {"the same plain underline", plain, false},
  };
  const auto xSpan = [](const std::vector<QRectF>& boxes) {
    // The limits start reversed, so the first box sets both. An empty list would leave them that
    // way, which is why the callers check for boxes first.
    double left = 1e9, right = -1e9;
    for (const QRectF& b : boxes) left = std::min(left, b.left()), right = std::max(right, b.right());
    return std::pair(left, right);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "nihao": "ni" plain, "hao" the clause being converted.
    QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::TextFormat, 0, 2, plain},
                                                   {QInputMethodEvent::TextFormat, 2, 3, c.clauseFormat},
                                                   {QInputMethodEvent::Cursor, 5, 1}};
    QInputMethodEvent event(QStringLiteral("nihao"), attributes);
    // Each event replaces the preedit of the case before, so the paragraph reads "one nihaotwo"
    // every time and does not grow.
    QCoreApplication::sendEvent(f.view.get(), &event);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.textOf("p"), "one nihaotwo");
    ASSERT_FALSE(layer->boxes().empty());
    if (!c.setApart) {
      // Both parts carry the same format, so nothing marks out a clause and the whole preedit gets
      // the plain underline.
      EXPECT_TRUE(layer->clauseBoxes().empty());
      continue;
    }
    ASSERT_FALSE(layer->clauseBoxes().empty());
    const auto whole = xSpan(layer->boxes());
    const auto clause = xSpan(layer->clauseBoxes());
    // The preedit starts at 4 and "hao" is two letters into it, hence offset 6.
    const auto h = f.view->layout().getRectForPosition(DocumentPosition::text("p", 6));
    ASSERT_TRUE(h);
    EXPECT_NEAR(clause.first, h->left(), 1.0) << "the clause starts at its first letter, h";
    EXPECT_NEAR(clause.second, whole.second, 1.0) << "and ends with the preedit";
  }
  // The commit ends the composition: no underline of either weight stays.
  sendCommit(f.view.get(), QStringLiteral("你好"));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.textOf("p"), QStringLiteral("one 你好two"));
  EXPECT_TRUE(layer->boxes().empty());
  EXPECT_TRUE(layer->clauseBoxes().empty());
}

TEST(BravaEditorImeTest, TheViewEndsAboveTheSoftwareKeyboardAndKeepsTheCaretInSight) {
  testing::RecordedInputMethod im;
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 40; ++i) nodes.push_back(viewPara(QStringLiteral("p%1").arg(i), QStringLiteral("line %1 of the chapter").arg(i)));
  EditorViewFixture f(std::move(nodes));
  f.view->resize(500, 400);
  useIme(f);
  QCoreApplication::processEvents();
  const BravaEditorImeInteractor& ime = *f.view->imeInteractor();
  QWidget* viewport = f.view->view().viewport();
  // Measured before a keyboard is shown; the expected heights below are this value less the inset.
  const int fullHeight = viewport->height();
  const QPoint origin = f.view->window()->mapToGlobal(QPoint(0, 0));
  const int windowHeight = f.view->window()->height();
  // The caret on a line that the keyboard will cover.
  int covered = 0;
  // Finds the first line whose middle is in the lowest 100 pixels or below, which a keyboard of
  // 150 is bound to cover. Zero stands for none found and is ruled out by the check after the
  // loop.
  for (int i = 0; i < 40 && !covered; ++i) {
    const auto rect = f.view->layout().getRectForPosition(DocumentPosition::text(QStringLiteral("p%1").arg(i), 0));
    if (rect && f.view->view().viewportPointFromDocument(rect->center()).y() > fullHeight - 100) covered = i;
  }
  ASSERT_GT(covered, 0);
  const QString id = QStringLiteral("p%1").arg(covered);
  f.caret(id, 0);
  QCoreApplication::processEvents();
  struct Case {
    const char* name;
    QRectF keyboard;  // relative to the window's top left
    double inset;
  };
  // Wider than the window on both sides, as a docked keyboard is.
  const std::vector<Case> cases{
      {"a keyboard over the window's lower 150 px", QRectF(-300, windowHeight - 150, 2000, 400), 150},
      {"a keyboard that ends inside the window", QRectF(-300, windowHeight - 200, 2000, 120), 200},
      {"a keyboard below the window", QRectF(-300, windowHeight + 10, 2000, 300), 0},
      {"no keyboard", QRectF(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is relative to the window while the platform reports screen coordinates, hence the
    // shift by the origin. The empty rectangle is passed unshifted, since it means no keyboard.
    im.platform->setKeyboard(c.keyboard.isNull() ? QRectF() : c.keyboard.translated(origin));
    EXPECT_EQ(ime.viewInsets().value(), QMarginsF(0, 0, 0, c.inset));
    EXPECT_EQ(viewport->height(), fullHeight - static_cast<int>(c.inset));
    if (c.inset == 0) continue;
    // The caret's line scrolls up into what the keyboard leaves.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] {
      const auto rect = f.view->layout().getRectForPosition(DocumentPosition::text(id, 0));
      // Half a pixel is allowed for rounding between the fractional layout and the whole-pixel
      // viewport height.
      return rect && f.view->view().viewportPointFromDocument(rect->bottomLeft()).y() <= viewport->height() + 0.5;
    }));
  }
  // A window that moves, under a keyboard that stays where it is, is covered anew.
  im.platform->setKeyboard(QRectF(-300, windowHeight - 150, 2000, 400).translated(origin));
  f.view->window()->move(f.view->window()->pos() + QPoint(0, 40));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->window()->mapToGlobal(QPoint(0, 0)) != origin; }));
  // The distance is measured and not taken as the 40 asked for, because the window system may
  // place the window differently. Moving down by 40 under a fixed keyboard would raise the inset
  // from 150 to 190.
  const double moved = f.view->window()->mapToGlobal(QPoint(0, 0)).y() - origin.y();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return ime.viewInsets().value().bottom() == 150 + moved; }));
  EXPECT_EQ(viewport->height(), fullHeight - static_cast<int>(150 + moved));
  // The keyboard source has no insets: the whole view again.
  BravaEditorSettings keyboard = f.settings();
  keyboard.inputSource = TextInputSource::keyboard;
  f.view->setSettings(keyboard);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return f.view->view().viewport()->height() == fullHeight; }));
  // Takes the keyboard away again at the end, so that no covered area is left behind in the
  // recorded platform.
  im.platform->setKeyboard({});
}

TEST(BravaEditorImeTest, KeysEditAndLettersTypeWithoutAComposingInputMethod) {
  testing::RecordedInputMethod im;
  QDialog dialog;  // before the fixture: the view goes first
  auto* button = new QPushButton("Default", &dialog);
  // In a QDialog, Return that no widget takes clicks the default button. The counter shows whether
  // the editor let a key through.
  button->setDefault(true);
  int pressed = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
  EditorViewFixture f({viewPara("a", "one"), viewPara("b", "two words")}, false);
  useIme(f);
  auto* box = new QVBoxLayout(&dialog);
  box->addWidget(button);
  box->addWidget(f.view.get());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  f.view->setFocus();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->hasFocus() && f.view->layout().hasLayout(); }));
  f.caret("b", 9);
  QTest::keyClick(f.view.get(), Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(f.textOf("b"), "two ");
  QTest::keyClicks(f.view.get(), "cats");
  EXPECT_EQ(f.textOf("b"), "two cats");
  QTest::keyClick(f.view.get(), Qt::Key_Space);
  EXPECT_EQ(f.textOf("b"), "two cats ");
  f.caret("b", 0);
  QTest::keyClick(f.view.get(), Qt::Key_Backspace);
  // Typing gave "two cats " with its closing space, and Backspace at offset 0 joins this to "one".
  EXPECT_EQ(f.textOf("a"), "onetwo cats ");
  QTest::keyClick(f.view.get(), Qt::Key_Return);
  EXPECT_EQ(f.document->nodeCount(), 2);
  EXPECT_EQ(pressed, 0) << "Space and Enter are the editor's";
}

TEST(BravaEditorImeTest, OnlyTheFocusedEditorTakesTheInput) {
  testing::RecordedInputMethod im;
  QWidget window;
  EditorViewFixture a({viewPara("a", "first")}, false);
  EditorViewFixture b({viewPara("b", "second")}, false);
  useIme(a);
  useIme(b);
  auto* box = new QVBoxLayout(&window);
  box->addWidget(a.view.get());
  box->addWidget(b.view.get());
  window.show();
  QApplication::setActiveWindow(&window);
  a.caret("a", 5);
  b.caret("b", 6);
  a.view->setFocus();
  QCoreApplication::processEvents();
  b.view->setFocus();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return b.view->imeInteractor()->isAttachedToIme(); }));
  // Sent to the application's focus object, as the platform does, and not to a view chosen by the
  // test. Where it lands therefore depends on focus having moved correctly.
  sendCommit(QGuiApplication::focusObject(), "!");
  EXPECT_EQ(a.textOf("a"), "first");
  EXPECT_EQ(b.textOf("b"), "second!");
}

TEST(BravaEditorImeTest, EachMouseRowOfTheModesBuilds) {
  for (const auto source : {TextInputSource::keyboard, TextInputSource::ime}) {
    EditorViewFixture f({viewPara("p", "text")});
    BravaEditorSettings s = f.settings();
    s.inputSource = source;
    f.view->setSettings(s);
    EXPECT_EQ(f.view->gestureMode(), DocumentGestureMode::mouse);
    EXPECT_EQ(f.view->imeInteractor() != nullptr, source == TextInputSource::ime);
    // The two sources use different key chains, and the count tells which default was chosen: the
    // settings name no chain themselves.
    EXPECT_EQ(f.view->keyHandler().actions().size(), source == TextInputSource::ime ? 49u : 47u);
  }
}

TEST(BravaEditorImeTest, EachAndroidRowOfTheModesBuildsAndTheMouseRowTakesItAway) {
  for (const auto source : {TextInputSource::keyboard, TextInputSource::ime}) {
    EditorViewFixture f({viewPara("p", "text")});
    // Set before the switch of mode, so that the checks below show the selection surviving both
    // the change to touch and the change back.
    f.select("p", 2, "p", 2);
    BravaEditorSettings s = f.settings();
    s.inputSource = source;
    s.gestureMode = DocumentGestureMode::android;
    f.view->setSettings(s);
    EXPECT_EQ(f.view->gestureMode(), DocumentGestureMode::android);
    EXPECT_NE(f.view->androidTouchInteractor(), nullptr);
    ASSERT_NE(f.view->androidControlsController(), nullptr);
    EXPECT_EQ(f.view->imeInteractor() != nullptr, source == TextInputSource::ime);
    // The mouse keeps its own interactor; the viewport takes touches.
    EXPECT_TRUE(f.view->view().viewport()->testAttribute(Qt::WA_AcceptTouchEvents));
    EXPECT_EQ(f.view->keyHandler().actions().size(), source == TextInputSource::ime ? 49u : 47u);
    EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("p", 2)));
    s.gestureMode = DocumentGestureMode::mouse;
    f.view->setSettings(s);
    // Going back to the mouse has to remove the touch interactor; one left behind would go on
    // handling events next to the mouse.
    EXPECT_EQ(f.view->androidTouchInteractor(), nullptr);
    EXPECT_EQ(f.view->gestureMode(), DocumentGestureMode::mouse);
    EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("p", 2)));
  }
}

// Only touch controls follow the selection's leaders: with the mouse a
// selection change measures none of them, and a switch of mode in either
// direction gives the leaders that mode's rule.
TEST(BravaEditorTest, TheSelectionLeadersAreMeasuredOnlyWhileTouchControlsFollowThem) {
  EditorViewFixture f({viewPara("p", "the selection's paragraph")});
  const DocumentPosition base = DocumentPosition::text("p", 4);
  const DocumentPosition extent = DocumentPosition::text("p", 13);
  // The order covers a start with the mouse, changes between both touch modes, the way back to the
  // mouse and the way to touch again, so a rule kept from the previous mode would show.
  for (const auto mode : {DocumentGestureMode::mouse, DocumentGestureMode::android, DocumentGestureMode::iOS,
                          DocumentGestureMode::mouse, DocumentGestureMode::android}) {
    SCOPED_TRACE(static_cast<int>(mode));
    BravaEditorSettings s = f.settings();
    s.gestureMode = mode;
    f.view->setSettings(s);
    // Goes to a caret first, so that the selection after it is a real change in each round and not
    // the one already there.
    f.caret("p", 0);
    f.select("p", 4, "p", 13);
    std::shared_ptr<SelectionLeadersDocumentLayer> leaders;
    std::shared_ptr<CaretDocumentOverlay> caret;
    for (const auto& layer : f.view->overlays()) {
      if (auto found = std::dynamic_pointer_cast<SelectionLeadersDocumentLayer>(layer)) leaders = found;
      if (auto found = std::dynamic_pointer_cast<CaretDocumentOverlay>(layer)) caret = found;
    }
    ASSERT_TRUE(leaders && caret);
    // The caret's place at the new extent is measured in the same pass as the leaders.
    f.view->view().viewport()->update();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] {
      if (!f.view->layout().hasLayout()) return false;
      const auto edge = f.view->layout().getEdgeForPosition(extent);
      // The caret is 2 wide and centred on the text edge, so its left side is 1 before the edge.
      // Once it stands at the new extent, the leaders of the same pass are up to date too.
      return edge && caret->caretRect() && caret->caretRect()->topLeft() == edge->topLeft() - QPointF(1, 0);
    }));
    const bool followed = mode != DocumentGestureMode::mouse;
    EXPECT_EQ(leaders->isFollowed(), followed);
    const SelectionLayerLinks& links = leaders->links();
    if (!followed) {
      // An unset leader means that no place was measured for it, which is what saves the work when
      // nothing follows the links.
      EXPECT_FALSE(links.caretLink->leader);
      EXPECT_FALSE(links.upstreamLink->leader);
      EXPECT_FALSE(links.downstreamLink->leader);
      EXPECT_FALSE(links.expandedSelectionBoundsLink->leader);
      continue;
    }
    const DocumentLayout& layout = f.view->layout();
    ASSERT_TRUE(links.upstreamLink->leader && links.downstreamLink->leader && links.expandedSelectionBoundsLink->leader);
    // With an expanded selection the two ends and the bounds have leaders, and the caret link
    // stays empty.
    EXPECT_FALSE(links.caretLink->leader);
    EXPECT_EQ(links.upstreamLink->leader->topLeft(), layout.getRectForPosition(base)->topLeft());
    EXPECT_EQ(links.downstreamLink->leader->topLeft(), layout.getRectForPosition(extent)->topLeft());
    EXPECT_EQ(links.upstreamLink->leader->width(), 1);
    EXPECT_EQ(*links.expandedSelectionBoundsLink->leader, *layout.getRectForSelection(base, extent));
  }
}

TEST(BravaEditorImeTest, EachIosRowOfTheModesBuildsAndTheMouseRowTakesItAway) {
  for (const auto source : {TextInputSource::keyboard, TextInputSource::ime}) {
    EditorViewFixture f({viewPara("p", "text")});
    f.select("p", 2, "p", 2);
    BravaEditorSettings s = f.settings();
    s.inputSource = source;
    s.gestureMode = DocumentGestureMode::iOS;
    f.view->setSettings(s);
    EXPECT_EQ(f.view->gestureMode(), DocumentGestureMode::iOS);
    EXPECT_NE(f.view->iosTouchInteractor(), nullptr);
    EXPECT_NE(f.view->floatingCursor(), nullptr);
    ASSERT_NE(f.view->iosControlsController(), nullptr);
    EXPECT_EQ(f.view->androidTouchInteractor(), nullptr);
    // Looking up the scope from the viewport must lead to this view's controller, since the
    // controls find it through the widget tree.
    EXPECT_EQ(&BravaEditorIosControlsScope::rootOf(f.view->view().viewport()), f.view->iosControlsController());
    EXPECT_EQ(f.view->imeInteractor() != nullptr, source == TextInputSource::ime);
    EXPECT_TRUE(f.view->view().viewport()->testAttribute(Qt::WA_AcceptTouchEvents));
    EXPECT_EQ(f.view->keyHandler().actions().size(), source == TextInputSource::ime ? 49u : 47u);
    // The toolbar's anchor and the handles layer come first among the overlays.
    ASSERT_GE(f.view->overlays().size(), 3u);
    // The position in the list is part of what is checked: other layers are expected after these
    // two.
    EXPECT_NE(std::dynamic_pointer_cast<IosToolbarFocalPointDocumentLayer>(f.view->overlays()[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<EmptyBox>(f.view->overlays()[1]), nullptr);
    EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("p", 2)));
    s.gestureMode = DocumentGestureMode::mouse;
    f.view->setSettings(s);
    EXPECT_EQ(f.view->iosTouchInteractor(), nullptr);
    // The floating cursor belongs to this mode alone and must be gone with it, together with the
    // touch interactor.
    EXPECT_EQ(f.view->floatingCursor(), nullptr);
    EXPECT_EQ(f.view->gestureMode(), DocumentGestureMode::mouse);
    EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("p", 2)));
  }
}

// The editor's random session again, its input-method steps sent as real
// Qt input method events to an editor whose source is the input method.
TEST(BravaEditorImeTest, TheRandomSessionThroughRealInputMethodEvents) {
  testing::RecordedInputMethod im;
  // The nodes are created here for the fixture and once more for the session below, which also
  // receives the fixture's document, editor and clock to work on.
  EditorViewFixture f(testing::undoReplaySessionNodes());
  useIme(f);
  ASSERT_TRUE(f.view->imeInteractor());
  // The session breaks preconditions on purpose; the view contains each failure.
  Editor::setAssertOnGuardedFailure(false);
  testing::runUndoReplaySession(
      {testing::undoReplaySessionNodes(), f.document, f.composer, f.editor.get(), &f.now,
       &f.view->imeInteractor()->deltaEditor(),
       [&](const InputMethodEventData& data) {
         // Turns the session's description of a step into a genuine Qt event. A cursor attribute
         // is added just when the step has one, and preedit and commit travel in the same event,
         // as Qt allows.
         QList<QInputMethodEvent::Attribute> attributes;
         if (data.cursor) attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, *data.cursor, 1);
         QInputMethodEvent event(data.preeditString, attributes);
         event.setCommitString(data.commitString, data.replacementStart, data.replacementLength);
         // Sent straight to the view, so the step passes through the view's own event handling
         // before it reaches the delta editor.
         QCoreApplication::sendEvent(f.view.get(), &event);
       }},
      22);
  // Restored because the flag is shared by the whole process, and later tests rely on a guarded
  // failure being noticed.
  Editor::setAssertOnGuardedFailure(true);
}

}  // namespace
}  // namespace tellwick::editor

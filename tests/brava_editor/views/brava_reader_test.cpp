/*
 * Drives a read-only document view with synthetic mouse and key input and checks the selection,
 * scroll offset, clipboard and link launches that result. The fixture builds a document, composer
 * and editor, hands the editor to the view through its settings, and the tests then read the
 * composer's selection after each gesture or key. Selections set up directly go through an editor
 * request, so they take the same route as other edits. The last test needs no view: it runs
 * shortcut actions against a bare editor. Held modifiers and the link opener outlive a single
 * test, so they are put back afterwards.
 */
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/default_editor/editor_clipboard.h"
#include "brava_editor/views/brava_reader.h"
#include "brava_editor/views/read_only_document_mouse_interactor.h"
#include "editor_mouse_fixture.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// Takes itself as the base's template argument, and the base supplies helpers such as click, at,
// hover and key. The view holds raw pointers to the editor and the clock, so member order matters:
// view is declared last and is therefore destroyed first.
struct ReaderFixture : MouseDriving<ReaderFixture> {
  explicit ReaderFixture(std::vector<NodePtr> nodes) { start(std::move(nodes)); }
  // Held modifiers are set through a free function, not stored in the fixture, so a Shift or
  // Control left down here would leak into the next test.
  ~ReaderFixture() { setHeldKeyboardModifiers(Qt::NoModifier); }

  // Works for the first document and for replacing one later. The first call creates and shows the
  // view; a later call keeps that view and gives it settings for the new editor. The clipboard and
  // stylesheet carry over between calls.
  void start(std::vector<NodePtr> nodes) {
    Logger::root().setLevel(Level::WARNING);
    // The reader lets go of the old editor in setSettings.
    auto oldEditor = std::move(editor);
    // These copies keep the old document and composer alive until start returns, because the view
    // is still attached to them until it gets its new settings.
    auto oldDocument = document;
    auto oldComposer = composer;
    document = std::make_shared<MutableDocument>(std::move(nodes));
    composer = std::make_shared<MutableDocumentComposer>();
    editor = std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                      defaultRequestHandlers(), defaultEditorReactions());
    if (view) {
      view->setSettings(settings());
    } else {
      view = std::make_unique<BravaReader>(settings());
      view->show();
      // Qt gives keyboard focus only within the active window, so activation comes before
      // setFocus.
      QApplication::setActiveWindow(view.get());
      view->setFocus();
    }
    // Tests turn text offsets into pixel points and send keys straight away, which needs a
    // finished layout and focus. A timeout is recorded as a failure but does not stop the test.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->hasFocus() && view->layout().hasLayout(); }));
    // Gesture timing follows the fixture's manual clock instead of real time.
    view->mouseInteractor().recognizer().setClock(&clock);
  }
  BravaReaderSettings settings() {
    BravaReaderSettings s;
    s.editor = editor.get();
    s.componentBuilders = defaultComponentBuilders();
    s.stylesheet = stylesheet;
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.keyboardActions = bravaReaderDefaultKeyboardActions(clipboard);
    return s;
  }
  // Refers into the current composer, so a reference kept across start would dangle once the old
  // composer is released.
  const std::optional<DocumentSelection>& selection() const { return composer->selection(); }
  void select(const DocumentSelection& selection) {
    editor->execute(std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection,
                                                             QStringLiteral("userInteraction")));
  }

  ManualGestureClock clock;
  std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
  std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet();
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<BravaReader> view;
};

std::vector<NodePtr> readerParagraphs(int count) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < count; ++i) nodes.push_back(mousePara(QStringLiteral("p%1").arg(i), QStringLiteral("reader line %1").arg(i)));
  return nodes;
}

TEST(BravaReaderTest, ClicksNeverPlaceACaret) {
  ReaderFixture f({mousePara("a", "alpha beta gamma"), mousePara("b", "second paragraph")});
  EXPECT_TRUE(f.view->overlays().size() == 1);  // the leaders; no caret layer
  f.click(f.at("a", 6));
  EXPECT_FALSE(f.selection());
  f.click(QPoint(300, f.viewport()->height() - 5));
  EXPECT_FALSE(f.selection());
  // With no selection there is no base to extend from, so Shift+click creates nothing either.
  f.click(f.at("a", 6), 1, Qt::ShiftModifier);
  EXPECT_FALSE(f.selection());

  // Once a selection exists, Shift+click keeps its base at a:2 and moves only the extent to b:5.
  // The plain click after it clears the selection.
  f.select(textSelection("a", 2, "a", 4));
  f.click(f.at("b", 5), 1, Qt::ShiftModifier);
  EXPECT_EQ(*f.selection(), textSelection("a", 2, "b", 5));
  f.click(f.at("b", 2));
  EXPECT_FALSE(f.selection());
}

TEST(BravaReaderTest, MultiClicksAndDrags) {
  ReaderFixture f({mousePara("a", "first paragraph words"), mousePara("b", "middle paragraph words"),
                   std::make_shared<HorizontalRuleNode>("hr"), mousePara("c", "last paragraph words")});
  // Offset 9 lies inside "paragraph", which covers 7 to 16 in "middle paragraph words".
  f.click(f.at("b", 9), 2);
  EXPECT_EQ(*f.selection(), textSelection("b", 7, "b", 16));
  // A rule has no words, so a double click selects the whole block, from its upstream to its
  // downstream edge.
  f.click(f.atBlock("hr"), 2);
  EXPECT_EQ(*f.selection(), DocumentSelection(DocumentPosition("hr", UpstreamDownstreamNodePosition::upstream()),
                                              DocumentPosition("hr", UpstreamDownstreamNodePosition::downstream())));
  f.click(f.at("b", 9), 3);
  EXPECT_EQ(*f.selection(), textSelection("b", 0, "b", 22));

  // The last argument counts the clicks made before the dragging press, so 2 gives a triple-click
  // drag by paragraph. Downward it runs from b:0 to the end of c at 20; upward the base flips to
  // the end of b, 22, so both paragraphs stay covered.
  f.dragAfterClicks(f.at("b", 9), f.at("c", 3), 2);
  EXPECT_EQ(*f.selection(), textSelection("b", 0, "c", 20));
  f.dragAfterClicks(f.at("b", 9), f.at("a", 3), 2);
  EXPECT_EQ(*f.selection(), textSelection("b", 22, "a", 0));
  // A word drag takes the word at each end, whatever the direction.
  f.dragAfterClicks(f.at("b", 9), f.at("a", 8), 1);
  EXPECT_EQ(*f.selection(), textSelection("b", 7, "a", 15));

  f.select(textSelection("a", 1, "a", 2));
  // A Shift drag extends the existing selection: the base stays at a:1, and the press point b:3
  // does not become the new base.
  f.dragAfterClicks(f.at("b", 3), f.at("c", 5), 0, Qt::ShiftModifier);
  EXPECT_EQ(*f.selection(), textSelection("a", 1, "c", 5));
}

TEST(BravaReaderTest, DragPastTheEdgeScrollsWithTheStartAnchored) {
  ReaderFixture f(readerParagraphs(120));
  ScrollPosition& position = *f.view->view().scrollPosition();
  // Auto-scroll then advances only when the test calls tick, so each step can be checked on its
  // own.
  f.tickAutoScrollByHand();
  const QPoint start = f.at("p3", 2) + QPoint(2, 3);
  f.press(start);
  // A short move inside the viewport comes first; the next one takes the pointer 100 px below the
  // bottom edge and holds it there.
  f.moveHeld(start + QPoint(0, 40));
  f.moveHeld(QPoint(start.x(), f.viewport()->height() + 100));
  ASSERT_TRUE(f.selection());
  EXPECT_EQ(f.selection()->base().nodeId(), "p3");
  std::optional<DocumentPosition> base;
  QString extentNode = f.selection()->extent().nodeId();
  for (int tick = 0; tick < 3; ++tick) {
    const double before = position.pixels();
    f.view->autoScrollController().tick();
    EXPECT_GT(position.pixels(), before);
    QApplication::processEvents();
    // There is no earlier base on the first pass, so the full position is compared from the second
    // tick on.
    if (base) {
      EXPECT_EQ(f.selection()->base(), *base);
    }
    base = f.selection()->base();
    EXPECT_EQ(base->nodeId(), "p3");
    // Compares document indexes because ids do not sort by position as strings: "p10" comes before
    // "p9".
    EXPECT_GT(f.document->getNodeIndexById(f.selection()->extent().nodeId()), f.document->getNodeIndexById(extentNode));
    extentNode = f.selection()->extent().nodeId();
  }
  f.release(QPoint(start.x(), f.viewport()->height() + 100));
}

TEST(BravaReaderTest, LinksOpenWithAPlainClick) {
  UrlLauncher::instance().setOpener([](const QUrl& url) {
    EXPECT_EQ(url.toString(), "https://example.com");
    return true;
  });
  SpannedText text(QStringLiteral("see example.com now"));
  // The range includes its last character: "example.com" occupies 4 to 14. Offset 7 is therefore
  // on the link and 17, inside "now", is off it.
  text.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("example.com")), CharRange{4, 14});
  ReaderFixture f({ParagraphNode::make("a", text)});
  f.hover(f.at("a", 7));
  EXPECT_EQ(f.view->mouseInteractor().cursor(), Qt::PointingHandCursor);
  f.hover(f.at("a", 17));
  EXPECT_EQ(f.view->mouseInteractor().cursor(), Qt::IBeamCursor);
  int opened = 0;
  UrlLauncher::instance().setOpener([&](const QUrl&) { return ++opened > 0; });
  f.click(f.at("a", 7));
  EXPECT_EQ(opened, 1);
  // The opener captures a local counter by reference and the launcher is shared, so it must be
  // removed before the test returns.
  UrlLauncher::instance().setOpener(nullptr);
}

TEST(BravaReaderTest, Keys) {
  ReaderFixture f(readerParagraphs(80));
  ScrollPosition& position = *f.view->view().scrollPosition();
  position.jumpTo(100);
  f.select(textSelection("p1", 2, "p1", 5));
  QTest::qWait(150);
  // Restores the offset after the selection change and the wait, since the checks below expect
  // exact values: 120 after Down, then 100 again.
  position.jumpTo(100);
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool handled;
  };
  // Plain Up and Down scroll by 20 px and leave the selection.
  EXPECT_TRUE(f.key(Qt::Key_Down, Qt::NoModifier));
  EXPECT_EQ(position.pixels(), 120);
  EXPECT_TRUE(f.key(Qt::Key_Up, Qt::ControlModifier));
  EXPECT_EQ(position.pixels(), 100);
  EXPECT_EQ(*f.selection(), textSelection("p1", 2, "p1", 5));

  for (const Case& c : std::vector<Case>{{"Alt+Shift+Up", Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier, false},
                                         {"Alt+Left", Qt::Key_Left, Qt::AltModifier, false},
                                         {"Home", Qt::Key_Home, Qt::NoModifier, false},
                                         {"End", Qt::Key_End, Qt::NoModifier, false},
                                         {"F5", Qt::Key_F5, Qt::NoModifier, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.key(c.key, c.modifiers), c.handled);
    EXPECT_EQ(*f.selection(), textSelection("p1", 2, "p1", 5));
  }

  EXPECT_TRUE(f.key(Qt::Key_Down, Qt::ShiftModifier));
  EXPECT_EQ(f.selection()->extent().nodeId(), "p2");
  // Left moves the extent from 4 to 3, then to 2, where it meets the base. The collapsed selection
  // is cleared instead of being left as a caret, and with nothing selected Right goes unhandled.
  f.select(textSelection("p1", 2, "p1", 4));
  EXPECT_TRUE(f.key(Qt::Key_Left, Qt::NoModifier));
  EXPECT_EQ(*f.selection(), textSelection("p1", 2, "p1", 3));
  EXPECT_TRUE(f.key(Qt::Key_Left, Qt::NoModifier));
  EXPECT_FALSE(f.selection());
  EXPECT_FALSE(f.key(Qt::Key_Right, Qt::NoModifier));

  // Shift released over a collapsed selection clears it.
  f.select(textSelection("p1", 2, "p1", 2));
  EXPECT_TRUE(f.key(Qt::Key_Shift, Qt::ShiftModifier, true));
  EXPECT_FALSE(f.selection());
  // The selection is already gone, so the same release now goes unhandled.
  EXPECT_FALSE(f.key(Qt::Key_Shift, Qt::ShiftModifier, true));

  // Copy: not handled without a selection, nothing with a collapsed one.
  EXPECT_FALSE(f.key(Qt::Key_C, Qt::ControlModifier));
  f.select(textSelection("p1", 1, "p1", 1));
  f.clipboard->text = "before";
  EXPECT_TRUE(f.key(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(f.clipboard->text, "before");
  f.select(textSelection("p1", 0, "p1", 6));
  EXPECT_TRUE(f.key(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(f.clipboard->text, "reader");

  f.editor->execute(std::make_shared<ClearSelectionRequest>());
  EXPECT_TRUE(f.key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(*f.selection(), textSelection("p0", 0, "p79", 14));
  EXPECT_EQ(f.document->nodeCount(), 80);
}

TEST(BravaReaderTest, EmptyDocumentAndNewEditor) {
  ReaderFixture f({mousePara("a", "old text")});
  f.start({mousePara("b", "new words here")});
  // Only the new node can be found in the layout, which shows the existing view has dropped the
  // old document.
  EXPECT_TRUE(f.layout().getRectForPosition(DocumentPosition::text("b", 3)).has_value());
  EXPECT_FALSE(f.layout().getRectForPosition(DocumentPosition::text("a", 3)).has_value());
  EXPECT_EQ(&f.view->readerContext().document(), f.document.get());
  EXPECT_TRUE(f.key(Qt::Key_A, Qt::ControlModifier));
  EXPECT_TRUE(f.key(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(f.clipboard->text, "new words here");

  f.start({});
  // An empty document has nothing to select, so select all reports the key as unhandled.
  EXPECT_FALSE(f.key(Qt::Key_A, Qt::ControlModifier));
}

TEST(DocumentShortcutTest, FiresOnlyWhenItShould) {
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{});
  auto composer = std::make_shared<MutableDocumentComposer>();
  Editor editor({{"document", document}, {"composer", composer}}, defaultRequestHandlers(), defaultEditorReactions());
  const DocumentContext context{editor, {}};
  int fired = 0;
  // Halts on purpose: a shortcut that does not match returns continueExecution, so the result
  // alone shows whether the action ran.
  const DocumentKeyboardAction<DocumentContext> count = [&](const DocumentContext&, const EditorKeyEvent&) {
    ++fired;
    return ExecutionInstruction::haltExecution;
  };
  // A shortcut that listens to neither key down nor key up could not fire, so creating it throws.
  EXPECT_THROW(createDocumentShortcut(count, Qt::Key_A, DocumentShortcut{.onKeyDown = false, .onKeyUp = false}),
               std::invalid_argument);

  auto event = [](KeyEventKind kind, int key) {
    EditorKeyEvent e;
    e.kind = kind;
    e.key = key;
    return e;
  };
  // A modifier condition in the shortcut has three states: unset ignores the modifier, true
  // requires it and false forbids it. Modifiers come from the held state, not from the event.
  struct Case {
    const char* name;
    DocumentShortcut when;
    EditorKeyEvent event;
    Qt::KeyboardModifiers held;
    bool fires;
  };
  // The macOS and iOS row expects no call, so it presumes the tests run on another platform.
  const std::vector<Case> cases{
      {"default on key down", {}, event(KeyEventKind::down, Qt::Key_A), Qt::NoModifier, true},
      {"default on repeat", {}, event(KeyEventKind::repeat, Qt::Key_A), Qt::NoModifier, true},
      {"default not on key up", {}, event(KeyEventKind::up, Qt::Key_A), Qt::NoModifier, false},
      {"another key", {}, event(KeyEventKind::down, Qt::Key_B), Qt::NoModifier, false},
      {"Shift released", {.onKeyDown = false, .onKeyUp = true}, event(KeyEventKind::up, Qt::Key_Shift), Qt::NoModifier, true},
      {"Shift required and held", {.isShiftPressed = true}, event(KeyEventKind::down, Qt::Key_A), Qt::ShiftModifier, true},
      {"Shift forbidden but held", {.isShiftPressed = false}, event(KeyEventKind::down, Qt::Key_A), Qt::ShiftModifier, false},
      {"Shift not looked at", {}, event(KeyEventKind::down, Qt::Key_A), Qt::ShiftModifier, true},
      {"Control required", {.isCtlPressed = true}, event(KeyEventKind::down, Qt::Key_A), Qt::NoModifier, false},
      {"macOS and iOS only",
       {.platforms = std::set<TargetPlatform>{TargetPlatform::macOS, TargetPlatform::iOS}},
       event(KeyEventKind::down, Qt::Key_A),
       Qt::NoModifier,
       false},
      {"this platform", {.platforms = std::set<TargetPlatform>{currentPlatform()}}, event(KeyEventKind::down, Qt::Key_A),
       Qt::NoModifier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setHeldKeyboardModifiers(c.held);
    // The shortcut stays bound to A even when the event carries B, which is what makes the
    // "another key" row a mismatch. Only the Shift row binds the event's own key.
    const int key = c.event.key == Qt::Key_Shift ? Qt::Key_Shift : Qt::Key_A;
    fired = 0;
    const auto result = createDocumentShortcut(count, key, c.when)(context, c.event);
    EXPECT_EQ(fired, c.fires ? 1 : 0);
    EXPECT_EQ(result, c.fires ? ExecutionInstruction::haltExecution : ExecutionInstruction::continueExecution);
  }
  setHeldKeyboardModifiers(Qt::NoModifier);
}

}  // namespace
}  // namespace tellwick::editor

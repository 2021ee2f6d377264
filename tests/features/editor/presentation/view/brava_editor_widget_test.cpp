/*
 * Drives the editor widget with keys, mouse events and editor requests, then checks the document,
 * the reported JSON, the callbacks and the painted pixels. The widget tests build a ViewFixture,
 * which fills the widget's inputs, records what the callbacks deliver and, when it shows the view,
 * waits for focus and a layout before the test goes on. Small string builders write the stored
 * document form that goes in, and reports are parsed back from the same form. Tables of cases
 * either open a fresh fixture per case or run in order on one document, and in the second kind
 * later rows depend on earlier ones.
 */
#include "features/editor/presentation/view/brava_editor_widget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <random>
#include <set>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "brava_editor/presentation/layout_single_column/stylesheet.h"
#include "brava_editor/views/brava_reader.h"
#include "brava_editor/views/overlay_scrollbar.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/editor/data/services/scene_navigator_service.h"
#include "features/editor/data/services/typewriter_sound_service.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_content_counts.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/view/bionic_views.h"
#include "features/editor/presentation/view/brava_editor_tap_delegates.h"
#include "features/editor/presentation/view/editor_stylesheet.h"
#include "features/editor/presentation/view/scene_number_gutter_layer.h"
#include "features/editor/recording_audio_output.h"
#include "core/theme/theme_data.h"
#include "platform/json/json.h"
#include "platform/log/logger.h"
#include "support/test_support.h"
#include "painted_view.h"

namespace tellwick::editor {
namespace {

// The lambda runs while the program's globals are initialised, so the level is already raised when
// the first test starts. The bool only gives that call something to initialise.
const bool kViewTestLogsQuiet = [] {
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();

// Owns one widget and records what it calls back with. The callbacks capture `this`, so a fixture
// must stay where it was built: it is held as a local or through a unique_ptr, never copied or
// moved. `view` is declared last and so is destroyed first, while the vectors its callbacks write
// to still exist.
struct ViewFixture {
  // With `show` false the widget stays hidden and nothing is waited for. Tests that look only at
  // the document use that, and read-only tests need it, because their editorView() is null and the
  // wait below could not succeed.
  explicit ViewFixture(std::string content, std::function<void(BravaEditorWidgetInputs&)> adjust = {},
                       bool show = true) {
    inputs.content = std::move(content);
    inputs.onContentChanged = [this](const std::string& text) { reports.push_back(text); };
    inputs.onEntityRefActivated = [this](const EntityRefAttribution& ref) { activated.push_back(ref.entityId()); };
    inputs.onEntityRefClicked = [this](const EntityRefAttribution& ref) { clicked.push_back(ref.entityId()); };
    // Runs after the default callbacks are set and before the widget is built, so a test can
    // replace a callback and have the change count from the first build.
    if (adjust) adjust(inputs);
    view = std::make_unique<BravaEditorWidget>(inputs);
    view->resize(800, 600);
    if (show) {
      view->show();
      QApplication::setActiveWindow(view.get());
      view->requestFocus();
      // Focus and the first layout arrive through the event loop. The editor view is tested for
      // null first because its focus and layout are read through it.
      EXPECT_TRUE(tellwick::testing::waitUntil([&] {
        return view->editorView() && view->editorView()->hasFocus() && view->editorView()->layout().hasLayout();
      }));
    }
  }

  // `base` is the end where the selection starts and `extent` the end that moves; they may lie in
  // different nodes. The change goes through the editor as a request, as the tests' other edits
  // do. Offsets are caret positions, so 0 to 8 covers the characters 0 to 7.
  void select(const QString& baseId, int base, const QString& extentId, int extent) {
    view->editor().execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection(DocumentPosition::text(baseId, base), DocumentPosition::text(extentId, extent)),
        SelectionChangeType::placeCaret, QStringLiteral("test")));
  }
  void caret(const QString& id, int offset) { select(id, offset, id, offset); }
  // Null when the id is unknown or its node holds no text. Callers use the result without a check,
  // so they must pass the id of a text node.
  std::shared_ptr<const TextNode> text(const QString& id) const {
    return std::dynamic_pointer_cast<const TextNode>(view->document().getNodeById(id));
  }
  // Parses the newest report, or gives a null Json when there is none. Tests that index into it
  // first make sure that an edit has reported.
  Json lastReport() const { return reports.empty() ? Json() : parseJson(std::string_view(reports.back())).value(); }

  BravaEditorWidgetInputs inputs;
  std::vector<std::string> reports;
  std::vector<QString> activated;
  std::vector<QString> clicked;
  std::unique_ptr<BravaEditorWidget> view;
};

// `nodes` is spliced in as it stands, so the caller writes the commas between nodes.
std::string docJson(const std::string& nodes) { return R"({"version":1,"nodes":[)" + nodes + "]}"; }

// `spans` and `extra` are spliced in raw: `spans` is a comma-separated list from span(), and
// `extra` must begin with its own comma, as in `,"exportBlockType":"action"`. The text is not
// escaped, so it must hold no quotes or backslashes. para("a", "Hi") gives
// {"type":"paragraph","id":"a","text":{"text":"Hi","spans":[]}}.
std::string para(const std::string& id, const std::string& text, const std::string& spans = "",
                 const std::string& extra = "") {
  return R"({"type":"paragraph","id":")" + id + R"(","text":{"text":")" + text + R"(","spans":[)" + spans + "]}" +
         extra + "}";
}

// Both ends are inclusive, unlike the caret offsets of a selection: span(5, 8, ...) on "Meet Kara
// today" marks the four letters of "Kara".
std::string span(int start, int end, const std::string& attribution) {
  return R"({"start":)" + std::to_string(start) + R"(,"end":)" + std::to_string(end) + R"(,"attribution":)" +
         attribution + "}";
}

// Empty content opens as one blank paragraph that can be typed into at once, which is why the
// report holds a single node.
TEST(BravaEditorWidgetTest, TypingReportsDocumentJsonAfterEachTransaction) {
  ViewFixture prose("");
  QTest::keyClicks(prose.view->editorView(), "Hello");
  // Five letters, five reports: typing is not gathered into bursts when the owner listens through
  // onContentChanged.
  ASSERT_EQ(prose.reports.size(), 5u);
  const Json last = prose.lastReport();
  ASSERT_EQ(last["nodes"].size(), 1u);
  EXPECT_EQ(last["nodes"][0]["type"], "paragraph");
  EXPECT_EQ(last["nodes"][0]["text"]["text"], "Hello");
  // Each keystroke serialises once; the text equals the serializer's own.
  EXPECT_EQ(prose.reports.back(), DocumentSerializer::toJson(prose.view->document()));

  // In the screenplay layout the first paragraph of an empty document carries the scene heading
  // type once a letter stands in it.
  ViewFixture script("", [](BravaEditorWidgetInputs& in) { in.layoutType = exporting::WritingLayoutType::screenplay; });
  QTest::keyClicks(script.view->editorView(), "I");
  ASSERT_FALSE(script.reports.empty());
  EXPECT_EQ(script.lastReport()["nodes"][0]["exportBlockType"], "sceneHeading");
}

// Each take writes again only the paragraphs changed since the last one and
// recounts only those: after edits of one, a few or many paragraphs, at their
// places or moving the others, the text taken is the serializer's and its
// counts are the stored text's.
TEST(BravaEditorWidgetTest, EachTakeAfterEditsAcrossTheBookIsTheWholeText) {
  // Forty paragraphs, p0 to p39; the comma goes in front of each but the first.
  std::string nodes;
  for (int i = 0; i < 40; ++i) nodes += (i ? "," : "") + para("p" + std::to_string(i), "words of paragraph " + std::to_string(i));
  // The callback does nothing, but having one puts the view in the mode where the owner fetches
  // the content with takeContent() instead of getting a report per edit.
  ViewFixture f(docJson(nodes), [](BravaEditorWidgetInputs& in) { in.onContentEdited = [] {}; });
  // Inserts at offset 0 through a request, so it reaches any paragraph wherever the caret is, or
  // with no caret at all.
  const auto typeAt = [&f](int paragraph, const QString& text) {
    f.view->editor().execute(std::make_shared<InsertTextRequest>(
        DocumentPosition::text(QStringLiteral("p%1").arg(paragraph), 0), text));
  };
  // The steps run in order on one document and build on each other. The split makes 40 nodes 41,
  // deleting and inserting leaves 41, and the replacement keeps that number.
  const struct {
    const char* name;
    std::function<void()> edit;
  } steps[] = {
      {"one letter", [&] { typeAt(20, QStringLiteral("a")); }},
      {"three paragraphs", [&] {
         // One paragraph near the start, one in the middle and the last one, so that unchanged
         // stretches of different length lie between the changed ones.
         for (const int p : {1, 20, 39}) typeAt(p, QStringLiteral("two words "));
       }},
      {"every paragraph", [&] {
         for (int p = 0; p < 40; ++p) typeAt(p, QStringLiteral("x"));
       }},
      {"a paragraph split", [&] {
         // By now p10 reads "xwords of paragraph 10", so Enter at offset 3 leaves "xwo" in it and
         // moves the rest into a new paragraph. Those below move down by one without changing.
         f.caret(QStringLiteral("p10"), 3);
         QTest::keyClick(f.view->editorView(), Qt::Key_Return);
       }},
      {"a paragraph deleted and one inserted", [&] {
         // The deletion and the insertion cancel out in the node count, yet the nodes between the
         // two places have moved up by one. Comparing counts alone would not show that.
         f.view->editor().execute(std::make_shared<DeleteNodeRequest>(QStringLiteral("p2")));
         f.view->editor().execute(std::make_shared<InsertNodeAtIndexRequest>(
             30, ParagraphNode::make(QStringLiteral("n1"), SpannedText(QStringLiteral("a new one")))));
       }},
      {"a paragraph replaced", [&] {
         // The new node keeps the id p5 but has other text, so anything remembered under the id
         // alone would bring the old words back.
         f.view->editor().execute(std::make_shared<ReplaceNodeRequest>(
             QStringLiteral("p5"), ParagraphNode::make(QStringLiteral("p5"), SpannedText(QStringLiteral("short")))));
       }},
  };
  ASSERT_FALSE(f.view->takeContent()) << "nothing typed yet";
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.edit();
    auto taken = f.view->takeContent();
    ASSERT_TRUE(taken);
    // The expected text is written from the whole document and the expected counts are read from
    // the taken text, so neither rests on what the view remembers between takes.
    EXPECT_EQ(taken->content, DocumentSerializer::toJson(f.view->document()));
    EXPECT_EQ(taken->counts, editing::calculateContentCounts(taken->content, std::nullopt));
  }
}

// An owner that takes the content when it needs it: typing writes nothing
// out, the first take of a burst writes it once, a take with nothing new
// writes nothing, and the taken content handed back keeps what was typed since.
TEST(BravaEditorWidgetTest, AnOwnerThatTakesTheContentGetsOneWriteForABurst) {
  int edits = 0;
  ViewFixture f(docJson(para("p", "one two")), [&](BravaEditorWidgetInputs& in) { in.onContentEdited = [&] { ++edits; }; });
  f.caret("p", 7);
  // Read after the caret is placed, so that the difference below belongs to the typing alone.
  const int writes = f.view->contentWrites();
  QTest::keyClicks(f.view->editorView(), " three four");
  // " three four" is 11 characters. The owner must hear of each at least once; hearing more often
  // is allowed.
  EXPECT_GE(edits, 11);
  EXPECT_EQ(f.view->contentWrites(), writes) << "no keystroke writes the document out";
  EXPECT_TRUE(f.reports.empty());
  // "one two three four" has 4 words and 18 characters, spaces included. The counts are current
  // although nothing has been written out yet.
  EXPECT_EQ(f.view->contentCounts(), (ContentCounts{4, 18}));

  auto taken = f.view->takeContent();
  ASSERT_TRUE(taken);
  EXPECT_EQ(f.view->contentWrites(), writes + 1);
  EXPECT_EQ(taken->content, DocumentSerializer::toJson(f.view->document()));
  EXPECT_EQ(taken->counts, (ContentCounts{4, 18}));
  EXPECT_FALSE(f.view->takeContent());
  EXPECT_EQ(f.view->contentWrites(), writes + 1) << "nothing new: nothing written";
  // Typed and taken back out: the text is what was taken, so nothing is handed over.
  QTest::keyClick(f.view->editorView(), Qt::Key_X);
  QTest::keyClick(f.view->editorView(), Qt::Key_Backspace);
  EXPECT_FALSE(f.view->takeContent());

  // The owner hands back what it took while the writer has typed on: the view keeps the typing.
  QTest::keyClicks(f.view->editorView(), " five");
  // The generation goes up when the view builds a new document, so an unchanged number shows that
  // the same document, with its caret and history, is still in use.
  const int generation = f.view->editorGeneration();
  // `taken` still reads "one two three four" while the document already ends in "five". Loading it
  // as new content would lose that word, so the view has to know it as text it handed out itself.
  BravaEditorWidgetInputs back = f.inputs;
  back.content = taken->content;
  f.view->setInputs(back);
  EXPECT_EQ(f.view->editorGeneration(), generation);
  EXPECT_EQ(f.view->getPlainText(), "one two three four five");
  // A flush hands the newest text to onContentChanged.
  f.view->flushContent();
  // `reports` was empty all through the typing and the takes, so this one report comes from the
  // flush.
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.lastReport()["nodes"][0]["text"]["text"], "one two three four five");
  f.view->flushContent();
  EXPECT_EQ(f.reports.size(), 1u) << "a flush with nothing new reports nothing";
}

// The counts kept per node equal a full count of the plain text after every
// step of a seeded random session of keys: letters, spaces, Enter and
// Backspace at paragraph ends (blank paragraphs at both ends of the book),
// selections deleted across paragraphs, undo and redo.
TEST(BravaEditorWidgetTest, CountsKeptPerNodeMatchAFullCountThroughRandomEdits) {
  // Spaces at both ends of a paragraph, an empty paragraph and a no-break space are the places
  // where counting node by node could differ from counting the joined text.
  ViewFixture f(docJson(para("a", " Alpha beta ") + "," + para("b", "") + "," + para("c", "gamma\u00a0delta")),
                [](BravaEditorWidgetInputs& in) { in.onContentEdited = [] {}; });
  f.caret("a", 0);
  QWidget* keys = f.view->editorView();
  // The fixed seed makes each run press the same keys. The raw generator output is reduced with %
  // because the standard fixes that output, while the results of its distributions differ between
  // libraries.
  std::mt19937 random(185);
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Shift with Left or Up builds selections that the next letter, Enter, Backspace or Delete
  // replaces. Control with Home or End carries the caret to the ends of the book, so edits happen
  // there too. An entry listed once is as likely as any other.
  const std::vector<Key> steps = {
      {Qt::Key_A, Qt::NoModifier},         {Qt::Key_Space, Qt::NoModifier},
      {Qt::Key_Return, Qt::NoModifier},    {Qt::Key_Backspace, Qt::NoModifier},
      {Qt::Key_Delete, Qt::NoModifier},    {Qt::Key_Left, Qt::ShiftModifier},
      {Qt::Key_Up, Qt::ShiftModifier},     {Qt::Key_Right, Qt::NoModifier},
      {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End, Qt::ControlModifier},
      {Qt::Key_Z, Qt::ControlModifier},    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
      {Qt::Key_Tab, Qt::NoModifier},       {Qt::Key_B, Qt::NoModifier},
  };
  for (int i = 0; i < 400; ++i) {
    const Key& step = steps[random() % steps.size()];
    QTest::keyClick(keys, step.key, step.modifiers);
    SCOPED_TRACE(i);
    // Checked after each key and fatal on the first difference, since a wrong count would carry on
    // into the later steps. The trace gives the number of the step.
    ASSERT_EQ(f.view->contentCounts(), countPlainText(DocumentSerializer::documentToPlainText(f.view->document())));
  }
}

// Four ways of storing the same two blocks must open as the same nodes: Markdown-like plain text,
// an object without a version, an object with a "document" list, and a bare list of nodes.
TEST(BravaEditorWidgetTest, StoredShapesOpenAsTheirNodes) {
  const std::string nodes =
      R"([{"type":"header1","id":"h","text":"Title"},{"type":"paragraph","id":"b","text":"Body"}])";
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"plain text with a heading mark", "# Title\n\nBody"},
      {"nodes without version", R"({"nodes":)" + nodes + "}"},
      {"document list", R"({"document":)" + nodes + "}"},
      {"bare array", nodes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Not shown: reading the content into a document needs neither focus nor a layout.
    ViewFixture f(c.content, {}, false);
    ASSERT_EQ(f.view->document().nodeCount(), 2);
    const auto first = std::dynamic_pointer_cast<const ParagraphNode>(f.view->document().getNodeAt(0));
    const auto second = std::dynamic_pointer_cast<const ParagraphNode>(f.view->document().getNodeAt(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(blockTypeOf(*first), "header1");
    EXPECT_EQ(first->text().plainText(), "Title");
    EXPECT_EQ(blockTypeOf(*second), "paragraph");
    EXPECT_EQ(second->text().plainText(), "Body");
    // Opening is no edit, even when the stored shape is one the view itself would write
    // differently.
    EXPECT_TRUE(f.reports.empty());
  }
}

TEST(BravaEditorWidgetTest, EditsWithoutCaretMovesReportAtOnceAndOwnContentRebuildsNothing) {
  const std::string content =
      docJson(para("p", "Intro") + R"(,{"type":"quest","id":"q","fields":{"name":"Map"},"isCollapsed":false},)" +
              R"({"type":"stat_block","id":"s","fields":{"name":"Wolf"},"isCollapsed":false})");
  ViewFixture f(content);
  // The caret is placed before the reports are counted, so the numbers below hold what the two
  // collapse edits add and nothing from the move.
  f.caret("p", 2);
  const auto before = f.reports.size();
  f.view->handleBlockNodeToggleCollapse("q");
  ASSERT_EQ(f.reports.size(), before + 1);
  EXPECT_EQ(f.lastReport()["nodes"][1]["isCollapsed"], true);
  // The same kind of change, this time sent as a request straight to the editor. Only isCollapsed
  // is named in the changes, so the block's fields stay as they are.
  f.view->editor().execute(
      std::make_shared<ReplaceStatBlockNodeRequest>(QStringLiteral("s"), StatBlockNode::Changes{.isCollapsed = true}));
  ASSERT_EQ(f.reports.size(), before + 2);
  EXPECT_EQ(f.lastReport()["nodes"][2]["isCollapsed"], true);
  // A footnote has no collapse toggle; a missing node does nothing.
  f.view->handleBlockNodeToggleCollapse("p");
  // The calls use the id of a plain paragraph and an id that no node has; neither adds a report.
  f.view->handleBlockNodeToggleCollapse("missing");
  EXPECT_EQ(f.reports.size(), before + 2);

  // The owner hands the report back: same document, caret and history.
  const int generation = f.view->editorGeneration();
  BravaEditorWidgetInputs back = f.inputs;
  // The newest report equals the current document, so handing it back must leave the generation,
  // the selection and the undo history alone.
  back.content = f.reports.back();
  f.view->setInputs(back);
  EXPECT_EQ(f.view->editorGeneration(), generation);
  EXPECT_TRUE(f.view->composer().selection().has_value());
  EXPECT_FALSE(f.view->editor().history().empty());

  // Other content: a new document, no caret, no undo.
  BravaEditorWidgetInputs other = f.inputs;
  other.content = docJson(para("x", "Elsewhere"));
  f.view->setInputs(other);
  // Content the view did not write itself counts as another document. The generation goes up by
  // one, and the selection and history of the old document go with it.
  EXPECT_EQ(f.view->editorGeneration(), generation + 1);
  EXPECT_EQ(f.text("x")->text().plainText(), "Elsewhere");
  EXPECT_FALSE(f.view->composer().selection().has_value());
  EXPECT_TRUE(f.view->editor().history().empty());
}

// Each case opens its own document and works on it through the view's public operations. The
// shared rule for marks is that the first character of the selection decides whether a toggle sets
// or removes the mark over the whole range.
TEST(BravaEditorWidgetTest, FormattingOperations) {
  const std::string bold = R"({"type":"bold"})";
  const std::string link = R"({"type":"link","url":"https://a.example"})";
  const std::string note = R"({"type":"annotation","colorKey":"yellow","annotationGroupId":"g1"})";
  // `run` gets the fixture after its reports were cleared, so a report count inside a case starts
  // at zero.
  struct Case {
    const char* name;
    std::string content;
    std::function<void(ViewFixture&)> run;
  };
  const Case cases[] = {
      {"bold on a range starting bold removes it; one undo restores",
       docJson(para("p", "Hello world", span(0, 4, bold))),
       [](ViewFixture& f) {
         // Kept for the comparison after undo. That comparison is by value, because undo need not
         // put back the same node object.
         const NodePtr original = f.view->document().getNodeById("p");
         // Characters 0 to 7 are selected and 0 to 4 are bold. The first one is bold, so the
         // toggle removes the mark and the plain tail of the range stays plain.
         f.select("p", 0, "p", 8);
         f.view->toggleBold();
         for (int i = 0; i < 8; ++i)
           EXPECT_FALSE(f.text("p")->text().hasAttributionAt(i, NamedTextAttribution("bold")));
         EXPECT_EQ(f.reports.size(), 1u);
         f.view->undo();
         EXPECT_TRUE(*f.view->document().getNodeById("p") == *original);
       }},
      {"bold on a range starting plain makes it all bold", docJson(para("p", "Hello world", span(6, 10, bold))),
       [](ViewFixture& f) {
         // Characters 4 and 5 are plain, 6 and 7 bold. The range starts plain, so all four end up
         // bold.
         f.select("p", 4, "p", 8);
         f.view->toggleBold();
         for (int i = 4; i < 8; ++i) EXPECT_TRUE(f.text("p")->text().hasAttributionAt(i, NamedTextAttribution("bold")));
       }},
      {"bold at a collapsed caret changes only what is typed next", docJson(para("p", "Hello")),
       [](ViewFixture& f) {
         f.caret("p", 5);
         const NodePtr original = f.view->document().getNodeById("p");
         f.view->toggleBold();
         EXPECT_TRUE(f.reports.empty());
         // Compares the pointers, not the contents: the document must still hold the very same
         // node, so the toggle has not even replaced it with an equal one.
         EXPECT_EQ(f.view->document().getNodeById("p"), original);
         // The style waits in the composer's preferences for the next typed text, while the
         // formatting state goes on describing the text that is there.
         EXPECT_TRUE(f.view->composer().preferences().currentStyles().contains(NamedTextAttribution("bold")));
         EXPECT_FALSE(f.view->getFormattingState().isBold);
       }},
      {"annotating inside an annotation removes the range's annotations",
       docJson(para("p", "Hello world", span(0, 4, note))),
       [](ViewFixture& f) {
         // The annotation covers 0 to 4 and the range starts inside it at 2. So the toggle takes
         // annotations away from 2 to 7 and adds no red one; what lies before the range, at 0,
         // keeps its mark.
         f.select("p", 2, "p", 8);
         f.view->toggleAnnotation("red");
         const auto& t = f.text("p")->text();
         for (int i = 2; i < 8; ++i) {
           for (const auto& a : t.getAllAttributionsAt(i)) EXPECT_EQ(annotations::asAnnotation(*a), nullptr) << i;
         }
         EXPECT_FALSE(t.getAllAttributionsAt(0).isEmpty());
         EXPECT_EQ(f.reports.size(), 1u);
       }},
      {"annotating plain text adds one annotation", docJson(para("p", "Hello world")),
       [](ViewFixture& f) {
         f.select("p", 0, "p", 5);
         f.view->toggleAnnotation("green");
         // Index 2 lies inside the annotated range of 0 to 4. Exactly one attribution there means
         // that the new mark was not stacked or stored twice.
         const auto attributions = f.text("p")->text().getAllAttributionsAt(2);
         ASSERT_EQ(attributions.size(), 1);
         EXPECT_EQ(annotations::asAnnotation(*attributions.at(0))->colorKey(), "green");
       }},
      {"removeLink clears both occurrences", docJson(para("p", "ab cd ab", span(0, 1, link) + "," + span(6, 7, link))),
       [](ViewFixture& f) {
         // The caret stands in the first "ab", but the second, at 6 and 7, carries the same
         // address and loses its link as well.
         f.caret("p", 1);
         f.view->removeLink();
         for (int i = 0; i < 8; ++i) EXPECT_TRUE(f.text("p")->text().getAllAttributionsAt(i).isEmpty()) << i;
         EXPECT_EQ(f.reports.size(), 1u);
         // On plain text it still hands the content over.
         f.view->removeLink();
         EXPECT_EQ(f.reports.size(), 2u);
       }},
      {"insertLink across two paragraphs does nothing", docJson(para("a", "One") + "," + para("b", "Two")),
       [](ViewFixture& f) {
         // A selection that reaches into a second paragraph takes no link, in either paragraph,
         // and the call reports nothing.
         f.select("a", 1, "b", 2);
         f.view->insertLink("https://a.example");
         EXPECT_TRUE(f.reports.empty());
         EXPECT_TRUE(f.text("a")->text().getAllAttributionsAt(1).isEmpty());
         // The same call within one paragraph does set the link, which shows that the refusal
         // above came from the selection and not from the address.
         f.select("a", 0, "a", 3);
         f.view->insertLink("https://a.example");
         EXPECT_EQ(f.view->getFormattingState().linkUrl, "https://a.example");
       }},
      {"headings",
       docJson(R"({"type":"unorderedListItem","id":"l","text":"Item"},{"type":"header2","id":"h","text":"Two"})"),
       [](ViewFixture& f) {
         f.caret("l", 1);
         // A list item does not become a heading: it stays a list item, and no report is made.
         f.view->setHeading(2);
         EXPECT_TRUE(f.reports.empty());
         EXPECT_TRUE(std::dynamic_pointer_cast<const ListItemNode>(f.view->document().getNodeById("l")));
         f.caret("h", 1);
         // Level 0 means no heading and turns the block back into a paragraph.
         f.view->setHeading(0);
         EXPECT_EQ(blockTypeOf(*f.view->document().getNodeById("h")), "paragraph");
         EXPECT_EQ(f.lastReport()["nodes"][1]["type"], "paragraph");
       }},
      {"alignment", docJson(para("p", "Text", "", R"(,"extraMetadata":{"textAlign":"center"})")),
       [](ViewFixture& f) {
         f.caret("p", 1);
         EXPECT_EQ(f.view->getFormattingState().textAlign, "center");
         // Left is stored by leaving the key out. Code that reads the metadata must take a missing
         // textAlign as left.
         f.view->setTextAlignment("left");
         EXPECT_FALSE(f.view->document().getNodeById("p")->metadata().contains("textAlign"));
         f.view->setTextAlignment("center");
         EXPECT_EQ(*f.view->document().getNodeById("p")->metadata().find("textAlign")->asString(), "center");
       }},
      {"dual dialogue twice leaves false", docJson(para("p", "ANNA")),
       [](ViewFixture& f) {
         f.caret("p", 1);
         f.view->toggleDualDialogue();
         EXPECT_EQ(f.lastReport()["nodes"][0]["isDualDialogue"], true);
         f.view->toggleDualDialogue();
         // Unlike the alignment, this flag stays in the metadata after it is switched off and
         // holds false. So the entry must be found, it must hold a bool, and the bool must be
         // false.
         const MetadataValue* dual = f.view->document().getNodeById("p")->metadata().find("isDualDialogue");
         ASSERT_TRUE(dual && dual->asBool());
         EXPECT_FALSE(*dual->asBool());
         EXPECT_TRUE(f.lastReport().contains("version"));
       }},
      {"list toggles",
       docJson(R"({"type":"orderedListItem","id":"l","text":"Item"})" + std::string(",") + para("p", "Para")),
       [](ViewFixture& f) {
         // Names what a node is now. Whatever is not a list item is called a paragraph, and that
         // includes an id that no longer exists.
         auto typeOf = [&](const char* id) {
           const auto item = std::dynamic_pointer_cast<const ListItemNode>(f.view->document().getNodeById(id));
           return !item                                   ? QStringLiteral("paragraph")
                  : item->type() == ListItemType::ordered ? QStringLiteral("ordered")
                                                          : QStringLiteral("unordered");
         };
         f.caret("l", 1);
         // A bullet toggle on a numbered item changes its kind first; only the second toggle, on
         // what is then a bullet item, takes it out of the list.
         f.view->toggleBulletList();
         EXPECT_EQ(typeOf("l"), "unordered");
         f.view->toggleBulletList();
         EXPECT_EQ(typeOf("l"), "paragraph");
         f.caret("p", 1);
         f.view->toggleNumberedList();
         EXPECT_EQ(typeOf("p"), "ordered");
       }},
      {"preserve formatting and named style", docJson(para("p", "Text")),
       [](ViewFixture& f) {
         f.caret("p", 1);
         f.view->togglePreserveFormatting();
         EXPECT_TRUE(f.view->getFormattingState().preserveFormatting);
         // Switching off removes the key instead of storing false, as with left alignment.
         f.view->togglePreserveFormatting();
         EXPECT_FALSE(f.view->document().getNodeById("p")->metadata().contains("preserveFormatting"));
         // Applying std::nullopt below is how a named style is taken off again.
         f.view->applyNamedParagraphStyle(QStringLiteral("s1"));
         EXPECT_EQ(f.view->getFormattingState().namedStyleId, "s1");
         f.view->applyNamedParagraphStyle(std::nullopt);
         EXPECT_FALSE(f.view->getFormattingState().namedStyleId);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f(c.content);
    // Whatever opening the view may have reported is dropped here, so that the cases can compare
    // exact numbers.
    f.reports.clear();
    c.run(f);
  }
}

// Edits that insert, remove or replace components move what lies below them;
// the viewport then shows what a full repaint of the same state shows.
TEST(BravaEditorWidgetTest, StructuralEditsRepaintEverythingThatMoved) {
  // Four copies make a paragraph that wraps over several lines, so a block inserted or removed
  // above it shifts a good part of the page.
  const std::string lines = "Line one of a paragraph long enough to wrap over several lines in the column. ";
  const std::string longText = lines + lines + lines + lines;
  // The order matters to the cases: the blank n lies between two long paragraphs, c follows the
  // rule directly, and the two list items stand next to each other with a long paragraph after
  // them.
  const std::string content =
      docJson(para("a", longText) + "," + para("n", "") + "," + para("b", longText) + R"(,{"type":"hr","id":"r"},)" + para("c", longText) +
              R"(,{"type":"unorderedListItem","id":"l1","text":"First item"},)" +
              R"({"type":"unorderedListItem","id":"l2","text":"Second item"},)" + para("d", longText));
  struct Case {
    const char* name;
    std::function<void(ViewFixture&)> edit;
  };
  const std::vector<Case> cases = {
      {"a rule typed over a paragraph",
       [](ViewFixture& f) {
         f.caret(QStringLiteral("n"), 0);
         QTest::keyClicks(f.view->editorView(), QStringLiteral("--- "));
       }},
      {"a paste beside a rule",
       [](ViewFixture& f) {
         // Three lines go in at the start of c, right below the rule, so the paste has to push
         // text down from a block that holds none.
         QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree"));
         f.caret(QStringLiteral("c"), 0);
         QTest::keyClick(f.view->editorView(), Qt::Key_V, Qt::ControlModifier);
       }},
      {"Enter over a selection in a list",
       [](ViewFixture& f) {
         // The selection runs from inside the first item to inside the second, so Enter has to
         // take out text across two items before it breaks the line.
         f.select(QStringLiteral("l1"), 3, QStringLiteral("l2"), 4);
         QTest::keyClick(f.view->editorView(), Qt::Key_Return);
       }},
      {"a new paragraph typed after another",
       [](ViewFixture& f) {
         f.caret(QStringLiteral("a"), static_cast<int>(f.text(QStringLiteral("a"))->text().length()));
         QTest::keyClick(f.view->editorView(), Qt::Key_Return);
         QTest::keyClicks(f.view->editorView(), QStringLiteral("New words"));
         QTest::keyClick(f.view->editorView(), Qt::Key_Return);
       }},
      {"a paragraph removed by Backspace",
       [](ViewFixture& f) {
         // At the start of b the neighbour above is the blank n, so one paragraph goes and
         // everything below moves up.
         f.caret(QStringLiteral("b"), 0);
         QTest::keyClick(f.view->editorView(), Qt::Key_Backspace);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f(content);
    // The page has to match a full repaint before the edit too; otherwise a difference found
    // afterwards could not be laid to the edit.
    ASSERT_TRUE(paint_check::paintedAsAFullRepaint(*f.view->editorView()));
    c.edit(f);
    EXPECT_TRUE(paint_check::paintedAsAFullRepaint(*f.view->editorView()));
  }
}

// A drag step repaints what it changed: the lines the selection entered or
// left, and after a scroll by a line the strip the moved pixels expose. Each
// step then shows what a full repaint of the same state shows, over
// paragraphs, a block card and an image, and paints far less than the viewport.
TEST(BravaEditorWidgetTest, DragStepsPaintAsAFullRepaint) {
  // The long text gives the drag whole lines to cross and the document enough height to scroll.
  const std::string lines = "Words of a paragraph long enough to wrap over several lines in the column. ";
  const std::string longText = lines + lines + lines + lines;
  // The card stands after four long paragraphs and the image after three more, with four behind
  // it, so the pointer can be led onto and past both. Each group ends in a comma except the last
  // paragraph.
  std::string nodes;
  for (int i = 0; i < 4; ++i) nodes += para("a" + std::to_string(i), longText) + ",";
  nodes += R"({"type":"quest","id":"q","fields":{"name":"Map"},"isCollapsed":false},)";
  for (int i = 0; i < 3; ++i) nodes += para("b" + std::to_string(i), longText) + ",";
  nodes += R"({"type":"image","id":"img","imageUrl":""},)";
  for (int i = 0; i < 4; ++i) nodes += para("c" + std::to_string(i), longText) + (i < 3 ? "," : "");
  ViewFixture f(docJson(nodes));
  BravaEditor& editor = *f.view->editorView();
  DocumentScrollable& view = editor.view();
  QWidget* viewport = view.viewport();
  auto& layout = editor.layout();
  // The caret rectangle at the very start of the text. Its height is the unit in which the steps
  // below give their moves and scrolls.
  const QRectF first = *layout.getRectForPosition(DocumentPosition::text(QStringLiteral("a0"), 0));
  const double line = first.height();
  // What each step paints, as the union of its paint events' regions.
  struct PaintRecorder : QObject {
    // Regions add up over the paint events of one step; the loop empties them before the next. The
    // filter returns false so that the viewport still paints.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
      return false;
    }
  } recorder;
  viewport->installEventFilter(&recorder);
  // Delivers the event at once, without the event queue. `buttons` is the state after the event:
  // left held for the press and the moves, nothing for the release.
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, QPointF(viewport->mapToGlobal(at.toPoint())), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  const QPointF start = view.viewportPointFromDocument(QPointF(first.left() + 4, first.center().y()));
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  QPointF pointer = start;
  // Taken in document coordinates, which scrolling does not change, so the values stay good for
  // later steps.
  const auto cardTop = layout.componentBounds(QStringLiteral("q"))->top();
  const auto imageTop = layout.componentBounds(QStringLiteral("img"))->top();
  // One move of a drag that is already under way. The pointer keeps its place between steps, so
  // the moves add up.
  struct Step {
    const char* name;
    // The pointer's move and the view's scroll before it, in lines; or a
    // scroll that brings a component's top under the pointer.
    double pointerLines;
    double scrollLines;
    std::optional<double> bringUnderPointer;
    // Whether the step paints only a few lines (not the drag's start, nor a
    // jump), and whether the selection moves (not over the card, which
    // takes no selection of its own).
    bool few = true;
    bool moves = true;
  };
  // One line below the card's lower edge, which puts the pointer in the text that follows it.
  const double pastCard = cardTop + layout.componentBounds(QStringLiteral("q"))->height() + line;
  // The rows go down the page and depend on each other: each starts from the scroll, the pointer
  // and the selection the last one left. Rows that begin the drag or jump far are excused from the
  // small-paint check, and the scroll that stays over the card is excused from moving the
  // selection.
  const std::vector<Step> steps = {
      {"the drag's first step", 1, 0, std::nullopt, false},
      {"a line down", 1, 0, std::nullopt},
      {"a line down into the next paragraph", 4, 0, std::nullopt},
      {"a selection shrink", -1, 0, std::nullopt},
      {"a scroll step", 0, 1, std::nullopt},
      {"a scroll step that shrinks", -2, 1, std::nullopt},
      {"onto a block card", 0, 0, cardTop + 4, false},
      {"a scroll step over the card", 0, 1, std::nullopt, true, false},
      {"past the card", 0, 0, pastCard, false},
      {"onto an image", 0, 0, imageTop + 4, false},
      {"a scroll step past the image", 0, 1, std::nullopt},
      {"a scroll step back up", 0, -1, std::nullopt},
  };
  std::optional<DocumentSelection> before = f.view->editor().composer().selection();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Emptied here so that the area measured below holds this step's painting and not the full
    // repaint made by the last comparison.
    recorder.painted = QRegion();
    // Read before the scroll and the move, so the wait below ends when the view has run a pass
    // because of them.
    const int passes = view.passes();
    double scroll = step.scrollLines * line;
    // The distance from the document height now under the pointer to the one wanted there. If the
    // pointer is over 300 and the target is 900, the view scrolls by 600 and the pointer itself
    // stays still.
    if (step.bringUnderPointer) scroll = *step.bringUnderPointer - view.documentPointFromViewport(pointer).y();
    if (scroll != 0) editor.scroller().jumpTo(editor.scroller().offset() + scroll);
    // Moved after the scroll, so a step with both, such as one line down and the pointer two lines
    // up, ends with the selection one line shorter. The x stays 200 to the right of the start,
    // which keeps the selection's end inside the lines.
    pointer.ry() += step.pointerLines * line;
    pointer.setX(start.x() + 200);
    send(QEvent::MouseMove, pointer, Qt::LeftButton);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return view.passes() != passes; }));
    const std::optional<DocumentSelection> after = f.view->editor().composer().selection();
    ASSERT_TRUE(after);
    // Compared with the selection after the previous step, so a step that quietly did nothing
    // would fail even though its painting matched.
    if (step.moves) {
      EXPECT_NE(after, before);
    }
    before = after;
    // A step that only moves by a line paints a few lines, not the viewport
    // (the overlay bar's strip repaints with its thumb).
    if (step.few) {
      // The scrollbar lies over the viewport as its child, and its thumb moves on each scroll. Its
      // area is taken out before measuring, since it says nothing about the text.
      QRegion content = recorder.painted;
      for (QObject* child : viewport->children()) {
        if (auto* bar = dynamic_cast<OverlayScrollbar*>(child)) content -= bar->geometry();
      }
      // The rectangles of a QRegion do not overlap, so the plain sum is the painted area. For a
      // viewport of 800 by 600 the limit would be a quarter of 480000, which is 120000 pixels.
      int area = 0;
      for (const QRect& rect : content) area += rect.width() * rect.height();
      EXPECT_LT(area, viewport->width() * viewport->height() / 4);
    }
    EXPECT_TRUE(paint_check::paintedAsAFullRepaint(editor));
  }
  send(QEvent::MouseButtonRelease, pointer, Qt::NoButton);
  viewport->removeEventFilter(&recorder);
}

TEST(BravaEditorWidgetTest, CaretLineEstimateAndSentence) {
  const std::string long150(150, 'a');
  ViewFixture f(docJson(para("a", long150) + "," + para("b", "One. Two three")),
                [](BravaEditorWidgetInputs& in) { in.fontSize = 16; });
  std::vector<CursorLineInfo> lines;
  // The listener is added through setInputs after the view is open, so `lines` holds nothing from
  // the opening itself.
  BravaEditorWidgetInputs in = f.inputs;
  in.onCursorLineChanged = [&](const CursorLineInfo& info) { lines.push_back(info); };
  f.view->setInputs(in);
  // Offset 8 is the space after "Two", which puts the caret in the second sentence of "One. Two
  // three".
  f.caret("b", 8);
  ASSERT_FALSE(lines.empty());
  const CursorLineInfo& info = lines.back();
  // 2.6 times the font size of 16 set above. The further expectations are multiples of this
  // height: they are an estimate from character counts, not measured from the layout.
  EXPECT_DOUBLE_EQ(info.lineHeight, 41.6);
  EXPECT_EQ(info.nodeIndex, 1);
  // 68 characters a line: the 150-character paragraph is 3 lines above.
  EXPECT_DOUBLE_EQ(*info.paragraphTop, 3 * 41.6);
  // "One. Two three" is 14 characters and fits one line of 68.
  EXPECT_DOUBLE_EQ(*info.paragraphHeight, 41.6);
  // The sentence runs from offset 5 to the end: 9 characters, one line.
  EXPECT_DOUBLE_EQ(*info.sentenceTop, 5.0 / 68 * 41.6 + 3 * 41.6);
  // Heights are whole lines, while the top just checked keeps its fraction: 5/68 of a line is
  // about 3.06, which on top of the 124.8 above gives about 127.86.
  EXPECT_DOUBLE_EQ(*info.sentenceHeight, 41.6);
}

// The heading reported is the nearest one above the caret, with the title level left out: under a
// header1 the answer is none.
TEST(BravaEditorWidgetTest, ActiveHeading) {
  const std::string content = docJson(R"({"type":"header1","id":"h1","text":"Book"},)" + para("a", "Text") +
                                      R"(,{"type":"header2","id":"h2","text":"  Chapter  "},)" + para("b", "Body") +
                                      R"(,{"type":"header2","id":"h3","text":""},)" + para("c", "More"));
  std::vector<std::optional<QString>> headings;
  ViewFixture f(content, [&](BravaEditorWidgetInputs& in) {
    in.onActiveHeadingChanged = [&](const std::optional<QString>& h) { headings.push_back(h); };
  });
  f.caret("a", 1);
  // The callback is called even when there is no heading to name, with an empty optional.
  ASSERT_FALSE(headings.empty());
  EXPECT_EQ(headings.back(), std::nullopt);
  f.caret("b", 1);
  // The stored heading has spaces on both sides; the reported one is trimmed.
  EXPECT_EQ(headings.back(), "Chapter");
  f.caret("c", 1);
  // A heading without text still counts and gets this name, so the caret is not taken to be in the
  // chapter before.
  EXPECT_EQ(headings.back(), "Untitled");
  const auto count = headings.size();
  f.caret("c", 2);
  EXPECT_EQ(headings.size(), count);  // unchanged: not reported again
}

// Typing keeps the heading found above the caret; an edit of any other node
// (the heading renamed, a heading put in between, the caret's own paragraph
// made a heading and back) is followed at the caret's next move.
TEST(BravaEditorWidgetTest, ActiveHeadingFollowsEditsAroundTheCaret) {
  const std::string content = docJson(R"({"type":"header2","id":"h2","text":"Chapter"},)" + para("a", "Text") + "," +
                                      para("b", "Body"));
  std::vector<std::optional<QString>> headings;
  ViewFixture f(content, [&](BravaEditorWidgetInputs& in) {
    in.onActiveHeadingChanged = [&](const std::optional<QString>& h) { headings.push_back(h); };
  });
  // Builds the attribution under which a paragraph stores its block type, in the form the requests
  // and metadata below take.
  const auto named = [](const char* name) { return NamedTextAttribution::make(QString::fromLatin1(name)); };
  f.caret("b", 4);
  ASSERT_FALSE(headings.empty());
  EXPECT_EQ(headings.back(), "Chapter");
  const auto count = headings.size();
  for (int i = 0; i < 3; ++i) QTest::keyClick(f.view->editorView(), Qt::Key_S);
  ASSERT_EQ(f.text("b")->text().plainText(), "Bodysss");
  EXPECT_EQ(headings.size(), count) << "letters typed under the same heading report nothing";

  struct Case {
    const char* what;
    std::function<void()> edit;
    std::optional<QString> heading;
  };
  // The rows build on one another in one document. The new heading goes in at index 2, between a
  // and b; when b is made a heading it counts as its own, and when it is a paragraph again the
  // nearest one above is the inserted "Scene", not the chapter.
  const Case cases[] = {
      {"the heading above renamed",
       [&] {
         // The replacement has the same id and block type but other text, so recognising the
         // heading by its id would keep the old name.
         f.view->editor().execute(std::make_shared<ReplaceNodeRequest>(
             "h2", ParagraphNode::make("h2", SpannedText(QStringLiteral("Chapter One")), 0,
                                       {{"blockType", named("header2")}})));
       },
       QStringLiteral("Chapter One")},
      {"a heading put in between",
       [&] {
         auto scene = ParagraphNode::make("h3", SpannedText(QStringLiteral("Scene")), 0, {{"blockType", named("header3")}});
         f.view->editor().execute(std::make_shared<InsertNodeAtIndexRequest>(2, scene));
       },
       QStringLiteral("Scene")},
      {"the caret's paragraph made a heading",
       [&] { f.view->editor().execute(std::make_shared<ChangeParagraphBlockTypeRequest>("b", named("header2"))); },
       QStringLiteral("Bodysss")},
      {"and a paragraph again",
       [&] { f.view->editor().execute(std::make_shared<ChangeParagraphBlockTypeRequest>("b", nullptr)); },
       QStringLiteral("Scene")},
  };
  // Goes up with each case, so that setting the caret is a real move every time; the heading is
  // looked up again on a move.
  int offset = 1;
  for (const Case& c : cases) {
    c.edit();
    f.caret("b", offset++);
    EXPECT_EQ(headings.back(), c.heading) << c.what;
  }
}

TEST(BravaEditorWidgetTest, EntityReferencesActOnlyOnPointerPresses) {
  const std::string ref = R"({"type":"entity_ref","entityType":"character","entityId":"kara"})";
  ViewFixture f(docJson(para("p", "Meet Kara today", span(5, 8, ref))));
  // Finds the character in the layout, turns its document point into a viewport point and clicks
  // there, so the press takes the same way as one from a mouse. The ASSERT leaves only this
  // lambda, not the test.
  auto click = [&](int offset, Qt::KeyboardModifiers modifiers) {
    const auto rect = f.view->documentLayout()->getRectForPosition(DocumentPosition::text("p", offset));
    ASSERT_TRUE(rect);
    auto& scroll = f.view->editorView()->view();
    const QPointF point = scroll.viewportPointFromDocument(rect->center());
    QTest::mouseClick(scroll.viewport(), Qt::LeftButton, modifiers, point.toPoint());
  };
  // A press with Control activates the reference and a plain one reports it as clicked; each goes
  // to its own callback and not to the other's as well.
  click(7, Qt::ControlModifier);
  EXPECT_EQ(f.activated, std::vector<QString>{"kara"});
  EXPECT_TRUE(f.clicked.empty());
  click(6, Qt::NoModifier);
  EXPECT_EQ(f.clicked, std::vector<QString>{"kara"});
  // Keys never act: a word jump past the reference, arrows onto it.
  f.activated.clear();
  f.clicked.clear();
  // Offset 4 is the space before "Kara", which spans 5 to 8. The word jumps have to pass over the
  // name, and the single steps after them walk into it.
  f.caret("p", 4);
  QTest::keyClick(f.view->editorView(), Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(f.view->editorView(), Qt::Key_Right, Qt::ControlModifier);
  f.caret("p", 5);
  QTest::keyClick(f.view->editorView(), Qt::Key_Right);
  QTest::keyClick(f.view->editorView(), Qt::Key_Right);
  EXPECT_TRUE(f.activated.empty());
  EXPECT_TRUE(f.clicked.empty());
  // From inside the reference the view finds its whole text, though the caret marks just one place
  // in it. Removing it takes the mark off and needs no selection either.
  f.caret("p", 7);
  EXPECT_EQ(f.view->getEntityRefDisplayText(), "Kara");
  f.view->removeEntityRef();
  EXPECT_TRUE(f.text("p")->text().getAllAttributionsAt(6).isEmpty());
}

TEST(BravaEditorWidgetTest, ReadOnlyViewOpensReferencesOnAPlainClickAndTakesNoTyping) {
  const std::string ref = R"({"type":"entity_ref","entityType":"location","entityId":"harbour"})";
  // The fixture must not show this one itself, because its wait asks for an editor view and a
  // read-only view has none.
  ViewFixture f(
      docJson(para("p", "At the harbour now", span(7, 13, ref))),
      [](BravaEditorWidgetInputs& in) { in.readOnly = true; }, false);
  f.view->show();
  // Waits for the layout instead of for editor focus; the points to click are read from it.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->documentLayout() != nullptr; }));
  ASSERT_EQ(f.view->editorView(), nullptr);
  const auto rect = f.view->documentLayout()->getRectForPosition(DocumentPosition::text("p", 9));
  ASSERT_TRUE(rect);
  auto* shown = f.view->findChild<BravaReader*>();
  ASSERT_TRUE(shown);
  ASSERT_EQ(f.view->findChild<BravaEditor*>(), nullptr);
  auto& scroll = shown->view();
  // Asks the layout and the scroll position again on each call, so the points stay right whatever
  // the clicks before have changed.
  auto at = [&](int offset) {
    const auto r = f.view->documentLayout()->getRectForPosition(DocumentPosition::text("p", offset));
    return scroll.viewportPointFromDocument(r->center()).toPoint();
  };
  // In the editor a plain click lands in onEntityRefClicked; in the reader it activates the
  // reference, without a modifier, and leaves no selection behind.
  QTest::mouseClick(scroll.viewport(), Qt::LeftButton, Qt::NoModifier, at(9));
  EXPECT_EQ(f.activated, std::vector<QString>{"harbour"});
  EXPECT_FALSE(f.view->composer().selection());
  // Elsewhere the reader's own clicks: a double click selects the word, a
  // plain click clears it and places no caret.
  // Two clicks 60 ms apart (closer ones are one press to the reader).
  QTest::mouseClick(scroll.viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
  QTest::qWait(60);
  QTest::mouseClick(scroll.viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
  // Waits for a selection that is not collapsed, as a bare caret would not show that the word was
  // taken.
  EXPECT_TRUE(tellwick::testing::waitUntil(
      [&] { return f.view->composer().selection() && !f.view->composer().selection()->isCollapsed(); }));
  // Long enough for the next click to count as a new single click instead of a further one in the
  // double click.
  QTest::qWait(600);
  QTest::mouseClick(scroll.viewport(), Qt::LeftButton, Qt::NoModifier, at(4));
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !f.view->composer().selection(); }));
  // Still the one activation from the first click: clicks on plain words open nothing.
  EXPECT_EQ(f.activated, std::vector<QString>{"harbour"});
  QTest::keyClicks(shown, "xyz");
  EXPECT_EQ(f.text("p")->text().plainText(), "At the harbour now");
  EXPECT_TRUE(f.reports.empty());
}

TEST(BravaEditorWidgetTest, BothViewsTakeTheScrollbarLookOfTheThemesPlatform) {
  for (const bool readOnly : {false, true}) {
    for (const TargetPlatform platform : {TargetPlatform::iOS, TargetPlatform::linuxOS}) {
      SCOPED_TRACE(readOnly ? "reader" : "editor");
      auto theme = std::make_shared<ThemeData>();
      theme->platform = platform;
      // The view is not shown, so the look has to be in place as soon as the widget is built with
      // its theme.
      ViewFixture f(docJson(para("p", "Hello")), [&](BravaEditorWidgetInputs& in) {
        in.readOnly = readOnly;
        in.theme = theme;
      }, false);
      // The reader is found as a child widget, since editorView() is null in a read-only view.
      DocumentScrollable* scroll = readOnly ? &f.view->findChild<BravaReader*>()->view() : &f.view->editorView()->view();
      EXPECT_EQ(scroll->overlayScrollbar()->look(),
                platform == TargetPlatform::iOS ? ScrollbarLook::ios : ScrollbarLook::desktop);
    }
  }
}

TEST(BravaEditorWidgetTest, LinksOpenOnAControlPressAndOnlySafeSchemesWithoutAQuestion) {
  // The widget's openLink is replaced by a recorder, so the test starts no browser.
  std::vector<QUrl> opened;
  const std::string link = R"({"type":"link","url":"https://a.example/page"})";
  ViewFixture f(docJson(para("p", "See the page here", span(8, 11, link))),
                [&](BravaEditorWidgetInputs& in) { in.openLink = [&](const QUrl& url) { opened.push_back(url); }; });
  // Offset 10 lies inside "page", which the link covers from 8 to 11.
  auto press = [&](Qt::KeyboardModifiers modifiers) {
    const auto rect = f.view->documentLayout()->getRectForPosition(DocumentPosition::text("p", 10));
    ASSERT_TRUE(rect);
    auto& scroll = f.view->editorView()->view();
    QTest::mouseClick(scroll.viewport(), Qt::LeftButton, modifiers,
                      scroll.viewportPointFromDocument(rect->center()).toPoint());
  };
  press(Qt::NoModifier);
  EXPECT_TRUE(opened.empty());
  press(Qt::ControlModifier);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://a.example/page"));

  // Web and mail addresses open directly; a local file, a script and the app's own scheme do not.
  // Capitals in the scheme make no difference, as QUrl stores schemes in lower case.
  const struct {
    const char* url;
    bool direct;
  } cases[] = {{"http://a.example", true},    {"HTTPS://a.example", true},    {"mailto:kara@a.example", true},
               {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"tellwick://open", false}};
  for (const auto& c : cases) EXPECT_EQ(linkOpensWithoutAsking(QUrl(c.url)), c.direct) << c.url;
}

TEST(BravaEditorWidgetTest, TypewriterSoundsFollowContentChanges) {
  // Collects the sounds that would be started, in order, so the test can compare them without an
  // audio device.
  auto output = std::make_shared<editing::testing::RecordingOutput>();
  // Installed before the view exists, because the widget sets up the shared service from its
  // inputs when it is built.
  editing::TypewriterSoundService::install(
      std::make_unique<editing::TypewriterSoundService>(output, editing::SoundAssetReader()));
  auto& sounds = editing::TypewriterSoundService::instance();
  // The volume is set above its range on purpose: 1.5 must arrive at the service as 1.0.
  ViewFixture f(docJson(para("p", "Hello")), [](BravaEditorWidgetInputs& in) {
    in.typewriterSoundProfile = TypewriterSoundProfile::soft;
    in.typewriterSoundVolume = 1.5;
  });
  // Loading finishes later, through the event loop. One set means that the chosen profile was
  // loaded and not all of them.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return sounds.isSetUp() && sounds.setsLoaded() == 1; }));
  EXPECT_EQ(sounds.currentProfile(), TypewriterSoundProfile::soft);
  EXPECT_DOUBLE_EQ(sounds.volume(), 1.0);
  // The service got an empty asset reader, so what it plays is expected to equal the synthesised
  // sounds of the profile.
  const editing::ProfileSounds soft = editing::synthesiseProfile(TypewriterSoundProfile::soft);
  f.caret("p", 5);
  QTest::keyClicks(f.view->editorView(), "a");
  // One start for one letter; placing the caret just before has added none.
  ASSERT_EQ(output->starts.size(), 1u);
  EXPECT_EQ(output->starts[0].wav, soft.key);
  // Enter: the return and the bell, no key click.
  QTest::keyClick(f.view->editorView(), Qt::Key_Return);
  ASSERT_EQ(output->starts.size(), 3u);
  EXPECT_EQ(output->starts[1].wav, soft.carriageReturn);
  EXPECT_EQ(output->starts[2].wav, soft.bell);
  // A caret move alone is silent; deleting is a key sound.
  QTest::keyClick(f.view->editorView(), Qt::Key_Left);
  EXPECT_EQ(output->starts.size(), 3u);
  QTest::keyClick(f.view->editorView(), Qt::Key_Backspace);
  ASSERT_EQ(output->starts.size(), 4u);
  EXPECT_EQ(output->starts[3].wav, soft.key);
  // Takes the recording service down again, so that no later test plays into this output. `sounds`
  // refers to it and must not be used after this.
  editing::TypewriterSoundService::install(nullptr);
}

TEST(BravaEditorWidgetTest, TypewriterModeKeepsTheCaretLineAtAThird) {
  // Enough lines that the last one lies far below the first screen.
  std::string nodes;
  for (int i = 0; i < 120; ++i) nodes += (i ? "," : "") + para("p" + std::to_string(i), "Line " + std::to_string(i));
  ViewFixture f(docJson(nodes), [](BravaEditorWidgetInputs& in) { in.typewriterModeEnabled = true; });
  f.caret("p119", 8);
  QTest::keyClicks(f.view->editorView(), "x");
  ScrollController& scroll = f.view->scrollController();
  ASSERT_TRUE(scroll.hasPosition());
  // Distance from the top of the viewport to the caret's line. Without a rectangle it gives -1,
  // which cannot come near a third of the height and so keeps the wait going.
  auto caretFromTop = [&] {
    const auto rect = f.view->documentLayout()->getRectForPosition(f.view->composer().selection()->extent());
    return rect ? rect->top() - scroll.offset() : -1.0;
  };
  // With a viewport 600 high the line belongs at 198, give or take 4. The offset must also be
  // above 0, so a page that never scrolled does not pass.
  EXPECT_TRUE(tellwick::testing::waitUntil([&] {
    return scroll.offset() > 0 && std::abs(caretFromTop() - 0.33 * scroll.viewportDimension()) < 4;
  })) << caretFromTop()
      << " of " << scroll.viewportDimension();
}

TEST(BravaEditorWidgetTest, SceneNumbersStandInTheLeftMargin) {
  const std::string heading = R"(,"exportBlockType":"sceneHeading")";
  const std::string action = R"(,"exportBlockType":"action")";
  const std::string content =
      docJson(para("s1", "INT. HOUSE - DAY", "", heading) + "," + para("a1", "Rain on the windows.", "", action) + "," +
              para("s2", "EXT. ROAD - NIGHT", "", heading));
  // Shared by the test and the layer: updating it here is what changes the numbers the layer
  // draws.
  auto data = std::make_shared<SceneNumberGutterData>();
  ViewFixture f(content, [&](BravaEditorWidgetInputs& in) {
    in.layoutType = exporting::WritingLayoutType::screenplay;
    in.extraLayers = {std::make_shared<SceneNumberGutterEditorLayer>(data, GutterBrightness::light)};
  });
  // Dark pixels in the band left of each heading's first line.
  auto inkBesideHeadings = [&] {
    // Repaints first, so that the grabbed image shows the data as it was just updated.
    f.view->editorView()->view().viewport()->repaint();
    const QImage image = f.view->editorView()->view().viewport()->grab().toImage();
    std::vector<int> counts;
    for (const char* id : {"s1", "s2"}) {
      const auto rect = f.view->documentLayout()->getRectForPosition(DocumentPosition::text(id, 0));
      // A list with a single -1 matches neither the expected size of 2 nor {0, 0}, so a missing
      // layout cannot pass for a blank margin.
      if (!rect) return std::vector<int>{-1};
      const QPointF topLeft = f.view->editorView()->view().viewportPointFromDocument(rect->topLeft());
      int ink = 0;
      // The band runs from 48 to 4 pixels left of the text and is cut off at the viewport's edge.
      // For a heading at x = 100 it covers the columns 52 to 95; the last few pixels before the
      // text are left out so that its letters do not count.
      for (int x = std::max(0, int(topLeft.x()) - 48); x < int(topLeft.x()) - 4; ++x) {
        for (int y = int(topLeft.y()); y < int(topLeft.y() + rect->height()); ++y) {
          if (image.pixelColor(x, y).lightness() < 160) ++ink;
        }
      }
      counts.push_back(ink);
    }
    return counts;
  };
  // The entries come from the document itself, and the last argument says whether the numbers
  // show. The second update differs in that flag alone, so it must be the reason why the ink goes.
  data->update(editing::SceneNavigatorService::extractScreenplayEntries(f.view->document()), true);
  const auto on = inkBesideHeadings();
  ASSERT_EQ(on.size(), 2u);
  EXPECT_GT(on[0], 0);
  EXPECT_GT(on[1], 0);
  data->update(editing::SceneNavigatorService::extractScreenplayEntries(f.view->document()), false);
  EXPECT_EQ(inkBesideHeadings(), (std::vector<int>{0, 0}));
}

// `colour` drawn at `alpha` over `page`.
QColor viewTestBlend(const QColor& colour, double alpha, const QColor& page) {
  // Mixes each channel on its own: 0 at half strength over 255 gives 127.5, rounded to 128. The
  // result is opaque, like the pixels of a grabbed image.
  auto mix = [&](int c, int p) { return qRound(c * alpha + p * (1 - alpha)); };
  return QColor(mix(colour.red(), page.red()), mix(colour.green(), page.green()), mix(colour.blue(), page.blue()));
}

// A difference of up to 6 per channel still counts as the same colour, which leaves room for
// rounding when colours are blended. Alpha is not compared.
bool viewTestNear(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

TEST(BravaEditorWidgetTest, TextBackgroundsAndTheDualCueUnderlineAreDrawn) {
  const std::string ref = R"({"type":"entity_ref","entityType":"character","entityId":"kara"})";
  const std::string note = R"({"type":"annotation","colorKey":"green","annotationGroupId":"g1"})";
  const std::string cue = R"(,"exportBlockType":"characterName","isDualDialogue":true)";
  const std::string content = docJson(para("r", "Meet Kara today", span(5, 8, ref)) + "," +
                                      para("n", "Note this well", span(5, 8, note)) + "," + para("c", "KARA", "", cue));
  // Runs with the entity highlight on and off. Only the reference's background may depend on it;
  // the annotation and the cue underline are expected in both runs.
  for (const bool highlight : {true, false}) {
    SCOPED_TRACE(highlight ? "highlighting on" : "highlighting off");
    // Fixed colours, so that the blends expected below do not move with the default theme.
    auto themed = std::make_shared<ThemeData>();
    themed->colorScheme.primary = QColor(0xFF1E4FC2);
    themed->colorScheme.primaryContainer = QColor(0xFFB8C8F0);
    themed->colorScheme.onSurface = QColor(0xFF202020);
    const ThemeData& theme = *themed;
    ViewFixture f(content, [&](BravaEditorWidgetInputs& in) {
      in.entityHighlightEnabled = highlight;
      in.theme = themed;
    });
    auto& scroll = f.view->editorView()->view();
    scroll.viewport()->repaint();
    const QImage image = scroll.viewport()->grab().toImage();
    // The box from the caret place at `start` to the one at `end`, which must lie on one line. The
    // character at `end` is outside: 5 to 8 covers the first three letters of "Kara". A lambda
    // that returns a value cannot use ASSERT, so a failed lookup is recorded and gives an empty
    // box.
    auto rangeRect = [&](const char* id, int start, int end) {
      const auto a = f.view->documentLayout()->getRectForPosition(DocumentPosition::text(id, start));
      const auto b = f.view->documentLayout()->getRectForPosition(DocumentPosition::text(id, end));
      EXPECT_TRUE(a && b);
      if (!a || !b) return QRect();
      return QRectF(scroll.viewportPointFromDocument(a->topLeft()), scroll.viewportPointFromDocument(b->bottomLeft()))
          .toAlignedRect();
    };
    // Taken from the picture, in the margin right of the text, so the expected blends rest on the
    // page as it was really painted.
    const QColor page = image.pixelColor(image.width() - 60, rangeRect("r", 0, 1).center().y());
    // The share of the range's box in `colour`: a background covers most of it.
    auto share = [&](const QRect& box, const QColor& colour) {
      int hits = 0;
      for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) hits += viewTestNear(image.pixelColor(x, y), colour);
      }
      // At least 1 in the divisor: an empty box then gives a share of 0 instead of a division by
      // zero.
      return double(hits) / std::max(1, box.width() * box.height());
    };
    const QColor refBackground = entityRefHighlightBackground(std::nullopt, theme);
    const double refShare = share(rangeRect("r", 5, 8), viewTestBlend(refBackground, refBackground.alphaF(), page));
    if (highlight) {
      // The letters and their smoothed edges cover part of the box, so a third is asked for and
      // not the whole.
      EXPECT_GT(refShare, 0.3);
    } else {
      EXPECT_EQ(refShare, 0);
    }
    const QColor noteBackground = annotationHighlightColor(QStringLiteral("green"));
    EXPECT_GT(share(rangeRect("n", 5, 8), viewTestBlend(noteBackground, noteBackground.alphaF(), page)), 0.3);
    // The words before the annotation hold none of its colour, which also shows that the colour
    // can be told apart from the bare page.
    EXPECT_EQ(share(rangeRect("n", 0, 4), viewTestBlend(noteBackground, noteBackground.alphaF(), page)), 0);

    // The cue's underline: the primary colour at half strength, in dashes.
    const QColor stroke = viewTestBlend(theme.colorScheme.primary, 0.5, page);
    // Four pixels are added below, because the underline may lie under the caret box of the line.
    const QRect cueBox = rangeRect("c", 0, 4).adjusted(0, 0, 0, 4);
    // The exact height of the underline is not assumed: the row with the most stroke-coloured
    // pixels is taken for it, and it must fill more than a quarter of the width.
    int bestRow = -1;
    int bestCount = 0;
    for (int y = cueBox.top(); y <= cueBox.bottom(); ++y) {
      int count = 0;
      for (int x = cueBox.left(); x <= cueBox.right(); ++x) count += viewTestNear(image.pixelColor(x, y), stroke);
      if (count > bestCount) bestCount = count, bestRow = y;
    }
    ASSERT_GT(bestCount, cueBox.width() / 4);
    // Counts the places where the stroke stops along that row. The pixels on, on, off, on, off
    // give 2. An unbroken line would show no gap between its ends, so at least 2 means dashes. Two
    // pixels are left out at each side.
    int gaps = 0;
    bool on = false;
    for (int x = cueBox.left() + 2; x < cueBox.right() - 2; ++x) {
      const bool hit = viewTestNear(image.pixelColor(x, bestRow), stroke);
      if (on && !hit) ++gaps;
      on = hit;
    }
    EXPECT_GE(gaps, 2);
  }
}

// A change of parent, as when the view moves into another window, must not rebuild the document.
TEST(BravaEditorWidgetTest, MovingTheViewToAnotherParentKeepsDocumentCaretAndHistory) {
  ViewFixture f(docJson(para("p", "Hello")));
  f.caret("p", 5);
  QTest::keyClicks(f.view->editorView(), "!");
  QWidget focusMode;
  focusMode.resize(800, 600);
  f.view->setParent(&focusMode);
  focusMode.show();
  // QWidget::setParent hides the widget it moves, so the test waits until the view is visible in
  // its new parent.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->isVisible(); }));
  EXPECT_EQ(f.text("p")->text().plainText(), "Hello!");
  // "Hello!" has 6 characters, so the caret is still behind the typed mark.
  EXPECT_EQ(f.view->getCursorCharacterOffset(), 6);
  f.view->undo();
  EXPECT_EQ(f.text("p")->text().plainText(), "Hello");
  // Takes the view back out. A parent deletes its children, and `focusMode` goes before the
  // fixture, so the view would otherwise be deleted there and once more by its unique_ptr.
  f.view->setParent(nullptr);
}

// A key or a press of the view whose action hands the view another document
// or another look: the view's call ends against the view and editor it began
// with, the new ones show, take the keys, and the old ones go afterwards.
TEST(BravaEditorWidgetTest, AnEventThatReplacesItsOwnViewEndsAgainstTheOldOne) {
  const std::string ref = R"({"type":"entity_ref","entityType":"character","entityId":"kara"})";
  const std::string first = docJson(para("p", "Meet Kara today", span(5, 8, ref)));
  const std::string second = docJson(para("q", "Another chapter"));
  enum class Trigger { key, press };
  const struct {
    const char* name;
    Trigger trigger;
    bool newDocument;
  } cases[] = {
      {"a key opens another document", Trigger::key, true},
      {"a key brings another look", Trigger::key, false},
      {"a press opens another document", Trigger::press, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are declared before the fixture, because the callbacks in its inputs refer to them.
    // They get their values once the view exists, and before any event is sent.
    BravaEditorWidget* widget = nullptr;
    std::function<void()> replace;
    ViewFixture f(first, [&](BravaEditorWidgetInputs& in) {
      // Acts on the press of F5 alone: its release and other keys go on to the actions that
      // follow. Without the check of the kind, letting the key go could replace the view a second
      // time.
      in.appKeyActions.push_back([&](const BravaEditorContext&, const EditorKeyEvent& event) {
        if (event.key != Qt::Key_F5 || event.kind != KeyEventKind::down) return ExecutionInstruction::continueExecution;
        replace();
        return ExecutionInstruction::haltExecution;
      });
      in.onEntityRefClicked = [&](const EntityRefAttribution&) { replace(); };
    });
    widget = f.view.get();
    replace = [&] {
      // Starts from the fixture's inputs, so the new view keeps the same key action and callbacks
      // and differs in one thing.
      BravaEditorWidgetInputs next = f.inputs;
      if (c.newDocument) {
        next.content = second;
      } else {
        // Another primary colour brings a new editor view but keeps the document, as the unchanged
        // text further down shows.
        auto look = std::make_shared<ThemeData>();
        look->colorScheme.primary = QColor(Qt::darkGreen);
        next.theme = look;
      }
      widget->setInputs(next);
    };
    // A QPointer turns null when its object is deleted, so the test can see both that the old view
    // outlives the event and that it goes afterwards.
    QPointer<BravaEditor> old = f.view->editorView();
    if (c.trigger == Trigger::key) {
      // keyClick sends the release to the same widget as the press. The old editor has to last
      // through both, although the press has already put another in its place.
      QTest::keyClick(old, Qt::Key_F5);
    } else {
      const auto rect = f.view->documentLayout()->getRectForPosition(DocumentPosition::text("p", 6));
      ASSERT_TRUE(rect);
      auto& scroll = old->view();
      // The click goes to the old view's viewport, and the reference's callback replaces the view
      // while that click is still being handled.
      QTest::mouseClick(scroll.viewport(), Qt::LeftButton, {}, scroll.viewportPointFromDocument(rect->center()).toPoint());
    }
    ASSERT_TRUE(f.view->editorView());
    EXPECT_NE(f.view->editorView(), old.data());
    // Objects given to deleteLater() go when their DeferredDelete event is delivered. The test
    // delivers those events itself, so the next check does not depend on when an event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the old view outlived its event";
    EXPECT_EQ(f.view->getPlainText(), c.newDocument ? "Another chapter" : "Meet Kara today");
    // The call that was running during the replacement must not leave the current editor marked as
    // busy.
    EXPECT_FALSE(f.view->editor().isInCall());
    f.view->requestFocus();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->editorView()->hasFocus(); }));
    const QString id = c.newDocument ? QStringLiteral("q") : QStringLiteral("p");
    // The node id depends on which document is open now. Typing at its start shows that the new
    // view is connected to its document and not just visible.
    f.caret(id, 0);
    QTest::keyClicks(f.view->editorView(), "X");
    EXPECT_TRUE(f.view->getPlainText().startsWith(QLatin1Char('X')));
  }
}

// Reading settings with bionic reading at `mode` (off: the settings on, bionic off).
settings::DyslexiaSettings bionicReading(settings::BionicReadingMode mode) {
  settings::DyslexiaSettings s;
  s.enabled = true;
  s.bionicReading = mode;
  return s;
}

enum class ShownView { editor, reader, bionicReadOnly, bionicPreview };

// Tells the views apart by their type. If none of the bionic or reader types fits, it must be the
// editor; another widget or none records a failure but still returns, so the caller's comparison
// runs too.
ShownView shownViewOf(const BravaEditorWidget& view) {
  QWidget* shown = view.shownView();
  if (dynamic_cast<editing::BionicPreviewOverlay*>(shown)) return ShownView::bionicPreview;
  if (dynamic_cast<editing::BionicReadOnlyView*>(shown)) return ShownView::bionicReadOnly;
  if (dynamic_cast<BravaReader*>(shown)) return ShownView::reader;
  EXPECT_TRUE(dynamic_cast<BravaEditor*>(shown));
  return ShownView::editor;
}

TEST(BravaEditorWidgetTest, BionicReadingShowsItsViewsOnlyWhereItApplies) {
  using settings::BionicReadingMode;
  struct Case {
    const char* name;
    bool readOnly;
    std::optional<settings::DyslexiaSettings> reading;
    bool preview;
    ShownView shown;
  };
  // Carries the strongest mode but is switched off as a whole, to show that the mode alone is not
  // enough.
  settings::DyslexiaSettings disabled = bionicReading(BionicReadingMode::strong);
  disabled.enabled = false;
  // The rules in the table: bionic reading needs settings that are present, enabled and not set to
  // off. Then a read-only view shows it in place of the reader, while an editable one keeps the
  // editor unless the preview is asked for. The preview wins in a read-only view too, and asking
  // for it without bionic reading changes nothing.
  const std::vector<Case> cases = {
      {"read-only with bionic reading", true, bionicReading(BionicReadingMode::normal), false,
       ShownView::bionicReadOnly},
      {"read-only, bionic mode off", true, bionicReading(BionicReadingMode::off), false, ShownView::reader},
      {"read-only, reading settings disabled", true, disabled, false, ShownView::reader},
      {"read-only, no reading settings", true, std::nullopt, false, ShownView::reader},
      {"editable ignores bionic reading", false, bionicReading(BionicReadingMode::strong), false, ShownView::editor},
      {"the preview asked for, with bionic reading", false, bionicReading(BionicReadingMode::subtle), true,
       ShownView::bionicPreview},
      {"the preview in a read-only view too", true, bionicReading(BionicReadingMode::normal), true,
       ShownView::bionicPreview},
      {"the preview asked for, bionic reading off", false, bionicReading(BionicReadingMode::off), true,
       ShownView::editor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f(docJson(para("a", "Reading aloud") + "," + para("b", "Second line")), [&](BravaEditorWidgetInputs& in) {
      in.readOnly = c.readOnly;
      in.dyslexiaSettings = c.reading;
      in.showBionicPreview = c.preview;
    }, false);
    EXPECT_EQ(shownViewOf(*f.view), c.shown);
    const bool bionic = c.shown == ShownView::bionicReadOnly || c.shown == ShownView::bionicPreview;
    // A bionic view has no layout to place a caret in; the document stays the widget's.
    EXPECT_EQ(f.view->documentLayout() == nullptr, bionic);
    if (c.shown == ShownView::bionicReadOnly) {
      auto* shown = static_cast<editing::BionicReadOnlyView*>(f.view->shownView());
      // One entry per paragraph, in document order, each known by the id of its node.
      EXPECT_EQ(shown->entryCount(), 2);
      EXPECT_EQ(shown->entryNodeId(1), "b");
    }
  }

  // A tinted page: the bionic column lies on the tint, as the reader does.
  settings::DyslexiaSettings tinted = bionicReading(settings::BionicReadingMode::normal);
  tinted.tintedBackground = settings::TintedBackground::lightBlue;
  ViewFixture f(docJson(para("a", "Reading aloud")), [&](BravaEditorWidgetInputs& in) {
    in.readOnly = true;
    in.dyslexiaSettings = tinted;
  }, false);
  QWidget* column = static_cast<editing::BionicReadOnlyView*>(f.view->shownView())->widget();
  // Looks the colour up in the palette instead of a painted image, since this view is never shown.
  EXPECT_EQ(column->palette().color(column->backgroundRole()),
            QColor::fromRgba(*settings::tintColor(tinted.tintedBackground)));
}

TEST(BravaEditorWidgetTest, BionicViewsComeAndGoWithTheSettingsAndKeepTheDocument) {
  ViewFixture f(docJson(para("p", "Hello")));
  f.caret("p", 5);
  // The typed mark gives the document something to lose: a changed text and a step to undo.
  QTest::keyClicks(f.view->editorView(), "!");
  const int generation = f.view->editorGeneration();
  int closed = 0;
  // Starts from the inputs the view has now, not from the fixture's first ones, so the changes of
  // successive calls add up. The close callback is set anew on each call.
  auto adjust = [&](auto change) {
    BravaEditorWidgetInputs in = f.view->inputs();
    change(in);
    in.onBionicPreviewClosed = [&] { ++closed; };
    f.view->setInputs(std::move(in));
  };
  adjust([](BravaEditorWidgetInputs& in) {
    in.dyslexiaSettings = bionicReading(settings::BionicReadingMode::normal);
    in.showBionicPreview = true;
  });
  ASSERT_EQ(shownViewOf(*f.view), ShownView::bionicPreview);
  auto* preview = static_cast<editing::BionicPreviewOverlay*>(f.view->shownView());
  // Watches the overlay, which the plain pointer cannot do once the view has deleted it.
  QPointer<QWidget> previewAlive(preview);
  EXPECT_EQ(preview->content()->entryCount(), 1);
  static_cast<QAbstractButton*>(preview->closeButton())->click();
  EXPECT_EQ(closed, 1);
  // The owner clears the flag from inside the close; the editor comes back.
  adjust([](BravaEditorWidgetInputs& in) { in.showBionicPreview = false; });
  EXPECT_EQ(shownViewOf(*f.view), ShownView::editor);
  // The preview is gone as soon as setInputs returns; nothing here ran the event loop in between.
  // `preview` must not be used from here on.
  EXPECT_TRUE(previewAlive.isNull());
  // The bionic settings from the first change still stand, so making the view read-only is enough
  // to bring up the bionic reading view.
  adjust([](BravaEditorWidgetInputs& in) { in.readOnly = true; });
  EXPECT_EQ(shownViewOf(*f.view), ShownView::bionicReadOnly);
  adjust([](BravaEditorWidgetInputs& in) { in.dyslexiaSettings = bionicReading(settings::BionicReadingMode::off); });
  EXPECT_EQ(shownViewOf(*f.view), ShownView::reader);
  adjust([](BravaEditorWidgetInputs& in) { in.readOnly = false; });
  ASSERT_EQ(shownViewOf(*f.view), ShownView::editor);
  // Nothing of this rebuilt the document: its text and history are there.
  EXPECT_EQ(f.view->editorGeneration(), generation);
  EXPECT_EQ(f.text("p")->text().plainText(), "Hello!");
  f.view->undo();
  EXPECT_EQ(f.text("p")->text().plainText(), "Hello");
}

// Without a view, questions get an empty answer (0, null or no value) and commands simply return.
TEST(BravaEditorWidgetTest, ControllerWithoutAViewDoesNothing) {
  EditorController controller;
  EXPECT_EQ(controller.getCursorCharacterOffset(), 0);
  EXPECT_EQ(controller.document(), nullptr);
  EXPECT_FALSE(controller.getPlainText());
  EXPECT_FALSE(controller.getEntityRefDisplayText());
  controller.toggleBold();
  controller.setHeading(2);
  controller.undo();
  {
    // The inner block ends the view's life while the controller goes on, which is what the check
    // after it needs.
    ViewFixture f(docJson(para("a", "One") + "," + para("b", "Two")), {}, false);
    controller.attach(f.view.get());
    f.caret("b", 2);
    // Counted over the whole text: 3 for "One", 1 for the break between the paragraphs and 2 into
    // "Two" make 6.
    EXPECT_EQ(controller.getCursorCharacterOffset(), 6);
    EXPECT_EQ(controller.getPlainText(), f.view->getPlainText());
  }
  // The view is gone; the controller's handle follows it.
  EXPECT_EQ(controller.editor(), nullptr);
}

// Answers any point with the position in `at`, so a test can say which node a tap lands on without
// building or measuring views. No component is ever registered.
class TapLayout final : public DocumentLayout {
 public:
  std::optional<DocumentPosition> at;
  std::optional<DocumentPosition> getDocumentPositionNearestToOffset(const QPointF&) const override { return at; }

 protected:
  Registered registeredComponent(const QString&) const override { return {}; }
};

TEST(CardDoubleTapTest, EachCardKindOpensItsOwnEditor) {
  auto read = DocumentSerializer::fromJsonFlexible(std::string_view(
      docJson(R"({"type":"npc_dialogue","id":"d","dialogueText":"Hi"},{"type":"stat_block","id":"s","fields":{}},)"
              R"({"type":"document_separator","id":"sep","sourceDocumentId":"x","documentTitle":"X"},)" +
              para("p", "Text"))));
  ASSERT_TRUE(read);
  const auto& document = *read.value();
  TapLayout layout;
  // A dialogue card opens the editor for block nodes and a stat block its own. A document
  // separator and a plain paragraph give no target, so a double tap there is left to others.
  const struct {
    const char* id;
    std::optional<CardTapKind> kind;
  } cases[] = {
      {"d", CardTapKind::blockNode}, {"s", CardTapKind::statBlock}, {"sep", std::nullopt}, {"p", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The start of the node, whatever its kind; a card has no text offset to name. The point
    // passed below has no effect, since the stub does not look at it.
    layout.at = DocumentPosition(c.id, document.getNodeById(c.id)->beginningPosition());
    const auto target = cardDoubleTapTarget(document, layout, QPointF(1, 1));
    EXPECT_EQ(target.has_value(), c.kind.has_value());
    if (target && c.kind) {
      EXPECT_EQ(target->kind, *c.kind);
    }
  }
  // A tap that meets no node must give no target either.
  layout.at.reset();
  EXPECT_FALSE(cardDoubleTapTarget(document, layout, QPointF(1, 1)));
}


// Each node as the store writes it, without its id.
std::vector<std::string> storedWithoutIds(const std::vector<NodePtr>& nodes) {
  std::vector<std::string> out;
  for (const NodePtr& node : nodes) {
    Json json = parseJson(std::string_view(DocumentSerializer::nodeToJson(*node))).value();
    // A pasted node gets an id of its own, so with the ids left in no copy could equal its source.
    // What remains covers the type, the text, the marks and the fields.
    json.erase("id");
    out.push_back(json.dump());
  }
  return out;
}

// `count` nodes beginning at `from`. A range that runs past the end gives an empty list, so a
// paste that lost nodes fails the comparison instead of reading beyond the vector.
std::vector<NodePtr> nodesOf(const MutableDocument& document, std::size_t from, std::size_t count) {
  const std::vector<NodePtr>& all = document.nodes();
  if (from + count > all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(BravaEditorWidgetTest, CopyAndPasteKeepEveryMarkAndBlock) {
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  Json every = parseJson(file.readAll().toStdString()).value();
  // Where a paste inside the same document lands.
  every["nodes"].push_back(parseJson(para("end", "")).value());
  // The fixture's nodes followed by the blank paragraph "end"; the copies take all but that last
  // one.
  const std::string content = every.dump();
  const auto ctrl = [](QWidget* keys, Qt::Key key) { QTest::keyClick(keys, key, Qt::ControlModifier); };
  // Selects from the start of the first node to the end of the one before the last `keptAtEnd`.
  // With 10 nodes and 1 kept, that is index 8. It uses the nodes' own begin and end positions,
  // because the outer nodes need not hold text. `keptAtEnd` must be smaller than the number of
  // nodes.
  const auto selectAllBut = [](ViewFixture& f, std::size_t keptAtEnd) {
    const std::vector<NodePtr>& nodes = f.view->document().nodes();
    const NodePtr& last = nodes[nodes.size() - 1 - keptAtEnd];
    f.view->editor().execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection(DocumentPosition(nodes.front()->id(), nodes.front()->beginningPosition()),
                          DocumentPosition(last->id(), last->endPosition())),
        SelectionChangeType::expandSelection, QStringLiteral("test")));
  };
  ViewFixture source(content, {}, true);
  const std::size_t copied = source.view->document().nodeCount() - 1;
  // Taken before the first paste, which changes this same document.
  const std::vector<std::string> expected = storedWithoutIds(nodesOf(source.view->document(), 0, copied));

  struct Case {
    const char* name;
    std::function<void()> copy;
    bool sameDocument;
  };
  // Lives outside the cases, so the reader that was copied from still exists when its content is
  // pasted.
  std::unique_ptr<ViewFixture> reader;
  const std::vector<Case> cases = {
      {"inside one document",
       [&] {
         selectAllBut(source, 1);
         ctrl(source.view->editorView(), Qt::Key_C);
       },
       true},
      {"across documents",
       [&] {
         selectAllBut(source, 1);
         ctrl(source.view->editorView(), Qt::Key_C);
       },
       false},
      {"from the reader",
       [&] {
         reader = std::make_unique<ViewFixture>(content, [](BravaEditorWidgetInputs& in) { in.readOnly = true; }, false);
         reader->view->show();
         ASSERT_TRUE(tellwick::testing::waitUntil([&] { return reader->view->documentLayout() != nullptr; }));
         selectAllBut(*reader, 1);
         ctrl(reader->view->findChild<BravaReader*>(), Qt::Key_C);
       },
       false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so text found afterwards was put there by this copy and not by the
    // one before.
    QGuiApplication::clipboard()->clear();
    c.copy();
    ASSERT_FALSE(QGuiApplication::clipboard()->text().isEmpty()) << c.name;
    std::unique_ptr<ViewFixture> other;
    ViewFixture* target = &source;
    if (c.sameDocument) {
      source.caret("end", 0);
    } else {
      other = std::make_unique<ViewFixture>(docJson(para("empty", "")));
      target = other.get();
      target->caret("empty", 0);
    }
    ctrl(target->view->editorView(), Qt::Key_V);
    // Fatal, because the newest report is read next and an empty vector has none.
    ASSERT_FALSE(target->reports.empty()) << c.name;
    // What was stored, read back by the store's own reader.
    auto stored = DocumentSerializer::fromJsonFlexible(std::string_view(target->reports.back()));
    ASSERT_TRUE(stored) << c.name;
    // In the same document the copies follow the originals, so they begin at index `copied`; in a
    // new one they begin at 0. By the second case the source already holds the pasted copies too,
    // and comparing just the first `copied` nodes keeps the test right for that.
    const std::size_t at = c.sameDocument ? copied : 0;
    EXPECT_EQ(storedWithoutIds(nodesOf(*stored.value(), at, copied)), expected) << c.name;
    if (c.sameDocument) {
      // Each copy stands under an id of its own.
      std::set<QString> ids;
      for (const NodePtr& node : stored.value()->nodes()) ids.insert(node->id());
      // A set drops repeats, so its size equals the node count exactly when no id occurs twice.
      EXPECT_EQ(ids.size(), stored.value()->nodeCount()) << c.name;
    }
  }

  // Words from inside one paragraph keep their marks and take the kind of
  // the node they are pasted into.
  ViewFixture words(docJson(para("p", "Hello world", span(0, 4, R"({"type":"bold"})") + "," + span(6, 10, R"({"type":"italic"})")) +
                            R"(,{"type":"header2","id":"h","text":"Title: "})"));
  // Offsets 3 to 8 of "Hello world" are "lo wo": the end of the bold word, a plain space and the
  // start of the italic one.
  words.select("p", 3, "p", 8);
  ctrl(words.view->editorView(), Qt::Key_C);
  words.caret("h", 7);
  ctrl(words.view->editorView(), Qt::Key_V);
  const Json pasted = words.lastReport()["nodes"][1];
  EXPECT_EQ(pasted["type"], "header2");
  EXPECT_EQ(pasted["text"]["text"], "Title: lo wo");
  // The text moved from 3 to 7, so its marks shift by 4: bold from 3 and 4 to 7 and 8, italic from
  // 6 and 7 to 10 and 11. Both are cut to the part that was copied.
  EXPECT_EQ(pasted["text"]["spans"].dump(),
            R"([{"start":7,"end":8,"attribution":{"type":"bold"}},{"start":10,"end":11,"attribution":{"type":"italic"}}])");
}

TEST(BravaEditorWidgetTest, HtmlFromAnotherProgramPastesItsMarksWithoutItsStyles) {
  // `marks` lists type, first and last character, both inclusive. In "An old map here", "old" is 3
  // to 5 and "map" 7 to 9.
  struct Case {
    const char* name;
    QString html;
    QString plain;
    std::string text;
    std::vector<std::pair<std::string, std::pair<int, int>>> marks;
  };
  // The first case has a font, a colour and a size that must leave no mark. The second offers
  // plain text alone, and its asterisks must stay as characters.
  const std::vector<Case> cases = {
      {"italics and bold among styles",
       "<html><body><p style=\"font-family:Arial;color:#c00\">An <i>old</i> <b>map</b> <span "
       "style=\"font-size:30pt\">here</span></p></body></html>",
       "An old map here", "An old map here", {{"italic", {3, 5}}, {"bold", {7, 9}}}},
      {"no HTML: the plain text", QString(), "plain *words*", "plain *words*", {}},
  };
  for (const Case& c : cases) {
    ViewFixture f(docJson(para("p", "")));
    // Not deleted here: the clipboard takes ownership in setMimeData.
    auto* mime = new QMimeData;
    mime->setText(c.plain);
    // Set only when the case has HTML, so that the other one offers no HTML format at all.
    if (!c.html.isEmpty()) mime->setHtml(c.html);
    QGuiApplication::clipboard()->setMimeData(mime);
    f.caret("p", 0);
    QTest::keyClick(f.view->editorView(), Qt::Key_V, Qt::ControlModifier);
    const Json nodes = f.lastReport()["nodes"];
    ASSERT_EQ(nodes.size(), 1u) << c.name << nodes.dump();
    const Json& text = nodes[0]["text"];
    EXPECT_EQ(nodes[0]["type"], "paragraph") << c.name;
    // Stored text may be a bare string or an object with text and spans, so both are read. A bare
    // string has no marks, and the list below then stays empty.
    EXPECT_EQ(text.is_string() ? text.get<std::string>() : text["text"].get<std::string>(), c.text) << c.name;
    std::vector<std::pair<std::string, std::pair<int, int>>> marks;
    if (text.is_object()) {
      for (const Json& span : text["spans"]) {
        marks.push_back({span["attribution"]["type"].get<std::string>(), {span["start"].get<int>(), span["end"].get<int>()}});
      }
    }
    EXPECT_EQ(marks, c.marks) << c.name << " " << text.dump();
  }
}


// Where the press lands decides: within the text column the drag makes a new selection from the
// nearest place, even between or below the blocks. In the side margin it leaves the selection that
// was there.
TEST(BravaEditorWidgetTest, ADragSelectsFromWhereItStartsAndOneOutsideTheTextKeepsTheSelection) {
  ViewFixture f(docJson(para("p1", "First paragraph of words") + R"(,{"type":"hr","id":"hr"},)" +
                        para("p2", "Second paragraph") +
                        R"(,{"type":"callout_box","id":"box","calloutType":"warning","text":"Mind the gap"},)" +
                        para("p3", "Last line")));
  // The blocks' bounds come from the single-column layout's own componentBounds, so the base type
  // is not enough here.
  auto* layout = dynamic_cast<SingleColumnDocumentLayout*>(f.view->documentLayout());
  ASSERT_TRUE(layout);
  auto& scroll = f.view->editorView()->view();
  QWidget* viewport = scroll.viewport();
  const auto bounds = [&](const QString& id) { return *layout->componentBounds(id); };
  const auto onScreen = [&](const QPointF& document) { return scroll.viewportPointFromDocument(document).toPoint(); };
  const auto textAt = [&](const QString& id, int offset) {
    return onScreen(layout->getRectForPosition(DocumentPosition::text(id, offset))->center());
  };
  // Three moves, at a third, two thirds and the whole way: a drag of 60 pixels goes through 20, 40
  // and 60. The moves carry the held left button in the state and no button of their own.
  const auto drag = [&](const QPoint& from, const QPoint& to) {
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int k = 1; k <= 3; ++k) {
      const QPoint at = from + (to - from) * k / 3;
      QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
  };
  const QRectF p1 = bounds("p1");
  const QRectF rule = bounds("hr");
  const QRectF box = bounds("box");
  const QRectF last = bounds("p3");
  // Halfway between the bottom of the first paragraph and the top of the rule, where no block lies
  // under the pointer.
  const QPoint gap = onScreen(QPointF(p1.center().x(), (p1.bottom() + rule.top()) / 2));
  const QPoint below = onScreen(QPointF(last.center().x(), last.bottom() + 60));
  // The point below the text must still be inside the viewport, otherwise the case would press
  // outside the view.
  ASSERT_LT(below.y(), viewport->height());
  ASSERT_GT(p1.left(), 40) << "the page has a margin to start in";
  struct Case {
    const char* name;
    QPoint from;
    QPoint to;
    bool keeps;  // the selection before the drag stands
  };
  // The fourth case starts on empty page and the last one 30 pixels left of the column. That last
  // drag runs down past all the blocks, yet it must select nothing because of where it began.
  const std::vector<Case> cases = {
      {"in the text", textAt("p1", 2), textAt("p2", 5), false},
      {"between blocks", gap, gap + QPoint(60, 0), false},
      {"on a block", onScreen(box.center()), onScreen(box.center()) + QPoint(60, 0), false},
      {"below the last line", below, below + QPoint(60, 10), false},
      {"outside the column", onScreen(QPointF(p1.left() - 30, p1.center().y())),
       onScreen(QPointF(p1.left() - 30, last.center().y())), true},
  };
  const DocumentSelection before(DocumentPosition::text("p2", 0), DocumentPosition::text("p2", 3));
  for (const Case& c : cases) {
    // Set again for each case, so that "kept" and "changed" are both measured against the same
    // selection.
    f.select("p2", 0, "p2", 3);
    drag(c.from, c.to);
    const auto& selection = f.view->composer().selection();
    ASSERT_TRUE(selection) << c.name;
    if (c.keeps) {
      EXPECT_EQ(*selection, before) << c.name;
      continue;
    }
    EXPECT_NE(*selection, before) << c.name;
    // From the place nearest the start.
    const auto start = layout->getDocumentPositionNearestToOffset(scroll.documentPointFromViewport(c.from));
    ASSERT_TRUE(start) << c.name;
    // The base is the fixed end of a selection, so it tells where the drag began. The node is
    // compared and not the offset within it.
    EXPECT_EQ(selection->base().nodeId(), start->nodeId()) << c.name << " " << selection->toString().toStdString();
  }
}

}  // namespace
}  // namespace tellwick::editor

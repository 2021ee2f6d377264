// Find and replace on the editor screen: the find keys, the bar above the
// editor, the highlights' data, and a replace-all that autosave stores.

#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include "brava_editor/core/paragraph_node.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/controllers/find_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "features/find_replace/presentation/find_highlight_layer.h"
#include "features/find_replace/presentation/find_replace_bar.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// Builds one paragraph node in the stored JSON form that the screen loads. Nothing here checks the
// spans against the text, so a caller's offsets must fit it, counted from 0 with an inclusive end.
Json findParagraph(const std::string& id, const std::string& text, Json spans = Json::array()) {
  Json node{{"type", "paragraph"}, {"id", id}, {"text", Json{{"text", text}, {"spans", std::move(spans)}}}};
  node["customBlockType"] = "paragraph";
  return node;
}

// Each test gets a fresh database holding one document, d1, and a shown screen with that document
// open. The fake timers stand still until a test advances them, so no autosave falls due by itself
// and the moment of storing is the test's choice.
class EditorScreenFindTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    const std::string content = dumpJson(Json{{"version", 1}, {"nodes", paragraphs()}});
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Ch";
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    // One timers object goes to the pending saves, the bloc and the screen, so a single advance()
    // moves all three together.
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending, true));
    };
    services.timers = timers;
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    // Qt reports a focus widget only for the active window. Without this, focused() could stay
    // null and the focus checks below would fail whatever the screen did.
    QApplication::setActiveWindow(screen.get());
    settle();
    ASSERT_TRUE(screen->editorView());
  }
  // The screen goes first, because the bloc it was given works on db(), which the base class then
  // takes down.
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  // Virtual so that a derived fixture can bring its own chapter. SetUp makes the call, not a
  // constructor, so the override is already in place when it runs. The default text holds three
  // matches for "cat": two in p0, at offsets 4 and 19, and one in p1.
  virtual Json paragraphs() const {
    // "mat" is bold (inclusive end), after two matches in its paragraph.
    const Json bold = Json::array({Json{{"start", 23}, {"end", 25}, {"attribution", Json{{"type", "bold"}}}}});
    return Json::array({findParagraph("p0", "the cat sat by the cat mat", bold), findParagraph("p1", "a cat")});
  }
  // Runs the events already queued and those they queue in turn, for five rounds. Called outside a
  // running event loop, processEvents leaves deferred deletions waiting, so they are sent by hand;
  // otherwise a widget released with deleteLater would still exist when a test looks for it.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  bool focusInText() const {
    QWidget* f = focused();
    return f && screen->editorView()->isAncestorOf(f);
  }
  // Returns the widget that really holds the focus, since key clicks must go to that one and not
  // to the view around it. The check is an EXPECT because gtest's ASSERT macros work only in
  // functions that return void.
  QWidget* focusEditor() {
    screen->controller().requestFocus();
    settle();
    EXPECT_TRUE(focusInText());
    return focused();
  }
  // Reads the live document, not the stored one, so edits show here before any autosave. The cast
  // is unchecked: node 0 has to be a text node.
  QString firstParagraph() const {
    const auto& node = static_cast<const TextNode&>(*screen->editorView()->document().getNodeAt(0));
    return node.text().textWithPlaceholders();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PendingSaves> pending;
  std::unique_ptr<EditorScreen> screen;
};

TEST_F(EditorScreenFindTest, CtrlFOpensTheBarAndEscapeGivesTheKeysBackToTheText) {
  EXPECT_FALSE(screen->find().bar());
  QTest::keyClick(focusEditor(), Qt::Key_F, Qt::ControlModifier);
  settle();
  find_replace::FindReplaceBar* bar = screen->find().bar();
  ASSERT_TRUE(bar);
  // isHidden tells whether the row itself was hidden. A test for visibility would also depend on
  // its ancestors being shown.
  EXPECT_TRUE(bar->replaceRow()->isHidden());
  QWidget* container = bar->parentWidget();
  EXPECT_EQ(container->accessibleName(), QStringLiteral("Find and replace bar"));
  EXPECT_EQ(container->accessibleDescription(),
            QStringLiteral("Use search and replace controls. Press Escape to close and return to the editor."));
  ASSERT_EQ(focused(), bar->findField());
  QTest::keyClicks(focused(), "cat");
  QTest::keyClick(focused(), Qt::Key_Return);
  // Typing the query makes the first match active and Return steps to the second. The label counts
  // from 1, while activeMatchIndex below counts from 0, so "2 of 3" goes with index 1.
  EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("2 of 3"));
  // The highlight layer's data follows the state.
  EXPECT_EQ(screen->find().highlightData().matches().size(), 3);
  EXPECT_EQ(screen->find().highlightData().activeMatchIndex(), 1);
  // Ctrl+F in the bar's own field does nothing.
  QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
  // The key neither types a letter into the query nor clears it.
  EXPECT_EQ(bar->findField()->text(), QStringLiteral("cat"));

  QTest::keyClick(focused(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->find().bar());
  EXPECT_TRUE(screen->find().highlightData().matches().isEmpty());
  ASSERT_TRUE(focusInText());
  // The selection the find left is replaced by the typed letter.
  QTest::keyClicks(focused(), "X");
  settle();
  // The second "cat" was active when the bar closed, so it is the one the letter replaces; the
  // first stays as it was.
  EXPECT_EQ(firstParagraph(), QStringLiteral("the cat sat by the X mat"));

  // Opening again starts empty; Ctrl+H shows the replace row.
  QTest::keyClick(focused(), Qt::Key_H, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(screen->find().bar());
  EXPECT_TRUE(screen->find().bar()->findField()->text().isEmpty());
  EXPECT_FALSE(screen->find().bar()->replaceRow()->isHidden());
  // Escape in the replace field closes too.
  screen->find().bar()->replaceField()->setFocus();
  settle();
  QTest::keyClick(focused(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->find().bar());
  EXPECT_TRUE(focusInText());
}

// The line edit is a child of the screen, so key presses it doesn't use travel up to the screen,
// which has to ignore them. State and widget are both checked, as a find that was open without a
// bar would be wrong too.
TEST_F(EditorScreenFindTest, CtrlFWhileAnotherTextFieldHasTheFocusDoesNothing) {
  auto* other = new QLineEdit(screen.get());
  other->show();
  other->setFocus();
  settle();
  ASSERT_EQ(focused(), other);
  QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(other, Qt::Key_H, Qt::ControlModifier);
  settle();
  EXPECT_FALSE(screen->find().bloc().state().isOpen);
  EXPECT_FALSE(screen->find().bar());
}

// Follows a replace-all from the live text, through the autosave, to the content read back from
// the database. Both replacements in p0 lie before its bold word, so a span left at its old
// offsets would cover the wrong letters.
TEST_F(EditorScreenFindTest, ReplaceAllIsStoredByTheAutosaveWithSpansThatFitTheNewText) {
  QTest::keyClick(focusEditor(), Qt::Key_H, Qt::ControlModifier);
  settle();
  find_replace::FindReplaceBar* bar = screen->find().bar();
  ASSERT_TRUE(bar);
  // The query goes to whichever widget has the focus, so this also relies on Ctrl+H putting the
  // focus in the find field.
  QTest::keyClicks(focused(), "cat");
  bar->replaceField()->setFocus();
  QTest::keyClicks(bar->replaceField(), "tiger");
  QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(firstParagraph(), QStringLiteral("the tiger sat by the tiger mat"));
  // The row is written only once the fake clock passes the autosave delay; reading it before this
  // step would give the old text.
  timers->advance(editing::kEditorAutosaveMs);
  settle();
  const std::string stored = editing::storedDocumentContent(db(), "d1");
  auto document = DocumentSerializer::fromJsonFlexible(stored);
  ASSERT_TRUE(document.ok());
  const auto& p0 = dynamic_cast<const TextNode&>(*(*document)->getNodeAt(0));
  const auto& p1 = dynamic_cast<const TextNode&>(*(*document)->getNodeAt(1));
  EXPECT_EQ(p0.text().textWithPlaceholders(), QStringLiteral("the tiger sat by the tiger mat"));
  EXPECT_EQ(p1.text().textWithPlaceholders(), QStringLiteral("a tiger"));
  // The bold span still covers "mat" and nothing else.
  const auto bold = p0.text().getAttributionSpansInRange(
      [](const TextAttribution& a) { return a.id() == QStringLiteral("bold"); }, CharRange{0, p0.text().length() - 1});
  // "tiger" is two letters longer than "cat", and two replacements come before "mat", so the span
  // moves by 4: from 23..25 to 27..29, both ends inclusive. The size is asserted first because the
  // next lines index the result.
  ASSERT_EQ(bold.size(), 1u);
  EXPECT_EQ(bold[0].start, 27);
  EXPECT_EQ(bold[0].end, 29);
  // One undo puts every match back.
  screen->editorView()->editor().undo();
  EXPECT_EQ(firstParagraph(), QStringLiteral("the cat sat by the cat mat"));
}

// A chapter far taller than the view: a match at its start, one in its middle
// and one at its end, each beyond the others' screen.
class EditorScreenFindFarTest : public EditorScreenFindTest {
 protected:
  // Gives 163 nodes: "top" at 0, "middle" at 81 and "end" at 162, with 80 filler paragraphs in
  // each gap. The prefixes keep the filler ids unique, and the filler text contains neither "cat"
  // nor "far", so only the three named paragraphs can match.
  Json paragraphs() const override {
    Json nodes = Json::array({findParagraph("top", "the cat starts")});
    const auto filler = [&](const char* prefix) {
      for (int i = 0; i < 80; ++i) nodes.push_back(findParagraph(prefix + std::to_string(i), "a line of filler"));
    };
    filler("a");
    nodes.push_back(findParagraph("middle", "a far cat waits"));
    filler("b");
    nodes.push_back(findParagraph("end", "the last cat"));
    return nodes;
  }
  // Needs a selection to exist, as the optional is read unchecked. The same holds for
  // extentInView.
  QString extentNode() const { return screen->editorView()->composer().selection()->extent().nodeId(); }
  // Whether the selection's extent shows in the viewport once the scroll under way ends: at the
  // whole pixel the bar lands on, however far the scroll got when the question is asked.
  bool extentInView() const {
    BravaEditor* view = screen->editorView()->editorView();
    const std::optional<QRectF> rect = view->layout().getRectForPosition(screen->editorView()->composer().selection()->extent());
    if (!rect) return false;
    const ScrollPosition& position = screen->editorView()->scrollController().position();
    // The layout's rectangle is in document coordinates, so the scroll offset is taken off to get
    // a place in the viewport. With a top of 4000, a height of 20 and a destination of 3700.4, the
    // offset rounds to 3700 and the line spans 300 to 320, which fits a viewport 600 high. The
    // half pixel on either side absorbs fractional layout positions.
    const double top = rect->top() - std::round(position.destinationPixels());
    return top >= -0.5 && top + rect->height() <= view->view().viewport()->height() + 0.5;
  }
};

TEST_F(EditorScreenFindFarTest, EveryMatchFindSelectsIsScrolledIntoViewWithTheKeysLeftInTheBar) {
  QTest::keyClick(focusEditor(), Qt::Key_H, Qt::ControlModifier);
  settle();
  find_replace::FindReplaceBar* bar = screen->find().bar();
  ASSERT_TRUE(bar);
  // The replace row's opening run to its end: the view below keeps its height.
  for (QVariantAnimation* opening : bar->findChildren<QVariantAnimation*>()) opening->setCurrentTime(opening->duration());
  settle();
  QLineEdit* field = bar->findField();
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* count;
    const char* node;
    // A button press may take the keys; the keys themselves leave them in the find field.
    bool byKeys = true;
  };
  // The steps run in order on one bar, each starting from the match the step before it left
  // active, so moving or dropping one changes what the later ones must expect. Retyping the query
  // lands on the first "cat" in "top", not on the paragraph "far" had matched. Replacing the match
  // in "middle" leaves two, and the active one becomes the second of them, in "end".
  const std::vector<Step> steps = {
      {"typed query, first match below the fold", [&] { QTest::keyClicks(field, "far"); }, "1 of 1", "middle"},
      {"wider query keeps the active match", [&] { field->clear(); QTest::keyClicks(field, "cat"); }, "1 of 3", "top"},
      {"Enter", [&] { QTest::keyClick(field, Qt::Key_Return); }, "2 of 3", "middle"},
      {"F3", [&] { QTest::keyClick(field, Qt::Key_F3); }, "3 of 3", "end"},
      {"Enter wraps to the start", [&] { QTest::keyClick(field, Qt::Key_Return); }, "1 of 3", "top"},
      {"Shift+Enter wraps to the end", [&] { QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier); }, "3 of 3",
       "end"},
      {"Shift+F3", [&] { QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier); }, "2 of 3", "middle"},
      {"Previous button", [&] { QTest::mouseClick(bar->previousButton(), Qt::LeftButton); }, "1 of 3", "top", false},
      {"Next button", [&] { QTest::mouseClick(bar->nextButton(), Qt::LeftButton); }, "2 of 3", "middle", false},
      {"Replace moves on to the next match",
       [&] {
         QTest::keyClicks(bar->replaceField(), "dog");
         QTest::mouseClick(bar->replaceButton(), Qt::LeftButton);
       },
       "2 of 2", "end", false},
  };
  // The checks are EXPECTs, so one failing step doesn't hide the rest, and the trace names the
  // step that failed.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    settle();
    EXPECT_EQ(bar->countLabel()->text(), QString::fromLatin1(step.count));
    EXPECT_EQ(extentNode(), QString::fromLatin1(step.node));
    EXPECT_TRUE(extentInView());
    if (step.byKeys) EXPECT_EQ(focused(), field);
  }
}

}  // namespace
}  // namespace tellwick::editor

/*
 * Runs read-aloud inside a real editor screen, with a database, a fake speech engine and fake
 * timers. A test places the caret, triggers the "tts" menu action and then plays the engine's part
 * by finishing sentences or failing. The results are read from the engine's spoken list and from
 * the status, highlight and control bar of the read-aloud object. Events must be settled after
 * most steps before the outcome can be checked, and timed behaviour moves only when the fake
 * timers are advanced.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/presentation/highlight_fills.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/read_aloud/presentation/editor_read_aloud.h"
#include "core/utils/app_snack_bar.h"
#include "features/read_aloud/presentation/tts_controls.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/fake_tts_engine.h"

namespace tellwick::read_aloud {
namespace {

using editor::DocumentPosition;
using editor::DocumentSelection;

// A paragraph, an empty paragraph, a list item, then the paragraph the caret is put in.
const std::string kDocument =
    R"({"version":1,"nodes":[{"type":"paragraph","id":"p1","text":"First paragraph."},)"
    R"({"type":"paragraph","id":"p2","text":""},{"type":"unorderedListItem","id":"u1","text":"Item one."},)"
    R"({"type":"hr","id":"hr1"},{"type":"paragraph","id":"p3","text":"Third starts here. Then more."}]})";

class EditorReadAloudTest : public testing::DatabaseTest {
 protected:
  // The table must exist before the documents go in. "d1" is the document open() uses by default;
  // "d2" holds one empty paragraph, so it has nothing to speak.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    timers = std::make_shared<editing::FakeEditorTimers>();
    addDocument("d1", kDocument);
    addDocument("d2", R"({"version":1,"nodes":[{"type":"paragraph","id":"e1","text":""}]})");
  }
  // The screen goes first, because the bloc it creates works on the database that the base class
  // then tears down.
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  // ASSERT_TRUE returns from this helper alone: a failed insert is reported, but the calling test
  // carries on. The project id has to match the "p1" that open() passes to the screen.
  void addDocument(const std::string& id, const std::string& content) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = "Ch";
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Order matters: the read-aloud object and its layer go into the services before these are moved
  // into the screen, and attach comes after because it needs the finished screen. A second call
  // replaces the read-aloud object, so readAloud then refers to the new screen's one.
  void open(const QString& documentId = QStringLiteral("d1")) {
    editor::EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(
          db(), std::make_shared<InMemoryPreferenceStore>(), timers, nullptr, true));
    };
    services.timers = timers;
    // The service is handed over as a function that reads the fixture's member when called, which
    // lets a test swap in another service before opening.
    readAloud = std::make_shared<EditorReadAloud>(EditorReadAloud::Inputs{[this] { return service; }, timers, QColor(Qt::blue), {}});
    services.neighbours.readAloud = readAloud;
    services.readAloudLayer = readAloud->layerBuilder();
    screen = std::make_unique<editor::EditorScreen>("p1", documentId, std::nullopt, std::move(services));
    readAloud->attach(screen.get());
    screen->resize(1100, 700);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    settle();
  }
  // Runs several passes so that events posted while handling others are delivered too. It does not
  // advance the fake timers.
  static void settle() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
  }
  // Dereferences the editor view, so the document must already be loaded; open() settles for that
  // reason.
  editor::BravaEditorWidget& view() { return *screen->editorView(); }
  // Moves the caret with an editor request, the same route that edits take, and not by touching
  // the selection directly.
  void placeCaret(const QString& nodeId, int offset) {
    view().editor().execute(editor::EditRequests{std::make_shared<editor::ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(nodeId, offset)), editor::SelectionChangeType::placeCaret,
        QStringLiteral("test"))});
    settle();
  }
  // Does not settle after the insert; the events it causes are handled by the next call that does.
  void typeAt(const QString& nodeId, int offset, const QString& text) {
    placeCaret(nodeId, offset);
    view().editor().execute(editor::EditRequests{std::make_shared<editor::InsertTextRequest>(DocumentPosition::text(nodeId, offset), text)});
  }
  QStringList said() const { return engine->spoken; }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<FakeTtsEngine> engine = std::make_shared<FakeTtsEngine>();
  // Without timers here. The test for an engine that stops answering builds its own service with
  // the fake ones.
  std::shared_ptr<TtsService> service = std::make_shared<TtsService>(engine, nullptr);
  std::shared_ptr<EditorReadAloud> readAloud;
  std::unique_ptr<editor::EditorScreen> screen;
};

TEST_F(EditorReadAloudTest, ReadsFromTheCaretsParagraphAndHighlightsTheSentenceBeingSpoken) {
  open();
  ASSERT_TRUE(screen->editorView());
  // The start offset counts 16 characters and a newline for p1, then 9 and a newline for the list
  // item: 17 + 10 = 27. The empty paragraph and the rule add nothing, not even a newline.
  placeCaret(QStringLiteral("p3"), 0);
  screen->menu().handleMenuAction("tts");
  settle();
  // The text map: "First paragraph.\nItem one.\nThird starts here. Then more."
  EXPECT_EQ(readAloud->startOffset(), 27);
  ASSERT_EQ(said(), QStringList{"Third starts here."});
  ASSERT_TRUE(readAloud->controls());
  EXPECT_TRUE(readAloud->controls()->isVisible());
  EXPECT_EQ(readAloud->controls()->sentence(), QStringLiteral("Third starts here."));
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::playing);

  // Checks the range first, then that the painted fills match, box for box, the line boxes of a
  // selection over the same characters. Offsets count within the node, and the end is exclusive.
  const auto check = [&](int start, int end) {
    const std::vector<NodeTextRange> expected{{QStringLiteral("p3"), start, end}};
    ASSERT_EQ(readAloud->highlight().ranges(), expected);
    editor::DocumentLayout* layout = view().documentLayout();
    ASSERT_TRUE(layout);
    const auto fills = readAloudHighlightFills(readAloud->highlight().ranges(), view().document(), *layout, Qt::blue);
    const auto boxes = editor::selectionLineBoxes(*layout, QStringLiteral("p3"), start, end);
    ASSERT_FALSE(boxes.empty());
    ASSERT_EQ(fills.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(fills[i].box, boxes[i]);
  };
  check(0, 18);
  // Ending the first sentence starts the second. "Third starts here." covers 0 to 18, the space at
  // 18 is left out, and the 10 characters of "Then more." cover 19 to 29.
  engine->finishPiece();
  settle();
  EXPECT_EQ(said().last(), QStringLiteral("Then more."));
  check(19, 29);

  // Stop: the bar and the highlight go, and the editor has the focus again.
  auto* elsewhere = new QLineEdit(screen.get());
  elsewhere->setFocus();
  readAloud->controls()->stopButton()->click();
  settle();
  EXPECT_FALSE(readAloud->controls());
  EXPECT_TRUE(readAloud->highlight().ranges().empty());
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::idle);
  EXPECT_TRUE(view().isAncestorOf(QApplication::focusWidget()));
}

TEST_F(EditorReadAloudTest, ReadsWhatWasJustTypedAndStopsWhenAnotherDocumentOpens) {
  open();
  typeAt(QStringLiteral("p3"), 0, QStringLiteral("Fresh words. "));
  // No wait for the save: the live document is read.
  placeCaret(QStringLiteral("p3"), 0);
  screen->menu().handleMenuAction("tts");
  settle();
  ASSERT_FALSE(said().isEmpty());
  EXPECT_EQ(said().first(), QStringLiteral("Fresh words."));

  // Earlier calls are cleared so that a "stop" found below must come from the change of document.
  engine->calls.clear();
  screen->changeRoute(QStringLiteral("p1"), QStringLiteral("d2"), std::nullopt);
  settle();
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::idle);
  EXPECT_TRUE(engine->calls.contains(QStringLiteral("stop")));
  EXPECT_FALSE(readAloud->controls());
}

TEST_F(EditorReadAloudTest, KeepsTheSentenceInViewUnlessTheWriterScrolledAwayJustNow) {
  std::string nodes;
  // Each paragraph holds a single sentence, so one finished piece moves the reading on by one
  // node. The comma goes before every node but the first to keep the JSON valid.
  for (int i = 0; i < 80; ++i) {
    if (i) nodes += ",";
    nodes += R"({"type":"paragraph","id":"n)" + std::to_string(i) + R"(","text":"Sentence number )" +
             std::to_string(i) + R"( of a long chapter that fills the page."})";
  }
  addDocument("long", R"({"version":1,"nodes":[)" + nodes + "]}");
  open(QStringLiteral("long"));
  placeCaret(QStringLiteral("n0"), 0);
  screen->menu().handleMenuAction("tts");
  settle();
  editor::ScrollController& scroll = view().scrollController();
  ASSERT_TRUE(scroll.hasPosition());
  ASSERT_DOUBLE_EQ(scroll.offset(), 0);
  // Finishes sentences until the highlight reaches the wanted node. The guard of 200, well above
  // the 80 paragraphs, ends the loop if the highlight stops moving.
  const auto advanceTo = [&](const QString& nodeId) {
    for (int guard = 0; guard < 200 && readAloud->highlight().ranges().front().nodeId != nodeId; ++guard) {
      engine->finishPiece();
      settle();
    }
    ASSERT_EQ(readAloud->highlight().ranges().front().nodeId, nodeId);
  };
  // Far below the page: the view follows.
  advanceTo(QStringLiteral("n60"));
  const double followed = scroll.offset();
  EXPECT_GT(followed, 0);
  // The writer scrolls back to the top: for 5 s the page stays where they put it.
  scroll.jumpTo(0);
  settle();
  // Settling takes no fake time, so the hold is still 1 ms from its end while the reading goes
  // from n60 to n70, and the page stays at the top.
  timers->advance(kWriterScrollHoldMs - 1);
  advanceTo(QStringLiteral("n70"));
  EXPECT_DOUBLE_EQ(scroll.offset(), 0);
  // The last millisecond ends the hold, and the next sentence pulls the view along again. n71 lies
  // below n60, hence an offset greater than before.
  timers->advance(1);
  advanceTo(QStringLiteral("n71"));
  EXPECT_GT(scroll.offset(), followed);
}

TEST_F(EditorReadAloudTest, TellsTheWriterWhenThereIsNothingToReadOrNoEngine) {
  open(QStringLiteral("d2"));
  ASSERT_TRUE(screen->hooks().toggleReadAloud);
  screen->menu().handleMenuAction("tts");
  EXPECT_EQ(readAloud->lastMessage(), kNoTextToReadAloud);
  EXPECT_TRUE(said().isEmpty());

  // The first screen is destroyed before another is opened. This time the document has text but
  // the engine has no voices, so the message differs.
  screen.reset();
  engine->voiceList.clear();
  open();
  screen->menu().handleMenuAction("tts");
  EXPECT_EQ(readAloud->lastMessage(), kNoSpeechEngine);
  EXPECT_TRUE(said().isEmpty());
  EXPECT_FALSE(readAloud->controls());
}

TEST_F(EditorReadAloudTest, TheBarsKeysAndTheEnginesFailure) {
  open();
  placeCaret(QStringLiteral("p1"), 0);
  screen->menu().handleMenuAction("tts");
  settle();
  TtsControls* bar = readAloud->controls();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->playPauseButton()->toolTip(), QStringLiteral("Pause"));
  // Space is sent to the button and then to the slider: it toggles pause from either, and does not
  // act as the slider's own key.
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(bar->playPauseButton(), &space);
  settle();
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::paused);
  EXPECT_EQ(bar->playPauseButton()->toolTip(), QStringLiteral("Resume"));
  QApplication::sendEvent(bar->rateSlider(), &space);
  settle();
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::playing);

  // A failure ends the playback and clears the highlight, but the bar is still used below; it
  // takes Escape to close it.
  engine->failWith(QStringLiteral("device gone"));
  settle();
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::idle);
  EXPECT_EQ(readAloud->lastMessage(), kTtsEngineErrorText);
  EXPECT_TRUE(readAloud->highlight().ranges().empty());

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(bar, &escape);
  settle();
  EXPECT_FALSE(readAloud->controls());
}

TEST_F(EditorReadAloudTest, WhenTheEngineStopsAnsweringTheWriterIsToldAndCanTryAgainFromThatSentence) {
  // Set before open(). With timers, the service can notice that a sentence has gone on for too
  // long.
  service = std::make_shared<TtsService>(engine, timers);
  open();
  placeCaret(QStringLiteral("p3"), 0);
  screen->menu().handleMenuAction("tts");
  settle();
  // Only the first sentence gets its end. The second is left hanging, and its time limit is worked
  // out from its length of 10 characters.
  engine->finishPiece();
  settle();
  ASSERT_EQ(said().last(), QStringLiteral("Then more."));
  // No end ever comes for "Then more.".
  timers->advance(sentenceTimeLimitMs(int(QStringLiteral("Then more.").size())));
  settle();
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::idle);
  EXPECT_EQ(readAloud->lastMessage(), kTtsStalledText);
  EXPECT_TRUE(readAloud->highlight().ranges().empty());
  AppSnackBar* bar = nullptr;
  // The window may hold more than one snack bar, so the visible one with the expected text is
  // picked.
  for (AppSnackBar* b : screen->window()->findChildren<AppSnackBar*>()) {
    if (b->isVisible() && b->text() == kTtsStalledText) bar = b;
  }
  ASSERT_TRUE(bar);
  ASSERT_TRUE(bar->actionButton());
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Try again"));
  // "Then more." was already the last thing said, so the return from idle to playing and the
  // restored range 19 to 29 are what show the retry resuming at that sentence.
  bar->actionButton()->click();
  settle();
  EXPECT_EQ(said().last(), QStringLiteral("Then more."));
  EXPECT_EQ(readAloud->status(), editor::TtsStatus::playing);
  const std::vector<NodeTextRange> expected{{QStringLiteral("p3"), 19, 29}};
  EXPECT_EQ(readAloud->highlight().ranges(), expected);
}

}  // namespace
}  // namespace tellwick::read_aloud

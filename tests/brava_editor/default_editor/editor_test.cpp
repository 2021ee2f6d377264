/*
 * Drives the editor through its fixture and checks three things: how executes, reactions and
 * transactions nest, how a failing command is undone, and how the history groups, undoes and
 * redoes entries. Most tests send requests and then compare the document text, the selection and
 * the number of history entries. Listeners and spies count notifications, since a correct final
 * text alone would not show a transaction opened twice or a listener told too often. The injected
 * clock decides which edits are close enough to share an entry.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"
#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/paste_command.h"
#include "brava_editor/default_editor/task_commands.h"
#include "editor_fixture.h"
#include "undo_replay_session.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"

#include <gtest/gtest.h>

#include <random>

namespace tellwick::editor {
namespace {

using testing::EditorFixture;
using testing::para;

// Records how often a transaction opens and keeps the change list handed over at each close, so
// tests can check both the count and the contents.
struct SpyEditable final : Editable {
  int starts = 0;
  std::vector<EditEvents> ends;
  void onTransactionStart() override { ++starts; }
  void onTransactionEnd(const EditEvents& changes) override { ends.push_back(changes); }
  QString editableTypeName() const override { return QStringLiteral("SpyEditable"); }
};

TEST(EditorPipeline, OneExecuteIsOneTransaction) {
  auto spy = std::make_shared<SpyEditable>();
  EditorFixture f({para("a", "abcdef")}, {}, {{QStringLiteral("spy"), spy}});
  // Three requests in one call: "x" at 1 turns "abcdef" into "axbcdef", then "y" at 2 gives
  // "axybcdef". The second offset already counts the first insertion, because requests run in
  // order.
  f.editor->execute({std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text("a", 1)),
                                                              SelectionChangeType::placeCaret, "userInteraction"),
                     std::make_shared<InsertTextRequest>(DocumentPosition::text("a", 1), "x"),
                     std::make_shared<InsertTextRequest>(DocumentPosition::text("a", 2), "y")});
  EXPECT_EQ(spy->starts, 1);
  ASSERT_EQ(spy->ends.size(), 1u);
  EXPECT_EQ(spy->ends[0].size(), 5u);  // caret, then text and caret twice
  EXPECT_EQ(f.textOf("a"), "axybcdef");
  EXPECT_EQ(f.editor->history().size(), 1u);

  // Interaction mode: applied, never in the history.
  f.run(ChangeInteractionModeRequest::on());
  EXPECT_TRUE(f.composer->interactionMode());
  EXPECT_EQ(f.editor->history().size(), 1u);
}

TEST(EditorPipeline, ReactionsRunOnlyOnChangesAndReactAddsItsOwnEntry) {
  // Answers a document edit by typing into node "b". Its own insertion is a document edit too, so
  // the later check that calls stays at 1 also shows that a reaction's requests do not start
  // another round of reactions.
  struct Typist final : EditReaction {
    int calls = 0;
    void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override {
      ++calls;
      for (const auto& c : changes) {
        if (dynamic_cast<const DocumentEdit*>(c.get()) && context.document().getNodeById("b")) {
          dispatcher.execute({std::make_shared<InsertTextRequest>(DocumentPosition::text("b", 0), "!")});
          // Stops at the first document edit, so one round adds a single "!" however many edits it
          // carries.
          return;
        }
      }
    }
  };
  auto reaction = std::make_shared<Typist>();
  EditorFixture f({para("a", "abc"), para("b", "")}, {reaction});
  // No change events (the selection is already none): no reaction.
  f.run(std::make_shared<ClearSelectionRequest>());
  EXPECT_EQ(reaction->calls, 0);
  f.type("a", 0, "x");
  EXPECT_EQ(reaction->calls, 1);
  EXPECT_EQ(f.textOf("b"), "!");
  // The clear changed nothing and left no entry; the typing, the reaction's own entry.
  ASSERT_EQ(f.editor->history().size(), 2u);
  EXPECT_EQ(f.editor->history()[1]->commands.size(), 1u);
  // One command gives two changes here: the inserted text and the caret move that follows it.
  EXPECT_EQ(f.editor->history()[1]->changes.size(), 2u);
  EXPECT_FALSE(f.editor->isInTransaction());
}

TEST(EditorPipeline, ExplicitTransactionsGroupExecutes) {
  auto spy = std::make_shared<SpyEditable>();
  EditorFixture f({para("a", "abc")}, {}, {{QStringLiteral("spy"), spy}});
  // With a transaction already open, the two executes below join it instead of closing their own.
  // The spy hears the end only after endTransaction, and both insertions land in one history
  // entry.
  f.editor->startTransaction();
  f.type("a", 0, "x");
  f.type("a", 0, "y");
  EXPECT_TRUE(f.editor->isInTransaction());
  EXPECT_TRUE(spy->ends.empty());
  f.editor->endTransaction();
  ASSERT_EQ(spy->ends.size(), 1u);
  EXPECT_EQ(f.editor->history().size(), 1u);
}

TEST(EditorPipeline, FailureTexts) {
  EditorFixture f({para("a", "abc")});
  // A request type that the default handlers do not recognize. Its toString ends up in the error
  // message, which is why it returns a distinctive text.
  struct Unknown final : EditRequest {
    QString typeName() const override { return "Unknown"; }
    QString toString() const override { return "Unknown(42)"; }
  };
  try {
    f.run(std::make_shared<Unknown>());
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(),
              "Could not handle EditorRequest. DocumentEditor doesn't have a handler that recognizes the request: Unknown(42)");
  }
  // The failed lookup of a handler must still close the transaction that execute opened, or later
  // requests would join it.
  EXPECT_FALSE(f.editor->isInTransaction());
  try {
    // The key exists but holds another type, which throws. A key that was never registered is the
    // other case: findMaybe gives null for "layout" below.
    f.editor->context().find<MutableDocument>("composer");
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), "Tried to find an editor resource of type 'MutableDocument' for ID 'composer', but the "
                           "resource with that ID is of type 'MutableDocumentComposer");
  }
  EXPECT_EQ(f.editor->context().findMaybe<MutableDocument>("layout"), nullptr);
}

TEST(EditorPipeline, AThrowingCommandRollsEverythingBack) {
  struct Breaks final : EditRequest {
    QString typeName() const override { return "Breaks"; }
  };
  // Changes the document in two ways before it throws, once through a nested command and once
  // directly on the document. The rollback has to cover both.
  struct HalfWay final : EditCommand {
    void execute(EditContext& context, CommandExecutor& executor) override {
      executor.executeCommand(std::make_shared<InsertTextCommand>(DocumentPosition::text("a", 0), "zz", AttributionSet{}));
      context.document().deleteNode("b");
      throw EditorException("broken");
    }
    QString typeName() const override { return "HalfWay"; }
  };
  EditorFixture f({para("a", "abc"), para("b", "def")});
  f.caret("a", 1);
  f.type("a", 1, "q");
  const auto historyBefore = f.editor->history();
  const std::size_t newestCommands = historyBefore.back()->commands.size();
  int selectionCalls = 0;
  f.composer->selectionNotifier().addListener([&] { ++selectionCalls; });
  auto handlers = testing::allHandlers();
  // Replaces the editor but keeps the document and composer, so the text typed so far stays while
  // the new editor starts its own history. The table holds just two handlers: one for Breaks, and
  // the default entry at index 6, which has to be the one that accepts InsertTextRequest because
  // f.type runs through it. Reordering the default table would break this test.
  f.editor = std::make_unique<Editor>(
      std::vector<EditContext::Entry>{{"document", f.document}, {"composer", f.composer}},
      std::vector<Editor::RequestHandler>{[](Editor&, const EditRequest& r) -> EditCommandPtr {
        return dynamic_cast<const Breaks*>(&r) ? std::make_shared<HalfWay>() : nullptr;
      }, handlers[6]},
      std::vector<std::shared_ptr<EditReaction>>{}, [&] { return f.now; });
  f.now += 10;  // would merge with the newest typing entry
  f.type("a", 2, "r");
  const QString before = f.textOf("a");
  const auto selectionBefore = f.composer->selection();
  const std::size_t entries = f.editor->history().size();
  // The command count is kept as well as the entry count: a failed insertion merged into the
  // newest entry would leave the number of entries unchanged.
  const std::size_t commands = f.editor->history().back()->commands.size();
  selectionCalls = 0;
  // Only 10 microseconds pass, so the "m" typed next is well within the time in which typing joins
  // the newest entry.
  f.now += 10;
  LogCapture capture;
  // The insertion of "m" succeeds before Breaks throws, so the rollback must take back an earlier
  // request of the same execute and not just the command that failed.
  EXPECT_THROW(f.editor->execute({std::make_shared<InsertTextRequest>(DocumentPosition::text("a", 0), "m"),
                                  std::make_shared<Breaks>()}),
               EditorException);
  EXPECT_EQ(f.textOf("a"), before);
  EXPECT_EQ(f.ids(), QStringList({"a", "b"}));
  // The failure's kind only: messages may quote the writer's text.
  EXPECT_TRUE(capture.contains("[editor] SHOUT: An edit failed and was rolled back: EditorException"));
  EXPECT_FALSE(capture.contains("broken"));
  EXPECT_EQ(f.composer->selection(), selectionBefore);
  // Selection listeners must hear nothing of the failed edit, neither the caret moves nor their
  // reversal. The notifier must also be unpaused afterwards, or later selection changes would go
  // unheard.
  EXPECT_EQ(selectionCalls, 0);
  EXPECT_FALSE(f.editor->isInTransaction());
  EXPECT_EQ(f.editor->activeExecuteCount(), 0);
  EXPECT_FALSE(f.composer->selectionNotifier().isPaused());
  EXPECT_EQ(f.editor->history().size(), entries);
  EXPECT_EQ(f.editor->history().back()->commands.size(), commands);
  (void)newestCommands;
  // The next execute opens and closes its own transaction.
  f.type("a", 0, "k");
  EXPECT_FALSE(f.editor->isInTransaction());
  EXPECT_EQ(f.textOf("a").left(1), "k");
}

TEST(EditorHistory, GroupingWithAnInjectedClock) {
  // Gaps are in microseconds, like the fixture's clock. A gap of 100000 still joins and 150000
  // does not, so the limit of 100 ms is inclusive.
  struct Case {
    const char* name;
    std::vector<qint64> gaps;  // before each insertion after the first
    std::size_t entries;
  };
  for (const auto& c : std::vector<Case>{{"three insertions 50 ms apart", {50000, 50000}, 1},
                                         {"two insertions 150 ms apart", {150000}, 2},
                                         {"exactly 100 ms joins", {100000}, 1}}) {
    SCOPED_TRACE(c.name);
    EditorFixture f({para("a", "")});
    f.type("a", 0, "x");
    int offset = 1;
    for (qint64 gap : c.gaps) {
      f.now += gap;
      // The offset grows with each insertion, so the characters follow one another as in real
      // typing.
      f.type("a", offset++, "x");
    }
    EXPECT_EQ(f.editor->history().size(), c.entries);
  }

  EditorFixture f({para("a", "abcdef")});
  // Four caret moves at the same clock time share one entry; the insertion below then opens a
  // second one.
  for (int i = 0; i < 4; ++i) f.caret("a", i);
  EXPECT_EQ(f.editor->history().size(), 1u);

  // Text plus a node insertion is never merged by the rapid-input policy.
  f.type("a", 0, "x");
  EXPECT_EQ(f.editor->history().size(), 2u);
  // Just 1 ms later, well inside the window, so a third entry can only come from what the
  // transaction contains and not from the time.
  f.now += 1000;
  f.editor->execute({std::make_shared<InsertTextRequest>(DocumentPosition::text("a", 1), "y"),
                     std::make_shared<InsertNodeAtIndexRequest>(1, para("n", ""))});
  EXPECT_EQ(f.editor->history().size(), 3u);
}

// A typing entry grows by appends; whatever is appended later counts.
TEST(EditorHistory, RapidInputPolicyReadsChangesAppendedAfterItsLastAnswer) {
  // The same policy object answers all three questions below. An answer remembered from an earlier
  // call and not checked against the current list would therefore show up as a wrong result.
  const MergeRapidTextInputPolicy policy(100000);
  auto insertion = [](int offset) {
    return DocumentEdit::of(std::make_shared<TextInsertionEvent>(QStringLiteral("a"), offset, SpannedText("x")));
  };
  CommandTransaction previous;
  previous.changes = {insertion(0), insertion(1)};
  CommandTransaction next;
  next.changes = {insertion(2)};
  EXPECT_EQ(policy.shouldMergeLatestTransaction(next, previous), TransactionMerge::mergeOnTop);
  previous.changes.push_back(
      DocumentEdit::of(std::make_shared<TextDeletedEvent>(QStringLiteral("a"), 0, SpannedText("x"))));
  // The two insertions that were mergeable a moment ago are still at the front of the list; the
  // deletion appended behind them is what withdraws the answer.
  EXPECT_EQ(policy.shouldMergeLatestTransaction(next, previous), TransactionMerge::noOpinion);
  // A list replaced by a shorter one is read again.
  previous.changes = {insertion(0)};
  EXPECT_EQ(policy.shouldMergeLatestTransaction(next, previous), TransactionMerge::mergeOnTop);
}

TEST(EditorHistory, UndoListingsGiveLengthsNotText) {
  enableHierarchicalLogging(true);
  // A level on a single logger needs hierarchical logging, so that is switched on first. Both
  // settings are global and are put back after the undo, or later tests would run with them.
  Logger::get("editor").setLevel(Level::FINER);
  EditorFixture f({para("a", "")});
  f.type("a", 0, "secret words");
  // Capturing starts after the typing, so the checks see just what the undo writes.
  LogCapture capture;
  f.editor->undo();
  Logger::get("editor").setLevel(std::nullopt);
  enableHierarchicalLogging(false);
  EXPECT_TRUE(capture.contains("History before undo:"));
  EXPECT_TRUE(capture.contains("   - InsertTextCommand: ("));
  EXPECT_FALSE(capture.contains("secret"));
}

TEST(EditorHistory, UndoRedoAndTheirNotifications) {
  EditorFixture f({para("a", "abc")});
  f.caret("a", 3);
  f.type("a", 3, "d");
  // Kept so that redo can be compared with the exact selection the typing left, not only with the
  // text.
  const auto afterTyping = f.composer->selection();
  int documentCalls = 0;
  int selectionCalls = 0;
  f.document->addListener([&](const DocumentChangeLog&) { ++documentCalls; });
  f.composer->selectionNotifier().addListener([&] { ++selectionCalls; });

  f.editor->undo();
  EXPECT_EQ(f.textOf("a"), "abc");
  EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 3)));
  // One undo is one document notification, however it rebuilds the earlier state.
  EXPECT_EQ(documentCalls, 1);
  f.editor->redo();
  EXPECT_EQ(f.textOf("a"), "abcd");
  EXPECT_EQ(f.composer->selection(), afterTyping);

  // The selection listeners hear an undo even when the selection stays.
  EditorFixture g({para("a", "abc")});
  g.caret("a", 1);
  g.run(std::make_shared<InsertNodeAtIndexRequest>(1, para("n", "")));
  int told = 0;
  g.composer->selectionNotifier().addListener([&] { ++told; });
  g.editor->undo();
  EXPECT_EQ(g.ids(), QStringList({"a"}));
  // The caret stays at 1 while node "n" goes away, yet the listeners are told once for the undo
  // and once more for the redo.
  EXPECT_EQ(told, 1);
  g.editor->redo();
  EXPECT_EQ(g.ids(), QStringList({"a", "n"}));
  EXPECT_EQ(told, 2);
  g.type("a", 1, "x");

  // After an undo and new typing, redo does nothing.
  g.editor->undo();
  // Half a second lies beyond the 100 ms window, so "k" makes an entry of its own. That new edit
  // empties the future, which leaves redo with nothing to apply.
  g.now += 500000;
  g.type("a", 0, "k");
  const QString text = g.textOf("a");
  g.editor->redo();
  EXPECT_EQ(g.textOf("a"), text);
  EXPECT_TRUE(g.editor->future().empty());
}

TEST(EditorHistory, UndoEqualsReplayOverARandomSession) {
  EditorFixture f(testing::undoReplaySessionNodes());
  TextDeltasDocumentEditor ime(*f.editor, *f.document, *f.composer);
  // TELLWICK_SESSION_SEED runs another session by hand.
  const int seed = qEnvironmentVariableIsSet("TELLWICK_SESSION_SEED") ? qEnvironmentVariableIntValue("TELLWICK_SESSION_SEED") : 22;
  // The session gets its own freshly built starting nodes beside the live document, which the
  // session changes as it runs. It also gets the address of the clock, so it can move time itself.
  testing::runUndoReplaySession({testing::undoReplaySessionNodes(), f.document, f.composer, f.editor.get(), &f.now, &ime,
                                 [&](const InputMethodEventData& event) { ime.applyInputMethodEvent(event); }},
                                seed);
}

}  // namespace
}  // namespace tellwick::editor

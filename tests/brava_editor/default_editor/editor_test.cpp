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
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"

#include <gtest/gtest.h>

#include <random>

namespace tellwick::editor {
namespace {

using testing::EditorFixture;
using testing::para;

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
  struct Typist final : EditReaction {
    int calls = 0;
    void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override {
      ++calls;
      for (const auto& c : changes) {
        if (dynamic_cast<const DocumentEdit*>(c.get()) && context.document().getNodeById("b")) {
          dispatcher.execute({std::make_shared<InsertTextRequest>(DocumentPosition::text("b", 0), "!")});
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
  // The clear (a command without changes), the typing, the reaction's own entry.
  ASSERT_EQ(f.editor->history().size(), 3u);
  EXPECT_EQ(f.editor->history()[2]->commands.size(), 1u);
  EXPECT_EQ(f.editor->history()[2]->changes.size(), 2u);
  EXPECT_FALSE(f.editor->isInTransaction());
}

TEST(EditorPipeline, ExplicitTransactionsGroupExecutes) {
  auto spy = std::make_shared<SpyEditable>();
  EditorFixture f({para("a", "abc")}, {}, {{QStringLiteral("spy"), spy}});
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
  EXPECT_FALSE(f.editor->isInTransaction());
  try {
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
  const std::size_t commands = f.editor->history().back()->commands.size();
  selectionCalls = 0;
  f.now += 10;
  LogCapture capture;
  EXPECT_THROW(f.editor->execute({std::make_shared<InsertTextRequest>(DocumentPosition::text("a", 0), "m"),
                                  std::make_shared<Breaks>()}),
               EditorException);
  EXPECT_EQ(f.textOf("a"), before);
  EXPECT_EQ(f.ids(), QStringList({"a", "b"}));
  // The failure's kind only: messages may quote the writer's text.
  EXPECT_TRUE(capture.contains("[editor] SHOUT: An edit failed and was rolled back: EditorException"));
  EXPECT_FALSE(capture.contains("broken"));
  EXPECT_EQ(f.composer->selection(), selectionBefore);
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
      f.type("a", offset++, "x");
    }
    EXPECT_EQ(f.editor->history().size(), c.entries);
  }

  EditorFixture f({para("a", "abcdef")});
  for (int i = 0; i < 4; ++i) f.caret("a", i);
  EXPECT_EQ(f.editor->history().size(), 1u);

  // Text plus a node insertion is never merged by the rapid-input policy.
  f.type("a", 0, "x");
  EXPECT_EQ(f.editor->history().size(), 2u);
  f.now += 1000;
  f.editor->execute({std::make_shared<InsertTextRequest>(DocumentPosition::text("a", 1), "y"),
                     std::make_shared<InsertNodeAtIndexRequest>(1, para("n", ""))});
  EXPECT_EQ(f.editor->history().size(), 3u);
}

// A typing entry grows by appends; whatever is appended later counts.
TEST(EditorHistory, RapidInputPolicyReadsChangesAppendedAfterItsLastAnswer) {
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
  EXPECT_EQ(policy.shouldMergeLatestTransaction(next, previous), TransactionMerge::noOpinion);
  // A list replaced by a shorter one is read again.
  previous.changes = {insertion(0)};
  EXPECT_EQ(policy.shouldMergeLatestTransaction(next, previous), TransactionMerge::mergeOnTop);
}

TEST(EditorHistory, UndoListingsGiveLengthsNotText) {
  enableHierarchicalLogging(true);
  Logger::get("editor").setLevel(Level::FINER);
  EditorFixture f({para("a", "")});
  f.type("a", 0, "secret words");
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
  const auto afterTyping = f.composer->selection();
  int documentCalls = 0;
  int selectionCalls = 0;
  f.document->addListener([&](const DocumentChangeLog&) { ++documentCalls; });
  f.composer->selectionNotifier().addListener([&] { ++selectionCalls; });

  f.editor->undo();
  EXPECT_EQ(f.textOf("a"), "abc");
  EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 3)));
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
  EXPECT_EQ(told, 1);
  g.editor->redo();
  EXPECT_EQ(g.ids(), QStringList({"a", "n"}));
  EXPECT_EQ(told, 2);
  g.type("a", 1, "x");

  // After an undo and new typing, redo does nothing.
  g.editor->undo();
  g.now += 500000;
  g.type("a", 0, "k");
  const QString text = g.textOf("a");
  g.editor->redo();
  EXPECT_EQ(g.textOf("a"), text);
  EXPECT_TRUE(g.editor->future().empty());
}

// Replays the history on a fresh document and composer, the reference for undo.
struct Replayed {
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
};

Replayed replay(const std::vector<NodePtr>& initial, const std::vector<CommandTransactionPtr>& history) {
  Replayed r{std::make_shared<MutableDocument>(initial), std::make_shared<MutableDocumentComposer>()};
  Editor editor({{"document", r.document}, {"composer", r.composer}}, {});
  struct Run final : EditRequest {
    explicit Run(EditCommandPtr c) : command(std::move(c)) {}
    EditCommandPtr command;
    QString typeName() const override { return "Run"; }
  };
  Editor runner({{"document", r.document}, {"composer", r.composer}},
                {[](Editor&, const EditRequest& request) -> EditCommandPtr {
                  const auto* run = dynamic_cast<const Run*>(&request);
                  return run ? run->command : nullptr;
                }});
  for (const auto& entry : history) {
    for (const auto& command : entry->commands) runner.execute(std::make_shared<Run>(command));
  }
  return r;
}

// The session also composes through the input method's path: preedits,
// commits (some replacing the text before the caret), cancels, Backspace and
// Enter. As an input method is asked to commit before any other edit, the
// open composition is committed before every step that is not its own.
TEST(EditorHistory, UndoEqualsReplayOverARandomSession) {
  const std::vector<NodePtr> initial = {para("a", "Hello wide world"), std::make_shared<HorizontalRuleNode>("h"),
                                        para("b", "Second paragraph"), std::make_shared<ImageNode>("i", "x.png"),
                                        para("c", "Last \U0001F600 one"),
                                        std::make_shared<TaskNode>("t", false, SpannedText("a task here"), 1),
                                        std::make_shared<ListItemNode>("l", ListItemType::ordered, SpannedText("an item"))};
  EditorFixture f(initial);
  // TELLWICK_SESSION_SEED runs another session by hand.
  const int seed = qEnvironmentVariableIsSet("TELLWICK_SESSION_SEED") ? qEnvironmentVariableIntValue("TELLWICK_SESSION_SEED") : 22;
  std::mt19937 rng(static_cast<unsigned>(seed));
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto randomPosition = [&]() -> DocumentPosition {
    const NodePtr node = f.document->getNodeAt(pick(f.document->nodeCount()));
    if (const auto* t = dynamic_cast<const TextNode*>(node.get())) {
      // Stay off the middle of a surrogate pair.
      int offset = pick(t->text().length() + 1);
      if (offset > 0 && offset < t->text().length() && t->text().charAt(offset).isLowSurrogate()) --offset;
      return DocumentPosition::text(node->id(), offset);
    }
    return DocumentPosition(node->id(), UpstreamDownstreamNodePosition::of(pick(2) ? TextAffinity::upstream
                                                                                     : TextAffinity::downstream));
  };
  TextDeltasDocumentEditor ime(*f.editor, *f.document, *f.composer);
  QString preeditText;
  const auto send = [&](const InputMethodEventData& event) {
    ime.applyInputMethodEvent(event);
    preeditText = f.composer->composingRegionValue() ? event.preeditString : QString();
  };
  const auto commitOpen = [&] {
    if (!ime.isComposing()) return;
    InputMethodEventData e;
    e.commitString = preeditText;
    send(e);
  };
  const QStringList pieces = {"n", "i", QStringLiteral("你"), QStringLiteral("\U0001F600"), QStringLiteral("\u0301"),
                              QStringLiteral("ㅎ"), "ab"};
  int undos = 0;
  int compositions = 0;
  for (int step = 0; step < 600; ++step) {
    f.now += pick(2) ? 50000 : 150000;
    int kind = pick(24);
    if (kind < 18) commitOpen();
    // A caret move between an undo and its redo keeps the future, and the redo
    // then puts back what the entry recorded, which a replay of the moved state
    // would not reproduce: the reference is defined only without such moves.
    if ((kind == 2 || kind == 3) && !f.editor->future().empty()) kind = 1;
    try {
      if (kind == 0 && !f.editor->history().empty()) {
        f.editor->undo();
        ++undos;
      } else if (kind == 1) {
        f.editor->redo();
      } else if (kind == 2) {
        const DocumentPosition p = randomPosition();
        f.run(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(p), SelectionChangeType::placeCaret,
                                                       "userInteraction"));
      } else if (kind == 3) {
        f.select(randomPosition(), randomPosition());
      } else if (kind <= 5) {
        f.run(std::make_shared<InsertPlainTextAtCaretRequest>(pick(2) ? "ab" : "z"));
      } else if (kind == 6) {
        f.run(std::make_shared<DeleteSelectionRequest>(pick(2) ? TextAffinity::upstream : TextAffinity::downstream));
      } else if (kind == 7) {
        f.run(std::make_shared<DeleteUpstreamCharacterRequest>());
      } else if (kind == 8) {
        f.run(std::make_shared<InsertNodeAtIndexRequest>(pick(f.document->nodeCount() + 1),
                                                         para(Editor::createNodeId(), "new")));
      } else if (kind == 9) {
        const NodePtr node = f.document->getNodeAt(pick(f.document->nodeCount()));
        f.run(std::make_shared<ReplaceNodeWithEmptyParagraphWithCaretRequest>(node->id()));
      } else if (kind <= 11) {
        f.run(std::make_shared<InsertNewlineAtCaretRequest>());
      } else if (kind == 12) {
        const NodePtr node = f.composer->selection() ? f.document->getNode(f.composer->selection()->extent()) : nullptr;
        if (node) f.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(node));
      } else if (kind == 13) {
        const NodePtr node = f.document->getNodeAt(pick(f.document->nodeCount()));
        switch (pick(6)) {
          case 0: f.run(std::make_shared<ConvertParagraphToListItemRequest>(node->id(), ListItemType::unordered)); break;
          case 1: f.run(std::make_shared<IndentListItemRequest>(node->id())); break;
          case 2: f.run(std::make_shared<UnIndentListItemRequest>(node->id())); break;
          case 3: f.run(std::make_shared<IndentTaskRequest>(node->id())); break;
          case 4: f.run(std::make_shared<UnIndentTaskRequest>(node->id())); break;
          default: f.run(std::make_shared<ConvertTextNodeToParagraphRequest>(node->id())); break;
        }
      } else if (kind <= 15) {
        if (f.composer->selection()) {
          f.run(std::make_shared<ToggleTextAttributionsRequest>(*f.composer->selection(),
                                                                AttributionSet{NamedTextAttribution::make("bold")}));
        }
      } else if (kind <= 17) {
        if (f.composer->selection()) {
          f.run(std::make_shared<PasteEditorRequest>(pick(2) ? "one\nsee www.example.com\r\nthree" : "word",
                                                     f.composer->selection()->extent()));
        }
      } else if (kind <= 19) {
        InputMethodEventData e;
        e.preeditString = preeditText + pieces[pick(pieces.size())];
        if (pick(4) == 0 && !preeditText.isEmpty()) e.preeditString = preeditText.left(preeditText.size() - 1);
        if (pick(3) == 0) e.cursor = pick(e.preeditString.size() + 1);
        if (!ime.isComposing()) ++compositions;
        send(e);
      } else if (kind == 20) {
        InputMethodEventData e;
        e.commitString = pick(2) ? preeditText : pieces[pick(pieces.size())];
        send(e);
      } else if (kind == 21) {
        send(InputMethodEventData{});
      } else if (kind == 22) {
        InputMethodEventData e;
        e.commitString = "AB";
        e.replacementStart = -1 - pick(2);
        e.replacementLength = 1 + pick(2);
        send(e);
      } else if (f.composer->selection() && !ime.isComposing()) {
        // Backspace as the input method deletes, Enter as its newline action.
        if (pick(2)) {
          ime.insertNewline();
        } else {
          const DocumentImeSerializer s(*f.document, *f.composer->selection(), std::nullopt);
          const ImeValue v = s.toTextEditingValue();
          const int at = v.selection.start();
          const int from = v.selection.isCollapsed() ? std::max(1, at - 1) : at;
          const int to = v.selection.isCollapsed() ? std::max(2, at) : v.selection.end();
          ime.applyDeltas({ImeDelta::deletion(v.text, {from, to}, ImeSelection::collapsed(from), {})});
        }
      }
    } catch (const EditorException&) {
      // Preconditions the session broke (Backspace at offset 0): rolled back.
    }
    ASSERT_FALSE(f.editor->isInTransaction());
    ASSERT_FALSE(ime.isInBatch());
    // The composing region holds exactly the open preedit.
    if (const auto& region = f.composer->composingRegionValue()) {
      ASSERT_EQ(region->start().nodeId(), region->end().nodeId()) << "step " << step;
      const auto* start = region->start().nodePositionAs<TextNodePosition>();
      const auto* end = region->end().nodePositionAs<TextNodePosition>();
      ASSERT_TRUE(start && end) << "step " << step;
      ASSERT_EQ(f.textOf(region->start().nodeId()).mid(start->offset(), end->offset() - start->offset()), preeditText)
          << "step " << step;
    } else {
      ASSERT_TRUE(preeditText.isEmpty()) << "step " << step;
    }
    if (kind <= 1) {
      const Replayed r = replay(initial, f.editor->history());
      ASSERT_TRUE(*r.document == *f.document) << "step " << step << " kind " << kind << "\n"
                                              << r.document->toString().toStdString() << "\n---\n"
                                              << f.document->toString().toStdString();
      ASSERT_EQ(r.composer->selection(), f.composer->selection()) << "step " << step;
    }
  }
  EXPECT_GT(undos, 10);
  EXPECT_GT(compositions, 10);
  // Undo to the start gives the first document back, redo to the end the last.
  commitOpen();
  while (!f.editor->future().empty()) f.editor->redo();
  const QString last = f.document->toString();
  while (!f.editor->history().empty()) f.editor->undo();
  EXPECT_TRUE(*f.document == MutableDocument(initial));
  while (!f.editor->future().empty()) f.editor->redo();
  EXPECT_EQ(f.document->toString(), last);
}

}  // namespace
}  // namespace tellwick::editor

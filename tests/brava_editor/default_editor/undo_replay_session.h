#pragma once

// The editor's undo-equals-replay session over random edits, the input
// method's among them: shared by the model's test (deltas applied directly)
// and the view's (real input method events sent to the editor).

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"
#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/paste_command.h"
#include "brava_editor/default_editor/task_commands.h"
#include "brava_editor/default_editor/text_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace tellwick::editor::testing {

// Replays the history on a fresh document and composer, the reference for undo.
struct Replayed {
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
};

inline Replayed replay(const std::vector<NodePtr>& initial, const std::vector<CommandTransactionPtr>& history) {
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


// The session's document.
inline std::vector<NodePtr> undoReplaySessionNodes() {
  const auto p = [](const QString& id, const QString& text) { return ParagraphNode::make(id, SpannedText(text)); };
  return {p("a", "Hello wide world"), std::make_shared<HorizontalRuleNode>("h"), p("b", "Second paragraph"),
          std::make_shared<ImageNode>("i", "x.png"), p("c", "Last \U0001F600 one"),
          std::make_shared<TaskNode>("t", false, SpannedText("a task here"), 1),
          std::make_shared<ListItemNode>("l", ListItemType::ordered, SpannedText("an item"))};
}

struct UndoReplaySession {
  std::vector<NodePtr> initial;  // what the document started as
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  Editor* editor = nullptr;
  qint64* now = nullptr;  // the editor's clock, in microseconds
  TextDeltasDocumentEditor* ime = nullptr;
  // How an input method's event reaches the editor.
  std::function<void(const InputMethodEventData&)> deliver;
};

// The session also composes through the input method's path: preedits,
// commits (some replacing the text before the caret), cancels, Backspace and
// Enter. As an input method is asked to commit before any other edit, the
// open composition is committed before every step that is not its own.
inline void runUndoReplaySession(const UndoReplaySession& s, int seed) {
  const std::vector<NodePtr>& initial = s.initial;
  const auto textOf = [&](const QString& id) {
    const auto node = std::dynamic_pointer_cast<const TextNode>(s.document->getNodeById(id));
    return node ? node->text().textWithPlaceholders() : QStringLiteral("<none>");
  };

  std::mt19937 rng(static_cast<unsigned>(seed));
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto randomPosition = [&]() -> DocumentPosition {
    const NodePtr node = s.document->getNodeAt(pick(s.document->nodeCount()));
    if (const auto* t = dynamic_cast<const TextNode*>(node.get())) {
      // Stay off the middle of a surrogate pair.
      int offset = pick(t->text().length() + 1);
      if (offset > 0 && offset < t->text().length() && t->text().charAt(offset).isLowSurrogate()) --offset;
      return DocumentPosition::text(node->id(), offset);
    }
    return DocumentPosition(node->id(), UpstreamDownstreamNodePosition::of(pick(2) ? TextAffinity::upstream
                                                                                     : TextAffinity::downstream));
  };
  QString preeditText;
  const auto send = [&](const InputMethodEventData& event) {
    s.deliver(event);
    preeditText = s.composer->composingRegionValue() ? event.preeditString : QString();
  };
  const auto commitOpen = [&] {
    if (!s.ime->isComposing()) return;
    InputMethodEventData e;
    e.commitString = preeditText;
    send(e);
  };
  const QStringList pieces = {"n", "i", QStringLiteral("你"), QStringLiteral("\U0001F600"), QStringLiteral("\u0301"),
                              QStringLiteral("ㅎ"), "ab"};
  int undos = 0;
  int compositions = 0;
  // Undone entries that an edit which changed nothing found waiting: it may
  // have moved the caret, so while one is redone the replay is no reference.
  std::set<const CommandTransaction*> movedUnder;
  for (int step = 0; step < 600; ++step) {
    *s.now += pick(2) ? 50000 : 150000;
    int kind = pick(24);
    if (kind < 18) commitOpen();
    // A caret move between an undo and its redo keeps the future, and the redo
    // then puts back what the entry recorded, which a replay of the moved state
    // would not reproduce: the reference is defined only without such moves.
    if ((kind == 2 || kind == 3) && !s.editor->future().empty()) kind = 1;
    const QString documentBefore = s.document->toString();
    const std::size_t historyBefore = s.editor->history().size();
    const std::vector<CommandTransactionPtr> futureBefore = s.editor->future();
    try {
      if (kind == 0 && !s.editor->history().empty()) {
        s.editor->undo();
        ++undos;
      } else if (kind == 1) {
        s.editor->redo();
      } else if (kind == 2) {
        const DocumentPosition p = randomPosition();
        s.editor->execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(p), SelectionChangeType::placeCaret,
                                                       "userInteraction"));
      } else if (kind == 3) {
        s.editor->execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection(randomPosition(), randomPosition()),
                                                                SelectionChangeType::expandSelection,
                                                                QStringLiteral("userInteraction")));
      } else if (kind <= 5) {
        s.editor->execute(std::make_shared<InsertPlainTextAtCaretRequest>(pick(2) ? "ab" : "z"));
      } else if (kind == 6) {
        s.editor->execute(std::make_shared<DeleteSelectionRequest>(pick(2) ? TextAffinity::upstream : TextAffinity::downstream));
      } else if (kind == 7) {
        s.editor->execute(std::make_shared<DeleteUpstreamCharacterRequest>());
      } else if (kind == 8) {
        s.editor->execute(std::make_shared<InsertNodeAtIndexRequest>(pick(s.document->nodeCount() + 1),
                                                         ParagraphNode::make(Editor::createNodeId(), SpannedText("new"))));
      } else if (kind == 9) {
        const NodePtr node = s.document->getNodeAt(pick(s.document->nodeCount()));
        s.editor->execute(std::make_shared<ReplaceNodeWithEmptyParagraphWithCaretRequest>(node->id()));
      } else if (kind <= 11) {
        s.editor->execute(std::make_shared<InsertNewlineAtCaretRequest>());
      } else if (kind == 12) {
        const NodePtr node = s.composer->selection() ? s.document->getNode(s.composer->selection()->extent()) : nullptr;
        if (node) s.editor->execute(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(node));
      } else if (kind == 13) {
        const NodePtr node = s.document->getNodeAt(pick(s.document->nodeCount()));
        switch (pick(6)) {
          case 0: s.editor->execute(std::make_shared<ConvertParagraphToListItemRequest>(node->id(), ListItemType::unordered)); break;
          case 1: s.editor->execute(std::make_shared<IndentListItemRequest>(node->id())); break;
          case 2: s.editor->execute(std::make_shared<UnIndentListItemRequest>(node->id())); break;
          case 3: s.editor->execute(std::make_shared<IndentTaskRequest>(node->id())); break;
          case 4: s.editor->execute(std::make_shared<UnIndentTaskRequest>(node->id())); break;
          default: s.editor->execute(std::make_shared<ConvertTextNodeToParagraphRequest>(node->id())); break;
        }
      } else if (kind <= 15) {
        if (s.composer->selection()) {
          s.editor->execute(std::make_shared<ToggleTextAttributionsRequest>(*s.composer->selection(),
                                                                AttributionSet{NamedTextAttribution::make("bold")}));
        }
      } else if (kind <= 17) {
        if (s.composer->selection()) {
          s.editor->execute(std::make_shared<PasteEditorRequest>(pick(2) ? "one\nsee www.example.com\r\nthree" : "word",
                                                     s.composer->selection()->extent()));
        }
      } else if (kind <= 19) {
        InputMethodEventData e;
        e.preeditString = preeditText + pieces[pick(pieces.size())];
        if (pick(4) == 0 && !preeditText.isEmpty()) e.preeditString = preeditText.left(preeditText.size() - 1);
        if (pick(3) == 0) e.cursor = pick(e.preeditString.size() + 1);
        if (!s.ime->isComposing()) ++compositions;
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
      } else if (s.composer->selection() && !s.ime->isComposing()) {
        // Backspace as the input method deletes, Enter as its newline action.
        if (pick(2)) {
          s.ime->insertNewline();
        } else {
          const DocumentImeSerializer serializer(*s.document, *s.composer->selection(), std::nullopt);
          const ImeValue v = serializer.toTextEditingValue();
          const int at = v.selection.start();
          const int from = v.selection.isCollapsed() ? std::max(1, at - 1) : at;
          const int to = v.selection.isCollapsed() ? std::max(2, at) : v.selection.end();
          s.ime->applyDeltas({ImeDelta::deletion(v.text, {from, to}, ImeSelection::collapsed(from), {})});
        }
      }
    } catch (const EditorException&) {
      // Preconditions the session broke (Backspace at offset 0): rolled back.
    }
    ASSERT_FALSE(s.editor->isInTransaction());
    ASSERT_FALSE(s.ime->isInBatch());
    // History holds only edits that changed the document: a caret move, a
    // selection or an edit that changed nothing adds no step and keeps the
    // redo list. Only a caret placed before any edit stands as an entry of its
    // own, so that undoing the first edit puts the caret back.
    if (kind > 1 && s.document->toString() == documentBefore) {
      ASSERT_EQ(s.editor->future(), futureBefore) << "step " << step << " kind " << kind;
      ASSERT_TRUE(s.editor->history().size() == historyBefore || (historyBefore == 0 && s.editor->history().size() == 1))
          << "step " << step << " kind " << kind;
      for (const auto& entry : futureBefore) movedUnder.insert(entry.get());
    }
    for (std::size_t i = 1; i < s.editor->history().size(); ++i) {
      const auto& changes = s.editor->history()[i]->nodeChanges;
      ASSERT_FALSE(std::all_of(changes.begin(), changes.end(),
                               [](const NodeListChange& c) {
                                 return c.kind == NodeListChange::Kind::replaced && c.before && c.after && *c.before == *c.after;
                               }))
          << "step " << step << " kind " << kind << ": entry " << i << " changes nothing";
    }
    // The composing region holds exactly the open preedit.
    if (const auto& region = s.composer->composingRegionValue()) {
      ASSERT_EQ(region->start().nodeId(), region->end().nodeId()) << "step " << step;
      const auto* start = region->start().nodePositionAs<TextNodePosition>();
      const auto* end = region->end().nodePositionAs<TextNodePosition>();
      ASSERT_TRUE(start && end) << "step " << step;
      ASSERT_EQ(textOf(region->start().nodeId()).mid(start->offset(), end->offset() - start->offset()), preeditText)
          << "step " << step;
    } else {
      ASSERT_TRUE(preeditText.isEmpty()) << "step " << step;
    }
    const bool replayHolds = std::none_of(s.editor->history().begin(), s.editor->history().end(),
                                          [&](const CommandTransactionPtr& e) { return movedUnder.count(e.get()) > 0; });
    if (kind <= 1 && replayHolds) {
      const Replayed r = replay(initial, s.editor->history());
      ASSERT_TRUE(*r.document == *s.document) << "step " << step << " kind " << kind << "\n"
                                              << r.document->toString().toStdString() << "\n---\n"
                                              << s.document->toString().toStdString();
      ASSERT_EQ(r.composer->selection(), s.composer->selection()) << "step " << step;
    }
  }
  EXPECT_GT(undos, 10);
  EXPECT_GT(compositions, 10);
  // Undo to the start gives the first document back, redo to the end the last.
  commitOpen();
  while (!s.editor->future().empty()) s.editor->redo();
  const QString last = s.document->toString();
  while (!s.editor->history().empty()) s.editor->undo();
  EXPECT_TRUE(*s.document == MutableDocument(initial));
  while (!s.editor->future().empty()) s.editor->redo();
  EXPECT_EQ(s.document->toString(), last);
}

}  // namespace tellwick::editor::testing

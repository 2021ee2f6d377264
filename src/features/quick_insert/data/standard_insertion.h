#pragma once

// The edit nearly every insert action makes, as one step of undo. The
// writer's text is never thrown away: an empty text node under the caret is
// replaced, a paragraph with text or a block stays and the new nodes follow
// it, and text items go in at the caret itself.

#include <QFuture>
#include <QString>

#include <functional>
#include <vector>

#include "brava_editor/core/document_node.h"
#include "features/quick_insert/domain/entities/quick_insert_context.h"

namespace tellwick::quick_insert {

// Where the selection lands: in the new node at `node` (its place among the
// inserted nodes), from `base` to `extent`; a caret when both are equal.
struct InsertSelection {
  int node = 0;
  int base = 0;
  int extent = 0;

  static InsertSelection caret(int node, int offset) { return {node, offset, offset}; }
  static InsertSelection range(int node, int base, int extent) { return {node, base, extent}; }
};

// What a new paragraph is: its "blockType" and optional "textAlign" and "role".
struct ParagraphKind {
  QString blockType{};
  QString textAlign{};
  QString role{};
};

// A paragraph with a fresh id; italic puts "italics" over the whole text.
editor::NodePtr newParagraph(const QString& text, const ParagraphKind& kind = {}, bool italic = false);
// A paragraph with a fresh id and the given metadata; `style` ("bold",
// "code") over the whole text when set.
editor::NodePtr newStyledParagraph(const QString& text, const editor::MetadataMap& metadata, const QString& style = {});

// Inserts at a point taken earlier (before a prompt): the node is looked up
// again by id, and when it is gone nothing is inserted. False when nothing
// changed. Throws when the editor refuses the edit.
bool insertNodesAt(const QuickInsertContext& context, const InsertionPoint& point,
                   const std::vector<editor::NodePtr>& nodes, InsertSelection selection);

// Takes the insertion point now and inserts what `makeNodes` builds (each
// node with a fresh id). Without a selection nothing happens.
QFuture<void> standardInsertion(const QuickInsertContext& context,
                                const std::function<std::vector<editor::NodePtr>()>& makeNodes,
                                InsertSelection selection);

// A text item and the selection it leaves, as offsets into its text (both
// -1: the caret after it).
struct TextItem {
  QString text;
  // The kind of the paragraph the text takes when it has one of its own.
  ParagraphKind kind{};
  int base = -1;
  int extent = -1;
};

// Puts `text` in at the caret, in the caret's own paragraph, with the caret
// after it. On a block under the caret the text goes into a new paragraph
// after the block.
QFuture<void> insertTextAtCaret(const QuickInsertContext& context, const QString& text);
// The same for an item with a kind of its own, which also takes the place of
// an empty plain paragraph; `trailing` nodes go after the document's last
// node in the same step.
QFuture<void> insertTextAtCaret(const QuickInsertContext& context, const TextItem& item,
                                const std::vector<editor::NodePtr>& trailing = {});

// Runs `body` and hands back a finished future holding its failure, if any.
QFuture<void> runInsertAction(const std::function<void()>& body);

}  // namespace tellwick::quick_insert

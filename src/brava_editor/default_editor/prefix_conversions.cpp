/*
 * Turns a typed marker into structure: each reaction looks in the edit events for the character
 * that completes a marker, checks the text now in the document and dispatches one batch of
 * requests. The paragraph conversions share one react(), which tests for a typed space and a
 * pattern and then hands over to onPrefixMatched(). The rule and dash conversions read the
 * insertion events themselves, as they work on any text node and need the exact offset. These two
 * are linked: the dash conversion rewrites "--" while "---" is still being typed, so the rule
 * pattern accepts the rewritten form too.
 */
#include "brava_editor/default_editor/prefix_conversions.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/command_helpers.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::editor {

namespace {

// Every conversion ends its batch with this request, because the old caret offset still counts the
// marker that the batch removes.
EditRequestPtr prefixCaretAt(const QString& nodeId, int offset, SelectionChangeType type, const char* reason) {
  return std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(nodeId, offset)), type,
                                                  QString::fromLatin1(reason));
}

}  // namespace

// The event only triggers the check. The pattern runs on the paragraph's whole current text, and
// the derived patterns are anchored at both ends, so a conversion fires only while the paragraph
// holds nothing but the marker.
void ParagraphPrefixConversionReaction::react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) {
  const std::optional<UserTypedText> typed = EditInspector::findLastTextUserTyped(changes);
  if (!typed || !typed->text.textWithPlaceholders().endsWith(QLatin1Char(' '))) return;
  // The cast gives null for a node that is gone as well as for one of another type, so both leave
  // here.
  const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(context.document().getNodeById(typed->nodeId));
  if (!paragraph) return;
  const QString& text = paragraph->text().textWithPlaceholders();
  const QRegularExpressionMatch match = pattern_.match(text);
  if (!match.hasMatch()) return;
  onPrefixMatched(context, dispatcher, *paragraph, match.captured(0));
}

// maxLevel becomes the upper repeat count: with 6, a seventh "#" breaks the match and the text
// stays as typed.
HeaderConversionReaction::HeaderConversionReaction(int maxLevel)
    : ParagraphPrefixConversionReaction(QRegularExpression(QStringLiteral("^#{1,%1}\\s+$").arg(maxLevel))) {}

// The count of "#" signs is the level, which the pattern has already limited to maxLevel. For "###
// " the block type is "header3" and the range to delete runs from 0 to 4. Unlike the list
// conversions, this one keeps the node, so the marker has to be deleted explicitly.
void HeaderConversionReaction::onPrefixMatched(EditContext&, RequestDispatcher& dispatcher, const ParagraphNode& paragraph,
                                               const QString& prefix) {
  const int level = static_cast<int>(prefix.count(QLatin1Char('#')));
  const QString& text = paragraph.text().textWithPlaceholders();
  // indexOf() gives -1 when there is no space, which makes afterSpace 0; the range below then
  // covers the whole text.
  const int afterSpace = static_cast<int>(text.indexOf(QLatin1Char(' '))) + 1;
  const DocumentSelection prefixSelection(DocumentPosition::text(paragraph.id(), 0),
                                          DocumentPosition::text(paragraph.id(), afterSpace > 0 ? afterSpace : text.size()));
  dispatcher.execute({std::make_shared<ChangeParagraphBlockTypeRequest>(
                          paragraph.id(), NamedTextAttribution::make(QStringLiteral("header%1").arg(level))),
                      std::make_shared<ChangeSelectionRequest>(prefixSelection, SelectionChangeType::expandSelection,
                                                               QStringLiteral("contentChange")),
                      std::make_shared<DeleteContentRequest>(prefixSelection),
                      prefixCaretAt(paragraph.id(), 0, SelectionChangeType::deleteContent, "userInteraction")});
}

// Whitespace may come before the marker here and in the ordered pattern, while the header and
// quote patterns must start at the first character.
UnorderedListItemConversionReaction::UnorderedListItemConversionReaction()
    : ParagraphPrefixConversionReaction(QRegularExpression(QStringLiteral("^\\s*[*-]\\s+$"))) {}

// The new item takes over the paragraph's id, so the caret request that follows can address it.
// Its text can start out empty because the match proved that the paragraph held only the marker.
void UnorderedListItemConversionReaction::onPrefixMatched(EditContext&, RequestDispatcher& dispatcher,
                                                          const ParagraphNode& paragraph, const QString&) {
  dispatcher.execute({std::make_shared<ReplaceNodeRequest>(paragraph.id(), ListItemNode::unordered(paragraph.id(), SpannedText())),
                      prefixCaretAt(paragraph.id(), 0, SelectionChangeType::placeCaret, "contentChange")});
}

OrderedListItemConversionReaction::OrderedListItemConversionReaction()
    : ParagraphPrefixConversionReaction(QRegularExpression(QStringLiteral("^\\s*\\d+[.)]\\s+$"))) {}

// A number up to 1 can start a list anywhere. A higher one needs the node directly above to be an
// ordered item whose ordinal is one lower: below item 3, "4. " converts while "5. " stays plain
// text.
void OrderedListItemConversionReaction::onPrefixMatched(EditContext& context, RequestDispatcher& dispatcher,
                                                        const ParagraphNode& paragraph, const QString& prefix) {
  static const QRegularExpression digits(QStringLiteral("\\d+"));
  bool ok = false;
  const int number = digits.match(prefix).captured(0).toInt(&ok);
  if (!ok) return;  // too large for an integer
  if (number > 1) {
    const MutableDocument& document = context.document();
    const auto before = std::dynamic_pointer_cast<const ListItemNode>(document.getNodeBeforeById(paragraph.id()));
    if (!before || before->type() != ListItemType::ordered) return;
    if (number != computeListItemOrdinalValue(*before, document) + 1) return;
  }
  // The typed number is not passed on to the item; ordinals are worked out from the document by
  // computeListItemOrdinalValue().
  dispatcher.execute({std::make_shared<ReplaceNodeRequest>(paragraph.id(), ListItemNode::ordered(paragraph.id(), SpannedText())),
                      prefixCaretAt(paragraph.id(), 0, SelectionChangeType::placeCaret, "contentChange")});
}

// Exactly one whitespace character may follow the ">", so a marker with two does not match.
BlockquoteConversionReaction::BlockquoteConversionReaction()
    : ParagraphPrefixConversionReaction(QRegularExpression(QStringLiteral("^>\\s$"))) {}

// A quote is still a ParagraphNode and differs only in its blockType. The metadata is built afresh
// with that single entry, so nothing from the old paragraph's metadata carries over.
void BlockquoteConversionReaction::onPrefixMatched(EditContext&, RequestDispatcher& dispatcher, const ParagraphNode& paragraph,
                                                   const QString&) {
  dispatcher.execute(
      {std::make_shared<ReplaceNodeRequest>(
           paragraph.id(), ParagraphNode::make(paragraph.id(), SpannedText(), 0,
                                               {{QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("blockquote"))}})),
       prefixCaretAt(paragraph.id(), 0, SelectionChangeType::placeCaret, "contentChange")});
}

void HorizontalRuleConversionReaction::react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) {
  if (changes.size() < 2) return;
  const MutableDocument& document = context.document();
  if (!EditInspector::didTypeSpace(document, changes)) return;
  const TextInsertionEvent* insertion = nullptr;
  // Walks back from the newest event. Events that are not document edits are passed over, but the
  // newest document edit must itself be a text insertion, or nothing is converted.
  for (auto it = changes.rbegin(); it != changes.rend() && !insertion; ++it) {
    if (const auto* edit = dynamic_cast<const DocumentEdit*>(it->get())) {
      insertion = edit->changeAs<TextInsertionEvent>();
      if (!insertion) return;
    }
  }
  if (!insertion) return;
  const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(insertion->nodeId()));
  if (!node) return;
  // The second form, an em dash and a hyphen, is what "---" looks like once the dash conversion
  // has merged its first two hyphens. There is no end anchor, so text after the space may exist
  // and is kept.
  static const QRegularExpression rule(QStringLiteral("^(---|\u2014-)\\s"));
  const QRegularExpressionMatch match = rule.match(node->text().textWithPlaceholders());
  if (!match.hasMatch()) return;
  const int length = static_cast<int>(match.capturedLength(0));
  // For "--- " the length is 4 and the space must have gone in at offset 3; for the form with the
  // em dash the numbers are 3 and 2.
  if (insertion->offset() != length - 1) return;  // the space must close the prefix
  // Inserting at the node's own index puts the rule in its place and moves the text node down by
  // one. The index can be read before the dispatch because the deletion stays inside this node.
  const int index = document.getNodeIndexById(node->id());
  dispatcher.execute(
      {std::make_shared<DeleteContentRequest>(DocumentRange(DocumentPosition::text(node->id(), 0), DocumentPosition::text(node->id(), length))),
       std::make_shared<InsertNodeAtIndexRequest>(index, std::make_shared<const HorizontalRuleNode>(Editor::createNodeId())),
       prefixCaretAt(node->id(), 0, SelectionChangeType::placeCaret, "contentChange")});
}

// Takes the first insertion of a lone hyphen among the events. For "a--" it sits at offset 2: the
// range 1 to 3 is deleted, the dash goes in at 1, and the caret lands at 2, just after the
// one-character dash.
void DashConversionReaction::react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) {
  if (changes.size() < 2) return;
  const TextInsertionEvent* hyphen = nullptr;
  for (const auto& change : changes) {
    const auto* edit = dynamic_cast<const DocumentEdit*>(change.get());
    const auto* insertion = edit ? edit->changeAs<TextInsertionEvent>() : nullptr;
    if (insertion && insertion->text().textWithPlaceholders() == QLatin1String("-")) {
      hyphen = insertion;
      break;
    }
  }
  if (!hyphen || hyphen->offset() == 0) return;
  const auto node = std::dynamic_pointer_cast<const TextNode>(context.document().getNodeById(hyphen->nodeId()));
  if (!node) return;
  const int offset = hyphen->offset();
  const SpannedText& text = node->text();
  // Both characters are read from the current text, not from the event. The bounds test must come
  // first, as it protects the charAt() calls.
  if (offset >= text.length() || text.charAt(offset - 1) != QLatin1Char('-') || text.charAt(offset) != QLatin1Char('-')) return;
  // "--" in code is not a dash.
  if (hasBlockType(*node, QStringLiteral("code"))) return;
  // Both hyphens are tested, because a code span may begin or end between them.
  const NamedTextAttribution code(QStringLiteral("code"));
  if (text.hasAttributionAt(offset - 1, code) || text.hasAttributionAt(offset, code)) return;
  // The dash gets the composer's current styles, not the attributions of the hyphens it replaces.
  dispatcher.execute(
      {std::make_shared<DeleteContentRequest>(
           DocumentRange(DocumentPosition::text(node->id(), offset - 1), DocumentPosition::text(node->id(), offset + 1))),
       std::make_shared<InsertTextRequest>(DocumentPosition::text(node->id(), offset - 1), QStringLiteral("\u2014"),
                                           context.composer().preferences().currentStyles()),
       prefixCaretAt(node->id(), offset, SelectionChangeType::placeCaret, "contentChange")});
}

}  // namespace tellwick::editor

/*
 * Builds the fixed list of items and the actions behind them. Most actions hand standardInsertion
 * a function that makes the new nodes, plus the place where the caret should land, given as a node
 * number among the new nodes and an offset in its text. The two typographic characters go through
 * insertTextAtCaret instead, which can write into the line at the caret. The node makers capture
 * by reference, which works because the insertion runs them before it returns.
 */
#include "features/quick_insert/data/items/universal_items.h"

#include "brava_editor/core/editor.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "features/quick_insert/data/standard_insertion.h"

namespace tellwick::quick_insert {

namespace {

using editor::Editor;
using editor::NodePtr;

// An empty blockType leaves the metadata entry out altogether, and standard_insertion.cpp reads
// such a paragraph as a plain one.
NodePtr paragraph(const QString& text, const QString& blockType = {}) { return newParagraph(text, {blockType}); }

// A marker paragraph, or the caret inside the one paragraph inserted.
QFuture<void> insertParagraph(const QuickInsertContext& context, const QString& text, const QString& blockType,
                              int caret) {
  // The lambda refers to this function's parameters, so it must run before the return; a deferred
  // standardInsertion would leave those references dangling.
  return standardInsertion(context, [&] { return std::vector<NodePtr>{paragraph(text, blockType)}; },
                           InsertSelection::caret(0, caret));
}

// Items are shared as const, so the lists the registry builds can hold the same item without
// copying its texts or its action.
QuickInsertItemPtr item(QuickInsertItem made) { return std::make_shared<const QuickInsertItem>(std::move(made)); }

}  // namespace

// The level goes into the block type unchecked: 2 gives "header2". The heading starts empty with
// the caret at offset 0.
QFuture<void> insertHeading(const QuickInsertContext& context, int level) {
  return insertParagraph(context, {}, QStringLiteral("header%1").arg(level), 0);
}

QFuture<void> insertListItem(const QuickInsertContext& context, editor::ListItemType type) {
  return standardInsertion(
      context,
      [&] {
        // The id is drawn inside the lambda, so each run gets a fresh one, and none is drawn when
        // there is no insertion point.
        const QString id = Editor::createNodeId();
        return std::vector<NodePtr>{type == editor::ListItemType::ordered ? editor::ListItemNode::ordered(id, {})
                                                                          : editor::ListItemNode::unordered(id, {})};
      },
      InsertSelection::caret(0, 0));
}

const QuickInsertItems& universalItems() {
  using C = QuickInsertCategory;
  // Built on the first call and kept for the life of the program. The braces are positional, so a
  // field added to QuickInsertItem anywhere but the end shifts the values in each entry. The order
  // here is also the order of registration.
  static const QuickInsertItems items = {
      item({"heading1", "Heading 1", "Top-level heading", "/h1", {"/heading1"}, "title", C::formatting, {}, {},
            [](const QuickInsertContext& c) { return insertHeading(c, 1); }}),
      item({"heading2", "Heading 2", "Second-level heading", "/h2", {"/heading2"}, "title", C::formatting, {}, {},
            [](const QuickInsertContext& c) { return insertHeading(c, 2); }}),
      item({"heading3", "Heading 3", "Third-level heading", "/h3", {"/heading3"}, "title", C::formatting, {}, {},
            [](const QuickInsertContext& c) { return insertHeading(c, 3); }}),
      item({"bulleted_list", "Bulleted List", "Unordered list", "/ul", {"/bullets", "/list"}, "format_list_bulleted",
            C::formatting, {}, {},
            [](const QuickInsertContext& c) { return insertListItem(c, editor::ListItemType::unordered); }}),
      item({"numbered_list", "Numbered List", "Ordered list", "/ol", {"/ordered", "/numbered"},
            "format_list_numbered", C::formatting, {}, {},
            [](const QuickInsertContext& c) { return insertListItem(c, editor::ListItemType::ordered); }}),
      item({"blockquote", "Blockquote", "Indented quotation block", "/quote", {"/blockquote", "/bq"}, "format_quote",
            C::formatting, {}, {},
            [](const QuickInsertContext& c) { return insertParagraph(c, {}, QStringLiteral("blockquote"), 0); }}),
      item({"horizontal_rule", "Horizontal Rule", "Visual section divider", "/hr", {"/divider", "/rule"},
            "horizontal_rule", C::formatting, {}, {},
            [](const QuickInsertContext& c) {
              // The rule has no text to hold a caret, and the selection is always set as a text
              // position, so an empty paragraph follows it and node 1 takes the caret.
              return standardInsertion(
                  c,
                  [] {
                    return std::vector<NodePtr>{std::make_shared<const editor::HorizontalRuleNode>(Editor::createNodeId()),
                                                paragraph({})};
                  },
                  InsertSelection::caret(1, 0));
            }}),
      item({"page_break", "Page Break", "Force a new page in export", "/pagebreak", {"/pb", "/newpage"},
            "insert_page_break_outlined", C::structure, {}, {},
            [](const QuickInsertContext& c) {
              // The marker is a paragraph with text of its own; the caret goes to the empty
              // paragraph after it, so that typing on does not change the marker.
              return standardInsertion(
                  c,
                  [] {
                    return std::vector<NodePtr>{paragraph(QStringLiteral("--- PAGE BREAK ---"), QStringLiteral("pageBreak")),
                                                paragraph({})};
                  },
                  InsertSelection::caret(1, 0));
            }}),
      item({"inline_note", "Inline Note", "Non-printing author note", "/note", {"/comment", "/annotation"},
            "sticky_note_2_outlined", C::special, {}, {},
            [](const QuickInsertContext& c) {
              // "Note: " is six characters long, so the caret stands at its end, ready for the
              // note.
              return insertParagraph(c, QStringLiteral("Note: "), QStringLiteral("inlineNote"), 6);
            }}),
      item({"todo_marker", "TODO Marker", "Non-printing task reminder", "/todo", {"/task", "/fixme"},
            "check_box_outline_blank", C::special, {}, {},
            [](const QuickInsertContext& c) {
              return insertParagraph(c, QStringLiteral("[TODO: ]"), QStringLiteral("todoMarker"), 7);
            }}),
      item({"em_dash", "Em Dash", QString::fromUtf8("Insert \u2014 character"), "/em", {"/emdash", "/dash"}, "remove",
            C::special, {}, {}, [](const QuickInsertContext& c) { return insertTextAtCaret(c, QString(QChar(0x2014))); }}),
      item({"ellipsis", "Ellipsis", QString::fromUtf8("Insert \u2026 character"), "/...", {"/ellipsis", "/dots"},
            "keyboard_control", C::special, {}, {},
            [](const QuickInsertContext& c) { return insertTextAtCaret(c, QString(QChar(0x2026))); }}),
  };
  return items;
}

}  // namespace tellwick::quick_insert

/*
 * Builds a document, a composer and an editor from one line of markup, and turns the live document
 * back into such a line, so a test can state its start and its result as strings. The constructor
 * parses the parts into nodes first and sets the selection last, through the editor. context()
 * then lends raw pointers to the three objects, and markup() reads whatever the edits have left.
 * Reading accepts less than writing shows: alignment, italics, list items and a selection inside a
 * paragraph appear only in the output.
 */
#pragma once

// A document written as markup for the quick-insert tests: " / " separates
// the nodes, "|" is the caret, "[" and "]" a selection, "hr" a rule and
// "[hr]" a selected one. A paragraph reads back as "kind@align:text" (the
// kind left out for "paragraph", the alignment when set), with "_" around
// text that is italic throughout; list items read "ul:" and "ol:".

#include <QRegularExpression>
#include <QStringList>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "features/quick_insert/domain/entities/quick_insert_context.h"

namespace tellwick::quick_insert::testing {

using namespace editor;

// Gives an empty string when the node has no block type or the value is not a named attribution;
// the cast passes a null pointer through, so neither case needs a check of its own.
inline QString blockTypeOf(const DocumentNode& node) {
  const MetadataValue value = node.getMetadataValue(QStringLiteral("blockType"));
  const TextAttribution* attribution = value.asAttribution();
  const auto* named = dynamic_cast<const NamedTextAttribution*>(attribution);
  return named ? named->name() : QString();
}

inline bool isItalicThroughout(const SpannedText& text) {
  // Without this the loop would find nothing against empty text and an empty paragraph would read
  // "__".
  if (text.isEmpty()) return false;
  const NamedTextAttribution italics(QStringLiteral("italics"));
  for (int i = 0; i < text.length(); ++i) {
    if (!text.hasAttributionAt(i, italics)) return false;
  }
  return true;
}

struct MarkupDocument {
  explicit MarkupDocument(const QString& markup) {
    std::vector<NodePtr> nodes;
    std::optional<DocumentSelection> selection;
    const QStringList parts = markup.split(QStringLiteral(" / "));
    for (int i = 0; i < parts.size(); ++i) {
      // Ids count the parts from zero, rules included: in "one / |" the caret is in "n1". Tests
      // address nodes by these ids.
      const QString id = QStringLiteral("n%1").arg(i);
      QString part = parts[i];
      if (part == QLatin1String("[hr]") || part == QLatin1String("hr")) {
        nodes.push_back(std::make_shared<const HorizontalRuleNode>(id));
        if (part.startsWith('[')) {
          // The caret sits on the far side of the rule, so an insertion there comes after it.
          selection = DocumentSelection::collapsed(DocumentPosition(id, UpstreamDownstreamNodePosition::downstream()));
        }
        continue;
      }
      MetadataMap metadata;
      // Only a word directly followed by a colon at the start counts as a kind, and only the
      // first: "figureCaption:Figure 1: Caption" keeps "Figure 1: Caption" as its text. Plain text
      // opening with such a word would lose it.
      static const QRegularExpression kindPrefix(QStringLiteral("^(\\w+):"));
      if (const QRegularExpressionMatch kind = kindPrefix.match(part); kind.hasMatch()) {
        metadata.set(QStringLiteral("blockType"), MetadataValue(NamedTextAttribution::make(kind.captured(1))));
        // The kind has to go before the caret is looked up, so that the offset counts the text
        // alone: "sceneHeading:SCENE 3|" puts the caret at 7.
        part.remove(0, kind.capturedLength());
      }
      if (const int caret = part.indexOf('|'); caret >= 0) {
        part.remove(caret, 1);
        selection = DocumentSelection::collapsed(DocumentPosition::text(id, caret));
      }
      nodes.push_back(ParagraphNode::make(id, SpannedText(part), 0, metadata));
    }
    document = std::make_shared<MutableDocument>(std::move(nodes));
    composer = std::make_shared<MutableDocumentComposer>();
    editor = std::make_unique<Editor>(
        std::vector<EditContext::Entry>{{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}},
        defaultRequestHandlers(), defaultEditorReactions());
    // Markup without a caret leaves the composer with no selection, which is how tests check that
    // an item then does nothing.
    if (selection) {
      editor->execute(std::make_shared<ChangeSelectionRequest>(*selection, SelectionChangeType::placeCaret,
                                                               QStringLiteral("userInteraction")));
    }
  }

  // The pointers are borrowed, so this object must outlive the context, and replacing the editor
  // makes earlier contexts invalid. Project lists and prompts are left for the caller to set.
  QuickInsertContext context() const {
    QuickInsertContext c;
    c.document = document.get();
    c.composer = composer.get();
    c.editor = editor.get();
    c.projectId = QStringLiteral("p1");
    return c;
  }

  // The document back as markup, with the caret or selection marked.
  QString markup() const {
    const std::optional<DocumentSelection>& selection = composer->selection();
    QStringList out;
    for (const NodePtr& node : *document) {
      if (dynamic_cast<const HorizontalRuleNode*>(node.get())) {
        out << QStringLiteral("hr");
        continue;
      }
      const auto* text = dynamic_cast<const TextNode*>(node.get());
      QString body = text ? text->text().textWithPlaceholders() : QStringLiteral("?");
      if (selection && selection->extent().nodeId() == node->id() && selection->base().nodeId() == node->id()) {
        const int base = selection->base().nodePositionAs<TextNodePosition>()->offset();
        const int extent = selection->extent().nodePositionAs<TextNodePosition>()->offset();
        if (base == extent) {
          body.insert(base, '|');
        } else {
          body.insert(extent, ']');
          body.insert(base, '[');
        }
      }
      // Added after the caret marks, so the underscores stand outside them.
      if (text && isItalicThroughout(text->text())) body = '_' + body + '_';
      QString kind = blockTypeOf(*node);
      if (const QString* align = node->getMetadataValue(QStringLiteral("textAlign")).asString()) {
        kind = (kind == QLatin1String("paragraph") ? QString() : kind) + '@' + *align;
      }
      if (const auto* item = dynamic_cast<const ListItemNode*>(node.get())) {
        kind = item->type() == ListItemType::ordered ? QStringLiteral("ol") : QStringLiteral("ul");
      }
      out << (kind == QLatin1String("paragraph") ? body : kind + ':' + body);
    }
    return out.join(QStringLiteral(" / "));
  }

  // Document and composer are shared with the editor's context, so a test can swap the editor and
  // keep both.
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
};

}  // namespace tellwick::quick_insert::testing

/*
 * Builds a document, a composer and an editor that share them, so a test can send requests through
 * the editor and then read the result straight from the document or composer. The helpers wrap
 * common requests and pass them to the editor one execute at a time, while textOf and ids read the
 * document without going through it. Time stands still until the test changes the clock value,
 * which makes history grouping repeatable.
 */
#pragma once

// An editor over a small document with every handler of the text, deletion,
// node and composer commands, and a clock the test moves.

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::editor::testing {

// The whole default table.
inline std::vector<Editor::RequestHandler> allHandlers() { return defaultRequestHandlers(); }

inline NodePtr para(const QString& id, const QString& text) { return ParagraphNode::make(id, SpannedText(text)); }

struct EditorFixture {
  explicit EditorFixture(std::vector<NodePtr> nodes, std::vector<std::shared_ptr<EditReaction>> reactions = {},
                         std::vector<EditContext::Entry> extra = {})
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()) {
    std::vector<EditContext::Entry> editables{{QStringLiteral("document"), document},
                                              {QStringLiteral("composer"), composer}};
    // Extra editables join after the document and composer, so a test can register a spy under its
    // own key.
    for (auto& e : extra) editables.push_back(std::move(e));
    // The clock lambda reads now through this, so the fixture must stay at the address where it
    // was built; moving it would leave the editor reading the old object.
    editor = std::make_unique<Editor>(std::move(editables), allHandlers(), std::move(reactions), [this] { return now; });
  }

  void run(EditRequestPtr request) { editor->execute(std::move(request)); }
  void caret(const QString& id, int offset) {
    run(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, offset)),
                                                 SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
  }
  void select(DocumentPosition base, DocumentPosition extent) {
    run(std::make_shared<ChangeSelectionRequest>(DocumentSelection(std::move(base), std::move(extent)),
                                                 SelectionChangeType::expandSelection, QStringLiteral("userInteraction")));
  }
  // Inserts at the given position, wherever the caret is.
  void type(const QString& id, int offset, const QString& text) {
    run(std::make_shared<InsertTextRequest>(DocumentPosition::text(id, offset), text));
  }
  QString textOf(const QString& id) const {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document->getNodeById(id));
    return node ? node->text().textWithPlaceholders() : QStringLiteral("<none>");
  }
  QStringList ids() const {
    QStringList out;
    for (const auto& n : *document) out << n->id();
    return out;
  }

  // Counts microseconds: the grouping tests add 50000 for a 50 ms gap.
  qint64 now = 1000000;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
};

}  // namespace tellwick::editor::testing

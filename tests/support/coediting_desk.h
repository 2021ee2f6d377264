#pragma once

// One writer's editor for the co-editing peer and benchmark: a document with
// the default request handlers and reactions, typed into the way a typed key
// goes (a caret placed, then CommonEditorOperations::insertCharacter), each
// keystroke 200 ms after the last so it is a history entry of its own.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"

namespace tellwick::testing {

class CoEditingDesk {
 public:
  explicit CoEditingDesk(std::shared_ptr<editor::MutableDocument> document)
      : document_(std::move(document)), composer_(std::make_shared<editor::MutableDocumentComposer>()) {
    editor_ = std::make_unique<editor::Editor>(
        std::vector<editor::EditContext::Entry>{{QStringLiteral("document"), document_},
                                                {QStringLiteral("composer"), composer_}},
        editor::defaultRequestHandlers(), editor::defaultEditorReactions(), [this] { return now_; });
    ops_ = std::make_unique<editor::CommonEditorOperations>(*document_, *editor_, *composer_, [] { return nullptr; });
  }

  editor::MutableDocument& document() { return *document_; }
  editor::Editor& editor() { return *editor_; }
  editor::MutableDocumentComposer& composer() { return *composer_; }

  // The caret at `offset` of the node (its end when negative).
  void placeCaret(const QString& nodeId, int offset = -1) {
    if (offset < 0) offset = static_cast<int>(textOf(nodeId).size());
    editor_->execute(std::make_shared<editor::ChangeSelectionRequest>(
        editor::DocumentSelection::collapsed(editor::DocumentPosition::text(nodeId, offset)),
        editor::SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
  }
  // One keystroke per character at the caret; `changed` after each, as the editor view reports it.
  void type(const QString& text, const std::function<void()>& changed = {}) {
    for (const QChar ch : text) {
      now_ += 200000;
      ops_->insertCharacter(QString(ch));
      if (changed) changed();
    }
  }
  // The node's text, placeholders as U+FFFC; "<none>" when it is not a text node.
  QString textOf(const QString& nodeId) const {
    const auto node = std::dynamic_pointer_cast<const editor::TextNode>(document_->getNodeById(nodeId));
    return node ? node->text().textWithPlaceholders() : QStringLiteral("<none>");
  }

 private:
  std::shared_ptr<editor::MutableDocument> document_;
  std::shared_ptr<editor::MutableDocumentComposer> composer_;
  std::unique_ptr<editor::Editor> editor_;
  std::unique_ptr<editor::CommonEditorOperations> ops_;
  qint64 now_ = 1000000;
};

}  // namespace tellwick::testing

#pragma once

// Plain text from the clipboard: one line into the node at the paste
// position, every further line a paragraph below it, addresses linked, the
// caret right after the pasted text. On a block's edge every line becomes a
// paragraph beside the block, which stays.
//
// Copied nodes paste the same way, each under a new id: the first one's text
// with its marks goes into the node at the position, the others follow it
// whole. Pasted into an empty text node they take its place, so a copied
// heading or list stays what it was, unless they are words from inside one
// node (a bare paragraph), whose text joins the node as typed text does.

#include "brava_editor/core/editor.h"

#include <optional>

namespace tellwick::editor {

class DocumentNode;
class MutableDocument;
class ParagraphNode;

class PasteEditorRequest final : public EditRequest {
 public:
  PasteEditorRequest(QString content, DocumentPosition pastePosition)
      : content(std::move(content)), pastePosition(std::move(pastePosition)) {}
  PasteEditorRequest(std::vector<NodePtr> nodes, DocumentPosition pastePosition)
      : nodes(std::move(nodes)), pastePosition(std::move(pastePosition)) {}
  const QString content;
  // Copied nodes in place of plain text.
  const std::optional<std::vector<NodePtr>> nodes;
  const DocumentPosition pastePosition;
  QString typeName() const override { return QStringLiteral("PasteEditorRequest"); }
};

// Lines end at "\r\n", "\r" or "\n"; NUL characters are dropped. The parsed
// paragraphs (or the copies of the given nodes) and the split's node id are
// made at the first run and kept, so a rerun makes the same nodes.
class PasteEditorCommand final : public EditCommand {
 public:
  PasteEditorCommand(QString content, DocumentPosition pastePosition)
      : content_(std::move(content)), position_(std::move(pastePosition)) {}
  PasteEditorCommand(std::vector<NodePtr> nodes, DocumentPosition pastePosition)
      : given_(std::move(nodes)), position_(std::move(pastePosition)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("PasteEditorCommand"); }

  // One paragraph per line, with its addresses linked.
  static std::vector<std::shared_ptr<const ParagraphNode>> parseContent(const QString& content);

 private:
  void pasteBesideBlock(MutableDocument& document, CommandExecutor& executor, const DocumentNode& block,
                        TextAffinity edge);

  QString content_;
  std::optional<std::vector<NodePtr>> given_;
  DocumentPosition position_;
  std::optional<std::vector<NodePtr>> paragraphs_;
  std::optional<QString> splitNodeId_;
};

EditCommandPtr handlePasteEditorRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor

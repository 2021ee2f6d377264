#pragma once

// Putting characters into a text node: plain text with a set of
// attributions, plain text at the caret with the composer's styles, and an
// already styled text.

#include "brava_editor/core/editor.h"

#include <optional>

namespace tellwick::editor {

class InsertTextRequest final : public EditRequest {
 public:
  InsertTextRequest(DocumentPosition documentPosition, QString textToInsert, AttributionSet attributions = {})
      : documentPosition(std::move(documentPosition)),
        textToInsert(std::move(textToInsert)),
        attributions(std::move(attributions)) {}
  const DocumentPosition documentPosition;
  const QString textToInsert;
  const AttributionSet attributions;
  QString typeName() const override { return QStringLiteral("InsertTextRequest"); }
};

class InsertPlainTextAtCaretRequest final : public EditRequest {
 public:
  explicit InsertPlainTextAtCaretRequest(QString plainText) : plainText(std::move(plainText)) {}
  const QString plainText;
  QString typeName() const override { return QStringLiteral("InsertPlainTextAtCaretRequest"); }
};

// A position in a missing or non-text node logs a SHOUT line and changes
// nothing; a node position that is not a text one in a text node fails.
class InsertTextCommand final : public EditCommand {
 public:
  InsertTextCommand(DocumentPosition documentPosition, QString textToInsert, AttributionSet attributions)
      : position_(std::move(documentPosition)), text_(std::move(textToInsert)), attributions_(std::move(attributions)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("InsertTextCommand"); }
  QString describe() const override;

 private:
  DocumentPosition position_;
  QString text_;
  AttributionSet attributions_;
};

// Draws the id of a paragraph it may add after a block once, at its first
// run, so a rerun on the same state makes the same paragraph.
class InsertPlainTextAtCaretCommand final : public EditCommand {
 public:
  InsertPlainTextAtCaretCommand(QString plainText, AttributionSet attributions)
      : text_(std::move(plainText)), attributions_(std::move(attributions)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("InsertPlainTextAtCaretCommand"); }

 private:
  QString text_;
  AttributionSet attributions_;
  std::optional<QString> newParagraphId_;
};

// Keeps the inserted text's spans and placeholders; leaves the selection alone.
class InsertSpannedTextCommand final : public EditCommand {
 public:
  InsertSpannedTextCommand(DocumentPosition documentPosition, SpannedText textToInsert)
      : position_(std::move(documentPosition)), text_(std::move(textToInsert)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("InsertSpannedTextCommand"); }

 private:
  DocumentPosition position_;
  SpannedText text_;
};

EditCommandPtr handleInsertTextRequest(Editor& editor, const EditRequest& request);
// Takes the composer's current styles.
EditCommandPtr handleInsertPlainTextAtCaretRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor

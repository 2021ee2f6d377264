/*
 * Declares the requests, commands and handlers for attribution changes. A handler recognises its
 * request type and builds the matching command from the request's fields; the command then runs
 * the one shared execute, with its mode fixed by its constructor. The request fields are const, so
 * a request cannot be altered between its creation and its handling.
 */
#pragma once

// Adding, removing and toggling attributions over a range that may cross
// nodes. Block nodes in the range are skipped; the selection never moves.

#include "brava_editor/core/editor.h"

namespace tellwick::editor {

// A collapsed range covers no character, so adding over it leaves the document as it was.
class AddTextAttributionsRequest final : public EditRequest {
 public:
  AddTextAttributionsRequest(DocumentRange documentRange, AttributionSet attributions)
      : documentRange(std::move(documentRange)), attributions(std::move(attributions)) {}
  const DocumentRange documentRange;
  const AttributionSet attributions;
  QString typeName() const override { return QStringLiteral("AddTextAttributionsRequest"); }
};

// Unlike adding, removing over a collapsed range still acts: it takes the attributions off the
// character that follows the caret, if the node has one there.
class RemoveTextAttributionsRequest final : public EditRequest {
 public:
  RemoveTextAttributionsRequest(DocumentRange documentRange, AttributionSet attributions)
      : documentRange(std::move(documentRange)), attributions(std::move(attributions)) {}
  const DocumentRange documentRange;
  const AttributionSet attributions;
  QString typeName() const override { return QStringLiteral("RemoveTextAttributionsRequest"); }
};

// Carries a selection where the other two carry a range. Base may come after extent, since the
// command normalizes the order before use.
class ToggleTextAttributionsRequest final : public EditRequest {
 public:
  ToggleTextAttributionsRequest(DocumentSelection documentSelection, AttributionSet attributions)
      : documentSelection(std::move(documentSelection)), attributions(std::move(attributions)) {}
  const DocumentSelection documentSelection;
  const AttributionSet attributions;
  QString typeName() const override { return QStringLiteral("ToggleTextAttributionsRequest"); }
};

// Shared body of the three commands. Subclasses choose only the mode and the name; execute is
// final, so a change to it affects adding, removing and toggling alike.
class TextAttributionsCommand : public EditCommand {
 public:
  // The order matters: execute uses the value as an index into its table of log names.
  enum class Mode { add, remove, toggle };
  void execute(EditContext& context, CommandExecutor& executor) final;

 protected:
  // Protected, so a command can be made only through a subclass that pairs the mode with its own
  // type name.
  TextAttributionsCommand(Mode mode, DocumentRange range, AttributionSet attributions)
      : mode_(mode), range_(std::move(range)), attributions_(std::move(attributions)) {}

 private:
  Mode mode_;
  DocumentRange range_;
  AttributionSet attributions_;
};

class AddTextAttributionsCommand final : public TextAttributionsCommand {
 public:
  AddTextAttributionsCommand(DocumentRange documentRange, AttributionSet attributions)
      : TextAttributionsCommand(Mode::add, std::move(documentRange), std::move(attributions)) {}
  QString typeName() const override { return QStringLiteral("AddTextAttributionsCommand"); }
};

class RemoveTextAttributionsCommand final : public TextAttributionsCommand {
 public:
  RemoveTextAttributionsCommand(DocumentRange documentRange, AttributionSet attributions)
      : TextAttributionsCommand(Mode::remove, std::move(documentRange), std::move(attributions)) {}
  QString typeName() const override { return QStringLiteral("RemoveTextAttributionsCommand"); }
};

// Removes the attributions when every selected character has all of them, else adds them.
class ToggleTextAttributionsCommand final : public TextAttributionsCommand {
 public:
  ToggleTextAttributionsCommand(DocumentSelection documentSelection, AttributionSet attributions)
      : TextAttributionsCommand(Mode::toggle, std::move(documentSelection), std::move(attributions)) {}
  QString typeName() const override { return QStringLiteral("ToggleTextAttributionsCommand"); }
};

// The handlers return null when the request is of another type, and none of them uses the editor
// argument.
EditCommandPtr handleAddTextAttributionsRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleToggleTextAttributionsRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleRemoveTextAttributionsRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor

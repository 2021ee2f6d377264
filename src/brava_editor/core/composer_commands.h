/*
 * Describes each composer change twice: as a request, which says what is wanted, and as a command,
 * which does it. A handler at the end of the header links the two by copying the request's fields
 * into a new command, so the command does not depend on the request staying alive. The two
 * clearing requests have no command of their own and use the changing command with an empty value.
 * Commands differ in their history behaviour: the interaction mode is nonHistorical, and style
 * removal takes its behaviour from whoever builds it.
 */
#pragma once

// Requests and commands that change the composer rather than the document:
// the selection, the composing region, the interaction mode and the styles
// waiting for the next typed text.

#include "brava_editor/core/edit_request.h"
#include "brava_editor/core/editor.h"

namespace tellwick::editor {

// The fields are const, so a request can be shared and sent again without one holder altering it
// for another.
class ChangeSelectionRequest final : public EditRequest {
 public:
  // Parameters and fields share their names: inside each pair of parentheses the name means the
  // parameter, so the moves empty the arguments and not the fields.
  ChangeSelectionRequest(std::optional<DocumentSelection> newSelection, SelectionChangeType changeType, QString reason)
      : newSelection(std::move(newSelection)), changeType(changeType), reason(std::move(reason)) {}
  // Empty asks for no selection at all.
  const std::optional<DocumentSelection> newSelection;
  // Ends up in the logged event and is not passed to the composer.
  const SelectionChangeType changeType;
  // Goes the other way from the change type: the composer is given it with the selection, and the
  // logged event does not carry it.
  const QString reason;

  QString typeName() const override { return QStringLiteral("ChangeSelectionRequest"); }
  // Any field added here must be compared here too, and hash() may use only fields that this
  // compares, or equal requests could hash differently.
  friend bool operator==(const ChangeSelectionRequest& a, const ChangeSelectionRequest& b) {
    return a.newSelection == b.newSelection && a.changeType == b.changeType && a.reason == b.reason;
  }
  std::size_t hash() const;
};

// Carries no data: its handler supplies the clearSelection change type and the "userInteraction"
// reason.
class ClearSelectionRequest final : public EditRequest {
 public:
  QString typeName() const override { return QStringLiteral("ClearSelectionRequest"); }
};

// Holds only the selection to set. The old one is read when the command runs, so a command built
// well before that still logs the value it really replaced.
class ChangeSelectionCommand final : public EditCommand {
 public:
  ChangeSelectionCommand(std::optional<DocumentSelection> newSelection, SelectionChangeType changeType, QString reason)
      : newSelection_(std::move(newSelection)), changeType_(changeType), reason_(std::move(reason)) {}
  // Runs the command at once through `executor`.
  static void run(CommandExecutor& executor, std::optional<DocumentSelection> newSelection,
                  SelectionChangeType changeType, const QString& reason);

  // Does nothing, and logs nothing, when the composer already has this selection.
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ChangeSelectionCommand"); }
  QString describe() const override;

 private:
  std::optional<DocumentSelection> newSelection_;
  SelectionChangeType changeType_;
  QString reason_;
};

class ChangeComposingRegionRequest final : public EditRequest {
 public:
  explicit ChangeComposingRegionRequest(std::optional<DocumentRange> composingRegion)
      : composingRegion(std::move(composingRegion)) {}
  // Empty asks for no composing region, which gives the same command as
  // ClearComposingRegionRequest.
  const std::optional<DocumentRange> composingRegion;
  QString typeName() const override { return QStringLiteral("ChangeComposingRegionRequest"); }
  friend bool operator==(const ChangeComposingRegionRequest& a, const ChangeComposingRegionRequest& b) {
    return a.composingRegion == b.composingRegion;
  }
};

class ClearComposingRegionRequest final : public EditRequest {
 public:
  QString typeName() const override { return QStringLiteral("ClearComposingRegionRequest"); }
};

class ChangeComposingRegionCommand final : public EditCommand {
 public:
  explicit ChangeComposingRegionCommand(std::optional<DocumentRange> composingRegion)
      : composingRegion_(std::move(composingRegion)) {}
  // Logs its event on each run, whether or not the region differs from the one before.
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ChangeComposingRegionCommand"); }

 private:
  std::optional<DocumentRange> composingRegion_;
};

// Names the mode wanted and is not a toggle, so sending the same request twice asks for the same
// state twice.
class ChangeInteractionModeRequest final : public EditRequest {
 public:
  explicit ChangeInteractionModeRequest(bool isInteractionModeDesired)
      : isInteractionModeDesired(isInteractionModeDesired) {}
  const bool isInteractionModeDesired;
  // The two shared requests the keyboard action sends.
  static const EditRequestPtr& on();
  static const EditRequestPtr& off();
  QString typeName() const override { return QStringLiteral("ChangeInteractionModeRequest"); }
  friend bool operator==(const ChangeInteractionModeRequest& a, const ChangeInteractionModeRequest& b) {
    return a.isInteractionModeDesired == b.isInteractionModeDesired;
  }
  // Two fixed, different values: equal requests hash alike, and on and off stay apart.
  std::size_t hash() const { return isInteractionModeDesired ? 1231 : 1237; }
};

class ChangeInteractionModeCommand final : public EditCommand {
 public:
  explicit ChangeInteractionModeCommand(bool isInteractionModeDesired) : desired_(isInteractionModeDesired) {}
  // Leaves the executor unused, so a mode switch adds no event to the transaction's changes.
  void execute(EditContext& context, CommandExecutor& executor) override;
  HistoryBehavior historyBehavior() const override { return HistoryBehavior::nonHistorical; }
  QString typeName() const override { return QStringLiteral("ChangeInteractionModeCommand"); }

 private:
  bool desired_;
};

class RemoveComposerPreferenceStylesRequest final : public EditRequest {
 public:
  explicit RemoveComposerPreferenceStylesRequest(AttributionSet stylesToRemove) : stylesToRemove(std::move(stylesToRemove)) {}
  const AttributionSet stylesToRemove;
  QString typeName() const override { return QStringLiteral("RemoveComposerPreferenceStylesRequest"); }
};

class RemoveComposerPreferenceStylesCommand final : public EditCommand {
 public:
  // The history behaviour is the builder's choice, so one command serves removals that belong in
  // the undo history and those that do not. The request's handler passes undoable.
  RemoveComposerPreferenceStylesCommand(AttributionSet stylesToRemove, HistoryBehavior historyBehavior)
      : styles_(std::move(stylesToRemove)), behavior_(historyBehavior) {}
  // Takes the styles out of the composer's preferences; the document's text is not touched.
  void execute(EditContext& context, CommandExecutor& executor) override;
  HistoryBehavior historyBehavior() const override { return behavior_; }
  QString typeName() const override { return QStringLiteral("RemoveComposerPreferenceStylesCommand"); }

 private:
  AttributionSet styles_;
  HistoryBehavior behavior_;
};

// The handlers of these requests: a command for the request they know, else none.
EditCommandPtr handleChangeSelectionRequest(Editor& editor, const EditRequest& request);
// Answers with a ChangeSelectionCommand for an empty selection.
EditCommandPtr handleClearSelectionRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleChangeComposingRegionRequest(Editor& editor, const EditRequest& request);
// Answers with a ChangeComposingRegionCommand for an empty region.
EditCommandPtr handleClearComposingRegionRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleChangeInteractionModeRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleRemoveComposerPreferenceStylesRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor

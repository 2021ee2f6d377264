/*
 * Turns requests about the composer into commands, and carries those commands out. A handler gives
 * back null for a request of another type, so null means "not mine" and not a failure. A command
 * writes to the composer it finds in the edit context; the selection and composing region commands
 * then log an event through the executor, while the interaction mode and style commands log none.
 */
#include "brava_editor/core/composer_commands.h"

#include <QHash>

namespace tellwick::editor {

// Built from the same three fields that operator== compares, so equal requests hash alike. A
// missing selection counts as 0.
std::size_t ChangeSelectionRequest::hash() const {
  return (newSelection ? newSelection->hash() : 0) * 31 + static_cast<std::size_t>(changeType) * 7 + qHash(reason);
}

void ChangeSelectionCommand::run(CommandExecutor& executor, std::optional<DocumentSelection> newSelection,
                                 SelectionChangeType changeType, const QString& reason) {
  // For commands that move the selection as a part of their own work: the change goes through the
  // executor they were given.
  executor.executeCommand(std::make_shared<ChangeSelectionCommand>(std::move(newSelection), changeType, reason));
}

void ChangeSelectionCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocumentComposer& composer = context.composer();
  // Copied before the composer is written to, since the event needs the value being replaced.
  const std::optional<DocumentSelection> old = composer.selection();
  // Only the selections are compared: the same selection with another reason or change type sets
  // nothing and logs nothing.
  if (old == newSelection_) return;
  composer.setSelectionWithReason(newSelection_, reason_);
  executor.logChange(std::make_shared<SelectionChangeEvent>(old, newSelection_, changeType_));
}

QString ChangeSelectionCommand::describe() const {
  return QStringLiteral("Change selection (") + editor::toString(changeType_) + QStringLiteral("): ") +
         (newSelection_ ? newSelection_->toString() : QStringLiteral("null"));
}

void ChangeComposingRegionCommand::execute(EditContext& context, CommandExecutor& executor) {
  // There is no equality test as there is for the selection, so setting the region it already has
  // still logs an event.
  context.composer().composingRegion().setValue(composingRegion_);
  executor.logChange(std::make_shared<ComposingRegionChangeEvent>(composingRegion_));
}

const EditRequestPtr& ChangeInteractionModeRequest::on() {
  // Built on the first call and shared by the later ones, which works because the request is
  // const.
  static const EditRequestPtr request = std::make_shared<const ChangeInteractionModeRequest>(true);
  return request;
}

const EditRequestPtr& ChangeInteractionModeRequest::off() {
  static const EditRequestPtr request = std::make_shared<const ChangeInteractionModeRequest>(false);
  return request;
}

void ChangeInteractionModeCommand::execute(EditContext& context, CommandExecutor&) {
  context.composer().setIsInteractionMode(desired_);
}

void RemoveComposerPreferenceStylesCommand::execute(EditContext& context, CommandExecutor&) {
  context.composer().preferences().removeStyles(styles_);
}

EditCommandPtr handleChangeSelectionRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<ChangeSelectionRequest>(request);
  return r ? std::make_shared<ChangeSelectionCommand>(r->newSelection, r->changeType, r->reason) : nullptr;
}

EditCommandPtr handleClearSelectionRequest(Editor&, const EditRequest& request) {
  if (!requestAs<ClearSelectionRequest>(request)) return nullptr;
  // Clearing is a change to no selection, so it passes through the same equality test: with
  // nothing selected, no event is logged.
  return std::make_shared<ChangeSelectionCommand>(std::nullopt, SelectionChangeType::clearSelection,
                                                  QStringLiteral("userInteraction"));
}

EditCommandPtr handleChangeComposingRegionRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<ChangeComposingRegionRequest>(request);
  return r ? std::make_shared<ChangeComposingRegionCommand>(r->composingRegion) : nullptr;
}

EditCommandPtr handleClearComposingRegionRequest(Editor&, const EditRequest& request) {
  // Here too, clearing is the ordinary change command with an empty value.
  return requestAs<ClearComposingRegionRequest>(request) ? std::make_shared<ChangeComposingRegionCommand>(std::nullopt)
                                                         : nullptr;
}

EditCommandPtr handleChangeInteractionModeRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<ChangeInteractionModeRequest>(request);
  return r ? std::make_shared<ChangeInteractionModeCommand>(r->isInteractionModeDesired) : nullptr;
}

EditCommandPtr handleRemoveComposerPreferenceStylesRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<RemoveComposerPreferenceStylesRequest>(request);
  // A removal asked for by request is undoable; code that wants another history behaviour has to
  // build the command itself.
  return r ? std::make_shared<RemoveComposerPreferenceStylesCommand>(r->stylesToRemove, HistoryBehavior::undoable)
           : nullptr;
}

}  // namespace tellwick::editor

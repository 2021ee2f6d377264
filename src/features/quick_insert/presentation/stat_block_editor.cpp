/*
 * Carries a stat block through an edit: the node is looked up by id, its system, fields and link
 * fill the dialog request, and a confirmed result becomes one replace request on the editor.
 * Character work sits around that request: a new character is created before it, because the node
 * needs the new id, while an already linked one receives the data after it. A reported failure on
 * the character side does not stop the block's own change and shows only in the outcome.
 */
#include "features/quick_insert/presentation/stat_block_editor.h"

#include "brava_editor/core/document_composer.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/quick_insert/data/stat_blocks/stat_block_characters.h"

namespace tellwick::quick_insert {

std::shared_ptr<const editor::StatBlockNode> findStatBlockAtSelection(const editor::MutableDocument& document,
                                                                      const editor::MutableDocumentComposer& composer) {
  const auto& selection = composer.selection();
  if (!selection) return nullptr;
  return std::dynamic_pointer_cast<const editor::StatBlockNode>(document.getNodeById(selection->extent().nodeId()));
}

namespace {

using editor::StatBlockNode;

// Null both for an id that is no longer in the document and for a node of another kind, so one
// check covers both.
std::shared_ptr<const StatBlockNode> statBlockById(const editor::Editor& editor, const QString& nodeId) {
  return std::dynamic_pointer_cast<const StatBlockNode>(editor.document().getNodeById(nodeId));
}

StatBlockEditOutcome applyEdit(editor::Editor& editor, const StatBlockNode& node, const StatBlockDialogResult& result,
                               const StatBlockEditInputs& inputs) {
  const editor::BlockFields& data = result.statBlockData;
  bool characterFailed = false;
  // Starts from the node's present link, so a failed creation leaves that link in place instead of
  // clearing it.
  std::optional<QString> link = node.linkedCharacterId();
  bool written = false;
  if (result.createNewCharacter) {
    // As the tabletop insert does: a new character of the open project, linked.
    if (inputs.characters) {
      auto created = createStatBlockCharacter(*inputs.characters, inputs.projectId, data);
      if (created) {
        link = QString::fromStdString(created.value().id);
        // The new character was already created from this data, so the copy step at the end is
        // skipped.
        written = true;
      } else {
        characterFailed = true;
      }
    } else {
      characterFailed = true;
    }
  } else if (result.choseNone) {
    link.reset();
  } else if (result.linkedCharacterId) {
    link = result.linkedCharacterId;
  }
  // Otherwise the dialog showed no linked character: the link stays.

  StatBlockNode::Changes changes;
  changes.system = data.contains(QStringLiteral("_system")) ? data.value(QStringLiteral("_system")) : node.system();
  changes.fields = data;
  changes.linkedCharacterId = link;
  // Set exactly when `link` is empty, so the two fields of the change cannot contradict each
  // other.
  changes.clearLinkedCharacterId = !link.has_value();
  editor.execute(std::make_shared<editor::ReplaceStatBlockNodeRequest>(node.id(), std::move(changes)));

  // Also runs when the dialog named no character: a block linked to A keeps A, and A gets the new
  // data.
  if (link && !written) {
    if (!inputs.characters) {
      characterFailed = true;
    } else if (copyStatBlockToCharacter(*inputs.characters, *link, inputs.projectId, data) == StatBlockCopy::failed) {
      characterFailed = true;
    }
  }
  return characterFailed ? StatBlockEditOutcome::updatedCharacterNotUpdated : StatBlockEditOutcome::updated;
}

}  // namespace

QFuture<StatBlockEditOutcome> editStatBlockInDocument(editor::Editor& editor, const QString& nodeId,
                                                      StatBlockEditInputs inputs, QPointer<QObject> guard) {
  const auto node = statBlockById(editor, nodeId);
  if (!node || !inputs.openDialog) return QtFuture::makeReadyFuture(StatBlockEditOutcome::cancelled);
  StatBlockDialogRequest request;
  request.characters = inputs.projectCharacters;
  request.system = node->system();
  request.data = node->fields();
  request.initialLinkedCharacterId = node->linkedCharacterId();
  QFuture<std::optional<StatBlockDialogResult>> dialog = inputs.openDialog(request);
  editor::Editor* target = &editor;
  // Takes over `inputs`, so `openDialog` has to be called before this point.
  const auto finish = [target, nodeId, inputs = std::move(inputs), guard](
                          const std::optional<StatBlockDialogResult>& result) {
    // The closure holds a bare pointer to the editor, so `guard` is tested before `target` is
    // touched.
    if (!result || !guard) return StatBlockEditOutcome::cancelled;
    // The block may have been deleted while the dialog was open.
    const auto current = statBlockById(*target, nodeId);
    if (!current) return StatBlockEditOutcome::cancelled;
    return applyEdit(*target, *current, *result, inputs);
  };
  // A dialog that has already answered is applied right here, without needing a context object.
  if (dialog.isFinished()) return QtFuture::makeReadyFuture(finish(dialog.result()));
  QObject* context = guard ? guard.data() : nullptr;
  if (!context) return QtFuture::makeReadyFuture(StatBlockEditOutcome::cancelled);
  // With `guard`'s object as context the edit runs in that object's thread.
  return dialog.then(context, finish);
}

}  // namespace tellwick::quick_insert

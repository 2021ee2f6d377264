#pragma once

// Editing a stat block already in the document: the dialog opens on its
// data, the result replaces the node in one step of undo, and the data is
// copied into the linked character of the open project.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/characters/domain/entities/character_entity.h"
#include "features/quick_insert/presentation/stat_block_dialog.h"

namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::editor {
class Editor;
class MutableDocument;
class MutableDocumentComposer;
class StatBlockNode;
}  // namespace tellwick::editor

namespace tellwick::quick_insert {

// The stat block the selection's extent is in; none without a selection or
// when that node is not a stat block.
std::shared_ptr<const editor::StatBlockNode> findStatBlockAtSelection(const editor::MutableDocument& document,
                                                                      const editor::MutableDocumentComposer& composer);

using StatBlockDialogOpener = std::function<QFuture<std::optional<StatBlockDialogResult>>(const StatBlockDialogRequest&)>;

struct StatBlockEditInputs {
  // The characters the editor screen loaded, and the open project.
  std::vector<characters::CharacterEntity> projectCharacters;
  QString projectId;
  // None: the character copy counts as failed.
  std::shared_ptr<characters::CharacterRepository> characters;
  StatBlockDialogOpener openDialog;
};

enum class StatBlockEditOutcome {
  cancelled,
  updated,
  // The block changed; reading, creating or writing its character failed.
  updatedCharacterNotUpdated,
};

// Resolves once the dialog is closed and the edit ran. A node gone by then,
// or an editor whose owner `guard` is gone, changes nothing (cancelled).
QFuture<StatBlockEditOutcome> editStatBlockInDocument(editor::Editor& editor, const QString& nodeId,
                                                      StatBlockEditInputs inputs, QPointer<QObject> guard);

}  // namespace tellwick::quick_insert

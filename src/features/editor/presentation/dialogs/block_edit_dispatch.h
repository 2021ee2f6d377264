#pragma once

// Editing a block card through its dialog: which dialog a block opens with
// what it holds, and the one replace request an answer becomes, so the edit
// is undone in one step. The dialogs themselves are registered by key.

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "brava_editor/core/edit_request.h"
#include "features/documents/domain/entities/block_fields.h"
#include "platform/json/json.h"

namespace tellwick::editor {

class DocumentNode;

// The edited values as an object, or none when the dialog was cancelled.
using BlockEditAnswer = std::function<void(std::optional<Json> answer)>;
// Opens under `context` with what the block holds and answers once.
using BlockEditDialog = std::function<void(const Json& given, QWidget* context, BlockEditAnswer answer)>;
// By the block class's short name: "RoomEntry", "Recipe", "RandomTable", "Quest", "NpcDialogue", "Item",
// "FootnoteDefinition", "DualDialogue", "DmNote", "CalloutBox", "Affiliation", "Ability".
using BlockEditDialogs = std::map<QString, BlockEditDialog>;

struct BlockEditPlan {
  QString kind{};
  Json given{};
  QString successText{};
  // The field-map blocks: their answer's fields are copied to this entry.
  bool copiesFields = false;
  std::optional<QString> linkedCompendiumId{};
  // The one request for an answer; none when the answer is not an object.
  std::function<EditRequestPtr(const Json& answer)> request{};
};

// None for blocks edited elsewhere (stat blocks) and for every other node.
std::optional<BlockEditPlan> blockEditPlan(const DocumentNode& node, const QString& projectId);

// An answer's "fields" as texts; none without a "fields" object.
std::optional<BlockFields> blockEditAnswerFields(const Json& answer);

}  // namespace tellwick::editor

#pragma once

// The edit dialogs of the document's block cards. Each show function opens
// its dialog in the window's modal layer over `context` with the block's
// values and resolves once: with the result map on Save, with none on
// Cancel, Escape, a press beside an untouched dialog, or the compendium
// banner's "Open in Compendium". The dialogs never touch the document.
//
// Value blocks answer one entry per edited field, keyed by the node field's
// name; field-map blocks answer {"fields": {...}}: the given map with the
// dialog's keys written in (present keys keep their place, new ones are
// appended), so keys a dialog does not show survive.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/documents/domain/entities/block_fields.h"
#include "platform/json/json.h"

class QWidget;

namespace tellwick::quick_insert {

using BlockEditResult = std::optional<Json>;

QFuture<BlockEditResult> showCalloutBoxEditDialog(QWidget* context, const QString& calloutType, const QString& text,
                                                  const ThemeData& theme);
QFuture<BlockEditResult> showFootnoteEditDialog(QWidget* context, int footnoteNumber, const QString& bodyText,
                                                const ThemeData& theme);
QFuture<BlockEditResult> showDmNoteEditDialog(QWidget* context, const QString& gmTitle, const QString& noteText,
                                              const ThemeData& theme);
QFuture<BlockEditResult> showNpcDialogueEditDialog(QWidget* context, const QString& npcName,
                                                   const QString& dialogueText, const ThemeData& theme);
QFuture<BlockEditResult> showDualDialogueEditDialog(QWidget* context, const QString& character1,
                                                    const QString& dialogue1, const QString& character2,
                                                    const QString& dialogue2, const ThemeData& theme);
QFuture<BlockEditResult> showRoomEntryEditDialog(QWidget* context, const QString& roomName, const QString& readAloud,
                                                 const QString& description, const QString& monsters,
                                                 const QString& treasure, const ThemeData& theme);
QFuture<BlockEditResult> showRandomTableEditDialog(QWidget* context, const QString& dieType,
                                                   const std::optional<QString>& title, const QStringList& rows,
                                                   const ThemeData& theme);

// Where "Open in Compendium" goes once its dialog has closed; unset: the
// compendium profile through the process-wide router.
using OpenCompendiumProfile = std::function<void(const QString& projectId, const QString& entryId)>;

struct FieldMapEditInputs {
  editor::BlockFields fields;
  std::optional<QString> linkedCompendiumId;
  QString projectId;
  ThemeData theme;
  OpenCompendiumProfile openCompendiumProfile;
};

QFuture<BlockEditResult> showAbilityEditDialog(QWidget* context, const FieldMapEditInputs& inputs);
QFuture<BlockEditResult> showAffiliationEditDialog(QWidget* context, const FieldMapEditInputs& inputs);
QFuture<BlockEditResult> showQuestEditDialog(QWidget* context, const FieldMapEditInputs& inputs);
QFuture<BlockEditResult> showItemEditDialog(QWidget* context, const FieldMapEditInputs& inputs);
QFuture<BlockEditResult> showRecipeEditDialog(QWidget* context, const FieldMapEditInputs& inputs);

// The editor screen's table of dialogs by block kind ("CalloutBox",
// "RandomTable", "Item", ...): each reads the values the screen gives as
// JSON, opens its dialog and answers once. Same type as the screen's
// BlockEditDialogs.
using BlockEditAnswerCallback = std::function<void(std::optional<Json> answer)>;
using BlockEditDialogOpener = std::function<void(const Json& given, QWidget* context, BlockEditAnswerCallback answer)>;
std::map<QString, BlockEditDialogOpener> blockNodeEditDialogs(std::function<ThemeData()> theme,
                                                               OpenCompendiumProfile openCompendiumProfile = {});

}  // namespace tellwick::quick_insert

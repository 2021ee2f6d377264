#pragma once

// What an insert action works on: the open document with its editor and
// selection, a little project knowledge, and the prompts it may ask through.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "features/characters/domain/entities/character_entity.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"
#include "features/quick_insert/domain/entities/tabletop_dialog_values.h"
#include "features/ttrpg/domain/compendium_picker_result.h"

namespace tellwick::editor {
class Editor;
class MutableDocument;
class MutableDocumentComposer;
}  // namespace tellwick::editor

namespace tellwick::ttrpg {
struct CompendiumEntryInfo;
}

namespace tellwick::quick_insert {

// The dialogs an action may open over the editor. The editor screen answers
// with real dialogs, tests with scripted answers; every answer of none means
// the writer cancelled.
class QuickInsertPrompts {
 public:
  virtual ~QuickInsertPrompts() = default;
  // One of `names`, or none.
  virtual QFuture<std::optional<QString>> chooseName(const QString& title, const QStringList& names) = 0;
  // The tabletop dialogs. Prompts that do not offer one answer none.
  // The skill check's callout in the system's notation; none when nothing was entered.
  virtual QFuture<std::optional<QString>> skillCheck(StatBlockSystem system);
  virtual QFuture<std::optional<RoomEntryValues>> roomEntry();
  virtual QFuture<std::optional<RandomTableConfig>> randomTable();
  virtual QFuture<std::optional<StatBlockDialogResult>> statBlock(const StatBlockDialogRequest& request);
  // The compendium picker over the entries of one kind (never empty), titled
  // with the kind's label: an entry, create new, or none.
  virtual QFuture<std::optional<ttrpg::CompendiumPickerResult>> compendiumPicker(
      const QString& typeLabel, const std::vector<ttrpg::CompendiumEntryInfo>& entries);
};

struct InsertionPoint {
  int index = -1;
  QString nodeId;

  bool operator==(const InsertionPoint&) const = default;
};

struct QuickInsertContext {
  editor::MutableDocument* document = nullptr;
  editor::MutableDocumentComposer* composer = nullptr;
  editor::Editor* editor = nullptr;
  QString projectId;
  // As the editor screen loaded them; empty until then.
  std::shared_ptr<const std::vector<characters::CharacterEntity>> projectCharacters;
  std::shared_ptr<const std::vector<locations::LocationEntity>> projectLocations;
  std::shared_ptr<QuickInsertPrompts> prompts;
  std::optional<StatBlockSystem> statBlockSystem;

  // The node the caret (the selection's extent) is in; none without a
  // selection or when that node is gone.
  std::optional<InsertionPoint> getInsertionPoint() const;
};

}  // namespace tellwick::quick_insert

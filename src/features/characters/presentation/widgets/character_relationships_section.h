#pragma once

// The Links tab's own list of a character's relationships: free-text names
// with a type and a note, kept in the custom field "_relationships" and
// written with the profile's Save. It never touches the relationships table
// that the relationship map draws.

#include <QFrame>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/characters/presentation/widgets/character_link_sections.h"

class QVBoxLayout;

namespace tellwick::projects {
class HomeDialog;
}

namespace tellwick::characters {

struct LocalRelationship {
  std::string id;
  std::string characterName;
  RelationshipType type = RelationshipType::neutral;
  std::optional<std::string> description;

  // None for an element that is not a map or has no text "id" or "characterName".
  static std::optional<LocalRelationship> fromMap(const Json& map);
  // {"id", "characterName", "type", "description"} in this order; description null when none.
  Json toMap() const;
  bool operator==(const LocalRelationship&) const = default;
};

// The icon of a type in this list ("person_off" for enemy).
QString localRelationshipIcon(RelationshipType type);

class RelationshipsSection : public QFrame {
  Q_OBJECT

 public:
  RelationshipsSection(CharacterGetter current, CharacterUpdate onUpdate, ThemeData theme, QWidget* parent = nullptr);

  // The dialogs; each returns the dialog shown.
  projects::HomeDialog* showAddRelationshipDialog();
  projects::HomeDialog* showEditRelationshipDialog(int position);

  // The shown entries, in list order.
  std::vector<LocalRelationship> entries() const;
  // "title | subtitle | icon" per tile.
  QStringList tiles() const;

 private:
  // A stored element this list cannot read stays as it was, unseen.
  struct Slot {
    std::optional<LocalRelationship> entry;
    Json stored;
  };
  int slotOf(int position) const;
  void saveRelationships();
  void showTiles();

  CharacterGetter current_;
  CharacterUpdate onUpdate_;
  ThemeData theme_;
  std::vector<Slot> slots_;
  QWidget* list_ = nullptr;
};

}  // namespace tellwick::characters

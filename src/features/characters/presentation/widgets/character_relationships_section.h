#pragma once

// The Links tab's list of a character's relationships. One with another
// character of the project is the relationship map's own (the relationships
// table, written at once); a free-text name that matches no character stays
// in the custom field "_relationships", written with the profile's Save. The
// name field offers the project's characters.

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
  RelationshipsSection(CharacterGetter current, CharacterUpdate onUpdate, ThemeData theme, QWidget* parent = nullptr,
                       LinksTabServices services = {});

  // The dialogs; each returns the dialog shown.
  projects::HomeDialog* showAddRelationshipDialog();
  projects::HomeDialog* showEditRelationshipDialog(int position);

  // The profile's own entries, in list order.
  std::vector<LocalRelationship> entries() const;
  // The map's relationships of this character, shown first, oldest first.
  const std::vector<RelationshipEntity>& mapEntries() const { return mapEntries_; }
  // "title | subtitle | icon" per tile.
  QStringList tiles() const;

 private:
  // A stored element this list cannot read stays as it was, unseen.
  struct Slot {
    std::optional<LocalRelationship> entry;
    Json stored;
  };
  int slotOf(int position) const;
  void loadMapEntries();
  // The project character (not this one) the name is, by its trimmed text in any letter case.
  const CharacterEntity* characterNamed(const QString& name) const;
  QString nameOf(const std::string& characterId) const;
  // Stores an entry whose name is a character as the map's relationship
  // (`existing` when it was one); false when it is no character's.
  bool storeOnMap(const LocalRelationship& entry, const RelationshipEntity* existing);
  projects::HomeDialog* showMapRelationshipDialog(const RelationshipEntity& relationship);
  QStringList completions() const;
  void saveRelationships();
  void showTiles();

  CharacterGetter current_;
  CharacterUpdate onUpdate_;
  ThemeData theme_;
  LinksTabServices services_;
  std::vector<CharacterEntity> projectCharacters_;
  std::vector<RelationshipEntity> mapEntries_;
  std::vector<Slot> slots_;
  QWidget* list_ = nullptr;
};

}  // namespace tellwick::characters

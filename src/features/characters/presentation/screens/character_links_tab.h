#pragma once

// The profile's Links tab: what ties a character to the rest of the project.
// Stat block, relationships list, custom fields, notes and tags change the
// edited copy (written with Save); a variant and board links are written at
// once by their sections.

#include <QScrollArea>
#include <QString>

#include "core/theme/theme_data.h"
#include "features/characters/presentation/widgets/character_link_sections.h"

class QVBoxLayout;

namespace tellwick::projects {
class HomeDialog;
}

namespace tellwick::characters {

class RelationshipsSection;

// The custom fields the writer sees, in stored order: none whose key starts
// with "_", nor "statBlockData", "parentCharacterId" or "parentCharacterName".
Json visibleCustomFields(const Json& customFields);

class CharacterLinksTab : public QScrollArea {
  Q_OBJECT

 public:
  CharacterLinksTab(CharacterGetter current, CharacterUpdate onUpdate, QString projectId, LinksTabServices services,
                    ThemeData theme, QWidget* parent = nullptr);

  // "Add Custom Field"; a name that is already a key keeps its value.
  projects::HomeDialog* addCustomField();

  StatBlockSection* statBlock() const { return statBlock_; }
  VariantsSection* variants() const { return variants_; }
  RelationshipsSection* relationships() const { return relationships_; }
  BoardsSection* boards() const { return boards_; }
  // The parent's name on the "Variant of" card, or none.
  std::optional<QString> variantOf() const;
  // The custom-field rows' labels, in order.
  QStringList customFieldLabels() const;

 private:
  void showCustomFields();
  void removeCustomField(const std::string& key);

  CharacterGetter current_;
  CharacterUpdate onUpdate_;
  ThemeData theme_;
  QLabel* variantOf_ = nullptr;
  StatBlockSection* statBlock_ = nullptr;
  VariantsSection* variants_ = nullptr;
  RelationshipsSection* relationships_ = nullptr;
  BoardsSection* boards_ = nullptr;
  QWidget* fieldRows_ = nullptr;
};

}  // namespace tellwick::characters

#pragma once

// An encounter: overview, type, difficulty and tier, read-aloud text, its
// location and map, the creatures, a plain quick entry, terrain and hazards,
// treasure, development, tags and notes. Creatures, terrain and treasure are
// working copies made once when it opens.

#include <QStringList>
#include <vector>

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class TtrpgChipInputField;
class TtrpgDynamicListBuilder;

class EncounterForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit EncounterForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);

  TtrpgDynamicListBuilder* creatureList() const { return creatureList_; }
  TtrpgChipInputField* terrainChips() const { return terrain_; }

 private:
  QWidget* creatureRow(const Json& creature, std::function<void(const Json&)> onChanged, QWidget* parent) const;

  std::vector<Json> creatures_;
  QStringList terrainHazards_;
  QStringList treasure_;
  TtrpgDynamicListBuilder* creatureList_ = nullptr;
  TtrpgChipInputField* terrain_ = nullptr;
};

}  // namespace tellwick::ttrpg

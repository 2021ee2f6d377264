#pragma once

// A spell of a game system other than qob (whose spells are abilities).

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class SpellForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit SpellForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

#pragma once

// An item, and a stat block entry: type, rarity, value, weight, damage and the
// texts around them. It keeps no values of its own.

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class ItemForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit ItemForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

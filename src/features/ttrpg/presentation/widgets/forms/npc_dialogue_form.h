#pragma once

// What an NPC says, with the GM's notes.

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class NpcDialogueForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit NpcDialogueForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

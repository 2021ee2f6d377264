#pragma once

// A room of a dungeon: the text read aloud, its details, monsters and treasure.

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class RoomEntryForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit RoomEntryForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

#pragma once

// A handout: its type, the file it names (only stored, never opened), whether
// players see it and when it is revealed.

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class HandoutForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit HandoutForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

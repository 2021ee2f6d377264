#pragma once

// A note for the GM alone.

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class DmNoteForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit DmNoteForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

#pragma once

// A change of standing with a group: its name, type, change and reason.

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class AffiliationForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit AffiliationForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

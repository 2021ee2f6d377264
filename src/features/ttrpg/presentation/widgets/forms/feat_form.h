#pragma once

// A feat of a game system other than qob (whose feats are abilities).

#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {

class FeatForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit FeatForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);
};

}  // namespace tellwick::ttrpg

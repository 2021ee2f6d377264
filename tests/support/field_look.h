#pragma once

// Every combo box of a dialog is drawn in the app's field look, none left as
// the toolkit's plain box (white, hard-edged on a beige page).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include "core/widgets/form_controls.h"

namespace tellwick::testing {

inline ::testing::AssertionResult combosTakeTheFieldLook(const QWidget* root) {
  const QList<QComboBox*> combos = root->findChildren<QComboBox*>();
  if (combos.isEmpty()) return ::testing::AssertionFailure() << "no combo box";
  for (QComboBox* combo : combos) {
    if (!qobject_cast<FieldComboBox*>(combo)) {
      return ::testing::AssertionFailure() << "a plain combo box: " << combo->accessibleName().toStdString();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tellwick::testing

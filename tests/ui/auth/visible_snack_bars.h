#pragma once

// The texts of the snack bars a window shows now.

#include <QStringList>
#include <QWidget>

#include "core/utils/app_snack_bar.h"

namespace tellwick::auth {

inline QStringList visibleSnackBars(const QWidget& window) {
  QStringList texts;
  for (auto* bar : window.findChildren<AppSnackBar*>()) {
    if (bar->isVisible()) texts << bar->text();
  }
  return texts;
}

}  // namespace tellwick::auth

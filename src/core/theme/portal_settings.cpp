/*
 * Peels D-Bus variant layers off a setting's value, at most three, and stops at the first value
 * that is not a variant.
 */
#include "core/theme/portal_settings.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace tellwick::portal {

QVariant unwrapSettingValue(QVariant value) {
  for (int depth = 0; depth < 3; ++depth) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
      const QDBusArgument arg = value.value<QDBusArgument>();
      // An argument holding something else, such as a structure, is returned still packed.
      if (arg.currentType() != QDBusArgument::VariantType) break;
      QDBusVariant inner;
      arg >> inner;
      value = inner.variant();
    } else {
      break;
    }
  }
  return value;
}

}  // namespace tellwick::portal

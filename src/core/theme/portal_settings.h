#pragma once

// The XDG desktop portal's settings interface, read for the OS preferences
// Qt 6.4 does not report (dark mode, reduced motion).

#include <QString>
#include <QVariant>

namespace tellwick::portal {

inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
inline constexpr int kTimeoutMs = 2000;

// Read answers a variant inside a variant; ReadOne and SettingChanged one.
QVariant unwrapSettingValue(QVariant value);

}  // namespace tellwick::portal

#pragma once

// Common font names, as design themes and named styles give them, mapped
// onto the families that ship with the application. Pure lookups: an exact
// match (case and spaces matter) maps, anything else passes unchanged, and
// neither checks that the result exists.

#include <QString>
#include <optional>

namespace tellwick {

// The family under which the toolkit knows a shipped font, written without
// spaces ("Garamond" -> "EBGaramond").
QString resolveToolkitFontFamily(const QString& family);
std::optional<QString> resolveToolkitFontFamily(const std::optional<QString>& family);

// The family under which the PDF writer finds a shipped font's files, with
// its spaces ("Garamond" -> "EB Garamond").
QString resolvePdfFontFamily(const QString& family);
std::optional<QString> resolvePdfFontFamily(const std::optional<QString>& family);

}  // namespace tellwick

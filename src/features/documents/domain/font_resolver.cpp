/*
 * Translates requested font names into shipped family names through two tables, one for the
 * toolkit and one for the PDF writer. Both go through the same scan, and a name without an entry
 * comes back unchanged. The optional overloads pass none through and otherwise call the plain
 * ones.
 */
#include "features/documents/domain/font_resolver.h"

#include <QLatin1String>
#include <utility>

namespace tellwick {

namespace {

using Entry = std::pair<const char*, const char*>;

// No result in this table is itself a requested name, so resolving twice gives the same as once.
// The two tables may choose different faces: Times New Roman is Merriweather here and Liberation
// Serif for PDF.
constexpr Entry kToolkitFamilies[] = {
    {"Garamond", "EBGaramond"},
    {"Source Serif", "SourceSerif4"},
    {"Montserrat", "Inter"},
    {"Literata", "EBGaramond"},
    {"Atkinson Hyperlegible", "AtkinsonHyperlegible"},
    {"Comic Neue", "ComicNeue"},
    {"Libre Baskerville", "LibreBaskerville"},
    {"Times New Roman", "Merriweather"},
    {"Times", "Merriweather"},
    {"Georgia", "Lora"},
    {"Baskerville", "LibreBaskerville"},
    {"Helvetica", "Inter"},
    {"Arial", "Inter"},
    {"Verdana", "OpenSans"},
    {"Courier", "CourierPrime"},
    {"Courier New", "CourierPrime"},
    {"Palatino", "CrimsonPro"},
    {"Palatino Linotype", "CrimsonPro"},
    {"Book Antiqua", "CrimsonPro"},
};

// "Libre Baskerville" already is the loader's name, so it has no entry;
// Times takes the face of the same widths.
constexpr Entry kPdfFamilies[] = {
    {"Garamond", "EB Garamond"},
    {"Source Serif", "Source Serif 4"},
    {"Montserrat", "Inter"},
    {"Literata", "EB Garamond"},
    {"Atkinson Hyperlegible", "Atkinson Hyperlegible"},
    {"Comic Neue", "Comic Neue"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Georgia", "Lora"},
    {"Baskerville", "Libre Baskerville"},
    {"Helvetica", "Inter"},
    {"Arial", "Inter"},
    {"Verdana", "Open Sans"},
    {"Courier", "Courier Prime"},
    {"Courier New", "Courier Prime"},
    {"Palatino", "Crimson Pro"},
    {"Palatino Linotype", "Crimson Pro"},
    {"Book Antiqua", "Crimson Pro"},
};

// The array size is deduced, so a table can grow without a count to update. The first match wins
// and its result isn't looked up again.
template <std::size_t N>
QString lookUp(const Entry (&table)[N], const QString& family) {
  for (const auto& [requested, shipped] : table) {
    if (family == QLatin1String(requested)) return QString::fromLatin1(shipped);
  }
  return family;
}

}  // namespace

QString resolveToolkitFontFamily(const QString& family) { return lookUp(kToolkitFamilies, family); }

std::optional<QString> resolveToolkitFontFamily(const std::optional<QString>& family) {
  if (!family) return std::nullopt;
  // The dereferenced value is a QString, which selects the other overload rather than this one.
  return resolveToolkitFontFamily(*family);
}

QString resolvePdfFontFamily(const QString& family) { return lookUp(kPdfFamilies, family); }

std::optional<QString> resolvePdfFontFamily(const std::optional<QString>& family) {
  if (!family) return std::nullopt;
  return resolvePdfFontFamily(*family);
}

}  // namespace tellwick

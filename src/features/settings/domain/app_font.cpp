/*
 * Supplies the category labels, the font hash and the single list of shipped fonts, which is built
 * on first use and then shared by all callers.
 */
#include "features/settings/domain/app_font.h"

#include <QHash>

namespace tellwick {

QString fontCategoryLabel(FontCategory category) {
  switch (category) {
    case FontCategory::serif: return QStringLiteral("Serif");
    case FontCategory::sansSerif: return QStringLiteral("Sans-Serif");
    case FontCategory::monospace: return QStringLiteral("Monospace");
    case FontCategory::accessibility: return QStringLiteral("Accessibility");
    case FontCategory::custom: return QStringLiteral("Custom");
  }
  return {};
}

// Hashes the family alone because operator== compares it alone: fonts that differ only in display
// name are equal and must hash alike. The inner call picks Qt's overload for QString, so it does
// not recurse.
size_t qHash(const AppFont& font, size_t seed) { return qHash(font.family, seed); }

const std::vector<AppFont>& builtInFonts() {
  // Initialised once, also when several threads make the first call at the same time.
  static const std::vector<AppFont> fonts = [] {
    auto font = [](const char* family, const char* displayName, FontCategory category) {
      return AppFont{QString::fromLatin1(family), QString::fromLatin1(displayName), category, true};
    };
    // The order is the listed one, not grouped by category: Cinzel, a serif, follows the
    // accessibility fonts. The first text is the rendering name, the second the one shown, as in
    // "EBGaramond" and "EB Garamond".
    return std::vector<AppFont>{
        font("Merriweather", "Merriweather", FontCategory::serif),
        font("Lora", "Lora", FontCategory::serif),
        font("EBGaramond", "EB Garamond", FontCategory::serif),
        font("LibreBaskerville", "Libre Baskerville", FontCategory::serif),
        font("CrimsonPro", "Crimson Pro", FontCategory::serif),
        font("SourceSerif4", "Source Serif 4", FontCategory::serif),
        font("Inter", "Inter", FontCategory::sansSerif),
        font("Nunito", "Nunito", FontCategory::sansSerif),
        font("OpenSans", "Open Sans", FontCategory::sansSerif),
        font("CourierPrime", "Courier Prime", FontCategory::monospace),
        font("JetBrainsMono", "JetBrains Mono", FontCategory::monospace),
        font("OpenDyslexic", "OpenDyslexic", FontCategory::accessibility),
        font("Lexend", "Lexend", FontCategory::accessibility),
        font("AtkinsonHyperlegible", "Atkinson Hyperlegible", FontCategory::accessibility),
        font("ComicNeue", "Comic Neue", FontCategory::accessibility),
        font("Cinzel", "Cinzel", FontCategory::serif),
    };
  }();
  return fonts;
}

}  // namespace tellwick

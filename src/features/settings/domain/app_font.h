#pragma once

// The font families a user can choose for the interface and for manuscript
// text: the families shipped with the application and the ones imported.

#include <QString>
#include <array>
#include <cstddef>
#include <vector>

namespace tellwick {

enum class FontCategory { serif, sansSerif, monospace, accessibility, custom };

inline constexpr std::array<FontCategory, 5> kFontCategories = {
    FontCategory::serif, FontCategory::sansSerif, FontCategory::monospace, FontCategory::accessibility,
    FontCategory::custom};

// "Serif", "Sans-Serif", "Monospace", "Accessibility", "Custom".
QString fontCategoryLabel(FontCategory category);

inline constexpr char kDefaultFontFamily[] = "Merriweather";

struct AppFont {
  // The name text is rendered with; also what makes two fonts the same.
  QString family;
  QString displayName;
  FontCategory category = FontCategory::custom;
  // Shipped with the application (false for imported fonts).
  bool isBundled = false;

  friend bool operator==(const AppFont& a, const AppFont& b) { return a.family == b.family; }
};

size_t qHash(const AppFont& font, size_t seed = 0);

// The shipped families, in the order pickers list them.
const std::vector<AppFont>& builtInFonts();

}  // namespace tellwick

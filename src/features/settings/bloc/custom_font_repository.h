#pragma once

// The list of imported fonts, kept in the preference "custom_fonts" as one
// JSON text: [{"family": ..., "displayName": ...}, ...] in import order.

#include "features/settings/domain/app_font.h"

#include <memory>
#include <vector>

namespace tellwick {

class PreferenceStore;

inline constexpr char kCustomFontsKey[] = "custom_fonts";

class CustomFontRepository {
 public:
  explicit CustomFontRepository(std::shared_ptr<PreferenceStore> store);

  // Empty when nothing is stored, and also when the stored text does not
  // decode or any element lacks a text "family" and "displayName".
  std::vector<AppFont> loadCustomFonts() const;

  // Appends the font unless one of its family is listed; a failed write is
  // logged and the list stays as it was in memory.
  void addCustomFont(const AppFont& font);

 private:
  void save(const std::vector<AppFont>& fonts);

  std::shared_ptr<PreferenceStore> store_;
};

}  // namespace tellwick

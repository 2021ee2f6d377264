/*
 * Reads and writes the imported font list as a single preference text. Nothing is cached: adding a
 * font loads the stored list, appends to it and writes all of it back, so each call starts from
 * what the store holds.
 */
#include "features/settings/bloc/custom_font_repository.h"

#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

#include <algorithm>

namespace tellwick {

CustomFontRepository::CustomFontRepository(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

std::vector<AppFont> CustomFontRepository::loadCustomFonts() const {
  if (!store_) return {};
  const auto stored = store_->getString(kCustomFontsKey);
  // Two levels are tested: the read itself may have failed, or it worked and found no value.
  if (!stored || !*stored) return {};
  const auto parsed = parseJson(std::string_view(**stored));
  if (!parsed || !parsed->is_array()) return {};
  std::vector<AppFont> fonts;
  for (const Json& element : *parsed) {
    const Json* family = jsonFind(element, "family");
    const Json* displayName = jsonFind(element, "displayName");
    // One bad element empties the whole result, including the fonts already gathered from the
    // elements before it.
    if (!family || !displayName || !family->is_string() || !displayName->is_string()) return {};
    // Only the two texts are stored; the category and the last flag are set to the same values for
    // every loaded font.
    fonts.push_back(AppFont{toQString(family->get_ref<const std::string&>()),
                            toQString(displayName->get_ref<const std::string&>()), FontCategory::custom, false});
  }
  return fonts;
}

void CustomFontRepository::addCustomFont(const AppFont& font) {
  std::vector<AppFont> fonts = loadCustomFonts();
  if (std::find(fonts.begin(), fonts.end(), font) != fonts.end()) return;
  fonts.push_back(font);
  save(fonts);
}

// The text is replaced as a whole, so `fonts` must hold the earlier entries as well as the new
// one.
void CustomFontRepository::save(const std::vector<AppFont>& fonts) {
  Json list = Json::array();
  for (const AppFont& font : fonts) {
    list.push_back(Json{{"family", toStdString(font.family)}, {"displayName", toStdString(font.displayName)}});
  }
  if (auto written = store_->setString(kCustomFontsKey, dumpJson(list)); !written) {
    logDebug(QStringLiteral("CustomFontRepository"),
             QStringLiteral("Failed to save custom fonts: ") + QString::fromStdString(written.error().message));
  }
}

}  // namespace tellwick

#pragma once

// The two font families the user chose, the interface font ("app_font") and
// the manuscript font ("writing_font"), plus the fonts imported into the
// custom-fonts folder. Loading registers every imported file first, so the
// families are usable before anything shows them.

#include "features/settings/bloc/custom_font_loader.h"
#include "features/settings/bloc/custom_font_repository.h"
#include "features/settings/domain/app_font.h"
#include "platform/state/cubit.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tellwick {

class PreferenceStore;

inline constexpr char kAppFontKey[] = "app_font";
inline constexpr char kWritingFontKey[] = "writing_font";

struct FontState {
  QString appFontFamily = QString::fromLatin1(kDefaultFontFamily);
  QString writingFontFamily = QString::fromLatin1(kDefaultFontFamily);
  std::vector<AppFont> customFonts;
  bool isLoading = true;

  static FontState initial() { return FontState{}; }

  FontState copyWith(std::optional<QString> appFontFamily = std::nullopt,
                     std::optional<QString> writingFontFamily = std::nullopt,
                     std::optional<std::vector<AppFont>> customFonts = std::nullopt,
                     std::optional<bool> isLoading = std::nullopt) const;

  friend bool operator==(const FontState&, const FontState&) = default;
};

class FontCubit : public Cubit<FontState> {
 public:
  // The locator's form: imported fonts live in the documents folder's
  // "custom_fonts". `store` must be loaded already; the stored settings are
  // read before the constructor returns.
  explicit FontCubit(std::shared_ptr<PreferenceStore> store);
  FontCubit(std::shared_ptr<PreferenceStore> store, CustomFontLoader loader);

  // Shown at once, then stored; a failed write is not reported.
  void setAppFont(const QString& family);
  void setWritingFont(const QString& family);

  // The new family, or nothing when the bytes could not be kept or
  // registered (then the list and state stay as they were).
  std::optional<QString> importCustomFont(const QByteArray& bytes, const QString& fileName);

 private:
  void loadSettings();
  void store(const char* key, const QString& family);

  std::shared_ptr<PreferenceStore> store_;
  CustomFontLoader loader_;
  CustomFontRepository repository_;
};

}  // namespace tellwick

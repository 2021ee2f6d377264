/*
 * Keeps the chosen app and writing fonts and the imported list as cubit state, backed by the
 * preference store. Construction reads the names, has the loader register the imported files, then
 * emits the loaded state. Setters emit before they store, while an import goes through the loader,
 * then the repository, then the state, so a font is listed only once it has been registered.
 */
#include "features/settings/bloc/font_cubit.h"

#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

#include <algorithm>

namespace tellwick {

// An empty argument keeps the old value, so a caller changing a later field passes nullopt for
// those before it.
FontState FontState::copyWith(std::optional<QString> app, std::optional<QString> writing,
                              std::optional<std::vector<AppFont>> custom, std::optional<bool> loading) const {
  FontState next = *this;
  if (app) next.appFontFamily = std::move(*app);
  if (writing) next.writingFontFamily = std::move(*writing);
  if (custom) next.customFonts = std::move(*custom);
  if (loading) next.isLoading = *loading;
  return next;
}

FontCubit::FontCubit(std::shared_ptr<PreferenceStore> store) : FontCubit(std::move(store), CustomFontLoader()) {}

// The repository is built from the member store_, since the parameter has been moved from by then;
// store_ must stay declared before repository_.
FontCubit::FontCubit(std::shared_ptr<PreferenceStore> store, CustomFontLoader loader)
    : Cubit(FontState::initial()), store_(std::move(store)), loader_(std::move(loader)), repository_(store_) {
  loadSettings();
}

void FontCubit::loadSettings() {
  if (!store_) {
    // Even with nothing to read, isLoading has to go to false, or watchers would wait for good.
    emitState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, false));
    return;
  }
  const auto app = store_->getString(kAppFontKey);
  const auto writing = store_->getString(kWritingFontKey);
  // Imported files register even when the stored names are unreadable.
  loader_.reloadAll();
  // One failed read is enough to leave both families at their defaults, even if the other name was
  // read.
  if (!app || !writing) {
    const auto& error = !app ? app.error() : writing.error();
    logDebug(QStringLiteral("FontCubit"),
             QStringLiteral("Failed to load font settings: ") + QString::fromStdString(error.message));
    emitState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, false));
    return;
  }
  const QString fallback = QString::fromLatin1(kDefaultFontFamily);
  // A name never stored is not an error and gives the default family. The list comes from the
  // repository, not from the families that reloadAll returned.
  emitState(FontState{*app ? QString::fromStdString(**app) : fallback,
                      *writing ? QString::fromStdString(**writing) : fallback, repository_.loadCustomFonts(), false});
}

void FontCubit::setAppFont(const QString& family) {
  emitState(state().copyWith(family));
  store(kAppFontKey, family);
}

void FontCubit::setWritingFont(const QString& family) {
  emitState(state().copyWith(std::nullopt, family));
  store(kWritingFontKey, family);
}

void FontCubit::store(const char* key, const QString& family) {
  if (!store_) return;
  // A failed write is only logged; the state already shows the new family and keeps it.
  if (auto written = store_->setString(key, family.toStdString()); !written) {
    logDebug(QStringLiteral("FontCubit"),
             QStringLiteral("Failed to save font: ") + QString::fromStdString(written.error().message));
  }
}

std::optional<QString> FontCubit::importCustomFont(const QByteArray& bytes, const QString& fileName) {
  const auto family = loader_.importFont(bytes, fileName);
  if (!family) return std::nullopt;
  // The family also serves as the display name.
  const AppFont font{*family, *family, FontCategory::custom, false};
  repository_.addCustomFont(font);
  std::vector<AppFont> fonts = state().customFonts;
  // Importing "Garamond-Regular.ttf" and then "Garamond-Bold.ttf" gives the same entry twice, so
  // the second import registers its file but emits no new state.
  if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) {
    fonts.push_back(font);
    emitState(state().copyWith(std::nullopt, std::nullopt, std::move(fonts)));
  }
  return family;
}

}  // namespace tellwick

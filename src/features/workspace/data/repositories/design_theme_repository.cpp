#include "features/workspace/data/repositories/design_theme_repository.h"

#include <algorithm>

#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::workspace {

namespace {

constexpr char kRepositoryName[] = "DesignThemeRepository";

// The stored text, none when absent or empty; a value of another type is an error.
Result<std::optional<std::string>, QString> themeStoredText(const PreferenceStore& preferences, const std::string& key) {
  auto stored = preferences.getString(key);
  if (!stored) return fail(QString::fromStdString(stored.error().message));
  if (!stored.value() || stored.value()->empty()) return std::optional<std::string>{};
  return stored.value();
}

QString themeErrorText(const DesignThemeError& error) {
  return error.key.isEmpty() ? error.message : error.key + ": " + error.message;
}

}  // namespace

std::string activeDesignThemeKey(const std::string& projectId) { return "design_theme_" + projectId; }
std::string customDesignThemesKey(const std::string& projectId) { return "design_themes_custom_" + projectId; }

std::optional<DesignTheme> DesignThemeRepository::getActiveTheme(const std::string& projectId) const {
  auto text = themeStoredText(preferences_, activeDesignThemeKey(projectId));
  QString error;
  if (text) {
    if (!text.value()) return std::nullopt;
    auto theme = DesignTheme::fromJsonString(toQString(**text));
    if (theme) return std::move(theme).value();
    error = themeErrorText(theme.error());
  } else {
    error = text.error();
  }
  logDebug(kRepositoryName,
           QStringLiteral("failed to parse theme for %1: %2").arg(QString::fromStdString(projectId), error));
  return std::nullopt;
}

Result<void, PreferenceError> DesignThemeRepository::saveActiveTheme(const std::string& projectId,
                                                                     const DesignTheme& theme) {
  return preferences_.setString(activeDesignThemeKey(projectId), theme.toJsonString().toStdString());
}

std::vector<DesignTheme> DesignThemeRepository::getCustomThemes(const std::string& projectId) const {
  auto text = themeStoredText(preferences_, customDesignThemesKey(projectId));
  QString error;
  if (text && !text.value()) return {};
  if (text) {
    auto parsed = parseJson(std::string_view(**text));
    if (!parsed) {
      error = parsed.error().message;
    } else if (!parsed->is_array()) {
      error = QStringLiteral("expected a JSON list of themes");
    } else {
      std::vector<DesignTheme> themes;
      for (const Json& item : parsed.value()) {
        auto theme = DesignTheme::fromJson(item);  // an element that is no object fails here too
        if (!theme) {
          error = QStringLiteral("theme %1: %2").arg(themes.size()).arg(themeErrorText(theme.error()));
          break;
        }
        themes.push_back(std::move(theme).value());
      }
      if (error.isEmpty()) return themes;
    }
  } else {
    error = text.error();
  }
  logDebug(kRepositoryName,
           QStringLiteral("failed to parse custom themes for %1: %2").arg(QString::fromStdString(projectId), error));
  return {};
}

Result<void, PreferenceError> DesignThemeRepository::saveCustomThemes(const std::string& projectId,
                                                                      const std::vector<DesignTheme>& themes) {
  Json list = Json::array();
  for (const DesignTheme& theme : themes) list.push_back(theme.toJson());
  return preferences_.setString(customDesignThemesKey(projectId), dumpJson(list));
}

Result<void, PreferenceError> DesignThemeRepository::addCustomTheme(const std::string& projectId,
                                                                    const DesignTheme& theme) {
  std::vector<DesignTheme> themes = getCustomThemes(projectId);
  themes.push_back(theme);
  return saveCustomThemes(projectId, themes);
}

Result<void, PreferenceError> DesignThemeRepository::deleteCustomTheme(const std::string& projectId,
                                                                       const QString& id) {
  std::vector<DesignTheme> themes = getCustomThemes(projectId);
  std::erase_if(themes, [&id](const DesignTheme& theme) { return theme.id == id; });
  return saveCustomThemes(projectId, themes);
}

}  // namespace tellwick::workspace

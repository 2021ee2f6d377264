/*
 * Reads and writes design themes as JSON text in the preference store, one key per project for the
 * active theme and one for the custom list. A change to the custom list is a read, an edit and a
 * full rewrite: readCustomThemes() sorts the stored elements into readable themes and raw
 * leftovers, and writeCustomThemes() weaves the leftovers back in. The getters turn failures into
 * a log line and an empty or shorter result; the writing methods hand the store's error to the
 * caller.
 */
#include "features/workspace/data/repositories/design_theme_repository.h"

#include <QStringList>
#include <algorithm>

#include "features/workspace/data/repositories/active_design_themes_store.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::workspace {

namespace {

constexpr char kRepositoryName[] = "DesignThemeRepository";

// The stored text, none when absent or empty; a value of another type is an error.
Result<std::optional<std::string>, QString> themeStoredText(const PreferenceStore& preferences,
                                                            const std::string& key) {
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
    // Nothing stored is an ordinary case and is not logged.
    if (!text.value()) return std::nullopt;
    // The outer star opens the Result, the inner one the optional; both are known to be filled
    // here.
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
  return readCustomThemes(projectId, true).themes;
}

DesignThemeRepository::StoredCustomThemes DesignThemeRepository::readCustomThemes(const std::string& projectId,
                                                                                  bool logFailure) const {
  StoredCustomThemes stored;
  auto text = themeStoredText(preferences_, customDesignThemesKey(projectId));
  QString error;
  // Absent counts as an empty list, not as notAList, so the first write has nothing to keep aside.
  if (text && !text.value()) return stored;
  if (text) {
    auto parsed = parseJson(std::string_view(**text));
    if (!parsed) {
      error = parsed.error().message;
    } else if (!parsed->is_array()) {
      error = QStringLiteral("expected a JSON list of themes");
    } else {
      // One element that does not read costs only itself; the index, never
      // the name, goes into the log.
      QStringList skipped;
      // Equals the readable plus the unreadable elements, which is what lets the writer walk the
      // old positions.
      stored.storedSize = parsed->size();
      for (std::size_t i = 0; i < parsed->size(); ++i) {
        const Json& item = (*parsed)[i];
        auto theme = DesignTheme::fromJson(item);  // an element that is no object fails here too
        if (theme) {
          stored.themes.push_back(std::move(theme).value());
        } else {
          skipped << QStringLiteral("theme %1: %2").arg(i).arg(themeErrorText(theme.error()));
          // Kept as raw JSON, so a write puts back what was stored and not a converted theme.
          stored.unreadable.emplace(i, item);
        }
      }
      error = skipped.join(QStringLiteral("; "));
    }
    if (!parsed || !parsed->is_array()) stored.notAList = true;
  } else {
    error = text.error();
    // A value that could not be fetched as text is treated like a broken list, so it too is kept
    // aside before being overwritten.
    stored.notAList = true;
  }
  if (logFailure && !error.isEmpty()) {
    logDebug(kRepositoryName,
             QStringLiteral("failed to parse custom themes for %1: %2").arg(QString::fromStdString(projectId), error));
  }
  return stored;
}

Result<void, PreferenceError> DesignThemeRepository::writeCustomThemes(const std::string& projectId,
                                                                       const StoredCustomThemes& stored,
                                                                       const std::vector<DesignTheme>& themes) {
  const std::string key = customDesignThemesKey(projectId);
  if (stored.notAList) {
    // Kept aside before the first write over it, for the writer or support.
    if (auto old = preferences_.value(key)) {
      // If the copy cannot be stored, the method returns before touching the old value.
      if (auto kept = preferences_.setValue(key + ".unreadable", *old); !kept) return kept;
    }
  }
  // The elements that did not read stay where they were; the readable
  // places take the new list in order, and what is left goes last.
  Json list = Json::array();
  // Stored [A, bad, B] and a new list [C] give [C, bad]; a new list [C, D, E] gives [C, bad, D,
  // E].
  std::size_t next = 0;
  for (std::size_t i = 0; i < stored.storedSize; ++i) {
    if (auto bad = stored.unreadable.find(i); bad != stored.unreadable.end()) {
      list.push_back(bad->second);
    } else if (next < themes.size()) {
      // With fewer themes than places, the surplus places vanish and later unreadable elements
      // move up.
      list.push_back(themes[next++].toJson());
    }
  }
  for (; next < themes.size(); ++next) list.push_back(themes[next].toJson());
  return preferences_.setString(key, dumpJson(list));
}

Result<void, PreferenceError> DesignThemeRepository::saveCustomThemes(const std::string& projectId,
                                                                      const std::vector<DesignTheme>& themes) {
  // The stored list is read first only for what did not parse, which would be lost otherwise; its
  // readable themes are replaced.
  return writeCustomThemes(projectId, readCustomThemes(projectId, false), themes);
}

Result<void, PreferenceError> DesignThemeRepository::addCustomTheme(const std::string& projectId,
                                                                    const DesignTheme& theme) {
  // Read once: the same snapshot gives the themes to edit and the leftovers to write back.
  const StoredCustomThemes stored = readCustomThemes(projectId, true);
  std::vector<DesignTheme> themes = stored.themes;
  themes.push_back(theme);
  return writeCustomThemes(projectId, stored, themes);
}

Result<void, PreferenceError> DesignThemeRepository::deleteCustomTheme(const std::string& projectId,
                                                                       const QString& id) {
  const StoredCustomThemes stored = readCustomThemes(projectId, true);
  std::vector<DesignTheme> themes = stored.themes;
  // Unreadable elements are not matched against the id, so they survive a deletion.
  std::erase_if(themes, [&id](const DesignTheme& theme) { return theme.id == id; });
  return writeCustomThemes(projectId, stored, themes);
}

}  // namespace tellwick::workspace

namespace tellwick::workspace {

std::unique_ptr<ActiveDesignThemes> activeDesignThemesIn(PreferenceStore& preferences) {
  // The repository caches nothing, so several made over one store see each other's saves.
  return std::make_unique<DesignThemeRepository>(preferences);
}

}  // namespace tellwick::workspace

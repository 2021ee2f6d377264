/*
 * Reads and writes one text per project and section through a single preference store shared by
 * the whole process. The init functions set that store, and the other operations look it up on
 * each call, so replacing it takes effect at once. Failed writes and removals are only logged, so
 * callers never have to handle them.
 */
#include "core/router/navigation_memory.h"

#include "platform/di/service_locator.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick {

namespace {

// Returned by reference so that init can replace the pointer. Being a function-local static, it is
// created empty on first use.
std::shared_ptr<PreferenceStore>& store() {
  static std::shared_ptr<PreferenceStore> instance;
  return instance;
}

void logFailure(const char* action, const QString& key, const PreferenceError& error) {
  logDebug(QStringLiteral("NavigationMemory"), QStringLiteral("%1 %2 failed: %3")
                                                   .arg(QLatin1String(action), key,
                                                        QString::fromStdString(error.message)));
}

}  // namespace

void NavigationMemory::init() {
  init(getIt.isRegistered<PreferenceStore>() ? getIt.get<PreferenceStore>() : nullptr);
}

void NavigationMemory::init(std::shared_ptr<PreferenceStore> preferences) { store() = std::move(preferences); }

bool NavigationMemory::isInitialized() { return store() != nullptr; }

QString NavigationMemory::key(const QString& projectId, const QString& section) {
  // Project "p1" and section "boards" give "nav_memory_p1_boards". Changing this form orphans the
  // entries already saved.
  return QStringLiteral("nav_memory_") + projectId + QLatin1Char('_') + section;
}

void NavigationMemory::save(const QString& projectId, const QString& section, const QString& value) {
  if (!store()) return;
  const QString k = key(projectId, section);
  if (auto written = store()->setString(k.toStdString(), value.toStdString()); !written) {
    logFailure("save", k, written.error());
  }
}

std::optional<QString> NavigationMemory::get(const QString& projectId, const QString& section) {
  if (!store()) return std::nullopt;
  const auto read = store()->getString(key(projectId, section).toStdString());
  // The outer check catches a failed read, the inner one an entry that is absent. Both end as
  // none, and unlike writes a failed read is not logged.
  if (!read || !*read) return std::nullopt;
  return QString::fromStdString(**read);
}

void NavigationMemory::clear(const QString& projectId, const QString& section) {
  if (!store()) return;
  const QString k = key(projectId, section);
  if (auto removed = store()->remove(k.toStdString()); !removed) logFailure("clear", k, removed.error());
}

void NavigationMemory::clearProject(const QString& projectId) {
  // Only the listed sections are removed, so a value saved under another section name stays.
  for (const char* section : sections) clear(projectId, QLatin1String(section));
}

}  // namespace tellwick

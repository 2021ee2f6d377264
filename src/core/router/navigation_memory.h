#pragma once

// The last open item of each project section, kept in the preference store
// under "nav_memory_<projectId>_<section>" so that a section reopens where
// the user left it, also after a restart.
//
// Until a store is set every write does nothing and every read gives none,
// so a section simply opens its hub or list page.

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace tellwick {

class PreferenceStore;

class NavigationMemory {
 public:
  NavigationMemory() = delete;

  static constexpr char editor[] = "editor";
  static constexpr char characters[] = "characters";
  static constexpr char locations[] = "locations";
  static constexpr char organizations[] = "organizations";
  static constexpr char compendium[] = "compendium";
  static constexpr char boards[] = "boards";
  // In the order clearProject removes them.
  static constexpr std::array<const char*, 6> sections{editor,        characters, locations,
                                                       organizations, compendium, boards};

  // Takes the preference store registered with the locator, when there is one.
  static void init();
  // Keeps `store`, which must be loaded already; null forgets the store.
  static void init(std::shared_ptr<PreferenceStore> store);
  static bool isInitialized();

  static QString key(const QString& projectId, const QString& section);

  // Write failures are logged; the in-memory copy changes regardless.
  static void save(const QString& projectId, const QString& section, const QString& value);
  // None also when the stored value is not a text.
  static std::optional<QString> get(const QString& projectId, const QString& section);
  static void clear(const QString& projectId, const QString& section);
  static void clearProject(const QString& projectId);
};

}  // namespace tellwick

#pragma once

// The profile screen's entity search: a project's characters, then its
// locations, then its compendium entries, for a query and a list of kinds.
// Characters and locations are asked of their repositories each time. The
// entries come from a list decoded once (id, title, kind and hit id, the
// texts lower-cased once) and made again after any committed change of the
// documents table, so searches while nothing changes read no documents and
// no search ever reads a document's content. A source left unset (not
// registered) is skipped; an error ends the search with the hits so far.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/ttrpg/presentation/widgets/shared/entity_suggestion.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
class DatabaseError;
}  // namespace tellwick::database

namespace tellwick::characters {
class CharacterRepository;
}

namespace tellwick::locations {
class LocationRepository;
}

namespace tellwick::ttrpg {

struct CompendiumEntryRow;

class CompendiumEntitySearch {
 public:
  using ReadEntries =
      std::function<Result<std::vector<CompendiumEntryRow>, database::DatabaseError>(const std::string& projectId)>;
  struct Sources {
    std::shared_ptr<characters::CharacterRepository> characters;
    std::shared_ptr<locations::LocationRepository> locations;
    database::AppDatabase* db = nullptr;
    // The project's entry rows; by default the link service's light read (no content).
    ReadEntries readEntries;
  };

  CompendiumEntitySearch(std::string projectId, Sources sources);
  ~CompendiumEntitySearch();
  CompendiumEntitySearch(const CompendiumEntitySearch&) = delete;
  CompendiumEntitySearch& operator=(const CompendiumEntitySearch&) = delete;

  // Characters by name, locations by name, entries in binder order; never fails.
  EntitySuggestions search(const QString& query, const QStringList& kinds);
  // The same, answered at once, as the pickers ask for it.
  void answer(const QString& query, const QStringList& kinds, const EntitySearchAnswer& answer);

 private:
  struct Entry {
    QString title;
    QString kind;
    QString hitId;
    QString icon;
    QString titleLower;
    QString hitIdLower;
  };

  bool searchCharacters(const QString& query, const QString& lowered, EntitySuggestions& hits) const;
  bool searchLocations(const QString& query, const QString& lowered, EntitySuggestions& hits) const;
  bool searchEntries(const QString& lowered, const QStringList& kinds, EntitySuggestions& hits);
  // The decoded list (into `decoded_`), made again when the table changed since it was made.
  const std::vector<const Entry*>* entries(std::string* error);
  std::optional<std::int64_t> writesSoFar() const;

  std::string projectId_;
  Sources sources_;
  // What a row's metadata text decoded to, kept so that a list made again
  // after a change decodes only the rows whose metadata changed.
  struct Decoded {
    std::string metadata;
    std::optional<Entry> entry;  // none: no compendium metadata
    std::uint64_t seenIn = 0;    // the list making that last met the row
  };
  // The map's nodes stay where they are, so the list points into them.
  std::optional<std::vector<const Entry*>> entries_;
  std::unordered_map<std::string, Decoded> decoded_;
  std::uint64_t makings_ = 0;
  std::optional<std::int64_t> madeAtWrites_;
  Subscription tableUpdates_;
};

}  // namespace tellwick::ttrpg

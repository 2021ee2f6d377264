#pragma once

// Gathers the quick switcher's candidates and ranks them. Documents come
// from the binder's list given to each search and are never kept;
// characters, locations and boards are read once per opening, each source
// on its own, and kept until the cache is emptied.

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/binder/domain/document_tree_node.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/quick_switcher/domain/quick_switcher_result.h"
#include "platform/result/result.h"

namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::locations {
class LocationRepository;
}
namespace tellwick::idea_boards {
class IdeaBoardCatalog;
}

namespace tellwick::quick_switcher {

class QuickSwitcherService {
 public:
  static constexpr int kMaxResults = 50;

  template <class T>
  using Source = std::function<Result<std::vector<T>, database::DatabaseError>(const std::string& projectId)>;
  // The three list reads; an unset one gives nothing.
  struct EntitySources {
    Source<characters::CharacterEntity> characters;
    Source<locations::LocationEntity> locations;
    Source<idea_boards::IdeaBoardEntity> boards;
  };

  // Any of the three may be null (that source then gives nothing).
  QuickSwitcherService(std::shared_ptr<characters::CharacterRepository> characters,
                       std::shared_ptr<locations::LocationRepository> locations,
                       std::shared_ptr<idea_boards::IdeaBoardCatalog> boards);
  explicit QuickSwitcherService(EntitySources sources);
  virtual ~QuickSwitcherService();

  // At most 50: every candidate by title for a blank query, else the hits by
  // score, ties by title (UTF-16 order). `documents` is null when the binder has none loaded.
  virtual std::vector<QuickSwitcherResult> search(const binder::DocumentList* documents, const std::string& projectId,
                                                  const QString& query);
  // The next search reads characters, locations and boards again.
  virtual void clearCache();
  bool hasCache() const { return cache_.has_value(); }

 private:
  struct Candidate {
    QuickSwitcherResult result;
    QString lowerTitle;
  };
  void loadEntities(const std::string& projectId);

  EntitySources sources_;
  std::optional<std::vector<Candidate>> cache_;
};

// "Chapter", "Scene", … "Character sheet", "Location sheet", …
QString quickSwitcherDocumentSubtitle(binder::DocumentType type);

}  // namespace tellwick::quick_switcher

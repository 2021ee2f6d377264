#pragma once

// A tabletop project as one module package: every file built from the
// project's loaded records, the images it embeds read from disk (only real
// image files on a local disk), warnings collected, the archive's bytes
// returned. It neither validates (YmraValidator) nor saves.

#include <QByteArray>
#include <QStringList>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"
#include "platform/json/json.h"

namespace tellwick::calendar {
struct CalendarSystemEntity;
}
namespace tellwick::characters {
struct RelationshipEntity;
}
namespace tellwick::projects {
struct ProjectEntity;
}

namespace tellwick::exporting::ymra {

struct YmraExportInput {
  const calendar::CalendarSystemEntity* calendar = nullptr;  // the project's default one, or none
  const std::vector<characters::CharacterEntity>* characters = nullptr;
  const std::vector<binder::DocumentEntity>* documents = nullptr;  // live documents, ascending sortOrder
  const std::vector<locations::LocationEntity>* locations = nullptr;
  const std::vector<organizations::OrganizationEntity>* organizations = nullptr;
  const projects::ProjectEntity* project = nullptr;
  const std::vector<characters::RelationshipEntity>* relationships = nullptr;
  const std::vector<timeline::TimelineEventEntity>* events = nullptr;
};

struct ExportYmraOptions {
  std::time_t startTime = 0;                 // every entry's time; 0 takes now
  std::function<void(double)> archiveProgress;  // 0 to 1 while the archive is written
  std::function<bool()> cancelled;           // checked between steps and while archiving
};

// Images larger than these are left out like missing ones.
inline constexpr qint64 kYmraMaxImageBytes = 25LL * 1024 * 1024;
inline constexpr qint64 kYmraMaxAllImageBytes = 200LL * 1024 * 1024;

class ExportYmra {
 public:
  [[nodiscard]] YmraResult<QByteArray> exportModule(const YmraExportInput& input, const ExportYmraOptions& options = {});
  // The last export's warnings (missing or refused images, leaked ids).
  const QStringList& warnings() const { return warnings_; }

  static Json serializeCalendar(const calendar::CalendarSystemEntity& calendar, const std::string& moduleId);
  static Json buildDefaultTheme();
  // "Unresolved UUID "<id>" found in <path> (...)" for every own id of an
  // exported entity still written in a file, entity files first.
  static QStringList validateNoLeakedUuids(const YmraFiles& entityFiles, const YmraFiles& contentFiles,
                                           const std::unordered_set<std::string>& knownIds);
  // Plural type names to counts: npcs, creatures, locations, organizations,
  // lore, then the compendium entries' types.
  static Json entitySummary(const YmraExportInput& input, const std::vector<const binder::DocumentEntity*>& entries);

 private:
  QStringList warnings_;
};

}  // namespace tellwick::exporting::ymra

#pragma once

// The checks a tabletop project must pass before a module is built:
// errors stop the export, warnings are listed after it. Reads only.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"

namespace tellwick::projects {
struct ProjectEntity;
}

namespace tellwick::exporting::ymra {

enum class YmraValidationSeverity { error, warning };
// "YmraValidationSeverity.error" / "YmraValidationSeverity.warning".
QString ymraValidationSeverityText(YmraValidationSeverity severity);

struct YmraValidationIssue {
  YmraValidationSeverity severity = YmraValidationSeverity::warning;
  QString message;
  std::optional<std::string> entityId;
  // "ERROR: <message>" or "WARNING: <message>".
  QString toString() const;
  friend bool operator==(const YmraValidationIssue&, const YmraValidationIssue&) = default;
};

class YmraValidator {
 public:
  // `documents` are all of the project's live documents, compendium entries
  // included. Fails only on stored values of the wrong kind.
  static YmraResult<std::vector<YmraValidationIssue>> validate(
      const std::vector<characters::CharacterEntity>& characters, const std::vector<binder::DocumentEntity>& documents,
      const std::vector<locations::LocationEntity>& locations,
      const std::vector<organizations::OrganizationEntity>& organizations, const projects::ProjectEntity& project,
      const std::vector<timeline::TimelineEventEntity>& events);

 private:
  static std::vector<YmraValidationIssue> checkTtrpgRequiredFields(const std::vector<binder::DocumentEntity>& documents);
  static std::vector<YmraValidationIssue> scanForBrokenRefs(
      const std::vector<binder::DocumentEntity>& documents, const std::vector<characters::CharacterEntity>& characters,
      const std::vector<locations::LocationEntity>& locations,
      const std::vector<organizations::OrganizationEntity>& organizations,
      const std::vector<timeline::TimelineEventEntity>& events);
  // The duplicate ids, then the ids and entry types that cannot name a file.
  static std::vector<YmraValidationIssue> checkDuplicateIds(
      const std::vector<characters::CharacterEntity>& characters, const std::vector<binder::DocumentEntity>& documents,
      const std::vector<locations::LocationEntity>& locations,
      const std::vector<organizations::OrganizationEntity>& organizations,
      const std::vector<timeline::TimelineEventEntity>& events);
};

}  // namespace tellwick::exporting::ymra

/*
 * Derives values from a project record without changing it, and reads stored metadata text so that
 * unusable input yields none instead of an error.
 */
#include "features/projects/domain/project_entity.h"

#include <algorithm>

#include "platform/json/json.h"

namespace tellwick::projects {

ProjectEntity ProjectEntity::copyWith(std::optional<ProjectStatus> newStatus, std::optional<Json> newMetadata) const {
  ProjectEntity copy = *this;
  if (newStatus) copy.status = *newStatus;
  // An omitted argument means keep, so this call cannot clear metadata.
  if (newMetadata) copy.metadata = std::move(newMetadata);
  return copy;
}

double ProjectEntity::progress() const {
  if (!targetWordCount || *targetWordCount == 0) return 0.0;
  const double ratio = static_cast<double>(currentWordCount) / static_cast<double>(*targetWordCount);
  // 1500 words against a target of 1000 give 1.5, held to 1.0.
  return std::clamp(ratio, 0.0, 1.0);
}

std::optional<std::string> ProjectEntity::ttrpgSystem() const {
  if (!metadata || !metadata->is_object()) return std::nullopt;
  const auto found = metadata->find("ttrpgSystem");
  // get would throw on a number or other non-text value.
  if (found == metadata->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<Json> projectMetadataFromText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto parsed = parseJson(std::string_view(*text));
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  return std::move(parsed).value();
}

}  // namespace tellwick::projects

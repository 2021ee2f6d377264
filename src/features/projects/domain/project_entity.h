#pragma once

// The in-memory record of one writing project, compared by value over its
// sixteen fields (metadata by its entries). Metadata is an open JSON object
// whose writers rewrite the whole map, so keys they do not know pass through.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "features/projects/domain/project_status.h"
#include "features/documents/domain/project_type.h"
#include "platform/json/json_fwd.h"
#include "platform/time/date_time.h"

namespace tellwick::projects {

struct ProjectEntity {
  std::string id;
  std::string title;
  std::optional<std::string> description;
  ProjectType projectType = ProjectType::general;
  std::optional<std::string> author;
  std::optional<std::int64_t> targetWordCount;
  std::int64_t currentWordCount = 0;
  ProjectStatus status = ProjectStatus::active;
  std::optional<std::string> colorLabel;  // "#RRGGBB"
  std::optional<std::string> coverImagePath;
  std::optional<Json> metadata;  // a JSON object when set
  std::int64_t sortOrder = 0;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> lastOpenedAt;
  std::optional<DateTime> deletedAt;  // set while in Recently Deleted

  // A copy with a new status and/or metadata; omitted ones stay.
  ProjectEntity copyWith(std::optional<ProjectStatus> newStatus = std::nullopt,
                         std::optional<Json> newMetadata = std::nullopt) const;

  // Words written over the target, 0.0 to 1.0; 0.0 without a target.
  double progress() const;
  // The game system under "ttrpgSystem", when it is a text.
  std::optional<std::string> ttrpgSystem() const;

  // The record of a projects row (database::ProjectEntry). Never fails on
  // stored data: unknown type and status fall back, metadata that is not a
  // JSON object becomes none, a missing sort order 0. Written over the row's
  // fields, not its table, so the record builds without the database.
  template <class Row>
  static ProjectEntity fromEntry(const Row& row);

  friend bool operator==(const ProjectEntity&, const ProjectEntity&) = default;
};

// The metadata column's reading: a JSON object, else none.
std::optional<Json> projectMetadataFromText(const std::optional<std::string>& text);

template <class Row>
ProjectEntity ProjectEntity::fromEntry(const Row& row) {
  const auto local = [](const std::optional<DateTime>& d) {
    return d ? std::optional<DateTime>(d->toLocal()) : std::nullopt;
  };
  ProjectEntity e;
  e.id = row.id;
  e.title = row.title;
  e.description = row.description;
  e.projectType = projectTypeFromString(row.projectType);
  e.author = row.author;
  e.targetWordCount = row.targetWordCount;
  e.currentWordCount = row.currentWordCount;
  e.status = projectStatusFromString(row.status);
  e.colorLabel = row.colorLabel;
  e.coverImagePath = row.coverImagePath;
  e.metadata = projectMetadataFromText(row.metadata);
  e.sortOrder = row.sortOrder.value_or(0);
  e.createdAt = row.createdAt.toLocal();
  e.updatedAt = row.updatedAt.toLocal();
  e.lastOpenedAt = local(row.lastOpenedAt);
  e.deletedAt = local(row.deletedAt);
  return e;
}

}  // namespace tellwick::projects

/*
 * Holds the loaded records by value and offers them to the export as a set of pointers through
 * input(), without copying a list.
 */
#pragma once

// A tabletop project's records as loaded for one export, owned together, so
// a worker can build the package from values alone.

#include <optional>
#include <vector>

#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/export_ymra.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/projects/domain/project_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

namespace tellwick::exporting::ymra {

struct YmraModuleRecords {
  projects::ProjectEntity project;
  std::vector<binder::DocumentEntity> documents;
  std::vector<characters::CharacterEntity> characters;
  std::vector<locations::LocationEntity> locations;
  std::vector<organizations::OrganizationEntity> organizations;
  std::vector<timeline::TimelineEventEntity> events;
  std::vector<characters::RelationshipEntity> relationships;
  std::optional<calendar::CalendarSystemEntity> calendar;

  // The pointers lead into this object, so it must outlive the input and must not be moved or
  // changed while the input is in use. The calendar pointer is null without a calendar. The values
  // are matched by position, so their order must follow the fields of YmraExportInput.
  YmraExportInput input() const {
    return {calendar ? &*calendar : nullptr, &characters, &documents, &locations, &organizations, &project,
            &relationships, &events};
  }
};

}  // namespace tellwick::exporting::ymra

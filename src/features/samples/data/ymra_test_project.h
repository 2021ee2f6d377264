#pragma once

// "The Shattered Crown": the sample tabletop module for the game system qob,
// seeded under the ids of "tellwick:ymra:test-project:<userId>" through the
// same seeding as every other sample.

#include <QString>
#include <memory>
#include <string>

#include "features/samples/data/writing_samples.h"
#include "platform/json/json.h"

namespace tellwick::samples {

class SeedContext;

// "tellwick:ymra:test-project:<userId>".
QString ymraSeedNamespace(const QString& userId);

// The module's project, binder and compendium; then its theme ("Fantasy
// Module"), the design preview and the scratchpad. The earlier copy is
// replaced inside the same transaction. When the theme, the preview or the
// scratchpad cannot be stored afterwards the seeding fails, and the
// committed rows stay.
Result<SeedOutcome, SeedError> createYmraTestProject(database::AppDatabase& db,
                                                     const std::shared_ptr<PreferenceStore>& preferences,
                                                     const QString& userId);

// A copy of an entry's custom fields, in the same key order, whose reference
// keys ("source_npc", "location_ref", "connects_to", the creatures'
// "entity_ref", the lists of "related_entities", ...) name seeded rows.
Json seedCustomFieldRefs(SeedContext& ids, const Json& fields);

// The module's content, in its seeding's order.
Result<void, database::DatabaseError> createYmraCharacters(const SeedWriter& writer, const std::string& projectId,
                                                           const DateTime& time);
Result<void, database::DatabaseError> createYmraLocations(const SeedWriter& writer, const std::string& projectId,
                                                          const DateTime& time);
// "Caldemerian Calendar", the project's default calendar.
Result<void, database::DatabaseError> createYmraCalendarSystem(const SeedWriter& writer, const std::string& projectId,
                                                               const std::string& userId, const DateTime& time);
Result<void, database::DatabaseError> createYmraTimelineEvents(const SeedWriter& writer, const std::string& projectId,
                                                               const DateTime& time);
Result<void, database::DatabaseError> createYmraRelationships(const SeedWriter& writer, const std::string& projectId,
                                                              const DateTime& time);
Result<void, database::DatabaseError> createYmraTtrpgDocuments(const SeedWriter& writer, const std::string& projectId,
                                                               const DateTime& time);
Result<void, database::DatabaseError> createYmraOrganizations(const SeedWriter& writer, const std::string& projectId,
                                                              const DateTime& time);
Result<void, database::DatabaseError> createYmraChapterDocuments(const SeedWriter& writer,
                                                                 const std::string& projectId, const DateTime& time);

}  // namespace tellwick::samples

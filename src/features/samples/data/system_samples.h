#pragma once

// The game-system samples: one tabletop module project per stat-block
// system, seeded under the ids of "tellwick:system-test:<key>:<userId>"
// through the same seeding as the writing samples.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "features/samples/data/writing_samples.h"
#include "platform/json/json_fwd.h"

namespace tellwick::samples {

// In table order: dnd5e, dnd2024, pathfinder2e, callOfCthulhu, worldOfDarknessV5,
// worldOfDarknessV5Spc, werewolfW5, hunterH5, savageWorlds, cypherSystem, osr.
QStringList availableSeedSystemKeys();
// The configuration's title; the key itself without one.
QString seedSystemDisplayName(const QString& systemKey);
// "tellwick:system-test:<key>:<userId>".
QString systemSeedNamespace(const QString& systemKey, const QString& userId);

// "Unknown system key: <key>" (qob included) before anything is touched;
// otherwise the project, its content, its module theme, the design preview
// and the scratchpad, as createWritingSeedProject does.
Result<SeedOutcome, SeedError> createSystemTestProject(database::AppDatabase& db,
                                                       const std::shared_ptr<PreferenceStore>& preferences,
                                                       const QString& systemKey, const QString& userId);

// One compendium entry at the binder's top level: a note left out of the
// compile, whose metadata carries the entry's keys in their stored order.
Result<void, database::DatabaseError> insertTtrpgDoc(const SeedWriter& writer, const std::string& projectId,
                                                     const DateTime& time, const std::string& entityId,
                                                     const std::string& entityType, const Json& customFields,
                                                     const std::string& documentSeedName, const std::string& moduleId,
                                                     const std::string& title);

// The one-page demo layout of a chapter (US Letter): a text frame from its
// first node to its fourth (or last) and a stat-block placeholder naming
// `systemKey`. Content without nodes gets nothing.
Result<void, database::DatabaseError> createTtrpgDemoLayouts(const SeedWriter& writer,
                                                             const std::string& chapterSeedName, const DateTime& time,
                                                             const std::string& projectId,
                                                             const std::string& systemKey);

// The systems' content builders: (writer, project id, slug, time).
Result<void, database::DatabaseError> createDnd5eContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createDnd2024Content(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createPathfinder2eContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createCallOfCthulhuContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createV5Content(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createV5SpcContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createW5Content(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createH5Content(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createSavageWorldsContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createCypherContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);
Result<void, database::DatabaseError> createOsrContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& slug, const DateTime& time);

}  // namespace tellwick::samples

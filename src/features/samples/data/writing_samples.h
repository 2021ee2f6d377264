#pragma once

// The writing samples: one complete example project per writing type, written
// straight into the library under name-based ids (seed_ids.h). Seeding a type
// again for the same user rebuilds that project under the same ids.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick {
class PreferenceStore;
}
namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::samples {

struct SeedWriter;

// Writes a sample's folders, documents and planning rows (seed keys in every
// id), inside the seeding's transaction.
using ContentBuilder = std::function<Result<void, database::DatabaseError>(
    const SeedWriter& writer, const std::string& projectId, const std::string& userId, const DateTime& time)>;

struct WritingConfig {
  QString title;
  QString description;
  QString slug;
  QString projectType;
  QString author;
  std::optional<std::int64_t> targetWordCount;
  ContentBuilder buildContent;
};

// In picker order: novel, short_story, screenplay, research, poetry, blog.
QStringList availableWritingSeedKeys();
// The configuration's title; the type itself without one.
QString writingSeedDisplayName(const QString& writingType);
const WritingConfig* writingConfig(const QString& writingType);
// Classic for novel and poetry, Minimal for short_story, screenplay and
// stage_play, Modern for research and blog; none otherwise.
std::optional<workspace::DesignTheme> defaultThemeForWritingType(const QString& writingType);

struct SeedOutcome {
  std::string projectId;
  // False when the project was written but its design theme, design preview
  // or scratchpad could not be stored afterwards.
  bool extrasSaved = true;
};

// Errors carry the writer's words: "Unknown writing type: <type>" before
// anything is touched, or the database's failure, after which the library
// holds what it held before (the earlier copy included).
struct SeedError {
  QString message;
  std::optional<database::DatabaseError> database;
};

// The sample of `writingType` for `userId`: the earlier copy is deleted and
// the project written in one transaction; then its theme, design preview and
// scratchpad. `preferences` may be null (no theme, no preview).
Result<SeedOutcome, SeedError> createWritingSeedProject(database::AppDatabase& db,
                                                        const std::shared_ptr<PreferenceStore>& preferences,
                                                        const QString& userId, const QString& writingType);
// The same over a given configuration (tests hand in a failing builder).
Result<SeedOutcome, SeedError> createWritingSeedProject(database::AppDatabase& db,
                                                        const std::shared_ptr<PreferenceStore>& preferences,
                                                        const QString& userId, const QString& writingType,
                                                        const WritingConfig& config);

// One project to seed: its id namespace and seed name, its row, its content
// and the theme stored after it. Every sample, writing or tabletop, is
// seeded through this.
struct SeedPlan {
  QString idNamespace;
  QString label;  // for the log: the writing type or the system key
  QString projectSeedName;
  QString userId;
  QString title;
  QString description;
  QString projectType;
  QString author;
  std::optional<std::int64_t> targetWordCount;
  std::optional<std::string> metadata;  // the project's metadata JSON
  ContentBuilder buildContent;
  std::optional<workspace::DesignTheme> theme;
};
Result<SeedOutcome, SeedError> seedProject(database::AppDatabase& db,
                                           const std::shared_ptr<PreferenceStore>& preferences, const SeedPlan& plan);

// "tellwick:writing-seed:<type>:<userId>".
QString writingSeedNamespace(const QString& writingType, const QString& userId);

// The content builders, one per writing type.
Result<void, database::DatabaseError> createShortStoryContent(const SeedWriter& writer, const std::string& projectId,
                                                              const std::string& userId, const DateTime& time);
Result<void, database::DatabaseError> createScreenplayContent(const SeedWriter& writer, const std::string& projectId,
                                                              const std::string& userId, const DateTime& time);
Result<void, database::DatabaseError> createResearchContent(const SeedWriter& writer, const std::string& projectId,
                                                            const std::string& userId, const DateTime& time);
Result<void, database::DatabaseError> createBlogContent(const SeedWriter& writer, const std::string& projectId,
                                                        const std::string& userId, const DateTime& time);
Result<void, database::DatabaseError> createPoetryContent(const SeedWriter& writer, const std::string& projectId,
                                                          const std::string& userId, const DateTime& time);
Result<void, database::DatabaseError> createNovelContent(const SeedWriter& writer, const std::string& projectId,
                                                         const std::string& userId, const DateTime& time);

}  // namespace tellwick::samples

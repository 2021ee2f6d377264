/*
 * Keeps the table of writing samples and turns one of its entries, or any ready plan, into a
 * project in the library. A writing type is looked up in the table, copied into a SeedPlan with
 * its theme and handed to seedProject, which does the work. There the old copy is deleted and the
 * new rows are written in one transaction; the theme, the preview and the scratchpad follow once
 * that has succeeded, and their failure does not undo the project. Ids are derived from the plan's
 * names, which is how a second run finds the project it replaces.
 */
#include "features/samples/data/writing_samples.h"

#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/project_operations.h"
#include "features/editor/data/repositories/design_preview_switch.h"
#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/workspace/data/repositories/active_design_themes_store.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::samples {

namespace {

struct KeyedConfig {
  QString type;
  WritingConfig config;
};

// Built on the first call and kept for the life of the program, so pointers into it stay valid.
// Its order is the order of availableWritingSeedKeys. The key stands apart from projectType
// because types can share one: poetry and blog are both "general".
const std::vector<KeyedConfig>& writingConfigs() {
  static const std::vector<KeyedConfig> configs = {
      {QStringLiteral("novel"),
       {QStringLiteral("The Last Lighthouse"),
        QStringLiteral("A literary mystery set in a coastal New England town."),
        QStringLiteral("the-last-lighthouse"), QStringLiteral("novel"), QStringLiteral("Sample Author"), 80000,
        createNovelContent}},
      {QStringLiteral("short_story"),
       {QStringLiteral("The Weight of Small Things"),
        QStringLiteral("A literary short story about memory and loss."),
        QStringLiteral("the-weight-of-small-things"), QStringLiteral("short_story"), QStringLiteral("Sample Author"),
        5000, createShortStoryContent}},
      {QStringLiteral("screenplay"),
       {QStringLiteral("Signal Lost"), QStringLiteral("A sci-fi thriller screenplay about first contact."),
        QStringLiteral("signal-lost"), QStringLiteral("screenplay"), QStringLiteral("Sample Author"), std::nullopt,
        createScreenplayContent}},
      {QStringLiteral("research"),
       {QStringLiteral("The Digital Commons"),
        QStringLiteral("An academic paper on open-source governance models."),
        QStringLiteral("the-digital-commons"), QStringLiteral("research"), QStringLiteral("Dr. Sample Researcher"),
        std::nullopt, createResearchContent}},
      {QStringLiteral("poetry"),
       {QStringLiteral("Tides of Being"), QStringLiteral("A collection of contemporary poems about the ocean."),
        QStringLiteral("tides-of-being"), QStringLiteral("general"), QStringLiteral("Sample Poet"), std::nullopt,
        createPoetryContent}},
      {QStringLiteral("blog"),
       {QStringLiteral("Building in Public"), QStringLiteral("A tech blog about indie software development."),
        QStringLiteral("building-in-public"), QStringLiteral("general"), QStringLiteral("Sample Blogger"),
        std::nullopt, createBlogContent}},
  };
  return configs;
}

// Keeps the whole error beside its message, so a caller can tell a database failure from an
// unknown type, which leaves `database` empty.
SeedError databaseFailure(const database::DatabaseError& error) {
  return SeedError{QString::fromStdString(error.message()), error};
}

}  // namespace

QStringList availableWritingSeedKeys() {
  QStringList keys;
  for (const KeyedConfig& entry : writingConfigs()) keys << entry.type;
  return keys;
}

// Exact, case-sensitive match; null when the table has no such key. The pointer leads into the
// static table, so callers must not delete it. "stage_play" has a theme below but no entry here:
// its display name is the key itself, and seeding it by type fails.
const WritingConfig* writingConfig(const QString& writingType) {
  for (const KeyedConfig& entry : writingConfigs()) {
    if (entry.type == writingType) return &entry.config;
  }
  return nullptr;
}

QString writingSeedDisplayName(const QString& writingType) {
  const WritingConfig* config = writingConfig(writingType);
  return config ? config->title : writingType;
}

// Goes by the writing type, not the project type, which could not tell poetry (Classic) from blog
// (Modern).
std::optional<workspace::DesignTheme> defaultThemeForWritingType(const QString& writingType) {
  QString id;
  if (writingType == u"novel" || writingType == u"poetry") {
    id = QStringLiteral("builtin_classic");
  } else if (writingType == u"short_story" || writingType == u"screenplay" || writingType == u"stage_play") {
    id = QStringLiteral("builtin_minimal");
  } else if (writingType == u"research" || writingType == u"blog") {
    id = QStringLiteral("builtin_modern");
  } else {
    return std::nullopt;
  }
  const workspace::DesignTheme* preset = workspace::findThemePreset(id);
  // A preset id that is not found counts as no theme, and seedProject then leaves the design
  // preview alone too.
  if (!preset) return std::nullopt;
  return *preset;
}

// The user id is part of the namespace so that two users' copies of one sample get different ids.
// Changing this format changes the ids, and a new run would no longer replace the samples seeded
// before.
QString writingSeedNamespace(const QString& writingType, const QString& userId) {
  return QStringLiteral("tellwick:writing-seed:") + writingType + u':' + userId;
}

Result<SeedOutcome, SeedError> createWritingSeedProject(database::AppDatabase& db,
                                                        const std::shared_ptr<PreferenceStore>& preferences,
                                                        const QString& userId, const QString& writingType) {
  const WritingConfig* config = writingConfig(writingType);
  if (!config) return fail(SeedError{QStringLiteral("Unknown writing type: ") + writingType, std::nullopt});
  return createWritingSeedProject(db, preferences, userId, writingType, *config);
}

Result<SeedOutcome, SeedError> createWritingSeedProject(database::AppDatabase& db,
                                                        const std::shared_ptr<PreferenceStore>& preferences,
                                                        const QString& userId, const QString& writingType,
                                                        const WritingConfig& config) {
  SeedPlan plan;
  plan.idNamespace = writingSeedNamespace(writingType, userId);
  plan.label = writingType;
  // For the slug "signal-lost" the seed name is "proj_signal-lost". A configuration handed in
  // under the same type, user and slug therefore gets the same project id and replaces that
  // sample.
  plan.projectSeedName = QStringLiteral("proj_") + config.slug;
  plan.userId = userId;
  plan.title = config.title;
  plan.description = config.description;
  plan.projectType = config.projectType;
  plan.author = config.author;
  plan.targetWordCount = config.targetWordCount;
  plan.buildContent = config.buildContent;
  // Started as a collection of poems, as the format of that name starts one:
  // the compile sets it as a book of poems.
  if (writingType == QLatin1String("poetry")) plan.metadata = R"({"formatTemplateId":"poetry"})";
  plan.theme = defaultThemeForWritingType(writingType);
  return seedProject(db, preferences, plan);
}

Result<SeedOutcome, SeedError> seedProject(database::AppDatabase& db,
                                           const std::shared_ptr<PreferenceStore>& preferences, const SeedPlan& plan) {
  SeedContext ids(plan.idNamespace);
  const std::string projectId = ids.seedUuid(plan.projectSeedName).toStdString();
  const std::string user = plan.userId.toStdString();
  // One time for every row of the sample.
  const DateTime now = DateTime::now();
  const SeedWriter writer{db, ids};

  // The earlier copy goes inside the same transaction, so a failure on the
  // way leaves it as it was.
  auto written = database::runInTransaction(db, [&]() -> Result<void, database::DatabaseError> {
    // Has to come before the upsert: run later it would delete the new row, and left out it would
    // keep old documents that the builder no longer writes.
    if (auto deleted = database::ProjectOperations(db).deleteProjectRows(projectId); !deleted) return deleted;
    database::ProjectsTableCompanion project;
    project.id = projectId;
    project.userId = user;
    project.title = plan.title.toStdString();
    project.description = plan.description.toStdString();
    project.projectType = plan.projectType.toStdString();
    project.author = plan.author.toStdString();
    // Samples without a target, such as the screenplay, leave the field unset instead of storing
    // 0.
    if (plan.targetWordCount) project.targetWordCount = *plan.targetWordCount;
    if (plan.metadata) project.metadata = *plan.metadata;
    project.currentWordCount = std::int64_t{0};
    project.status = std::string("active");
    project.createdAt = now;
    project.updatedAt = now;
    project.lastOpenedAt = now;
    if (auto done = writer.upsertProject(project); !done) return done;
    // Runs after the project row exists, inside the same transaction, so an error from the builder
    // also takes back the row and the deletion above.
    if (plan.buildContent) {
      if (auto done = plan.buildContent(writer, projectId, user, now); !done) return done;
    }
    return {};
  });
  if (!written) {
    logDebug(QStringLiteral("Samples: seeding the %1 sample failed: %2")
                 .arg(plan.label, QString::fromStdString(written.error().logText())));
    return fail(databaseFailure(written.error()));
  }
  // Takes no database, so the transaction could not bring back what it removes. That is why it
  // waits until the rows are written.
  database::ProjectOperations::removeProjectFolders(projectId);

  SeedOutcome outcome{projectId, true};
  // The project is already stored, so failures from here on clear extrasSaved and are not returned
  // as errors. Theme and preview are tried independently: a failed theme does not stop the preview
  // from being switched on.
  if (preferences && plan.theme) {
    if (!workspace::activeDesignThemesIn(*preferences)->saveActiveTheme(projectId, *plan.theme)) {
      outcome.extrasSaved = false;
    }
    if (!editing::designPreviewSwitchIn(preferences)->setDesignPreviewEnabled(QString::fromStdString(projectId), true)) {
      outcome.extrasSaved = false;
    }
  }
  // Needs the database but no preferences, so it also runs when they are null or the plan has no
  // theme.
  if (!resetScratchpad(db, projectId, now)) outcome.extrasSaved = false;
  logDebug(QStringLiteral("Samples: seeded the %1 sample (project %2)").arg(plan.label, QString::fromStdString(projectId)));
  return outcome;
}

}  // namespace tellwick::samples

// Every tabletop sample, seeded into a library made as the application makes
// it, exported by the export run as the dialog runs it: the validator finds
// no error and the package passes the module schemas.

#include <gtest/gtest.h>

#include <QDir>

#include "core/database/app_database.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "core/export/file_saver.h"
#include "features/export/bloc/ymra_export_run_cubit.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

const QString kSchemaDir = QStringLiteral(TELLWICK_YMRA_TEST_DIR);

// One library file in a temporary folder serves the whole loop; each sample is seeded into it as a
// further project, so the exports also run beside the projects of earlier samples.
class YmraSampleModulesTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    // The handle has to be initialised before its connection is handed on in the next step.
    ASSERT_TRUE(handle_->initialize());
    // The application database is given the handle as a plain pointer and doesn't own it, so
    // handle_ has to live longer than db_.
    db_ = std::shared_ptr<database::AppDatabase>(database::AppDatabase::powersync(handle_->connection(), handle_.get()));
    ASSERT_TRUE(db_->ensureOpen());
  }
  void TearDown() override {
    // The database goes first because it works on the handle's connection, and both go before the
    // base class clears away the folder that holds library.db.
    db_.reset();
    handle_.reset();
    TempDirTest::TearDown();
  }

  struct Exported {
    // Starts as a phase that isn't success, so a result nobody filled in can't pass for a finished
    // export.
    ExportPhase phase = ExportPhase::exporting;
    QString error;
    QStringList warnings;
    QString package;
  };

  // Exports one project with fresh repositories over the shared database and returns plain copies
  // of the outcome, because the cubit and its state end with this call.
  Exported exportProject(const std::string& projectId, const QString& title, const QString& folder) {
    YmraExportRunServices s;
    s.db = db_;
    s.characters = std::make_shared<characters::CharacterRepositoryImpl>(*db_);
    s.locations = std::make_shared<locations::LocationRepositoryImpl>(*db_);
    s.organizations = std::make_shared<organizations::OrganizationRepositoryImpl>(*db_);
    s.timeline = std::make_shared<timeline::TimelineRepository>(*db_);
    s.relationships = std::make_shared<characters::RelationshipRepositoryImpl>(*db_);
    s.calendars = std::make_shared<calendar::CalendarRepository>(*db_);
    // The folder is captured by value, so the factory stays valid whenever the run asks for its
    // saver.
    s.fileSaver = [folder] { return std::make_unique<IOFileSaver>(folder); };
    s.now = [] { return std::time_t{1700000000}; };
    YmraExportRunCubit run({QString::fromStdString(projectId), title}, std::move(s));
    QFuture<void> running = run.running();
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return running.isFinished(); }, 120000));
    // The values follow the field order of Exported: phase, error, warnings, package. An absent
    // error or path becomes an empty string.
    return {run.state().phase, run.state().errorMessage.value_or(QString()), run.state().warnings,
            run.state().savedFilePath.value_or(QString())};
  }

  // Declared before db_, so that destruction in reverse order also releases the database first.
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::shared_ptr<database::AppDatabase> db_;
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
};

TEST_F(YmraSampleModulesTest, EveryTabletopSampleExportsAPackageTheSchemasAccept) {
  QStringList keys{QStringLiteral("qob_full")};
  keys << samples::availableSeedSystemKeys();
  // The full module plus eleven system samples. The fixed count makes a sample that is added or
  // drops out of the list show up here instead of going unnoticed.
  ASSERT_EQ(keys.size(), 12);
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    // The full module has its own seeding function and title; the other keys go through the system
    // samples, which are looked up by key.
    const bool module = key == u"qob_full";
    auto seeded = module ? samples::createYmraTestProject(*db_, preferences_, QStringLiteral("u1"))
                         : samples::createSystemTestProject(*db_, preferences_, key, QStringLiteral("u1"));
    // A failed assertion leaves the test body, so the samples after a broken one aren't tried; the
    // trace names the key that failed.
    ASSERT_TRUE(seeded.ok()) << seeded.error().message.toStdString();
    const QString title = module ? QStringLiteral("The Shattered Crown") : samples::seedSystemDisplayName(key);
    // A folder of its own for each key keeps the packages apart even if two titles led to the same
    // file name. It is created before the saver writes into it.
    const QString folder = path("out-" + key);
    QDir().mkpath(folder);
    const Exported exported = exportProject(seeded.value().projectId, title, folder);
    ASSERT_EQ(exported.phase, ExportPhase::success) << exported.error.toStdString();
    ASSERT_FALSE(exported.package.isEmpty());
    if (module) {
      // Only the full module has to be free of unresolved references. Its other warnings are
      // allowed, and a system sample may give either kind.
      for (const QString& warning : exported.warnings) {
        EXPECT_FALSE(warning.startsWith(QStringLiteral("Unresolved"))) << warning.toStdString();
      }
    }
    const auto checked = tellwick::testing::runOutsideProgram(
        "/usr/bin/python3", {kSchemaDir + "/check_package.py", kSchemaDir + "/schemas", exported.package},
        "python3-jsonschema unzip libarchive-tools", 120000);
    ASSERT_TRUE(checked);
    // The checker reports through its exit code; its output and error text are printed only when
    // that isn't 0.
    EXPECT_EQ(checked->exitCode, 0) << checked->output.toStdString() << checked->errors.toStdString();
  }
}

}  // namespace
}  // namespace tellwick::exporting

// A whole tabletop module, written into a real encrypted library through the
// app's repositories and exported by the export run as the dialog runs it,
// checked by tools that are not ours (unzip, zipinfo, bsdtar, Python's
// zipfile and JSON Schema) and read back by our bounded ZIP reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/export/bloc/ymra_export_run_cubit.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "platform/json/json.h"
#include "platform/zip/zip_reader.h"
#include "support/module_world.h"
#include "support/outside_programs.h"

namespace tellwick::exporting {
namespace {

const QString kYmraDir = QStringLiteral(TELLWICK_YMRA_TEST_DIR);

class YmraOutsideChecksTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Creates each table the database lists, because the seeded world and the six repositories of
    // the export reach many of them; a table left out would surface as a failed write or read
    // further on.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
  }

  // The fixture module: the seed tool's world, two chapters with every block.
  QString exportFixture() {
    database::ProjectsTableCompanion project;
    project.id = "p1";
    project.title = "The Gilded Vault";
    project.projectType = "ttrpg_module";
    project.author = std::string("Ada Quill");
    // Only a max is given for the sessions. The test expects the manifest to carry min 1 beside
    // max 3, so this also covers the lower bound the export fills in.
    project.metadata = std::string(R"({"ttrpgSystem": "dnd5e", "ymra": {"moduleId": "gilded_vault", "estimatedSessions": {"max": 3}}})");
    EXPECT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
    tellwick::testing::ModuleWorld world;
    auto error = tellwick::testing::writeModuleWorld(db(), "p1", {}, path("images"), world);
    EXPECT_FALSE(error) << error->toStdString();
    // Each chapter gets one header followed by 14 pairs of a paragraph and a block, 29 nodes in
    // all. The number n is passed on to choose the block, so lowering 14 would leave some blocks
    // out of the package.
    for (int chapter = 0; chapter < 2; ++chapter) {
      Json nodes = Json::array({Json{{"type", "header1"}, {"id", "h" + std::to_string(chapter)}, {"text", "Part"}}});
      for (int n = 0; n < 14; ++n) {
        // Walks round the seeded NPCs, so the 14 pairs work with fewer names than that; with three
        // NPCs, n = 4 takes the second. The list must not be empty, since its size is the divisor.
        const std::size_t who = static_cast<std::size_t>(n) % world.npcModuleIds.size();
        // Gives ids such as "c1n3" for the block and "c1n3p" for its paragraph, distinct within a
        // chapter and between the two.
        const std::string id = "c" + std::to_string(chapter) + "n" + std::to_string(n);
        nodes.push_back(tellwick::testing::moduleParagraph(id + "p", "waits by the water.", world.npcModuleIds[who],
                                                           world.npcNames[who]));
        nodes.push_back(tellwick::testing::moduleBlockNode(n, id, world.npcModuleIds[who], world.npcNames[who]));
      }
      auto stored = tellwick::testing::writeModuleChapter(db(), "p1", "chapter" + std::to_string(chapter),
                                                          chapter ? "Into the Deep" : "Arrival", chapter, nodes);
      // A set value is an error here, as with writeModuleWorld above, so empty means the chapter
      // was stored.
      EXPECT_FALSE(stored);
    }

    YmraExportRunServices s;
    // The fixture owns the database, so the shared pointer gets a deleter that does nothing. With
    // the default one the database would be deleted when the run lets go of it, and again by the
    // fixture.
    s.db = std::shared_ptr<database::AppDatabase>(&db(), [](database::AppDatabase*) {});
    s.characters = std::make_shared<characters::CharacterRepositoryImpl>(db());
    s.locations = std::make_shared<locations::LocationRepositoryImpl>(db());
    s.organizations = std::make_shared<organizations::OrganizationRepositoryImpl>(db());
    s.timeline = std::make_shared<timeline::TimelineRepository>(db());
    s.relationships = std::make_shared<characters::RelationshipRepositoryImpl>(db());
    s.calendars = std::make_shared<calendar::CalendarRepository>(db());
    // The folder is worked out now and kept in the closure, so the factory doesn't need the
    // fixture when the run calls it.
    s.fileSaver = [folder = path("Documents")] { return std::make_unique<IOFileSaver>(folder); };
    // A fixed clock keeps the package from depending on the day the test runs.
    s.now = [] { return std::time_t{1700000000}; };
    YmraExportRunCubit run({"p1", "The Gilded Vault"}, std::move(s));
    // No start call is made: constructing the cubit sets the run going, and this future tells when
    // it has ended.
    QFuture<void> running = run.running();
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return running.isFinished(); }, 60000));
    EXPECT_EQ(run.state().phase, ExportPhase::success) << run.state().errorMessage.value_or("").toStdString();
    // The state belongs to the local cubit, so what the test needs is copied into the fixture
    // before the function returns.
    warnings = run.state().warnings;
    deletedAvatar = world.deletedAvatar;
    // Without a saved file this is an empty string, which the test asserts against before it uses
    // the path.
    return run.state().savedFilePath.value_or(QString());
  }

  QStringList warnings;
  QString deletedAvatar;
};

TEST_F(YmraOutsideChecksTest, TheSavedModulePassesEveryOutsideCheck) {
  const QString package = exportFixture();
  ASSERT_FALSE(package.isEmpty());
  EXPECT_TRUE(package.endsWith("/The_Gilded_Vault.ymra.zip"));
  // A missing avatar doesn't stop the export: the run ended in success, and the warning names both
  // the path on disk and the entry the entity JSON points to.
  EXPECT_TRUE(warnings.contains(QStringLiteral("Avatar file missing from disk: %1 (referenced as "
                                               "assets/avatars/npc_harrow_vane.png in entity JSON)")
                                    .arg(deletedAvatar)))
      << warnings.join('\n').toStdString();

  const auto checked = tellwick::testing::runOutsideProgram(
      "/usr/bin/python3", {kYmraDir + "/check_package.py", kYmraDir + "/schemas", package},
      "python3-jsonschema unzip libarchive-tools", 120000);
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->exitCode, 0) << checked->output.toStdString() << checked->errors.toStdString();

  // The golden entry order, as zipinfo lists it (TELLWICK_WRITE_GOLDEN rewrites it).
  const auto listed = tellwick::testing::runOutsideProgram("zipinfo", {"-1", package}, "unzip");
  ASSERT_TRUE(listed);
  QFile golden(kYmraDir + "/golden/package_entries.txt");
  // With the variable set, the list is written first and then compared with itself, so such a run
  // only refreshes the golden file; a run without it does the checking. The file is closed in
  // between so that the second open reads what was written.
  if (qEnvironmentVariableIsSet("TELLWICK_WRITE_GOLDEN")) {
    ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
    golden.write(listed->output);
    golden.close();
  }
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(listed->output), QString::fromUtf8(golden.readAll()));

  // Our own bounded reader gets every entry back, and every JSON entry parses.
  QFile file(package);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  zip::ZipReader reader;
  ASSERT_TRUE(reader.open(file.readAll()).ok());
  int json = 0;
  for (std::size_t i = 0; i < reader.entries().size(); ++i) {
    const auto bytes = reader.read(i);
    ASSERT_TRUE(bytes) << reader.entries()[i].name.toStdString();
    // Entries that aren't JSON, such as images and chapter text, only have to be readable.
    if (!reader.entries()[i].name.endsWith(".json")) continue;
    ++json;
    EXPECT_TRUE(parseJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))))
        << reader.entries()[i].name.toStdString();
    if (reader.entries()[i].name == "manifest.json") {
      const Json manifest = *parseJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
      EXPECT_EQ(manifest["meta"]["authors"], Json::array({"Ada Quill"}));
      EXPECT_EQ(manifest["classification"]["estimated_sessions"], (Json{{"min", 1}, {"max", 3}}));
      // One entry for each of the two chapters written by the fixture.
      EXPECT_EQ(manifest["table_of_contents"].size(), 2u);
    }
  }
  // A lower bound, so the seeded world can grow, while a package that lost most of its entities
  // can't pass just because the few files left parse.
  EXPECT_GT(json, 20);
}

}  // namespace
}  // namespace tellwick::exporting

/*
 * Runs the YMRA export on entities built in memory and looks inside the zip it returns. runExport
 * does the export, reads each archive entry back and keeps the exporter's warnings, so a test can
 * compare file names, file bytes and messages. One test mixes good images with paths that cannot
 * be embedded, and expects the export to succeed with a warning for each bad one. The other
 * follows a calendar from its entity to its own file and to the event that refers to it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/export_ymra.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/projects/domain/project_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "platform/zip/zip_reader.h"

namespace tellwick::exporting::ymra {
namespace {

// The 8-byte PNG signature and 64 filler bytes. The exporter embeds it without needing a picture
// that can be decoded.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p');

// Returns the full path. The file is closed as the function returns, so the bytes are on disk
// before the caller uses the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

characters::CharacterEntity avatarOwner(const std::string& id, const std::string& name, const QString& avatar) {
  characters::CharacterEntity c;
  c.id = id;
  c.name = name;
  c.avatarPath = avatar.toStdString();
  return c;
}

// Holds the same entries twice: names keeps the archive's order and would show a repeated name,
// while entries gives the bytes by name.
struct ExportRun {
  QByteArray archive;
  QStringList warnings;
  std::map<QString, QByteArray> entries;
  QStringList names;
};

ExportRun runExport(const YmraExportInput& input) {
  ExportYmra exporter;
  auto archive = exporter.exportModule(input, {.startTime = 1700000000});
  EXPECT_TRUE(archive) << (archive ? "" : archive.error().message.toStdString());
  ExportRun run;
  // The failed export has already been reported above; the empty run then makes the caller's own
  // checks fail.
  if (!archive) return run;
  run.archive = *archive;
  run.warnings = exporter.warnings();
  zip::ZipReader reader;
  EXPECT_TRUE(reader.open(run.archive).ok());
  for (std::size_t i = 0; i < reader.entries().size(); ++i) {
    run.names << reader.entries()[i].name;
    run.entries[reader.entries()[i].name] = *reader.read(i);
  }
  return run;
}

TEST(ExportYmra, ThePackageEmbedsOnlyRealImagesAndWarnsAboutTheRest) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString good = writeFile(dir, "good.png", kPng);
  const QString deleted = writeFile(dir, "deleted.png", kPng);
  QFile::remove(deleted);
  const QString text = writeFile(dir, "notes.png", "not an image");
  const QString folder = dir.filePath("folder.png");
  QDir().mkpath(folder);
  // Opening a pipe for reading normally waits until something opens it for writing, so an exporter
  // that did so without looking at the kind of file would hang the test.
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString huge = writeFile(dir, "huge.png", kPng);
  // Growing the file keeps the PNG signature at its start, so its size of 31457280 bytes is the
  // only reason left to refuse it.
  QFile(huge).resize(30LL * 1024 * 1024);
  const QString map = writeFile(dir, "vault.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(32, 'j'));

  const std::vector<characters::CharacterEntity> characters = {
      avatarOwner("0a1b2c3d-0000-4000-8000-000000000001", "Brynn", good),
      avatarOwner("0a1b2c3d-0000-4000-8000-000000000002", "Tom", deleted),
      avatarOwner("0a1b2c3d-0000-4000-8000-000000000003", "Ada", text),
      avatarOwner("0a1b2c3d-0000-4000-8000-000000000004", "Bo", folder),
      avatarOwner("0a1b2c3d-0000-4000-8000-000000000005", "Cy", fifo),
      avatarOwner("0a1b2c3d-0000-4000-8000-000000000006", "Di", huge),
      avatarOwner("0a1b2c3d-0000-4000-8000-000000000007", "Ed", "/dev/null")};
  locations::LocationEntity vault;
  vault.id = "l1";
  vault.name = "Vault";
  vault.primaryImagePath = map.toStdString();
  locations::LocationEntity lost = vault;
  lost.id = "l2";
  lost.name = "Lost";
  lost.primaryImagePath = dir.filePath("gone.png").toStdString();
  timeline::TimelineEventEntity leak;
  leak.id = "e1";
  leak.title = "Leak";
  // The first value is Brynn's id and the second is the same id with capitals. The export leaves
  // the first one untranslated in the lore file, and just this lower-case form is expected to
  // bring a warning.
  leak.metadata = {{"witness", "0a1b2c3d-0000-4000-8000-000000000001"}, {"other", "0A1B2C3D-0000-4000-8000-000000000001"}};
  std::vector<binder::DocumentEntity> documents(2);
  documents[0].id = "d1";
  documents[0].title = "Arrival";
  documents[0].content = "Brynn waits.";
  documents[1].id = "d2";
  documents[1].title = "Ring";
  documents[1].depth = 1;
  // This entry turns the document into entities/spell/spell_ring.json; it gets no file under
  // content.
  documents[1].metadata = Json{{"ymraEntityType", "spell"}};
  projects::ProjectEntity project;
  project.title = "The Vault";
  project.projectType = projects::ProjectType::ttrpgModule;
  // With an empty module id the id is made from the title: "The Vault" gives the-vault in the
  // manifest and the registry.
  project.metadata = Json{{"ymra", {{"moduleId", ""}}}};
  const std::vector<locations::LocationEntity> locations = {vault, lost};
  const std::vector<organizations::OrganizationEntity> organizations;
  const std::vector<characters::RelationshipEntity> relationships;
  const std::vector<timeline::TimelineEventEntity> events = {leak};

  // The input holds pointers to these locals, so they must outlive the call. The null first member
  // is the calendar, which is why no world/calendar.json is expected below.
  const ExportRun run = runExport({nullptr, &characters, &documents, &locations, &organizations, &project,
                                   &relationships, &events});
  // The order counts. All seven characters get an entity file whatever their avatar, but one
  // avatar is packed, after the theme.
  EXPECT_EQ(run.names, (QStringList{"manifest.json", "content/arrival.md", "entities/registry.json",
                                    "entities/npc/npc_brynn.json", "entities/npc/npc_tom.json", "entities/npc/npc_ada.json",
                                    "entities/npc/npc_bo.json", "entities/npc/npc_cy.json", "entities/npc/npc_di.json",
                                    "entities/npc/npc_ed.json",
                                    "entities/location/loc_vault.json", "entities/location/loc_lost.json",
                                    "entities/lore/lore_leak.json", "entities/spell/spell_ring.json", "maps/index.json",
                                    "maps/vault.jpg", "styles/theme.json", "assets/avatars/npc_brynn.png"}));
  EXPECT_EQ(run.entries.at("assets/avatars/npc_brynn.png"), kPng);
  auto brynn = parseJson(run.entries.at("entities/npc/npc_brynn.json"));
  auto tom = parseJson(run.entries.at("entities/npc/npc_tom.json"));
  ASSERT_TRUE(brynn && tom);
  EXPECT_TRUE(brynn->contains("avatar"));
  EXPECT_FALSE(tom->contains("avatar"));
  // Warnings are expected in the order avatars, unresolved id, map image. An avatar's message
  // names both the path on disk and the package path it would have had, such as
  // assets/avatars/npc_tom.png.
  QStringList expectedWarnings;
  for (const auto& [path, name] : {std::pair{deleted, "tom"}, std::pair{text, "ada"}, std::pair{folder, "bo"},
                                   std::pair{fifo, "cy"}, std::pair{huge, "di"}, std::pair{QString("/dev/null"), "ed"}}) {
    expectedWarnings << QStringLiteral("Avatar file missing from disk: %1 (referenced as assets/avatars/npc_%2.png in entity JSON)")
                            .arg(path, QLatin1String(name));
  }
  expectedWarnings << QStringLiteral(
      "Unresolved UUID \"0a1b2c3d-0000-4000-8000-000000000001\" found in entities/lore/lore_leak.json (should have "
      "been translated to YMRA ID)");
  expectedWarnings << QStringLiteral("Map image missing from disk: %1 (referenced as maps/lost.png in maps/index.json)")
                          .arg(dir.filePath("gone.png"));
  EXPECT_EQ(run.warnings, expectedWarnings);

  auto manifest = parseJson(run.entries.at("manifest.json"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ((*manifest)["meta"]["id"], "the-vault");
  // An empty group such as organizations gets no key, and the plain chapter is not counted.
  EXPECT_EQ((*manifest)["entity_summary"], (Json{{"npcs", 7}, {"locations", 2}, {"lore", 1}, {"spells", 1}}));
  auto registry = parseJson(run.entries.at("entities/registry.json"));
  ASSERT_TRUE(registry);
  EXPECT_EQ((*registry)["module_id"], "the-vault");
}

TEST(ExportYmra, ADefaultCalendarBecomesTheWorldCalendar) {
  calendar::CalendarSystemEntity harptos;
  harptos.id = "cal-1";
  harptos.name = "Harptos";
  harptos.months = {{.name = "Hammer", .daysNormal = 30, .daysLeap = 31}};
  harptos.weekdays = {{.name = "First"}};
  harptos.eras = {{.name = "Dale Reckoning", .abbreviation = "DR", .startYear = 1}};
  harptos.leapRules.interval = 4;
  harptos.moons = std::vector<calendar::MoonDefinition>{{.name = "Selune", .phaseLengthDays = 30.0, .phaseOffset = 0.5}};
  // The description, the 24 hours, the leap offset and has_leap_years are not set above; they come
  // from the entity's defaults or from the serializer.
  EXPECT_EQ(ExportYmra::serializeCalendar(harptos, "cal_harptos"), Json::parse(R"({
    "id": "cal_harptos", "name": "Harptos", "description": null,
    "months": [{"name": "Hammer", "days_normal": 30, "days_leap": 31}], "weekdays": [{"name": "First"}],
    "eras": [{"name": "Dale Reckoning", "abbreviation": "DR", "start_year": 1}], "hours_per_day": 24,
    "leap_rules": {"has_leap_years": true, "interval": 4, "offset": 0},
    "moons": [{"name": "Selune", "phase_length_days": 30.0, "phase_offset": 0.5}]})"));

  const std::vector<characters::CharacterEntity> characters;
  std::vector<binder::DocumentEntity> documents(1);
  documents[0].title = "Arrival";
  timeline::TimelineEventEntity dated;
  dated.title = "Flood";
  dated.year = 1204;
  // The event refers to the calendar by its entity id; the lore file must carry the package id
  // cal_harptos instead.
  dated.calendarSystemId = "cal-1";
  const std::vector<timeline::TimelineEventEntity> events = {dated};
  const std::vector<locations::LocationEntity> locations;
  const std::vector<organizations::OrganizationEntity> organizations;
  const std::vector<characters::RelationshipEntity> relationships;
  projects::ProjectEntity project;
  project.title = "Vault";
  const ExportRun run =
      runExport({&harptos, &characters, &documents, &locations, &organizations, &project, &relationships, &events});
  ASSERT_TRUE(run.entries.contains("world/calendar.json"));
  // The index is written even without maps. Comparing text also pins the two-space indent and the
  // absence of a final line break.
  EXPECT_EQ(run.entries.at("maps/index.json"), "{\n  \"maps\": []\n}");
  auto lore = parseJson(run.entries.at("entities/lore/lore_flood.json"));
  ASSERT_TRUE(lore);
  EXPECT_EQ((*lore)["structured_date"]["calendar_system_id"], "cal_harptos");
}

}  // namespace
}  // namespace tellwick::exporting::ymra

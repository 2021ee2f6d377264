/*
 * Checks how locations become map entries and how a filled package becomes a ZIP archive. The
 * collector's result is compared as index text plus pairs of entry name and source path, while the
 * builder's archive is read back by the ZIP reader and then by unzip and Python. After the good
 * archive, the same package is spoiled with one bad entry name, and an empty package is cancelled,
 * to see both ways the builder reports failure. The two tests share no state; within the second,
 * the steps build on the same package and must stay in order.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "features/export/data/ymra/ymra_map_collector.h"
#include "features/export/data/ymra/ymra_zip_builder.h"
#include "features/locations/domain/entities/location_entity.h"
#include "platform/zip/zip_reader.h"
#include "support/outside_programs.h"

namespace tellwick::exporting::ymra {
namespace {

// The id follows the name exactly, so names that differ by a single space still make two
// locations. The image may be absent, empty or a path.
locations::LocationEntity mappedLocation(const std::string& name, std::optional<std::string> image,
                                         Json custom = Json::object()) {
  locations::LocationEntity l;
  l.id = "id-" + name;
  l.name = name;
  l.primaryImagePath = std::move(image);
  l.customFields = std::move(custom);
  return l;
}

TEST(YmraPackage, TheMapIndexNamesEveryLocationImage) {
  // An absent path and an empty one both mean no map. The index is written all the same, with an
  // empty list.
  const auto none = YmraMapCollector::collect({mappedLocation("Falmere", std::nullopt), mappedLocation("Ford", "")});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->indexFiles, (YmraFiles{{"maps/index.json", "{\n  \"maps\": []\n}"}}));
  EXPECT_TRUE(none->images.empty());

  // The names differ only in a doubled space, so both shorten to "old-vault"; ".PNG" is lowered to
  // ".png". The last path has a dot in its folder but none in its file name, so the extension must
  // not be cut from "maps.old", and png is used.
  const auto maps = YmraMapCollector::collect({mappedLocation("Old Vault", "/maps/a.PNG", {{"ymraEntityId", "loc_vault"}}),
                                               mappedLocation("Old  Vault", "/maps/b.png"),
                                               mappedLocation("Ford", "C:/maps.old/ford")});
  ASSERT_TRUE(maps);
  auto index = parseJson(std::string_view(maps->indexFiles.at(0).second));
  ASSERT_TRUE(index);
  // Both vaults stay in the index under the same file. The first keeps its stored id "loc_vault",
  // the others get one made from the name, such as "loc_old_vault".
  EXPECT_EQ(*index, Json::parse(R"({"maps": [
      {"id": "map_old-vault", "name": "Old Vault Map", "file": "maps/old-vault.png", "location_ref": "loc_vault"},
      {"id": "map_old-vault", "name": "Old  Vault Map", "file": "maps/old-vault.png", "location_ref": "loc_old_vault"},
      {"id": "map_ford", "name": "Ford Map", "file": "maps/ford.png", "location_ref": "loc_ford"}]})"));
  // Of two images with one entry name the later wins, so b.png replaces a.PNG but keeps its place
  // in the order.
  EXPECT_EQ(maps->images, (YmraFiles{{"maps/old-vault.png", "/maps/b.png"}, {"maps/ford.png", "C:/maps.old/ford"}}));
}

TEST(YmraPackage, TheArchiveHoldsEveryEntryInThePackageOrder) {
  YmraPackage package;
  package.manifest = {{"format_version", "1.3.0"}};
  package.registry = {{"entity_count", 1}};
  package.theme = {{"name", "Default TTRPG Module"}};
  package.calendar = Json{{"id", "cal_harptos"}};
  package.contentFiles = {{"content/arrival.md", "# Arrival"}};
  package.entityFiles = {{"entities/npc/npc_tom.json", "{}"}, {"entities/lore/lore_a.json", "{}"}};
  package.mapIndexFiles = {{"maps/index.json", "{\"maps\": []}"}};
  package.mapImages = {{"maps/vault.png", QByteArray("first")}, {"maps/vault.png", QByteArray("second")}};
  package.avatars = {{"assets/avatars/npc_tom.png", QByteArray(2000, 'p')}};
  std::vector<double> progress;
  const auto archive = YmraZipBuilder::build(package, 1700000000, [&](double done) { progress.push_back(done); });
  ASSERT_TRUE(archive) << archive.error().message.toStdString();
  EXPECT_FALSE(progress.empty());

  zip::ZipReader reader;
  ASSERT_TRUE(reader.open(*archive).ok());
  QStringList names;
  for (const auto& entry : reader.entries()) names << entry.name;
  // Eleven entries went in and ten come out, since the two "maps/vault.png" share a name. The
  // order is the builder's own, not that of the assignments above.
  EXPECT_EQ(names, (QStringList{"manifest.json", "content/arrival.md", "entities/registry.json",
                                "entities/npc/npc_tom.json", "entities/lore/lore_a.json", "maps/index.json",
                                "maps/vault.png", "world/calendar.json", "styles/theme.json",
                                "assets/avatars/npc_tom.png"}));
  // Index 6 is "maps/vault.png", so this proves that the later bytes were kept.
  EXPECT_EQ(*reader.read(6), "second");
  EXPECT_EQ(*reader.read(0), "{\n  \"format_version\": \"1.3.0\"\n}");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("module.ymra.zip"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(*archive);
  file.close();
  const auto unzip = testing::runOutsideProgram("unzip", {"-t", file.fileName()}, "unzip");
  ASSERT_TRUE(unzip);
  EXPECT_EQ(unzip->exitCode, 0) << unzip->output.toStdString();
  const auto methods = testing::runOutsideProgram(
      "/usr/bin/python3",
      {"-c", "import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.compress_type, i.date_time[0])",
       file.fileName()},
      "python3");
  ASSERT_TRUE(methods);
  // One line for each of the ten entries: method 8 is deflate, and 2023 is the year of the
  // timestamp 1700000000 given to the builder.
  EXPECT_EQ(methods->output, QByteArray("8 2023\n").repeated(10));

  package.contentFiles.emplace_back("content/../escape.md", "x");
  // The rest of the package was accepted a moment ago, so the refusal can only come from the added
  // name with "..".
  const auto refused = YmraZipBuilder::build(package, 1700000000);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.startsWith("The package could not be written"));
  // The last argument is asked whether to stop and says yes at once. The progress callback is left
  // empty, which the builder has to accept.
  const auto cancelled = YmraZipBuilder::build(YmraPackage{}, 1700000000, {}, [] { return true; });
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message, "The export was cancelled.");
}

}  // namespace
}  // namespace tellwick::exporting::ymra

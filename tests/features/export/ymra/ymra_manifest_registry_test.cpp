/*
 * Checks the two index documents of a module: the manifest, built from project settings and
 * chapters, and the registry, which lists entities with a brief and the first chapter that
 * mentions them. Small helpers make projects and chapters with just the fields a test needs. The
 * manifest tests cover defaults, the reading of stored settings and the refusal of wrong kinds.
 * The registry tests cover how briefs are cut, how clashing ids merge and how ids are matched in
 * chapter text.
 */
#include <gtest/gtest.h>

#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_content_exporter.h"
#include "features/export/data/ymra/ymra_manifest_builder.h"
#include "features/export/data/ymra/ymra_registry_builder.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/projects/domain/project_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

namespace tellwick::exporting::ymra {
namespace {

// No metadata and no author are the states that bring out the defaults. The title is fixed because
// the default module id is its slug, "the-sunken-vault".
projects::ProjectEntity projectWith(std::optional<Json> metadata, std::optional<std::string> author = std::nullopt) {
  projects::ProjectEntity p;
  p.id = "p1";
  p.title = "The Sunken Vault";
  p.author = std::move(author);
  p.metadata = std::move(metadata);
  return p;
}

binder::DocumentEntity topLevel(const std::string& id, const std::string& title, int sortOrder) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = title;
  d.sortOrder = sortOrder;
  return d;
}

TEST(YmraManifest, DefaultsAndTheTableOfContentsNameTheFilesWritten) {
  // Two equal titles force a numbered slug, and the Greek title leaves no slug characters, so it
  // falls back to its position: "chapter-3".
  const std::vector<binder::DocumentEntity> chapters = {topLevel("a", "Arrival", 0), topLevel("b", "Arrival", 1),
                                                        topLevel("c", "\u0391\u03c1\u03c7\u03ae", 2)};
  // The table of contents takes its paths from the same chapterFiles result that names the content
  // files, so the two cannot drift apart.
  const auto manifest = YmraManifestBuilder::build(projectWith(std::nullopt), chapters, Json{{"npcs", 2}},
                                                   YmraContentExporter::chapterFiles(chapters));
  ASSERT_TRUE(manifest);
  // Entry ids count from zero while the fallback slug counts from one, hence "toc_2_chapter-3".
  // The escapes in the raw string are decoded by the JSON parser and match the Greek title above.
  const Json expected = Json::parse(R"({
    "$schema": "ymra/manifest.schema.json",
    "format_version": "1.3.0",
    "meta": {"id": "the-sunken-vault", "module_id": "the-sunken-vault", "title": "The Sunken Vault", "subtitle": "",
             "authors": ["Unknown"], "description": "", "language": "en", "license": "", "min_app_version": "1.0.0"},
    "classification": {"type": "adventure", "themes": [], "environments": [], "content_rating": "standard"},
    "dependencies": {"requires": [], "recommends": [], "conflicts": []},
    "table_of_contents": [
      {"id": "toc_0_arrival", "title": "Arrival", "file": "content/arrival.md"},
      {"id": "toc_1_arrival-2", "title": "Arrival", "file": "content/arrival-2.md"},
      {"id": "toc_2_chapter-3", "title": "\u0391\u03c1\u03c7\u03ae", "file": "content/chapter-3.md"}],
    "entity_summary": {"npcs": 2}})");
  EXPECT_EQ(*manifest, expected);
}

TEST(YmraManifest, StoredModuleSettingsAreReadByTheirRules) {
  struct Case {
    const char* name;
    Json ymra;
    std::optional<std::string> author;
    const char* key;  // a "meta" or "classification" key
    Json expected;
  };
  // A present "authors" list, even an empty one, outranks the older "author" key. When it is empty
  // the project's author steps in, so the result is "Bo" and not "Ada". An empty project author is
  // kept and does not become "Unknown". A bare text is a JSON string, while {"Ada"} is an array
  // with one text.
  const Case cases[] = {
      {"older author", {{"author", "Ada"}}, std::nullopt, "authors", {"Ada"}},
      {"empty authors beside author", {{"authors", Json::array()}, {"author", "Ada"}}, "Bo", "authors", {"Bo"}},
      {"empty project author kept", Json::object(), "", "authors", {""}},
      {"sessions without min", {{"estimatedSessions", {{"max", 3}}}}, std::nullopt, "estimated_sessions",
       {{"min", 1}, {"max", 3}}},
      {"empty module id", {{"moduleId", ""}}, std::nullopt, "id", "the-sunken-vault"},
      {"stored module id", {{"moduleId", "vault"}}, std::nullopt, "module_id", "vault"},
      {"structure", {{"structure", "location-based"}, {"setting", "Falmere"}}, std::nullopt, "structure",
       "location-based"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto manifest = YmraManifestBuilder::build(projectWith(Json{{"ymra", c.ymra}}, c.author), {}, Json::object());
    ASSERT_TRUE(manifest) << manifest.error().message.toStdString();
    const Json& meta = (*manifest)["meta"];
    const Json& classification = (*manifest)["classification"];
    // The key is looked up with contains first, since reading a missing key from a const Json is
    // not allowed. Keys not found in "meta" are taken from "classification".
    EXPECT_EQ(meta.contains(c.key) ? meta[c.key] : classification[c.key], c.expected);
    EXPECT_FALSE(classification.contains("setting"));
  }
  // A number among the themes, a number as language, a fraction as session count, and settings
  // that are no object. Each must fail the build and not fall back to a default.
  const Json wrongKinds[] = {{{"themes", {1}}}, {{"language", 2}}, {{"estimatedSessions", {{"min", 1.5}}}}, 5};
  for (const Json& ymra : wrongKinds) {
    SCOPED_TRACE(ymra.dump());
    EXPECT_FALSE(YmraManifestBuilder::build(projectWith(Json{{"ymra", ymra}}), {}, Json::object()));
  }
  const auto read = YmraMetadata::fromJson(Json{{"author", "Ada"}, {"themes", {"mystery"}}, {"setting", "Falmere"}});
  ASSERT_TRUE(read);
  // Writing back turns the older "author" into an "authors" list and fills in defaults. "setting"
  // survives here although the manifest leaves it out.
  EXPECT_EQ(read->toJson(),
            Json::parse(R"({"type":"adventure","themes":["mystery"],"environments":[],"contentRating":"standard",
                            "setting":"Falmere","minAppVersion":"1.0.0","subtitle":"","language":"en","license":"",
                            "authors":["Ada"]})"));
}

TEST(YmraRegistry, BriefsAreFirstSentencesInUtf16Units) {
  // One character for the reader but two UTF-16 units, which is what QString counts.
  const QString emoji = QString::fromUtf8("\U0001F409");
  // Up to 200 units stay whole; longer text keeps 197 and gains three dots. In the last case the
  // emoji fills units 197 and 198, so a cut at 197 would split it. It is kept whole, and the brief
  // reaches 201 units. A full stop at the very start ends no sentence, and neither do "!" and "?".
  const std::pair<QString, QString> cases[] = {
      {QString(), QString()},
      {QStringLiteral("He fled. She stayed."), QStringLiteral("He fled.")},
      {QString(250, u'a'), QString(197, u'a') + QStringLiteral("...")},
      {QString(200, u'a'), QString(200, u'a')},
      {QStringLiteral(". Then more"), QStringLiteral(". Then more")},
      {QStringLiteral("Wait! Stop? Done."), QStringLiteral("Wait! Stop? Done.")},
      {QString(196, u'a') + emoji + QString(60, u'b'), QString(196, u'a') + emoji + QStringLiteral("...")},
  };
  for (const auto& [text, brief] : cases) {
    SCOPED_TRACE(text.left(20).toStdString());
    EXPECT_EQ(YmraRegistryBuilder::firstSentence(text), brief);
  }
}

TEST(YmraRegistry, EntriesAreKeyedByModuleIdWithTheirFirstChapter) {
  characters::CharacterEntity tom;
  tom.id = "c1";
  tom.name = "Tom";
  tom.aliases = {"Old Tom"};
  // A motivation is used whole as the brief, unlike Tomas's backstory, which is cut to "Born
  // late."
  tom.motivation = "Wants the ferry back. Badly.";
  characters::CharacterEntity tomas;
  tomas.id = "c2";
  tomas.name = "Tomas";
  tomas.backstory = "Born late. Raised early.";
  characters::CharacterEntity clash;
  clash.id = "c3";
  clash.name = "Falmere";
  // Shares its id with the location below. The location's entry wins, so six entities go in and
  // "entity_count" is 5.
  clash.customFields = {{"ymraEntityId", "loc_falmere"}};
  locations::LocationEntity falmere;
  falmere.id = "l1";
  falmere.name = "Falmere";
  falmere.description = "A ferry town. Misty.";
  falmere.tags = {"town"};
  timeline::TimelineEventEntity flood;
  flood.title = "Flood";
  // The registry entry shows this as "required": false, a key that the other kinds of entry do not
  // have.
  flood.isRequired = false;
  binder::DocumentEntity ring;
  ring.title = "Ring";
  ring.synopsis = "A cold ring. Truly.";
  ring.metadata = Json{{"ymraEntityType", "item"}, {"ymraEntityId", "item.ring"}};
  // "npc_tomas" begins with "npc_tom", but ids match only as a whole, so Tom first appears in
  // "the-vault" and not in "arrival". Bare mentions outside markers count too, including an id
  // with a dot such as "item.ring".
  const YmraFiles content = {{"content/arrival.md", "Meet {@npc npc_tomas|Tomas} at the dock."},
                             {"content/the-vault.md", "| guard | npc_tom |\nThe item.ring glows."}};
  const auto registry =
      YmraRegistryBuilder::buildRegistry({tom, tomas, clash}, content, {falmere}, "vault", {}, {flood}, {ring});
  ASSERT_TRUE(registry) << registry.error().message.toStdString();
  EXPECT_EQ(*registry, Json::parse(R"({
    "$schema": "ymra/registry.schema.json", "module_id": "vault", "entity_count": 5,
    "entities": {
      "npc_tom": {"type": "npc", "name": "Tom", "file": "entities/npc/npc_tom.json", "aliases": ["Old Tom"], "tags": [],
                  "brief": "Wants the ferry back. Badly.", "first_appearance": "the-vault"},
      "npc_tomas": {"type": "npc", "name": "Tomas", "file": "entities/npc/npc_tomas.json", "aliases": [], "tags": [],
                    "brief": "Born late.", "first_appearance": "arrival"},
      "loc_falmere": {"type": "location", "name": "Falmere", "file": "entities/location/loc_falmere.json",
                      "aliases": [], "tags": ["town"], "brief": "A ferry town.", "first_appearance": null},
      "lore_flood": {"type": "lore", "name": "Flood", "file": "entities/lore/lore_flood.json", "aliases": [],
                     "tags": [], "brief": "", "required": false, "first_appearance": null},
      "item.ring": {"type": "item", "name": "Ring", "file": "entities/item/item.ring.json", "aliases": [], "tags": [],
                    "brief": "A cold ring. Truly.", "first_appearance": "the-vault"}}})"));
  // A mere beginning of an id finds nothing, and neither does an empty id in an index without
  // chapters.
  EXPECT_FALSE(YmraRegistryBuilder::AppearanceIndex(content).findFirstAppearance("npc_to"));
  EXPECT_FALSE(YmraRegistryBuilder::AppearanceIndex({}).findFirstAppearance(""));
}

}  // namespace
}  // namespace tellwick::exporting::ymra

/*
 * Turns a system key into a seeded test project and holds the writers that the system samples
 * share. A lookup in a fixed table gives the project's texts and its content builder, which are
 * packed into a plan and handed to seedProject. The builder gets a writer, fills a content struct
 * and passes it to writeSystemSample, which writes the character, the place, the entries, the
 * chapter and the stat block document in turn. The Json helpers shape the data on the way. Errors
 * travel back as return values, and the first one stops the writing.
 */
#include "features/samples/data/system_samples.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "features/samples/data/sample_writers.h"
#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"
#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/seed_ids.h"
#include "features/workspace/domain/entities/ttrpg_theme_defaults.h"
#include "platform/json/json.h"

namespace tellwick::samples {

namespace {

// A system's content builder: (writer, project id, slug, time).
using SystemBuilder = std::function<Result<void, DatabaseError>(const SeedWriter&, const std::string&,
                                                                const std::string&, const DateTime&)>;

// One row of the table, filled by position. The slug serves twice: behind "proj_" it becomes the
// project's seed name, and on its own it is the module id of the entries.
struct SystemConfig {
  QString key;
  QString title;
  QString description;
  QString slug;
  SystemBuilder buildContent;
};

// Built once, on the first call, and constant afterwards, which is why systemConfig can hand out
// pointers into it. Row order is also the order in which the keys are listed.
const std::vector<SystemConfig>& systemConfigs() {
  static const std::vector<SystemConfig> configs = {
      {"dnd5e", "Crypt of the Blood Knight", "A D&D 5e dungeon crawl through an undead-infested crypt.",
       "crypt-of-the-blood-knight", createDnd5eContent},
      {"dnd2024", "The Siege of Brightwall", "A D&D 5.5e adventure defending a besieged fortress.",
       "siege-of-brightwall", createDnd2024Content},
      {"pathfinder2e", "Shadows of Grimhaven", "A PF2e investigation beneath the streets of Grimhaven.",
       "shadows-of-grimhaven", createPathfinder2eContent},
      {"callOfCthulhu", "The Whispering Gallery", "A CoC 7e investigation into a haunted art gallery.",
       "the-whispering-gallery", createCallOfCthulhuContent},
      {"worldOfDarknessV5", "Blood and Silk", "A V5 chronicle of vampire political intrigue.", "blood-and-silk",
       createV5Content},
      {"worldOfDarknessV5Spc", "The Thin Red Line", "A V5 SPC street-level scenario with simplified NPCs.",
       "the-thin-red-line", createV5SpcContent},
      {"werewolfW5", "Rage of the Wyld", "A W5 mission against spiritual corruption.", "rage-of-the-wyld",
       createW5Content},
      {"hunterH5", "The Darkened Ward", "An H5 monster hunt in an abandoned hospital.", "the-darkened-ward",
       createH5Content},
      {"savageWorlds", "The Hex-Stone Mine", "A Savage Worlds adventure in a haunted mine.", "the-hex-stone-mine",
       createSavageWorldsContent},
      {"cypherSystem", "The Amber Monolith", "A Cypher System exploration of a mysterious ruin.",
       "the-amber-monolith", createCypherContent},
      {"osr", "Tomb of the Iron God", "An OSR dungeon crawl through an ancient tomb.", "tomb-of-the-iron-god",
       createOsrContent},
  };
  return configs;
}

// Compares the whole key, case included, and gives null for an unknown one, so callers must test
// the result before using it.
const SystemConfig* systemConfig(const QString& key) {
  for (const SystemConfig& c : systemConfigs()) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

}  // namespace

QStringList availableSeedSystemKeys() {
  QStringList keys;
  for (const SystemConfig& c : systemConfigs()) keys << c.key;
  return keys;
}

// An unknown key is returned as its own name, so the caller has something to show and no error to
// handle.
QString seedSystemDisplayName(const QString& systemKey) {
  const SystemConfig* config = systemConfig(systemKey);
  return config ? config->title : systemKey;
}

// Puts both system and user into the string: key "osr" and user "u1" give
// "tellwick:system-test:osr:u1". Seed names such as "doc_stat_blocks" repeat between systems, so
// the namespace has to tell them apart.
QString systemSeedNamespace(const QString& systemKey, const QString& userId) {
  return QStringLiteral("tellwick:system-test:") + systemKey + u':' + userId;
}

Result<SeedOutcome, SeedError> createSystemTestProject(database::AppDatabase& db,
                                                       const std::shared_ptr<PreferenceStore>& preferences,
                                                       const QString& systemKey, const QString& userId) {
  const SystemConfig* config = systemConfig(systemKey);
  // Stops before a plan exists, so an unknown key writes nothing.
  if (!config) return fail(SeedError{QStringLiteral("Unknown system key: ") + systemKey, std::nullopt});
  Json metadata = Json::object();
  metadata["ttrpgSystem"] = systemKey.toStdString();
  SeedPlan plan;
  plan.idNamespace = systemSeedNamespace(systemKey, userId);
  plan.label = systemKey;
  plan.projectSeedName = QStringLiteral("proj_") + config->slug;
  plan.userId = userId;
  plan.title = config->title;
  plan.description = config->description;
  plan.projectType = QStringLiteral("ttrpg_module");
  plan.author = QStringLiteral("Test Author");
  plan.metadata = dumpJson(metadata);
  if (config->buildContent) {
    // Adapts the builder to the plan's signature by dropping the user id and adding the slug. Both
    // captures are copies, so the callback does not depend on the config pointer.
    plan.buildContent = [builder = config->buildContent, slug = config->slug.toStdString()](
                            const SeedWriter& writer, const std::string& projectId, const std::string& /*userId*/,
                            const DateTime& time) { return builder(writer, projectId, slug, time); };
  }
  plan.theme = workspace::defaultThemeForTtrpgSystem(systemKey);
  return seedProject(db, preferences, plan);
}

// Stores an entry as a note whose text is empty; its substance sits in the metadata, with the
// given fields under "customFields".
Result<void, DatabaseError> insertTtrpgDoc(const SeedWriter& writer, const std::string& projectId,
                                           const DateTime& time, const std::string& entityId,
                                           const std::string& entityType, const Json& customFields,
                                           const std::string& documentSeedName, const std::string& moduleId,
                                           const std::string& title) {
  Json metadata = Json::object();
  metadata["ymraEntityType"] = entityType;
  metadata["ymraEntityId"] = entityId;
  metadata["ymraModuleId"] = moduleId;
  metadata["ymraRevision"] = 1;
  metadata["ymraSource"] = "tellwick";
  metadata["ymraSourceProjectId"] = projectId;
  // The metadata carries the derived id, while the row below is given the plain seed name. Both
  // start from the same name and must keep doing so.
  metadata["ymraSourceDocumentId"] = writer.ids.seedUuid(documentSeedName);
  metadata["customFields"] = customFields;
  database::DocumentsTableCompanion c;
  c.id = documentSeedName;
  c.projectId = projectId;
  c.title = title;
  c.content = std::string();
  c.documentType = std::string("note");
  // The entries share this one value, so it sets no order among them.
  c.sortOrder = std::int64_t{100};
  c.depth = std::int64_t{0};
  c.isFolder = false;
  c.includeInCompile = false;
  c.status = std::string("draft");
  c.metadata = dumpJson(metadata);
  c.createdAt = time;
  c.updatedAt = time;
  return writer.upsertDocument(c);
}

// Lays out one page with a text frame over the chapter's opening and a placeholder stat block
// beside it. The chapter must already be stored, since its node ids are read back from the
// database.
Result<void, DatabaseError> createTtrpgDemoLayouts(const SeedWriter& writer, const std::string& chapterSeedName,
                                                   const DateTime& time, const std::string& projectId,
                                                   const std::string& systemKey) {
  auto content = writer.storedContent(chapterSeedName);
  if (!content) return fail(content.error());
  const std::vector<std::string> nodes = extractAllNodeIds(content.value());
  // A chapter without nodes gets no page and counts as success. The check also protects the lines
  // below, where front() needs an element and size() - 1 would wrap round at zero.
  if (nodes.empty()) return {};
  const std::string documentId = writer.ids.seedUuid(chapterSeedName);
  const std::string pageKey = chapterSeedName + "_layout";
  const SeedLayoutPage page{pageKey, chapterSeedName, projectId, 1, 612, 792, chapterSeedName, nodes.front()};
  if (auto done = upsertLayoutPage(writer, page, time); !done) return done;
  // Ends the frame at the fourth node, or at the last if there are fewer: ten nodes give index 3,
  // two nodes give index 1.
  const std::string& end = nodes[std::min<std::size_t>(3, nodes.size() - 1)];
  const SeedLayoutElement text{chapterSeedName + "_elem_text", pageKey, projectId, "flowContent", 54, 54, 324, 684, 0,
                               flowFrameContent(documentId, nodes.front(), end), std::nullopt, std::int64_t{0}};
  if (auto done = upsertLayoutElement(writer, text, time); !done) return done;
  Json style = Json::object();
  style["blockType"] = "statBlock";
  style["system"] = systemKey;
  style["placeholder"] = true;
  style["label"] = "Creature Stat Block";
  // The two frames sit side by side: the text runs from 54 to 54 + 324 = 378, this one from 396 to
  // 396 + 162 = 558, which leaves 54 of the 612 free on the right, as on the left.
  const SeedLayoutElement stat{chapterSeedName + "_elem_stat", pageKey, projectId, "ttrpgBlock", 396, 54, 162, 360,
                               1, std::nullopt, dumpJson(style), std::nullopt};
  return upsertLayoutElement(writer, stat, time);
}

// Assigns member by member, so a key given twice keeps the later value.
Json object(std::initializer_list<std::pair<const char*, Json>> members) {
  Json o = Json::object();
  for (const auto& [key, value] : members) o[key] = value;
  return o;
}

Json texts(std::initializer_list<const char*> items) {
  Json list = Json::array();
  for (const char* item : items) list.push_back(item);
  return list;
}

Json questTasks(std::initializer_list<const char*> descriptions) {
  Json list = Json::array();
  int order = 0;
  for (const char* d : descriptions) list.push_back(object({{"order", ++order}, {"description", d}}));
  return list;
}

// Takes the number from the position and does not count the results, so the caller must pass
// exactly six for a d6.
Json d6Entries(std::initializer_list<const char*> results) {
  Json list = Json::array();
  int n = 0;
  for (const char* r : results) {
    ++n;
    list.push_back(object({{"range_min", n}, {"range_max", n}, {"result", r}}));
  }
  return list;
}

// The values stay strings, which templateOrderedStatFields relies on: it joins only scores that
// are text.
Json statFields(const char* name, const std::string& system,
                std::initializer_list<std::pair<const char*, const char*>> fields) {
  Json o = object({{"name", name}, {"_system", system}});
  for (const auto& [key, value] : fields) o[key] = value;
  return o;
}

// Works in passes over a set of used keys: name and system first, then the scores are collected,
// then the template's fields are taken in order, then the rest. With a template listing level
// before loot, fields given as name, _system, loot, level come out as name, _system, level, loot.
Json templateOrderedStatFields(const std::string& system, const Json& fields) {
  const auto statSystem = quick_insert::systemFromName(QString::fromStdString(system));
  const quick_insert::StatBlockTemplate* statTemplate =
      statSystem ? quick_insert::templateForSystem(*statSystem) : nullptr;
  // With an unknown system, no template or fields that are not an object, there is no order to
  // apply and the input goes back as it came.
  if (!statTemplate || !fields.is_object()) return fields;
  const QStringList labels = quick_insert::abilityLabels(*statSystem);
  std::set<std::string> used = {"name", "_system"};
  Json out = Json::object();
  for (const char* key : {"name", "_system"}) {
    if (const Json* v = jsonFind(fields, key)) out[key] = *v;
  }
  // The separate scores become the template's one scores field, in the given order.
  QStringList scores;
  for (const auto& [key, value] : fields.items()) {
    if (!labels.contains(QString::fromStdString(key)) || !value.is_string()) continue;
    scores << QString::fromStdString(key) + u' ' + QString::fromStdString(value.get<std::string>());
    used.insert(key);
  }
  for (const quick_insert::StatBlockField& field : statTemplate->fields) {
    const std::string key = field.key.toStdString();
    if (used.contains(key)) continue;
    if (const Json* v = jsonFind(fields, key)) {
      out[key] = *v;
      // Marking the key keeps the last loop from handling it again.
      used.insert(key);
    } else if (field.type == quick_insert::StatBlockFieldType::abilityScores && !scores.isEmpty()) {
      out[key] = scores.join(QStringLiteral(", ")).toStdString();
      // Emptied so that a second field of this type would not repeat the scores.
      scores.clear();
      used.insert(key);
    }
  }
  for (const auto& [key, value] : fields.items()) {
    if (!used.contains(key)) out[key] = value;
  }
  return out;
}

// Stops at the first failed write and returns that error; rows already written are not undone
// here. Keys, names and texts must not be null, as they are turned into strings unchecked; only
// the full name and the atmosphere may be.
Result<void, DatabaseError> writeSystemSample(const SeedWriter& writer, const std::string& projectId,
                                              const std::string& slug, const DateTime& time,
                                              const SystemSampleContent& s) {
  database::CharactersCompanion antagonist;
  antagonist.id = std::string(s.antagonist.key);
  antagonist.projectId = projectId;
  antagonist.name = std::string(s.antagonist.name);
  if (s.antagonist.fullName) antagonist.fullName = std::string(s.antagonist.fullName);
  antagonist.role = std::string("antagonist");
  antagonist.physicalDescription = std::string(s.antagonist.physicalDescription);
  antagonist.occupation = std::string(s.antagonist.occupation);
  antagonist.createdAt = time;
  antagonist.updatedAt = time;
  if (auto done = writer.upsertCharacter(antagonist); !done) return done;

  database::LocationsCompanion place;
  place.id = std::string(s.place.key);
  place.projectId = projectId;
  place.name = std::string(s.place.name);
  place.type = std::string(s.place.type);
  place.description = std::string(s.place.description);
  if (s.place.atmosphere) place.atmosphere = std::string(s.place.atmosphere);
  place.createdAt = time;
  place.updatedAt = time;
  if (auto done = writer.upsertLocation(place); !done) return done;

  for (const SampleEntry& e : s.entries) {
    // The argument order differs from the struct's, with the fields ahead of the document name,
    // and several neighbours are strings that would swap without a compile error.
    if (auto done = insertTtrpgDoc(writer, projectId, time, e.entityId, e.type, e.fields, e.document, slug, e.title);
        !done) {
      return done;
    }
  }

  const SampleDocument chapter{s.chapter.key, nullptr, s.chapter.title, 0, 0, "chapter", "draft",
                               std::nullopt, std::nullopt, std::nullopt};
  if (auto done = writeSampleDocument(writer, projectId, time, chapter, s.chapter.markdown); !done) return done;

  const Json heading = object({{"type", "header2"}, {"id", "node_sb_heading"}, {"text", s.reference.heading}});
  // The link uses the id derived from the antagonist's key, the same key the character row was
  // given above, so the two must not drift apart.
  const Json block = object({{"type", "stat_block"},
                             {"id", s.reference.nodeId},
                             {"system", s.system},
                             {"fields", templateOrderedStatFields(s.system, s.reference.fields)},
                             {"linkedCharacterId", writer.ids.seedUuid(std::string(s.antagonist.key))},
                             {"isCollapsed", false}});
  const Json reference = object({{"version", 1}, {"nodes", Json::array({heading, block})}});
  const SampleDocument stats{"doc_stat_blocks", nullptr, s.reference.title, 1, 0, "chapter", "draft",
                             std::nullopt, std::nullopt, std::nullopt};
  if (auto done = writeSampleDocumentContent(writer, projectId, time, stats, dumpJson(reference)); !done) return done;

  // Comes last because the layout reads the stored chapter.
  if (!s.demoLayout) return {};
  return createTtrpgDemoLayouts(writer, s.chapter.key, time, projectId, s.system);
}

}  // namespace tellwick::samples

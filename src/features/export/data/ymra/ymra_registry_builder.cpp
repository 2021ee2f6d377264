/*
 * Builds the registry: one entry per module id with its type, file, short description and the
 * first chapter that mentions it. The content files are indexed once, before any entity is added,
 * and each entity then looks its id up in that index. Ids, type words and file paths come from the
 * shared id functions, so the entries match the entity files. The first id or type that cannot be
 * made ends the build with its error.
 */
#include "features/export/data/ymra/ymra_registry_builder.h"

#include <algorithm>

#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_entity_ref.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

namespace tellwick::exporting::ymra {

namespace {

bool isIdWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every whole word of the text, and every run of words joined by single
// dots ("q.ring"), since ids may hold dots.
void collectWords(const std::string& text, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isIdWordChar(text[i])) {
      ++i;
      continue;
    }
    std::vector<std::pair<std::size_t, std::size_t>> words;  // start, end of each dotted part
    std::size_t start = i;
    while (true) {
      std::size_t end = start;
      while (end < text.size() && isIdWordChar(text[end])) ++end;
      words.emplace_back(start, end);
      // A dot joins two parts only when a word character follows it, so the full stop in "the
      // ring." stays out and "a..b" falls into two separate words.
      if (end + 1 < text.size() && text[end] == '.' && isIdWordChar(text[end + 1])) {
        start = end + 1;
        continue;
      }
      i = end;
      break;
    }
    // Emits each run of neighbouring parts: "a.b.c" gives "a", "a.b", "a.b.c", "b", "b.c" and "c".
    // An id is thus found even when the text joins it to further words with dots.
    for (std::size_t a = 0; a < words.size(); ++a) {
      for (std::size_t b = a; b < words.size(); ++b) {
        out.push_back(text.substr(words[a].first, words[b].second - words[a].first));
      }
    }
  }
}

// Only the first text is cut to a sentence; the second is used whole, at whatever length.
QString briefOrNext(const std::optional<std::string>& first, const std::optional<std::string>& whole) {
  if (first && !first->empty()) return YmraRegistryBuilder::firstSentence(toQString(*first));
  return whole ? toQString(*whole) : QString();
}

}  // namespace

// slugs_ and ids_ run in parallel: the same position in both stands for the same content file, in
// the order handed in, and that order decides which appearance is first.
YmraRegistryBuilder::AppearanceIndex::AppearanceIndex(const YmraFiles& contentFiles) {
  for (const auto& [path, text] : contentFiles) {
    std::string slug = path;
    if (auto at = slug.find("content/"); at != std::string::npos) slug.erase(at, 8);
    if (auto at = slug.find(".md"); at != std::string::npos) slug.erase(at, 3);
    std::vector<std::string> ids;
    for (const auto& ref : findAllEntityRefs(toQString(text))) ids.push_back(ref.entityId);
    collectWords(text, ids);
    // Sorting serves both steps after it: unique drops only neighbouring duplicates, and
    // findFirstAppearance does a binary search.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    slugs_.push_back(std::move(slug));
    ids_.push_back(std::move(ids));
  }
}

std::optional<std::string> YmraRegistryBuilder::AppearanceIndex::findFirstAppearance(const std::string& moduleId) const {
  for (std::size_t i = 0; i < slugs_.size(); ++i) {
    // The empty id is found in any text.
    if (moduleId.empty() || std::binary_search(ids_[i].begin(), ids_[i].end(), moduleId)) return slugs_[i];
  }
  return std::nullopt;
}

// "Old. Wise." is cut at position 3 and gives "Old." with its full stop. Without a sentence end
// before position 200, a text of up to 200 units comes back whole, and a longer one is cut to 197
// plus three dots.
QString YmraRegistryBuilder::firstSentence(const QString& text) {
  if (text.isEmpty()) return text;
  const qsizetype stop = text.indexOf(QLatin1String(". "));
  if (stop > 0 && stop < 200) return text.left(stop + 1);
  if (text.size() > 200) {
    qsizetype keep = 197;
    // If the last unit kept is the first half of a surrogate pair, one more is taken, so the
    // character is not split; the result is then 201 units long.
    if (text[keep - 1].isHighSurrogate()) ++keep;
    return text.left(keep) + QStringLiteral("...");
  }
  return text;
}

YmraResult<Json> YmraRegistryBuilder::buildRegistry(const std::vector<characters::CharacterEntity>& characters,
                                                    const YmraFiles& contentFiles,
                                                    const std::vector<locations::LocationEntity>& locations,
                                                    const std::string& moduleId,
                                                    const std::vector<organizations::OrganizationEntity>& organizations,
                                                    const std::vector<timeline::TimelineEventEntity>& events,
                                                    const std::vector<binder::DocumentEntity>& compendiumEntries) {
  const AppearanceIndex index(contentFiles);
  Json entities = Json::object();
  // Entries are keyed by module id, so a later entity with the same id replaces the earlier entry.
  // "required" is written only when given, which only the events do, while "first_appearance" is
  // null when no chapter names the id.
  auto add = [&](const std::string& id, std::string_view type, const std::string& name,
                 const std::vector<std::string>& aliases, const std::vector<std::string>& tags, const QString& brief,
                 std::optional<bool> required = std::nullopt) {
    Json entry = Json::object();
    entry["type"] = type;
    entry["name"] = name;
    entry["file"] = entityFilePath(type, id);
    entry["aliases"] = aliases;
    entry["tags"] = tags;
    entry["brief"] = brief.toStdString();
    if (required) entry["required"] = *required;
    const auto first = index.findFirstAppearance(id);
    entry["first_appearance"] = first ? Json(*first) : Json();
    entities[id] = std::move(entry);
  };
  for (const auto& c : characters) {
    auto id = characterModuleId(c);
    if (!id) return fail(id.error());
    add(*id, characterTypeWord(c), c.name, c.aliases, c.tags, briefOrNext(c.backstory, c.motivation));
  }
  for (const auto& l : locations) {
    auto id = locationModuleId(l);
    if (!id) return fail(id.error());
    add(*id, "location", l.name, {}, l.tags, briefOrNext(l.description, std::nullopt));
  }
  for (const auto& o : organizations) {
    auto id = organizationModuleId(o);
    if (!id) return fail(id.error());
    add(*id, "organization", o.name, o.aliases, o.tags, briefOrNext(o.description, o.publicAgenda));
  }
  for (const auto& e : events) {
    auto id = loreModuleId(e);
    if (!id) return fail(id.error());
    add(*id, "lore", e.title, {}, {}, firstSentence(toQString(e.description)), e.isRequired);
  }
  for (const auto& d : compendiumEntries) {
    auto type = compendiumTypeWord(d);
    if (!type) return fail(type.error());
    // Documents without a type are no compendium entries, so the caller may pass a mixed list.
    if (type->empty()) continue;
    auto id = compendiumModuleId(d, *type);
    if (!id) return fail(id.error());
    add(*id, *type, d.title, {}, {}, toQString(d.synopsis.value_or(std::string())));
  }
  Json registry = Json::object();
  registry["$schema"] = "ymra/registry.schema.json";
  registry["module_id"] = moduleId;
  // Counted before the move on the next line empties the object; it is the number of distinct ids,
  // not of entities handed in.
  registry["entity_count"] = entities.size();
  registry["entities"] = std::move(entities);
  return registry;
}

}  // namespace tellwick::exporting::ymra

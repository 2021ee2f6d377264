/*
 * Works out the module id and type word of an entity and turns them into package paths. The
 * per-kind functions choose where the stored id lives, the prefix and the word for messages, then
 * share moduleIdOf, which takes the stored id or makes one from the name and sends either through
 * checkedId. Callers compute ids afresh instead of passing them around, so the files of a module
 * agree only as long as they all go through these functions. Failures come back as a
 * YmraExportError whose text names the entity.
 */
#include "features/export/data/ymra/ymra_id_utils.h"

#include <algorithm>
#include <unordered_set>

#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "features/ttrpg/domain/ymra_slug.h"
#include "platform/json/json.h"

namespace tellwick::exporting::ymra {

namespace {

// Looked up in the custom fields of characters, locations and organizations, and in the metadata
// of events and documents.
constexpr const char* kModuleIdKey = "ymraEntityId";

// Spelled-out ranges keep the test to ASCII whatever the locale, so a byte of an accented UTF-8
// letter fails.
bool isWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The stored id when set: a text, or an error for any other kind.
YmraResult<std::optional<std::string>> storedModuleId(const Json& holder, std::string_view kind,
                                                      std::string_view name) {
  const Json* stored = holder.is_object() ? jsonFind(holder, kModuleIdKey) : nullptr;
  // A missing key, a null value and a holder that is no object all mean "nothing stored", which
  // lets the caller make an id instead of failing.
  if (!stored || stored->is_null()) return std::optional<std::string>();
  if (!stored->is_string()) {
    return fail(YmraExportError{QStringLiteral("%1 has a \"ymraEntityId\" that is not text.")
                                    .arg(describeEntity(kind, name))});
  }
  return std::optional<std::string>(stored->get<std::string>());
}

// Stored and made ids both pass here, so under refuse neither kind reaches a file path unchecked.
YmraResult<std::string> checkedId(std::string id, std::string_view kind, std::string_view name, UnsafeIds unsafe) {
  if (unsafe == UnsafeIds::keep || isSafeModuleId(id)) return id;
  return fail(YmraExportError{QStringLiteral("%1 has the module id \"%2\", which cannot name a file in the module.")
                                  .arg(describeEntity(kind, name), toQString(id))});
}

// Empty stored ids count as absent for every kind.
YmraResult<std::string> moduleIdOf(const Json& holder, std::string_view prefix, std::string_view kind,
                                   std::string_view name, UnsafeIds unsafe) {
  // A stored value that is not text fails even under UnsafeIds::keep, because only checkedId looks
  // at that choice.
  auto stored = storedModuleId(holder, kind, name);
  if (!stored) return fail(stored.error());
  if (stored->has_value() && !(*stored)->empty()) return checkedId(**stored, kind, name, unsafe);
  return checkedId(ttrpg::ymraEntityId(prefix, name), kind, name, unsafe);
}

}  // namespace

// The search runs before the path is moved, since the lambda compares against it by reference. A
// scan of the whole list is the price of keeping the order of writing.
void putYmraFile(YmraFiles& files, std::string path, std::string text) {
  auto it = std::find_if(files.begin(), files.end(), [&](const auto& entry) { return entry.first == path; });
  if (it != files.end()) {
    it->second = std::move(text);
  } else {
    files.emplace_back(std::move(path), std::move(text));
  }
}

// The result points into the list, so it holds only until the list next grows or is destroyed;
// null means the path is absent.
const std::string* findYmraFile(const YmraFiles& files, std::string_view path) {
  for (const auto& [key, text] : files) {
    if (key == path) return &text;
  }
  return nullptr;
}

// For example "npc.tom_2" passes, while "a..b", "a/b" and "a-b" fail: the first for its double
// dot, the others for a character outside the set.
bool isSafeModuleId(std::string_view id) {
  if (id.empty() || id.find("..") != std::string_view::npos) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return isWordChar(c) || c == '.'; });
}

bool isSafeTypeWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), isWordChar);
}

// The kind is tested before the value is read, so a number or a text under this key counts as "not
// a creature" and raises no error.
bool isCreature(const characters::CharacterEntity& character) {
  const Json* flag = character.customFields.is_object() ? jsonFind(character.customFields, "isCreature") : nullptr;
  return flag && flag->is_boolean() && flag->get<bool>();
}

std::string_view characterTypeWord(const characters::CharacterEntity& character) {
  return isCreature(character) ? "creature" : "npc";
}

// The type word doubles as the prefix, so switching the creature flag changes a made id, while a
// stored one stays as it is.
YmraResult<std::string> characterModuleId(const characters::CharacterEntity& character, UnsafeIds unsafe) {
  return moduleIdOf(character.customFields, characterTypeWord(character), "character", character.name, unsafe);
}

YmraResult<std::string> locationModuleId(const locations::LocationEntity& location, UnsafeIds unsafe) {
  return moduleIdOf(location.customFields, "loc", "location", location.name, unsafe);
}

YmraResult<std::string> organizationModuleId(const organizations::OrganizationEntity& organization,
                                             UnsafeIds unsafe) {
  return moduleIdOf(organization.customFields, "org", "organization", organization.name, unsafe);
}

YmraResult<std::string> loreModuleId(const timeline::TimelineEventEntity& event, UnsafeIds unsafe) {
  return moduleIdOf(event.metadata, "lore", "timeline event", event.title, unsafe);
}

YmraResult<std::string> compendiumTypeWord(const binder::DocumentEntity& document, UnsafeIds unsafe) {
  const Json* type = document.metadata && document.metadata->is_object()
                         ? jsonFind(*document.metadata, "ymraEntityType")
                         : nullptr;
  // Empty text tells the caller to skip this document, which is not an error.
  if (!type || type->is_null()) return std::string();
  if (!type->is_string()) {
    return fail(YmraExportError{QStringLiteral("%1 has a \"ymraEntityType\" that is not text.")
                                    .arg(describeEntity("compendium entry", document.title))});
  }
  std::string word = type->get<std::string>();
  // A stored type that is itself empty fails this check under refuse, but under keep it returns as
  // empty text and reads like a document without a type.
  if (unsafe == UnsafeIds::refuse && !isSafeTypeWord(word)) {
    return fail(YmraExportError{QStringLiteral("%1 has the type \"%2\", which cannot name a folder in the module.")
                                    .arg(describeEntity("compendium entry", document.title), toQString(word))});
  }
  return word;
}

YmraResult<std::string> compendiumModuleId(const binder::DocumentEntity& document, std::string_view typeWord,
                                           UnsafeIds unsafe) {
  // A named object is needed because moduleIdOf takes a reference; it also lets the conditional
  // below pick between two existing objects without copying the metadata.
  static const Json kNoMetadata = Json::object();
  const std::string_view prefix = typeWord == "encounter" ? std::string_view("enc") : typeWord;
  return moduleIdOf(document.metadata ? *document.metadata : kNoMetadata, prefix, "compendium entry", document.title,
                    unsafe);
}

std::string calendarModuleId(std::string_view calendarName) { return ttrpg::ymraEntityId("cal", calendarName); }

// Each slug is checked against all those given out before it, so a suffixed slug can push a later
// title on: the bases "a", "a", "a-2" give "a", "a-2", "a-2-2".
std::vector<std::string> ymraChapterSlugs(const std::vector<std::string>& titles) {
  std::vector<std::string> slugs;
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    std::string base = ttrpg::ymraSlugify(titles[i]);
    if (base.empty()) base = "chapter-" + std::to_string(i + 1);
    std::string slug = base;
    for (int n = 2; taken.contains(slug); ++n) slug = base + "-" + std::to_string(n);
    taken.insert(slug);
    slugs.push_back(std::move(slug));
  }
  return slugs;
}

std::string ymraChapterPath(std::string_view slug) { return "content/" + std::string(slug) + ".md"; }

// Joins the parts as given and checks nothing, so both words should come from the functions above
// under refuse.
std::string entityFilePath(std::string_view typeWord, std::string_view moduleId) {
  return "entities/" + std::string(typeWord) + "/" + std::string(moduleId) + ".json";
}

std::string moduleFileExtension(std::string_view path) {
  // Either separator, so a Windows path read on Linux splits the same way.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searching the file name alone keeps a dot in a folder from counting: "art.v2/map" has the file
  // name "map", no dot, and so yields "png".
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return "png";
  std::string suffix(fileName.substr(dot + 1));
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // "Map.JPG" gives "jpg"; "map." has an empty suffix and "map.backup" one of six letters, so both
  // fall back to "png".
  const bool usable = !suffix.empty() && suffix.size() <= 5 &&
                      std::all_of(suffix.begin(), suffix.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                      });
  return usable ? suffix : std::string("png");
}

std::string avatarPackagePath(std::string_view moduleId, std::string_view avatarPath) {
  return "assets/avatars/" + std::string(moduleId) + "." + moduleFileExtension(avatarPath);
}

QString describeEntity(std::string_view kind, std::string_view name) {
  return QStringLiteral("The %1 \"%2\"").arg(toQString(kind), toQString(name));
}

}  // namespace tellwick::exporting::ymra

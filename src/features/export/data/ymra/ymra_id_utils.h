#pragma once

// The module id and type word of every kind of entity in a tabletop module,
// the one rule the entity files, the registry, the validator, the map index
// and the avatars share, and the checks that keep ids and type words from
// naming a path outside their folder.

#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::characters {
struct CharacterEntity;
}
namespace tellwick::locations {
struct LocationEntity;
}
namespace tellwick::organizations {
struct OrganizationEntity;
}
namespace tellwick::timeline {
struct TimelineEventEntity;
}
namespace tellwick::binder {
struct DocumentEntity;
}

namespace tellwick::exporting::ymra {

// Why a module cannot be written, in the writer's words.
struct YmraExportError {
  QString message;
};

template <class T>
using YmraResult = Result<T, YmraExportError>;

// Package path to file text, in the order written; a repeated path keeps
// its first place and takes the later text.
using YmraFiles = std::vector<std::pair<std::string, std::string>>;
void putYmraFile(YmraFiles& files, std::string path, std::string text);
const std::string* findYmraFile(const YmraFiles& files, std::string_view path);

// Ids of letters, digits, "_" and "." without "..", and type words of
// letters, digits and "_": the marker's own characters, so every id a
// marker can name passes, and none climbs out of its folder.
bool isSafeModuleId(std::string_view id);
bool isSafeTypeWord(std::string_view word);

// Only the boolean true marks a creature; the text "true" does not.
bool isCreature(const characters::CharacterEntity& character);
std::string_view characterTypeWord(const characters::CharacterEntity& character);

// Whether an id or type word that could name a path outside its folder is
// refused (the writers) or handed back for a finding (the validator).
enum class UnsafeIds { refuse, keep };

// A stored "ymraEntityId" wins when it is a non-empty text; otherwise the
// id is made from the kind's prefix and the name or title. A stored value
// that is no text, or an id that could name a path outside its folder, is
// an error naming the entity.
YmraResult<std::string> characterModuleId(const characters::CharacterEntity& character, UnsafeIds unsafe = UnsafeIds::refuse);
YmraResult<std::string> locationModuleId(const locations::LocationEntity& location, UnsafeIds unsafe = UnsafeIds::refuse);
YmraResult<std::string> organizationModuleId(const organizations::OrganizationEntity& organization, UnsafeIds unsafe = UnsafeIds::refuse);
YmraResult<std::string> loreModuleId(const timeline::TimelineEventEntity& event, UnsafeIds unsafe = UnsafeIds::refuse);
// The stored "ymraEntityType" of a compendium entry: an error when it is
// no text or cannot name a folder; an empty text for a document that is no
// compendium entry.
YmraResult<std::string> compendiumTypeWord(const binder::DocumentEntity& document, UnsafeIds unsafe = UnsafeIds::refuse);
// The made id's prefix is "enc" for encounters, else the type word.
YmraResult<std::string> compendiumModuleId(const binder::DocumentEntity& document, std::string_view typeWord,
                                           UnsafeIds unsafe = UnsafeIds::refuse);
std::string calendarModuleId(std::string_view calendarName);

// The file slug of each chapter title, in order: a title without an ASCII
// letter or digit takes "chapter-<n>" (its place, from 1), and a repeated
// slug takes "-2", "-3", so no chapter file replaces another.
std::vector<std::string> ymraChapterSlugs(const std::vector<std::string>& titles);
// "content/<slug>.md".
std::string ymraChapterPath(std::string_view slug);

// "entities/<type>/<id>.json".
std::string entityFilePath(std::string_view typeWord, std::string_view moduleId);

// An image file's extension from its file name alone: the suffix after the
// last ".", lower-cased, when it is 1 to 5 letters or digits; else "png".
std::string moduleFileExtension(std::string_view path);
// "assets/avatars/<id>.<extension>".
std::string avatarPackagePath(std::string_view moduleId, std::string_view avatarPath);

// The writer's words for an entity in messages: the character "Old Tom".
QString describeEntity(std::string_view kind, std::string_view name);

}  // namespace tellwick::exporting::ymra

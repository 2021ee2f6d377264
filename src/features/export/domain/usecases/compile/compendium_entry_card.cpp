#include "features/export/domain/usecases/compile/compendium_entry_card.h"

#include <QString>
#include <algorithm>

namespace tellwick::exporting {

namespace {

// Whether a field value prints as something.
bool entryFieldFilled(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_string()) return !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
  if (value.is_array() || value.is_object()) return !value.empty();
  return true;
}

}  // namespace

std::optional<Json> compendiumEntryCardNode(const ttrpg::CompendiumDocumentMetadata& entry, const std::string& title) {
  using K = ttrpg::CompendiumDocumentType;
  const Json& fields = entry.customFields;
  if (!fields.is_object() || std::none_of(fields.begin(), fields.end(), entryFieldFilled)) return std::nullopt;
  const auto text = [&](const char* key, const std::string& fallback = {}) {
    const auto it = fields.find(key);
    if (it == fields.end() || !it->is_string() || it->get<std::string>().empty()) return fallback;
    return it->get<std::string>();
  };
  Json node = Json::object();
  switch (entry.ymraEntityType) {
    case K::item:
    case K::ability:
    case K::quest:
    case K::recipe:
    case K::spell:
    case K::hazard:
    case K::feat:
    case K::statBlock:
    case K::affiliation: {
      Json cardFields = fields;
      const char* nameKey = entry.ymraEntityType == K::affiliation ? "affiliation_name" : "name";
      if (text(nameKey).empty()) cardFields[nameKey] = title;
      node["type"] = std::string(ttrpg::compendiumTypeEntityType(entry.ymraEntityType));
      node["fields"] = std::move(cardFields);
      break;
    }
    case K::roomEntry:
      node = fields;
      node["type"] = "room_entry";
      node["roomName"] = text("roomName", title);
      break;
    case K::dmNote:
      node = fields;
      node["type"] = "dm_note";
      node["gmTitle"] = text("gmTitle", title);
      break;
    case K::npcDialogue:
      node = fields;
      node["type"] = "npc_dialogue";
      node["npcName"] = text("npcName", title);
      break;
    case K::table:
      node = fields;
      node["type"] = "random_table";
      node["title"] = text("title", title);
      break;
    default: return std::nullopt;
  }
  return node;
}

}  // namespace tellwick::exporting

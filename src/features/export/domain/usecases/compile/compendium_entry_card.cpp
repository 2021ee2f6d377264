/*
 * Decides how a compendium entry's stored fields become something printable. Most kinds become one
 * document node that the serializer reads like any other, while an encounter, a shop or a handout
 * has its fields flattened into labelled rows plus a description. Those rows feed two outputs, a
 * paragraph node with bold labels and an `entryCard` block, so both skip and order fields alike.
 * Both public builders first reject an entry whose fields are not an object or are all blank, and
 * return nothing for it.
 */
#include "features/export/domain/usecases/compile/compendium_entry_card.h"

#include <QString>
#include <algorithm>

#include "features/ttrpg/domain/compendium_field_bridge.h"

namespace tellwick::exporting {

namespace {

// Whether a field value prints as something.
bool entryFieldFilled(const Json& value) {
  // Numbers and booleans count as filled even when they are 0 or false; a string of spaces, an
  // empty array and an empty object do not.
  if (value.is_null()) return false;
  if (value.is_string()) return !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
  if (value.is_array() || value.is_object()) return !value.empty();
  return true;
}

struct EntryCardRows {
  std::vector<std::pair<QString, QString>> rows;
  QString description;
};

// The filled fields in their stored order as labelled rows, the description
// (and an encounter's overview) apart; the name and references to other
// entries print nothing.
EntryCardRows entryCardRows(const Json& fields) {
  EntryCardRows out;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const std::string& key = it.key();
    // The suffix test compares the last four characters, so "npc_ref" is skipped while a key that
    // is just "_ref" is kept.
    if (key == "name" || (key.size() > 4 && key.compare(key.size() - 4, 4, "_ref") == 0)) continue;
    const QString value = ttrpg::compendiumFieldLine(it.value());
    if (value.isEmpty()) continue;
    if (key == "description" || key == "overview") {
      out.description += (out.description.isEmpty() ? QString() : QStringLiteral("\n")) + value;
      continue;
    }
    out.rows.emplace_back(ttrpg::compendiumFieldLabel(key), value);
  }
  return out;
}

std::optional<Json> entryTextCardNode(const Json& fields) {
  QString text;
  Json spans = Json::array();
  const EntryCardRows card = entryCardRows(fields);
  for (const auto& [name, value] : card.rows) {
    if (!text.isEmpty()) text += u'\n';
    const QString label = name + QStringLiteral(":");
    // The offsets are taken before the label is appended and count UTF-16 units, as QString does.
    // A first row labelled "Kind:" gives start 0 and end 4, the index of its colon.
    spans.push_back(Json{{"start", text.size()}, {"end", text.size() + label.size() - 1},
                         {"attribution", Json{{"type", "bold"}}}});
    text += label + u' ' + value;
  }
  const QString& description = card.description;
  if (!description.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + description;
  if (text.isEmpty()) return std::nullopt;
  return Json{{"type", "paragraph"}, {"text", Json{{"text", text.toStdString()}, {"spans", std::move(spans)}}}};
}

}  // namespace

bool compendiumEntryIsTextCard(ttrpg::CompendiumDocumentType kind) {
  using K = ttrpg::CompendiumDocumentType;
  return kind == K::encounter || kind == K::shop || kind == K::handout;
}

std::optional<Json> compendiumEntryCardNode(const ttrpg::CompendiumDocumentMetadata& entry, const std::string& title) {
  using K = ttrpg::CompendiumDocumentType;
  const Json& fields = entry.customFields;
  if (!fields.is_object() || std::none_of(fields.begin(), fields.end(), entryFieldFilled)) return std::nullopt;
  // A missing key, a value that is not a string and an empty string are treated alike: each yields
  // the fallback.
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
      // The entry is const, so the title is put into a copy. An affiliation keeps its name under a
      // key of its own, which is why the key is chosen before the blank test.
      Json cardFields = fields;
      const char* nameKey = entry.ymraEntityType == K::affiliation ? "affiliation_name" : "name";
      if (text(nameKey).empty()) cardFields[nameKey] = title;
      node["type"] = std::string(ttrpg::compendiumTypeEntityType(entry.ymraEntityType));
      node["fields"] = std::move(cardFields);
      break;
    }
    case K::roomEntry: {
      const editor::BlockFields values = ttrpg::roomEntryBlockFields(fields, QString::fromStdString(title));
      node["type"] = "room_entry";
      for (auto it = values.begin(); it != values.end(); ++it) node[it.key().toStdString()] = it.value().toStdString();
      break;
    }
    case K::dmNote:
      // The stored fields are copied first and the type is set after them; the other way round,
      // the copy would wipe it out.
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
    case K::encounter:
    case K::shop:
    case K::handout: return entryTextCardNode(fields);
  }
  return node;
}

std::optional<ExportBlock> compendiumEntryCardBlock(const ttrpg::CompendiumDocumentMetadata& entry,
                                                    const std::string& title) {
  if (!compendiumEntryIsTextCard(entry.ymraEntityType)) return std::nullopt;
  const Json& fields = entry.customFields;
  if (!fields.is_object() || std::none_of(fields.begin(), fields.end(), entryFieldFilled)) return std::nullopt;
  const EntryCardRows card = entryCardRows(fields);
  // The earlier test counts every field, but the rows leave some out: an entry holding only a name
  // or a reference passes that test and stops here.
  if (card.rows.empty() && card.description.isEmpty()) return std::nullopt;
  Json rows = Json::array();
  for (const auto& [label, value] : card.rows) rows.push_back(Json{{"label", label.toStdString()}, {"value", value.toStdString()}});
  Json metadata{{"kind", std::string(ttrpg::compendiumTypeLabel(entry.ymraEntityType))},
                {"entityType", std::string(ttrpg::compendiumTypeEntityType(entry.ymraEntityType))},
                {"rows", std::move(rows)}};
  if (!card.description.isEmpty()) metadata["description"] = card.description.toStdString();
  const auto name = fields.find("name");
  QString shown = name != fields.end() && name->is_string() ? QString::fromStdString(name->get<std::string>()).trimmed()
                                                           : QString();
  if (shown.isEmpty()) shown = QString::fromStdString(title);
  return ExportBlock(ExportBlockType::entryCard, shown, std::move(metadata));
}

}  // namespace tellwick::exporting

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

// "handout_type" as a label: "Handout type".
QString entryFieldLabel(const std::string& key) {
  QString label = QString::fromStdString(key).replace(u'_', u' ').trimmed();
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

// A value as a line shows it: a list by its elements' names ("2 × Goblin"),
// a map by its filled values; flags and references to other entries print
// nothing.
QString entryFieldValue(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed();
  if (value.is_number()) return QString::fromStdString(value.dump());
  if (value.is_array()) {
    QStringList parts;
    for (const Json& element : value) {
      QString part;
      if (element.is_object()) {
        for (const char* key : {"name", "item_name", "title", "result", "text"}) {
          const auto it = element.find(key);
          if (it != element.end() && it->is_string()) {
            part = QString::fromStdString(it->get<std::string>()).trimmed();
            break;
          }
        }
        const auto count = element.find("count");
        if (!part.isEmpty() && count != element.end() && (count->is_number() || count->is_string())) {
          const QString n = entryFieldValue(*count);
          if (!n.isEmpty() && n != QLatin1String("1")) part = n + QStringLiteral(" \u00D7 ") + part;
        }
      } else {
        part = entryFieldValue(element);
      }
      if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(", "));
  }
  if (value.is_object()) {
    QStringList parts;
    for (auto it = value.begin(); it != value.end(); ++it) {
      const QString v = entryFieldValue(it.value());
      if (!v.isEmpty()) parts << entryFieldLabel(it.key()) + QStringLiteral(": ") + v;
    }
    return parts.join(QStringLiteral("; "));
  }
  return {};
}

std::optional<Json> entryTextCardNode(const Json& fields) {
  QString text;
  Json spans = Json::array();
  QString description;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const std::string& key = it.key();
    if (key == "name" || (key.size() > 4 && key.compare(key.size() - 4, 4, "_ref") == 0)) continue;
    const QString value = entryFieldValue(it.value());
    if (value.isEmpty()) continue;
    if (key == "description" || key == "overview") {
      description += (description.isEmpty() ? QString() : QStringLiteral("\n")) + value;
      continue;
    }
    if (!text.isEmpty()) text += u'\n';
    const QString label = entryFieldLabel(key) + QStringLiteral(":");
    spans.push_back(Json{{"start", text.size()}, {"end", text.size() + label.size() - 1},
                         {"attribution", Json{{"type", "bold"}}}});
    text += label + u' ' + value;
  }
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
    case K::encounter:
    case K::shop:
    case K::handout: return entryTextCardNode(fields);
  }
  return node;
}

}  // namespace tellwick::exporting

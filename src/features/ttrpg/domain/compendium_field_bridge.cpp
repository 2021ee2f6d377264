#include "features/ttrpg/domain/compendium_field_bridge.h"

#include "platform/json/json_values.h"

namespace tellwick::ttrpg {

BlockFields customFieldsToFields(const Json& customFields) {
  BlockFields out;
  if (!customFields.is_object()) return out;
  for (auto it = customFields.begin(); it != customFields.end(); ++it) {
    out.insert(toQString(it.key()), jsonFieldText(*it));
  }
  return out;
}

Json fieldsToCustomFields(const BlockFields& fields) {
  Json out = Json::object();
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const std::string text = toStdString(it.value());
    auto decoded = parseJson(std::string_view(text));
    if (decoded && (decoded->is_array() || decoded->is_object())) {
      out[toStdString(it.key())] = std::move(decoded).value();
    } else {
      out[toStdString(it.key())] = text;
    }
  }
  return out;
}

Json npcDialogueToCustomFields(const QString& npcName) {
  Json out = Json::object();
  out["npcName"] = toStdString(npcName);
  out["dialogueText"] = "";
  return out;
}

Json dmNoteToCustomFields(const QString& noteTitle) {
  Json out = Json::object();
  out["gmTitle"] = toStdString(noteTitle);
  out["noteText"] = "";
  return out;
}

Json roomEntryToCustomFields(const QString& roomName, const QString& readAloud, const QString& description,
                             const QString& monsters, const QString& treasure) {
  Json out = Json::object();
  out["roomName"] = toStdString(roomName);
  out["readAloud"] = toStdString(readAloud);
  out["description"] = toStdString(description);
  out["monsters"] = toStdString(monsters);
  out["treasure"] = toStdString(treasure);
  return out;
}

Json randomTableToCustomFields(const QString& dieExpression, const QStringList& results,
                               const std::optional<QString>& description) {
  Json out = Json::object();
  out["dice_expression"] = toStdString(dieExpression);
  if (description && !description->isEmpty()) out["description"] = toStdString(*description);
  Json entries = Json::array();
  for (qsizetype i = 0; i < results.size(); ++i) {
    Json row = Json::object();
    row["range"] = std::to_string(i + 1);
    row["result"] = toStdString(results[i]);
    entries.push_back(std::move(row));
  }
  out["entries"] = std::move(entries);
  return out;
}

Json statBlockToCustomFields(const BlockFields& fields, const QString& system) {
  Json out = Json::object();
  out["system"] = toStdString(system);
  const Json converted = fieldsToCustomFields(fields);
  for (auto it = converted.begin(); it != converted.end(); ++it) out[it.key()] = *it;
  return out;
}

}  // namespace tellwick::ttrpg

/*
 * Converts an entry's JSON field values to block texts and back, builds the first field map of
 * entries made from blocks, and renders values as display lines. The two conversions are not exact
 * inverses: the number 3 becomes the text "3" and returns as a text. Display goes through
 * compendiumFieldLine, which calls itself for nested values; roomEntryBlockFields uses it as well,
 * through entryLine, for values that are no text.
 */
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
    // Parsing alone doesn't decide: "12" and "true" are valid JSON but stay texts, "[1, 2]"
    // becomes a list, and "[torn page]" fails to parse and stays as typed.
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
  // An empty description leaves the key out instead of storing "".
  if (description && !description->isEmpty()) out["description"] = toStdString(*description);
  Json entries = Json::array();
  for (qsizetype i = 0; i < results.size(); ++i) {
    Json row = Json::object();
    // The range comes from the position alone, not from the die: two results under "1d6" get "1"
    // and "2". It is stored as text.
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
  // Kept in a local because the loop's iterators point into it. Going through fieldsToCustomFields
  // turns list and object texts into real JSON first.
  const Json converted = fieldsToCustomFields(fields);
  for (auto it = converted.begin(); it != converted.end(); ++it) out[it.key()] = *it;
  return out;
}

QString compendiumFieldLabel(const std::string& key) {
  QString label = QString::fromStdString(key).replace(u'_', u' ').trimmed();
  // The check guards label[0]: a key such as "_" is empty after trimming. Only the first letter
  // changes, so "npcName" becomes "NpcName".
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

// Parts that come out empty are dropped at every level, so no stray separators appear. [{"name":
// "Skeleton", "count": 3}, {"name": "Rat", "count": 1}] gives "3 × Skeleton, Rat".
QString compendiumFieldLine(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed();
  if (value.is_number()) return QString::fromStdString(value.dump());
  if (value.is_array()) {
    QStringList parts;
    for (const Json& element : value) {
      QString part;
      if (element.is_object()) {
        // The order is the priority: the first of these keys that holds a text ends the search. An
        // object with none of them adds nothing to the line.
        for (const char* key : {"name", "item_name", "title", "result", "text"}) {
          const auto it = element.find(key);
          if (it != element.end() && it->is_string()) {
            part = QString::fromStdString(it->get<std::string>()).trimmed();
            break;
          }
        }
        const auto count = element.find("count");
        if (!part.isEmpty() && count != element.end() && (count->is_number() || count->is_string())) {
          // Compared as text, so the number 1 and the text "1" are both left out as a plain
          // single.
          const QString n = compendiumFieldLine(*count);
          if (!n.isEmpty() && n != QLatin1String("1")) part = n + QStringLiteral(" \u00D7 ") + part;
        }
      } else {
        part = compendiumFieldLine(element);
      }
      if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(", "));
  }
  if (value.is_object()) {
    QStringList parts;
    for (auto it = value.begin(); it != value.end(); ++it) {
      const QString v = compendiumFieldLine(it.value());
      if (!v.isEmpty()) parts << compendiumFieldLabel(it.key()) + QStringLiteral(": ") + v;
    }
    return parts.join(QStringLiteral("; "));
  }
  return {};
}

namespace {

// The first of `keys` the entry holds a value under: a filled one wins over
// an empty one held under an earlier key.
std::optional<QString> entryLine(const Json& fields, std::initializer_list<const char*> keys) {
  std::optional<QString> found;
  for (const char* key : keys) {
    const auto it = fields.find(key);
    if (it == fields.end() || it->is_null()) continue;
    // A text is passed on untrimmed, unlike in compendiumFieldLine, so its own spacing reaches the
    // block.
    const QString line = it->is_string() ? QString::fromStdString(it->get<std::string>()) : compendiumFieldLine(*it);
    if (!line.trimmed().isEmpty()) return line;
    // Remembers the first blank value, so a field held blank still differs from one not held at
    // all, which gives none.
    if (!found) found = line;
  }
  return found;
}

}  // namespace

BlockFields roomEntryBlockFields(const Json& customFields, const QString& title) {
  BlockFields out;
  if (!customFields.is_object()) return out;
  const auto put = [&](const char* key, std::initializer_list<const char*> keys) {
    if (auto line = entryLine(customFields, keys)) out.insert(QString::fromLatin1(key), *line);
  };
  // Must run before the blank check below, which looks at what was put here.
  put("roomName", {"roomName", "room_name", "name"});
  // A blank name never stands for the room: the entry's name does, else none.
  if (out.value(QStringLiteral("roomName")).trimmed().isEmpty()) {
    if (title.trimmed().isEmpty()) out.remove(QStringLiteral("roomName"));
    else out.insert(QStringLiteral("roomName"), title.trimmed());
  }
  put("readAloud", {"readAloud", "read_aloud"});
  put("description", {"description", "overview"});
  // An encounter's "creatures" list arrives as one line here: three skeletons become "3 ×
  // Skeleton".
  put("monsters", {"monsters", "creatures"});
  put("treasure", {"treasure"});
  return out;
}

}  // namespace tellwick::ttrpg

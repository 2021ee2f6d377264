/*
 * Turns stored JSON text into what is drawn, either as plain text for a frame or as a filled
 * struct for a block. Both readers parse first and then test each key for presence and kind before
 * using it. They part ways on bad input: extractFrameText hands back the stored text, while
 * parseTtrpgContent gives none for the whole or leaves a single wrongly typed field empty.
 */
#include "features/page_layout/domain/entities/layout_content.h"

#include <QStringList>

#include "platform/json/json.h"

namespace tellwick::page_layout {

namespace {

// An object with no "text", or a null one, gives an empty line; other values that are not texts
// appear as their JSON.
QString entryText(const Json& entry) {
  if (entry.is_object()) {
    const Json* text = jsonFind(entry, "text");
    if (!text || text->is_null()) return {};
    return text->is_string() ? QString::fromStdString(text->get<std::string>()) : dumpJsonString(*text);
  }
  if (entry.is_string()) return QString::fromStdString(entry.get<std::string>());
  return dumpJsonString(entry);
}

// Each entry keeps its line, even an empty one: ["a", {"text": "b"}, {}] gives "a", "b" and an
// empty third line.
QString joinEntries(const Json& list) {
  QStringList lines;
  for (const Json& entry : list) lines.append(entryText(entry));
  return lines.join(QLatin1Char('\n'));
}

// None means absent or not a text, which callers must tell from a stored empty text when they pick
// a fallback.
std::optional<QString> contentText(const Json& object, const char* key) {
  const Json* value = jsonFind(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

std::vector<TtrpgAttribute> attributesOf(const Json& content) {
  std::vector<TtrpgAttribute> out;
  auto add = [&out](QString label, QString value) {
    if (!label.isEmpty()) out.push_back({std::move(label), std::move(value)});
  };
  // An "attributes" list wins even when it is empty; the metadata fields are read only when there
  // is no such list.
  if (const Json* list = jsonFind(content, "attributes"); list && list->is_array()) {
    for (const Json& item : *list) {
      if (!item.is_object()) continue;
      add(contentText(item, "label").value_or(QString()), contentText(item, "value").value_or(QString()));
    }
    return out;
  }
  const Json* metadata = jsonFind(content, "metadata");
  if (!metadata || !metadata->is_object()) return out;
  const Json* fields = jsonFind(*metadata, "fields");
  if (!fields || !fields->is_array()) return out;
  for (const Json& item : *fields) {
    if (!item.is_object()) continue;
    auto label = contentText(item, "label");
    // "key" stands in only for a missing or non-text label; an empty label text stays, and add
    // then drops the entry.
    if (!label) label = contentText(item, "key");
    add(label.value_or(QString()), contentText(item, "value").value_or(QString()));
  }
  return out;
}

}  // namespace

QString extractFrameText(const std::optional<QString>& contentJson) {
  if (!contentJson || contentJson->isEmpty()) return {};
  auto parsed = parseJson(*contentJson);
  // Plain words such as Hello world are not valid JSON and so come back unchanged.
  if (!parsed) return *contentJson;
  const Json& json = *parsed;
  if (json.is_string()) return QString::fromStdString(json.get<std::string>());
  if (json.is_object()) {
    // The presence of "text" settles the matter: if it holds a number, the raw content is returned
    // and "paragraphs" is not tried.
    if (const Json* text = jsonFind(json, "text")) {
      return text->is_string() ? QString::fromStdString(text->get<std::string>()) : *contentJson;
    }
    if (const Json* paragraphs = jsonFind(json, "paragraphs")) {
      return paragraphs->is_array() ? joinEntries(*paragraphs) : *contentJson;
    }
    return *contentJson;
  }
  if (json.is_array()) return joinEntries(json);
  return *contentJson;
}

std::optional<TtrpgBlockContent> parseTtrpgContent(const std::optional<QString>& contentJson) {
  if (!contentJson || contentJson->isEmpty()) return std::nullopt;
  auto parsed = parseJson(*contentJson);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& json = *parsed;
  TtrpgBlockContent content;
  content.title = contentText(json, "title").value_or(QString());
  content.subtitle = contentText(json, "subtitle").value_or(QString());
  content.body = contentText(json, "body").value_or(QString());
  content.footerText = contentText(json, "footerText").value_or(QString());
  content.attributes = attributesOf(json);
  content.accentColorHex = contentText(json, "accentColorHex");
  if (!content.accentColorHex) {
    if (const Json* metadata = jsonFind(json, "metadata"); metadata && metadata->is_object()) {
      content.accentColorHex = contentText(*metadata, "accentColorHex");
    }
  }
  return content;
}

}  // namespace tellwick::page_layout

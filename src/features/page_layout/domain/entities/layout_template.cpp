/*
 * Turns template element definitions and saved templates into JSON and back, giving bad input as a
 * reason in the result. A template keeps its elements as one JSON text, so reading goes in steps:
 * the text is parsed, the list checked, then each item goes through the field readers. The first
 * failure ends the read, and no partial list is returned. Only elementDefinitions turns a failure
 * into an empty list, for callers that need no reason.
 */
#include "features/page_layout/domain/entities/layout_template.h"

#include <cmath>

#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::page_layout {

namespace {

// A missing key and a null both fail here, since null is not a number. Zero passes the sign check,
// so an element may have no width.
Result<double, QString> number(const Json& json, const char* key, bool notNegative) {
  const Json* value = jsonFind(json, key);
  if (!value) return fail(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
  if (!value->is_number()) return fail(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
  const double v = value->get<double>();
  if (!std::isfinite(v)) return fail(QStringLiteral("\"%1\" is not finite").arg(QLatin1String(key)));
  if (notNegative && v < 0) return fail(QStringLiteral("\"%1\" is negative").arg(QLatin1String(key)));
  return v;
}

// Missing and null both count as not set, while an empty text counts as set; another type is an
// error.
Result<std::optional<QString>, QString> memberText(const Json& json, const char* key) {
  const Json* value = jsonFind(json, key);
  if (!value || value->is_null()) return std::optional<QString>{};
  if (!value->is_string()) return fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return std::optional<QString>(QString::fromStdString(value->get<std::string>()));
}

Json templateReal(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Json TemplateElementDef::toJson() const {
  Json json = Json::object();
  json["type"] = layoutElementTypeName(type).toStdString();
  json["x"] = x;
  json["y"] = y;
  json["width"] = width;
  json["height"] = height;
  // An unset text leaves its key out, which memberText reads back as unset, so the round trip
  // keeps the difference between unset and empty.
  if (styleJson) json["styleJson"] = styleJson->toStdString();
  if (contentJson) json["contentJson"] = contentJson->toStdString();
  json["zIndex"] = zIndex;
  return json;
}

Result<TemplateElementDef, QString> TemplateElementDef::fromJson(const Json& json) {
  if (!json.is_object()) return fail(QStringLiteral("an element is not an object"));
  const Json* type = jsonFind(json, "type");
  if (!type || !type->is_string()) return fail(QStringLiteral("\"type\" is not a text"));
  TemplateElementDef def;
  def.type = layoutElementTypeFromString(QString::fromStdString(type->get<std::string>()));
  auto x = number(json, "x", false);
  if (!x) return fail(x.error());
  auto y = number(json, "y", false);
  if (!y) return fail(y.error());
  auto width = number(json, "width", true);
  if (!width) return fail(width.error());
  auto height = number(json, "height", true);
  if (!height) return fail(height.error());
  auto style = memberText(json, "styleJson");
  if (!style) return fail(style.error());
  auto content = memberText(json, "contentJson");
  if (!content) return fail(content.error());
  def.x = *x;
  def.y = *y;
  def.width = *width;
  def.height = *height;
  def.styleJson = *style;
  def.contentJson = *content;
  if (const Json* z = jsonFind(json, "zIndex"); z && !z->is_null()) {
    if (!z->is_number()) return fail(QStringLiteral("\"zIndex\" is not a number"));
    const double v = z->get<double>();
    // Beyond ±2^53 no stacking order means anything; refusing keeps the cast defined.
    if (!std::isfinite(v) || std::fabs(v) > 9007199254740992.0) return fail(QStringLiteral("\"zIndex\" is out of range"));
    // An integer is read directly and a fraction is cut toward zero: 2.7 gives 2 and -2.7 gives
    // -2.
    def.zIndex = z->is_number_integer() ? z->get<std::int64_t>() : static_cast<std::int64_t>(v);
  }
  return def;
}

Result<std::vector<TemplateElementDef>, QString> readTemplateElements(const QString& elementsJson) {
  auto parsed = parseJson(elementsJson);
  // The parser's message may quote the text; the reason carries only where it stopped.
  if (!parsed) return fail(QStringLiteral("not JSON (stopped at byte %1)").arg(parsed.error().byteOffset));
  if (!parsed->is_array()) return fail(QStringLiteral("not a list"));
  std::vector<TemplateElementDef> out;
  out.reserve(parsed->size());
  // Items count from 0, so a bad third item is reported as "element 2"; the list order is kept.
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    auto def = TemplateElementDef::fromJson((*parsed)[i]);
    if (!def) return fail(QStringLiteral("element %1: %2").arg(i).arg(def.error()));
    out.push_back(std::move(*def));
  }
  return out;
}

QString writeTemplateElements(const std::vector<TemplateElementDef>& elements) {
  Json list = Json::array();
  for (const TemplateElementDef& def : elements) list.push_back(def.toJson());
  return dumpJsonString(list);
}

// Unlike an element's optional texts, an unset page size is written as null, so its key stays.
// elementsJson goes in as a text, not as a nested list, and is not checked here.
Json LayoutTemplate::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["projectId"] = projectId.toStdString();
  json["name"] = name.toStdString();
  json["description"] = description.toStdString();
  json["isBuiltIn"] = isBuiltIn;
  json["pageWidthPt"] = templateReal(pageWidthPt);
  json["pageHeightPt"] = templateReal(pageHeightPt);
  json["elementsJson"] = elementsJson.toStdString();
  json["createdAt"] = createdAt.toIso8601();
  json["updatedAt"] = updatedAt.toIso8601();
  return json;
}

// The text is parsed again on each call, as nothing is cached. An unreadable list and a stored
// "[]" look the same to the caller; readTemplateElements tells them apart.
std::vector<TemplateElementDef> LayoutTemplate::elementDefinitions() const {
  auto read = readTemplateElements(elementsJson);
  if (read) return std::move(*read);
  // The reason names keys and places, never stored text: a template may hold the writer's words.
  logDebug(QStringLiteral("LayoutTemplate"), QStringLiteral("unreadable elements of template %1 (%2 characters): %3")
                                                 .arg(id)
                                                 .arg(elementsJson.size())
                                                 .arg(read.error()));
  return {};
}

}  // namespace tellwick::page_layout

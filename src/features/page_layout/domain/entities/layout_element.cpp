/*
 * Writes an element out as JSON, reads single values from its style and builds changed copies. The
 * style is kept as JSON text, so each style getter parses the whole of it again through
 * styleMap(); code that needs many values can call styleMap() once instead. Changes run the other
 * way: withStyle merges into that map, dumps it to text and passes it to copyWith, and the element
 * itself stays as it was.
 */
#include "features/page_layout/domain/entities/layout_element.h"

#include "platform/json/json.h"

namespace tellwick::page_layout {

namespace {

// An absent text is written as null, not left out, so the set of keys is the same for every
// element.
Json elementText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

std::optional<QString> styleText(const Json& style, const char* key) {
  const Json* value = jsonFind(style, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

// Whole and fractional numbers both pass, but a number stored as text, such as "12", gives none.
std::optional<double> styleNumber(const Json& style, const char* key) {
  const Json* value = jsonFind(style, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

}  // namespace

Json LayoutElement::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["pageId"] = pageId.toStdString();
  json["projectId"] = projectId.toStdString();
  json["type"] = layoutElementTypeName(type).toStdString();
  json["x"] = x;
  json["y"] = y;
  json["width"] = width;
  json["height"] = height;
  json["rotation"] = rotation;
  json["zIndex"] = zIndex;
  json["contentJson"] = elementText(contentJson);
  json["styleJson"] = elementText(styleJson);
  json["locked"] = locked;
  json["visible"] = visible;
  json["opacity"] = opacity;
  json["flowOrder"] = flowOrder ? Json(*flowOrder) : Json(nullptr);
  json["isTemplateElement"] = isTemplateElement;
  json["templateElementId"] = elementText(templateElementId);
  json["createdAt"] = createdAt.toIso8601();
  json["updatedAt"] = updatedAt.toIso8601();
  return json;
}

Json LayoutElement::styleMap() const {
  if (!styleJson || styleJson->isEmpty()) return Json::object();
  auto parsed = parseJson(*styleJson);
  if (!parsed || !parsed->is_object()) return Json::object();
  // The map sits inside the local parse result, so without the move the return would copy it.
  return std::move(*parsed);
}

// The map is a temporary that lives until the end of the statement; styleText copies the value out
// before then, so nothing returned points into it.
QString LayoutElement::textAlignment() const {
  return styleText(styleMap(), "textAlignment").value_or(QStringLiteral("left"));
}
std::optional<double> LayoutElement::fontSize() const { return styleNumber(styleMap(), "fontSize"); }
std::optional<QString> LayoutElement::fontFamily() const { return styleText(styleMap(), "fontFamily"); }
std::optional<QString> LayoutElement::textColorHex() const { return styleText(styleMap(), "textColorHex"); }
std::optional<QString> LayoutElement::fillColorHex() const { return styleText(styleMap(), "fillColorHex"); }
std::optional<QString> LayoutElement::borderColorHex() const { return styleText(styleMap(), "borderColorHex"); }
double LayoutElement::borderWidth() const { return styleNumber(styleMap(), "borderWidth").value_or(0.0); }
double LayoutElement::cornerRadius() const { return styleNumber(styleMap(), "cornerRadius").value_or(0.0); }
// The default is for a missing or wrongly typed value only: a stored 0 gives 0, not 8, and no
// range is checked.
double LayoutElement::padding() const { return styleNumber(styleMap(), "padding").value_or(8.0); }
std::optional<QString> LayoutElement::strokeColorHex() const { return styleText(styleMap(), "strokeColorHex"); }
double LayoutElement::strokeWidth() const { return styleNumber(styleMap(), "strokeWidth").value_or(1.0); }
QString LayoutElement::orientation() const {
  return styleText(styleMap(), "orientation").value_or(QStringLiteral("horizontal"));
}
QString LayoutElement::imageFit() const { return styleText(styleMap(), "imageFit").value_or(QStringLiteral("contain")); }
QString LayoutElement::textWrap() const { return styleText(styleMap(), "textWrap").value_or(QStringLiteral("none")); }
std::optional<QString> LayoutElement::flowChainId() const { return styleText(styleMap(), "flowChainId"); }
std::optional<QString> LayoutElement::sourceDocumentId() const { return styleText(styleMap(), "sourceDocumentId"); }
std::optional<QString> LayoutElement::sourceDocumentTitle() const {
  return styleText(styleMap(), "sourceDocumentTitle");
}

LayoutElement LayoutElement::copyWith(const Changes& changes) const {
  LayoutElement copy = *this;
  if (changes.x) copy.x = *changes.x;
  if (changes.y) copy.y = *changes.y;
  if (changes.width) copy.width = *changes.width;
  if (changes.height) copy.height = *changes.height;
  if (changes.rotation) copy.rotation = *changes.rotation;
  if (changes.zIndex) copy.zIndex = *changes.zIndex;
  if (changes.locked) copy.locked = *changes.locked;
  if (changes.visible) copy.visible = *changes.visible;
  if (changes.opacity) copy.opacity = *changes.opacity;
  // The time does not advance by itself; a caller who wants a new one passes it.
  if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
  // Two cases must stay apart: an unset producer keeps the field, while a set one replaces it with
  // whatever it returns, none included. So setText(std::nullopt) clears the content.
  if (changes.contentJson) copy.contentJson = changes.contentJson();
  if (changes.styleJson) copy.styleJson = changes.styleJson();
  if (changes.flowOrder) copy.flowOrder = changes.flowOrder();
  return copy;
}

// The merge is one level deep: {"padding": 4, "textWrap": "none"} with {"padding": 6} keeps
// textWrap and takes 6, but a nested object is replaced whole. A null entry is stored as null
// rather than removing its key, and the getters then fall back to their defaults. If the old style
// could not be read, the result holds the new entries alone.
LayoutElement LayoutElement::withStyle(const Json& entries) const {
  Json style = styleMap();
  if (entries.is_object()) {
    for (auto it = entries.begin(); it != entries.end(); ++it) style[it.key()] = it.value();
  }
  return copyWith({.styleJson = setText(dumpJsonString(style))});
}

}  // namespace tellwick::page_layout

/*
 * Reads and writes the JSON record of a named style and turns its loosely typed formatting into
 * typed values. The resolve functions reach the formatting through small typed readers, which
 * treat a missing key, a null and a value of the wrong type alike as not set. A resolved text
 * style starts as a copy of the caller's base and changes just what the style sets. Reading,
 * writing and copying put an empty object where the formatting is not an object, so later look-ups
 * by key have something to work on.
 */
#include "features/documents/domain/style_definition.h"

#include <QHash>

namespace tellwick {

namespace {

// The result points into the style's own formatting, so it may be used only while the style lives
// and that formatting is unchanged.
const Json* styleFormattingValue(const StyleDefinition& style, const char* key) {
  if (!style.formatting.is_object()) return nullptr;
  auto it = style.formatting.find(key);
  if (it == style.formatting.end() || it->is_null()) return nullptr;
  return &*it;
}

// No conversion takes place: a size stored as the text "12" counts as not set.
std::optional<double> styleNumber(const StyleDefinition& style, const char* key) {
  const Json* v = styleFormattingValue(style, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<bool> styleBool(const StyleDefinition& style, const char* key) {
  const Json* v = styleFormattingValue(style, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<QString> styleText(const StyleDefinition& style, const char* key) {
  const Json* v = styleFormattingValue(style, key);
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get<std::string>());
}

// Equal sizes, and each key of one found in the other, mean the same set of keys, so one pass is
// enough. Nested values are compared by the Json type's own equality.
bool sameFormatting(const Json& a, const Json& b) {
  if (!a.is_object() || !b.is_object()) return a == b;
  if (a.size() != b.size()) return false;
  for (auto it = a.begin(); it != a.end(); ++it) {
    auto other = b.find(it.key());
    if (other == b.end() || !(*other == it.value())) return false;
  }
  return true;
}

}  // namespace

QString styleTypeName(StyleType type) {
  return type == StyleType::character ? QStringLiteral("character") : QStringLiteral("paragraph");
}

StyleType styleTypeFromName(const QString& name) {
  return name == QLatin1String("character") ? StyleType::character : StyleType::paragraph;
}

QString toString(StyleType type) { return QStringLiteral("StyleType.") + styleTypeName(type); }

// Strict about id and name, lenient about the rest: a missing or wrongly typed field keeps its
// default, which is an empty project id, paragraph type and an empty formatting object.
std::optional<StyleDefinition> StyleDefinition::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto id = json.find("id");
  auto name = json.find("name");
  if (id == json.end() || !id->is_string() || name == json.end() || !name->is_string()) return std::nullopt;
  StyleDefinition style;
  style.id = QString::fromStdString(id->get<std::string>());
  style.name = QString::fromStdString(name->get<std::string>());
  if (auto p = json.find("projectId"); p != json.end() && p->is_string()) {
    style.projectId = QString::fromStdString(p->get<std::string>());
  }
  if (auto t = json.find("type"); t != json.end() && t->is_string()) {
    style.type = styleTypeFromName(QString::fromStdString(t->get<std::string>()));
  }
  if (auto f = json.find("formatting"); f != json.end() && f->is_object()) style.formatting = *f;
  return style;
}

Json StyleDefinition::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["projectId"] = projectId.toStdString();
  out["name"] = name.toStdString();
  out["type"] = styleTypeName(type).toStdString();
  // The field is public and could have been set to another kind of value, so the object form is
  // enforced again here.
  out["formatting"] = formatting.is_object() ? formatting : Json::object();
  return out;
}

// An absent argument keeps the field, while an empty text that is passed does replace it.
StyleDefinition StyleDefinition::copyWith(std::optional<QString> newId, std::optional<QString> newProjectId,
                                          std::optional<QString> newName,
                                          std::optional<Json> newFormatting) const {
  StyleDefinition copy = *this;
  if (newId) copy.id = *newId;
  if (newProjectId) copy.projectId = *newProjectId;
  if (newName) copy.name = *newName;
  if (newFormatting) copy.formatting = newFormatting->is_object() ? *newFormatting : Json::object();
  return copy;
}

bool operator==(const StyleDefinition& a, const StyleDefinition& b) {
  return a.id == b.id && a.projectId == b.projectId && a.name == b.name && a.type == b.type &&
         sameFormatting(a.formatting, b.formatting);
}

// Formatting is left out, which keeps the hash in step with equality: styles whose keys are stored
// in different orders are equal and must hash alike. Styles that differ in formatting alone share
// a hash and are told apart by comparison.
std::size_t StyleDefinition::hash() const {
  return qHashMulti(0, id, projectId, name, static_cast<int>(type));
}

std::optional<double> resolveNamedStyleIndent(const StyleDefinition& style) { return styleNumber(style, "indent"); }

// Names match exactly and in lower case; "Left" gives none.
std::optional<NamedStyleAlignment> resolveNamedStyleAlignment(const StyleDefinition& style) {
  const auto text = styleText(style, "alignment");
  if (!text) return std::nullopt;
  if (*text == QLatin1String("left")) return NamedStyleAlignment::left;
  if (*text == QLatin1String("center")) return NamedStyleAlignment::center;
  if (*text == QLatin1String("right")) return NamedStyleAlignment::right;
  if (*text == QLatin1String("justify")) return NamedStyleAlignment::justify;
  return std::nullopt;
}

std::optional<std::uint32_t> parseNamedStyleColor(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QString digits = text;
  if (const auto hashAt = digits.indexOf(QLatin1Char('#')); hashAt >= 0) digits.remove(hashAt, 1);
  // Eight hex digits are the most that fit 32 bits.
  if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  // Six digits carry no alpha, so full opacity is put in front: "#FF8800" becomes 0xFFFF8800,
  // while "80FF8800" is returned as 0x80FF8800.
  if (digits.size() == 6) return 0xFF000000u | value;
  return static_cast<std::uint32_t>(value);
}

std::optional<NamedTextStyle> resolveNamedStyleToTextStyle(const StyleDefinition& style, const NamedTextStyle& base,
                                                           const FontFamilyMap& families) {
  if (!style.formatting.is_object() || style.formatting.empty()) return std::nullopt;
  const auto family = styleText(style, "fontFamily");
  const auto size = styleNumber(style, "fontSize");
  const auto lineHeight = styleNumber(style, "lineHeight");
  const auto bold = styleBool(style, "bold");
  const auto italic = styleBool(style, "italic");
  const auto underline = styleBool(style, "underline");
  const auto colorText = styleText(style, "color");
  // None tells the caller that the style sets no text property, as when it holds just an
  // alignment; a copy of the base would hide that.
  if (!family && !size && !lineHeight && !bold && !italic && !underline && !colorText) return std::nullopt;

  NamedTextStyle out = base;
  // An empty std::function throws when called, so the map is tested first and the requested family
  // is used as it is without one.
  if (family) out.fontFamily = families ? families(*family) : *family;
  if (size) out.fontSize = *size;
  if (lineHeight) out.lineHeight = *lineHeight;
  // Bold, italic and underline can be switched on but not off: a stored false leaves a bold base
  // bold.
  if (bold.value_or(false)) out.fontWeight = 700;
  if (italic.value_or(false)) out.italic = true;
  if (underline.value_or(false)) out.underline = true;
  if (colorText) {
    // A colour text that cannot be read leaves the base colour, and the other properties still
    // apply.
    if (auto color = parseNamedStyleColor(*colorText)) out.color = *color;
  }
  return out;
}

}  // namespace tellwick

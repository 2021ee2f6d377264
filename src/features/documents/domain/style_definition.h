#pragma once

// A project's named paragraph or character style: the record, its JSON form,
// and the readings of its formatting the editor's stylesheet applies.
// Formatting keys: "fontFamily", "fontSize", "lineHeight" (a multiple of the
// font size), "bold", "italic", "underline" (true or absent), "indent",
// "alignment" and "color" (six or eight hex digits, alpha first, "#" allowed).

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"

namespace tellwick {

enum class StyleType : std::uint8_t { paragraph, character };

// "paragraph" / "character"; anything else reads as paragraph.
QString styleTypeName(StyleType type);
StyleType styleTypeFromName(const QString& name);
// "StyleType.<name>".
QString toString(StyleType type);

struct StyleDefinition {
  QString id{};
  QString projectId{};
  QString name{};
  StyleType type = StyleType::paragraph;
  Json formatting = Json::object();  // always an object

  // Needs "id" and "name" as texts; none otherwise.
  static std::optional<StyleDefinition> fromJson(const Json& json);
  Json toJson() const;

  // The type is always kept.
  StyleDefinition copyWith(std::optional<QString> newId = std::nullopt,
                           std::optional<QString> newProjectId = std::nullopt,
                           std::optional<QString> newName = std::nullopt,
                           std::optional<Json> newFormatting = std::nullopt) const;

  // Formatting compares by key, whatever order the keys were stored in.
  friend bool operator==(const StyleDefinition& a, const StyleDefinition& b);
  // Id, project, name and type only.
  std::size_t hash() const;
};

enum class NamedStyleAlignment : std::uint8_t { left, center, right, justify };

// The text properties a named style can set, over the paragraph's own.
struct NamedTextStyle {
  QString fontFamily{};
  double fontSize = 16;
  std::optional<double> lineHeight{};  // multiple of the font size
  int fontWeight = 400;
  bool italic = false;
  bool underline = false;
  std::optional<std::uint32_t> color{};  // 0xAARRGGBB

  friend bool operator==(const NamedTextStyle&, const NamedTextStyle&) = default;
};

// Maps a requested font family onto the one the application bundles.
using FontFamilyMap = std::function<QString(const QString&)>;

std::optional<double> resolveNamedStyleIndent(const StyleDefinition& style);
std::optional<NamedStyleAlignment> resolveNamedStyleAlignment(const StyleDefinition& style);
// None when the style sets none of family, size, line height, bold, italic,
// underline or colour. `families` is the toolkit's family lookup (identity
// when not given).
std::optional<NamedTextStyle> resolveNamedStyleToTextStyle(const StyleDefinition& style,
                                                           const NamedTextStyle& base,
                                                           const FontFamilyMap& families = {});

// "#RRGGBB" is opaque, "AARRGGBB" carries its alpha; none when not hex.
std::optional<std::uint32_t> parseNamedStyleColor(const QString& text);

}  // namespace tellwick

template <>
struct std::hash<tellwick::StyleDefinition> {
  std::size_t operator()(const tellwick::StyleDefinition& s) const noexcept { return s.hash(); }
};

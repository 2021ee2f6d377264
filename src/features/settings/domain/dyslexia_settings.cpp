/*
 * Maps the dyslexia enums to names, labels and values through tables, and converts
 * DyslexiaSettings to and from JSON. The info overloads do the table lookups for the public
 * functions. toJson writes enums by stored name and fromJson finds them by the same names, so the
 * name column is part of the saved format. Reading rejects a boolean or number of the wrong type,
 * but an unknown enum name falls back to the first value.
 */
#include "features/settings/domain/dyslexia_settings.h"

#include <limits>
#include <string>

#include "platform/json/json.h"

namespace tellwick::settings {

namespace {

struct FontInfo {
  const char* name;
  const char* label;
  const char* family;  // null: the reader's own family
};

struct TintInfo {
  const char* name;
  const char* label;
  std::optional<std::uint32_t> color;
};

struct BionicInfo {
  const char* name;
  const char* label;
  double ratio;
};

// Rows are found by the enumerator's number, so they must stay in the order of the enum, and a new
// enumerator needs its row at the same position. Changing a name in the first column makes
// settings saved under the old one read as the first value. Both rules hold for the two tables
// below as well.
constexpr FontInfo kFontInfo[] = {
    {"systemDefault", "System Default", nullptr},
    {"openDyslexic", "OpenDyslexic", "OpenDyslexic"},
    {"lexend", "Lexend", "Lexend"},
    {"atkinsonHyperlegible", "Atkinson Hyperlegible", "AtkinsonHyperlegible"},
    {"comicNeue", "Comic Neue", "ComicNeue"},
};

// "none" has no colour at all, which lets callers tell an absent tint from any colour value.
const TintInfo kTintInfo[] = {
    {"none", "None", std::nullopt},
    {"cream", "Cream", 0xFFFFFAF0u},
    {"lightYellow", "Light Yellow", 0xFFFFFDE7u},
    {"lightBlue", "Light Blue", 0xFFE3F2FDu},
    {"lightGreen", "Light Green", 0xFFE8F5E9u},
    {"peach", "Peach", 0xFFFFF3E0u},
    {"lavender", "Lavender", 0xFFF3E5F5u},
    {"rose", "Rose", 0xFFFCE4ECu},
};

constexpr BionicInfo kBionicInfo[] = {
    {"off", "Off", 0.0},
    {"subtle", "Subtle", 0.25},
    {"normal", "Normal", 0.4},
    {"strong", "Strong", 0.5},
};

// The index is not checked, so the argument must be an enumerator that has a row. Stored text
// cannot bring in another number, because dyslexiaEnumMember returns only entries of its value
// array.
const FontInfo& info(DyslexiaFont font) { return kFontInfo[static_cast<int>(font)]; }
const TintInfo& info(TintedBackground tint) { return kTintInfo[static_cast<int>(tint)]; }
const BionicInfo& info(BionicReadingMode mode) { return kBionicInfo[static_cast<int>(mode)]; }

// The value whose stored name is exactly the member's text; the first value
// for anything else, a missing key and null included.
template <class Enum, std::size_t N>
Enum dyslexiaEnumMember(const Json& json, const char* key, const std::array<Enum, N>& values) {
  const Json* member = jsonFind(json, key);
  if (!member || !member->is_string()) return values.front();
  const QString text = QString::fromStdString(member->get<std::string>());
  // The comparison is exact and uses the stored name, not the label: "lexend" finds its font,
  // while "Lexend" matches nothing and gives the first value.
  for (Enum value : values) {
    if (storedName(value) == text) return value;
  }
  return values.front();
}

// A member that is missing or null keeps the default in `out`.
bool dyslexiaMemberAbsent(const Json* member) { return !member || member->is_null(); }

// `out` is written only when a boolean was read; a missing or null member counts as success and an
// error leaves it alone. The two readers below keep the same rule.
Result<void, QString> readDyslexiaBool(const Json& json, const char* key, bool& out) {
  const Json* member = jsonFind(json, key);
  if (dyslexiaMemberAbsent(member)) return {};
  if (!member->is_boolean()) return fail(QStringLiteral("\"%1\" is not a boolean").arg(QLatin1String(key)));
  out = member->get<bool>();
  return {};
}

Result<void, QString> readDyslexiaReal(const Json& json, const char* key, double& out) {
  const Json* member = jsonFind(json, key);
  if (dyslexiaMemberAbsent(member)) return {};
  // Integers pass this test too, so a stored 18 is read as 18.0.
  if (!member->is_number()) return fail(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
  out = member->get<double>();
  return {};
}

Result<void, QString> readDyslexiaInt(const Json& json, const char* key, int& out) {
  const Json* member = jsonFind(json, key);
  if (dyslexiaMemberAbsent(member)) return {};
  const QString name = QLatin1String(key);
  // A number with a fraction part fails here even if it is whole, so 70.0 is refused while 70 is
  // accepted.
  if (!member->is_number_integer()) return fail(QStringLiteral("\"%1\" is not an integer").arg(name));
  // Unsigned values are compared as 64-bit unsigned numbers, so a very large one cannot turn
  // negative before the check. For example, 3000000000 is above 2147483647 and is reported as out
  // of range.
  if (member->is_number_unsigned()) {
    const auto value = member->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      return fail(QStringLiteral("\"%1\" is out of range").arg(name));
    }
    out = static_cast<int>(value);
    return {};
  }
  // Signed values, negative ones among them, are checked at both ends while still 64 bits wide;
  // narrowing first would hide an overflow.
  const auto value = member->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return fail(QStringLiteral("\"%1\" is out of range").arg(name));
  }
  out = static_cast<int>(value);
  return {};
}

}  // namespace

QString storedName(DyslexiaFont font) { return QLatin1String(info(font).name); }
QString storedName(TintedBackground tint) { return QLatin1String(info(tint).name); }
QString storedName(BionicReadingMode mode) { return QLatin1String(info(mode).name); }

QString label(DyslexiaFont font) { return QLatin1String(info(font).label); }
QString label(TintedBackground tint) { return QLatin1String(info(tint).label); }
QString label(BionicReadingMode mode) { return QLatin1String(info(mode).label); }

// Prefixes the stored name with the type, as in "DyslexiaFont.lexend".
QString toString(DyslexiaFont font) { return QStringLiteral("DyslexiaFont.") + storedName(font); }
QString toString(TintedBackground tint) { return QStringLiteral("TintedBackground.") + storedName(tint); }
QString toString(BionicReadingMode mode) { return QStringLiteral("BionicReadingMode.") + storedName(mode); }

std::optional<QString> fontFamily(DyslexiaFont font) {
  const char* family = info(font).family;
  // A null family becomes nullopt, so the caller keeps the reader's own font. Passed on to
  // fromLatin1, it would give an empty name that looks like a chosen family.
  if (!family) return std::nullopt;
  return QString::fromLatin1(family);
}

std::optional<std::uint32_t> tintColor(TintedBackground tint) { return info(tint).color; }

double highlightRatio(BionicReadingMode mode) { return info(mode).ratio; }

// The main switch decides first: with enabled false and cream selected the result is nullopt,
// though the settings still remember cream.
std::optional<std::uint32_t> activeTintColor(const DyslexiaSettings& settings) {
  return settings.enabled ? tintColor(settings.tintedBackground) : std::nullopt;
}

DyslexiaSettings DyslexiaSettings::defaults() { return DyslexiaSettings{}; }

DyslexiaSettings DyslexiaSettings::recommended() {
  DyslexiaSettings s;
  s.enabled = true;
  s.font = DyslexiaFont::openDyslexic;
  s.letterSpacing = 0.1;
  s.wordSpacing = 0.1;
  s.lineHeight = 1.8;
  s.paragraphSpacing = 1.5;
  s.tintedBackground = TintedBackground::cream;
  s.bionicReading = BionicReadingMode::off;
  s.fontSize = 18.0;
  s.maxLineWidth = 70;
  s.reduceAnimations = true;
  return s;
}

// paragraphSpacing and maxLineWidth have no parameter and are carried over: a copy of the
// recommended settings keeps 1.5 and 70 whatever else changes.
DyslexiaSettings DyslexiaSettings::copyWith(std::optional<bool> newEnabled, std::optional<DyslexiaFont> newFont,
                                            std::optional<double> newLetterSpacing,
                                            std::optional<double> newWordSpacing,
                                            std::optional<double> newLineHeight,
                                            std::optional<TintedBackground> newTintedBackground,
                                            std::optional<BionicReadingMode> newBionicReading,
                                            std::optional<double> newFontSize,
                                            std::optional<bool> newReduceAnimations) const {
  DyslexiaSettings s = *this;
  if (newEnabled) s.enabled = *newEnabled;
  if (newFont) s.font = *newFont;
  if (newLetterSpacing) s.letterSpacing = *newLetterSpacing;
  if (newWordSpacing) s.wordSpacing = *newWordSpacing;
  if (newLineHeight) s.lineHeight = *newLineHeight;
  if (newTintedBackground) s.tintedBackground = *newTintedBackground;
  if (newBionicReading) s.bionicReading = *newBionicReading;
  if (newFontSize) s.fontSize = *newFontSize;
  if (newReduceAnimations) s.reduceAnimations = *newReduceAnimations;
  return s;
}

// The keys must match those in fromJson. A key renamed on one side only would be taken as missing
// on reading, and the saved value would be lost without an error.
Json DyslexiaSettings::toJson() const {
  Json json = Json::object();
  json["enabled"] = enabled;
  json["font"] = storedName(font).toStdString();
  json["letterSpacing"] = letterSpacing;
  json["wordSpacing"] = wordSpacing;
  json["lineHeight"] = lineHeight;
  json["paragraphSpacing"] = paragraphSpacing;
  json["tintedBackground"] = storedName(tintedBackground).toStdString();
  json["bionicReading"] = storedName(bionicReading).toStdString();
  json["fontSize"] = fontSize;
  json["maxLineWidth"] = maxLineWidth;
  json["reduceAnimations"] = reduceAnimations;
  return json;
}

Result<DyslexiaSettings, QString> DyslexiaSettings::fromJson(const Json& json) {
  if (!json.is_object()) return fail(QStringLiteral("the stored value is not a JSON object"));
  DyslexiaSettings s;
  // The whole list is built, in order, before the loop starts, so all eight members are read even
  // if an early one fails. The first failure in list order is reported and the partly filled
  // settings are dropped: with "enabled" as 1 and "fontSize" as a text, the error names "enabled".
  for (const auto& step : {
           readDyslexiaBool(json, "enabled", s.enabled),
           readDyslexiaReal(json, "letterSpacing", s.letterSpacing),
           readDyslexiaReal(json, "wordSpacing", s.wordSpacing),
           readDyslexiaReal(json, "lineHeight", s.lineHeight),
           readDyslexiaReal(json, "paragraphSpacing", s.paragraphSpacing),
           readDyslexiaReal(json, "fontSize", s.fontSize),
           readDyslexiaInt(json, "maxLineWidth", s.maxLineWidth),
           readDyslexiaBool(json, "reduceAnimations", s.reduceAnimations),
       }) {
    if (!step) return fail(step.error());
  }
  // Enum members cannot fail the load, so they are read outside the checked list.
  s.font = dyslexiaEnumMember(json, "font", kDyslexiaFonts);
  s.tintedBackground = dyslexiaEnumMember(json, "tintedBackground", kTintedBackgrounds);
  s.bionicReading = dyslexiaEnumMember(json, "bionicReading", kBionicReadingModes);
  return s;
}

}  // namespace tellwick::settings

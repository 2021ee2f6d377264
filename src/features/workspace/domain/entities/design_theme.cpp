/*
 * Converts a design theme to and from JSON, copies it with changes and hashes it, and supplies the
 * texts, texture paths and colours its settings stand for. One macro list of field names drives
 * writing, reading and hashing, and overloads of themeValue, themeRead and themeHash pick the
 * treatment for each field's type. A second, shorter list drives copying. Enums are written as
 * names held in per-type tables whose order must follow the enumerators. Reading starts from a
 * default theme, overwrites what the JSON supplies and stops at the first value reported as the
 * wrong kind.
 */
#include "features/workspace/domain/entities/design_theme.h"

#include <QHash>
#include <array>
#include <type_traits>

#include "platform/json/json.h"

// Outside any namespace, as the resource system's initialiser requires.
static void tellwickInitPageTextureResources() { Q_INIT_RESOURCE(page_textures); }

namespace tellwick::workspace {

namespace {

// Declared without a body, so an enum field whose type has no table fails to compile.
template <class E>
struct ThemeEnumNames;

#define TELLWICK_THEME_ENUM(E, ...)                                   \
  template <>                                                         \
  struct ThemeEnumNames<E> {                                          \
    static constexpr auto names = std::to_array<const char*>({__VA_ARGS__}); \
  };

// Position is meaning: writing indexes the table by the enum's value and reading casts the index
// back. Moving or renaming an entry changes what stored themes mean: an old name no longer found
// leaves the field at its default, and a stored number picks whatever now stands there.
TELLWICK_THEME_ENUM(ParagraphStyle, "firstLineIndent", "blockParagraph")
TELLWICK_THEME_ENUM(BodyTextAlignment, "justified", "left")
TELLWICK_THEME_ENUM(ChapterNumberFormat, "numeric", "spelledOut", "roman", "none")
TELLWICK_THEME_ENUM(OpeningParagraphStyle, "plain", "smallCapsLeadIn", "dropCap")
TELLWICK_THEME_ENUM(ChapterTitleCase, "asWritten", "uppercase", "titleCase", "lowercase")
TELLWICK_THEME_ENUM(SceneBreakOrnament, "threeAsterisks", "centeredRule", "blankLine", "fleuron", "fourDiamond",
                    "asterism", "starFour", "florette", "snowflake", "reference", "asterisk8", "diamondOpen",
                    "customImage")
TELLWICK_THEME_ENUM(RunningContentType, "bookTitle", "chapterTitle", "authorName", "none")
TELLWICK_THEME_ENUM(FooterContentType, "pageNumber", "none")
TELLWICK_THEME_ENUM(WidowOrphanMode, "off", "preventBoth", "preventWidows", "preventOrphans")
TELLWICK_THEME_ENUM(TocLeaderStyle, "dots", "dashes", "none")
TELLWICK_THEME_ENUM(ChapterImagePosition, "none", "aboveTitle", "belowTitle")
TELLWICK_THEME_ENUM(PageBackgroundTexture, "none", "parchment", "darkParchment", "agedPaper", "slate", "metallic",
                    "linen")
#undef TELLWICK_THEME_ENUM

// The 54 fields in the order of equality and of the JSON keys.
#define TELLWICK_THEME_FIELDS(X)                                                                              \
  X(name) X(id) X(isBuiltIn) X(bodyFontFamily) X(headingFontFamily) X(fontSize) X(lineHeight)                 \
  X(paragraphStyle) X(paragraphIndent) X(textAlignment) X(paragraphSpacing) X(pageWidth) X(pageHeight)         \
  X(marginInside) X(marginOutside) X(marginTop) X(marginBottom) X(mirrorMargins) X(chapterNumberFormat)        \
  X(chapterTitleFontSize) X(chapterTitleFontWeight) X(chapterTitleAlignment) X(chapterSinkLines)               \
  X(openingParagraphStyle) X(chapterTitleCase) X(dropCapLines) X(dropCapFontFamily) X(sceneBreakOrnament)      \
  X(applyOpeningStyleAfterSceneBreak) X(customOrnamentAssetId) X(customOrnamentMaxHeight) X(headerLeft)        \
  X(headerRight) X(footer) X(suppressHeaderOnChapterOpening) X(autoKdpGutter) X(widowOrphanControl)            \
  X(minLinesBeforeBreak) X(minLinesAfterBreak) X(tocDepth) X(tocLeaderStyle) X(tocTitle)                        \
  X(tocFontSizeMultiplier) X(chapterImageAssetId) X(chapterImagePosition) X(chapterImageMaxHeight)             \
  X(pageBackgroundTexture) X(pageBackgroundColorHex) X(pageBackgroundOpacity) X(bodyTextColorHex)              \
  X(headingTextColorHex) X(accentColorHex) X(entityAccentColorHex) X(entityBackgroundColorHex)

// The 46 fields copyWith can change.
#define TELLWICK_THEME_EDITABLE_FIELDS(X)                                                                     \
  X(name) X(id) X(isBuiltIn) X(bodyFontFamily) X(headingFontFamily) X(fontSize) X(lineHeight)                 \
  X(paragraphStyle) X(paragraphIndent) X(textAlignment) X(paragraphSpacing) X(pageWidth) X(pageHeight)         \
  X(marginInside) X(marginOutside) X(marginTop) X(marginBottom) X(mirrorMargins) X(chapterNumberFormat)        \
  X(chapterTitleFontSize) X(chapterTitleFontWeight) X(chapterTitleAlignment) X(chapterSinkLines)               \
  X(openingParagraphStyle) X(chapterTitleCase) X(dropCapLines) X(sceneBreakOrnament)                           \
  X(applyOpeningStyleAfterSceneBreak) X(customOrnamentAssetId) X(customOrnamentMaxHeight) X(headerLeft)        \
  X(headerRight) X(footer) X(suppressHeaderOnChapterOpening) X(autoKdpGutter) X(chapterImageAssetId)           \
  X(chapterImagePosition) X(chapterImageMaxHeight) X(pageBackgroundTexture) X(pageBackgroundColorHex)          \
  X(pageBackgroundOpacity) X(bodyTextColorHex) X(headingTextColorHex) X(accentColorHex)                        \
  X(entityAccentColorHex) X(entityBackgroundColorHex)

// ---- writing ----

Json themeValue(const QString& v) { return v.toStdString(); }
// One overload per field type. A plain int would be ambiguous between bool, double and int64, so a
// new field of that type needs its own overload.
Json themeValue(bool v) { return v; }
Json themeValue(double v) { return v; }
Json themeValue(std::int64_t v) { return v; }
// None is written as null and not left out, so the object holds the full set of keys.
Json themeValue(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json themeValue(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
Json themeValue(E v) {
  return ThemeEnumNames<E>::names[static_cast<std::size_t>(v)];
}

// ---- reading: absent and null keep the default ----

using ThemeReadError = std::optional<DesignThemeError>;

DesignThemeError themeWrongKind(const char* key, const char* expected) {
  return {QString::fromLatin1(key), QStringLiteral("expected %1").arg(QLatin1String(expected))};
}

ThemeReadError themeRead(const Json& v, const char* key, QString& out) {
  if (!v.is_string()) return themeWrongKind(key, "a text");
  out = toQString(v.get_ref<const std::string&>());
  return std::nullopt;
}
ThemeReadError themeRead(const Json& v, const char* key, std::optional<QString>& out) {
  QString text;
  // Goes through the plain text reader, so the same kind check and message apply; null was already
  // filtered out by fromJson().
  if (auto error = themeRead(v, key, text)) return error;
  out = text;
  return std::nullopt;
}
ThemeReadError themeRead(const Json& v, const char* key, bool& out) {
  if (!v.is_boolean()) return themeWrongKind(key, "true or false");
  out = v.get<bool>();
  return std::nullopt;
}
ThemeReadError themeRead(const Json& v, const char* key, double& out) {
  // Whole numbers pass too: 12 is read as 12.0.
  if (!v.is_number()) return themeWrongKind(key, "a number");
  out = v.get<double>();
  return std::nullopt;
}
ThemeReadError themeRead(const Json& v, const char* key, std::optional<double>& out) {
  double number = 0;
  if (auto error = themeRead(v, key, number)) return error;
  out = number;
  return std::nullopt;
}
ThemeReadError themeRead(const Json& v, const char* key, std::int64_t& out) {
  // 2.0 is a floating-point number to the parser and is refused. An unsigned value such as
  // 9223372036854775808 is refused as well, since converting it to int64 would turn it negative.
  if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX)) {
    return themeWrongKind(key, "a whole number");
  }
  out = v.get<std::int64_t>();
  return std::nullopt;
}
// By exact name or by position; anything else keeps the default.
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
ThemeReadError themeRead(const Json& v, const char*, E& out) {
  const auto& names = ThemeEnumNames<E>::names;
  if (v.is_string()) {
    const std::string& text = v.get_ref<const std::string&>();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (text == names[i]) {
        out = static_cast<E>(i);
        return std::nullopt;
      }
    }
  } else if (v.is_number_integer()) {
    // An unsigned number too large for int64 comes out negative here and fails the range test
    // below.
    const auto i = v.get<std::int64_t>();
    // For ChapterNumberFormat with its four names, 2 gives roman, while 4 and -1 leave the
    // default.
    if (i >= 0 && i < static_cast<std::int64_t>(names.size())) out = static_cast<E>(i);
  }
  return std::nullopt;
}

// ---- hashing ----

void themeMix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
void themeHash(std::size_t& seed, const QString& v) { themeMix(seed, ::qHash(v)); }
void themeHash(std::size_t& seed, bool v) { themeMix(seed, v ? 1 : 2); }
void themeHash(std::size_t& seed, double v) { themeMix(seed, ::qHash(v)); }
void themeHash(std::size_t& seed, std::int64_t v) { themeMix(seed, ::qHash(static_cast<qint64>(v))); }
template <class T>
void themeHash(std::size_t& seed, const std::optional<T>& v) {
  // Presence is mixed in first, so an empty optional still contributes to the hash.
  themeMix(seed, v.has_value() ? 3 : 4);
  if (v) themeHash(seed, *v);
}
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
void themeHash(std::size_t& seed, E v) {
  themeMix(seed, static_cast<std::size_t>(v));
}

struct OrnamentTexts {
  const char* marker;
  const char* label;
};

// Rows follow the SceneBreakOrnament names above, threeAsterisks first and customImage last; an
// enumerator added without a row would index past the end. The blank line and the custom image
// both have empty markers, so a caller has to look at the enum to tell them apart.
constexpr std::array<OrnamentTexts, 13> kOrnamentTexts{{
    {"* * *", "* * *"},
    {"\u2014\u2014\u2014", "\u2014\u2014\u2014"},
    {"", "Blank Line"},
    {"\u2767", "\u2767 Fleuron"},
    {"\u25C6", "\u25C6 Diamond"},
    {"\u2042", "\u2042 Asterism"},
    {"\u2726", "\u2726 Star"},
    {"\u273F", "\u273F Florette"},
    {"\u2756", "\u2756 Snowflake"},
    {"\u203B", "\u203B Reference"},
    {"\u273D", "\u273D Asterisk"},
    {"\u25C8", "\u25C8 Open Diamond"},
    {"", "Custom Image"},
}};

// Index 0 is none, which has no file. The others are file names, not the JSON names: darkParchment
// maps to dark_parchment.
constexpr std::array<const char*, 7> kTextureFiles{nullptr,        "parchment", "dark_parchment", "aged_paper",
                                                   "slate",        "metallic",  "linen"};

}  // namespace

QString sceneBreakMarker(SceneBreakOrnament ornament) {
  return QString::fromUtf8(kOrnamentTexts[static_cast<std::size_t>(ornament)].marker);
}

QString sceneBreakLabel(SceneBreakOrnament ornament) {
  return QString::fromUtf8(kOrnamentTexts[static_cast<std::size_t>(ornament)].label);
}

std::optional<QString> textureAssetPath(PageBackgroundTexture texture) {
  const char* file = kTextureFiles[static_cast<std::size_t>(texture)];
  if (!file) return std::nullopt;
  return QStringLiteral("assets/textures/%1.png").arg(QLatin1String(file));
}

QString textureResourcePath(PageBackgroundTexture texture) {
  const auto path = textureAssetPath(texture);
  return path ? ":/" + *path : QString();
}

void initPageTextures() {
  // The static's initialiser runs once, on the first call, also when several threads arrive
  // together; the comma expression gives it a value to hold.
  static const bool done = (tellwickInitPageTextureResources(), true);
  (void)done;
}

// Reads a colour as alpha, red, green and blue in one number. "#1A2B3C" has six digits, gets FF in
// front and yields 0xFF1A2B3C, fully opaque; eight digits are taken with their own alpha first.
// Other lengths, empty text included, give no colour.
std::optional<std::uint32_t> colorFromHex(const std::optional<QString>& hex) {
  if (!hex || hex->isEmpty()) return std::nullopt;
  QString digits = *hex;
  const qsizetype hash = digits.indexOf('#');
  // Drops one # wherever it first occurs; a second one makes the text unreadable.
  if (hash >= 0) digits.remove(hash, 1);
  if (digits.size() == 6) {
    digits.prepend(QLatin1String("FF"));
  } else if (digits.size() != 8) {
    return std::nullopt;
  }
  // toUInt() alone would be too lenient: in base 16 it also takes a 0x prefix, so the eight
  // characters of 0x12AB34 would pass.
  for (const QChar c : digits) {
    const char16_t u = c.unicode();
    const bool hexDigit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!hexDigit) return std::nullopt;
  }
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

Json DesignTheme::toJson() const {
  Json j = Json::object();
// The member's own name becomes the key, so renaming a member changes the stored format and older
// values are no longer found.
#define TELLWICK_WRITE_FIELD(f) j[#f] = themeValue(f);
  TELLWICK_THEME_FIELDS(TELLWICK_WRITE_FIELD)
#undef TELLWICK_WRITE_FIELD
  return j;
}

QString DesignTheme::toJsonString() const { return dumpJsonString(toJson()); }

Result<DesignTheme, DesignThemeError> DesignTheme::fromJson(const Json& json) {
  if (!json.is_object()) return fail(DesignThemeError{QString(), QStringLiteral("expected a JSON object")});
  DesignTheme t;
// The test for null comes first, so no themeRead overload sees one. A reported wrong kind returns
// at once with the key, and the theme read so far is dropped.
#define TELLWICK_READ_FIELD(f)                                                \
  if (const Json* v = jsonFind(json, #f); v && !v->is_null()) {               \
    if (auto error = themeRead(*v, #f, t.f)) return fail(std::move(*error));  \
  }
  TELLWICK_THEME_FIELDS(TELLWICK_READ_FIELD)
#undef TELLWICK_READ_FIELD
  return t;
}

Result<DesignTheme, DesignThemeError> DesignTheme::fromJsonString(const QString& text) {
  auto parsed = parseJson(text);
  // An empty key marks an error of the whole text, not of one field.
  if (!parsed) return fail(DesignThemeError{QString(), parsed.error().message});
  return fromJson(parsed.value());
}

DesignTheme DesignTheme::copyWith(const Changes& c) const {
  DesignTheme t = *this;
// An unset change keeps the old value. The eight fields missing from the editable list, tocDepth
// and dropCapFontFamily among them, carry over from this theme.
#define TELLWICK_COPY_FIELD(f) \
  if (c.f) t.f = *c.f;
  TELLWICK_THEME_EDITABLE_FIELDS(TELLWICK_COPY_FIELD)
#undef TELLWICK_COPY_FIELD
  return t;
}

// Covers all 54 fields, name and id included, in list order. The hash must not take in a field
// that equality ignores, or equal themes could land in different buckets.
std::size_t qHash(const DesignTheme& theme, std::size_t seed) {
#define TELLWICK_HASH_FIELD(f) themeHash(seed, theme.f);
  TELLWICK_THEME_FIELDS(TELLWICK_HASH_FIELD)
#undef TELLWICK_HASH_FIELD
  return seed;
}

#undef TELLWICK_THEME_FIELDS
#undef TELLWICK_THEME_EDITABLE_FIELDS

}  // namespace tellwick::workspace

/*
 * Works out what to draw for a binder item: an icon text and a colour. Both come from sources
 * tried in order, where one that does not apply gives way to the next. Stored icons are numbers
 * held as text, so a pair of functions translates between that text and the name or character to
 * draw. Nothing here keeps state: the results follow from the arguments and the constant tables.
 */
#include "features/binder/presentation/document_icons.h"

#include <QStringView>
#include <array>
#include <string_view>
#include <utility>

#include "core/theme/color_scheme.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/document_entity.h"
#include "platform/fonts/icon_code_points.h"

namespace tellwick {

using binder::DocumentEntity;
using binder::DocumentType;
using binder::FolderType;
using binder::SectionType;

namespace {

// Shades of the material-design palette: 300 for dark schemes and the shade a
// light scheme uses.
struct Swatch {
  QRgb dark;
  QRgb light;
};

constexpr Swatch kBlue700{0xFF64B5F6, 0xFF1976D2};
constexpr Swatch kAmber800{0xFFFFD54F, 0xFFFF8F00};
constexpr Swatch kGreen700{0xFF81C784, 0xFF388E3C};
constexpr Swatch kBlueGrey600{0xFF90A4AE, 0xFF546E7A};
constexpr Swatch kPurple700{0xFFBA68C8, 0xFF7B1FA2};
constexpr Swatch kTeal700{0xFF4DB6AC, 0xFF00796B};
constexpr Swatch kOrange800{0xFFFFB74D, 0xFFEF6C00};
constexpr Swatch kPink700{0xFFF06292, 0xFFC2185B};
constexpr Swatch kRed700{0xFFE57373, 0xFFD32F2F};
constexpr Swatch kYellow800{0xFFFFF176, 0xFFF9A825};
constexpr Swatch kIndigo700{0xFF7986CB, 0xFF303F9F};

// The size is written out and must change with the entries: one too few would leave an empty name
// with a zero swatch at the end. Indigo has no label; it serves only as a folder type's accent.
constexpr std::array<std::pair<std::string_view, Swatch>, 10> kLabels = {{
    {"blue", kBlue700},
    {"amber", kAmber800},
    {"green", kGreen700},
    {"slate", kBlueGrey600},
    {"purple", kPurple700},
    {"teal", kTeal700},
    {"orange", kOrange800},
    {"rose", kPink700},
    {"red", kRed700},
    {"yellow", kYellow800},
}};

QColor shadeFor(const Swatch& swatch, const ColorScheme& scheme) {
  return QColor::fromRgba(scheme.brightness == Brightness::dark ? swatch.dark : swatch.light);
}

QColor muted(const ColorScheme& scheme) {
  QColor color = scheme.onSurface;
  color.setAlphaF(0.4f);
  return color;
}

Swatch accentOf(FolderType type) {
  switch (type) {
    case FolderType::manuscript:
      return kBlue700;
    case FolderType::characters:
      return kAmber800;
    case FolderType::locations:
      return kGreen700;
    case FolderType::notes:
      return kBlueGrey600;
    case FolderType::research:
      return kPurple700;
    case FolderType::lore:
      return kTeal700;
    case FolderType::items:
      return kOrange800;
    case FolderType::sessions:
      return kPink700;
    case FolderType::organizations:
      return kIndigo700;
  }
  // Reached only by a value that no case names; it takes the manuscript's blue.
  return kBlue700;
}

// Chapters, scenes and beats (and no section type) have no icon of their own.
std::optional<QString> sectionIcon(std::optional<SectionType> section) {
  if (!section) return std::nullopt;
  if (binder::isFrontMatter(*section)) return QStringLiteral("first_page");
  if (binder::isBackMatter(*section)) return QStringLiteral("last_page");
  switch (*section) {
    case SectionType::part:
    case SectionType::prologue:
    case SectionType::epilogue:
    case SectionType::interlude:
    case SectionType::asIs:
      return QStringLiteral("bookmark_border");
    default:
      return std::nullopt;
  }
}

}  // namespace

// For example " 0x2B " is trimmed, loses its prefix, and "2B" is read in base 16 as 43, which
// iconTextForCodePoint turns into the text to draw.
std::optional<QString> iconDataFromString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const QString number = QString::fromStdString(*text).trimmed();
  bool negative = false;
  QStringView digits(number);
  // The sign comes off first because the prefix follows it: in "-0x10" the "0x" is found only once
  // the minus is gone.
  if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
    negative = digits.startsWith(u'-');
    digits = digits.mid(1);
  }
  int base = 10;
  if (digits.startsWith(u"0x") || digits.startsWith(u"0X")) {
    base = 16;
    digits = digits.mid(2);
  }
  // toLongLong would also take a second sign or blanks after the prefix.
  if (digits.isEmpty() || digits.front() == u'-' || digits.front() == u'+' || digits.front().isSpace()) {
    return std::nullopt;
  }
  bool ok = false;
  const qlonglong value = digits.toLongLong(&ok, base);
  // 0x10FFFF is the highest Unicode code point. The limit is checked while the value is still 64
  // bits wide, so the cast below cannot cut a larger number down to a valid one.
  if (!ok || value > 0x10FFFF) return std::nullopt;
  const QString drawn = fonts::iconTextForCodePoint(static_cast<int>(negative ? -value : value));
  if (drawn.isEmpty()) return std::nullopt;
  return drawn;
}

// Names are looked up first. What is left is counted in whole code points, not UTF-16 units, so a
// character made of a surrogate pair still counts as one. An "A" that is no icon name gives "65".
std::string iconDataToString(const QString& icon) {
  if (const auto known = fonts::codePointForIconName(icon)) return std::to_string(*known);
  const QList<uint> ucs4 = icon.toUcs4();
  if (ucs4.size() == 1) return std::to_string(ucs4.front());
  return {};
}

std::span<const char* const> selectableFolderIcons() {
  // Static, because the returned span only points at the array: a plain local would be gone by the
  // time the caller reads it.
  static constexpr std::array<const char*, 25> kSelectableFolderIcons = {
      "folder",       "auto_stories", "people",     "map",           "sticky_note_2",     "science",
      "menu_book",    "inventory_2",  "event_note", "castle",        "pets",              "anchor",
      "star",         "favorite",     "lightbulb",  "brush",         "music_note",        "camera_alt",
      "flight",       "extension",    "emoji_objects", "workspace_premium", "psychology", "public",
      "local_library"};
  return kSelectableFolderIcons;
}

QString getDocumentIcon(const DocumentEntity& item, bool isExpanded) {
  // A stored text that cannot be read as an icon counts as no choice, and the search goes on. The
  // section type is asked before the folder type, for folders too.
  if (std::optional<QString> chosen = iconDataFromString(item.icon)) return *chosen;
  if (std::optional<QString> section = sectionIcon(documentSectionType(item))) return *section;
  if (item.isFolder) {
    if (item.folderType) return QString::fromLatin1(binder::folderTypeDefaultIcon(*item.folderType));
    return isExpanded ? QStringLiteral("folder_open") : QStringLiteral("folder");
  }
  return QString::fromLatin1(binder::documentTypeIcon(item.documentType));
}

QColor getDocumentIconColor(const DocumentEntity& item, const ColorScheme& raw) {
  if (item.isFolder) return getFolderIconColor(item, raw);
  const ColorScheme scheme = raw.resolved();  // a scheme without tertiary falls back to secondary
  // Tested before the beat, so a beat left out of compile is muted as well.
  if (!item.includeInCompile) return muted(scheme);
  if (item.documentType == DocumentType::beat) return scheme.tertiary;
  return scheme.primary;
}

QColor getFolderIconColor(const DocumentEntity& folder, const ColorScheme& scheme) {
  // An unknown label counts as none: a characters folder labelled "Teal" stays amber, while "teal"
  // makes it teal.
  if (std::optional<QColor> labelled = colorFromLabel(folder.colorLabel, scheme)) return *labelled;
  if (!folder.folderType) return muted(scheme);
  return folderTypeDefaultAccentColor(*folder.folderType, scheme);
}

std::optional<QColor> colorFromLabel(const std::optional<std::string>& label, const ColorScheme& scheme) {
  if (!label) return std::nullopt;
  for (const auto& [name, swatch] : kLabels) {
    if (name == *label) return shadeFor(swatch, scheme);
  }
  return std::nullopt;
}

QColor folderTypeDefaultAccentColor(FolderType type, const ColorScheme& scheme) {
  return shadeFor(accentOf(type), scheme);
}

}  // namespace tellwick

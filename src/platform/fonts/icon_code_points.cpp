/*
 * Translates between the icon numbers kept in stored data and icon names, searching one fixed
 * table in both directions. For drawing, a number found in the table becomes its name, and another
 * valid number becomes the character with that code.
 */
#include "platform/fonts/icon_code_points.h"

#include <QChar>
#include <algorithm>
#include <array>

namespace tellwick::fonts {

namespace {

// Add an icon by appending its stored number and its name. The first six
// carry the numbers older data stores for them.
constexpr std::array kStoredIcons{
    StoredIcon{57791, "description"},
    StoredIcon{58020, "folder_open"},
    StoredIcon{58381, "movie"},
    StoredIcon{58441, "note"},
    StoredIcon{58513, "person"},
    StoredIcon{58569, "place"},
    // The rest under the icon font's own code points (its codepoints list):
    // folder icons, then the other icons binder items are drawn with.
    StoredIcon{0xE2C7, "folder"},
    StoredIcon{0xE666, "auto_stories"},
    StoredIcon{0xE7FB, "people"},
    StoredIcon{0xE55B, "map"},
    StoredIcon{0xF1FC, "sticky_note_2"},
    StoredIcon{0xEA4B, "science"},
    StoredIcon{0xEA19, "menu_book"},
    StoredIcon{0xE1A1, "inventory_2"},
    StoredIcon{0xE616, "event_note"},
    StoredIcon{0xEAB1, "castle"},
    StoredIcon{0xE91D, "pets"},
    StoredIcon{0xF1CD, "anchor"},
    StoredIcon{0xE838, "star"},
    StoredIcon{0xE87D, "favorite"},
    StoredIcon{0xE0F0, "lightbulb"},
    StoredIcon{0xE3AE, "brush"},
    StoredIcon{0xE405, "music_note"},
    StoredIcon{0xE3B0, "camera_alt"},
    StoredIcon{0xE539, "flight"},
    StoredIcon{0xE87B, "extension"},
    StoredIcon{0xEA24, "emoji_objects"},
    StoredIcon{0xE7AF, "workspace_premium"},
    StoredIcon{0xEA4A, "psychology"},
    StoredIcon{0xE80B, "public"},
    StoredIcon{0xE54B, "local_library"},
    StoredIcon{0xE84F, "account_balance"},
    StoredIcon{0xE153, "flag"},
    StoredIcon{0xE5DC, "first_page"},
    StoredIcon{0xE5DD, "last_page"},
    StoredIcon{0xE867, "bookmark_border"},
};

// The first match wins, so a number entered twice would only ever give its earlier name. The
// pointer leads into the constant table and stays good for the whole run.
const StoredIcon* findByCodePoint(int codePoint) {
  const auto it = std::find_if(kStoredIcons.begin(), kStoredIcons.end(),
                               [&](const StoredIcon& icon) { return icon.codePoint == codePoint; });
  return it == kStoredIcons.end() ? nullptr : &*it;
}

}  // namespace

std::span<const StoredIcon> storedIcons() { return kStoredIcons; }

// 58020 gives "folder_open"; a number not in the table gives a null string, with no fallback to a
// character as in iconTextForCodePoint.
QString iconNameForCodePoint(int storedCodePoint) {
  const StoredIcon* icon = findByCodePoint(storedCodePoint);
  return icon ? QString::fromLatin1(icon->name) : QString();
}

// The match is exact and case-sensitive: "folder" gives 0xE2C7, "Folder" gives nothing.
std::optional<int> codePointForIconName(QStringView name) {
  for (const StoredIcon& icon : kStoredIcons) {
    if (name == QLatin1StringView(icon.name)) return icon.codePoint;
  }
  return std::nullopt;
}

QString iconTextForCodePoint(int storedCodePoint) {
  if (const StoredIcon* icon = findByCodePoint(storedCodePoint)) return QString::fromLatin1(icon->name);
  // Zero, negative numbers and those past the last Unicode code point give an empty text.
  if (storedCodePoint <= 0 || storedCodePoint > 0x10FFFF) return {};
  const auto ucs4 = static_cast<char32_t>(storedCodePoint);
  // Surrogates are halves of a UTF-16 pair, not characters, so 0xD800 gives an empty text too.
  if (QChar::isSurrogate(ucs4)) return {};
  // Above 0xFFFF the result is one character but two QChars, so callers can't count on a length of
  // 1.
  return QString::fromUcs4(&ucs4, 1);
}

}  // namespace tellwick::fonts

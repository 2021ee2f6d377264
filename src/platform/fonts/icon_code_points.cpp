#include "platform/fonts/icon_code_points.h"

#include <QChar>
#include <algorithm>
#include <array>

namespace tellwick::fonts {

namespace {

// Add an icon by appending its stored number and its name.
constexpr std::array kStoredIcons{
    StoredIcon{57791, "description"},
    StoredIcon{58020, "folder_open"},
    StoredIcon{58381, "movie"},
    StoredIcon{58441, "note"},
    StoredIcon{58513, "person"},
    StoredIcon{58569, "place"},
};

const StoredIcon* findByCodePoint(int codePoint) {
  const auto it = std::find_if(kStoredIcons.begin(), kStoredIcons.end(),
                               [&](const StoredIcon& icon) { return icon.codePoint == codePoint; });
  return it == kStoredIcons.end() ? nullptr : &*it;
}

}  // namespace

std::span<const StoredIcon> storedIcons() { return kStoredIcons; }

QString iconNameForCodePoint(int storedCodePoint) {
  const StoredIcon* icon = findByCodePoint(storedCodePoint);
  return icon ? QString::fromLatin1(icon->name) : QString();
}

std::optional<int> codePointForIconName(QStringView name) {
  for (const StoredIcon& icon : kStoredIcons) {
    if (name == QLatin1StringView(icon.name)) return icon.codePoint;
  }
  return std::nullopt;
}

QString iconTextForCodePoint(int storedCodePoint) {
  if (const StoredIcon* icon = findByCodePoint(storedCodePoint)) return QString::fromLatin1(icon->name);
  if (storedCodePoint <= 0 || storedCodePoint > 0x10FFFF) return {};
  const auto ucs4 = static_cast<char32_t>(storedCodePoint);
  if (QChar::isSurrogate(ucs4)) return {};
  return QString::fromUcs4(&ucs4, 1);
}

}  // namespace tellwick::fonts

#pragma once

// Icons stored as numbers. Some numbers in stored data follow an icon
// numbering of their own, not the icon fonts' code points (57791 is
// `description`, which the font has at 0xE873); the others are the font's own
// code points. Every stored number goes through this one table to an icon
// name, and the icon is drawn by name.

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace tellwick::fonts {

struct StoredIcon {
  int codePoint;     // as stored in data
  const char* name;  // the icon's ligature name in the icon fonts
};

// Every stored number the application knows, one entry per icon.
std::span<const StoredIcon> storedIcons();

// The icon name for a stored number; empty when the number is not known.
QString iconNameForCodePoint(int storedCodePoint);

// The stored number for an icon name; none when the icon has no number.
std::optional<int> codePointForIconName(QStringView name);

// What to draw with the icon font for a stored number: the icon's name when
// the number is known, else the character with that code point, else (not a
// valid code point) nothing.
QString iconTextForCodePoint(int storedCodePoint);

}  // namespace tellwick::fonts

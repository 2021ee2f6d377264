#pragma once

// The icon of every binder item and its colour. Icons are texts to draw with
// the icon font (fonts::paintIcon): a ligature name such as "description",
// or, for a stored number the application does not know, the one character
// with that code point.

#include <QColor>
#include <QString>
#include <optional>
#include <span>
#include <string>

#include "features/documents/domain/folder_type.h"

namespace tellwick {

struct ColorScheme;

namespace binder {
struct DocumentEntity;
}

// A stored icon text read as a number (surrounding blanks, a sign and a "0x"
// form allowed): the known icon with that number, else its character. None
// for no text, a text that is no number, or a number no character has.
std::optional<QString> iconDataFromString(const std::optional<std::string>& text);
// The stored text of an icon as iconDataFromString gives it: the decimal
// number of a known icon name, or of a single drawn character. Empty for
// anything else.
std::string iconDataToString(const QString& icon);

// The 25 icons a folder can be given, in the order the icon grid shows them.
std::span<const char* const> selectableFolderIcons();

// The chosen icon, else the section type's icon, else the folder type's or
// the document type's. A plain folder shows folder_open while expanded.
QString getDocumentIcon(const binder::DocumentEntity& item, bool isExpanded = false);

// Folders take getFolderIconColor; documents left out of compile are muted;
// beats take the tertiary colour, other documents the primary.
QColor getDocumentIconColor(const binder::DocumentEntity& item, const ColorScheme& scheme);
// The colour label's colour, else the folder type's accent, else muted.
QColor getFolderIconColor(const binder::DocumentEntity& folder, const ColorScheme& scheme);

// The colour a label names ("blue", "amber", "green", "slate", "purple",
// "teal", "orange", "rose", "red", "yellow", compared exactly): shade 300 of
// its swatch under a dark scheme, a darker shade under a light one.
std::optional<QColor> colorFromLabel(const std::optional<std::string>& label, const ColorScheme& scheme);
// The folder type's accent colour, by the same rule.
QColor folderTypeDefaultAccentColor(binder::FolderType type, const ColorScheme& scheme);

}  // namespace tellwick

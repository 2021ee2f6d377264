#pragma once

// The text rules every XML-writing export shares (Final Draft, DOCX, EPUB):
// one escaping for character data and attribute values, one style-id form.

#include <QString>
#include <QStringView>
#include <optional>

#include "platform/json/json_fwd.h"

namespace tellwick::exporting {

// Why a writer could not produce its file, in the user's words; the export
// run shows it as a failed export and saves nothing.
struct ExportWriteError {
  QString message;
};

// "&", "<", ">", double quote and apostrophe become their five entities.
// Characters XML 1.0 does not allow (C0 controls other than tab, line feed
// and carriage return, U+FFFE, U+FFFF, unpaired surrogates) are dropped: one
// vertical tab pasted from a word processor would make the whole part
// unreadable. Everything else passes unchanged.
QString escapeXml(QStringView text);
// Appends escapeXml(text) without a temporary.
void appendEscapedXml(QString& out, QStringView text);

// A named style's id as a style id or class name: every "-" removed.
QString sanitizeNamedStyleId(QStringView id);

// A stat block's field key as every writer prints it: the game's terms in
// capitals ("AC", "HP", "CR"), other keys in words ("Armor Class").
QString statBlockFieldLabel(const QString& key);

// A block metadata value as text: texts unchanged, whole numbers as
// integers, anything else in its JSON form; absent for null.
std::optional<QString> metadataValueText(const Json& value);

}  // namespace tellwick::exporting

#pragma once

// One reading of JSON values as texts and numbers, shared by the stored
// documents and the compendium, so a block and its entry show 15.0 and 3 the
// same way and no reader converts an out-of-range number undefinedly.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "platform/json/json_fwd.h"

namespace tellwick {

// A number's decimal text as held: 3 is "3", 15.0 is "15.0", 12.5 is "12.5",
// 1e21 is "1e+21"; a value that is no number gives the empty text.
QString jsonNumberText(const Json& value);

// The text form of a value: `nullText` for null; a text as it is; "true" or
// "false"; a number by jsonNumberText; a list as "[a, b]" and an object as
// "{k: v}" of their members' text forms.
QString jsonTextForm(const Json& value, const QString& nullText = {});
// As above, with an absent value (nullptr) read as null.
QString jsonTextForm(const Json* value, const QString& nullText = {});

// A value as compact JSON where a list or object must stay readable as JSON,
// and as jsonTextForm otherwise.
QString jsonFieldText(const Json& value, const QString& nullText = {});

// The integer of a value: an integer itself; another number's whole part
// (toward zero); a text read by readLenientIntText. None for anything else,
// for numbers outside the 64-bit range, NaN and infinities.
std::optional<std::int64_t> jsonAsInt(const Json* value);

// An optional sign and decimal digits only (no blanks, no "0x"), within the
// 64-bit range.
std::optional<std::int64_t> readIntText(QStringView text);
// Also white space around and hexadecimal digits after "0x".
std::optional<std::int64_t> readLenientIntText(QStringView text);
// A decimal in the C locale ("1.5", "-2e3"); "1,5", blanks, "inf", "nan" and
// numbers too large for a double are refused.
std::optional<double> readDecimalText(QStringView text);

}  // namespace tellwick

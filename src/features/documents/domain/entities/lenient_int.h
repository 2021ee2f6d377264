#pragma once

#include <QString>
#include <optional>

namespace tellwick::editor {

// An integer written as text: an optional sign, then decimal digits or
// hexadecimal digits after "0x", white space around allowed. None when the
// text is anything else or leaves the 64-bit range.
std::optional<qint64> parseLenientInt(const QString& text);

}  // namespace tellwick::editor

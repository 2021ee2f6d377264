#pragma once

// The form of the library's key that SQLCipher takes without stretching it.

#include <QString>
#include <string>
#include <string_view>

namespace tellwick::sync {

// x'<64 hex digits>': a 256-bit key used as it is.
bool isRawLibraryKey(std::string_view key);
// The raw key of a stored key: itself when raw, else the SHA-256 of the text.
std::string rawLibraryKeyFor(std::string_view storedKey);
// Where a move to the raw key writes its copy before the copy replaces the file.
QString rawKeyMoveTempPath(const QString& path);

}  // namespace tellwick::sync

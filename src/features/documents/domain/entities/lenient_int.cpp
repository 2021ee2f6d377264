/*
 * Hands the text to the JSON layer's lenient integer reader and returns its answer unchanged.
 */
#include "features/documents/domain/entities/lenient_int.h"

#include "platform/json/json_values.h"

namespace tellwick::editor {

std::optional<qint64> parseLenientInt(const QString& text) { return readLenientIntText(text); }

}  // namespace tellwick::editor

#pragma once

// How far an item's writing has come, stored in its status column. The last
// value is stored as "final", not under its name.

#include <string>
#include <string_view>

namespace tellwick::binder {

enum class DocumentStatus { draft, revised, finalVersion };

// "draft", "revised" or "final": what writers of the column pass.
std::string documentStatusStoredName(DocumentStatus status);
// "revised" and "final" exactly; any other text (a custom status id, "") is draft.
DocumentStatus documentStatusFromString(std::string_view text);

// The text form over the value's name: "DocumentStatus.finalVersion".
std::string toString(DocumentStatus status);

}  // namespace tellwick::binder

#pragma once

// Word and character counts of a document's stored content, taken over its
// text: for document JSON the texts of its nodes, for any other content the
// content itself. Counting the raw JSON would count keys and braces.

#include <cstdint>
#include <string_view>

namespace tellwick::binder {

struct DocumentTextCounts {
  std::int64_t words = 0;
  std::int64_t characters = 0;  // UTF-16 units, as the editor counts them
};

DocumentTextCounts countDocumentText(std::string_view content);

}  // namespace tellwick::binder

#pragma once

// The backend keeps a document's content in two columns that must always
// carry the same text: whichever the local change holds is written to both.

#include <optional>

#include "platform/json/json.h"

namespace tellwick::sync {

class DocumentSyncPayloadAdapter {
 public:
  // A copy of `values` with "content" and "content_markdown" set to one text
  // ("content" first, else "content_markdown"; objects and lists as JSON), and
  // "content_version" 0 when only "content_markdown" came. None stays none.
  static std::optional<Json> prepareForWrite(const std::optional<Json>& values);
};

}  // namespace tellwick::sync

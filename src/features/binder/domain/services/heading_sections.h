#pragma once

// A heading section: a heading paragraph and the nodes after it up to the
// next heading of the same or a higher rank. The editor screen moves whole
// sections when a heading row is dropped on another in the binder.

#include <QString>
#include <optional>

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {
class MutableDocument;
}

namespace tellwick::binder {

struct SectionRange {
  int headingIndex = 0;
  int endIndex = 0;  // inclusive
  int level = 0;     // 0 for a second-level or scene heading, 1 for a third-level one

  friend bool operator==(const SectionRange&, const SectionRange&) = default;
};

// The `occurrence`-th heading (from 0) whose trimmed text is `headingText`:
// scene headings in a screenplay, second- and third-level headings in prose.
// An empty heading reads as "Untitled", an empty scene heading as "Untitled
// Scene", as the binder's heading rows name them.
std::optional<SectionRange> findSectionByHeadingText(const editor::MutableDocument& document,
                                                     const QString& headingText, bool isScreenplay, int occurrence);

// A copy of the node under a new version-4 id, every field and the metadata
// kept; a kind that offers no copy comes back as it is.
editor::NodePtr cloneDocumentNode(const editor::NodePtr& node);

}  // namespace tellwick::binder

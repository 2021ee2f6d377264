#pragma once

// What a share link shows: resolves a token against the local database only
// and reads the text of its document, or the readable text of its project.
// A refused link says why (revoked before expired); any failure counts as
// an invalid link.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/collaboration/domain/share_link_entity.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::collaboration {

class ShareRepository;

enum class SharedViewError { invalid, expired, revoked, notFound };

// A heading of the shown text: its line (the text's lines as split at each
// line feed, from 0) and its level, 1 to 3.
struct SharedHeading {
  int line = 0;
  int level = 1;
  bool operator==(const SharedHeading&) const = default;
};

// Text to show and which of its lines are headings.
struct SharedContent {
  std::string text;
  std::vector<SharedHeading> headings;
  bool operator==(const SharedContent&) const = default;
};

struct SharedView {
  std::optional<SharedViewError> error;  // none: loaded
  std::optional<ShareLinkEntity> link;
  std::string documentTitle;  // document links only
  std::string content;
  std::vector<SharedHeading> headings;  // lines of `content`
  std::string projectName;
  std::optional<std::string> commentDocumentId;  // the document comments attach to
};

inline constexpr char kNoPublishedContent[] = "This project has no published content yet.";
inline constexpr char kSharedDocumentFallbackName[] = "Shared Document";

// Stored content as text: each top-level node's text a paragraph, paragraphs
// apart by a blank line, a heading node's line listed with its level (set as
// a heading in the body's spacing, its words as written); plain text, JSON of
// another shape and unreadable content as they are stored, without headings.
SharedContent renderSharedContent(std::string_view stored);

SharedView loadSharedView(ShareRepository& shares, database::AppDatabase& db, const std::string& token);

}  // namespace tellwick::collaboration

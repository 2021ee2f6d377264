#pragma once

// What a share link shows: resolves a token against the local database only
// and reads the text of its document, or the readable text of its project.
// A refused link says why (revoked before expired); any failure counts as
// an invalid link.

#include <optional>
#include <string>
#include <string_view>

#include "features/collaboration/domain/share_link_entity.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::collaboration {

class ShareRepository;

enum class SharedViewError { invalid, expired, revoked, notFound };

struct SharedView {
  std::optional<SharedViewError> error;  // none: loaded
  std::optional<ShareLinkEntity> link;
  std::string documentTitle;  // document links only
  std::string content;
  std::string projectName;
  std::optional<std::string> commentDocumentId;  // the document comments attach to
};

inline constexpr char kNoPublishedContent[] = "This project has no published content yet.";
inline constexpr char kSharedDocumentFallbackName[] = "Shared Document";

// Stored content as plain text: each top-level node's text a paragraph,
// paragraphs apart by a blank line, headings in upper case after an empty
// line; plain text, JSON of another shape and unreadable content as they
// are stored.
std::string renderSharedContent(std::string_view stored);

SharedView loadSharedView(ShareRepository& shares, database::AppDatabase& db, const std::string& token);

}  // namespace tellwick::collaboration

#pragma once

// Finds the passage a model quotes inside a stored document, so that its
// comment is anchored there. Only document JSON anchors; the first top-level
// text node holding the passage (in any letter case) wins.

#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ai {

struct AnchorResult {
  std::string nodeId;
  // Positions in the node's text as the editor counts them (UTF-16 units,
  // an inline placeholder one), the end exclusive and never past the text.
  int startOffset = 0;
  int endOffset = 0;
  friend bool operator==(const AnchorResult&, const AnchorResult&) = default;
};

class AiAnchorResolver {
 public:
  explicit AiAnchorResolver(database::AppDatabase& db) : db_(&db) {}

  // None for an anchor that is empty or only blanks, a missing or empty
  // document, content that is not document JSON, or a passage no node holds.
  [[nodiscard]] Result<std::optional<AnchorResult>, database::DatabaseError> resolve(const std::string& documentId,
                                                                                     const std::string& anchorText) const;

  // The same over stored content.
  static std::optional<AnchorResult> resolveIn(const std::string& content, const std::string& anchorText);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::ai

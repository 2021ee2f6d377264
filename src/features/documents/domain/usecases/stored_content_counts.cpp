/*
 * Reuses the caller's plain text for counting when there is one, and extracts it from the stored
 * content only when there is none.
 */
#include "features/documents/domain/usecases/stored_content_counts.h"

#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editing {

ContentCounts calculateContentCounts(const std::string& content, const std::optional<QString>& plainText) {
  if (content.empty()) return {};
  if (plainText) return countPlainText(*plainText);
  return countPlainText(editor::DocumentSerializer::extractPlainText(content));
}

}  // namespace tellwick::editing

#include "features/ai/data/services/ai_anchor_resolver.h"

#include <QString>

#include "core/database/operations/document_operations.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::ai {

Result<std::optional<AnchorResult>, database::DatabaseError> AiAnchorResolver::resolve(
    const std::string& documentId, const std::string& anchorText) const {
  if (anchorText.empty()) return std::optional<AnchorResult>();
  auto row = database::DocumentOperations(*db_).getDocumentById(documentId);
  if (!row) return fail(row.error());
  if (!row.value()) return std::optional<AnchorResult>();
  return resolveIn(row.value()->content, anchorText);
}

std::optional<AnchorResult> AiAnchorResolver::resolveIn(const std::string& content, const std::string& anchorText) {
  const QString anchor = QString::fromStdString(anchorText);
  if (anchor.trimmed().isEmpty() || content.empty()) return std::nullopt;
  // Older plain text has no nodes to anchor to.
  if (!editor::DocumentSerializer::isJsonFormat(content)) return std::nullopt;
  auto document = editor::DocumentSerializer::fromJsonFlexible(std::string_view(content));
  if (!document) return std::nullopt;
  for (const editor::NodePtr& node : document.value()->nodes()) {
    const auto* text = dynamic_cast<const editor::TextNode*>(node.get());
    if (!text || text->id().isEmpty()) continue;
    const QString& own = text->text().textWithPlaceholders();
    // Compared in place, character by character: a lower-cased copy can be
    // longer than the text ("İ" becomes two units), so its offsets could not
    // be trusted.
    const qsizetype found = own.indexOf(anchor, 0, Qt::CaseInsensitive);
    if (found < 0) continue;
    const qsizetype end = std::min<qsizetype>(found + anchor.size(), own.size());
    return AnchorResult{text->id().toStdString(), static_cast<int>(found), static_cast<int>(end)};
  }
  return std::nullopt;
}

}  // namespace tellwick::ai

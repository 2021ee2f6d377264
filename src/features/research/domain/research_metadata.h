#pragma once

// The one reader of a research document's metadata column. The column is
// synced, so it is outside input: a stored file path is taken only when it
// names a file directly in the document's own project's research folder.

#include <QByteArray>
#include <QString>

#include <optional>

#include "platform/result/result.h"

namespace tellwick::research {

// Texts longer than this are refused unread.
inline constexpr int kMaxResearchMetadataBytes = 64 * 1024;

enum class ResearchMetadataError { tooLarge, notAnObject, wrongKind, pathOutsideFolder };
QString researchMetadataErrorText(ResearchMetadataError error);

struct ResearchMetadata {
  std::optional<QString> mediaType;
  // "projects/<projectId>/research/<file name>", with "/" separators.
  std::optional<QString> localFilePath;
  std::optional<QString> sourceUrl;

  static Result<ResearchMetadata, ResearchMetadataError> read(const QString& text, const QString& projectId);
};

// A stored path read as "projects/<projectId>/research/<file name>" ("/" and "\" both separate);
// none for anything else (absolute, a drive or a share, "..", another project, a deeper folder).
std::optional<QString> researchRelativePath(const QString& stored, const QString& projectId);

// The texts the research viewer shows.
inline const QString kResearchItemNotFound = QStringLiteral("Research item not found");
inline const QString kResearchMissingMedia = QStringLiteral("Invalid research item: missing media metadata");
QString researchLoadFailedText(const QString& error);

}  // namespace tellwick::research

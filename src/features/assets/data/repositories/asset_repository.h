#pragma once

// A project's images: copies under <documents>/assets/<projectId>/ named by
// the asset id and the source's extension, with a row in project_assets.
// The content check compares the file's first bytes with the type its
// extension claims; content that is not recognised passes.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/assets/domain/project_asset.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::assets {

enum class AssetErrorKind {
  invalidProjectId,      // not a UUID text
  unsafePath,            // the copy would land outside the assets folder
  unsupportedExtension,  // not 1 to 10 letters or digits
  fileSystem,            // folder, copy, size or read failed
  contentMismatch,       // the bytes say another type than the extension
  database,
};

struct AssetError {
  AssetErrorKind kind = AssetErrorKind::fileSystem;
  std::string message;  // the fixed text for contentMismatch, details otherwise
  std::optional<database::DatabaseError> databaseError;
};

inline constexpr const char* kContentMismatchMessage =
    "File content does not match its extension. The file may be corrupted or mislabelled.";

class AssetRepository {
 public:
  explicit AssetRepository(database::AppDatabase& db) : db_(&db) {}

  // Copies, checks, records. A refused file leaves no copy; a failed insert
  // leaves the copy in place.
  Result<ProjectAsset, AssetError> importImage(const std::string& projectId, const QString& sourcePath,
                                               const std::string& assetType = kImageAssetType);
  // The project's "image" assets, newest first.
  Result<std::vector<ProjectAsset>, AssetError> getAssets(const std::string& projectId);
  // The copy's path when the row exists and the file is still there.
  Result<std::optional<QString>, AssetError> getAssetFile(const std::string& assetId);

  // <documents>/assets/<projectId>, refused for ids that are no UUID text.
  static Result<QString, AssetError> assetFolderFor(const std::string& projectId);

  static bool validateFileContent(const QByteArray& headerBytes, std::string_view mimeType);
  // "image/jpeg", "image/png", "image/gif", "application/pdf", "image/webp" or none.
  static std::optional<std::string> mimeFromMagicBytes(const QByteArray& bytes);
  // The first 12 bytes (fewer for a shorter file).
  static Result<QByteArray, AssetError> readHeaderBytes(const QString& path);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::assets

/*
 * Copies images into a folder per project under the documents directory and records each copy in
 * the project assets table. An import checks the name and project id, copies the file, compares
 * its leading bytes with the type its extension implies, and inserts the row last; a failure after
 * the copy removes it again. Reading goes the other way, from row to path, and the path must pass
 * the same isInside test as at import. Failures come back as AssetError values.
 */
#include "features/assets/data/repositories/asset_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUuid>

#include "core/database/app_database.h"
#include "core/database/tables/project_assets_table.h"
#include "platform/paths/app_paths.h"
#include "platform/time/date_time.h"

namespace tellwick::assets {

namespace {

constexpr const char* kOctetStream = "application/octet-stream";
// The longest check in mimeFromMagicBytes reads four bytes from offset 8, so it needs 12.
constexpr qint64 kHeaderLength = 12;

AssetError error(AssetErrorKind kind, std::string message) { return AssetError{kind, std::move(message), std::nullopt}; }

AssetError assetDatabaseFailure(const database::DatabaseError& e) {
  return AssetError{AssetErrorKind::database, e.message(), e};
}

// Cleaning strips a trailing slash and dot segments; isInside depends on that, because it appends
// its own slash to the root.
QString assetsRoot() { return QDir::cleanPath(QDir(documentsDir()).filePath(QStringLiteral("assets"))); }

// Strictly below `root`, after cleaning; links on disk are not followed.
bool isInside(const QString& root, const QString& path) {
  // A relative path is resolved against the root and an absolute one stays as it is. Cleaning
  // comes before the comparison so that "/d/assets/../x" is compared as "/d/x" and refused.
  const QString cleaned = QDir::cleanPath(QDir(root).absoluteFilePath(path));
  // The slash keeps a sibling such as "/d/assets2" from matching "/d/assets".
  return cleaned.startsWith(root + QLatin1Char('/')) && cleaned.size() > root.size() + 1;
}

// The extension with its dot ("" when the name has none); none when it is
// not 1 to 10 letters or digits.
std::optional<QString> extensionOf(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A name whose only dot comes first, such as ".png", counts as having no extension. "a.tar.gz"
  // gives ".gz", and "photo." is refused because nothing follows the dot.
  if (dot <= 0) return QString();
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
  const QString ext = fileName.mid(dot + 1);
  if (!allowed.match(ext).hasMatch()) return std::nullopt;
  return QLatin1Char('.') + ext;
}

bool startsWith(const QByteArray& bytes, qsizetype offset, std::initializer_list<unsigned char> expected) {
  if (bytes.size() < offset + static_cast<qsizetype>(expected.size())) return false;
  qsizetype i = offset;
  for (unsigned char b : expected) {
    // Plain char may be signed, in which case 0xFF would read as -1 and never match without the
    // cast.
    if (static_cast<unsigned char>(bytes[i++]) != b) return false;
  }
  return true;
}

ProjectAsset toAsset(const database::ProjectAssetRow& row) {
  return ProjectAsset{row.id, row.projectId, row.fileName, row.localPath, row.assetType};
}

}  // namespace

Result<QString, AssetError> AssetRepository::assetFolderFor(const std::string& projectId) {
  // The id becomes a folder name, so it is checked before a path is built from it.
  if (!isUuidText(QString::fromStdString(projectId))) return fail(error(AssetErrorKind::invalidProjectId, "not a project id: " + projectId));
  const QString root = assetsRoot();
  const QString folder = QDir::cleanPath(QDir(root).filePath(QString::fromStdString(projectId)));
  if (!isInside(root, folder)) return fail(error(AssetErrorKind::unsafePath, "outside the assets folder"));
  return folder;
}

Result<ProjectAsset, AssetError> AssetRepository::importImage(const std::string& projectId, const QString& sourcePath,
                                                              const std::string& assetType) {
  // The copy is named after this fresh id, so importing one picture twice gives two files. The
  // original name survives only in the row.
  const std::string assetId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  const QFileInfo source(sourcePath);
  const auto extension = extensionOf(source.fileName());
  if (!extension) return fail(error(AssetErrorKind::unsupportedExtension, "unsupported extension"));

  auto folder = assetFolderFor(projectId);
  if (!folder) return fail(folder.error());
  if (!QDir().mkpath(folder.value())) {
    return fail(error(AssetErrorKind::fileSystem, "cannot create " + folder.value().toStdString()));
  }
  const QString target = QDir::cleanPath(QDir(folder.value()).filePath(QString::fromStdString(assetId) + *extension));
  if (!isInside(folder.value(), target)) return fail(error(AssetErrorKind::unsafePath, "outside the asset folder"));

  QFile in(sourcePath);
  // QFile's copy does not overwrite: an existing target makes it fail. The guard is set up only
  // after this, so a failed copy never removes a file that was already there.
  if (!in.copy(target)) {
    return fail(error(AssetErrorKind::fileSystem, "cannot copy " + sourcePath.toStdString() + ": " +
                                                      in.errorString().toStdString()));
  }
  // Every way out that does not record the asset takes the copy away again.
  struct AssetCopyGuard {
    // Refers to target, which is declared earlier and so still exists when the guard is destroyed.
    const QString& path;
    bool kept = false;
    ~AssetCopyGuard() {
      if (!kept) QFile::remove(path);
    }
  } copyGuard{target};

  const qint64 size = source.size();
  const DateTime now = DateTime::nowUtc();
  const std::string fileName = source.fileName().toStdString();
  // Goes by the extension alone, without reading the file, so the header check below has an
  // independent type to compare with.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(source.fileName(), QMimeDatabase::MatchExtension);
  const std::string mimeType = type.isDefault() ? kOctetStream : type.name().toStdString();

  auto header = readHeaderBytes(sourcePath);
  if (!header) return fail(header.error());
  // A JPEG renamed to "a.png" is detected as image/jpeg against an expected image/png and is
  // refused here.
  if (!validateFileContent(header.value(), mimeType)) {
    return fail(error(AssetErrorKind::contentMismatch, kContentMismatchMessage));
  }

  auto row = database::ProjectAssetsTableCompanion::insert(assetId, projectId, fileName, mimeType, size,
                                                           target.toStdString(), now);
  // The picture is not decoded here, so its pixel size is stored as unknown.
  row.widthPx = database::Value<std::int64_t>::null();
  row.heightPx = database::Value<std::int64_t>::null();
  row.assetType = assetType;
  if (auto inserted = db_->projectAssetsTable().insert(row); !inserted) return fail(assetDatabaseFailure(inserted.error()));
  // Set only once the row exists; from here on the file belongs to the recorded asset.
  copyGuard.kept = true;
  return ProjectAsset{assetId, projectId, fileName, target.toStdString(), assetType};
}

Result<std::vector<ProjectAsset>, AssetError> AssetRepository::getAssets(const std::string& projectId) {
  database::Query query;
  query.where = "project_id = ? AND asset_type = ?";
  // An asset imported with another type is stored but not listed here.
  query.args = {projectId, std::string(kImageAssetType)};
  // The newest come first; rowid settles the order of rows with the same creation time.
  query.orderBy = "created_at DESC, rowid DESC";
  auto rows = db_->projectAssetsTable().select(query);
  if (!rows) return fail(assetDatabaseFailure(rows.error()));
  std::vector<ProjectAsset> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(toAsset(row));
  return out;
}

Result<std::optional<QString>, AssetError> AssetRepository::getAssetFile(const std::string& assetId) {
  database::Query query;
  query.where = "id = ?";
  query.args = {assetId};
  auto row = db_->projectAssetsTable().selectOne(query);
  if (!row) return fail(assetDatabaseFailure(row.error()));
  // An unknown id is a success with no path, not an error. A stored path outside the folder or
  // without a file on disk ends the same way.
  if (!row.value()) return std::optional<QString>();
  // The stored path is only followed inside the assets folder.
  const QString path = QString::fromStdString(row.value()->localPath);
  if (!isInside(assetsRoot(), path) || !QFileInfo(path).isFile()) return std::optional<QString>();
  return std::optional<QString>(QDir::cleanPath(path));
}

bool AssetRepository::validateFileContent(const QByteArray& headerBytes, std::string_view mimeType) {
  const auto detected = mimeFromMagicBytes(headerBytes);
  // A header that matches no known signature is accepted, since there is nothing to contradict the
  // expected type. The generic type accepts every header.
  return !detected || mimeType == kOctetStream || *detected == mimeType;
}

std::optional<std::string> AssetRepository::mimeFromMagicBytes(const QByteArray& bytes) {
  if (startsWith(bytes, 0, {0xFF, 0xD8, 0xFF})) return "image/jpeg";
  if (startsWith(bytes, 0, {0x89, 'P', 'N', 'G'})) return "image/png";
  if (startsWith(bytes, 0, {'G', 'I', 'F'})) return "image/gif";
  if (startsWith(bytes, 0, {'%', 'P', 'D', 'F'})) return "application/pdf";
  if (bytes.size() >= 12 && startsWith(bytes, 8, {'W', 'E', 'B', 'P'})) return "image/webp";
  return std::nullopt;
}

Result<QByteArray, AssetError> AssetRepository::readHeaderBytes(const QString& path) {
  QFile file(path);  // closed when it goes out of scope, read or not
  if (!file.open(QIODevice::ReadOnly)) {
    return fail(error(AssetErrorKind::fileSystem, "cannot read " + path.toStdString()));
  }
  // A shorter file simply gives fewer bytes; startsWith checks the length before it compares.
  return file.read(kHeaderLength);
}

}  // namespace tellwick::assets

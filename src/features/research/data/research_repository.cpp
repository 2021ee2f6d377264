/*
 * Adds, renames and trashes research documents as rows of the documents table. Both imports end in
 * insertItem, which finds the place among the siblings, builds the metadata and writes the row; a
 * file is first copied by the storage, while a web page travels as the row's content. The id is
 * made before the copy, so the stored file and its row share it. Renaming and deleting first check
 * that the id names a live research row. Failures from storage and database are turned into text
 * for the caller.
 */
#include "features/research/data/research_repository.h"

#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "platform/json/json_fwd.h"

namespace tellwick::research {

// The match is exact and sees no parameters: "text/plain; charset=utf-8" gives "bin", not "txt".
QString researchExtensionForMimeType(const QString& mediaType) {
  if (mediaType == QLatin1String("image/png")) return QStringLiteral("png");
  if (mediaType == QLatin1String("image/jpeg")) return QStringLiteral("jpg");
  if (mediaType == QLatin1String("image/gif")) return QStringLiteral("gif");
  if (mediaType == QLatin1String("application/pdf")) return QStringLiteral("pdf");
  if (mediaType == QLatin1String("text/plain")) return QStringLiteral("txt");
  if (mediaType == QLatin1String("text/markdown")) return QStringLiteral("md");
  return QStringLiteral("bin");
}

ResearchRepository::ResearchRepository(std::shared_ptr<database::AppDatabase> db,
                                       std::shared_ptr<ResearchFileStorage> storage)
    : db_(std::move(db)), storage_(std::move(storage)) {}

Result<ResearchItemEntity, QString> ResearchRepository::importFile(const QString& mediaType,
                                                                   const std::optional<std::string>& parentId,
                                                                   const std::string& projectId,
                                                                   const QString& sourcePath,
                                                                   const QString& title) const {
  // Tested before the copy, so an oversized file costs no disk space; a file of exactly the limit
  // passes. A path that is no regular file skips the test and is left to the storage, whose error
  // is then reported.
  if (const QFileInfo source(sourcePath); source.isFile() && source.size() > kMaxResearchImportBytes) {
    return fail(researchImportTooLargeText(source.size()));
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  auto stored =
      storage_->importFile(researchExtensionForMimeType(mediaType), id, QString::fromStdString(projectId), sourcePath);
  if (!stored) return fail(researchStorageErrorText(stored.error()));
  // Without a source address the metadata gets no "sourceUrl" key, and the content keeps its empty
  // default.
  return insertItem(id.toStdString(), mediaType, parentId, projectId, *stored, title, std::nullopt);
}

Result<ResearchItemEntity, QString> ResearchRepository::importWebPage(const QString& markdown,
                                                                      const std::optional<std::string>& parentId,
                                                                      const std::string& projectId,
                                                                      const QString& sourceUrl,
                                                                      const QString& title) const {
  // The note is the row's own content, kept in the encrypted library (and synced with it), never a plain file.
  if (markdown.isEmpty()) return fail(QStringLiteral("the page has no text"));
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // A name and password typed into the address stay out of a synced column.
  const QString source = QUrl(sourceUrl).toString(QUrl::RemoveUserInfo);
  // The empty path keeps "localFilePath" out of the metadata, since no file stands behind this
  // row.
  return insertItem(id.toStdString(), QStringLiteral("text/markdown"), parentId, projectId, QString(), title, source,
                    markdown);
}

namespace {

// A failed query, a missing row, a row in the trash and a document of another type all give false,
// so callers report the four alike. ok() is tested first because value() holds a row only after a
// successful query.
bool isResearchItem(const database::DocumentOperations& documents, const std::string& id) {
  auto row = documents.getDocumentById(id);
  return row.ok() && row.value() && !row.value()->isDeleted && row.value()->documentType == "research";
}

}  // namespace

// The id is checked before the title, so an unknown id with a blank title is reported as not
// found. The title is stored trimmed: "  Notes " becomes "Notes".
Result<void, QString> ResearchRepository::renameItem(const std::string& id, const QString& title) const {
  database::DocumentOperations documents(*db_);
  if (!isResearchItem(documents, id)) return fail(QStringLiteral("research item not found"));
  if (title.trimmed().isEmpty()) return fail(QStringLiteral("the title is empty"));
  database::DocumentsTableCompanion change;
  change.title = title.trimmed().toStdString();
  change.updatedAt = DateTime::nowUtc();
  if (auto updated = documents.updateDocument(id, change); !updated) {
    return fail(QString::fromStdString(updated.error().message()));
  }
  return {};
}

// An item already marked deleted is refused as not found. Only the row is changed here; the
// storage is not called, so this method leaves a stored file where it is.
Result<void, QString> ResearchRepository::deleteItem(const std::string& id) const {
  database::DocumentOperations documents(*db_);
  if (!isResearchItem(documents, id)) return fail(QStringLiteral("research item not found"));
  if (auto deleted = documents.softDeleteDocument(id); !deleted) {
    return fail(QString::fromStdString(deleted.error().message()));
  }
  return {};
}

// The queries come first and the insert is the only write, so a failure on the way leaves no new
// row.
Result<ResearchItemEntity, QString> ResearchRepository::insertItem(const std::string& id, const QString& mediaType,
                                                                   const std::optional<std::string>& parentId,
                                                                   const std::string& projectId,
                                                                   const QString& relativePath, const QString& title,
                                                                   const std::optional<QString>& sourceUrl,
                                                                   const QString& content) const {
  database::DocumentOperations documents(*db_);
  std::int64_t sortOrder = 0;
  // Under a folder one level deeper than it; at the root, depth 0.
  std::int64_t depth = 0;
  if (parentId) {
    // A failed query ends the import, while a successful one that finds no row does not. With a
    // parent at depth 2 the new item gets depth 3.
    auto parent = documents.getDocumentById(*parentId);
    if (!parent) return fail(QString::fromStdString(parent.error().message()));
    // A parent not stored here (yet) counts as a folder at the root.
    depth = parent.value() ? parent.value()->depth + 1 : 1;
    auto siblings = documents.getChildDocuments(*parentId);
    if (!siblings) return fail(QString::fromStdString(siblings.error().message()));
    // The new item goes after the last sibling: orders 0, 1 and 4 give 5, as gaps are not filled.
    // Without siblings it stays 0.
    for (const auto& s : siblings.value()) sortOrder = std::max(sortOrder, s.sortOrder + 1);
  } else {
    auto roots = documents.getRootDocuments(projectId);
    if (!roots) return fail(QString::fromStdString(roots.error().message()));
    // The same rule at the root, over every document the query returns and not just the research
    // ones.
    for (const auto& s : roots.value()) sortOrder = std::max(sortOrder, s.sortOrder + 1);
  }
  // Read once, so both columns and the returned entity carry the same moment.
  const DateTime now = DateTime::nowUtc();
  Json metadata = Json::object();
  metadata["mediaType"] = mediaType.toStdString();
  // This key and "sourceUrl" are written only when there is a value, so a reader must cope with
  // either being absent.
  if (!relativePath.isEmpty()) metadata["localFilePath"] = relativePath.toStdString();
  if (sourceUrl) metadata["sourceUrl"] = sourceUrl->toStdString();

  auto c = database::DocumentsTableCompanion::insert(id, projectId, title.toStdString());
  c.parentId = parentId;
  c.content = content.toStdString();
  c.documentType = std::string("research");
  c.sortOrder = sortOrder;
  c.depth = depth;
  c.isExpanded = false;
  c.isFolder = false;
  c.includeInCompile = false;
  c.status = std::string("draft");
  c.wordCount = 0;
  c.characterCount = 0;
  c.metadata = metadata.dump();
  c.createdAt = now;
  c.updatedAt = now;
  if (auto inserted = documents.insertDocument(c); !inserted) {
    return fail(QString::fromStdString(inserted.error().message()));
  }
  // Built from the values given to the insert, without reading the row back.
  return ResearchItemEntity{
      id,        projectId, parentId, title.toStdString(), mediaType.toStdString(), relativePath.toStdString(),
      sortOrder, now,       now};
}

}  // namespace tellwick::research

#pragma once

// Research documents: the file copied into the project's research folder
// under a new id, then a binder document of type research with that id whose
// metadata names the media type and the stored file. The file is stored
// before the row, so a failed insert leaves only the file behind. A clipped
// web page is no file: its Markdown is the document's content, with
// "mediaType" and "sourceUrl" as its metadata.

#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "features/research/data/research_file_storage.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::research {

struct ResearchItemEntity {
  std::string id;
  std::string projectId;
  std::optional<std::string> parentId;
  std::string title;
  std::string mediaType;
  std::string filePath;  // relative to the documents folder; empty for a clipped page
  std::int64_t sortOrder = 0;
  DateTime createdAt;
  DateTime updatedAt;
  friend bool operator==(const ResearchItemEntity&, const ResearchItemEntity&) = default;
};

// "png" for "image/png" and so on; "bin" for any other type.
QString researchExtensionForMimeType(const QString& mediaType);

class ResearchRepository {
 public:
  ResearchRepository(std::shared_ptr<database::AppDatabase> db, std::shared_ptr<ResearchFileStorage> storage);

  // Failures come back as the writer's words.
  Result<ResearchItemEntity, QString> importFile(const QString& mediaType, const std::optional<std::string>& parentId,
                                                 const std::string& projectId, const QString& sourcePath,
                                                 const QString& title) const;
  Result<ResearchItemEntity, QString> importWebPage(const QString& markdown, const std::optional<std::string>& parentId,
                                                    const std::string& projectId, const QString& sourceUrl,
                                                    const QString& title) const;

  // A research document's new title, and its move to the trash; an id that names no research
  // document fails with "research item not found".
  Result<void, QString> renameItem(const std::string& id, const QString& title) const;
  Result<void, QString> deleteItem(const std::string& id) const;

  // The two halves of importFile, for callers that copy off the UI thread:
  // the copy under a new id (the storage is safe on any thread), then, on
  // the database's thread, the document for it.
  const ResearchFileStorage& storage() const { return *storage_; }
  Result<ResearchItemEntity, QString> recordFile(const std::string& id, const QString& mediaType,
                                                 const std::optional<std::string>& parentId,
                                                 const std::string& projectId, const QString& relativePath,
                                                 const QString& title) const {
    return insertItem(id, mediaType, parentId, projectId, relativePath, title, std::nullopt);
  }

 private:
  Result<ResearchItemEntity, QString> insertItem(const std::string& id, const QString& mediaType,
                                                 const std::optional<std::string>& parentId,
                                                 const std::string& projectId, const QString& relativePath,
                                                 const QString& title, const std::optional<QString>& sourceUrl,
                                                 const QString& content = QString()) const;

  std::shared_ptr<database::AppDatabase> db_;
  std::shared_ptr<ResearchFileStorage> storage_;
};

}  // namespace tellwick::research

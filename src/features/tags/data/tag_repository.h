#pragma once

// A project's tags and their links to documents, over the tag query group.
// The assistant's tag tools call this too, with ids taken from a model's
// output, so a link is written only between a tag and a document that exist
// in the same project.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/operations/tag_operations.h"
#include "core/database/tables/database_error.h"
#include "features/tags/domain/tag_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::tags {

struct TagError {
  enum class Kind { database, noSuchTag, noSuchDocument, otherProject };
  Kind kind = Kind::database;
  std::optional<database::DatabaseError> database;  // for Kind::database

  // Ids and the database's log text only, never a name.
  std::string logText() const;
};

class TagRepository {
 public:
  using Clock = std::function<DateTime()>;  // local now
  using IdMaker = std::function<std::string()>;

  explicit TagRepository(database::AppDatabase& db, Clock clock = {}, IdMaker newId = {});
  explicit TagRepository(std::shared_ptr<database::TagOperations> operations, Clock clock = {}, IdMaker newId = {});
  virtual ~TagRepository() = default;

  // A new id and the current time, sort order 0; the entity is built from
  // the same values, not read back.
  virtual Result<TagEntity, TagError> createTag(const std::string& name, const std::optional<std::string>& color,
                                                const std::string& projectId);
  virtual Result<void, TagError> renameTag(const std::string& tagId, const std::string& name);
  // None stores null.
  virtual Result<void, TagError> recolorTag(const std::string& tagId, const std::optional<std::string>& color);
  virtual Result<void, TagError> deleteTag(const std::string& tagId);
  // Linking twice leaves one link. Refused, writing nothing, when the tag or
  // the document does not exist or the two belong to different projects.
  virtual Result<void, TagError> addTagToDocument(const std::string& documentId, const std::string& tagId);
  virtual Result<void, TagError> removeTagFromDocument(const std::string& documentId, const std::string& tagId);
  virtual Result<std::vector<TagEntity>, TagError> getTagsForProject(const std::string& projectId);
  virtual Result<std::vector<TagEntity>, TagError> getTagsForDocument(const std::string& documentId);
  virtual Result<database::TagDocumentMap, TagError> getDocumentTagMappingsForProject(const std::string& projectId);
  virtual Stream<std::vector<TagEntity>> watchTagsForProject(const std::string& projectId);
  virtual Stream<database::TagDocumentMap> watchDocumentTagMappingsForProject(const std::string& projectId);

  // "<documentId>_<tagId>".
  static std::string linkId(const std::string& documentId, const std::string& tagId);

 private:
  std::shared_ptr<database::TagOperations> ops_;
  Clock clock_;
  IdMaker newId_;
};

}  // namespace tellwick::tags

#pragma once

// A project's tags and the links between documents and tags. Links carry no
// project of their own: the project is always taken from the tag.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/document_tags_table.h"
#include "core/database/tables/tags_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

// Tag id to the ids of the documents linked to it, in link order.
using TagDocumentMap = std::map<std::string, std::vector<std::string>>;

class TagOperations {
 public:
  explicit TagOperations(AppDatabase& db) : db_(&db) {}
  virtual ~TagOperations() = default;

  // By name ascending (plain text comparison).
  virtual Result<std::vector<TagRow>, DatabaseError> getTagsForProject(const std::string& projectId) const;
  // The same list at once and after every change of the tags table.
  virtual Stream<std::vector<TagRow>> watchTagsForProject(const std::string& projectId) const;
  // The new row's rowid; an id already present fails.
  virtual Result<std::int64_t, DatabaseError> insertTag(const TagsCompanion& companion) const;
  // Writes the companion's present columns; no row, no change.
  virtual Result<int, DatabaseError> updateTag(const std::string& tagId, const TagsCompanion& companion) const;
  // The tag's links, then the tag, all or nothing.
  virtual Result<void, DatabaseError> deleteTag(const std::string& tagId) const;
  // Skipped without error when the link id or the (document, tag) pair is
  // already stored (the synced table has no unique pair, so it is checked
  // here); 0 then. The link's project stays null.
  virtual Result<std::int64_t, DatabaseError> addTagToDocument(const std::string& linkId,
                                                                const std::string& documentId,
                                                                const std::string& tagId) const;
  virtual Result<int, DatabaseError> removeTagFromDocument(const std::string& documentId,
                                                           const std::string& tagId) const;
  // The linked tags by name; a tag linked twice comes twice.
  virtual Result<std::vector<TagRow>, DatabaseError> getTagsForDocument(const std::string& documentId) const;
  // Links of the project's tags whose document exists; tags without links
  // are absent.
  virtual Result<TagDocumentMap, DatabaseError> getDocumentTagMappingsForProject(const std::string& projectId) const;
  // The same map at once and after every change of the links table, so
  // links written elsewhere (sync, the assistant) arrive without a tag change.
  virtual Stream<TagDocumentMap> watchDocumentTagMappingsForProject(const std::string& projectId) const;

  // The project of a tag or of a document (trashed ones too); none when
  // there is no such row.
  virtual Result<std::optional<std::string>, DatabaseError> projectOfTag(const std::string& tagId) const;
  virtual Result<std::optional<std::string>, DatabaseError> projectOfDocument(const std::string& documentId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database

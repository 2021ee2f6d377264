#pragma once

// One binder item, a document or a folder, as the binder, the editor, compile
// and the rest see it: an immutable value made from a documents row and
// changed only by copying. Equal when every field is; metadata maps compare
// by their entries, whatever their key order.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/folder_type.h"
#include "features/documents/domain/format_inclusion.h"
#include "platform/json/json_fwd.h"
#include "platform/time/date_time.h"

namespace tellwick::binder {

struct DocumentEntity {
  std::string id;
  std::string projectId;
  std::optional<std::string> parentId;  // none at the top of the binder
  std::string title;
  std::string content;  // document JSON, or plain text in older rows
  std::optional<std::string> synopsis;
  DocumentType documentType = DocumentType::chapter;
  std::optional<std::string> icon;        // decimal code point of a chosen icon
  std::optional<std::string> colorLabel;  // a colour name such as "blue"
  std::int64_t sortOrder = 0;
  std::int64_t depth = 0;
  bool isExpanded = true;
  bool isFolder = false;
  bool includeInCompile = true;
  DocumentStatus status = DocumentStatus::draft;
  // The row's status text as stored: a custom status keeps its own id here
  // while `status` reads it as draft.
  std::string statusText = "draft";
  std::int64_t wordCount = 0;
  std::int64_t characterCount = 0;
  std::optional<std::int64_t> targetWordCount;
  std::int64_t contentVersion = 0;
  std::optional<Json> metadata;  // a JSON object when set
  std::optional<FolderType> folderType;
  DateTime createdAt;
  DateTime updatedAt;

  // The values copyWith may replace; an absent one keeps the field. None of
  // them can clear a field.
  struct Changes {
    std::optional<std::string> title{};
    std::optional<std::string> content{};
    std::optional<std::string> synopsis{};
    std::optional<std::int64_t> wordCount{};
    std::optional<std::int64_t> characterCount{};
    std::optional<std::int64_t> targetWordCount{};
    std::optional<std::int64_t> contentVersion{};
    std::optional<Json> metadata{};
    std::optional<DateTime> updatedAt{};
  };
  DocumentEntity copyWith(const Changes& changes) const;

  // The metadata texts under "sectionType" and "fontFamily"; none without
  // metadata, without the key, or when the value is not a text.
  std::optional<std::string> sectionType() const;
  std::optional<std::string> fontFamily() const;
  // The text under "formatInclusion" read by its parse rule: all without one.
  FormatInclusion formatInclusion() const;

  // The record of a documents row (database::DocumentEntry): the status,
  // type and folder type read by their parse rules, the metadata decoded
  // leniently, times as local times. A row given up gives its texts instead
  // of copying them. Written over the row's fields, not its table, so the
  // record builds without the database.
  template <class Row>
  static DocumentEntity fromEntry(Row&& row);
  // The same with the row's metadata decoded already (a list decodes each
  // distinct text once).
  template <class Row>
  static DocumentEntity fromEntry(Row&& row, std::optional<Json> metadata);

  friend bool operator==(const DocumentEntity& a, const DocumentEntity& b);
  // Over the fields equality compares, in its order; equal records hash alike.
  std::size_t hash() const;
};

// The metadata column's reading: a JSON object, or a JSON text whose value is
// the text of one; none for no text and for anything else.
std::optional<Json> decodeDocumentMetadata(const std::optional<std::string>& text);
// The stored metadata as an object to change: absent or empty text gives an
// empty object; a JSON text of an object is decoded twice; anything else is
// unreadable (none).
std::optional<Json> editableDocumentMetadata(const std::optional<std::string>& text);

template <class Row>
DocumentEntity DocumentEntity::fromEntry(Row&& row) {
  std::optional<Json> metadata = decodeDocumentMetadata(row.metadata);
  return fromEntry(std::forward<Row>(row), std::move(metadata));
}

template <class Row>
DocumentEntity DocumentEntity::fromEntry(Row&& row, std::optional<Json> metadata) {
  DocumentEntity e;
  e.id = std::forward<Row>(row).id;
  e.projectId = std::forward<Row>(row).projectId;
  e.parentId = std::forward<Row>(row).parentId;
  e.title = std::forward<Row>(row).title;
  e.content = std::forward<Row>(row).content;
  e.synopsis = std::forward<Row>(row).synopsis;
  e.documentType = documentTypeFromString(row.documentType);
  e.icon = std::forward<Row>(row).icon;
  e.colorLabel = std::forward<Row>(row).colorLabel;
  e.sortOrder = row.sortOrder;
  e.depth = row.depth;
  e.isExpanded = row.isExpanded;
  e.isFolder = row.isFolder;
  e.includeInCompile = row.includeInCompile;
  e.status = documentStatusFromString(row.status);
  e.statusText = std::forward<Row>(row).status;
  e.wordCount = row.wordCount;
  e.characterCount = row.characterCount;
  e.targetWordCount = row.targetWordCount;
  e.contentVersion = row.contentVersion;
  e.metadata = std::move(metadata);
  e.folderType = folderTypeFromStorageString(row.folderType);
  // Stored stamps are UTC so that they sort as texts; records hold local times.
  e.createdAt = row.createdAt.toLocal();
  e.updatedAt = row.updatedAt.toLocal();
  return e;
}

}  // namespace tellwick::binder

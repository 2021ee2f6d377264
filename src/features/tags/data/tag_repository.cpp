/*
 * Sits between the tag query group and the tags feature, turning rows into entities and database
 * errors into TagError. Writes build a companion row or pass ids straight on; reads and watches
 * convert what comes back. Linking is the one write with checks of its own: it looks up the
 * projects of both sides before it stores anything.
 */
#include "features/tags/data/tag_repository.h"

#include <QUuid>

#include "core/database/operations/stream_transform.h"

#include <utility>

namespace tellwick::tags {

namespace {

TagError tagDatabaseError(database::DatabaseError error) {
  return TagError{.kind = TagError::Kind::database, .database = std::move(error)};
}

// Filled by position, so the order here must match the order of TagEntity's fields.
TagEntity tagFromRow(const database::TagRow& row) {
  return TagEntity{row.id, row.projectId, row.name, row.color, row.sortOrder, row.createdAt};
}

std::vector<TagEntity> tagsFromRows(const std::vector<database::TagRow>& rows) {
  std::vector<TagEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(tagFromRow(row));
  return out;
}

// Drops the result's value and keeps only whether it failed, so writes with different return types
// all end as Result<void, TagError>.
template <class T>
Result<void, TagError> tagDone(const Result<T, database::DatabaseError>& result) {
  if (!result) return fail(tagDatabaseError(result.error()));
  return {};
}

}  // namespace

std::string TagError::logText() const {
  switch (kind) {
    // Inside this member, "database" is the optional field, not the namespace; the fixed text
    // covers an error of this kind built without details.
    case Kind::database: return database ? database->logText() : std::string("database error");
    case Kind::noSuchTag: return "no such tag";
    case Kind::noSuchDocument: return "no such document";
    case Kind::otherProject: return "the tag and the document belong to different projects";
  }
  // Reached only by a value outside the enum. With no default case, a compiler can warn when a new
  // kind is left out of the switch.
  return {};
}

// Hands over to the other constructor, which fills in an empty clock or id maker, so the defaults
// live in one place.
TagRepository::TagRepository(database::AppDatabase& db, Clock clock, IdMaker newId)
    : TagRepository(std::make_shared<database::TagOperations>(db), std::move(clock), std::move(newId)) {}

TagRepository::TagRepository(std::shared_ptr<database::TagOperations> operations, Clock clock, IdMaker newId)
    : ops_(std::move(operations)), clock_(std::move(clock)), newId_(std::move(newId)) {
  if (!clock_) clock_ = [] { return DateTime::now(); };
  // Gives a random UUID as text without the surrounding braces.
  if (!newId_) newId_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
}

std::string TagRepository::linkId(const std::string& documentId, const std::string& tagId) {
  return documentId + "_" + tagId;
}

Result<TagEntity, TagError> TagRepository::createTag(const std::string& name, const std::optional<std::string>& color,
                                                     const std::string& projectId) {
  // The id and the time are each made once and used for both the row and the returned entity. The
  // entity keeps the time as the clock gave it; only the row's copy is turned to UTC.
  TagEntity tag{newId_(), projectId, name, color, 0, clock_()};
  database::TagsCompanion row;
  row.id = tag.id;
  row.projectId = tag.projectId;
  row.name = tag.name;
  row.color = tag.color ? database::Value<std::string>(*tag.color) : database::Value<std::string>::null();
  row.sortOrder = tag.sortOrder;
  // Stored in UTC, so stored times sort as texts.
  row.createdAt = tag.createdAt.toUtc();
  if (auto inserted = ops_->insertTag(row); !inserted) return fail(tagDatabaseError(inserted.error()));
  return tag;
}

// Sets the name alone and leaves the companion's other fields untouched.
Result<void, TagError> TagRepository::renameTag(const std::string& tagId, const std::string& name) {
  database::TagsCompanion row;
  row.name = name;
  return tagDone(ops_->updateTag(tagId, row));
}

Result<void, TagError> TagRepository::recolorTag(const std::string& tagId, const std::optional<std::string>& color) {
  database::TagsCompanion row;
  // Removing a colour needs an explicit null, since a field left unset is how renameTag sends the
  // columns it does not mean to change.
  row.color = color ? database::Value<std::string>(*color) : database::Value<std::string>::null();
  return tagDone(ops_->updateTag(tagId, row));
}

Result<void, TagError> TagRepository::deleteTag(const std::string& tagId) { return tagDone(ops_->deleteTag(tagId)); }

Result<void, TagError> TagRepository::addTagToDocument(const std::string& documentId, const std::string& tagId) {
  // The lookups answer on two levels: a failed result is a database error, while a good result
  // with an empty value means there is no such row. The tag is checked first, so if both are
  // absent the error is noSuchTag.
  auto tagProject = ops_->projectOfTag(tagId);
  if (!tagProject) return fail(tagDatabaseError(tagProject.error()));
  if (!tagProject.value()) return fail(TagError{.kind = TagError::Kind::noSuchTag, .database = std::nullopt});
  auto documentProject = ops_->projectOfDocument(documentId);
  if (!documentProject) return fail(tagDatabaseError(documentProject.error()));
  if (!documentProject.value()) return fail(TagError{.kind = TagError::Kind::noSuchDocument, .database = std::nullopt});
  // A tag in p1 and a document in p2 end here with otherProject, before any write.
  if (*documentProject.value() != *tagProject.value()) return fail(TagError{.kind = TagError::Kind::otherProject, .database = std::nullopt});
  // The link's id is derived from the pair, d1 and t1 giving "d1_t1", so linking the same two
  // again yields the same id and not a second one.
  return tagDone(ops_->addTagToDocument(linkId(documentId, tagId), documentId, tagId));
}

Result<void, TagError> TagRepository::removeTagFromDocument(const std::string& documentId, const std::string& tagId) {
  return tagDone(ops_->removeTagFromDocument(documentId, tagId));
}

Result<std::vector<TagEntity>, TagError> TagRepository::getTagsForProject(const std::string& projectId) {
  auto rows = ops_->getTagsForProject(projectId);
  if (!rows) return fail(tagDatabaseError(rows.error()));
  return tagsFromRows(rows.value());
}

Result<std::vector<TagEntity>, TagError> TagRepository::getTagsForDocument(const std::string& documentId) {
  auto rows = ops_->getTagsForDocument(documentId);
  if (!rows) return fail(tagDatabaseError(rows.error()));
  return tagsFromRows(rows.value());
}

// The map stays keyed by tag id, as the query gives it; the bloc inverts it.
Result<database::TagDocumentMap, TagError> TagRepository::getDocumentTagMappingsForProject(
    const std::string& projectId) {
  auto map = ops_->getDocumentTagMappingsForProject(projectId);
  if (!map) return fail(tagDatabaseError(map.error()));
  return std::move(map).value();
}

Stream<std::vector<TagEntity>> TagRepository::watchTagsForProject(const std::string& projectId) {
  // Each delivered list of rows passes through tagsFromRows, so watchers get the same entities as
  // getTagsForProject returns.
  return database::mapStream<std::vector<database::TagRow>, std::vector<TagEntity>>(ops_->watchTagsForProject(projectId),
                                                                                     tagsFromRows);
}

Stream<database::TagDocumentMap> TagRepository::watchDocumentTagMappingsForProject(const std::string& projectId) {
  return ops_->watchDocumentTagMappingsForProject(projectId);
}

}  // namespace tellwick::tags

/*
 * Reads and writes template rows and takes entity references out of a body before it is stored.
 * Creating a template strips the content, builds the entity and inserts a row with UTC times;
 * reading turns rows back into entities with local times and sorts them here, not in the query.
 * Database errors are passed on to the caller in the Result. The stripping edits a decoded copy,
 * so the text it was given is still there to return when some part has an unexpected form.
 */
#include "features/templates/data/template_repository.h"

#include <QUuid>

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/database/app_database.h"
#include "core/database/tables/user_templates_table.h"
#include "features/documents/domain/usecases/stored_document_content.h"
#include "platform/json/json.h"

namespace tellwick::templates {

using database::DatabaseError;

namespace {

constexpr std::string_view kEntityRefType = "entity_ref";

// True for a span such as {"attribution": {"type": "entity_ref"}}. A span of any other form, even
// one that is not an object, is not a reference and so is kept.
bool isEntityRefSpan(const Json& span) {
  if (!span.is_object()) return false;
  const Json* attribution = jsonFind(span, "attribution");
  if (!attribution || !attribution->is_object()) return false;
  const Json* type = jsonFind(*attribution, "type");
  // The string check has to come before get_ref, which requires the value to be a string.
  return type && type->is_string() && type->get_ref<const std::string&>() == kEntityRefType;
}

// `kept` means there was nothing to remove, `stripped` that at least one span went, and
// `unreadable` that the text or its spans have the wrong type, which makes the caller give up on
// the whole content.
enum class NodeStrip { kept, stripped, unreadable };

// Removes the node's entity-reference spans in place; every other key keeps
// its place.
NodeStrip stripNode(Json& node) {
  if (!node.is_object()) return NodeStrip::kept;
  auto text = node.find("text");
  // A node without text, or without spans below, is normal and counts as kept; only a value of the
  // wrong type is unreadable.
  if (text == node.end() || text->is_null()) return NodeStrip::kept;
  if (!text->is_object()) return NodeStrip::unreadable;
  auto spans = text->find("spans");
  if (spans == text->end() || spans->is_null()) return NodeStrip::kept;
  if (!spans->is_array()) return NodeStrip::unreadable;
  // Moving spans out leaves the old array's length alone, but the count is taken first and
  // compared afterwards: three spans with one reference leave two, and 2 != 3 reports `stripped`.
  const auto before = spans->size();
  Json kept = Json::array();
  for (Json& span : *spans) {
    if (!isEntityRefSpan(span)) kept.push_back(std::move(span));
  }
  const bool changed = kept.size() != before;
  *spans = std::move(kept);
  return changed ? NodeStrip::stripped : NodeStrip::kept;
}

// False when a node cannot be read; `changed` tells whether a span went.
bool stripNodes(Json& nodes, bool& changed) {
  // Stops at the first unreadable node, when earlier nodes may already be stripped, so the caller
  // must discard `nodes` on false. `changed` is only ever set to true and has to start as false.
  for (Json& node : nodes) {
    const NodeStrip outcome = stripNode(node);
    if (outcome == NodeStrip::unreadable) return false;
    if (outcome == NodeStrip::stripped) changed = true;
  }
  return true;
}

TemplateEntity templateFromEntry(const database::UserTemplateEntry& row) {
  return TemplateEntity{.id = row.id,
                        .name = row.name,
                        .description = row.description,
                        .content = row.content,
                        .blockType = row.blockType,
                        .createdAt = row.createdAt.toLocal(),
                        .updatedAt = row.updatedAt.toLocal()};
}

}  // namespace

// Keeps a pointer to `db` without owning it, so the database must outlive the repository. An empty
// clock or id maker is replaced by the current time or a random UUID without braces.
TemplateRepository::TemplateRepository(database::AppDatabase& db, Clock clock, IdMaker newId)
    : db_(&db), clock_(std::move(clock)), newId_(std::move(newId)) {
  if (!clock_) clock_ = [] { return DateTime::now(); };
  if (!newId_) newId_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
}

std::string TemplateRepository::stripEntityRefs(const std::string& content) {
  // Blank text and text that does not open with a bracket or brace return before any decoding.
  // Text such as "[draft] notes" passes this test and is left to the decoder.
  const auto first = content.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || (content[first] != '[' && content[first] != '{')) return content;
  auto decoded = projects::decodeStoredContent(content);
  if (!decoded || decoded->shape != projects::StoredContentShape::json) return content;
  // A reference into `decoded`: the stripping below edits that copy, and `content` stays whole for
  // the early returns.
  Json& value = decoded->json;
  bool changed = false;
  if (value.is_array()) {
    if (!stripNodes(value, changed)) return content;
  } else if (value.is_object() && value.contains("version") && value.contains("nodes")) {
    // The versioned form the editor saves: the same rule over its node list.
    Json& nodes = value["nodes"];
    // `nodes` refers into `value`, so dumping `value` later writes the stripped list together with
    // the version and any other keys.
    if (!nodes.is_array() || !stripNodes(nodes, changed)) return content;
  } else {
    return content;
  }
  // Nothing to strip: the stored text stays exactly as it was.
  return changed ? dumpJson(value) : content;
}

namespace {

Result<std::vector<TemplateEntity>, DatabaseError> templatesNewestFirst(
    Result<std::vector<database::UserTemplateEntry>, DatabaseError> rows) {
  if (!rows) return fail(rows.error());
  std::vector<TemplateEntity> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) out.push_back(templateFromEntry(row));
  // Compared as instants, so a row synced with another offset sorts right.
  std::sort(out.begin(), out.end(), [](const TemplateEntity& a, const TemplateEntity& b) {
    if (const int order = a.createdAt.compareTo(b.createdAt); order != 0) return order > 0;
    // std::sort does not preserve the order of equal elements, so without the id, templates with
    // the same creation time could change places between reads.
    return a.id < b.id;
  });
  return out;
}

}  // namespace

Result<std::vector<TemplateEntity>, DatabaseError> TemplateRepository::getTemplatesByBlockType(
    const std::string& blockType) {
  return templatesNewestFirst(
      db_->userTemplatesTable().select(database::Query{.where = "block_type = ?", .args = {blockType}}));
}

Result<std::vector<TemplateEntity>, DatabaseError> TemplateRepository::getAllTemplates() {
  return templatesNewestFirst(db_->userTemplatesTable().select(database::Query{}));
}

// Three of the four parameters are plain strings, and their order differs from that of
// TemplateEntity::create, so swapped arguments would still compile.
Result<TemplateEntity, DatabaseError> TemplateRepository::createTemplate(const std::string& blockType,
                                                                        const std::string& content,
                                                                        const std::optional<std::string>& description,
                                                                        const std::string& name) {
  TemplateEntity made =
      TemplateEntity::create(newId_(), name, description, stripEntityRefs(content), blockType, clock_());
  // Times are written in UTC, and templateFromEntry turns them back to local. A missing
  // description is stored as null, not as an empty string.
  auto row = database::UserTemplatesTableCompanion::insert(
      made.id, made.name, made.content, made.createdAt.toUtc(), made.updatedAt.toUtc(),
      made.description ? database::Value<std::string>(*made.description) : database::Value<std::string>::null(),
      made.blockType);
  if (auto inserted = db_->userTemplatesTable().insert(row); !inserted) return fail(inserted.error());
  return made;
}

Result<void, DatabaseError> TemplateRepository::deleteTemplate(const std::string& id) {
  auto removed = db_->userTemplatesTable().deleteWhere(database::Where{"id = ?", {id}});
  // Only an error is passed on; the value of a successful delete is dropped, so an unknown id is
  // also a success.
  if (!removed) return fail(removed.error());
  return {};
}

}  // namespace tellwick::templates

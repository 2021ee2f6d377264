/*
 * Puts the samples into the database. Most upserts turn the seed keys of a row into stored ids,
 * fill in columns the seed left out and then write the row. Documents usually arrive as Markdown,
 * are converted to the editor's content by writeSampleDocument and end in upsertDocument. Layout
 * pages and elements don't pass through SeedWriter's upserts, so their ids are mapped in the free
 * functions here. The scratchpad reset takes its project id as it stands.
 */
#include "features/samples/data/sample_writers.h"

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/layout_operations.h"
#include "features/documents/domain/usecases/stored_content_counts.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/tabletop_fences.h"
#include "features/samples/data/seed_ids.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace tellwick::samples {

namespace {

DatabaseError sqlFailure(const sql::SqlError& error) { return DatabaseError(error); }

}  // namespace

// Maps the project's key with the same ids object that maps the projectId of its documents,
// characters and other rows, which is how they come to belong to it.
Result<void, DatabaseError> SeedWriter::upsertProject(database::ProjectsTableCompanion c) const {
  c.id = ids.seedUuidValue(c.id);
  c.projectType = withDefault(c.projectType, std::string("general"));
  c.currentWordCount = withDefault(c.currentWordCount, std::int64_t{0});
  c.status = withDefault(c.status, std::string("active"));
  // Cleared even when the caller set it. An absent value differs from the explicit null given to
  // deletedAt on the next line.
  c.sortOrder = Value<std::int64_t>();
  c.deletedAt = Value<DateTime>::null();
  auto written = db.projectsTable().upsert(c);
  if (!written) return fail(written.error());
  return {};
}

// Maps the ids, fills the gaps and counts the text before the row goes to DocumentOperations. A
// value the caller has set wins over its default, except for deletedAt, which is cleared in any
// case.
Result<void, DatabaseError> SeedWriter::upsertDocument(database::DocumentsTableCompanion c) const {
  c.id = ids.seedUuidValue(c.id);
  c.projectId = ids.seedUuidValue(c.projectId);
  c.parentId = ids.seedNullableUuidValue(c.parentId);
  // Has to come before the counting below, which reads the content's value and so needs one to be
  // present.
  c.content = withDefault(c.content, std::string());
  // Folders from writeSampleDocumentContent arrive without a version and get 0 here; its other
  // documents bring 1.
  c.contentVersion = withDefault(c.contentVersion, std::int64_t{0});
  c.documentType = withDefault(c.documentType, std::string("chapter"));
  c.sortOrder = withDefault(c.sortOrder, std::int64_t{0});
  c.depth = withDefault(c.depth, std::int64_t{0});
  c.isExpanded = withDefault(c.isExpanded, true);
  c.isFolder = withDefault(c.isFolder, false);
  c.includeInCompile = withDefault(c.includeInCompile, true);
  c.status = withDefault(c.status, std::string("draft"));
  // Counted as the editor counts, so the samples show their real length
  // before any document is opened.
  if (!c.wordCount.present() || !c.characterCount.present()) {
    const std::string& content = c.content.value();
    const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
    // The counting runs when either number is missing, but a number that was given is kept. With a
    // word count of 10 and no character count, the 10 stays and only the characters are filled in.
    c.wordCount = withDefault(c.wordCount, std::int64_t{counts.words});
    c.characterCount = withDefault(c.characterCount, std::int64_t{counts.characters});
  }
  c.contentMarkdown = withDefault(c.contentMarkdown, std::string());
  c.localVersion = withDefault(c.localVersion, std::int64_t{1});
  c.isDeleted = withDefault(c.isDeleted, false);
  c.deletedAt = Value<DateTime>();
  return database::DocumentOperations(db).upsertDocument(c);
}

Result<void, DatabaseError> SeedWriter::upsertCharacter(database::CharactersCompanion c) const {
  c.id = ids.seedUuidValue(c.id);
  c.projectId = ids.seedUuidValue(c.projectId);
  c.documentId = ids.seedNullableUuidValue(c.documentId);
  // List columns hold JSON as text, so an empty list is "[]" and the empty custom fields are "{}",
  // not an empty string.
  c.aliases = withDefault(c.aliases, std::string("[]"));
  c.role = withDefault(c.role, std::string("supporting"));
  c.personalityTraits = withDefault(c.personalityTraits, std::string("[]"));
  c.catchphrases = withDefault(c.catchphrases, std::string("[]"));
  c.customFields = withDefault(c.customFields, std::string("{}"));
  c.tags = withDefault(c.tags, std::string("[]"));
  auto written = db.characters().upsert(c);
  if (!written) return fail(written.error());
  return {};
}

Result<void, DatabaseError> SeedWriter::upsertLocation(database::LocationsCompanion c) const {
  c.id = ids.seedUuidValue(c.id);
  c.projectId = ids.seedUuidValue(c.projectId);
  c.documentId = ids.seedNullableUuidValue(c.documentId);
  c.parentLocationId = ids.seedNullableUuidValue(c.parentLocationId);
  c.type = withDefault(c.type, std::string("other"));
  c.imagePaths = withDefault(c.imagePaths, std::string("[]"));
  c.customFields = withDefault(c.customFields, std::string("{}"));
  c.tags = withDefault(c.tags, std::string("[]"));
  // These lists hold seed keys inside JSON text, so the ids in them need mapping just as the plain
  // id columns do. The default goes in first, so that the mapper gets a JSON list even when the
  // seed named none.
  c.connectedLocationIds = ids.seedJsonIdArray(withDefault(c.connectedLocationIds, std::string("[]")));
  c.sceneIds = ids.seedJsonIdArray(withDefault(c.sceneIds, std::string("[]")));
  c.characterIds = ids.seedJsonIdArray(withDefault(c.characterIds, std::string("[]")));
  // These four are made absent whatever the caller put in them, so a sample can't set them through
  // this method.
  c.terrain = Value<std::string>();
  c.population = Value<std::string>();
  c.economy = Value<std::string>();
  c.government = Value<std::string>();
  auto written = db.locations().upsert(c);
  if (!written) return fail(written.error());
  return {};
}

Result<void, DatabaseError> SeedWriter::upsertOrganization(database::OrganizationsCompanion c) const {
  c.id = ids.seedUuidValue(c.id);
  c.projectId = ids.seedUuidValue(c.projectId);
  c.documentId = ids.seedNullableUuidValue(c.documentId);
  c.parentOrganizationId = ids.seedNullableUuidValue(c.parentOrganizationId);
  c.aliases = withDefault(c.aliases, std::string("[]"));
  c.type = withDefault(c.type, std::string("other"));
  c.customFields = withDefault(c.customFields, std::string("{}"));
  c.tags = withDefault(c.tags, std::string("[]"));
  // Walks over pointers to the row's own columns, so each list is given its default and mapped in
  // place. A new id list of organizations must be added here, or its seed keys would be stored
  // unmapped.
  for (Value<std::string>* list : {&c.leaderIds, &c.memberIds, &c.headquarterIds, &c.territoryIds,
                                   &c.alliedOrganizationIds, &c.rivalOrganizationIds}) {
    *list = ids.seedJsonIdArray(withDefault(*list, std::string("[]")));
  }
  auto written = db.organizations().upsert(c);
  if (!written) return fail(written.error());
  return {};
}

Result<void, DatabaseError> SeedWriter::upsertRelationship(database::RelationshipsCompanion c) const {
  c.id = ids.seedUuidValue(c.id);
  c.projectId = ids.seedUuidValue(c.projectId);
  // Both ends are mapped like the characters' own ids in upsertCharacter, so a tie meets its two
  // characters when it uses the same seed keys.
  c.sourceCharacterId = ids.seedUuidValue(c.sourceCharacterId);
  c.targetCharacterId = ids.seedUuidValue(c.targetCharacterId);
  c.type = withDefault(c.type, std::string("neutral"));
  c.isBidirectional = withDefault(c.isBidirectional, true);
  c.strength = withDefault(c.strength, std::int64_t{3});
  c.isPublic = withDefault(c.isPublic, true);
  c.isSecret = withDefault(c.isSecret, false);
  c.reverseTypeLabel = Value<std::string>();
  auto written = db.relationships().upsert(c);
  if (!written) return fail(written.error());
  return {};
}

// An event can point at a plotline, a document, a calendar, characters, places and other events,
// and each of these references is mapped. Dates and hours pass through as the seed gave them.
Result<void, DatabaseError> SeedWriter::upsertTimelineEvent(database::TimelineEventsTableCompanion c) const {
  c.id = ids.seedUuidValue(c.id);
  c.projectId = ids.seedUuidValue(c.projectId);
  c.plotlineId = ids.seedNullableUuidValue(c.plotlineId);
  c.linkedDocumentId = ids.seedNullableUuidValue(c.linkedDocumentId);
  c.calendarSystemId = ids.seedNullableUuidValue(c.calendarSystemId);
  c.description = withDefault(c.description, std::string());
  c.storyDate = withDefault(c.storyDate, std::string());
  c.sortOrder = withDefault(c.sortOrder, std::int64_t{0});
  c.isRequired = withDefault(c.isRequired, true);
  c.metadata = withDefault(c.metadata, std::string("{}"));
  // Connections go through a mapper of their own, not the one for plain id lists used below.
  c.connectionsJson = ids.seedConnectionsJson(withDefault(c.connectionsJson, std::string("[]")));
  c.characterIds = ids.seedJsonIdArray(withDefault(c.characterIds, std::string("[]")));
  c.locationIds = ids.seedJsonIdArray(withDefault(c.locationIds, std::string("[]")));
  c.connectedEventIds = ids.seedJsonIdArray(withDefault(c.connectedEventIds, std::string("[]")));
  auto written = db.timelineEventsTable().upsert(c);
  if (!written) return fail(written.error());
  return {};
}

// Writes the row just as it is given, without mapping or defaults. Its id must therefore already
// be the stored one, since upsertTimelineEvent maps an event's calendarSystemId and the two have
// to match.
Result<void, DatabaseError> SeedWriter::upsertCalendarSystem(const database::CalendarSystemsTableCompanion& c) const {
  auto written = db.calendarSystemsTable().upsert(c);
  if (!written) return fail(written.error());
  return {};
}

// Looks a document up by its seed key, mapped the same way as when it was written. A failed query
// is an error, while a missing row or a null content is a success without a value. A folder's
// empty content comes back as an empty string.
Result<std::optional<std::string>, DatabaseError> SeedWriter::storedContent(const std::string& documentKey) const {
  auto row = db.connection().selectOne("SELECT content FROM documents WHERE id = ?", {ids.seedUuid(documentKey)});
  if (!row) return fail(sqlFailure(row.error()));
  if (!row.value() || row.value()->at(0).isNull()) return std::optional<std::string>();
  return std::optional<std::string>(row.value()->at(0).asText());
}

// Decodes the Markdown as UTF-8, converts it to the editor's content, lifts the tabletop fences
// and last maps the entity references to stored ids. For a folder none of this runs and the
// Markdown is not read.
Result<void, DatabaseError> writeSampleDocument(const SeedWriter& writer, const std::string& projectId,
                                                const DateTime& time, const SampleDocument& d, const char* markdown) {
  // The string_view makes this compare the text; comparing the bare pointers would not.
  const bool folder = std::string_view(d.type) == "folder";
  return writeSampleDocumentContent(
      writer, projectId, time, d,
      folder ? std::string()
             : writer.ids.mapEntityRefIds(editor::liftTabletopFences(
                   editor::DocumentSerializer::fromMarkdown(QString::fromUtf8(markdown)))));
}

// The entry for content that is already in the editor's form. It is stored as given, so entity
// references in it must be mapped beforehand. The key, parent and project stay seed keys until
// upsertDocument maps them.
Result<void, DatabaseError> writeSampleDocumentContent(const SeedWriter& writer, const std::string& projectId,
                                                       const DateTime& time, const SampleDocument& d,
                                                       const std::string& content) {
  const bool folder = std::string_view(d.type) == "folder";
  database::DocumentsTableCompanion c;
  c.id = std::string(d.key);
  c.projectId = projectId;
  // A null parent pointer becomes an explicit null, which places the document at the root.
  c.parentId = d.parent ? Value<std::string>(std::string(d.parent)) : Value<std::string>::null();
  c.title = std::string(d.title);
  // A folder's content and version stay absent, whatever content was passed, and upsertDocument
  // then fills in an empty text and version 0.
  if (!folder) {
    c.content = content;
    c.contentVersion = std::int64_t{1};
  }
  c.documentType = std::string(d.type);
  c.isFolder = folder;
  c.includeInCompile = d.includeInCompile;
  c.sortOrder = std::int64_t{d.sortOrder};
  c.depth = std::int64_t{d.depth};
  c.status = std::string(d.status);
  c.synopsis = d.synopsis ? Value<std::string>(*d.synopsis) : Value<std::string>::null();
  c.targetWordCount = d.target ? Value<std::int64_t>(*d.target) : Value<std::int64_t>::null();
  c.metadata = d.metadata ? *d.metadata : std::string("{}");
  if (d.folderType) c.folderType = std::string(d.folderType);
  c.createdAt = time;
  c.updatedAt = time;
  return writer.upsertDocument(c);
}

// Builds a folder with no parent at depth 0 and keeps it out of the compile. The document type is
// "folder", which is what makes the writer skip the content; folderType is a separate column.
Result<void, DatabaseError> writeRootFolder(const SeedWriter& writer, const std::string& projectId,
                                            const DateTime& time, const char* key, const char* title, int sortOrder,
                                            const char* folderType) {
  SampleDocument folder{key, nullptr, title, sortOrder, 0, "folder", "draft", std::nullopt, std::nullopt,
                        std::nullopt, false, folderType};
  return writeSampleDocument(writer, projectId, time, folder, "");
}

Result<void, DatabaseError> writeRootFolders(const SeedWriter& writer, const std::string& projectId,
                                             const DateTime& time, std::span<const SampleFolder> folders) {
  for (const SampleFolder& f : folders) {
    if (auto done = writeRootFolder(writer, projectId, time, f.key, f.title, f.sortOrder, f.folderType); !done) {
      return done;
    }
  }
  return {};
}

Result<void, DatabaseError> upsertLayoutPage(const SeedWriter& writer, const SeedLayoutPage& page,
                                             const DateTime& time) {
  Json anchor = Json::object();
  // The mapping has to happen before the anchor becomes text, because the row's contentAnchor is
  // passed on as finished JSON. The paragraph's node id is no seed key and stays as it is.
  anchor["documentId"] = writer.ids.seedUuid(page.anchorDocumentId);
  anchor["paragraphNodeId"] = page.anchorNodeId;
  database::LayoutPageRow row;
  row.id = writer.ids.seedUuid(page.id);
  row.documentId = writer.ids.seedUuid(page.documentId);
  row.projectId = writer.ids.seedUuid(page.projectId);
  row.pageNumber = page.pageNumber;
  row.pageWidth = page.width;
  row.pageHeight = page.height;
  row.contentAnchor = dumpJson(anchor);
  row.createdAt = time;
  row.updatedAt = time;
  return database::LayoutOperations(writer.db).upsertPage(row);
}

Result<void, DatabaseError> upsertLayoutElement(const SeedWriter& writer, const SeedLayoutElement& element,
                                                const DateTime& time) {
  database::LayoutElementRow row;
  row.id = writer.ids.seedUuid(element.id);
  row.pageId = writer.ids.seedUuid(element.pageId);
  row.projectId = writer.ids.seedUuid(element.projectId);
  row.type = element.type;
  row.x = element.x;
  row.y = element.y;
  row.width = element.width;
  row.height = element.height;
  row.rotation = 0;
  row.zIndex = element.zIndex;
  // Passed on unchanged, so ids inside this JSON must already be the stored ones. The same holds
  // for the document id given to flowFrameContent.
  row.contentJson = element.contentJson;
  row.styleJson = element.styleJson;
  row.locked = false;
  row.visible = true;
  row.opacity = 1.0;
  row.flowOrder = element.flowOrder;
  row.createdAt = time;
  row.updatedAt = time;
  return database::LayoutOperations(writer.db).upsertElement(row);
}

std::string flowFrameContent(const std::string& documentId, const std::string& startNodeId,
                             const std::string& endNodeId) {
  Json content = Json::object();
  content["documentId"] = documentId;
  content["startNodeId"] = startNodeId;
  content["endNodeId"] = endNodeId;
  return dumpJson(content);
}

// Collects the ids in the order of the nodes. Missing, empty or unreadable content gives an empty
// list, as does content without a list of nodes.
std::vector<std::string> extractAllNodeIds(const std::optional<std::string>& content) {
  if (!content || content->empty()) return {};
  auto parsed = parseJson(std::string_view(*content));
  if (!parsed || !parsed.value().is_object()) return {};
  const Json* nodes = jsonFind(parsed.value(), "nodes");
  if (!nodes || !nodes->is_array()) return {};
  std::vector<std::string> ids;
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    const Json* id = jsonFind(node, "id");
    if (!id || id->is_null()) continue;
    // A node with a missing or null id is skipped, but an id of another type drops the whole
    // result: ids "a", null, "b" give "a" and "b", while "a", 7, "b" give nothing.
    if (!id->is_string()) return {};
    ids.push_back(id->get<std::string>());
  }
  return ids;
}

// Looks at the first node alone. If that one has no id and the second has "b", this gives no
// value, where extractAllNodeIds gives "b".
std::optional<std::string> extractFirstNodeId(const std::optional<std::string>& content) {
  if (!content || content->empty()) return std::nullopt;
  auto parsed = parseJson(std::string_view(*content));
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  const Json* nodes = jsonFind(parsed.value(), "nodes");
  if (!nodes || !nodes->is_array() || nodes->empty() || !nodes->front().is_object()) return std::nullopt;
  const Json* id = jsonFind(nodes->front(), "id");
  if (!id || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

// Leaves the project with one empty scratchpad entry whose id is the project's own id. The id is
// used unmapped, so it must be the stored one and not a seed key.
Result<void, DatabaseError> resetScratchpad(database::AppDatabase& db, const std::string& projectId,
                                            const DateTime& time) {
  // The time is turned into text before the delete, so a time that can't be written fails while
  // the entries are still untouched.
  auto stamp = time.toSqlText();
  if (!stamp) return fail(DatabaseError(database::FormatError{stamp.error().message}));
  sql::Database& connection = db.connection();
  if (auto cleared = connection.execute("DELETE FROM scratchpad_entries WHERE project_id = ? AND id <> ?",
                                        {projectId, projectId});
      !cleared) {
    return fail(sqlFailure(cleared.error()));
  }
  // Replaces the project's main entry if the delete above spared it, and creates it otherwise.
  auto written = connection.execute(
      "INSERT OR REPLACE INTO scratchpad_entries (id, project_id, content, updated_at) VALUES (?, ?, ?, ?)",
      {projectId, projectId, std::string(), *stamp});
  if (!written) return fail(sqlFailure(written.error()));
  return {};
}

// Gives "[]" for no texts; optionalList checks for an empty list before it calls this, to keep the
// column absent.
std::string jsonTexts(const std::vector<std::string>& texts) {
  Json list = Json::array();
  for (const std::string& t : texts) list.push_back(t);
  return dumpJson(list);
}

}  // namespace tellwick::samples

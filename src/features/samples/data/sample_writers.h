#pragma once

// The row writers every sample uses. Each takes its table's companion with
// seed keys in its id columns and JSON id lists, maps them to ids through the
// seeding's context, fills the table's sample defaults where a column is
// absent, and writes the row (replacing one with the same id). Every value is
// bound. They run inside the seeding's transaction.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/database/tables/calendar_systems_table.h"
#include "core/database/tables/characters_table.h"
#include "core/database/tables/database_error.h"
#include "core/database/tables/documents_table.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"
#include "core/database/tables/projects_table.h"
#include "core/database/tables/relationships_table.h"
#include "core/database/tables/timeline_events_table.h"
#include "core/database/tables/value.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::samples {

class SeedContext;

using database::DatabaseError;
using database::Value;

// The value when given, else the default.
template <class T>
Value<T> withDefault(const Value<T>& value, T fallback) {
  return value.present() ? value : Value<T>(std::move(fallback));
}

struct SeedWriter {
  database::AppDatabase& db;
  SeedContext& ids;

  Result<void, DatabaseError> upsertProject(database::ProjectsTableCompanion c) const;
  // Counts words and characters of the content when the companion gives none.
  Result<void, DatabaseError> upsertDocument(database::DocumentsTableCompanion c) const;
  Result<void, DatabaseError> upsertCharacter(database::CharactersCompanion c) const;
  Result<void, DatabaseError> upsertLocation(database::LocationsCompanion c) const;
  Result<void, DatabaseError> upsertOrganization(database::OrganizationsCompanion c) const;
  Result<void, DatabaseError> upsertRelationship(database::RelationshipsCompanion c) const;
  Result<void, DatabaseError> upsertTimelineEvent(database::TimelineEventsTableCompanion c) const;
  // The row as given: its ids are already mapped.
  Result<void, DatabaseError> upsertCalendarSystem(const database::CalendarSystemsTableCompanion& c) const;

  // The stored content of the document a seed key names; none without a row.
  Result<std::optional<std::string>, DatabaseError> storedContent(const std::string& documentKey) const;
};

// A binder row of a sample, with seed keys; a document with content gets it
// from Markdown (its entity markers naming rows by seed key).
struct SampleDocument {
  const char* key;
  const char* parent;  // null for a root folder
  const char* title;
  int sortOrder;
  int depth;
  const char* type;  // "folder" makes a folder
  const char* status;
  std::optional<std::string> metadata;  // JSON text; "{}" when none
  std::optional<std::string> synopsis;
  std::optional<std::int64_t> target;
  bool includeInCompile = true;
  const char* folderType = nullptr;
};
// Writes the row; `markdown` is converted for any row but a folder.
Result<void, DatabaseError> writeSampleDocument(const SeedWriter& writer, const std::string& projectId,
                                                const DateTime& time, const SampleDocument& doc,
                                                const char* markdown);
// The same with content already in the stored format (hand-built document JSON).
Result<void, DatabaseError> writeSampleDocumentContent(const SeedWriter& writer, const std::string& projectId,
                                                       const DateTime& time, const SampleDocument& doc,
                                                       const std::string& content);
// A root folder: no parent, left out of the compile, status "draft".
Result<void, DatabaseError> writeRootFolder(const SeedWriter& writer, const std::string& projectId,
                                            const DateTime& time, const char* key, const char* title, int sortOrder,
                                            const char* folderType);
// Root folders in their order, each sorted by its own number.
struct SampleFolder {
  const char* key;
  const char* title;
  int sortOrder;
  const char* folderType;
};
Result<void, DatabaseError> writeRootFolders(const SeedWriter& writer, const std::string& projectId,
                                             const DateTime& time, std::span<const SampleFolder> folders);

// One hand-laid page of a sample (the ids are seed keys or ids), anchored
// at a node of its document; replaces a page with the same id.
struct SeedLayoutPage {
  std::string id;
  std::string documentId;
  std::string projectId;
  std::int64_t pageNumber = 1;
  double width = 0;
  double height = 0;
  std::string anchorDocumentId;
  std::string anchorNodeId;
};
Result<void, DatabaseError> upsertLayoutPage(const SeedWriter& writer, const SeedLayoutPage& page,
                                             const DateTime& time);

// One frame of a sample's page: unrotated, unlocked, visible and opaque.
struct SeedLayoutElement {
  std::string id;
  std::string pageId;
  std::string projectId;
  std::string type;  // a LayoutElementType name ("flowContent", "imageFrame")
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::int64_t zIndex = 0;
  std::optional<std::string> contentJson;
  std::optional<std::string> styleJson;
  std::optional<std::int64_t> flowOrder;
};
Result<void, DatabaseError> upsertLayoutElement(const SeedWriter& writer, const SeedLayoutElement& element,
                                                const DateTime& time);

// A flow frame's content: {"documentId", "startNodeId", "endNodeId"}, in that order.
std::string flowFrameContent(const std::string& documentId, const std::string& startNodeId,
                             const std::string& endNodeId);

// The node ids of stored document content, in order; empty for anything
// that is not an object with a "nodes" list, or when a node's id is neither
// text nor null.
std::vector<std::string> extractAllNodeIds(const std::optional<std::string>& content);
// The first node's id; none when the first node is no object or has no text id.
std::optional<std::string> extractFirstNodeId(const std::optional<std::string>& content);

// Leaves the project with one empty scratchpad entry whose id is the project id.
Result<void, DatabaseError> resetScratchpad(database::AppDatabase& db, const std::string& projectId,
                                            const DateTime& time);

// A JSON list of texts, compact ("[\"a\",\"b\"]").
std::string jsonTexts(const std::vector<std::string>& texts);

}  // namespace tellwick::samples

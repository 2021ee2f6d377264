/*
 * Collects everything in a project that is linked to one entity, as items with an id, a label and
 * a type. getReferences() makes a ReferenceReader for the call and picks its method by entity
 * type. That method gathers ids from the subject's own lists and from link tables, then turns them
 * into named items through addFound() and lookUp(), which keep to the project. Links stored only
 * on the other side are found by separate queries and merged without repeating items. An id
 * without a row is left out silently, while the first failed read ends the call with its error.
 */
#include "features/cross_references/data/repositories/cross_reference_repository.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/lenient_rows.h"
#include "core/database/tables/all_tables.h"

namespace tellwick::cross_references {

namespace {

using database::DatabaseError;
using database::Query;
using Type = CrossReferenceEntityType;

// Well below the engine's limit of bound values in one statement.
constexpr std::size_t kLookupBatch = 400;

// An error means that a read failed. A missing row is not an error: it shows as an absent entry,
// an empty optional or an empty list.
template <class T>
using Found = Result<T, DatabaseError>;

// Used when a second source is merged into a list, to leave out what the first source already
// gave.
bool listed(const std::vector<CrossReferenceItem>& items, const std::string& id) {
  return std::any_of(items.begin(), items.end(), [&](const CrossReferenceItem& item) { return item.id == id; });
}

// Compares whole ids of a parsed list, so "c1" is not found in a list that holds only "c10".
bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Each distinct id once, in order of first appearance.
std::vector<std::string> distinctIds(std::vector<std::string> ids) {
  // insert() reports false for an id it already holds, and that copy is erased: a, b, a becomes a,
  // b.
  std::unordered_set<std::string> seen;
  std::erase_if(ids, [&](const std::string& id) { return !seen.insert(id).second; });
  return ids;
}

// A count of 3 gives "?, ?, ?". A count of 0 would give an empty text, but lookUp() does not ask
// for one, as its loop is not entered without ids.
std::string placeholders(std::size_t count) {
  std::string out;
  out.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// Lives for one getReferences() call and is bound to one project. It caches nothing between reads,
// so each method sees the tables as they are when it queries them.
class ReferenceReader {
 public:
  ReferenceReader(database::AppDatabase& db, std::string projectId, CrossReferenceRepository::Lookups lookups)
      : db_(db), projectId_(std::move(projectId)), lookups_(lookups) {}

  Found<CrossReferenceResult> character(const std::string& id);
  Found<CrossReferenceResult> location(const std::string& id);
  Found<CrossReferenceResult> organization(const std::string& id);
  Found<CrossReferenceResult> document(const std::string& id);
  Found<CrossReferenceResult> tag(const std::string& id);
  Found<CrossReferenceResult> plotline(const std::string& id);
  Found<CrossReferenceResult> timelineEvent(const std::string& id);

 private:
  // The rows of the project's `table` with these ids, by id.
  template <class Table>
  Found<std::unordered_map<std::string, typename Table::Row>> lookUp(const Table& table,
                                                                     const std::vector<std::string>& ids) const {
    std::unordered_map<std::string, typename Table::Row> out;
    const auto keep = [&](const Query& query) -> Result<void, DatabaseError> {
      auto rows = database::selectLeniently(table, query);
      if (!rows) return fail(rows.error());
      // The first row of an id stays if the same id is read again. The map copies the key before
      // it moves the row into the value, so using row.id and moving the row in one call works.
      for (auto& row : rows.value()) out.try_emplace(row.id, std::move(row));
      return {};
    };
    // This mode runs one statement for each id in the list, repeats included. It fills the same
    // map as the batched way below, so callers need not know which is in use.
    if (lookups_ == CrossReferenceRepository::Lookups::onePerId) {
      for (const std::string& id : ids) {
        if (auto read = keep(Query{.where = "id = ? AND project_id = ?", .args = {id, projectId_}}); !read) {
          return fail(read.error());
        }
      }
      return out;
    }
    // Repeats are removed first, so that no id is bound twice or asked for in two batches. 900
    // distinct ids make batches of 400, 400 and 100.
    const std::vector<std::string> unique = distinctIds(ids);
    for (std::size_t start = 0; start < unique.size(); start += kLookupBatch) {
      const std::size_t count = std::min(kLookupBatch, unique.size() - start);
      Query query{.where = "project_id = ? AND id IN (" + placeholders(count) + ")", .args = {projectId_}};
      // The ids follow the project id, in the order of the question marks in the condition. A full
      // batch therefore binds 401 values.
      for (std::size_t i = 0; i < count; ++i) query.args.emplace_back(unique[start + i]);
      if (auto read = keep(query); !read) return fail(read.error());
    }
    return out;
  }

  template <class Table>
  Found<std::optional<typename Table::Row>> lookUpOne(const Table& table, const std::string& id) const {
    // Three outcomes: an error if the read failed, an empty optional if the project has no such
    // row, or the row itself, moved out of the local map.
    auto rows = lookUp(table, {id});
    if (!rows) return fail(rows.error());
    auto it = rows.value().find(id);
    if (it == rows.value().end()) return std::optional<typename Table::Row>();
    return std::optional<typename Table::Row>(std::move(it->second));
  }

  // One item per id of `ids` that names a row, in list order (repeats repeat).
  template <class Table, class Label>
  Result<void, DatabaseError> addFound(const Table& table, const std::vector<std::string>& ids, Type type,
                                       Label label, std::vector<CrossReferenceItem>& into) const {
    auto rows = lookUp(table, ids);
    if (!rows) return fail(rows.error());
    // Walks the ids and not the map, whose order is arbitrary. For x, y, x with no row for y, the
    // result is x twice. Callers that want each item once pass distinct ids or check with
    // listed().
    for (const std::string& id : ids) {
      if (auto it = rows.value().find(id); it != rows.value().end()) {
        into.push_back(CrossReferenceItem{id, label(it->second), type, std::nullopt, std::nullopt});
      }
    }
    return {};
  }

  // This and the four wrappers after it tie a table to its item type and to the column used as
  // label, which is the title for documents and the name for the others.
  Result<void, DatabaseError> addCharacters(const std::vector<std::string>& ids, std::vector<CrossReferenceItem>& into) const {
    return addFound(db_.characters(), ids, Type::character, [](const auto& row) { return row.name; }, into);
  }
  Result<void, DatabaseError> addLocations(const std::vector<std::string>& ids, std::vector<CrossReferenceItem>& into) const {
    return addFound(db_.locations(), ids, Type::location, [](const auto& row) { return row.name; }, into);
  }
  Result<void, DatabaseError> addOrganizations(const std::vector<std::string>& ids,
                                               std::vector<CrossReferenceItem>& into) const {
    return addFound(db_.organizations(), ids, Type::organization, [](const auto& row) { return row.name; }, into);
  }
  Result<void, DatabaseError> addDocuments(const std::vector<std::string>& ids, std::vector<CrossReferenceItem>& into) const {
    return addFound(db_.documentsTable(), ids, Type::document, [](const auto& row) { return row.title; }, into);
  }
  Result<void, DatabaseError> addPlotlines(const std::vector<std::string>& ids, std::vector<CrossReferenceItem>& into) const {
    return addFound(db_.plotlinesTable(), ids, Type::plotline, [](const auto& row) { return row.name; }, into);
  }

  // The project's timeline events whose `list` column names `id`.
  template <class ListOf>
  Result<void, DatabaseError> addEventsListing(const std::string& id, ListOf listOf,
                                               std::vector<CrossReferenceItem>& into) const {
    // The ids sit inside a text column that has to be parsed, so all events of the project are
    // read and filtered here, not in the query.
    auto events = database::selectLeniently(db_.timelineEventsTable(), Query{.where = "project_id = ?", .args = {projectId_}});
    if (!events) return fail(events.error());
    for (const auto& event : events.value()) {
      if (contains(parseIdList(listOf(event)), id)) {
        into.push_back(CrossReferenceItem{event.id, event.title, Type::timelineEvent, std::nullopt, std::nullopt});
      }
    }
    return {};
  }

  database::AppDatabase& db_;
  std::string projectId_;
  CrossReferenceRepository::Lookups lookups_;
};

// The character's own row is not read. All three sources, relationships, locations and timeline
// events, are rows that name the character, so an unknown id simply gives empty lists.
Found<CrossReferenceResult> ReferenceReader::character(const std::string& id) {
  CrossReferenceResult result;
  auto relationships = database::selectLeniently(
      db_.relationships(), Query{.where = "project_id = ? AND (character_a_id = ? OR character_b_id = ?)",
                                 .args = {projectId_, id, id}});
  if (!relationships) return fail(relationships.error());
  // One entry per relationship and in the same order, repeats included, because the loop below
  // pairs both lists by index.
  std::vector<std::string> others;
  for (const auto& relationship : relationships.value()) {
    // A relationship of the subject with itself yields the subject.
    others.push_back(relationship.sourceCharacterId != id ? relationship.sourceCharacterId
                                                          : relationship.targetCharacterId);
  }
  auto characters = lookUp(db_.characters(), others);
  if (!characters) return fail(characters.error());
  // Two relationships with the same character give two items, each with its own strength and
  // label. A relationship whose other character has no row in the project is passed over.
  for (std::size_t i = 0; i < others.size(); ++i) {
    const auto it = characters.value().find(others[i]);
    if (it == characters.value().end()) continue;
    const auto& relationship = relationships.value()[i];
    // An empty custom label counts as none, and the relationship's type is shown instead.
    const bool custom = relationship.customLabel && !relationship.customLabel->empty();
    result.characters.push_back(CrossReferenceItem{others[i], it->second.name, Type::character,
                                                   strengthFromIntensity(relationship.strength),
                                                   custom ? *relationship.customLabel : relationship.type});
  }
  // The link between character and location is read from the location's list of characters, so
  // every location of the project has to be parsed.
  auto locations = database::selectLeniently(db_.locations(), Query{.where = "project_id = ?", .args = {projectId_}});
  if (!locations) return fail(locations.error());
  for (const auto& location : locations.value()) {
    if (contains(parseIdList(location.characterIds), id)) {
      result.locations.push_back(CrossReferenceItem{location.id, location.name, Type::location, std::nullopt, std::nullopt});
    }
  }
  if (auto events = addEventsListing(id, [](const auto& e) { return e.characterIds; }, result.timelineEvents); !events) {
    return fail(events.error());
  }
  return result;
}

Found<CrossReferenceResult> ReferenceReader::location(const std::string& id) {
  CrossReferenceResult result;
  auto subject = lookUpOne(db_.locations(), id);
  if (!subject) return fail(subject.error());
  // Without a row for the subject only its own lists are skipped. The searches below still run and
  // may find locations and events that name the id.
  if (const auto& location = subject.value()) {
    if (auto r = addLocations(parseIdList(location->connectedLocationIds), result.locations); !r) return fail(r.error());
    if (auto r = addDocuments(parseIdList(location->sceneIds), result.documents); !r) return fail(r.error());
    if (auto r = addCharacters(parseIdList(location->characterIds), result.characters); !r) return fail(r.error());
  }
  // Connections stored only on the other side.
  auto others = database::selectLeniently(db_.locations(),
                                          Query{.where = "project_id = ? AND id != ?", .args = {projectId_, id}});
  if (!others) return fail(others.error());
  for (const auto& other : others.value()) {
    // A connection stored on both sides has already been added from the subject's own list;
    // listed() keeps it from appearing a second time.
    if (contains(parseIdList(other.connectedLocationIds), id) && !listed(result.locations, other.id)) {
      result.locations.push_back(CrossReferenceItem{other.id, other.name, Type::location, std::nullopt, std::nullopt});
    }
  }
  if (auto events = addEventsListing(id, [](const auto& e) { return e.locationIds; }, result.timelineEvents); !events) {
    return fail(events.error());
  }
  return result;
}

Found<CrossReferenceResult> ReferenceReader::organization(const std::string& id) {
  CrossReferenceResult result;
  auto subject = lookUpOne(db_.organizations(), id);
  if (!subject) return fail(subject.error());
  // An organization that is not in the project gives an empty result, and its children are not
  // searched either.
  if (!subject.value()) return result;
  const auto& organization = *subject.value();
  // Appends the second list to the first and keeps the first appearance of each id. Leaders a, b
  // and members b, c give a, b, c, so someone who is both is shown once, among the leaders.
  const auto joined = [](std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return distinctIds(std::move(first));
  };
  if (auto r = addCharacters(joined(parseIdList(organization.leaderIds), parseIdList(organization.memberIds)),
                             result.characters);
      !r) {
    return fail(r.error());
  }
  if (auto r = addLocations(joined(parseIdList(organization.headquarterIds), parseIdList(organization.territoryIds)),
                            result.locations);
      !r) {
    return fail(r.error());
  }
  std::vector<std::string> related =
      joined(parseIdList(organization.alliedOrganizationIds), parseIdList(organization.rivalOrganizationIds));
  // The parent comes after allies and rivals, and adds nothing if it is already one of them.
  if (organization.parentOrganizationId) related = joined(std::move(related), {*organization.parentOrganizationId});
  if (auto r = addOrganizations(related, result.organizations); !r) return fail(r.error());
  auto children = database::selectLeniently(
      db_.organizations(),
      Query{.where = "project_id = ? AND parent_organization_id = ? AND id != ?", .args = {projectId_, id, id}});
  if (!children) return fail(children.error());
  for (const auto& child : children.value()) {
    // A child that is also an ally or a rival is in the list by now and must not be added again.
    if (!listed(result.organizations, child.id)) {
      result.organizations.push_back(
          CrossReferenceItem{child.id, child.name, Type::organization, std::nullopt, std::nullopt});
    }
  }
  return result;
}

Found<CrossReferenceResult> ReferenceReader::document(const std::string& id) {
  CrossReferenceResult result;
  auto subject = lookUpOne(db_.documentsTable(), id);
  if (!subject) return fail(subject.error());
  // Links of a document outside the project are not followed.
  if (subject.value()) {
    // Bookmarks are selected by document id alone. Targets in other projects drop out in
    // addDocuments(), whose lookup asks for the project as well.
    auto from = database::selectLeniently(db_.bookmarksTable(), Query{.where = "source_doc_id = ?", .args = {id}});
    if (!from) return fail(from.error());
    std::vector<std::string> targets;
    for (const auto& bookmark : from.value()) targets.push_back(bookmark.targetDocId);
    if (auto r = addDocuments(targets, result.documents); !r) return fail(r.error());

    auto to = database::selectLeniently(db_.bookmarksTable(), Query{.where = "target_doc_id = ?", .args = {id}});
    if (!to) return fail(to.error());
    std::vector<std::string> sources;
    for (const auto& bookmark : to.value()) sources.push_back(bookmark.sourceDocId);
    // Gathered apart from the result, because addDocuments() appends without looking for repeats.
    std::vector<CrossReferenceItem> backlinks;
    if (auto r = addDocuments(sources, backlinks); !r) return fail(r.error());
    // Checked one by one against the growing list, so a document linked in both directions, or one
    // that holds several bookmarks to the subject, adds no second item here.
    for (auto& item : backlinks) {
      if (!listed(result.documents, item.id)) result.documents.push_back(std::move(item));
    }

    auto children = database::selectLeniently(db_.documentsTable(),
                                              Query{.where = "parent_id = ? AND project_id = ?", .args = {id, projectId_}});
    if (!children) return fail(children.error());
    // Direct children only; documents further down the tree are not followed.
    for (const auto& child : children.value()) {
      if (!listed(result.documents, child.id)) {
        result.documents.push_back(CrossReferenceItem{child.id, child.title, Type::document, std::nullopt, std::nullopt});
      }
    }
    // The parent is looked up within the project, so one that is gone or belongs elsewhere is left
    // out. It comes last and is skipped if a bookmark has already brought it in.
    if (const auto& parentId = subject.value()->parentId) {
      auto parent = lookUpOne(db_.documentsTable(), *parentId);
      if (!parent) return fail(parent.error());
      if (parent.value() && !listed(result.documents, *parentId)) {
        result.documents.push_back(
            CrossReferenceItem{*parentId, parent.value()->title, Type::document, std::nullopt, std::nullopt});
      }
    }

    auto links = database::selectLeniently(db_.documentTags(), Query{.where = "document_id = ?", .args = {id}});
    if (!links) return fail(links.error());
    // The link table gives only ids. The names come from the tags table, where the lookup also
    // drops tags of other projects.
    std::vector<std::string> tagIds;
    for (const auto& link : links.value()) tagIds.push_back(link.tagId);
    if (auto r = addFound(db_.tags(), tagIds, Type::tag, [](const auto& row) { return row.name; }, result.tags); !r) {
      return fail(r.error());
    }

    auto points = database::selectLeniently(db_.plotPointsTable(), Query{.where = "document_id = ?", .args = {id}});
    if (!points) return fail(points.error());
    std::vector<std::string> plotlineIds;
    for (const auto& point : points.value()) plotlineIds.push_back(point.plotlineId);
    // Several plot points of one document may belong to the same plotline, which should appear
    // once.
    if (auto r = addPlotlines(distinctIds(std::move(plotlineIds)), result.plotlines); !r) return fail(r.error());
  }
  // Stands outside the check for the subject because the query itself is limited to the project.
  // Events linked to the id are returned even if the document has no row there.
  auto events = database::selectLeniently(
      db_.timelineEventsTable(), Query{.where = "project_id = ? AND linked_document_id = ?", .args = {projectId_, id}});
  if (!events) return fail(events.error());
  for (const auto& event : events.value()) {
    result.timelineEvents.push_back(CrossReferenceItem{event.id, event.title, Type::timelineEvent, std::nullopt, std::nullopt});
  }
  return result;
}

Found<CrossReferenceResult> ReferenceReader::tag(const std::string& id) {
  CrossReferenceResult result;
  // The links are selected by tag alone; addDocuments() then keeps the documents that belong to
  // the project.
  auto links = database::selectLeniently(db_.documentTags(), Query{.where = "tag_id = ?", .args = {id}});
  if (!links) return fail(links.error());
  std::vector<std::string> documentIds;
  for (const auto& link : links.value()) documentIds.push_back(link.documentId);
  if (auto r = addDocuments(documentIds, result.documents); !r) return fail(r.error());
  return result;
}

Found<CrossReferenceResult> ReferenceReader::plotline(const std::string& id) {
  CrossReferenceResult result;
  auto points = database::selectLeniently(db_.plotPointsTable(), Query{.where = "plotline_id = ?", .args = {id}});
  if (!points) return fail(points.error());
  std::vector<std::string> scenes;
  // A plot point's sceneId is looked up as a document id. Ids are made distinct, so a scene with
  // several plot points is listed once.
  for (const auto& point : points.value()) scenes.push_back(point.sceneId);
  if (auto r = addDocuments(distinctIds(std::move(scenes)), result.documents); !r) return fail(r.error());
  auto events = database::selectLeniently(
      db_.timelineEventsTable(), Query{.where = "project_id = ? AND plotline_id = ?", .args = {projectId_, id}});
  if (!events) return fail(events.error());
  for (const auto& event : events.value()) {
    result.timelineEvents.push_back(CrossReferenceItem{event.id, event.title, Type::timelineEvent, std::nullopt, std::nullopt});
  }
  return result;
}

Found<CrossReferenceResult> ReferenceReader::timelineEvent(const std::string& id) {
  CrossReferenceResult result;
  auto subject = lookUpOne(db_.timelineEventsTable(), id);
  if (!subject) return fail(subject.error());
  // Everything below comes from the event's own row, so without that row there is nothing to
  // collect.
  if (!subject.value()) return result;
  const auto& event = *subject.value();
  if (auto r = addCharacters(parseIdList(event.characterIds), result.characters); !r) return fail(r.error());
  if (auto r = addLocations(parseIdList(event.locationIds), result.locations); !r) return fail(r.error());
  if (event.linkedDocumentId) {
    if (auto r = addDocuments({*event.linkedDocumentId}, result.documents); !r) return fail(r.error());
  }
  const std::vector<ConnectionEntry> connections = parseConnections(event.connectionsJson);
  std::vector<std::string> targets;
  for (const auto& connection : connections) targets.push_back(connection.targetId);
  // All titles are fetched together, and the loop below goes through the connections again for
  // order and labels. addFound() does not fit here, since it gives its items no relationship
  // label.
  auto found = lookUp(db_.timelineEventsTable(), targets);
  if (!found) return fail(found.error());
  // Works per connection and not per target: two connections to the same event with different
  // labels give two items. A target without a row in the project is passed over.
  for (const auto& connection : connections) {
    if (auto it = found.value().find(connection.targetId); it != found.value().end()) {
      result.timelineEvents.push_back(CrossReferenceItem{connection.targetId, it->second.title, Type::timelineEvent,
                                                         std::nullopt, connection.label});
    }
  }
  if (event.plotlineId) {
    if (auto r = addPlotlines({*event.plotlineId}, result.plotlines); !r) return fail(r.error());
  }
  return result;
}

}  // namespace

// Keeps only a pointer to the database, which must outlive the repository.
CrossReferenceRepository::CrossReferenceRepository(database::AppDatabase& db, Lookups lookups)
    : db_(&db), lookups_(lookups) {}

Result<CrossReferenceResult, DatabaseError> CrossReferenceRepository::getReferences(const std::string& entityId,
                                                                                   CrossReferenceEntityType entityType,
                                                                                   const std::string& projectId) {
  // A new reader for each call, so calls for different projects share no state.
  ReferenceReader reader(*db_, projectId, lookups_);
  // There is no default case, so a compiler can warn when a new entity type is not handled. The
  // empty result after the switch is reached only by a value outside the listed ones.
  switch (entityType) {
    case Type::character: return reader.character(entityId);
    case Type::location: return reader.location(entityId);
    case Type::organization: return reader.organization(entityId);
    case Type::document: return reader.document(entityId);
    case Type::tag: return reader.tag(entityId);
    case Type::plotline: return reader.plotline(entityId);
    case Type::timelineEvent: return reader.timelineEvent(entityId);
  }
  return CrossReferenceResult{};
}

}  // namespace tellwick::cross_references

/*
 * Reads a project's rows and turns them into one immutable graph of nodes and edges. The
 * assembling method finishes its reads first and returns the first database error, so nothing is
 * built from a partial load. It then creates the nodes while recording their ids, and only
 * afterwards offers links to an edge list that drops those whose ends aren't recorded. That order
 * matters: an edge offered before its nodes exist would vanish silently. The lenient text readers
 * turn malformed stored lists and colours into empty lists or fallback colours, not errors.
 */
#include "features/graph_view/data/graph_assembler.h"

#include <QString>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/database/app_database.h"
#include "core/database/tables/bookmarks_table.h"
#include "core/database/tables/characters_table.h"
#include "core/database/tables/document_tags_table.h"
#include "core/database/tables/documents_table.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"
#include "core/database/tables/plot_points_table.h"
#include "core/database/tables/plotlines_table.h"
#include "core/database/tables/relationships_table.h"
#include "core/database/tables/tags_table.h"
#include "core/database/tables/timeline_events_table.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace tellwick::graph_view {

namespace assembly {

namespace {

// A list of plain strings (no escapes, ASCII only), as stored lists nearly
// always are, read without building a JSON tree; anything else is left to the
// full parser, so the result is the same.
std::optional<std::vector<std::string>> plainStringList(const std::string& text) {
  // The single cursor over the text; the steps below only move it forward, so the scan is one
  // linear pass. A nullopt means "not plain", while an engaged empty vector means a valid empty
  // list.
  std::size_t i = 0;
  const auto skipSpace = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  };
  skipSpace();
  if (i >= text.size() || text[i] != '[') return std::nullopt;
  ++i;
  std::vector<std::string> out;
  skipSpace();
  // The empty list is handled apart because the loop below demands a string first: "[]" gives an
  // engaged, empty result.
  if (i < text.size() && text[i] == ']') {
    ++i;
  } else {
    while (true) {
      if (i >= text.size() || text[i] != '"') return std::nullopt;
      // Start is the first character after the opening quote. When the inner loop stops on the
      // closing quote, i - start is the item's length.
      const std::size_t start = ++i;
      while (i < text.size() && text[i] != '"') {
        const auto c = static_cast<unsigned char>(text[i]);
        // The cast to unsigned makes bytes of multi-byte UTF-8 compare as 0x80 and above whatever
        // the signedness of char. A backslash would need decoding, which copying the raw slice
        // can't do.
        if (c == '\\' || c < 0x20 || c >= 0x80) return std::nullopt;
        ++i;
      }
      // The text ended inside a string.
      if (i >= text.size()) return std::nullopt;
      out.emplace_back(text, start, i - start);
      ++i;
      skipSpace();
      // After a comma the loop demands another opening quote, so a trailing comma as in ["a",]
      // isn't accepted here and goes to the full parser.
      if (i < text.size() && text[i] == ',') {
        ++i;
        skipSpace();
        continue;
      }
      if (i < text.size() && text[i] == ']') {
        ++i;
        break;
      }
      return std::nullopt;
    }
  }
  skipSpace();
  // Anything but whitespace after the closing bracket disqualifies the text.
  if (i != text.size()) return std::nullopt;
  return out;
}

}  // namespace

// Tries the quick scan first and builds a JSON tree only when that declines. Items that aren't
// strings are skipped one by one, so ["a", 1, "b"] gives a and b.
std::vector<std::string> parseJsonArray(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  // The vector lives inside the optional, so without the explicit move it would be copied on
  // return.
  if (auto plain = plainStringList(text)) return std::move(*plain);
  auto parsed = parseJson(std::string_view(text));
  if (!parsed || !parsed.value().is_array()) return out;
  for (const Json& item : parsed.value()) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// Guarantees that each returned object has a "targetId", which lets the assembler use at() on it;
// the type of that value isn't checked here.
std::vector<Json> parseConnectionsJson(const std::string& text) {
  std::vector<Json> out;
  if (text.empty()) return out;
  auto parsed = parseJson(std::string_view(text));
  if (!parsed || !parsed.value().is_array()) return out;
  for (const Json& item : parsed.value()) {
    if (item.is_object() && item.contains("targetId")) out.push_back(item);
  }
  return out;
}

namespace {

// Reads hex digits of either case, most significant first. Sixteen digits fill 64 bits exactly, so
// the length limit rules out overflow. On a bad digit the value is left half read, so callers use
// it only when the result is true.
bool readHex(const std::string& digits, std::uint64_t& value) {
  if (digits.empty() || digits.size() > 16) return false;
  value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return true;
}

// Removes one "#" wherever it stands; a second one stays and makes the hex reading fail.
std::string withoutFirstHash(std::string text) {
  if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash, 1);
  return text;
}

}  // namespace

std::uint32_t parseHexColor(const std::optional<std::string>& text, std::uint32_t fallback) {
  if (!text || text->empty()) return fallback;
  std::string rest = withoutFirstHash(*text);
  // Doubles each digit of the short form: "#abc" becomes "aabbcc" and so 0xFFAABBCC. The list is
  // built from the old characters before the assignment replaces them.
  if (rest.size() == 3) rest = {rest[0], rest[0], rest[1], rest[1], rest[2], rest[2]};
  std::uint64_t value = 0;
  if (rest.size() != 6 || !readHex(rest, value)) return fallback;
  return 0xFF000000u | static_cast<std::uint32_t>(value);
}

// A readable label wins; a missing, empty or unreadable one falls through to the status, and an
// unknown status gets the document kind's colour.
std::uint32_t documentColor(const std::string& status, const std::optional<std::string>& colorLabel) {
  if (colorLabel && !colorLabel->empty()) {
    std::uint64_t value = 0;
    // The mask keeps the low 32 bits. "#112233" is read as FF112233 and stays so; "#80112233" is
    // read as FF80112233 and loses the added FF, leaving 0x80112233.
    if (readHex("FF" + withoutFirstHash(*colorLabel), value)) return static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
  }
  if (status == "revised") return 0xFF2196F3;
  if (status == "final") return 0xFF4CAF50;
  return graphNodeKindColor(GraphNodeType::document);
}

}  // namespace assembly

namespace {

using database::DatabaseError;
using database::Query;

constexpr std::uint32_t kPlotlineFallback = graphNodeKindColor(GraphNodeType::plotline);
constexpr std::uint32_t kTagFallback = graphNodeKindColor(GraphNodeType::tag);
constexpr std::uint32_t kLocationColor = graphNodeKindColor(GraphNodeType::location);
constexpr std::uint32_t kOrganizationColor = graphNodeKindColor(GraphNodeType::organization);
constexpr std::uint32_t kEventFallback = graphNodeKindColor(GraphNodeType::timelineEvent);

// Roles are matched exactly, case included; an empty or unknown role gets the last colour.
std::uint32_t characterColor(const std::string& role) {
  if (role == "protagonist") return 0xFF2196F3;
  if (role == "antagonist") return 0xFFF44336;
  if (role == "supporting") return graphNodeKindColor(GraphNodeType::character);
  if (role == "minor") return 0xFFFF9800;
  return 0xFF9E9E9E;
}

Query ofProject(const std::string& projectId) { return Query{.where = "project_id = ?", .args = {projectId}}; }

// Joins the escaped names in the order given, with a comma only between them. Callers read the
// result row by position, so that order is part of their contract.
std::string columnList(std::initializer_list<const database::GeneratedColumn*> columns) {
  std::string out;
  for (const database::GeneratedColumn* column : columns) out += (out.empty() ? "" : ", ") + column->escapedName();
  return out;
}

// The live documents with only what the graph shows, read leniently: mapping
// whole rows (their texts, times and metadata) costs several times the query.
Result<std::vector<database::DocumentEntry>, DatabaseError> readDocuments(database::AppDatabase& db,
                                                                         const std::string& projectId) {
  const auto& t = db.documentsTable();
  // The column order here must match the indexes 0 to 6 read below; a column added in the middle
  // shifts the ones after it.
  const std::string sql = "SELECT " +
                          columnList({&t.id(), &t.parentId(), &t.title(), &t.documentType(), &t.colorLabel(),
                                      &t.status(), &t.wordCount()}) +
                          " FROM " + t.fromClause() + " WHERE project_id = ? AND is_deleted = 0";
  std::vector<database::DocumentEntry> out;
  auto read = db.connection().selectEach(sql, {projectId}, [&](const sql::Row& row) {
    // The row is filled in place. Fields outside the selected columns keep their defaults, so
    // users of this list must not rely on them.
    database::DocumentEntry& d = out.emplace_back();
    d.id = row.at(0).asText();
    d.parentId = row.at(1).asOptionalText();
    d.title = row.at(2).asText();
    d.documentType = row.at(3).asText();
    d.colorLabel = row.at(4).asOptionalText();
    d.status = row.at(5).asText();
    d.wordCount = row.at(6).asInt();
  });
  if (!read) return fail(DatabaseError(read.error()));
  return out;
}

// The project's documents' tag links as (document, tag).
Result<std::vector<std::pair<std::string, std::string>>, DatabaseError> readDocumentTags(
    database::AppDatabase& db, const std::string& projectId) {
  const auto& t = db.documentTags();
  // The subquery doesn't exclude deleted documents, so their links come back too; the assembler
  // filters them against the live documents.
  const std::string sql = "SELECT " + columnList({&t.documentId(), &t.tagId()}) + " FROM " + t.fromClause() +
                          " WHERE document_id IN (SELECT id FROM documents WHERE project_id = ?)";
  std::vector<std::pair<std::string, std::string>> out;
  auto read = db.connection().selectEach(
      sql, {projectId}, [&](const sql::Row& row) { out.emplace_back(row.at(0).asText(), row.at(1).asText()); });
  if (!read) return fail(DatabaseError(read.error()));
  return out;
}

// Edges whose two ends are nodes, and the de-duplication keys.
class EdgeList {
 public:
  // Keeps a pointer to the caller's set, which must outlive this object and already hold the node
  // ids when edges are added.
  explicit EdgeList(const std::unordered_set<std::string>& nodeIds) : nodeIds_(&nodeIds) {}

  void add(const std::string& source, const std::string& target, GraphEdgeType type,
           std::optional<std::string> label = std::nullopt, double weight = 0.5) {
    // A reference to a missing row is dropped silently. Repeated edges are kept here; callers that
    // need uniqueness check it themselves or use the unordered form.
    if (!nodeIds_->contains(source) || !nodeIds_->contains(target)) return;
    edges_.push_back(GraphEdge{source, target, type, std::move(label), weight});
  }
  // Only the first of A→B and B→A, per edge type.
  void addUnordered(const std::string& source, const std::string& target, GraphEdgeType type,
                    std::optional<std::string> label = std::nullopt) {
    if (!nodeIds_->contains(source) || !nodeIds_->contains(target)) return;
    // Sorting the two ids gives both directions one key: b to a and a to b both become "a|b". The
    // stored edge keeps the direction that came first.
    const bool inOrder = source < target;
    const std::string key = (inOrder ? source : target) + "|" + (inOrder ? target : source);
    // The keys are kept per type, so an alliance and a rivalry between the same two organizations
    // both survive.
    if (!pairs_[static_cast<int>(type)].insert(key).second) return;
    add(source, target, type, std::move(label));
  }

  // Moves the edges out, so call it once, after the last add.
  std::vector<GraphEdge> take() { return std::move(edges_); }

 private:
  const std::unordered_set<std::string>* nodeIds_;
  std::vector<GraphEdge> edges_;
  std::unordered_map<int, std::unordered_set<std::string>> pairs_;
};

}  // namespace

Result<std::shared_ptr<const ProjectGraph>, DatabaseError> GraphAssembler::assemble(const std::string& projectId) const {
  database::AppDatabase& db = *db_;
  auto characters = db.characters().select(ofProject(projectId));
  if (!characters) return fail(characters.error());
  auto locations = db.locations().select(ofProject(projectId));
  if (!locations) return fail(locations.error());
  auto tags = db.tags().select(ofProject(projectId));
  if (!tags) return fail(tags.error());
  auto plotlines = db.plotlinesTable().select(ofProject(projectId));
  if (!plotlines) return fail(plotlines.error());
  auto readDocs = readDocuments(db, projectId);
  if (!readDocs) return fail(readDocs.error());
  const std::vector<database::DocumentEntry>& documents = readDocs.value();
  auto events = db.timelineEventsTable().select(ofProject(projectId));
  if (!events) return fail(events.error());
  auto relationships = db.relationships().select(ofProject(projectId));
  if (!relationships) return fail(relationships.error());
  auto bookmarks = db.bookmarksTable().select(ofProject(projectId));
  if (!bookmarks) return fail(bookmarks.error());
  auto documentTags = readDocumentTags(db, projectId);
  if (!documentTags) return fail(documentTags.error());
  auto plotPoints = db.plotPointsTable().select(ofProject(projectId));
  if (!plotPoints) return fail(plotPoints.error());
  auto organizations = db.organizations().select(ofProject(projectId));
  if (!organizations) return fail(organizations.error());

  // Filled before the events are visited, because an event without its own colour borrows that of
  // its plotline.
  std::unordered_map<std::string, std::uint32_t> plotlineColors;
  for (const auto& plotline : plotlines.value())
    plotlineColors[plotline.id] = assembly::parseHexColor(plotline.color, kPlotlineFallback);

  std::vector<GraphNode> nodes;
  // One node is made per row of these seven lists, so the sum is the exact final size; the id set
  // below is sized from it.
  nodes.reserve(characters.value().size() + locations.value().size() + tags.value().size() +
                plotlines.value().size() + documents.size() + events.value().size() + organizations.value().size());
  std::unordered_set<std::string> nodeIds;
  nodeIds.reserve(nodes.capacity());
  // Roles, statuses and kinds repeat over thousands of nodes: one shared
  // text each instead of a copy per node.
  std::unordered_map<std::string, QString> texts;
  // The returned reference stays valid as more texts are added, since unordered_map doesn't move
  // its elements on rehash.
  const auto text = [&texts](const std::string& value) -> const QString& {
    auto found = texts.find(value);
    if (found == texts.end()) found = texts.emplace(value, QString::fromStdString(value)).first;
    return found->second;
  };
  // Adds the node and its id together, which keeps the set used for edge checks in step with the
  // node list.
  const auto node = [&](const std::string& id, GraphNodeType type, const std::string& label, std::uint32_t color,
                        QVariantMap metadata = {}) {
    nodes.push_back(GraphNode{id, type, label, color, std::move(metadata)});
    nodeIds.insert(id);
  };
  for (const auto& c : characters.value())
    node(c.id, GraphNodeType::character, c.name, characterColor(c.role), {{QStringLiteral("role"), text(c.role)}});
  for (const auto& l : locations.value())
    node(l.id, GraphNodeType::location, l.name, kLocationColor, {{QStringLiteral("type"), text(l.type)}});
  for (const auto& t : tags.value())
    node(t.id, GraphNodeType::tag, t.name, assembly::parseHexColor(t.color, kTagFallback));
  for (const auto& p : plotlines.value())
    node(p.id, GraphNodeType::plotline, p.name, assembly::parseHexColor(p.color, kPlotlineFallback));
  // Live documents only. The general id set mixes node kinds, so links that must end at a document
  // are tested against this one.
  std::unordered_set<std::string> documentIds;
  documentIds.reserve(documents.size());
  for (const auto& d : documents) {
    node(d.id, GraphNodeType::document, d.title, assembly::documentColor(d.status, d.colorLabel),
         {{QStringLiteral("status"), text(d.status)},
          {QStringLiteral("wordCount"), QVariant::fromValue<qlonglong>(d.wordCount)},
          {QStringLiteral("documentType"), text(d.documentType)}});
    documentIds.insert(d.id);
  }
  for (const auto& e : events.value()) {
    // An event's own colour wins, then its plotline's, then the kind's colour. A plotline id that
    // isn't found leaves the last.
    std::uint32_t color = kEventFallback;
    if (e.color) {
      color = static_cast<std::uint32_t>(*e.color);
    } else if (e.plotlineId) {
      if (const auto found = plotlineColors.find(*e.plotlineId); found != plotlineColors.end()) color = found->second;
    }
    QVariantMap metadata;
    if (e.plotlineId) metadata.insert(QStringLiteral("plotlineId"), QString::fromStdString(*e.plotlineId));
    node(e.id, GraphNodeType::timelineEvent, e.title, color, std::move(metadata));
  }
  for (const auto& o : organizations.value())
    node(o.id, GraphNodeType::organization, o.name, kOrganizationColor, {{QStringLiteral("type"), text(o.type)}});

  EdgeList edges(nodeIds);
  for (const auto& r : relationships.value()) {
    // Maps strengths 1 to 5 onto weights 0 to 1: 1 gives 0, 3 gives 0.5 and 5 gives 1. Dividing by
    // 4.0 keeps the fractions. A custom label replaces the type as the edge's label.
    edges.add(r.sourceCharacterId, r.targetCharacterId, GraphEdgeType::characterRelationship,
              r.customLabel ? *r.customLabel : r.type, static_cast<double>(r.strength - 1) / 4.0);
  }
  for (const auto& b : bookmarks.value()) {
    if (!documentIds.contains(b.sourceDocId) || !documentIds.contains(b.targetDocId)) continue;
    edges.add(b.sourceDocId, b.targetDocId, GraphEdgeType::documentBookmark,
              b.label.empty() ? std::nullopt : std::optional<std::string>(b.label));
  }
  for (const auto& d : documents) {
    // Runs from parent to child, heavier than the default 0.5. If the parent is deleted it has no
    // node, so the edge is dropped and the child stays.
    if (d.parentId) edges.add(*d.parentId, d.id, GraphEdgeType::documentHierarchy, std::nullopt, 0.8);
  }
  for (const auto& [documentId, tagId] : documentTags.value()) {
    if (documentIds.contains(documentId)) edges.add(documentId, tagId, GraphEdgeType::documentTag);
  }
  std::unordered_set<std::string> plotPointKeys;
  for (const auto& p : plotPoints.value()) {
    // Several plot points may join the same scene and plotline; only the first makes an edge.
    if (plotPointKeys.insert(p.sceneId + "|" + p.plotlineId).second)
      edges.add(p.sceneId, p.plotlineId, GraphEdgeType::plotPointScene);
  }
  // The locations are walked once per link type, which keeps edges of one type together in the
  // result; the events below are handled likewise.
  for (const auto& l : locations.value()) {
    for (const auto& id : assembly::parseJsonArray(l.characterIds)) edges.add(l.id, id, GraphEdgeType::characterLocation);
  }
  for (const auto& l : locations.value()) {
    for (const auto& id : assembly::parseJsonArray(l.sceneIds)) edges.add(l.id, id, GraphEdgeType::sceneLocation);
  }
  for (const auto& l : locations.value()) {
    // Two locations may each list the other; the unordered add turns that into one edge.
    for (const auto& id : assembly::parseJsonArray(l.connectedLocationIds))
      edges.addUnordered(l.id, id, GraphEdgeType::locationLocation);
  }
  for (const auto& e : events.value()) {
    if (e.linkedDocumentId) edges.add(e.id, *e.linkedDocumentId, GraphEdgeType::timelineDocument);
  }
  for (const auto& e : events.value()) {
    for (const auto& id : assembly::parseJsonArray(e.characterIds)) edges.add(e.id, id, GraphEdgeType::timelineCharacter);
  }
  for (const auto& e : events.value()) {
    for (const auto& id : assembly::parseJsonArray(e.locationIds)) edges.add(e.id, id, GraphEdgeType::timelineLocation);
  }
  for (const auto& e : events.value()) {
    for (const Json& entry : assembly::parseConnectionsJson(e.connectionsJson)) {
      // A malformed entry is skipped like any other malformed input: one
      // synced row must not hide the whole graph.
      const Json& target = entry.at("targetId");
      const auto label = entry.find("label");
      if (!target.is_string()) continue;
      // An absent or null label means an unlabelled edge, but a label of another type, such as a
      // number, discards the entry.
      if (label != entry.end() && !label->is_string() && !label->is_null()) continue;
      std::optional<std::string> text;
      if (label != entry.end() && label->is_string()) text = label->get<std::string>();
      edges.add(e.id, target.get<std::string>(), GraphEdgeType::timelineConnection, std::move(text));
    }
  }
  // Leaders and members use the plain add, so a character in both lists gets two edges, one of
  // each type. Alliances and rivalries may be recorded on both sides and go through the unordered
  // add.
  for (const auto& o : organizations.value()) {
    for (const auto& id : assembly::parseJsonArray(o.leaderIds))
      edges.add(o.id, id, GraphEdgeType::organizationLeader, std::string("leader"));
    for (const auto& id : assembly::parseJsonArray(o.memberIds))
      edges.add(o.id, id, GraphEdgeType::organizationMember, std::string("member"));
    for (const auto& id : assembly::parseJsonArray(o.headquarterIds))
      edges.add(o.id, id, GraphEdgeType::organizationHeadquarters, std::string("HQ"));
    for (const auto& id : assembly::parseJsonArray(o.territoryIds))
      edges.add(o.id, id, GraphEdgeType::organizationTerritory);
    for (const auto& id : assembly::parseJsonArray(o.alliedOrganizationIds))
      edges.addUnordered(o.id, id, GraphEdgeType::organizationAlliance, std::string("allied"));
    for (const auto& id : assembly::parseJsonArray(o.rivalOrganizationIds))
      edges.addUnordered(o.id, id, GraphEdgeType::organizationRivalry, std::string("rival"));
    if (o.parentOrganizationId)
      edges.add(*o.parentOrganizationId, o.id, GraphEdgeType::organizationHierarchy, std::nullopt, 0.8);
  }
  return std::make_shared<const ProjectGraph>(std::move(nodes), edges.take());
}

}  // namespace tellwick::graph_view

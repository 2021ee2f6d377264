/*
 * Stores compendium entries as document rows, lists them, and copies values both ways between an
 * entry and the blocks linked to it. From entry to blocks, syncToInlineBlocks asks the link index
 * for documents and has rewriteLinkedBlocks change each one, with a check that nobody else wrote
 * in between. From block to entry, postedBlockEditCopy queues a call that checks the target and
 * then replaces its custom fields. The service remembers size, digests and counts of the content
 * it wrote last; when a document still holds that content, only its linked nodes are read and
 * written again.
 */
#include "features/ttrpg/data/services/compendium_link_service.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>
#include <cstring>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "features/documents/domain/content_counts.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/ttrpg/domain/compendium_field_bridge.h"
#include "features/ttrpg/domain/ymra_slug.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/sql/database.h"

namespace tellwick::ttrpg {

using database::DatabaseError;
using editor::BlockFields;
using editor::DocumentSerializer;
using editor::NodePtr;

namespace {

constexpr const char* kLinkLogTag = "CompendiumLinkService";

// Sort order, then insertion, as the binder lists a project's rows.
constexpr const char* kLinkBinderOrder = " ORDER BY sort_order ASC, rowid ASC";

// Absent and empty differ: a missing key gives none, while a key with an empty value gives empty
// text.
std::optional<QString> linkFieldIfPresent(const BlockFields& fields, const char* key) {
  const QString k = QString::fromLatin1(key);
  return fields.contains(k) ? std::optional<QString>(fields.value(k)) : std::nullopt;
}

template <class Node>
NodePtr linkFieldMapCopy(const Node& node, const BlockFields& fields) {
  // The entry's map is handed over whole, not merged with the node's old fields.
  return node.copyWith({.fields = fields, .isCollapsed = std::nullopt});
}

// The linked node with the entry's values, or none when the node takes none
// (random tables: none of their keys is an entry field).
NodePtr linkedNodeWithFields(const editor::DocumentNode& node, const QString& entryId, const BlockFields& fields) {
  using namespace editor;
  // The link is tested once for all field map blocks, then the concrete class is found, because
  // each has its own copyWith. A new field map class needs a line here, or its blocks are passed
  // over.
  if (const auto* n = dynamic_cast<const FieldMapBlockNode*>(&node)) {
    if (n->linkedCompendiumId() != entryId) return nullptr;
    if (const auto* item = dynamic_cast<const ItemNode*>(n)) return linkFieldMapCopy(*item, fields);
    if (const auto* quest = dynamic_cast<const QuestNode*>(n)) return linkFieldMapCopy(*quest, fields);
    if (const auto* recipe = dynamic_cast<const RecipeNode*>(n)) return linkFieldMapCopy(*recipe, fields);
    if (const auto* affiliation = dynamic_cast<const AffiliationNode*>(n)) return linkFieldMapCopy(*affiliation, fields);
    if (const auto* ability = dynamic_cast<const AbilityNode*>(n)) return linkFieldMapCopy(*ability, fields);
    if (const auto* stat = dynamic_cast<const StatBlockNode*>(n)) {
      // The system is passed on its own as well as inside the field map.
      return stat->copyWith({.system = linkFieldIfPresent(fields, "system"), .fields = fields, .linkedCharacterId = std::nullopt,
                             .clearLinkedCharacterId = false, .isCollapsed = std::nullopt});
    }
    return nullptr;
  }
  if (const auto* room = dynamic_cast<const RoomEntryNode*>(&node)) {
    if (room->linkedCompendiumId() != entryId) return nullptr;
    // A room's values are first brought from the entry's custom fields to the block's own keys,
    // and only then picked by name.
    const BlockFields values = roomEntryBlockFields(fieldsToCustomFields(fields));
    return room->copyWith({.roomName = linkFieldIfPresent(values, "roomName"),
                           .readAloud = linkFieldIfPresent(values, "readAloud"),
                           .description = linkFieldIfPresent(values, "description"),
                           .monsters = linkFieldIfPresent(values, "monsters"),
                           .treasure = linkFieldIfPresent(values, "treasure"),
                           .isCollapsed = std::nullopt});
  }
  if (const auto* npc = dynamic_cast<const NpcDialogueNode*>(&node)) {
    if (npc->linkedCompendiumId() != entryId) return nullptr;
    return npc->copyWith({.npcName = linkFieldIfPresent(fields, "npcName"),
                          .dialogueText = linkFieldIfPresent(fields, "dialogueText"),
                          .isCollapsed = std::nullopt});
  }
  if (const auto* note = dynamic_cast<const DmNoteNode*>(&node)) {
    if (note->linkedCompendiumId() != entryId) return nullptr;
    return note->copyWith({.noteText = linkFieldIfPresent(fields, "noteText"),
                           .gmTitle = linkFieldIfPresent(fields, "gmTitle"),
                           .isCollapsed = std::nullopt});
  }
  return nullptr;
}

// Messages pass through redactSecrets before they reach the log.
QString linkErrorText(const DatabaseError& error) { return redactSecrets(QString::fromStdString(error.message())); }

// These must equal the writer's output byte for byte. If the writer's shape changes and they do
// not, storedNodeEntries finds no match and the documents take the slower whole rewrite.
constexpr std::string_view kStoredHead = R"({"version":1,"nodes":[)";
constexpr std::string_view kStoredTail = "]}";

// The node entries of content in the exact shape toJson writes (the head,
// compact objects joined by commas, the tail); none for any other shape.
std::optional<std::vector<std::string_view>> storedNodeEntries(std::string_view content) {
  if (content.size() < kStoredHead.size() + kStoredTail.size() || !content.starts_with(kStoredHead) ||
      !content.ends_with(kStoredTail)) {
    return std::nullopt;
  }
  std::vector<std::string_view> entries;
  // The entries lie between the head and this position. A document without nodes is head and tail
  // alone: the loop does not run and the result is an empty list, not none.
  const std::size_t end = content.size() - kStoredTail.size();
  std::size_t i = kStoredHead.size();
  while (i < end) {
    if (content[i] != '{') return std::nullopt;
    const std::size_t start = i;
    // Braces and brackets share one depth count and are not matched by kind; the reader parses an
    // entry before it is changed. Those inside texts are skipped and do not count.
    int depth = 0;
    bool inText = false;
    for (; i < end; ++i) {
      const char c = content[i];
      if (inText) {
        // To the next quote not escaped: the texts are most of the content.
        const void* quote = std::memchr(content.data() + i, '"', end - i);
        if (!quote) return std::nullopt;
        // Jumps to the quote found; the loop's own step then moves past it.
        i = static_cast<std::size_t>(static_cast<const char*>(quote) - content.data());
        // An odd number of backslashes before a quote means the quote is escaped: one backslash
        // keeps the text open, two are an escaped backslash and the quote closes it. The count
        // stops at the latest at the text's opening quote, so it cannot run off the start.
        std::size_t slashes = 0;
        while (content[i - 1 - slashes] == '\\') ++slashes;
        inText = slashes % 2 == 1;
      } else if (c == '"') {
        inText = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        break;
      }
    }
    // The tail was reached before the entry closed.
    if (i >= end) return std::nullopt;
    entries.push_back(content.substr(start, i + 1 - start));
    // i stood on the closing brace. After it comes either the end or a comma with another entry; a
    // trailing comma gives none.
    if (++i == end) break;
    if (content[i] != ',' || ++i == end) return std::nullopt;
  }
  return entries;
}

// An id the JSON writer copies as it is, so a node linking it holds its text.
bool writtenVerbatim(std::string_view id) {
  for (const char c : id) {
    // JSON escapes these characters, so a plain search for the id could miss a link. The cast
    // keeps bytes of 0x80 and up, negative where char is signed, from counting as control
    // characters.
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  // An empty id would be found in each entry.
  return !id.empty();
}

// Content this service wrote, with the linked top-level nodes' entries made
// again from the entry's values and every other entry kept as it is: what
// reading the whole document and writing it again gives, since the writer's
// own entries read back to the same entries. None when a node entry cannot be
// read alone or a linked node carries text (the counts would change).
std::optional<std::string> rewrittenLinkedEntries(std::string_view content, const std::string& entryId,
                                                  const BlockFields& fields, bool& changed) {
  changed = false;
  if (!writtenVerbatim(entryId)) return std::nullopt;
  const auto entries = storedNodeEntries(content);
  if (!entries) return std::nullopt;
  const QString entry = QString::fromStdString(entryId);
  std::string out;
  out.reserve(content.size() + 256);
  out += kStoredHead;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const std::string_view text = (*entries)[i];
    if (i) out += ',';
    // An entry without the id's text cannot link it and is copied byte for byte, without being
    // parsed.
    if (text.find(entryId) == std::string_view::npos) {
      out += text;
      continue;
    }
    // The entry is wrapped in a head and tail of its own, so the ordinary reader can take it as a
    // document of one node.
    std::string alone;
    alone.reserve(kStoredHead.size() + text.size() + kStoredTail.size());
    alone.append(kStoredHead).append(text).append(kStoredTail);
    auto read = DocumentSerializer::fromJsonFlexible(std::string_view(alone));
    if (!read || read.value()->nodes().size() != 1) return std::nullopt;
    const NodePtr& node = read.value()->nodes().front();
    NodePtr updated = linkedNodeWithFields(*node, entry, fields);
    // The id's text is there but this node is not linked by it, for example when it stands in a
    // value or in a nested block.
    if (!updated) {
      out += text;
      continue;
    }
    // The caller keeps the old word and character counts, which hold only while no text node is
    // replaced.
    if (dynamic_cast<const editor::TextNode*>(node.get()) || dynamic_cast<const editor::TextNode*>(updated.get())) {
      return std::nullopt;
    }
    out += DocumentSerializer::nodeToJson(*updated);
    changed = true;
  }
  out += kStoredTail;
  return out;
}

}  // namespace

QString compendiumStoredTitle(CompendiumDocumentType kind, const QString& title) {
  const QString trimmed = title.trimmed();
  if (!trimmed.isEmpty()) return trimmed;
  return QStringLiteral("Untitled ") + QString::fromUtf8(compendiumTypeLabel(kind));
}

CompendiumLinkService::CompendiumLinkService(database::AppDatabase& db, RecordModuleIds recordModuleIds)
    : db_(&db), links_(db), recordModuleIds_(std::move(recordModuleIds)) {
  // The seeds are drawn anew for each service, so digests can be compared only within one
  // instance.
  seeds_[0] = static_cast<std::size_t>(QRandomGenerator::global()->generate64());
  seeds_[1] = static_cast<std::size_t>(QRandomGenerator::global()->generate64());
}

// Two hashes of the same bytes under different seeds: content is taken for a match only when both
// agree, which makes a chance match far less likely than with one.
std::pair<std::size_t, std::size_t> CompendiumLinkService::digestOf(const std::string& content) const {
  const QByteArrayView bytes(content.data(), static_cast<qsizetype>(content.size()));
  return {qHash(bytes, seeds_[0]), qHash(bytes, seeds_[1])};
}

std::optional<CompendiumLinkService::Written> CompendiumLinkService::writtenByUs(const std::string& documentId,
                                                                                 const std::string& content) const {
  std::optional<Written> known;
  {
    // The lock covers only the lookup and the copy. The size is compared first, since it costs
    // nothing, and the digests are worked out after the lock is released.
    const std::lock_guard lock(writtenMutex_);
    const auto found = written_.find(documentId);
    if (found == written_.end() || found->second.size != content.size()) return std::nullopt;
    known = found->second;
  }
  if (known->digest != digestOf(content)) return std::nullopt;
  return known;
}

void CompendiumLinkService::rememberWritten(const std::string& documentId, const std::string& content, int words,
                                            int characters) const {
  // The digests are made before the lock is taken, so other threads do not wait for the hashing of
  // a long document.
  Written w{content.size(), digestOf(content), words, characters};
  const std::lock_guard lock(writtenMutex_);
  // Replaces the document's earlier record; only the latest content can match.
  written_[documentId] = w;
}

Result<QString, DatabaseError> CompendiumLinkService::uniqueEntityId(CompendiumDocumentType kind,
                                                                    const QString& storedTitle,
                                                                    const std::string& projectId) const {
  const std::string prefix(compendiumTypeIdPrefix(kind));
  std::string base = ymraEntityId(prefix, storedTitle.toStdString());
  // A base just one character longer than the prefix got nothing from the title, so the untitled
  // name of the kind is used instead.
  if (base.size() == prefix.size() + 1) {
    base = ymraEntityId(prefix, "Untitled " + std::string(compendiumTypeLabel(kind)));
  }
  // Every entry of the project counts, the trashed ones too: a restored
  // entry must not share its id.
  std::set<QString> taken = recordModuleIds_ ? recordModuleIds_(projectId) : std::set<QString>{};
  // The text search spares parsing rows that cannot hold an entity id; the parse then decides.
  // There is no test of the kind, so ids are unique across all kinds of the project.
  auto read = db_->connection().selectEach(
      "SELECT metadata_json FROM documents WHERE project_id = ? AND instr(metadata_json, 'ymraEntityId') > 0",
      {projectId}, [&](const sql::Row& row) {
        if (row.at(0).isNull()) return;
        const auto metadata = CompendiumDocumentMetadata::tryParse(
            parseCompendiumMetadataJson(std::optional<std::string>(row.at(0).asText())));
        if (metadata && !metadata->ymraEntityId.isEmpty()) taken.insert(metadata->ymraEntityId);
      });
  if (!read) return fail(DatabaseError(read.error()));
  QString candidate = QString::fromStdString(base);
  // With the base and its "_2" form both taken, the loop stops at "_3".
  for (int n = 2; taken.count(candidate) > 0; ++n) candidate = QString::fromStdString(base) + u'_' + QString::number(n);
  return candidate;
}

Result<std::string, DatabaseError> CompendiumLinkService::createFromInlineBlock(
    CompendiumDocumentType kind, const QString& title, const std::string& projectId,
    const std::optional<BlockFields>& inlineFields, const std::optional<Json>& customFields) const {
  // Custom fields that are not a JSON object are passed over like missing ones, and the inline
  // fields are used. With neither given the entry starts with no fields.
  Json fields = customFields && customFields->is_object() ? *customFields
                                                           : fieldsToCustomFields(inlineFields.value_or(BlockFields{}));
  return insertEntry(kind, title, projectId, std::move(fields), std::nullopt);
}

Result<std::string, DatabaseError> CompendiumLinkService::createEntry(CompendiumDocumentType kind, const QString& name,
                                                                     const std::string& projectId,
                                                                     const std::optional<QString>& moduleId) const {
  // A named entry starts with an empty object of custom fields; the module id is passed on as
  // given.
  return insertEntry(kind, name, projectId, Json::object(), moduleId);
}

Result<std::string, DatabaseError> CompendiumLinkService::insertEntry(CompendiumDocumentType kind, const QString& title,
                                                                     const std::string& projectId, Json customFields,
                                                                     const std::optional<QString>& moduleId) const {
  // The row's id is made here, before the insert, because the metadata has to name it as its
  // source document.
  const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  const QString storedTitle = compendiumStoredTitle(kind, title);
  // Built from the stored title, not the one passed in, so an entry without a title still gets an
  // id from its untitled name.
  auto entityId = uniqueEntityId(kind, storedTitle, projectId);
  if (!entityId) return fail(entityId.error());

  CompendiumDocumentMetadata metadata{kind};
  metadata.ymraEntityId = entityId.value();
  metadata.ymraModuleId = moduleId;
  metadata.customFields = std::move(customFields);
  // The source ids go into the base object that toMetadata is given, and the result is stored as
  // one JSON text.
  Json base = Json::object();
  base["ymraSourceProjectId"] = projectId;
  base["ymraSourceDocumentId"] = id;
  const std::string metadataText = dumpJson(metadata.toMetadata(base));

  auto companion = database::DocumentsTableCompanion::insert(id, projectId, storedTitle.toStdString());
  companion.metadata = metadataText;
  auto inserted = database::DocumentOperations(*db_).insertDocument(companion);
  if (!inserted) return fail(inserted.error());
  return id;
}

std::optional<QString> projectModuleId(const std::optional<Json>& projectMetadata) {
  // Looks up "moduleId" inside "ymra". A missing step or a value that is not a string gives none,
  // so the caller needs no checks of its own.
  if (!projectMetadata) return std::nullopt;
  const Json* ymra = jsonFind(*projectMetadata, "ymra");
  const Json* module = ymra ? jsonFind(*ymra, "moduleId") : nullptr;
  if (!module || !module->is_string()) return std::nullopt;
  return toQString(module->get_ref<const std::string&>());
}

Result<std::vector<CompendiumEntryInfo>, DatabaseError> CompendiumLinkService::getCompendiumEntriesOfType(
    CompendiumDocumentType kind, const std::string& projectId) const {
  return readEntries(projectId, kind);
}

Result<std::vector<CompendiumEntryInfo>, DatabaseError> CompendiumLinkService::getCompendiumEntries(
    const std::string& projectId) const {
  return readEntries(projectId, std::nullopt);
}

Result<std::vector<CompendiumEntryRow>, DatabaseError> CompendiumLinkService::getCompendiumEntryRows(
    const std::string& projectId) const {
  return readEntryRows(projectId, std::nullopt);
}

namespace {

// The kind a row's metadata names, read from its text as the decode would
// read it when that is certain: one object (or one encoded twice) naming
// "ymraEntityType" once, without \u escapes and without blanks around its
// colon. NULL when it is not certain, so such rows are always read and decoded.
const std::string& entryKindText() {
  // The same text goes into the index and the query, since SQLite uses an index on an expression
  // only where the query spells it alike. An index already in the database keeps the expression it
  // was made with, so changing this text calls for a new index name.
  static const std::string text = [] {
    // @ stands for the position of the name, which is 14 characters long. In plain JSON a quote, a
    // colon and a quote follow, so the value starts at 17 and ends at the next quote. In a text
    // encoded twice those quotes carry backslashes, the separator is 5 characters long, and the
    // value starts at 19 and ends at the next backslash. Any other shape gives the empty text.
    std::string t =
        "COALESCE(CASE WHEN instr(metadata_json, '\\u') = 0 AND instr(substr(metadata_json, @ + 14), 'ymraEntityType') = 0 "
        "THEN CASE WHEN substr(metadata_json, @ + 14, 3) = '\":\"' "
        "THEN substr(metadata_json, @ + 17, instr(substr(metadata_json, @ + 17), '\"') - 1) "
        "WHEN substr(metadata_json, @ + 14, 5) = '\\\":\\\"' "
        "THEN substr(metadata_json, @ + 19, instr(substr(metadata_json, @ + 19), '\\') - 1) END END, '')";
    const std::string at = "instr(metadata_json, 'ymraEntityType')";
    // Puts the search expression in place of each @, going on behind the inserted text.
    for (std::size_t i = t.find('@'); i != std::string::npos; i = t.find('@', i + at.size())) t.replace(i, 1, at);
    return t;
  }();
  return text;
}

}  // namespace

// Rows come back undecoded and in binder order. With a kind given, rows of another kind can be
// among them when their text was not certain; readEntries sorts those out.
Result<std::vector<CompendiumEntryRow>, DatabaseError> CompendiumLinkService::readEntryRows(
    const std::string& projectId, std::optional<CompendiumDocumentType> kind) const {
  std::vector<CompendiumEntryRow> out;
  // Only rows whose metadata can name a kind, read from the entries' own
  // index (its condition is the last test); the manuscript's text is not read.
  std::string columns = "SELECT id, title, metadata_json FROM documents";
  std::string query = " WHERE project_id = ? AND is_deleted = 0 AND ";
  std::vector<sql::Value> arguments{projectId};
  // The exchange lets one caller alone make the index. The result of making it is not looked at,
  // because the read below falls back when the index is not there.
  if (kind) {
    // Made on first use: the rows of one kind are read from it alone, with
    // the rows whose kind is not certain from the text (a kind spelled with
    // escapes holds no plain kind text); the decode below decides.
    if (!kindIndexMade_.exchange(true)) {
      (void)db_->connection().execute(std::string("CREATE INDEX IF NOT EXISTS ") + kEntryKindIndex +
                                      " ON documents(project_id, is_deleted, " + entryKindText() +
                                      ", sort_order, id, title, metadata_json) WHERE instr(metadata_json, "
                                      "'ymraEntityType') > 0");
    }
    // The empty text lets in the rows whose kind could not be told from the text, beside those of
    // the kind asked for.
    query += entryKindText() + " IN ('', ?) AND ";
    // Arguments are bound by position: the project id first, then the kind.
    arguments.emplace_back(std::string(compendiumTypeEntityType(*kind)));
  }
  // The condition of the partial index has to stand in the query too, or SQLite may not use that
  // index.
  query += std::string("instr(metadata_json, 'ymraEntityType') > 0") + kLinkBinderOrder;
  const auto collect = [&](const sql::Row& row) {
    if (row.at(2).isNull()) return;
    out.push_back(CompendiumEntryRow{row.at(0).asText(), QString::fromStdString(row.at(1).asText()), row.at(2).asText()});
  };
  if (kind) {
    // Named, since the planner prefers the index of every entry; without it
    // (it could not be made, or was dropped) the same rows are read without.
    auto read = db_->connection().selectEach(columns + " INDEXED BY " + kEntryKindIndex + query, arguments, collect);
    if (read) return out;
    // The flag is taken back, so the next read by kind tries to make the index again.
    kindIndexMade_ = false;
    // The failed read may already have collected some rows, which the second read would add again.
    out.clear();
  }
  auto read = db_->connection().selectEach(columns + query, arguments, collect);
  if (!read) return fail(DatabaseError(read.error()));
  return out;
}

Result<std::vector<CompendiumEntryInfo>, DatabaseError> CompendiumLinkService::readEntries(
    const std::string& projectId, std::optional<CompendiumDocumentType> kind) const {
  auto rows = readEntryRows(projectId, kind);
  if (!rows) return fail(rows.error());
  std::vector<CompendiumEntryInfo> out;
  for (CompendiumEntryRow& row : rows.value()) {
    auto metadata = compendiumMetadataOf(std::optional<std::string>(std::move(row.metadata)));
    // The decoded metadata has the last word: rows that do not decode are left out, and so are
    // uncertain rows that turn out to be of another kind.
    if (!metadata || (kind && metadata->ymraEntityType != *kind)) continue;
    out.push_back(CompendiumEntryInfo{std::move(row.documentId), std::move(row.title), std::move(*metadata)});
  }
  return out;
}

// Nothing is reported to the caller: a failure is logged, and an entry that is gone or has no
// readable metadata is left as it is. The linked blocks are not touched from here.
void CompendiumLinkService::syncToCompendium(const std::string& entryId, const BlockFields& blockFields) const {
  database::DocumentOperations documents(*db_);
  auto row = documents.getDocumentById(entryId);
  if (!row) {
    logDebug(QStringLiteral("CompendiumLinkService.syncToCompendium failed: ") + linkErrorText(row.error()));
    return;
  }
  if (!row.value()) return;
  // The stored object is changed in place, so its other keys stay. customFields is replaced as a
  // whole: a field the block no longer has disappears from the entry.
  auto metadata = parseCompendiumMetadataJson(row.value()->metadata);
  if (!metadata) return;
  (*metadata)["customFields"] = fieldsToCustomFields(blockFields);
  if (auto written = documents.updateDocumentMetadata(entryId, *metadata); !written) {
    logDebug(QStringLiteral("CompendiumLinkService.syncToCompendium failed: ") + linkErrorText(written.error()));
  }
}

void CompendiumLinkService::syncBlockEditToCompendium(const std::string& entryId, const std::string& projectId,
                                                      CompendiumDocumentType blockKind,
                                                      const BlockFields& blockFields) const {
  // The entry id comes from a block, so it may name a row that is gone, one in another project or
  // one of another kind. Each of these is checked before anything is written.
  auto row = database::DocumentOperations(*db_).getDocumentById(entryId);
  if (!row) {
    logDebug(QStringLiteral("CompendiumLinkService.syncToCompendium failed: ") + linkErrorText(row.error()));
    return;
  }
  const auto metadata = row.value() ? compendiumMetadataOf(row.value()->metadata) : std::nullopt;
  // The order counts: the row is tested for presence before its project is read, and the metadata
  // before its kind.
  if (!row.value() || row.value()->projectId != projectId || !metadata || metadata->ymraEntityType != blockKind) {
    logDebug(QString::fromLatin1(kLinkLogTag),
             QStringLiteral("block edit not copied: %1 is no %2 entry of project %3")
                 .arg(QString::fromStdString(entryId), QString::fromUtf8(compendiumTypeEntityType(blockKind)),
                      QString::fromStdString(projectId)));
    return;
  }
  // Reads the row once more and keeps its metadata apart from the custom fields.
  syncToCompendium(entryId, blockFields);
}

// Reads the content, builds the new content outside the write's own transaction, then writes only
// if the stored text is still the one that was read. The result tells the caller what to do: stale
// is worth another try, while unchanged and failed leave the document alone.
CompendiumLinkService::WriteOutcome CompendiumLinkService::rewriteLinkedBlocks(const std::string& documentId,
                                                                               const std::string& entryId,
                                                                               const BlockFields& fields) const {
  auto row = db_->connection().selectOne("SELECT content FROM documents WHERE id = ?", {documentId});
  if (!row || !row.value() || row.value()->at(0).isNull()) return WriteOutcome::failed;
  const std::string content = row.value()->at(0).asText();
  // A cheap test before any parsing: without the id's text there is no block to change.
  if (content.empty() || content.find(entryId) == std::string::npos) return WriteOutcome::unchanged;

  std::string rewritten;
  ContentCounts counts;
  bool changed = false;
  std::optional<std::string> fast;
  // The quick way needs content known to be the writer's own output, with known counts. Content
  // from the editor or an import does not match the record and is read whole; once written here,
  // it can take the quick way next time.
  if (const auto known = writtenByUs(documentId, content)) {
    fast = rewrittenLinkedEntries(content, entryId, fields, changed);
    if (fast) {
      rewritten = std::move(*fast);
      // Only nodes without text were replaced, so the counts remembered with the old content still
      // hold.
      counts = ContentCounts{known->words, known->characters};
      if (rewritePath_ && changed) rewritePath_(documentId, RewritePath::linkedNodesOnly);
    }
  }
  // After the move above `fast` still counts as holding a value, so this branch runs only when the
  // quick way was not taken or gave none.
  if (!fast) {
    // The quick way may have set this before it gave up at a later node.
    changed = false;
    auto read = DocumentSerializer::fromJsonFlexible(std::string_view(content));
    // Content that cannot be read is left as it is rather than overwritten.
    if (!read) return WriteOutcome::unchanged;
    editor::MutableDocument& document = *read.value();
    const QString entry = QString::fromStdString(entryId);
    // Top-level nodes only: a block kept inside another block is not linked here.
    for (const NodePtr& node : std::vector<NodePtr>(document.nodes())) {
      // The loop runs over a copy of the node list, since replaceNode changes the document's own.
      if (NodePtr updated = linkedNodeWithFields(*node, entry, fields)) {
        document.replaceNode(*node, std::move(updated));
        changed = true;
      }
    }
    if (changed) {
      rewritten = DocumentSerializer::toJson(document);
      // Counted over the whole document, as there may be no earlier counts that can be relied on
      // here.
      counts = countPlainText(DocumentSerializer::documentToPlainText(document));
      if (rewritePath_) rewritePath_(documentId, RewritePath::wholeDocument);
    }
  }
  if (!changed) return WriteOutcome::unchanged;

  // Called between the read and the guarded write; a change made to the row at this point is found
  // below as stale.
  if (beforeWrite_) beforeWrite_(documentId);

  bool stale = false;
  auto written = database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The content is read again inside the transaction and compared in full, so another writer's
    // newer text is not overwritten by a result built on the older one.
    auto now = db_->connection().selectOne("SELECT content FROM documents WHERE id = ?", {documentId});
    if (!now) return fail(DatabaseError(now.error()));
    if (!now.value() || now.value()->at(0).isNull() || now.value()->at(0).asText() != content) {
      // Returned as a success with the flag set, since nothing was written and a failure here
      // would be logged as an error.
      stale = true;
      return {};
    }
    auto done = database::DocumentOperations(*db_).updateDocumentContent(documentId, rewritten, 1, counts.words,
                                                                          counts.characters);
    if (!done) return fail(done.error());
    // In the same transaction as the content, so the links and the text they were read from are
    // stored together or not at all.
    return links_.record(documentId, rewritten);
  });
  // Only content really written is remembered. Should an outer transaction be rolled back later,
  // the record no longer fits the stored text, and writtenByUs compares before it trusts it.
  if (written && !stale) rememberWritten(documentId, rewritten, counts.words, counts.characters);
  if (!written) {
    logDebug(QString::fromLatin1(kLinkLogTag),
             QStringLiteral("document %1 not written: %2").arg(QString::fromStdString(documentId), linkErrorText(written.error())));
    return WriteOutcome::failed;
  }
  return stale ? WriteOutcome::stale : WriteOutcome::written;
}

// Gives the number of documents written, not of blocks: a document with three linked blocks counts
// once.
int CompendiumLinkService::syncToInlineBlocks(const std::string& entryId, const Json& customFields,
                                              const std::string& projectId) const {
  if (entryId.empty()) return 0;
  const BlockFields fields = customFieldsToFields(customFields);
  int written = 0;
  // One save of the entry is one transaction; each document's guarded write is a savepoint in it.
  auto done = database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The index can name documents that turn out to have no top-level block to change; those come
    // back as unchanged and are not counted.
    auto candidates = links_.linkingDocuments(entryId, projectId);
    if (!candidates) return fail(candidates.error());
    for (const std::string& documentId : candidates.value()) {
      // A document that fails does not stop the others: its outcome is not passed on as an error,
      // so the transaction goes on with the next one.
      WriteOutcome outcome = rewriteLinkedBlocks(documentId, entryId, fields);
      // Another writer came between the read and the write: its content is read again once.
      if (outcome == WriteOutcome::stale) outcome = rewriteLinkedBlocks(documentId, entryId, fields);
      // Stale a second time: the other writer's content stays, and the document keeps its older
      // values of the entry.
      if (outcome == WriteOutcome::stale) {
        logDebug(QString::fromLatin1(kLinkLogTag),
                 QStringLiteral("document %1 skipped: it changed again while the entry %2 was copied in")
                     .arg(QString::fromStdString(documentId), QString::fromStdString(entryId)));
      }
      if (outcome == WriteOutcome::written) ++written;
    }
    return {};
  });
  if (!done) {
    logDebug(QStringLiteral("CompendiumLinkService.syncToInlineBlocks failed: ") + linkErrorText(done.error()));
    // The count may already be above zero, but with the outer transaction failed those writes do
    // not stand.
    return 0;
  }
  return written;
}

// Makes the callback an editor can call on each block edit. It returns before the database is
// touched, and the outcome is only logged.
BlockEditCopy postedBlockEditCopy(std::shared_ptr<const CompendiumLinkService> link, std::string projectId) {
  return [link = std::move(link), projectId = std::move(projectId)](const QString& entryId, const QString& blockKind,
                                                                    const BlockFields& fields) {
    // The kind is put in lower case before the lookup. An unknown kind or a null service drops the
    // edit without a log line.
    const auto kind = compendiumTypeFromString(blockKind.toLower().toStdString());
    if (!kind || !link) return;
    // A timer of zero runs the copy from the event loop of the application object's thread, after
    // the current handler has returned. The values are captured by copy, as the caller's
    // references may be gone by then, and the shared pointer keeps the service alive until the
    // call. It does not keep the database alive, to which the service holds a plain pointer.
    QTimer::singleShot(0, QCoreApplication::instance(), [link, projectId, entry = entryId.toStdString(), kind = *kind, fields] {
      link->syncBlockEditToCompendium(entry, projectId, kind, fields);
    });
  };
}

}  // namespace tellwick::ttrpg

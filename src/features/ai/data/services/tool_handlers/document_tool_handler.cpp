/*
 * Carries out an AI chat's tool calls on the documents of one project: reading, listing, creating,
 * changing single fields, rewriting text, moving and deleting. A call's arguments are checked
 * first, and bad input or an unknown id comes back as a failed tool result, while a failed
 * database read or write is thrown. Changes to existing rows first put the old state into the
 * shared session, then write, then in most tools add a summary line there. A content rewrite also
 * waits for the editor to save and is refused when Markdown could not carry the whole document.
 * Only the content rewrite and the listing finish in later continuations, bound to context_; the
 * other tools do their work before returning.
 */
#include "features/ai/data/services/tool_handlers/document_tool_handler.h"

#include <QString>
#include <QUuid>
#include <array>
#include <set>
#include <tuple>
#include <map>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/project_rows.h"
#include "features/ai/domain/tools/ai_tool_registry.h"
#include "features/binder/data/binder_document_edits.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_content_counts.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"
#include "platform/state/continue_in.h"

namespace tellwick::ai {

namespace {

// One top-level node of these types is enough for writeContent to refuse a rewrite, unless the
// call's context allows custom blocks. Names are compared exactly, so they must match the "type"
// values in stored content.
constexpr std::array<std::string_view, 6> kCustomBlockTypes = {"stat_block", "room_entry", "dual_dialogue",
                                                               "random_table", "pin",        "idea_card"};

// Their text travels as Markdown; blank ones and line joins change their number.
constexpr std::array<std::string_view, 10> kTextNodeTypes = {
    "paragraph", "header1", "header2", "header3", "header4", "header5", "header6",
    "blockquote", "unorderedListItem", "orderedListItem"};

// What a document holds beyond its text, as counts that can be compared before and after a trip
// through Markdown.
struct ContentInventory {
  std::map<std::string, int> blocks;  // node type to count, text nodes left out
  // Keyed by the linked id, not by a total, so a link that vanishes is not made up for by an extra
  // link to another entry.
  std::map<std::string, int> compendiumLinks;
};

// Walks objects and arrays to any depth and adds to the caller's map, so one map can gather the
// links of many nodes. A link counts only when its value is a non-empty string; an empty or
// differently typed value goes to the recursive branch, where a plain scalar adds nothing.
void collectLinks(const Json& value, std::map<std::string, int>& links) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "linkedCompendiumId" && it.value().is_string() && !it.value().get<std::string>().empty()) {
        ++links[it.value().get<std::string>()];
      } else {
        collectLinks(it.value(), links);
      }
    }
  } else if (value.is_array()) {
    for (const Json& element : value) collectLinks(element, links);
  }
}

// Returns nullopt when the content is not a JSON object with a "nodes" array, which
// markdownRoundTripLoss takes as plain text. That differs from an empty inventory, which means a
// readable document with only text nodes and no links.
std::optional<ContentInventory> inventory(const std::string& content) {
  auto parsed = parseJson(content);
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  auto nodes = parsed.value().find("nodes");
  if (nodes == parsed.value().end() || !nodes->is_array()) return std::nullopt;
  ContentInventory found;
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    auto type = node.find("type");
    if (type != node.end() && type->is_string()) {
      const std::string name = type->get<std::string>();
      // Types not listed as text are counted under their own name, so a node type added later is
      // guarded against loss without a change here.
      if (std::find(kTextNodeTypes.begin(), kTextNodeTypes.end(), name) == kTextNodeTypes.end()) ++found.blocks[name];
    }
    // Runs for text nodes too: a paragraph is left out of the block counts, but the links inside
    // it must still be compared.
    collectLinks(node, found.compendiumLinks);
  }
  return found;
}

// "stat_block" → "stat block", "taskListItem" → "task list item block", "item" → "item block".
std::string blockLabel(const std::string& type) {
  std::string words;
  for (char c : type) {
    if (c == '_') {
      words += ' ';
    } else if (c >= 'A' && c <= 'Z') {
      words += ' ';
      words += static_cast<char>(c - 'A' + 'a');
    } else {
      words += c;
    }
  }
  if (words.size() >= 6 && words.ends_with(" block")) return words;
  return words + " block";
}

// The key must come from `before`, because at() throws for an unknown one. Three before and one
// after gives 2; one before and two after gives 0, so a gain in one type cannot hide a loss in
// another.
int lost(const std::map<std::string, int>& before, const std::map<std::string, int>& after, const std::string& key) {
  auto found = after.find(key);
  const int kept = found == after.end() ? 0 : found->second;
  return std::max(0, before.at(key) - kept);
}

}  // namespace

// Looks only at the direct elements of "nodes", not at blocks nested inside them. Empty,
// unparseable or differently shaped content answers false, as there is no node list to search.
bool containsCustomBlocks(const std::string& content) {
  if (content.empty()) return false;
  auto parsed = parseJson(content);
  if (!parsed || !parsed.value().is_object()) return false;
  auto nodes = parsed.value().find("nodes");
  if (nodes == parsed.value().end() || !nodes->is_array()) return false;
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    auto type = node.find("type");
    if (type == node.end() || !type->is_string()) continue;
    const std::string name = type->get<std::string>();
    if (std::find(kCustomBlockTypes.begin(), kCustomBlockTypes.end(), name) != kCustomBlockTypes.end()) return true;
  }
  return false;
}

// Finds the loss by doing the conversion: the content goes to Markdown and back, and the two
// inventories are compared. With two "pin" nodes before and none after, the text names "2 pin
// block(s)". Returns nullopt when nothing counted here goes missing; a change in the text nodes
// themselves is not reported.
std::optional<std::string> markdownRoundTripLoss(const std::string& content) {
  const std::optional<ContentInventory> before = inventory(content);
  if (!before) return std::nullopt;  // plain text: Markdown carries all of it
  // With only text nodes and no links there is nothing to compare, so both conversions are
  // skipped.
  if (before->blocks.empty() && before->compendiumLinks.empty()) return std::nullopt;
  const std::string roundTrip =
      editor::DocumentSerializer::fromMarkdown(editor::DocumentSerializer::toMarkdown(content));
  // If the converted content cannot be read as a node list, an empty inventory stands in, so
  // everything counted before is reported as lost.
  const ContentInventory after = inventory(roundTrip).value_or(ContentInventory{});
  std::vector<std::string> parts;
  for (const auto& [type, count] : before->blocks) {
    if (const int n = lost(before->blocks, after.blocks, type); n > 0) {
      parts.push_back(std::to_string(n) + " " + blockLabel(type) + "(s)");
    }
  }
  int links = 0;
  // Losses are added up over all ids and given as one number, since the ids would mean little in
  // the message.
  for (const auto& [id, count] : before->compendiumLinks) links += lost(before->compendiumLinks, after.compendiumLinks, id);
  if (links > 0) parts.push_back(std::to_string(links) + " compendium link(s)");
  if (parts.empty()) return std::nullopt;
  std::string list;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last part is joined with "and", the earlier ones with commas: three parts read "a, b and
    // c", two read "a and b", and one stands alone.
    if (i > 0) list += i + 1 == parts.size() ? " and " : ", ";
    list += parts[i];
  }
  return "Cannot rewrite this document through Markdown: it would lose " + list + ".";
}

// The database and the session are kept by address and reference, so both must outlive the
// handler. The context_ object is created here because the continuations of updateDocumentContent
// and listDocuments are bound to it. The coordinator may be null, and the code tests for that
// before each use.
DocumentToolHandler::DocumentToolHandler(database::AppDatabase& db,
                                         std::shared_ptr<binder::SnapshotRepository> snapshots,
                                         std::shared_ptr<AiEditCoordinator> coordinator,
                                         std::shared_ptr<binder::BinderDocumentEdits> binderEdits,
                                         AiToolSessionContext& session)
    : db_(&db),
      snapshots_(std::move(snapshots)),
      coordinator_(std::move(coordinator)),
      binderEdits_(std::move(binderEdits)),
      session_(session),
      context_(std::make_unique<QObject>()) {}

DocumentToolHandler::~DocumentToolHandler() = default;

// Works in two stages: the arguments and the document are checked at once, then the editor is
// asked to save, and writeContent runs only after that save has answered. The stages are split
// because the save can change the very content that is about to be checked and copied.
QFuture<AiToolResult> DocumentToolHandler::updateDocumentContent(const AiToolCall& call,
                                                                 const AiToolCallContext& context) {
  const AiToolScope scope(*db_, context.projectId);
  if (!scope.hasProject()) return readyToolResult(toolFailed(call, kNoProjectForChatText));
  const AiToolArguments args(call.arguments);
  auto documentId = args.required("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  auto content = args.present("content", AiTextKind::content);
  if (!content) return readyToolResult(toolFailed(call, content.error()));
  // Looked up before the editor is asked to save: another project's pane is never touched.
  const auto row = tooltext::orThrow(scope.document(documentId.value()));
  if (!row) return notFound(call, "Document", documentId.value());

  // Without a coordinator there is no editor to wait for, so a finished future holding true leads
  // into the same continuation.
  QFuture<bool> prepared =
      coordinator_ ? coordinator_->prepareForAiEdit(documentId.value()) : QtFuture::makeReadyFuture(true);
  // The call, context, id and Markdown are captured by value, because the references passed to
  // this method may be gone by the time the save finishes.
  return continueIn(context_.get(), std::move(prepared),
                    [this, call, context, id = documentId.value(), markdown = content.value()](bool ready) {
                      // A false answer stops the rewrite before any snapshot or write, so editor
                      // changes that could not be saved are not overwritten.
                      if (!ready) return toolFailed(call, "Could not save editor state for document " + id);
                      return writeContent(call, context, id, markdown);
                    });
}

// The order matters: refusals come first, then the copies of the old content, then the write, and
// the editor is told last. A refusal therefore leaves neither a copy nor a summary behind, and a
// failed write throws before the notification and the summary.
AiToolResult DocumentToolHandler::writeContent(const AiToolCall& call, const AiToolCallContext& context,
                                               const std::string& documentId, const std::string& markdown) {
  // Read again: the editor's save may just have changed it.
  const auto row = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(documentId));
  // The document was there when the call came in, but it may have gone while the editor was
  // saving, so its absence is answered again here.
  if (!row) return toolFailed(call, notFoundText("Document", documentId));
  const database::DocumentEntry& document = *row;
  // Allowing custom blocks lifts both checks, the round-trip comparison included. The custom block
  // check comes first, so a document with such a block gets that refusal and is not converted for
  // the comparison.
  if (!context.allowCustomBlocks) {
    if (containsCustomBlocks(document.content)) return toolFailed(call, kCustomBlocksRefusedText);
    if (auto loss = markdownRoundTripLoss(document.content)) return toolFailed(call, *loss);
  }
  // Only the first rewrite of a document is remembered while a plan is active. Later ones find the
  // entry and leave it, so the map keeps the text from before that first rewrite and not a
  // half-changed one.
  if (session_.activePlanId && !session_.documentSnapshots.contains(documentId)) {
    session_.documentSnapshots.emplace(documentId, document.content);
  }
  if (snapshots_) {
    auto kept = snapshots_->createSnapshot(document.content, documentId, kBeforeAiEditSnapshotName);
    // Never written over without its copy.
    if (!kept) throw std::runtime_error(kept.error().message());
  }
  const std::string json = editor::DocumentSerializer::fromMarkdown(std::string_view(markdown));
  // Counted from the converted JSON, not from the Markdown argument, and written in the same
  // update as the text so that the stored counts belong to the stored content.
  const ContentCounts counts = editing::calculateContentCounts(json, std::nullopt);
  auto written = database::DocumentOperations(*db_).updateDocumentContent(documentId, json, 1, counts.words,
                                                                         counts.characters);
  if (!written) throw std::runtime_error(written.error().message());
  // Must follow the update: an editor that reloads on this call would otherwise read the old text.
  if (coordinator_) coordinator_->notifyContentChanged(documentId);
  session_.actionSummaries.push_back("Updated content of \"" + document.title + "\"");
  return toolSucceeded(call, "Document content updated.");
}

namespace {

// The comparison is exact, so "Draft" is refused. The refusal text in updateDocumentStatus spells
// the same three out by hand and must change along with this list.
constexpr std::array<std::string_view, 3> kStatuses = {"draft", "revised", "final"};
// The figure in this text is written out by hand and must be kept equal to kReadMultipleLimit.
constexpr char kReadMultipleTruncation[] =
    "[Truncated: output exceeded 50000 characters. Remaining documents not shown.]";
// Measured in UTF-16 units through utf16Length, not in the bytes of the std::string.
constexpr std::size_t kReadMultipleLimit = 50000;
// Ids after the tenth are not looked up.
constexpr std::size_t kReadMultipleCount = 10;

// A std::string counts UTF-8 bytes, which would charge non-English text too much: "é" is two bytes
// but one unit here, and a character outside the basic plane is four bytes but two units.
std::size_t utf16Length(const std::string& text) { return static_cast<std::size_t>(QString::fromStdString(text).size()); }

// The types "create_document" offers the model, from the catalogue.
std::vector<std::string> documentTypes() {
  // Taken from the tool's own parameter schema, so the check in createDocument and the list
  // offered to the model cannot drift apart.
  std::vector<std::string> types;
  for (const AiToolDefinition& tool : aiToolCatalogue()) {
    if (tool.name != "create_document") continue;
    const Json* list = &tool.parameters;
    // Steps down the schema one key at a time, to properties.type.enum. If a step is missing the
    // list comes back empty, and createDocument then refuses every type, the default one included.
    for (const char* key : {"properties", "type", "enum"}) {
      if (!list->is_object() || !list->contains(key)) return types;
      list = &(*list)[key];
    }
    for (const Json& type : *list) {
      if (type.is_string()) types.push_back(type.get<std::string>());
    }
  }
  return types;
}

// The columns needed for sorting and printing, copied out of the database row. The content is not
// copied, because it can be large; `read` leads back to the row that still holds it.
struct ListedRow {
  std::string id, type, status, parentId, title;
  std::int64_t sortOrder = 0;
  std::string createdAt;
  std::size_t read = 0;  // its place among the rows read
};

// The depth of a child of `parentId`, which must be an undeleted folder of the
// chat's project (the binder lets only folders hold children).
Result<std::int64_t, std::string> depthUnder(const AiToolScope& scope, const std::string& parentId) {
  // A failed lookup is thrown, while an unsuitable parent comes back as text for the model to act
  // on.
  auto parent = scope.document(parentId);
  if (!parent) throw std::runtime_error(parent.error().message());
  // A parent in the trash is answered just like one that does not exist, so nothing is placed
  // where the binder would not show it.
  if (!parent.value() || parent.value()->isDeleted) return fail(notFoundText("Parent document", parentId));
  if (!parent.value()->isFolder) return fail("Parent document is not a folder: " + parentId);
  // A folder at depth 2 gives 3. Root documents have depth 0, which the callers set themselves
  // without coming here.
  return parent.value()->depth + 1;
}

}  // namespace

// The state of a row as kept before a change. An absent optional value is written as null, so it
// stays distinct from an empty string. The document's content is not included; writeContent keeps
// that separately.
std::string DocumentToolHandler::documentFieldsJson(const database::DocumentEntry& row) {
  Json fields = Json::object();
  fields["title"] = row.title;
  fields["synopsis"] = row.synopsis ? Json(*row.synopsis) : Json();
  fields["status"] = row.status;
  fields["includeInCompile"] = row.includeInCompile;
  fields["metadata"] = row.metadata ? Json(*row.metadata) : Json();
  fields["parentId"] = row.parentId ? Json(*row.parentId) : Json();
  fields["sortOrder"] = row.sortOrder;
  fields["depth"] = row.depth;
  fields["isDeleted"] = row.isDeleted;
  return dumpJson(fields);
}

// Has to run before the row is changed, with the row as it was read. The JSON is passed as a
// function, so it is built only if rememberBefore asks for it.
void DocumentToolHandler::rememberFields(const database::DocumentEntry& row) {
  rememberBefore(session_, "document", row.id, [&] { return documentFieldsJson(row); });
}

// The common end of the title, synopsis, status and compile flag tools: it finds the row in the
// chat's project, remembers its old fields, writes the change and answers. Callers check their
// value beforehand, so `change` is written as it comes, apart from the time stamp.
QFuture<AiToolResult> DocumentToolHandler::updateField(const AiToolCall& call, const AiToolCallContext& context,
                                                       const std::string& id,
                                                       const database::DocumentsTableCompanion& change,
                                                       const std::string& success,
                                                       std::optional<std::string> summary) {
  const auto row = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(id));
  if (!row) return notFound(call, "Document", id);
  rememberFields(*row);
  // Copied because `change` is const; the time is set here so that no caller can forget it.
  database::DocumentsTableCompanion written = change;
  written.updatedAt = DateTime::nowUtc();
  auto updated = database::DocumentOperations(*db_).updateDocument(id, written);
  if (!updated) throw std::runtime_error(updated.error().message());
  // The synopsis and status tools pass no summary, so their changes add no line to the session's
  // list.
  if (summary) session_.actionSummaries.push_back(std::move(*summary));
  return readyToolResult(toolSucceeded(call, success));
}

// Converts the stored content to Markdown, the form updateDocumentContent takes back. An empty
// document answers with empty text and is not passed to the converter.
QFuture<AiToolResult> DocumentToolHandler::readDocumentContent(const AiToolCall& call,
                                                               const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto row = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(id.value()));
  if (!row) return notFound(call, "Document", id.value());
  const std::string& content = row->content;
  return readyToolResult(
      toolSucceeded(call, content.empty() ? std::string() : editor::DocumentSerializer::toMarkdown(content).toStdString()));
}

QFuture<AiToolResult> DocumentToolHandler::updateDocumentTitle(const AiToolCall& call,
                                                               const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  // The name may arrive under either key. "title" is read whenever it is there, even if "newTitle"
  // is there as well.
  auto title = args.required(args.has("title") ? "title" : "newTitle", AiTextKind::name, "title");
  if (!title) return readyToolResult(toolFailed(call, title.error()));
  database::DocumentsTableCompanion change;
  change.title = title.value();
  return updateField(call, context, id.value(), change, "Document title updated to " + inQuotes(title.value()) + ".",
                     "Renamed document to " + inQuotes(title.value()));
}

QFuture<AiToolResult> DocumentToolHandler::updateDocumentSynopsis(const AiToolCall& call,
                                                                  const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  auto synopsis = args.present("synopsis", AiTextKind::text);
  if (!synopsis) return readyToolResult(toolFailed(call, synopsis.error()));
  // Only the synopsis is set in the change; updateField adds the time stamp.
  database::DocumentsTableCompanion change;
  change.synopsis = synopsis.value();
  return updateField(call, context, id.value(), change, "Document synopsis updated.", std::nullopt);
}

QFuture<AiToolResult> DocumentToolHandler::updateDocumentStatus(const AiToolCall& call,
                                                                const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  auto status = args.required("status", AiTextKind::name);
  if (!status) return readyToolResult(toolFailed(call, status.error()));
  // Checked before updateField, so a wrong status neither leaves a remembered state nor reaches
  // the table.
  if (std::find(kStatuses.begin(), kStatuses.end(), status.value()) == kStatuses.end()) {
    return readyToolResult(toolFailed(call, "Invalid status " + inQuotes(quotedValue(status.value())) +
                                                ". Must be one of: draft, revised, final"));
  }
  database::DocumentsTableCompanion change;
  change.status = status.value();
  return updateField(call, context, id.value(), change,
                     "Document status updated to " + inQuotes(status.value()) + ".", std::nullopt);
}

QFuture<AiToolResult> DocumentToolHandler::setCompileFlag(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const std::optional<bool> include = args.flag("includeInCompile");
  // Tests whether there is a value, not what it is: false is a valid request to leave the document
  // out.
  if (!include) return readyToolResult(toolFailed(call, "Missing required parameter: includeInCompile"));
  const std::string state = *include ? "included in" : "excluded from";
  database::DocumentsTableCompanion change;
  change.includeInCompile = *include;
  return updateField(call, context, id.value(), change, "Document " + state + " compilation.",
                     "Set compile flag: " + id.value() + " " + state + " compilation");
}

// Arguments, type and parent are all checked before the insert, so a refused call leaves no row
// behind. The new document has no earlier state to remember; createdAnswer is given the session
// and the new id instead.
QFuture<AiToolResult> DocumentToolHandler::createDocument(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto title = args.required("title", AiTextKind::name);
  if (!title) return readyToolResult(toolFailed(call, title.error()));
  auto type = args.optional("type", AiTextKind::name);
  if (!type) return readyToolResult(toolFailed(call, type.error()));
  auto parentId = args.optional("parentId", AiTextKind::id);
  if (!parentId) return readyToolResult(toolFailed(call, parentId.error()));
  auto content = args.optional("content", AiTextKind::content);
  if (!content) return readyToolResult(toolFailed(call, content.error()));

  // A missing type becomes "chapter", which then goes through the same catalogue check as a type
  // the model sent.
  const std::string documentType = type.value().value_or("chapter");
  const std::vector<std::string> types = documentTypes();
  if (std::find(types.begin(), types.end(), documentType) == types.end()) {
    std::string list;
    for (const std::string& t : types) list += (list.empty() ? "" : ", ") + t;
    return readyToolResult(
        toolFailed(call, "Invalid type " + inQuotes(quotedValue(documentType)) + ". Must be one of: " + list));
  }
  const AiToolScope scope(*db_, context.projectId);
  std::int64_t depth = 0;
  // An empty parentId means the same as none: the document goes to the root with depth 0.
  const std::optional<std::string> parent =
      parentId.value() && !parentId.value()->empty() ? parentId.value() : std::nullopt;
  if (parent) {
    auto placed = depthUnder(scope, *parent);
    if (!placed) return readyToolResult(toolFailed(call, placed.error()));
    depth = placed.value();
  }
  database::DocumentOperations documents(*db_);
  // Fetched only for their number, which becomes the new row's sort order.
  auto siblings = parent ? documents.getChildDocuments(*parent) : documents.getRootDocuments(projectId.value());
  if (!siblings) throw std::runtime_error(siblings.error().message());

  const bool isFolder = documentType == "folder";
  // Missing or empty content is stored as an empty string and not as a converted empty document.
  // The version is then 0 and the word and character counts are left unset.
  const std::string stored = content.value() && !content.value()->empty()
                                 ? editor::DocumentSerializer::fromMarkdown(std::string_view(*content.value()))
                                 : std::string();
  // Generated here and not left to the insert, because the answer has to give the id.
  const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  database::DocumentsTableCompanion row;
  row.id = id;
  row.projectId = projectId.value();
  row.parentId = parent;
  row.title = title.value();
  row.content = stored;
  row.contentVersion = stored.empty() ? 0 : 1;
  row.documentType = documentType;
  // Sort orders start at 0, so with three siblings numbered 0, 1 and 2 the new document gets 3 and
  // comes last.
  row.sortOrder = static_cast<std::int64_t>(siblings.value().size());
  row.depth = depth;
  row.isFolder = isFolder;
  // A folder starts outside the compilation and every other type starts inside it.
  row.includeInCompile = !isFolder;
  if (!stored.empty()) {
    const ContentCounts counts = editing::calculateContentCounts(stored, std::nullopt);
    row.wordCount = counts.words;
    row.characterCount = counts.characters;
  }
  auto inserted = documents.insertDocument(row);
  if (!inserted) throw std::runtime_error(inserted.error().message());
  return createdAnswer(call, session_, AiCreatedEntityKind::document, "Document", title.value(), id);
}

// Runs in three steps: the rows are read in slices, then sorted, and their words are estimated by
// workers before the table is put together. The later steps run as continuations on context_, so
// the method returns before the list is ready.
QFuture<AiToolResult> DocumentToolHandler::listDocuments(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  // The executor has checked that it is the chat's project.
  QObject* context = context_.get();
  QFuture<sql::Rows> read = readProjectRowsInSlices(
      *db_, projectId.value(), "id, document_type, status, parent_id, title, content, sort_order, created_at", context);
  // This continuation itself returns a future, so the result is a future within a future; unwrap()
  // at the end makes it a single one.
  return continueIn(context, std::move(read), [call, context](QFuture<sql::Rows> finished) {
    sql::Rows read = takeRows(finished);
    if (read.empty()) return readyToolResult(toolSucceeded(call, "No documents found in project."));
    // Shared because the inner continuation still needs the rows after this function has returned.
    auto rows = std::make_shared<std::vector<ListedRow>>();
    rows->reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      const sql::Row& r = read[i];
      ListedRow row;
      row.id = r["id"].asText();
      row.type = r["document_type"].asText();
      row.status = r["status"].asText();
      // The printed word "root" stands for a null parent, the same word moveDocument uses in its
      // answer.
      row.parentId = r["parent_id"].isNull() ? "root" : r["parent_id"].asText();
      row.title = r["title"].asText();
      row.sortOrder = r["sort_order"].asInt();
      row.createdAt = r["created_at"].asText();
      // Sorting moves the entries about, so the original index is kept to find each entry's
      // content afterwards.
      row.read = i;
      rows->push_back(std::move(row));
    }
    // By sort order, ties by creation time, then id.
    std::stable_sort(rows->begin(), rows->end(), [](const ListedRow& a, const ListedRow& b) {
      return std::tie(a.sortOrder, a.createdAt, a.id) < std::tie(b.sortOrder, b.createdAt, b.id);
    });
    // The contents stay in their rows, which move to the workers whole.
    sql::Rows contents;
    contents.reserve(rows->size());
    // Filled in sorted order, so that the count at position i belongs to the row at position i.
    // The moved rows are not read again, since the printed columns were copied out above.
    for (const ListedRow& row : *rows) contents.push_back(std::move(read[row.read]));
    return continueIn(context, estimateWords(std::move(contents)), [call, rows](QFuture<int> finished) {
      const QList<int> words = finished.results();
      // Counts are matched to rows by position alone. With fewer results than rows the loop below
      // would read past the end, so the whole listing fails instead.
      if (words.size() != static_cast<qsizetype>(rows->size())) {
        return toolFailed(call, "Error executing list_documents: the count was cut short");
      }
      std::string text = "id | type | status | words | parentId | \"title\"\n---|------|--------|-------|----------|--------\n";
      for (std::size_t i = 0; i < rows->size(); ++i) {
        const ListedRow& row = (*rows)[i];
        text += row.id + " | " + row.type + " | " + row.status + " | " + std::to_string(words[i]) + " | " +
                row.parentId + " | " + inQuotes(row.title) + "\n";
      }
      return toolSucceeded(call, std::move(text));
    });
  }).unwrap();
}

// Joins several documents into one text, in the order the ids were given. An unknown id does not
// fail the call: it gets its own marker and the loop goes on.
QFuture<AiToolResult> DocumentToolHandler::readMultipleDocuments(const AiToolCall& call,
                                                                 const AiToolCallContext& context) {
  auto ids = AiToolArguments(call.arguments)
                 .idList("documentIds", "Missing required parameter: documentIds (must be a non-empty array)");
  if (!ids) return readyToolResult(toolFailed(call, ids.error()));
  const AiToolScope scope(*db_, context.projectId);
  std::string text;
  std::size_t total = 0;
  const std::size_t count = std::min(ids.value().size(), kReadMultipleCount);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& id = ids.value()[i];
    auto row = scope.document(id);
    if (!row) throw std::runtime_error(row.error().message());
    // A document of another project ends up here too, because the scope covers only the chat's
    // project.
    if (!row.value()) {
      text += "## [Not Found] (" + id + ")\n\n";
      continue;
    }
    const std::string markdown =
        row.value()->content.empty() ? std::string() : editor::DocumentSerializer::toMarkdown(row.value()->content).toStdString();
    std::string block = "## " + inQuotes(row.value()->title) + " (" + id + ")\n\n" + markdown + "\n\n---\n\n";
    const std::size_t length = utf16Length(block);
    // Documents are added whole or not at all, heading and separator included in the length. With
    // 30000 units so far, a block of 25000 makes 55000 and ends the list, while one of 20000
    // reaches exactly 50000 and still fits. Later, shorter documents are not tried.
    if (total + length > kReadMultipleLimit) {
      text += kReadMultipleTruncation;
      break;
    }
    total += length;
    text += block;
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Works out the target parent, depth and position, then hands the old and new place to the
// binder's edit history, not straight to the table. All refusals come before rememberFields, so a
// rejected move leaves the session as it was.
QFuture<AiToolResult> DocumentToolHandler::moveDocument(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  auto newParent = args.optional("newParentId", AiTextKind::id);
  if (!newParent) return readyToolResult(toolFailed(call, newParent.error()));
  auto sortOrder = args.integer("sortOrder", 0, kToolSortOrderMax);
  if (!sortOrder) return readyToolResult(toolFailed(call, sortOrder.error()));

  const AiToolScope scope(*db_, context.projectId);
  const auto row = tooltext::orThrow(scope.document(id.value()));
  if (!row) return notFound(call, "Document", id.value());
  const database::DocumentEntry document = *row;
  // No parent, or an empty one, moves the document to the root.
  const std::optional<std::string> parentId =
      newParent.value() && !newParent.value()->empty() ? newParent.value() : std::nullopt;
  std::int64_t depth = 0;
  if (parentId) {
    auto placed = depthUnder(scope, *parentId);
    if (!placed) return readyToolResult(toolFailed(call, placed.error()));
    depth = placed.value();
    // Upwards from the new parent; the visited set ends a parent cycle from sync.
    std::set<std::string> seen;
    // The walk starts at the new parent itself, so moving a document into itself is caught as
    // well. If A holds B and B holds C, moving A under C visits C, B and then A, which matches and
    // is refused.
    std::optional<std::string> ancestor = parentId;
    // insert() reports false for an id already visited, which stops the walk; so does a root
    // document or an ancestor that is not found.
    while (ancestor && seen.insert(*ancestor).second) {
      if (*ancestor == document.id) {
        return readyToolResult(toolFailed(call, "Cannot move a document into its own descendant."));
      }
      auto up = database::DocumentOperations(*db_).getDocumentById(*ancestor);
      if (!up) throw std::runtime_error(up.error().message());
      ancestor = up.value() ? up.value()->parentId : std::nullopt;
    }
  }
  std::int64_t position = 0;
  // Tests for presence, so an explicit 0 puts the document first and is not mistaken for a missing
  // value. Without a sort order the number of documents already in the target is used.
  if (sortOrder.value()) {
    position = *sortOrder.value();
  } else {
    database::DocumentOperations documents(*db_);
    auto there = parentId ? documents.getChildDocuments(*parentId) : documents.getRootDocuments(document.projectId);
    if (!there) throw std::runtime_error(there.error().message());
    position = static_cast<std::int64_t>(there.value().size());
  }
  // Tested before the old fields are remembered, so no state is kept for a move that cannot be
  // made.
  if (!binderEdits_) throw std::runtime_error("the binder history is not available");
  rememberFields(document);
  // The old place is taken from the row read at the start, so the history is given both ends of
  // the move.
  auto moved = binderEdits_->moveDocument(document.id, document.title,
                                          binder::BinderPlace{document.parentId, document.sortOrder, document.depth},
                                          binder::BinderPlace{parentId, position, depth});
  if (!moved) throw std::runtime_error(moved.error().message());
  session_.actionSummaries.push_back("Moved document " + inQuotes(document.title));
  return readyToolResult(toolSucceeded(call, "Document " + inQuotes(document.title) + " moved to parent=" +
                                                 parentId.value_or("root") + ", position=" + std::to_string(position) +
                                                 "."));
}

// Deletes through the binder's edit history, which is what the undo hint in the answer relies on.
// The document's type and the editor are checked first, and the old fields are remembered only
// once nothing stands in the way.
QFuture<AiToolResult> DocumentToolHandler::deleteDocument(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto row = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(id.value()));
  if (!row) return notFound(call, "Document", id.value());
  const database::DocumentEntry document = *row;
  const std::string& type = document.documentType;
  // These three types stand for an entity with its own profile, so only the profile's removal may
  // take the document with it.
  if (type == "character" || type == "location" || type == "organization") {
    return readyToolResult(toolFailed(call, "Cannot delete " + type +
                                                " documents \u2014 this would orphan the linked entity. Delete the "
                                                "entity profile instead."));
  }
  // Refused and not closed on the user's behalf, because an open pane would go on showing and
  // editing a deleted document.
  if (coordinator_ && coordinator_->isDocumentOpen(document.id)) {
    return readyToolResult(toolFailed(call, "Document " + inQuotes(document.title) +
                                                " is currently open in the editor. Close it before deleting."));
  }
  if (!binderEdits_) throw std::runtime_error("the binder history is not available");
  // Remembered while the row is still as it was read, so the kept isDeleted value is the one from
  // before the deletion.
  rememberFields(document);
  auto deleted = binderEdits_->deleteDocument(document);
  if (!deleted) throw std::runtime_error(deleted.error().message());
  session_.actionSummaries.push_back("Deleted document " + inQuotes(document.title));
  return readyToolResult(
      toolSucceeded(call, "Document " + inQuotes(document.title) + " deleted. Use Ctrl+Z in the binder to undo."));
}

}  // namespace tellwick::ai

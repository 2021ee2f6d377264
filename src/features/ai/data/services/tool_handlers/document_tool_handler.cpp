#include "features/ai/data/services/tool_handlers/document_tool_handler.h"

#include <QString>
#include <array>
#include <map>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/bloc/editor_bloc.h"
#include "platform/json/json.h"
#include "platform/state/continue_in.h"

namespace tellwick::ai {

namespace {

constexpr std::array<std::string_view, 6> kCustomBlockTypes = {"stat_block", "room_entry", "dual_dialogue",
                                                               "random_table", "pin",        "idea_card"};

// Their text travels as Markdown; blank ones and line joins change their number.
constexpr std::array<std::string_view, 10> kTextNodeTypes = {
    "paragraph", "header1", "header2", "header3", "header4", "header5", "header6",
    "blockquote", "unorderedListItem", "orderedListItem"};

std::optional<std::string> textArgument(const Json& arguments, const char* key) {
  if (!arguments.is_object()) return std::nullopt;
  auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

struct ContentInventory {
  std::map<std::string, int> blocks;  // node type to count, text nodes left out
  std::map<std::string, int> compendiumLinks;
};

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
      if (std::find(kTextNodeTypes.begin(), kTextNodeTypes.end(), name) == kTextNodeTypes.end()) ++found.blocks[name];
    }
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

int lost(const std::map<std::string, int>& before, const std::map<std::string, int>& after, const std::string& key) {
  auto found = after.find(key);
  const int kept = found == after.end() ? 0 : found->second;
  return std::max(0, before.at(key) - kept);
}

}  // namespace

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

std::optional<std::string> markdownRoundTripLoss(const std::string& content) {
  const std::optional<ContentInventory> before = inventory(content);
  if (!before) return std::nullopt;  // plain text: Markdown carries all of it
  if (before->blocks.empty() && before->compendiumLinks.empty()) return std::nullopt;
  const std::string roundTrip =
      editor::DocumentSerializer::fromMarkdown(editor::DocumentSerializer::toMarkdown(content));
  const ContentInventory after = inventory(roundTrip).value_or(ContentInventory{});
  std::vector<std::string> parts;
  for (const auto& [type, count] : before->blocks) {
    if (const int n = lost(before->blocks, after.blocks, type); n > 0) {
      parts.push_back(std::to_string(n) + " " + blockLabel(type) + "(s)");
    }
  }
  int links = 0;
  for (const auto& [id, count] : before->compendiumLinks) links += lost(before->compendiumLinks, after.compendiumLinks, id);
  if (links > 0) parts.push_back(std::to_string(links) + " compendium link(s)");
  if (parts.empty()) return std::nullopt;
  std::string list;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) list += i + 1 == parts.size() ? " and " : ", ";
    list += parts[i];
  }
  return "Cannot rewrite this document through Markdown: it would lose " + list + ".";
}

DocumentToolHandler::DocumentToolHandler(database::AppDatabase& db,
                                         std::shared_ptr<binder::SnapshotRepository> snapshots,
                                         std::shared_ptr<AiEditCoordinator> coordinator,
                                         std::shared_ptr<binder::BinderHistory> history,
                                         std::shared_ptr<WorldbuildingSyncService> worldbuilding,
                                         AiToolSessionContext& session)
    : db_(&db),
      snapshots_(std::move(snapshots)),
      coordinator_(std::move(coordinator)),
      history_(std::move(history)),
      worldbuilding_(std::move(worldbuilding)),
      session_(session),
      context_(std::make_unique<QObject>()) {}

DocumentToolHandler::~DocumentToolHandler() = default;

QFuture<AiToolResult> DocumentToolHandler::updateDocumentContent(const AiToolCall& call,
                                                                 const AiToolCallContext& context) {
  const std::optional<std::string> documentId = textArgument(call.arguments, "documentId");
  const std::optional<std::string> content = textArgument(call.arguments, "content");
  if (!documentId || documentId->empty()) {
    return readyToolResult(toolFailed(call, "Missing required parameter: documentId"));
  }
  if (!content) return readyToolResult(toolFailed(call, "Missing required parameter: content"));
  const AiToolScope scope(*db_, context.projectId);
  if (!scope.hasProject()) return readyToolResult(toolFailed(call, kNoProjectForChatText));
  // Looked up before the editor is asked to save: another project's pane is never touched.
  auto row = scope.document(*documentId);
  if (!row) throw std::runtime_error(row.error().message());
  if (!row.value()) return readyToolResult(toolFailed(call, "Document not found: " + *documentId));

  QFuture<bool> prepared =
      coordinator_ ? coordinator_->prepareForAiEdit(*documentId) : QtFuture::makeReadyFuture(true);
  return continueIn(context_.get(), std::move(prepared),
                    [this, call, context, id = *documentId, markdown = *content](bool ready) {
                      if (!ready) return toolFailed(call, "Could not save editor state for document " + id);
                      return writeContent(call, context, id, markdown);
                    });
}

AiToolResult DocumentToolHandler::writeContent(const AiToolCall& call, const AiToolCallContext& context,
                                               const std::string& documentId, const std::string& markdown) {
  // Read again: the editor's save may just have changed it.
  auto row = AiToolScope(*db_, context.projectId).document(documentId);
  if (!row) throw std::runtime_error(row.error().message());
  if (!row.value()) return toolFailed(call, "Document not found: " + documentId);
  const database::DocumentEntry& document = *row.value();
  if (!context.allowCustomBlocks) {
    if (containsCustomBlocks(document.content)) return toolFailed(call, kCustomBlocksRefusedText);
    if (auto loss = markdownRoundTripLoss(document.content)) return toolFailed(call, *loss);
  }
  if (session_.activePlanId && !session_.documentSnapshots.contains(documentId)) {
    session_.documentSnapshots.emplace(documentId, document.content);
  }
  if (snapshots_) {
    auto kept = snapshots_->createSnapshot(document.content, documentId, kBeforeAiEditSnapshotName);
    // Never written over without its copy.
    if (!kept) throw std::runtime_error(kept.error().message());
  }
  const std::string json = editor::DocumentSerializer::fromMarkdown(std::string_view(markdown));
  const ContentCounts counts = editing::calculateContentCounts(json, std::nullopt);
  auto written = database::DocumentOperations(*db_).updateDocumentContent(documentId, json, 1, counts.words,
                                                                         counts.characters);
  if (!written) throw std::runtime_error(written.error().message());
  if (coordinator_) coordinator_->notifyContentChanged(documentId);
  if (session_.activePlanId) session_.actionSummaries.push_back("Updated content of \"" + document.title + "\"");
  return toolSucceeded(call, "Document content updated.");
}

}  // namespace tellwick::ai

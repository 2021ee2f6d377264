#include "features/collaboration/data/shared_view_loader.h"

#include <QString>

#include <exception>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/tables/share_links_table.h"
#include "features/collaboration/data/mappers/share_link_mapper.h"
#include "features/collaboration/data/share_repository.h"
#include "features/documents/domain/usecases/stored_document_content.h"

namespace tellwick::collaboration {

namespace {

void trimTrailingSpace(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
}

bool isHeadingType(const Json& value) {
  if (!value.is_string()) return false;
  const auto& type = value.get_ref<const std::string&>();
  return type == "header1" || type == "header2" || type == "header3";
}

// None when the content does not have the shape the rendering reads.
std::optional<std::string> renderNodes(const Json& document) {
  if (!document.is_object()) return std::nullopt;
  const auto nodes = document.find("nodes");
  if (nodes == document.end() || nodes->is_null()) return std::nullopt;
  if (!nodes->is_array()) return std::nullopt;
  std::string out;
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    std::string text;
    if (const auto t = node.find("text"); t != node.end() && !t->is_null()) {
      if (t->is_string()) {
        text = t->get<std::string>();
      } else if (t->is_object() && t->contains("text") && (*t)["text"].is_string()) {
        text = (*t)["text"].get<std::string>();
      } else {
        return std::nullopt;
      }
    }
    bool heading = false;
    if (const auto m = node.find("metadata"); m != node.end() && !m->is_null()) {
      if (!m->is_object()) return std::nullopt;
      if (const auto b = m->find("blockType"); b != m->end() && !b->is_null()) {
        if (!b->is_string()) return std::nullopt;
        heading = isHeadingType(*b);
      }
    }
    // Today's document JSON states a heading in the node's type.
    if (const auto type = node.find("type"); type != node.end()) heading = heading || isHeadingType(*type);
    if (heading) {
      out += '\n';
      text = QString::fromStdString(text).toUpper().toStdString();
    }
    out += text;
    out += "\n\n";
  }
  trimTrailingSpace(out);
  // The page starts with its first words: no empty paragraph above them
  // (an opening heading's spacing or an empty first node).
  out.erase(0, out.find_first_not_of('\n') == std::string::npos ? out.size() : out.find_first_not_of('\n'));
  return out;
}

SharedView refusedView(SharedViewError error) {
  SharedView view;
  view.error = error;
  return view;
}

}  // namespace

std::string renderSharedContent(std::string_view stored) {
  if (stored.empty()) return {};
  const auto first = stored.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || (stored[first] != '{' && stored[first] != '[')) return std::string(stored);
  auto decoded = projects::decodeStoredContent(stored);
  if (!decoded || decoded.value().shape != projects::StoredContentShape::json) return std::string(stored);
  return renderNodes(decoded.value().json).value_or(std::string(stored));
}

SharedView loadSharedView(ShareRepository& shares, database::AppDatabase& db, const std::string& token) {
  SharedView view;
  const auto invalid = [] { return refusedView(SharedViewError::invalid); };
  try {
    auto resolved = shares.validateToken(token);
    if (!resolved) return invalid();
    if (!resolved.value()) {
      // Why it was refused: the first row of exactly this token.
      auto rows = db.shareLinksTable().select(
          database::Query{.where = "token = ?", .args = {token}, .orderBy = "created_at ASC, id ASC", .limit = 1});
      if (!rows || rows.value().empty()) return invalid();
      const ShareLinkEntity refused = ShareLinkMapper::fromEntry(rows.value().front());
      if (refused.isRevoked) return refusedView(SharedViewError::revoked);
      if (refused.isExpiredAt(shares.now())) return refusedView(SharedViewError::expired);
      return invalid();
    }
    const ShareLinkEntity link = *resolved.value();
    database::DocumentOperations documents(db);
    if (!link.documentId) {
      auto rows = documents.getDocumentsByProject(link.projectId);
      if (!rows) return invalid();
      std::string content;
      for (const auto& row : rows.value()) {
        if (row.isFolder || !row.includeInCompile) continue;
        if (!view.commentDocumentId) view.commentDocumentId = row.id;
        content += row.title + "\n\n" + renderSharedContent(row.content) + "\n\n";
      }
      trimTrailingSpace(content);
      view.content = view.commentDocumentId ? content : std::string(kNoPublishedContent);
    } else {
      auto row = documents.getDocumentById(*link.documentId);
      if (!row) return invalid();
      if (!row.value()) return refusedView(SharedViewError::notFound);
      view.documentTitle = row.value()->title;
      view.content = renderSharedContent(row.value()->content);
      view.commentDocumentId = row.value()->id;
    }
    auto project = database::ProjectOperations(db).getProjectById(link.projectId);
    if (!project) return invalid();
    view.projectName = project.value() ? project.value()->title : std::string(kSharedDocumentFallbackName);
    view.link = link;
    return view;
  } catch (const std::exception&) {
    return invalid();
  }
}

}  // namespace tellwick::collaboration

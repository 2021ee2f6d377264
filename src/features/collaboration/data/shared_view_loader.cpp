/*
 * Resolves a token to a link and builds the page behind it. loadSharedView asks the repository for
 * an active link, then reads one document or joins those of the project; each stored content
 * passes through renderSharedContent and dropOpeningTitle. Headings are kept apart from the text
 * as line numbers, so a step that adds or removes lines above a heading must shift its number too.
 * A refusal is a fresh view with nothing but the error set.
 */
#include "features/collaboration/data/shared_view_loader.h"

#include <QString>

#include <algorithm>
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

// Cuts at the end only, so the line numbers of headings counted from the start stay right.
void trimTrailingSpace(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
}

// 1 to 3 for a heading's type, else 0.
int headingLevel(const Json& value) {
  if (!value.is_string()) return 0;
  const auto& type = value.get_ref<const std::string&>();
  if (type == "header1") return 1;
  if (type == "header2") return 2;
  if (type == "header3") return 3;
  return 0;
}

int linesIn(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// None when the content does not have the shape the rendering reads.
std::optional<SharedContent> renderNodes(const Json& document) {
  if (!document.is_object()) return std::nullopt;
  const auto nodes = document.find("nodes");
  if (nodes == document.end() || nodes->is_null()) return std::nullopt;
  if (!nodes->is_array()) return std::nullopt;
  // From here on the shape is accepted: an empty node list gives an empty text, not the stored
  // JSON.
  SharedContent out;
  for (const Json& node : *nodes) {
    // An entry that is no object is skipped, but a text, metadata or blockType of the wrong type
    // gives up the whole rendering, and the caller falls back to the stored text.
    if (!node.is_object()) continue;
    std::string text;
    // The text is either a string or an object with its own "text" string. A missing or null one
    // counts as empty.
    if (const auto t = node.find("text"); t != node.end() && !t->is_null()) {
      if (t->is_string()) {
        text = t->get<std::string>();
      } else if (t->is_object() && t->contains("text") && (*t)["text"].is_string()) {
        text = (*t)["text"].get<std::string>();
      } else {
        return std::nullopt;
      }
    }
    int level = 0;
    if (const auto m = node.find("metadata"); m != node.end() && !m->is_null()) {
      if (!m->is_object()) return std::nullopt;
      if (const auto b = m->find("blockType"); b != m->end() && !b->is_null()) {
        if (!b->is_string()) return std::nullopt;
        level = headingLevel(*b);
      }
    }
    // Today's document JSON states a heading in the node's type.
    if (const auto type = node.find("type"); type != node.end() && level == 0) level = headingLevel(*type);
    // The page starts with its first words: no empty paragraph above them.
    if (out.text.empty() && text.empty()) continue;
    if (level > 0 && text.find('\n') == std::string::npos) out.headings.push_back({linesIn(out.text), level});
    out.text += text;
    out.text += "\n\n";
  }
  trimTrailingSpace(out.text);
  return out;
}

// Case and outer blanks are ignored, so " intro " matches "Intro"; blanks between words still
// count.
bool sameTitle(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).trimmed().compare(QString::fromStdString(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// A text that opens with a heading of the title: the title is shown once, so
// that heading goes.
void dropOpeningTitle(SharedContent& content, const std::string& title) {
  if (content.headings.empty() || content.headings.front().line != 0) return;
  const std::size_t end = content.text.find('\n');
  if (!sameTitle(content.text.substr(0, end), title)) return;
  const std::size_t next = content.text.find_first_not_of('\n', end == std::string::npos ? content.text.size() : end);
  const int dropped = next == std::string::npos ? linesIn(content.text) : linesIn(content.text.substr(0, next));
  content.text.erase(0, next == std::string::npos ? content.text.size() : next);
  content.headings.erase(content.headings.begin());
  for (SharedHeading& heading : content.headings) heading.line -= dropped;
}

SharedView refusedView(SharedViewError error) {
  SharedView view;
  view.error = error;
  return view;
}

}  // namespace

SharedContent renderSharedContent(std::string_view stored) {
  if (stored.empty()) return {};
  const auto first = stored.find_first_not_of(" \t\r\n");
  // Content that does not open like JSON is not decoded and keeps its leading blanks.
  if (first == std::string_view::npos || (stored[first] != '{' && stored[first] != '[')) return {std::string(stored), {}};
  auto decoded = projects::decodeStoredContent(stored);
  if (!decoded || decoded.value().shape != projects::StoredContentShape::json) return {std::string(stored), {}};
  // JSON that renderNodes refuses, such as a top-level array, is shown as stored rather than lost.
  return renderNodes(decoded.value().json).value_or(SharedContent{std::string(stored), {}});
}

SharedView loadSharedView(ShareRepository& shares, database::AppDatabase& db, const std::string& token) {
  SharedView view;
  const auto invalid = [] { return refusedView(SharedViewError::invalid); };
  try {
    auto resolved = shares.validateToken(token);
    if (!resolved) return invalid();
    // An empty optional does not say why. The second query must keep the order and limit of the
    // one in validateToken, or doubled tokens could be explained by a different row than the one
    // refused.
    if (!resolved.value()) {
      // Why it was refused: the first row of exactly this token.
      auto rows = db.shareLinksTable().select(
          database::Query{.where = "token = ?", .args = {token}, .orderBy = "created_at ASC, id ASC", .limit = 1});
      if (!rows || rows.value().empty()) return invalid();
      const ShareLinkEntity refused = ShareLinkMapper::fromEntry(rows.value().front());
      if (refused.isRevoked) return refusedView(SharedViewError::revoked);
      if (refused.isExpiredAt(shares.now())) return refusedView(SharedViewError::expired);
      // Reached when the row read now is neither revoked nor expired, for example because it was
      // written between the two reads. The first refusal stands.
      return invalid();
    }
    const ShareLinkEntity link = *resolved.value();
    database::DocumentOperations documents(db);
    if (!link.documentId) {
      auto rows = documents.getDocumentsByProject(link.projectId);
      if (!rows) return invalid();
      std::string content;
      std::vector<SharedHeading> headings;
      for (const auto& row : rows.value()) {
        if (row.isFolder || !row.includeInCompile) continue;
        // The first included document takes the comments of a project link. The id also serves
        // below as the sign that at least one document was included.
        if (!view.commentDocumentId) view.commentDocumentId = row.id;
        // Each document under its title, set as a heading; its own opening heading of that title is not repeated.
        SharedContent rendered = renderSharedContent(row.content);
        dropOpeningTitle(rendered, row.title);
        const bool titled = row.title.find('\n') == std::string::npos;
        if (titled) headings.push_back({linesIn(content), 1});
        content += row.title + "\n\n";
        const int first = linesIn(content);
        for (SharedHeading heading : rendered.headings) headings.push_back({first + heading.line, heading.level});
        content += rendered.text + "\n\n";
      }
      trimTrailingSpace(content);
      const int lines = linesIn(content);
      std::erase_if(headings, [lines](const SharedHeading& h) { return h.line > lines; });
      view.content = view.commentDocumentId ? content : std::string(kNoPublishedContent);
      if (view.commentDocumentId) view.headings = std::move(headings);
    } else {
      auto row = documents.getDocumentById(*link.documentId);
      if (!row) return invalid();
      // The link itself is live but its document has no row; this is the only case that gives
      // notFound.
      if (!row.value()) return refusedView(SharedViewError::notFound);
      view.documentTitle = row.value()->title;
      // The title is in the page's header: an opening heading that repeats it goes.
      SharedContent rendered = renderSharedContent(row.value()->content);
      dropOpeningTitle(rendered, row.value()->title);
      view.content = std::move(rendered.text);
      view.headings = std::move(rendered.headings);
      view.commentDocumentId = row.value()->id;
    }
    auto project = database::ProjectOperations(db).getProjectById(link.projectId);
    if (!project) return invalid();
    // A missing project row does not refuse the link: the text is already loaded, so only the name
    // falls back.
    view.projectName = project.value() ? project.value()->title : std::string(kSharedDocumentFallbackName);
    view.link = link;
    return view;
  } catch (const std::exception&) {
    return invalid();
  }
}

}  // namespace tellwick::collaboration

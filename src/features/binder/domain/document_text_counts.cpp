/*
 * Stored content is first reduced to plain text, then counted in one pass. Document JSON gives the
 * joined texts of its top-level nodes; content that is not document JSON is counted as it stands.
 */
#include "features/binder/domain/document_text_counts.h"

#include <QString>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/json/json.h"

namespace tellwick::binder {

namespace {

// A node's text is either a plain text or {"text": ..., "spans": [...]}.
void appendNodeText(const Json& node, std::string& out, bool& first) {
  if (!node.is_object()) return;
  const Json* text = jsonFind(node, "text");
  const std::string* value = nullptr;
  if (text && text->is_string()) {
    value = &text->get_ref<const std::string&>();
  } else if (text && text->is_object()) {
    const Json* inner = jsonFind(*text, "text");
    if (inner && inner->is_string()) value = &inner->get_ref<const std::string&>();
  }
  // A node without text adds no line, while one with an empty text still does.
  if (!value) return;
  if (!first) out.push_back('\n');
  first = false;
  out += *value;
}

// The texts of a document JSON's nodes, one per line; none when the content
// is not document JSON ({"nodes": [...]}, {"document": [...]} or a bare list).
std::optional<std::string> documentJsonText(std::string_view content) {
  // The first non-blank character rules out most prose without a parse. Prose such as "[draft]
  // one" passes this test, fails the parse and is counted as plain text.
  const auto start = content.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || (content[start] != '{' && content[start] != '[')) return std::nullopt;
  auto parsed = parseJson(content);
  if (!parsed) return std::nullopt;
  const Json& root = parsed.value();
  const Json* nodes = nullptr;
  if (root.is_array()) {
    nodes = &root;
  } else if (root.is_object()) {
    nodes = jsonFind(root, "nodes");
    if (!nodes) nodes = jsonFind(root, "document");
  }
  if (!nodes || !nodes->is_array()) return std::nullopt;
  std::string out;
  bool first = true;
  for (const Json& node : *nodes) appendNodeText(node, out, first);
  // An empty node list returns an empty text, not none, so it counts as zero instead of falling
  // back to the raw JSON.
  return out;
}

}  // namespace

DocumentTextCounts countDocumentText(std::string_view content) {
  const auto text = documentJsonText(content);
  const QString plain = text ? QString::fromStdString(*text)
                             : QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size()));
  DocumentTextCounts counts;
  // The line breaks between nodes count too: nodes "One two" and "three" give "One two\nthree", 13
  // characters and 3 words.
  counts.characters = plain.size();
  bool inWord = false;
  for (QChar c : plain) {
    const bool space = c.isSpace();
    // A word is counted at its first character, so runs of spaces and a missing space at the end
    // do not change the number.
    if (!space && !inWord) ++counts.words;
    inWord = !space;
  }
  return counts;
}

}  // namespace tellwick::binder

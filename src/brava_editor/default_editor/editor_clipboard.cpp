/*
 * Converts between document nodes and the clipboard's three forms through an optional format;
 * without one, writing leaves plain text alone and reading answers none.
 */
#include "brava_editor/default_editor/editor_clipboard.h"

namespace tellwick::editor {

void EditorClipboard::writeNodes(const std::vector<NodePtr>& nodes, const QString& plainText) {
  ClipboardData data{plainText, {}, {}};
  if (format_ && !nodes.empty()) {
    data.nodes = format_->write(nodes);
    data.html = format_->toHtml(nodes);
  }
  write(data);
}

std::optional<std::vector<NodePtr>> EditorClipboard::readNodes() {
  if (!format_) return std::nullopt;
  const ClipboardData data = read();
  if (!data.nodes.isEmpty()) {
    // Bytes that do not read, or read to no nodes, fall through to the HTML.
    if (auto nodes = format_->read(data.nodes); nodes && !nodes->empty()) return nodes;
  }
  if (!data.html.isEmpty()) {
    if (auto nodes = format_->fromHtml(data.html); nodes && !nodes->empty()) return nodes;
  }
  return std::nullopt;
}

}  // namespace tellwick::editor

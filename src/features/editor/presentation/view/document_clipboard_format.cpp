/*
 * Moves nodes to and from clipboard data by way of the serializer's JSON. HTML takes a longer path
 * through Markdown in both directions, and both readers end in the same JSON check, so content it
 * rejects comes back as nullopt.
 */
#include "features/editor/presentation/view/document_clipboard_format.h"

#include <QTextDocument>

#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editor {

namespace {

std::optional<std::vector<NodePtr>> nodesOfJson(std::string_view json) {
  if (!DocumentSerializer::isJsonFormat(json)) return std::nullopt;
  auto read = DocumentSerializer::fromJsonFlexible(json);
  if (!read) return std::nullopt;
  return read.value()->nodes();
}

}  // namespace

QByteArray DocumentClipboardFormat::write(const std::vector<NodePtr>& nodes) const {
  return QByteArray::fromStdString(DocumentSerializer::toJson(MutableDocument(nodes)));
}

std::optional<std::vector<NodePtr>> DocumentClipboardFormat::read(const QByteArray& bytes) const {
  // The view borrows the buffer of `bytes` with an explicit length, so nothing is copied here and
  // an embedded zero byte does not cut the text short.
  return nodesOfJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString DocumentClipboardFormat::toHtml(const std::vector<NodePtr>& nodes) const {
  QTextDocument html;
  html.setMarkdown(DocumentSerializer::toMarkdown(DocumentSerializer::toJson(MutableDocument(nodes)), true));
  return html.toHtml();
}

std::optional<std::vector<NodePtr>> DocumentClipboardFormat::fromHtml(const QString& html) const {
  // Checked before setHtml, because parsing is the costly step; the limit counts UTF-16 units, not
  // bytes.
  if (html.size() > kMaxClipboardHtmlChars) return std::nullopt;
  // Qt's reader keeps the structure and marks; writing Markdown drops every style.
  QTextDocument page;
  page.setHtml(html);
  const QString markdown = page.toMarkdown(QTextDocument::MarkdownDialectGitHub).trimmed();
  if (markdown.isEmpty()) return std::nullopt;
  return nodesOfJson(DocumentSerializer::fromMarkdown(markdown));
}

std::shared_ptr<const ClipboardDocumentFormat> documentClipboardFormat() {
  static const auto format = std::make_shared<const DocumentClipboardFormat>();
  return format;
}

}  // namespace tellwick::editor

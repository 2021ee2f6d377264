#pragma once

// The clipboard's form of the editor's nodes: the stored document JSON (the
// one reader and writer of stored content), and HTML through Markdown, so
// another program gets the marks and headings, and HTML from one comes in
// with its marks and none of its styles.

#include "brava_editor/default_editor/editor_clipboard.h"

namespace tellwick::editor {

// Past this size HTML from another program is pasted as its plain text.
inline constexpr qsizetype kMaxClipboardHtmlChars = 4 * 1024 * 1024;

class DocumentClipboardFormat final : public ClipboardDocumentFormat {
 public:
  QByteArray write(const std::vector<NodePtr>& nodes) const override;
  std::optional<std::vector<NodePtr>> read(const QByteArray& bytes) const override;
  QString toHtml(const std::vector<NodePtr>& nodes) const override;
  std::optional<std::vector<NodePtr>> fromHtml(const QString& html) const override;
};

// The one the editor and reader views use.
std::shared_ptr<const ClipboardDocumentFormat> documentClipboardFormat();

}  // namespace tellwick::editor

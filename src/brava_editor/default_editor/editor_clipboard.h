#pragma once

// The system clipboard as the editing operations see it: plain text for
// every program, HTML beside it, and the copied nodes in the app's own
// document format, so a copy and paste inside the app keeps every mark and
// block. The application gives the Qt clipboard and the format; tests a fake.

#include "brava_editor/core/document_node.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

// The clipboard type the app's own format travels under.
inline const QString kClipboardNodesMimeType = QStringLiteral("application/x-tellwick-nodes");

struct ClipboardData {
  QString plainText;
  QString html;
  QByteArray nodes;  // the app's own format; empty when the clipboard holds none
};

// The app's stored document format, turned to the clipboard's use. Reads
// answer none for content they cannot take.
class ClipboardDocumentFormat {
 public:
  virtual ~ClipboardDocumentFormat() = default;
  virtual QByteArray write(const std::vector<NodePtr>& nodes) const = 0;
  virtual std::optional<std::vector<NodePtr>> read(const QByteArray& bytes) const = 0;
  // HTML for other programs, and from them: marks kept, styles dropped.
  virtual QString toHtml(const std::vector<NodePtr>& nodes) const = 0;
  virtual std::optional<std::vector<NodePtr>> fromHtml(const QString& html) const = 0;
};

class EditorClipboard {
 public:
  explicit EditorClipboard(std::shared_ptr<const ClipboardDocumentFormat> format = nullptr) : format_(std::move(format)) {}
  virtual ~EditorClipboard() = default;
  virtual ClipboardData read() = 0;
  virtual void write(const ClipboardData& data) = 0;

  // The empty text when the clipboard holds no plain text.
  QString readPlainText() { return read().plainText; }
  void writePlainText(const QString& text) { write({text, {}, {}}); }
  // The nodes in the app's format and as HTML, beside their plain text.
  void writeNodes(const std::vector<NodePtr>& nodes, const QString& plainText);
  // The app's own nodes when there, else what the HTML holds; none without a
  // format or when the clipboard holds neither (then plain text is pasted).
  std::optional<std::vector<NodePtr>> readNodes();

 private:
  std::shared_ptr<const ClipboardDocumentFormat> format_;
};

// A clipboard of its own, for tests and for editors without a system one.
class MemoryClipboard final : public EditorClipboard {
 public:
  using EditorClipboard::EditorClipboard;
  ClipboardData read() override { return {text, html, nodes}; }
  void write(const ClipboardData& data) override {
    text = data.plainText;
    html = data.html;
    nodes = data.nodes;
  }
  QString text;
  QString html;
  QByteArray nodes;
};

}  // namespace tellwick::editor

/*
 * Moves the editor's three clipboard forms into and out of one QMimeData, so a copy offers them
 * together and a paste gets an empty value for each form that is absent.
 */
#include "brava_editor/keyboard/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tellwick::editor {

ClipboardData QtEditorClipboard::read() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* mime = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
  if (!mime) return {};
  return {mime->hasText() ? mime->text() : QString(), mime->hasHtml() ? mime->html() : QString(),
          mime->data(kClipboardNodesMimeType)};
}

void QtEditorClipboard::write(const ClipboardData& data) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  auto* mime = new QMimeData;
  mime->setText(data.plainText);
  if (!data.html.isEmpty()) mime->setHtml(data.html);
  if (!data.nodes.isEmpty()) mime->setData(kClipboardNodesMimeType, data.nodes);
  // The clipboard takes ownership of the mime data, so nothing here deletes it.
  clipboard->setMimeData(mime, QClipboard::Clipboard);
}

}  // namespace tellwick::editor

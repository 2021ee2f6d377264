#include "brava_editor/keyboard/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tellwick::editor {

QString QtEditorClipboard::readPlainText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

void QtEditorClipboard::writePlainText(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text, QClipboard::Clipboard);
}

}  // namespace tellwick::editor

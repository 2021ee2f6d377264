#pragma once

// The title line of the editor's dialogs: the body font, a third larger.

#include <QLabel>

namespace tellwick::editor {

inline QLabel* editorDialogHeading(const QString& text, QWidget* parent) {
  auto* heading = new QLabel(text, parent);
  QFont font = heading->font();
  font.setPointSizeF(font.pointSizeF() * 1.3);
  heading->setFont(font);
  return heading;
}

}  // namespace tellwick::editor

#pragma once

// The system clipboard through Qt, plain text only.

#include "brava_editor/default_editor/editor_clipboard.h"

namespace tellwick::editor {

class QtEditorClipboard final : public EditorClipboard {
 public:
  QString readPlainText() override;
  void writePlainText(const QString& text) override;
};

}  // namespace tellwick::editor

#pragma once

// The system clipboard through Qt: plain text, HTML and the app's own nodes.

#include "brava_editor/default_editor/editor_clipboard.h"

namespace tellwick::editor {

class QtEditorClipboard final : public EditorClipboard {
 public:
  using EditorClipboard::EditorClipboard;
  ClipboardData read() override;
  void write(const ClipboardData& data) override;
};

}  // namespace tellwick::editor

#pragma once

// The system clipboard as the editing operations see it: plain text in and
// out. The application gives the Qt clipboard; tests a fake.

#include <QString>

namespace tellwick::editor {

class EditorClipboard {
 public:
  virtual ~EditorClipboard() = default;
  // The empty text when the clipboard holds no plain text.
  virtual QString readPlainText() = 0;
  virtual void writePlainText(const QString& text) = 0;
};

// A clipboard of its own, for tests and for editors without a system one.
class MemoryClipboard final : public EditorClipboard {
 public:
  QString readPlainText() override { return text; }
  void writePlainText(const QString& value) override { text = value; }
  QString text;
};

}  // namespace tellwick::editor

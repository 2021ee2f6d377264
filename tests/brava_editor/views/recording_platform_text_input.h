#pragma once

// A stand-in for the platform's input method that records what the editor
// asks of it.

#include "brava_editor/views/brava_ime.h"

#include <QStringList>
#include <vector>

namespace tellwick::editor::testing {

class RecordingPlatformTextInput final : public PlatformTextInput {
 public:
  void open() override { calls << QStringLiteral("open"); }
  void show() override { calls << QStringLiteral("show"); }
  void close() override { calls << QStringLiteral("close"); }
  // Named after the widest part asked for again: everything, the text, the
  // caret's place in it, or only the rectangles.
  void update(Qt::InputMethodQueries queries) override {
    updates.push_back(queries);
    if (queries == Qt::ImQueryAll) {
      calls << QStringLiteral("update all");
    } else if (queries & Qt::ImSurroundingText) {
      calls << QStringLiteral("update text");
    } else if (queries & (Qt::ImCursorPosition | Qt::ImAnchorPosition)) {
      calls << QStringLiteral("update caret");
    } else {
      calls << QStringLiteral("update geometry");
    }
  }
  void commit() override {
    calls << QStringLiteral("commit");
    if (onCommit) onCommit();
  }
  QRectF keyboardRectangle() const override { return keyboard; }
  // A software keyboard shows, moves or hides (an empty rectangle), as the platform tells it.
  void setKeyboard(const QRectF& rect) {
    keyboard = rect;
    if (keyboardRectangleChanged) keyboardRectangleChanged();
  }

  int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

  QStringList calls;
  std::vector<Qt::InputMethodQueries> updates;
  std::function<void()> onCommit;
  QRectF keyboard;
};

// Installs a recording input method for one test and puts Qt's back after it.
struct RecordedInputMethod {
  RecordedInputMethod() : platform(std::make_shared<RecordingPlatformTextInput>()) {
    BravaIme::instance().setPlatform(platform);
  }
  ~RecordedInputMethod() { BravaIme::instance().setPlatform(nullptr); }
  std::shared_ptr<RecordingPlatformTextInput> platform;
};

}  // namespace tellwick::editor::testing

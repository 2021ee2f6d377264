#pragma once

// The screen's keys: one handler sees what the focused view leaves (the
// screen claims it in ShortcutOverride, so no window shortcut runs first) and
// the editor view hands it its application keys before its own actions.
// Contract: `handle` asks the handler whether it takes a key (`dryRun`) or
// lets it act, and answers whether the key was taken. Ctrl+Tab's next
// document is the text after the open one in manuscript order (folded folders
// included; folders, characters, locations, organizations and research left
// out), round to the first; Ctrl+Shift+Tab's is the one before, round to the
// last; the open document itself is not opened again. Without a loaded
// binder the keys open nothing.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/editor/presentation/controllers/editor_keyboard_handler.h"

class QKeyEvent;

namespace tellwick::binder {
struct BinderLoaded;
}

namespace tellwick::editor {

class KeyboardController {
 public:
  struct Inputs {
    // The actions the keys reach; an unset `onNextDocument` (`onPreviousDocument`)
    // opens the next (previous) document here.
    EditorKeyboardInputs keys;
    std::function<const binder::BinderLoaded*()> binder;
    std::function<std::optional<QString>()> documentId;
    std::function<void(const std::string& documentId)> openDocument;
  };

  explicit KeyboardController(Inputs inputs);

  bool handle(QKeyEvent* event, bool dryRun);
  EditorKeyboardHandler& handler() { return *handler_; }
  void openNextDocument();
  void openPreviousDocument();
  // The document Ctrl+Tab (Ctrl+Shift+Tab with `backwards`) opens from `open`, if any.
  static std::optional<std::string> nextDocument(const binder::BinderLoaded& binder, const std::string& open,
                                                 bool backwards = false);

 private:
  void openAdjacentDocument(bool backwards);

  Inputs inputs_;
  std::unique_ptr<EditorKeyboardHandler> handler_;
};

}  // namespace tellwick::editor

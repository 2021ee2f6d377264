#pragma once

// The editor screen's own shortcut layer. It sees the keys the focused view
// leaves (and, through the editor view's app key actions, Tab in scripts, F11
// and Escape while the writer types) and turns them into screen operations,
// formatting on the active pane's editor and script element types. It keeps
// no state but the annotation colour the screen keeps current.

#include <QString>

#include <functional>
#include <optional>

#include "brava_editor/views/hardware_key_handler.h"
#include "features/editor/presentation/view/editor_view_values.h"
#include "features/export/domain/entities/writing_layout_preset.h"

class QWidget;

namespace tellwick::editor {

class EditorController;
class MutableDocument;
class MutableDocumentComposer;
class Editor;

// The in-document find bar's holder, as the handler drives it (the screen's
// adapter over its FindReplaceBloc); without one both find keys do nothing.
class EditorFindBar {
 public:
  virtual ~EditorFindBar() = default;
  virtual bool isOpen() const = 0;
  virtual bool isReplaceMode() const = 0;
  virtual void open(MutableDocument& document, Editor& editor, MutableDocumentComposer& composer) = 0;
  virtual void toggleReplaceMode() = 0;
  virtual void close() = 0;
};

struct EditorKeyboardInputs {
  EditorController* controller = nullptr;  // the main editor's
  // The secondary pane's controller while it is active and editable; none otherwise.
  std::function<EditorController*()> getActiveController;
  std::function<EditorFindBar*()> findBar;
  std::function<FormattingState()> formattingState;
  std::function<exporting::WritingLayoutType()> getWritingLayoutType;
  std::function<bool()> isQuickSwitcherShown;
  std::function<void()> onDismissQuickSwitcher;
  std::function<void()> onQuickSwitcher;
  std::function<bool()> isQuickInsertOpen;
  std::function<void()> onOpenQuickInsert;
  std::function<void()> onCloseQuickInsert;
  std::function<bool()> isTrackChangeActionsShown;
  std::function<void()> onDismissTrackChangeActions;
  std::function<bool()> isFocusMode;
  std::function<void()> onToggleFocusMode;
  std::function<void()> onSave;
  std::function<void()> onProjectSearch;
  std::function<void()> onInsertLink;
  std::function<void()> onAddComment;
  // The screen's own keys: Ctrl+N, Ctrl+W, Ctrl+Shift+B, Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+Shift+M.
  std::function<void()> onNewDocument;
  std::function<void()> onCloseDocument;
  std::function<void()> onToggleBinder;
  std::function<void()> onNextDocument;
  std::function<void()> onPreviousDocument;
  std::function<void()> onCompile;

  // Runs a callback after the next frame; unset, at once.
  std::function<void(std::function<void()>)> afterFrame;
  // Runs a callback once the event being handled has ended, from the event
  // loop; unset, at once. The editor view's keys that open, close or leave
  // its document go through it: run inside the view's own key call, they
  // would free the editor that call still works in.
  std::function<void(std::function<void()>)> post;
};

class EditorKeyboardHandler {
 public:
  explicit EditorKeyboardHandler(EditorKeyboardInputs inputs);

  QString annotationColorKey = QStringLiteral("yellow");

  KeyEventResult handleKeyEvent(const EditorKeyEvent& event);
  // Whether handleKeyEvent would take the key now, without acting (for ShortcutOverride).
  bool wouldHandle(const EditorKeyEvent& event);

  void openFindBar(bool replaceMode = false);
  void closeFindBar();

  // The actions the editor view runs before the framework's own: Tab and
  // Shift+Tab in script layouts, F11 and Escape.
  std::vector<KeyboardAction> editorKeyActions();

  EditorController* activeController() const;
  bool isNonEditorTextInputFocused() const;
  bool isWithinEditorSubtree(const QWidget* widget) const;

 private:
  std::function<void()> decide(const EditorKeyEvent& event);
  // Whether the key is one of the screen's own Ctrl keys the editor view hands over.
  static bool isScreenKey(const EditorKeyEvent& event);
  void setBlockType(const QString& name) const;
  EditorFindBar* findBar() const { return inputs_.findBar ? inputs_.findBar() : nullptr; }

  EditorKeyboardInputs inputs_;
};

}  // namespace tellwick::editor

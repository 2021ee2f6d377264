#pragma once

// Which iOS editing controls show (the bubble toolbar, the magnifier), whether
// the caret may blink, which handle a finger drags, the two leader links the
// toolbar and magnifier follow, and the floating cursor's shared state. The
// touch interactor and the floating cursor change it; the overlays draw it.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/magnifiers.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

struct FloatingCursorListener {
  std::function<void()> onStart;
  std::function<void(const std::optional<QPointF>&)> onMove;
  std::function<void()> onStop;
};

// The floating cursor of the keyboard's trackpad (here: a two-finger drag):
// a start, offsets from the start, a stop.
class FloatingCursorController {
 public:
  static constexpr double kCloseToTextDistance = 30;
  ValueNotifier<bool> gestureActive{false};
  ValueNotifier<bool> closeToText{false};
  ValueNotifier<std::optional<QRectF>> rectInViewport{std::nullopt};
  ValueNotifier<std::optional<QRectF>> rectInDocument{std::nullopt};

  // Listeners are told in the order they came; the returned id removes one.
  int addListener(FloatingCursorListener listener);
  void removeListener(int id);
  void onStart();
  // A repeat of the last offset (also of an earlier gesture) reaches nobody.
  void onMove(const std::optional<QPointF>& offset);
  void onStop();

 private:
  std::optional<QPointF> previousOffset_;
  std::vector<std::pair<int, FloatingCursorListener>> listeners_;
  int nextId_ = 1;
};

class BravaEditorIosControlsController {
 public:
  BravaEditorIosControlsController() = default;
  BravaEditorIosControlsController(const BravaEditorIosControlsController&) = delete;
  BravaEditorIosControlsController& operator=(const BravaEditorIosControlsController&) = delete;

  ValueNotifier<bool> shouldCaretBlink{true};
  ValueNotifier<std::optional<HandleType>> activeHandle{std::nullopt};
  FloatingCursorController floatingCursorController;
  ValueNotifier<bool> shouldShowMagnifier{false};
  LeaderLink magnifierFocalPoint;
  ValueNotifier<bool> shouldShowToolbar{false};
  LeaderLink toolbarFocalPoint;

  void showToolbar() { shouldShowToolbar.setValue(true); }
  void hideToolbar() { shouldShowToolbar.setValue(false); }
  void toggleToolbar() { shouldShowToolbar.setValue(!shouldShowToolbar.value()); }
  void showMagnifier() { shouldShowMagnifier.setValue(true); }
  void hideMagnifier() { shouldShowMagnifier.setValue(false); }
  void blinkCaret() { shouldCaretBlink.setValue(true); }
  void doNotBlinkCaret() { shouldCaretBlink.setValue(false); }
};

// Hands a controller to the views inside it; views take the outermost one.
class BravaEditorIosControlsScope final : public QWidget {
  Q_OBJECT
 public:
  BravaEditorIosControlsScope(BravaEditorIosControlsController* controller, QWidget* parent = nullptr);
  BravaEditorIosControlsController* controller() const { return controller_; }
  static BravaEditorIosControlsController* maybeRootOf(const QWidget* context);
  // Fails (EditorException) without a scope.
  static BravaEditorIosControlsController& rootOf(const QWidget* context);

 private:
  BravaEditorIosControlsController* controller_;
};

}  // namespace tellwick::editor

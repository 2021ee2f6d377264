#pragma once

// The reader's iOS controls state: whether its floating toolbar and its
// magnifier show, and the leader links they follow. The reader view owns one
// controller and hands it down through a scope in every gesture mode; the
// views below take the outermost scope's.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/infrastructure/leader_link.h"

#include <QWidget>

namespace tellwick::editor {

class BravaReaderIosControlsController {
 public:
  BravaReaderIosControlsController() = default;
  BravaReaderIosControlsController(const BravaReaderIosControlsController&) = delete;
  BravaReaderIosControlsController& operator=(const BravaReaderIosControlsController&) = delete;

  ValueNotifier<bool> shouldShowMagnifier{false};
  ValueNotifier<bool> shouldShowToolbar{false};
  LeaderLink magnifierFocalPoint;
  LeaderLink toolbarFocalPoint;

  void showToolbar() { shouldShowToolbar.setValue(true); }
  void hideToolbar() { shouldShowToolbar.setValue(false); }
  void toggleToolbar() { shouldShowToolbar.setValue(!shouldShowToolbar.value()); }
  void showMagnifier() { shouldShowMagnifier.setValue(true); }
  void hideMagnifier() { shouldShowMagnifier.setValue(false); }
};

class BravaReaderIosControlsScope final : public QWidget {
  Q_OBJECT
 public:
  BravaReaderIosControlsScope(BravaReaderIosControlsController* controller, QWidget* parent = nullptr);
  BravaReaderIosControlsController* controller() const { return controller_; }
  // The outermost scope's controller above `context` (itself included), or none.
  static BravaReaderIosControlsController* maybeRootOf(const QWidget* context);
  // The same; fails (EditorException) without a scope.
  static BravaReaderIosControlsController& rootOf(const QWidget* context);

 private:
  BravaReaderIosControlsController* controller_;
};

}  // namespace tellwick::editor

#pragma once

// The reading guide over the pane's editor view.
// Contract: the guide follows the settings' holder (without one it is off).
// While its mode is not off, an overlay exists over the editor controller's
// view and the view is asked to report its caret line (`wantsCursorLine`);
// each change of that wish runs `reportsChanged`, so the view is made again.
// Each caret line goes to the overlay with the focus region of the mode: the
// caret's paragraph (its line when the paragraph is not measured), the
// caret's sentence when measured, else none. An overlay that went with its
// view is made again on the next caret line.

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "features/editor/presentation/panels/reading_guide_overlay.h"
#include "platform/stream/stream.h"

namespace tellwick::settings {
class ReadingGuideSettingsCubit;
}

namespace tellwick::editor {

class EditorController;

class ReadingGuideController {
 public:
  struct Inputs {
    std::shared_ptr<settings::ReadingGuideSettingsCubit> settings;
    EditorController* controller = nullptr;
    // The overlay's owner.
    QObject* owner = nullptr;
    std::function<void()> reportsChanged;
  };

  explicit ReadingGuideController(Inputs inputs);
  // Follows the settings from now on.
  void start();

  const settings::ReadingGuideSettings& settings() const;
  bool wantsCursorLine() const { return cursorLineReports_; }
  void cursorLine(const CursorLineInfo& info);
  std::optional<FocusRegion> focusRegion() const;
  ReadingGuideOverlay* overlay() const { return overlay_; }

 private:
  void refresh();

  Inputs inputs_;
  QPointer<ReadingGuideOverlay> overlay_;
  std::optional<CursorLineInfo> cursorLine_;
  bool cursorLineReports_ = false;
  Subscription subscription_;
};

}  // namespace tellwick::editor

#pragma once

// Focus mode's frame around the editor view and the counts its pill shows.
// Contract: `place` puts the view (`view`) into the overlay (`overlay`): on a
// page of its own, tinted with the reading paper (`tint`) and showing the
// design (`design`), while the design gives the page a colour or texture;
// else bare on the backdrop, and a page made before is let go. `take` takes
// the view out of the overlay and answers whether it was there; the page goes
// with it. `counts` are the document's words, the session's, and today's goal
// while the goal (`dailyGoal`) is tracked.

#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"

class QWidget;

namespace tellwick::editing {
struct EditorLoaded;
}

namespace tellwick::goals {
class DailyGoalCubit;
}

namespace tellwick::workspace {
struct DesignTheme;
}

namespace tellwick::editor {

class EditorPageContainer;

class FocusModeController {
 public:
  struct Inputs {
    std::function<QWidget*()> view;
    std::function<FocusModeOverlay*()> overlay;
    std::function<ThemeData()> theme;
    std::function<const workspace::DesignTheme*()> design;
    std::function<std::optional<QColor>()> tint;
    std::function<goals::DailyGoalCubit*()> dailyGoal;
  };

  explicit FocusModeController(Inputs inputs);

  void place();
  bool take();
  FocusModeCounts counts(const editing::EditorLoaded& loaded) const;
  // The page focus mode frames the editor with, or null.
  EditorPageContainer* page() const;
  void setTheme(const ThemeData& theme);

 private:
  Inputs inputs_;
  QPointer<EditorPageContainer> page_;  // only while focus mode frames the editor
};

}  // namespace tellwick::editor

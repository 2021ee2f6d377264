#pragma once

// The screen's in-document find and replace: its one holder, the bar above
// the editor while find is open, and the match highlights' data.
// Contract: every find state puts its matches and active match into the
// highlight data (cleared once find closes or nothing matches). The bar is
// made in the slot when find opens and removed (after the event that closed
// it) when find closes; each of the two changes runs `shownChanged`, and a
// close runs `closed` (the keys back to the text). Find keys while the bar is
// open bring the keys back to its field. Each match the holder selects runs
// `revealMatch` with its editor (the view scrolls to it; the keys stay in the
// bar). `barHolder` is what the keys and the app bar drive and read.

#include <QPointer>

#include <functional>
#include <memory>

#include "brava_editor/views/brava_editor.h"
#include "core/theme/theme_data.h"
#include "platform/stream/stream.h"

class QWidget;

namespace tellwick::find_replace {
class FindHighlightData;
class FindReplaceBar;
class FindReplaceBloc;
struct FindReplaceState;
}  // namespace tellwick::find_replace

namespace tellwick::editor {

class EditorFindBar;
class FindBarSource;

class FindController {
 public:
  struct Inputs {
    // The bar's look when it opens.
    std::function<ThemeData()> theme;
    std::function<void()> shownChanged;
    std::function<void()> closed;
    std::function<void(Editor& editor)> revealMatch;
  };

  explicit FindController(Inputs inputs);
  ~FindController();
  FindController(const FindController&) = delete;
  FindController& operator=(const FindController&) = delete;

  // Where the bar goes (a widget with a box layout); without one the bar is not shown.
  void setSlot(QWidget* slot) { slot_ = slot; }
  // Stops following the holder.
  void close();

  find_replace::FindReplaceBloc& bloc() const { return *bloc_; }
  // The bar while find is open, else null.
  find_replace::FindReplaceBar* bar() const;
  bool isShown() const { return shown_; }
  const find_replace::FindHighlightData& highlightData() const { return *highlightData_; }
  const BravaEditorLayerBuilderPtr& highlightLayer() const { return highlightLayer_; }
  EditorFindBar* keys() const;
  std::shared_ptr<FindBarSource> barSource() const;

 private:
  class Holder;
  void onState(const find_replace::FindReplaceState& state);

  Inputs inputs_;
  std::shared_ptr<find_replace::FindReplaceBloc> bloc_;
  std::shared_ptr<find_replace::FindHighlightData> highlightData_;
  BravaEditorLayerBuilderPtr highlightLayer_;
  std::shared_ptr<Holder> holder_;
  QWidget* slot_ = nullptr;
  QPointer<QWidget> container_;
  QPointer<find_replace::FindReplaceBar> bar_;
  bool shown_ = false;
  Subscription subscription_;
};

}  // namespace tellwick::editor

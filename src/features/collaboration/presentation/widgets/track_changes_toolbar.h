#pragma once

// The track-changes controls at the end of the editor's toolbar: the mode
// toggle and, while the mode is on, the revision pass, the pending count and
// accept-all and reject-all. It draws the state holder's state and sends it
// events; it keeps no state of its own.

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/collaboration/bloc/track_changes_state.h"
#include "platform/stream/stream.h"

class QMenu;

namespace tellwick {
class IconButton;
}

namespace tellwick::collaboration {

class TrackChangesBloc;

// Pass 1 red, 2 blue, 3 green, 4 orange, 5 purple, and round again for any
// other number (6 is red, 0 purple).
QColor revisionPassColor(std::int64_t pass);

// The pass selector's face: the pass's dot, "P<n>" and a drop-down arrow. Its
// menu opens 40 px below it with the five passes.
class RevisionPassSelector : public QAbstractButton {
  Q_OBJECT

 public:
  RevisionPassSelector(std::function<void(std::int64_t)> choose, QWidget* parent = nullptr);
  void setPass(std::int64_t pass, const ThemeData& theme);
  std::int64_t pass() const { return pass_; }
  QMenu* menu() const { return menu_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void openMenu();

  std::function<void(std::int64_t)> choose_;
  std::int64_t pass_ = 1;
  ThemeData theme_;
  QMenu* menu_ = nullptr;
};

class TrackChangesToolbar : public QWidget {
  Q_OBJECT

 public:
  // With `decideAll`, accept-all and reject-all go through it (the editor
  // changes the text first); without, straight to the holder.
  explicit TrackChangesToolbar(std::shared_ptr<TrackChangesBloc> bloc, QWidget* parent = nullptr,
                               std::function<void(ChangeStatus)> decideAll = {});
  ~TrackChangesToolbar() override;

  IconButton* toggleButton() const { return toggle_; }
  RevisionPassSelector* passSelector() const { return selector_; }
  IconButton* pendingBadge() const { return badge_; }
  IconButton* acceptAllButton() const { return acceptAll_; }
  IconButton* rejectAllButton() const { return rejectAll_; }

 private:
  void render(const TrackChangesState& state);

  std::shared_ptr<TrackChangesBloc> bloc_;
  std::function<void(ChangeStatus)> decideAll_;
  Subscription states_;
  ThemeData theme_;
  IconButton* toggle_ = nullptr;
  RevisionPassSelector* selector_ = nullptr;
  IconButton* badge_ = nullptr;
  IconButton* acceptAll_ = nullptr;
  IconButton* rejectAll_ = nullptr;
};

}  // namespace tellwick::collaboration

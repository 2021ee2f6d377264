#pragma once

// Reviewers' tracked changes on the screen: the document's holder, its
// controls in the toolbar's slot, the marks' layer and the decisions.
// Contract: without a holder (none made) there are no controls and no marks,
// and a decision is only told on. The marks' layer exists from construction
// and, once the holder has a state, marks every pending change; a press on a
// mark goes to `showActions`. A decision sets the change's status in the
// holder (the text stays as the reviewer's client left it), then tells
// `acceptChange` or `rejectChange` its id. The controls decide all pending
// changes at once. Nothing reaches the holder after it closed.

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/stream/stream.h"

class QWidget;

namespace tellwick::collaboration {
class TrackChangesBloc;
class TrackChangesOverlaySlot;
class TrackChangesToolbar;
struct TrackChangesState;
struct TrackedChangeEntity;
enum class ChangeStatus;
}  // namespace tellwick::collaboration

namespace tellwick::editor {

class TrackChangesController {
 public:
  struct Inputs {
    std::function<std::shared_ptr<collaboration::TrackChangesBloc>()> createBloc;
    std::function<void(const std::string& changeId)> acceptChange, rejectChange;
    std::function<void(const collaboration::TrackedChangeEntity& change)> showActions;
  };

  explicit TrackChangesController(Inputs inputs);
  ~TrackChangesController();
  TrackChangesController(const TrackChangesController&) = delete;
  TrackChangesController& operator=(const TrackChangesController&) = delete;

  // Makes the holder; its controls go into `toolbarSlot` (a widget with a box layout) when there is one.
  void start(QWidget* toolbarSlot);
  // A new toolbar's slot: the controls move into it.
  void placeToolbar(QWidget* toolbarSlot);
  // The open document's changes, when there is a document.
  void load(const std::optional<QString>& documentId);
  void close();

  void decide(const std::string& changeId, collaboration::ChangeStatus status);
  void decideAll(collaboration::ChangeStatus status);
  // The loaded change of that id, or one that carries the id alone.
  collaboration::TrackedChangeEntity change(const std::string& changeId) const;

  collaboration::TrackChangesBloc* bloc() const { return bloc_.get(); }
  collaboration::TrackChangesToolbar* toolbar() const;
  const std::shared_ptr<collaboration::TrackChangesOverlaySlot>& layer() const { return layer_; }

 private:
  void onState(const collaboration::TrackChangesState& state);

  Inputs inputs_;
  std::shared_ptr<collaboration::TrackChangesBloc> bloc_;
  std::shared_ptr<collaboration::TrackChangesOverlaySlot> layer_;
  QPointer<QWidget> toolbar_;
  Subscription subscription_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor

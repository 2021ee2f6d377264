#pragma once

// The review marks of the document open in one editor screen: loaded when
// the screen opens or switches documents and kept current by a watch, so
// changes that sync brings in appear by themselves. A decision writes the
// status and shows at once; the watch then confirms it.

#include <memory>

#include "features/collaboration/bloc/track_changes_event.h"
#include "features/collaboration/bloc/track_changes_state.h"
#include "platform/state/bloc.h"

namespace tellwick::collaboration {

class TrackChangesRepository;

class TrackChangesBloc : public Bloc<TrackChangesEvent, TrackChangesState> {
 public:
  explicit TrackChangesBloc(std::shared_ptr<TrackChangesRepository> repository);
  ~TrackChangesBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<TrackChangesState>;

  void onLoad(const std::string& documentId, Emit& emitter);
  void onRefresh(Emit& emitter);
  void onDecide(const std::string& changeId, ChangeStatus status, Emit& emitter);
  void onDecideAll(ChangeStatus status, Emit& emitter);

  std::shared_ptr<TrackChangesRepository> repository_;
  Subscription watch_;
};

// The pass the toolbar may choose: 1 to 5.
std::int64_t clampRevisionPass(std::int64_t pass);

}  // namespace tellwick::collaboration

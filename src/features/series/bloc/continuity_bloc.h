#pragma once

// The state holder of a series' continuity facts: it follows the facts of
// the loaded series, keeps a category filter and a search text over them,
// makes the tracker's changes and runs the contradiction check. Changes emit
// nothing on success: the facts watch brings the new list.

#include <memory>
#include <optional>
#include <string>

#include "features/series/bloc/continuity_state.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::series {

class ContinuityRepository;

class ContinuityBloc final : public Bloc<ContinuityEvent, ContinuityState> {
 public:
  explicit ContinuityBloc(std::shared_ptr<ContinuityRepository> repository);
  ~ContinuityBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<ContinuityState>;

  void onLoad(const LoadFacts& event, Emit& emitter);
  void onRunCheck(const RunContradictionCheck& event, Emit& emitter);
  void emitLoaded(std::vector<ContinuityFactEntity> facts, Emit& emitter);
  template <class Event, class Operation>
  void registerChange(const char* failureText, Operation operation);

  std::shared_ptr<ContinuityRepository> repository_;
  Subscription factsSubscription_;
  std::optional<ContinuityCategory> filter_;
  std::string query_;
};

}  // namespace tellwick::series

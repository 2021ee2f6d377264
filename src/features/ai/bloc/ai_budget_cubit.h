#pragma once

// The hosted assistant's budget for the whole process: one instance, made by
// the locator, handed to every view by the root. Never reset within a run.

#include <cstdint>

#include "features/ai/bloc/ai_budget_state.h"
#include "platform/state/cubit.h"

namespace tellwick::ai {

class AiBudgetCubit : public Cubit<AiBudgetState> {
 public:
  AiBudgetCubit() : Cubit(AiBudgetState{}) {}

  // The figures of a hosted reply. The first state of the run that reaches
  // 90 % of a budget not yet used up carries the warning; no later one does.
  void updateFromResponse(std::int64_t budgetLimit, std::int64_t tokensUsed);

 private:
  bool warningRaised_ = false;
};

}  // namespace tellwick::ai

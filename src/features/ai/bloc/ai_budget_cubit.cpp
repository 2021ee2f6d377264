/*
 * Turns the figures of a hosted reply into a new budget state and raises the near-limit warning at
 * most once per instance.
 */
#include "features/ai/bloc/ai_budget_cubit.h"

namespace tellwick::ai {

void AiBudgetCubit::updateFromResponse(std::int64_t budgetLimit, std::int64_t tokensUsed) {
  AiBudgetState next{tokensUsed, budgetLimit, true, false};
  const bool due = !warningRaised_ && next.usagePercent() >= 0.9 && tokensUsed < budgetLimit;
  if (due) warningRaised_ = true;
  emitState(next.copyWith(due));
}

}  // namespace tellwick::ai

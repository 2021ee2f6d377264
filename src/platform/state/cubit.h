#pragma once

// A state holder changed through its own methods, which call emitState().
//
//   class CounterCubit : public Cubit<int> {
//    public:
//     CounterCubit() : Cubit(0) {}
//     void increment() { emitState(state() + 1); }
//   };

#include "platform/state/state_holder.h"

namespace tellwick {

template <class State>
class Cubit : public StateHolder<State> {
 public:
  using StateHolder<State>::StateHolder;
};

}  // namespace tellwick

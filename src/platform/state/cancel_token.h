#pragma once

// A flag shared by the one who may stop a long run on another thread and the
// run itself, which looks at it between its steps. Copies share the flag; a
// default token is never cancelled unless someone holding a copy cancels it.

#include <atomic>
#include <memory>

namespace tellwick {

class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  void cancel() const { flag_->store(true, std::memory_order_relaxed); }
  bool isCancelled() const { return flag_->load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace tellwick

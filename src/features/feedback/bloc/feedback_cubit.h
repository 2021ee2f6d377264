#pragma once

// One feedback sheet's submission: not submitting → submitting → submitted,
// or back with an error text. `savedLocally` says the feedback waits on this
// device instead of having reached the backend.

#include <memory>
#include <optional>
#include <string>

#include "features/feedback/domain/feedback_entry.h"
#include "platform/state/cubit.h"

namespace tellwick::feedback {

class FeedbackRepository;

inline constexpr char kEmptyMessageError[] = "Please enter a message";

struct FeedbackState {
  bool isSubmitting = false;
  bool submitted = false;
  bool savedLocally = false;
  std::optional<std::string> error;

  // Keeps the flags not given; the error is exactly the one given.
  FeedbackState copyWith(std::optional<bool> submitting, std::optional<bool> done,
                         std::optional<std::string> newError = std::nullopt,
                         std::optional<bool> local = std::nullopt) const;

  friend bool operator==(const FeedbackState&, const FeedbackState&) = default;
};

class FeedbackCubit : public Cubit<FeedbackState> {
 public:
  explicit FeedbackCubit(std::shared_ptr<FeedbackRepository> repository);

  void submit(FeedbackCategory category, const DeviceInfo& extraDeviceInfo, const std::string& message);

 private:
  std::shared_ptr<FeedbackRepository> repository_;
};

}  // namespace tellwick::feedback

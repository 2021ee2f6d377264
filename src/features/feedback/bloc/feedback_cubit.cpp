/*
 * Carries one submission from the button press to its outcome. The message is trimmed and checked,
 * handed to the repository, and the answer comes back later as a submitted state or an error text.
 * `isSubmitting` is raised before the repository is called and lowered by its answer, so a second
 * press in between does nothing.
 */
#include "features/feedback/bloc/feedback_cubit.h"

#include <QString>

#include "features/feedback/data/feedback_repository.h"
#include "platform/state/continue_in.h"

namespace tellwick::feedback {

FeedbackState FeedbackState::copyWith(std::optional<bool> submitting, std::optional<bool> done,
                                      std::optional<std::string> newError, std::optional<bool> local) const {
  FeedbackState next = *this;
  if (submitting) next.isSubmitting = *submitting;
  if (done) next.submitted = *done;
  if (local) next.savedLocally = *local;
  // Assigned without a check, unlike the flags: leaving the error out clears the previous one.
  next.error = std::move(newError);
  return next;
}

FeedbackCubit::FeedbackCubit(std::shared_ptr<FeedbackRepository> repository)
    : Cubit(FeedbackState{}), repository_(std::move(repository)) {}

void FeedbackCubit::submit(FeedbackCategory category, const DeviceInfo& extraDeviceInfo, const std::string& message) {
  if (isClosed() || state().isSubmitting) return;
  const std::string text = QString::fromStdString(message).trimmed().toStdString();
  if (text.empty()) {
    // A repeat of the same mistake is told again.
    emitState(state().copyWith(std::nullopt, std::nullopt));
    emitState(state().copyWith(std::nullopt, std::nullopt, std::string(kEmptyMessageError)));
    return;
  }
  if (!repository_) {
    emitState(state().copyWith(false, std::nullopt, std::string("Failed to submit feedback: no feedback store")));
    return;
  }
  // Emitted ahead of the call so that "submitting" comes before the answer, even when the
  // repository answers with a future that is already finished.
  emitState(state().copyWith(true, std::nullopt));
  (void)continueIn(context(), repository_->submitFeedback(category, extraDeviceInfo, text),
                   [this](const Result<FeedbackSubmission, std::string>& outcome) {
                     if (outcome) {
                       // Feedback kept on the device counts as submitted too; `sent` being false
                       // is what turns `savedLocally` on.
                       emitState(state().copyWith(false, true, std::nullopt, !outcome.value().sent));
                     } else {
                       emitState(state().copyWith(false, std::nullopt, "Failed to submit feedback: " + outcome.error()));
                     }
                   });
}

}  // namespace tellwick::feedback

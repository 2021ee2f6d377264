#pragma once

// The solo review over the editor area: a progress line while the changes
// are computed, the message when none can be shown, or the changes in text
// order with insertions and deletions marked, a decision per change, both
// bulk decisions, stepping between pending changes, apply and discard.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/editor/bloc/solo_review_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tellwick::editing {

class SoloReviewOverlay : public QWidget {
 public:
  // Given the reviewed text; the screen writes it to the open document.
  using ApplyAction = std::function<void(const QString& resolvedText)>;
  // Shows a short success notice.
  using NoticeAction = std::function<void(const QString& message)>;

  SoloReviewOverlay(std::shared_ptr<SoloReviewCubit> cubit, ApplyAction apply, NoticeAction notice,
                    QWidget* parent = nullptr);
  ~SoloReviewOverlay() override;

  // The change the stepping buttons stand on, or -1.
  int currentIndex() const { return current_; }
  void nextPending();
  void previousPending();
  void apply();
  void discard();

  QLabel* messageLabel() const { return message_; }
  QLabel* summaryLabel() const { return summary_; }
  // One row per change, in text order.
  const std::vector<QWidget*>& changeRows() const { return rows_; }
  QPushButton* acceptButton(int index) const;
  QPushButton* rejectButton(int index) const;
  QPushButton* acceptAllButton() const { return acceptAll_; }
  QPushButton* rejectAllButton() const { return rejectAll_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* discardButton() const { return discard_; }

 private:
  void onState(const SoloReviewState& state);
  void rebuildRows(const SoloReviewActive& review);

  std::shared_ptr<SoloReviewCubit> cubit_;
  ApplyAction applyAction_;
  NoticeAction notice_;
  QLabel* message_;
  QLabel* summary_;
  QWidget* controls_;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QPushButton* acceptAll_;
  QPushButton* rejectAll_;
  QPushButton* previous_;
  QPushButton* next_;
  QPushButton* apply_;
  QPushButton* discard_;
  std::vector<QWidget*> rows_;
  int current_ = -1;
  Subscription subscription_;
};

}  // namespace tellwick::editing

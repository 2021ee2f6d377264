#pragma once

// The solo review in place of the editor area: a spinner while the changes
// are computed, the message when none can be shown, or a toolbar over the
// whole text as one wrapping, selectable paragraph in which every insertion
// and deletion is an inline chip. A chip shows Accept and Reject while the
// pointer is over it (always on a mobile-sized window); resolved chips have
// no actions.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/editor/bloc/solo_review_cubit.h"
#include "features/editor/presentation/widgets/solo_review_apply.h"
#include "platform/stream/stream.h"

class QLabel;
class QMenu;
class QTimer;
class QPushButton;
class QStackedLayout;
class QTextBrowser;
class QToolButton;

namespace tellwick::editing {

class SoloReviewOverlay : public QWidget {
 public:
  // Writes the reviewed text into the open document.
  using ApplyAction = std::function<SoloReviewApplyResult(const SoloReviewActive& review, const QString& resolvedText)>;
  // A short notice: success, or a warning.
  using NoticeAction = std::function<void(const QString& message, bool isWarning)>;

  SoloReviewOverlay(std::shared_ptr<SoloReviewCubit> cubit, ApplyAction apply, NoticeAction notice,
                    QWidget* parent = nullptr);
  ~SoloReviewOverlay() override;

  // "loading", "error", "active" or "idle".
  QString view() const;
  QLabel* messageLabel() const { return message_; }
  QPushButton* closeButton() const { return close_; }

  // The changes not unchanged and not resolved, as indexes into the list.
  const std::vector<int>& actionable() const { return actionable_; }
  int position() const { return position_; }
  QLabel* positionLabel() const { return positionLabel_; }
  QLabel* insertionsChip() const { return insertions_; }
  QLabel* deletionsChip() const { return deletions_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QPushButton* acceptAllButton() const { return acceptAll_; }
  QPushButton* rejectAllButton() const { return rejectAll_; }
  // "Apply & Exit" once every change is resolved, otherwise "Exit Review".
  QPushButton* exitButton() const { return exit_; }
  QTextBrowser* diffView() const { return diff_; }

  void nextChange();
  void previousChange();
  void applyAndExit();
  void discardAndExit();

  // The pointer over a chip (or over nothing, -1).
  void hoverChip(int index);
  bool chipShowsActions(int index) const;
  // What a click on a link of the diff text does ("accept:3", "reject:3").
  void activateLink(const QUrl& link);
  // Where the last navigation scrolled the diff text to.
  int lastScrollTarget() const { return lastScrollTarget_; }
  // A long press on an unresolved chip of a mobile-sized window: Accept and
  // Reject in a menu at the chip. None for a resolved or unknown chip.
  QMenu* openChipMenu(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onState(const SoloReviewState& state);
  void showActive(const SoloReviewActive& review);
  void renderDiff(const SoloReviewActive& review);
  void scrollToCurrent();
  bool alwaysShowActions() const;
  // The chip's place in the diff view's viewport, or an empty rectangle.
  QRect chipRect(int index) const;

  std::shared_ptr<SoloReviewCubit> cubit_;
  ApplyAction applyAction_;
  NoticeAction notice_;
  QStackedLayout* pages_;
  QWidget* loading_;
  QWidget* error_;
  QLabel* message_;
  QPushButton* close_;
  QWidget* active_;
  QLabel* insertions_;
  QLabel* deletions_;
  QToolButton* previous_;
  QLabel* positionLabel_;
  QToolButton* next_;
  QPushButton* acceptAll_;
  QPushButton* rejectAll_;
  QPushButton* exit_;
  QTextBrowser* diff_;
  std::vector<int> actionable_;
  int position_ = 0;
  int hovered_ = -1;
  int lastScrollTarget_ = -1;
  QTimer* longPress_;
  QPoint pressedAt_;
  Subscription subscription_;
};

}  // namespace tellwick::editing

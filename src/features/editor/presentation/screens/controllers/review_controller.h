#pragma once

// The screen's review and revisions: solo review in place of the editor
// area, and the revision strip in the editor column with the stamp it puts on
// edited paragraphs.
// Contract: `build` makes both holders, puts the review's overlay in the
// area and the strip in the column's "revisionToolbarSlot". Any review state
// but idle shows the overlay in place of the editor; back to idle, the column
// shows again and the keys go back to the text (`returnFocus`), only when the
// overlay was the one shown. The review's apply works on the pane's view and
// open document (`view`, `documentId`); without either it reports the
// document changed. The first time the mode turns on, `showTutorialIfNeeded`
// is asked once. `start` reviews the view's document as it stands, only
// while `canStart` says the document is loaded. `stampCaretParagraph` marks
// the caret's paragraph with the active revision once, outside the change
// report that asked for it. `close` ends both holders' subscriptions and
// closes them.

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include "features/binder/domain/entities/snapshot_entity.h"
#include "platform/stream/stream.h"

class QObject;

namespace tellwick::binder {
class SnapshotRepository;
}

namespace tellwick::editing {
class RevisionModeCubit;
class RevisionToolbar;
class SoloReviewCubit;
class SoloReviewOverlay;
}  // namespace tellwick::editing

namespace tellwick::editor {

class BravaEditorWidget;

class ReviewController {
 public:
  struct Inputs {
    std::shared_ptr<binder::SnapshotRepository> snapshots;
    // The session's base while only in memory (SoloReviewCubit::SessionBase).
    std::function<std::optional<binder::SnapshotEntity>(const std::string& documentId)> sessionBase;
    std::function<BravaEditorWidget*()> view;
    std::function<std::optional<QString>()> documentId;
    std::function<bool()> canStart;
    // A notice of the review's apply, as a warning or a success.
    std::function<void(const QString& message, bool isWarning)> notice;
    // The strip's help button.
    std::function<void()> showRevisionHelp;
    std::function<void(const QString& tutorialId)> showTutorialIfNeeded;
    std::function<void()> returnFocus;
    // Owns the stamp's deferred edit: it is dropped with it.
    QObject* owner = nullptr;
  };

  explicit ReviewController(Inputs inputs);
  ~ReviewController();
  ReviewController(const ReviewController&) = delete;
  ReviewController& operator=(const ReviewController&) = delete;

  void build(QStackedWidget* area, QWidget* column);
  void start();
  void toggleRevisionMode();
  void stampCaretParagraph();
  void close();

  editing::SoloReviewCubit& soloReviewCubit() const { return *soloReview_; }
  editing::RevisionModeCubit& revisionModeCubit() const { return *revisionMode_; }
  const std::shared_ptr<editing::RevisionModeCubit>& revisionMode() const { return revisionMode_; }
  editing::SoloReviewOverlay* soloReviewOverlay() const { return soloReviewOverlay_; }
  editing::RevisionToolbar* revisionToolbar() const { return revisionToolbar_; }

 private:
  Inputs inputs_;
  std::shared_ptr<editing::SoloReviewCubit> soloReview_;
  std::shared_ptr<editing::RevisionModeCubit> revisionMode_;
  QPointer<QStackedWidget> area_;
  QPointer<QWidget> column_;
  editing::SoloReviewOverlay* soloReviewOverlay_ = nullptr;
  editing::RevisionToolbar* revisionToolbar_ = nullptr;
  Subscription soloReviewSubscription_;
  Subscription revisionSubscription_;
  bool revisionTutorialAsked_ = false;
};

}  // namespace tellwick::editor

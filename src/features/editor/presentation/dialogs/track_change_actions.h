#pragma once

// Accept and Reject for one tracked change, in a small pop-up in the middle
// of the window. A press outside closes it without a decision and still
// reaches what lies below; so does Escape.

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QPushButton;

namespace tellwick::editor {

class OutsidePressCloser;

class TrackChangeActionsPopup : public QFrame {
  Q_OBJECT

 public:
  TrackChangeActionsPopup(std::function<void()> accept, std::function<void()> reject, std::function<void()> dismiss,
                          QWidget* parent = nullptr);
  QPushButton* acceptButton() const { return accept_; }
  QPushButton* rejectButton() const { return reject_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> dismiss_;
  QPushButton* accept_ = nullptr;
  QPushButton* reject_ = nullptr;
};

// At most one pop-up; a new one replaces the one shown.
class TrackChangeActionsHost {
 public:
  TrackChangeActionsHost();
  ~TrackChangeActionsHost();
  // Each decision is given the change's id and closes the pop-up first.
  void show(QWidget* window, const std::string& changeId, std::function<void(const std::string&)> accept,
            std::function<void(const std::string&)> reject);
  // Safe when nothing is shown.
  void dismiss();
  TrackChangeActionsPopup* current() const { return popup_; }

 private:
  QPointer<TrackChangeActionsPopup> popup_;
  std::unique_ptr<OutsidePressCloser> closer_;
};

}  // namespace tellwick::editor

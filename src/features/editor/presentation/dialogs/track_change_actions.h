#pragma once

// Accept and Reject for one tracked change: the change's chip in a small
// pop-up in the middle of the window. A press outside closes it without a
// decision and still reaches what lies below; so does Escape.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAbstractButton;

namespace tellwick::collaboration {
struct TrackedChangeEntity;
class TrackChangeActionButtons;
}  // namespace tellwick::collaboration

namespace tellwick::editor {

class OutsidePressCloser;

class TrackChangeActionsPopup : public QWidget {
  Q_OBJECT

 public:
  TrackChangeActionsPopup(const collaboration::TrackedChangeEntity& change, std::function<void()> accept,
                          std::function<void()> reject, std::function<void()> dismiss, QWidget* parent = nullptr);
  collaboration::TrackChangeActionButtons* chip() const { return chip_; }
  QAbstractButton* acceptButton() const;
  QAbstractButton* rejectButton() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> dismiss_;
  collaboration::TrackChangeActionButtons* chip_ = nullptr;
};

// At most one pop-up; a new one replaces the one shown.
class TrackChangeActionsHost {
 public:
  TrackChangeActionsHost();
  ~TrackChangeActionsHost();
  // Each decision is given the change's id and closes the pop-up first.
  void show(QWidget* window, const collaboration::TrackedChangeEntity& change,
            std::function<void(const std::string&)> accept, std::function<void(const std::string&)> reject);
  // Safe when nothing is shown.
  void dismiss();
  TrackChangeActionsPopup* current() const { return popup_; }

 private:
  QPointer<TrackChangeActionsPopup> popup_;
  std::unique_ptr<OutsidePressCloser> closer_;
};

}  // namespace tellwick::editor

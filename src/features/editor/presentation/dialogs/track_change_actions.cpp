/*
 * Shows the Accept and Reject chip for one tracked change and takes it away before the decision is
 * carried out. TrackChangeActionsHost wraps the caller's functions so that each closes the pop-up
 * first, and hands them to a TrackChangeActionsPopup placed over the window. Escape, a press
 * outside, a decision, a new show() and the host's destruction all lead to dismiss().
 */
#include "features/editor/presentation/dialogs/track_change_actions.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include "core/widgets/icon_button.h"
#include "features/collaboration/presentation/widgets/track_change_action_buttons.h"
#include "features/editor/presentation/panels/outside_press_closer.h"

namespace tellwick::editor {

TrackChangeActionsPopup::TrackChangeActionsPopup(const collaboration::TrackedChangeEntity& change,
                                                 std::function<void()> accept, std::function<void()> reject,
                                                 std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
  setObjectName(QStringLiteral("trackChangeActions"));
  setAccessibleName(tr("Track change actions"));
  setAccessibleDescription(tr("Choose Accept or Reject for this change. Press Escape to dismiss."));
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  // Room for the chip's shadow.
  row->setContentsMargins(2, 2, 2, 3);
  chip_ = new collaboration::TrackChangeActionButtons(change, std::move(accept), std::move(reject), this);
  row->addWidget(chip_);
}

QAbstractButton* TrackChangeActionsPopup::acceptButton() const { return chip_->acceptButton(); }

QAbstractButton* TrackChangeActionsPopup::rejectButton() const { return chip_->rejectButton(); }

void TrackChangeActionsPopup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // dismiss_ is called untested, so the creator has to supply a callable one.
    dismiss_();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Defined here, where OutsidePressCloser is complete, because the unique_ptr member needs the full
// type to delete it.
TrackChangeActionsHost::TrackChangeActionsHost() = default;

// The pop-up's functions capture this host, so it must not stay usable after it.
TrackChangeActionsHost::~TrackChangeActionsHost() { dismiss(); }

void TrackChangeActionsHost::show(QWidget* window, const collaboration::TrackedChangeEntity& change,
                                  std::function<void(const std::string&)> accept,
                                  std::function<void(const std::string&)> reject) {
  dismiss();
  if (!window) return;
  // Copied, as the change is a reference that need not outlive this call, while the buttons are
  // pressed later.
  const std::string changeId = change.id;
  auto decide = [this, changeId](std::function<void(const std::string&)> action) {
    return [this, changeId, action = std::move(action)] {
      dismiss();
      if (action) action(changeId);
    };
  };
  popup_ = new TrackChangeActionsPopup(change, decide(std::move(accept)), decide(std::move(reject)),
                                       [this] { dismiss(); }, window);
  popup_->adjustSize();
  // An 800 by 600 window puts the pop-up's corner at (320, 276), whatever its own size.
  popup_->move(window->width() / 2 - 80, window->height() / 2 - 24);
  popup_->show();
  popup_->raise();
  // The pop-up takes the focus so that keyPressEvent() sees Escape.
  popup_->setFocus(Qt::PopupFocusReason);
  closer_ = std::make_unique<OutsidePressCloser>(popup_, [this] { dismiss(); });
}

void TrackChangeActionsHost::dismiss() {
  // Deleted later: a decision or the closer may be running inside the pop-up's own handlers.
  if (closer_) closer_.release()->deleteLater();
  if (popup_) {
    popup_->hide();
    popup_->deleteLater();
    popup_ = nullptr;
  }
}

}  // namespace tellwick::editor

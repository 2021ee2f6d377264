#include "features/editor/presentation/dialogs/track_change_actions.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "features/editor/presentation/panels/outside_press_closer.h"

namespace tellwick::editor {

TrackChangeActionsPopup::TrackChangeActionsPopup(std::function<void()> accept, std::function<void()> reject,
                                                 std::function<void()> dismiss, QWidget* parent)
    : QFrame(parent), dismiss_(std::move(dismiss)) {
  setObjectName(QStringLiteral("trackChangeActions"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setAccessibleName(tr("Track change actions"));
  setAccessibleDescription(tr("Choose Accept or Reject for this change. Press Escape to dismiss."));
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  accept_ = new QPushButton(tr("Accept"), this);
  reject_ = new QPushButton(tr("Reject"), this);
  row->addWidget(accept_);
  row->addWidget(reject_);
  connect(accept_, &QPushButton::clicked, this, [accept = std::move(accept)] { accept(); });
  connect(reject_, &QPushButton::clicked, this, [reject = std::move(reject)] { reject(); });
}

void TrackChangeActionsPopup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss_();
    return;
  }
  QFrame::keyPressEvent(event);
}

TrackChangeActionsHost::TrackChangeActionsHost() = default;

TrackChangeActionsHost::~TrackChangeActionsHost() { dismiss(); }

void TrackChangeActionsHost::show(QWidget* window, const std::string& changeId,
                                  std::function<void(const std::string&)> accept,
                                  std::function<void(const std::string&)> reject) {
  dismiss();
  if (!window) return;
  auto decide = [this, changeId](std::function<void(const std::string&)> action) {
    return [this, changeId, action = std::move(action)] {
      dismiss();
      if (action) action(changeId);
    };
  };
  popup_ = new TrackChangeActionsPopup(decide(std::move(accept)), decide(std::move(reject)), [this] { dismiss(); },
                                       window);
  popup_->adjustSize();
  popup_->move(window->width() / 2 - 80, window->height() / 2 - 24);
  popup_->show();
  popup_->raise();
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

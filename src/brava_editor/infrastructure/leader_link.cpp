/*
 * Keeps floating widgets beside rectangles that move with the document. The binder reads each
 * source on layout and scroll, maps it to the window and stores it in a LeaderLink, whose signal
 * makes the follower place itself again. The follower's setters end in follow too, but its public
 * fields take effect only at the next follow.
 */
#include "brava_editor/infrastructure/leader_link.h"

#include <QRegion>

#include "brava_editor/views/document_scrollable.h"

#include <algorithm>
#include <cmath>

namespace tellwick::editor {

void LeaderLink::setLeader(std::optional<QRectF> windowRect) {
  if (leader_ == windowRect) return;
  leader_ = windowRect;
  emit changed();
}

LinkFollower::LinkFollower(LeaderLink* link, QWidget* window) : QWidget(window) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  setLink(link);
}

LinkFollower::~LinkFollower() = default;

void LinkFollower::setLink(LeaderLink* link) {
  // The old link must not move this follower any more. A null link is allowed: follow then hides
  // the widget, or leaves it in place with showWhenUnlinked.
  disconnect(connection_);
  link_ = link;
  if (link_) connection_ = connect(link_, &LeaderLink::changed, this, &LinkFollower::follow);
  follow();
}

void LinkFollower::setDeviceOffset(const QPointF& offset) {
  deviceOffset_ = offset;
  follow();
}

void LinkFollower::setWanted(bool wanted) {
  wanted_ = wanted;
  follow();
}

void LinkFollower::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The anchor is a share of the size.
  if (!isHidden()) follow();
}

double LinkFollower::ratio() const { return devicePixelRatioSource ? devicePixelRatioSource() : devicePixelRatioF(); }

void LinkFollower::follow() {
  const bool linked = link_ && link_->hasLeader();
  if (!wanted_ || (!linked && !showWhenUnlinked)) {
    hide();
    return;
  }
  if (linked) {
    const double dpr = std::max(ratio(), 1e-6);
    // Example at ratio 2: leader (100, 200) of 2 × 20, centre anchors and device offset (0, −136)
    // give (101, 142), so a 50 × 30 follower lands at (76, 127).
    const QPointF anchor = leaderAnchor.of(*link_->leader()) + deviceOffset_ / dpr;
    QPointF topLeft = anchor - QPointF(followerAnchor.x * width(), followerAnchor.y * height());
    // Inside the window, whole when it fits.
    if (const QWidget* window = parentWidget()) {
      const double maxX = std::max(0.0, double(window->width() - width()));
      const double maxY = std::max(0.0, double(window->height() - height()));
      // For a follower larger than the window the upper bound is 0, which pins it to the top-left;
      // a negative bound would break clamp's precondition.
      topLeft = QPointF(std::clamp(topLeft.x(), 0.0, maxX), std::clamp(topLeft.y(), 0.0, maxY));
    }
    exact_ = topLeft;
    const QPoint whole(static_cast<int>(std::floor(topLeft.x())), static_cast<int>(std::floor(topLeft.y())));
    if (pos() != whole) move(whole);
    if (const QWidget* window = parentWidget(); window && bottomInset) {
      const int visibleBottom = window->height() - static_cast<int>(std::ceil(std::max(0.0, bottomInset())));
      // In a window 800 high with an inset of 300, the visible part ends at 500: a follower at 480
      // keeps its top 20 px, one at 500 hides.
      if (whole.y() >= visibleBottom) {
        hide();
        return;
      }
      if (whole.y() + height() > visibleBottom) {
        setMask(QRegion(0, 0, width(), visibleBottom - whole.y()));
      } else if (!mask().isEmpty()) {
        clearMask();
      }
    }
    update();
  }
  // An unlinked follower with showWhenUnlinked comes straight here and keeps its last position.
  if (isHidden()) show();
  raise();
}

DocumentLeaderBinder::DocumentLeaderBinder(DocumentScrollable& view) : view_(&view) {
  layersListener_ = view.layersLaidOut.addListener([this] { update(); });
  if (ScrollPosition* position = view.scrollPosition()) scrollListener_ = position->addListener([this] { update(); });
}

DocumentLeaderBinder::~DocumentLeaderBinder() {
  // The view may be destroyed first; its listeners then need no removing.
  if (!view_) return;
  view_->layersLaidOut.removeListener(layersListener_);
  if (ScrollPosition* position = view_->scrollPosition(); position && scrollListener_) position->removeListener(scrollListener_);
}

void DocumentLeaderBinder::bind(std::shared_ptr<SelectionLayerLinks::Link> source, LeaderLink* target) {
  // The capture shares ownership of the link, and its leader is read afresh at each update.
  bind([source] { return source->leader; }, target);
}

void DocumentLeaderBinder::bind(std::function<std::optional<QRectF>()> source, LeaderLink* target) {
  bindings_.push_back({std::move(source), target});
  update();
}

void DocumentLeaderBinder::update() {
  if (!view_) return;
  QWidget* viewport = view_->viewport();
  const QWidget* window = viewport->window();
  for (const Binding& binding : bindings_) {
    if (!binding.target) continue;
    const std::optional<QRectF> rect = binding.source();
    if (!rect) {
      binding.target->setLeader(std::nullopt);
      continue;
    }
    const QPointF topLeft = viewport->mapTo(window, view_->viewportPointFromDocument(rect->topLeft()));
    // Only the corner is mapped; the size is carried over unchanged.
    binding.target->setLeader(QRectF(topLeft, rect->size()));
  }
}

}  // namespace tellwick::editor

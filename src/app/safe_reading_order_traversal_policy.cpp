/*
 * Rewrites the Tab chain inside one group widget. Showing the group, or a call to resort(), queues
 * a single apply() for the next turn of the event loop. That collects the focusable descendants
 * from the current chain, sorts them by a custom sorter or by geometry, and links them one after
 * another behind the group.
 */
#include "app/safe_reading_order_traversal_policy.h"

#include "platform/log/debug_log.h"

#include <QEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace tellwick::app {

namespace {

// Negating the right edge lets callers use "smaller comes first" in both directions: right edges
// 199 and 99 become -199 and -99, so the rightmost wins.
int leading(const QRect& r, Qt::LayoutDirection direction) {
  return direction == Qt::RightToLeft ? -r.right() : r.left();
}

// QRect::bottom() is top + height - 1, so rows that merely touch do not overlap: top 0 with height
// 20 ends at 19, and a rect at top 20 is outside.
bool overlapsVertically(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

}  // namespace

// For A (top 0, left 100), B (top 5, left 0) and C (top 30, left 0), all 20 high, A is topmost,
// but B overlaps it and leads, so the result is B, A, C: {1, 0, 2}.
std::vector<std::size_t> readingOrder(const std::vector<QRect>& rects, Qt::LayoutDirection direction) {
  std::vector<std::size_t> left(rects.size());
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
  std::vector<std::size_t> order;
  order.reserve(rects.size());
  while (!left.empty()) {
    const auto top = *std::min_element(left.begin(), left.end(), [&](std::size_t a, std::size_t b) {
      const QRect &ra = rects[a], &rb = rects[b];
      if (ra.top() != rb.top()) return ra.top() < rb.top();
      return leading(ra, direction) < leading(rb, direction);
    });
    auto next = top;
    for (const std::size_t i : left) {
      if (overlapsVertically(rects[i], rects[top]) && leading(rects[i], direction) < leading(rects[next], direction)) {
        next = i;
      }
    }
    order.push_back(next);
    left.erase(std::find(left.begin(), left.end(), next));
  }
  return order;
}

SafeReadingOrderTraversalPolicy::SafeReadingOrderTraversalPolicy(QWidget* group, Sorter sorter)
    : QObject(group), group_(group), sorter_(std::move(sorter)) {
  // The group is used at once and must not be null. It is also the parent, so the policy is
  // destroyed with it.
  group_->installEventFilter(this);
}

QList<QWidget*> SafeReadingOrderTraversalPolicy::sortDescendants(const QList<QWidget*>& descendants) const {
  try {
    QList<QWidget*> sorted = sorter_ ? sorter_(descendants) : sortByGeometry(descendants);
    const QSet<QWidget*> given(descendants.cbegin(), descendants.cend());
    const QSet<QWidget*> answered(sorted.cbegin(), sorted.cend());
    // Both tests are needed: for {a, b}, the size catches {a, b, b} and the set catches {a, a}.
    if (sorted.size() != descendants.size() || answered != given) return descendants;
    return sorted;
  } catch (const std::exception& e) {
    logDebug(QStringLiteral("SafeReadingOrderTraversalPolicy"),
             QStringLiteral("Sorting failed, keeping the given order: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    logDebug(QStringLiteral("SafeReadingOrderTraversalPolicy"), QStringLiteral("Sorting failed, keeping the given order"));
  }
  return descendants;
}

QList<QWidget*> SafeReadingOrderTraversalPolicy::sortByGeometry(const QList<QWidget*>& descendants) const {
  std::vector<QRect> rects;
  rects.reserve(descendants.size());
  // Mapped into the group's coordinates, since widgets under different parents cannot be compared
  // by their own positions.
  for (QWidget* w : descendants) rects.emplace_back(w->mapTo(group_, QPoint(0, 0)), w->size());
  QList<QWidget*> sorted;
  sorted.reserve(descendants.size());
  for (const std::size_t i : readingOrder(rects, group_->layoutDirection())) sorted << descendants.at(qsizetype(i));
  return sorted;
}

QList<QWidget*> SafeReadingOrderTraversalPolicy::focusableDescendants() const {
  QList<QWidget*> found;
  // The chain is circular and spans the whole window, so the walk ends on returning to the group.
  for (QWidget* w = group_->nextInFocusChain(); w != nullptr && w != group_; w = w->nextInFocusChain()) {
    if (!group_->isAncestorOf(w) || found.contains(w)) continue;
    // A widget that hands its focus on is reached through the one it hands to.
    if (w->focusProxy() != nullptr) continue;
    if ((w->focusPolicy() & Qt::TabFocus) == 0 || !w->isEnabled() || !w->isVisibleTo(group_)) continue;
    found << w;
  }
  return found;
}

void SafeReadingOrderTraversalPolicy::resort() {
  if (queued_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Reset before apply(), so a resort() requested while sorting is queued again and not lost.
    queued_ = false;
    apply();
  });
}

void SafeReadingOrderTraversalPolicy::apply() {
  const QList<QWidget*> sorted = sortDescendants(focusableDescendants());
  if (sorted.isEmpty()) return;
  // QWidget::setTabOrder skips a move when only no-focus widgets lie before
  // the second widget, and in Qt 6.4 that walk runs around the circular chain
  // past a no-focus group to the last widget, turning moves to the front into
  // no-ops. While the group takes Tab focus the walk stops at the group.
  const Qt::FocusPolicy kept = group_->focusPolicy();
  if ((kept & Qt::TabFocus) == 0) group_->setFocusPolicy(Qt::TabFocus);
  // For a, b, c the calls are (group, a), (a, b), (b, c); each relies on the one before.
  QWidget::setTabOrder(group_, sorted.constFirst());
  for (qsizetype i = 1; i < sorted.size(); ++i) QWidget::setTabOrder(sorted.at(i - 1), sorted.at(i));
  group_->setFocusPolicy(kept);
}

bool SafeReadingOrderTraversalPolicy::eventFilter(QObject* watched, QEvent* event) {
  if (watched == group_ && event->type() == QEvent::Show) resort();
  return QObject::eventFilter(watched, event);
}

}  // namespace tellwick::app

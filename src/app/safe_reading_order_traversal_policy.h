#pragma once

// Puts the Tab order of a widget's focusable descendants into reading order
// (rows from the top, each row from the leading edge), the order a sighted
// user scans a screen in. A sort that fails in any way leaves the order as it
// was found, so keyboard traversal never breaks.

#include <QList>
#include <QObject>
#include <QRect>
#include <functional>
#include <vector>

class QWidget;

namespace tellwick::app {

// Indices of `rects` in reading order: take the topmost rect (the leading one
// among equals), gather every rect whose vertical span overlaps it, emit the
// leading one of those, and repeat with the rest.
std::vector<std::size_t> readingOrder(const std::vector<QRect>& rects, Qt::LayoutDirection direction);

class SafeReadingOrderTraversalPolicy : public QObject {
  Q_OBJECT

 public:
  using Sorter = std::function<QList<QWidget*>(const QList<QWidget*>& descendants)>;

  // Re-sorts the group's order each time the group is shown and whenever
  // resort() is called. Without a sorter, reading order by geometry.
  explicit SafeReadingOrderTraversalPolicy(QWidget* group, Sorter sorter = {});

  // The sorter's order; the given order when the sorter throws or answers
  // something that is not the same widgets rearranged.
  QList<QWidget*> sortDescendants(const QList<QWidget*>& descendants) const;

  // The visible, enabled descendants that take Tab focus, in the order the
  // focus chain has them now.
  QList<QWidget*> focusableDescendants() const;

 public slots:
  // Sorts once the current turn of the event loop is over (layouts settle).
  void resort();
  // Sorts now.
  void apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QWidget*> sortByGeometry(const QList<QWidget*>& descendants) const;

  QWidget* group_;
  Sorter sorter_;
  bool queued_ = false;
};

}  // namespace tellwick::app

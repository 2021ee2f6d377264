#pragma once

// A screen reader asks a scroll area for its number of children, then for
// each child by index, in calls of their own. A scroll bar that hides in
// between (a page that grows or shrinks under it) left the toolkit's own
// interface reading past the end of its list and handing the bridge a stray
// pointer, which ended the application. This one answers the same children
// (the viewport, the shown scroll bars' containers, the shown corner widget)
// and nothing for an index that is gone. Header only, so the application and
// the test runner install the same thing.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace tellwick {

class ScrollAreaAccessible : public QAccessibleWidget {
 public:
  explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

  int childCount() const override { return static_cast<int>(shownChildren().size()); }

  QAccessibleInterface* child(int index) const override {
    const QWidgetList children = shownChildren();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
    return static_cast<int>(shownChildren().indexOf(static_cast<QWidget*>(child->object())));
  }

 private:
  QWidgetList shownChildren() const {
    QWidgetList children;
    const auto* area = static_cast<const QAbstractScrollArea*>(widget());
    if (!area) return children;
    if (QWidget* viewport = area->viewport()) children.append(viewport);
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
      if (bar && bar->isVisible() && bar->parentWidget()) children.append(bar->parentWidget());
    }
    if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible()) children.append(corner);
    return children;
  }
};

inline QAccessibleInterface* scrollAreaAccessibleFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className != QLatin1String("QAbstractScrollArea") && className != QLatin1String("QScrollArea")) return nullptr;
  return new ScrollAreaAccessible(static_cast<QAbstractScrollArea*>(object));
}

// Once per process, after the application object exists.
inline void installScrollAreaAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(scrollAreaAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace tellwick

/*
 * Two accessible interfaces form a small tree: the canvas widget's interface is the parent, the
 * pin element comes below it, and the handles are leaves below the pin. Neither has a QObject of
 * its own, so window, parent and validity are worked out from the canvas pointer, which the
 * handles reach through their pin. Callers supply the screen mapping and the effects of actions as
 * callbacks.
 */
#pragma once

// What assistive technology sees of a painted pin: a button "Idea board pin:
// <caption>" with its hint and eight custom actions, and, when selected, its
// four resize handles as children. The canvas owns the elements (one per pin
// in view) and hands them out as children of its own accessible object.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/idea_boards/presentation/widgets/pins/canvas_pin_widget.h"

namespace tellwick::idea_boards {

// Any of these may be left empty. An action without its callback does nothing, and without
// toScreen the rectangles come back empty.
struct PinAccessibleCallbacks {
  std::function<void(QPointF)> onKeyboardMove;
  std::function<void(QPointF)> onKeyboardResize;
  std::function<void()> onTap;
  std::function<void()> onLongPress;
  // A canvas rectangle in global screen pixels.
  std::function<QRect(QRectF)> toScreen;
};

class PinHandleAccessibleElement;

// Holds the pin as it was when the element was built and has no way to replace it, so a changed
// selection or layout needs a new element.
class PinAccessibleElement : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PinAccessibleElement(QWidget* canvas, CanvasPinWidget pin, PinAccessibleCallbacks callbacks);
  ~PinAccessibleElement() override;

  // "canvas_pin_handle_<corner>_hit_target" and "_visual".
  static QString handleHitTargetId(ResizeHandlePosition corner);
  static QString handleVisualId(ResizeHandlePosition corner);

  // The QPointer clears itself when the canvas is destroyed, so an element that outlives its
  // canvas reports itself invalid.
  bool isValid() const override { return !canvas_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override;
  // Names and hints are derived from the pin, so a text set from outside is ignored.
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  const CanvasPinWidget& pin() const { return pin_; }
  const PinAccessibleCallbacks& callbacks() const { return callbacks_; }
  QWidget* canvas() const { return canvas_; }

 private:
  QPointer<QWidget> canvas_;
  CanvasPinWidget pin_;
  PinAccessibleCallbacks callbacks_;
  // Ids of the registered handles in child order, empty for an unselected pin. This element must
  // delete them.
  std::vector<QAccessible::Id> handles_;
};

// A leaf that offers a name, a hint and a rectangle. It does not override interface_cast, so it
// exposes no actions; resizing without a pointer goes through the pin's own actions.
class PinHandleAccessibleElement : public QAccessibleInterface {
 public:
  PinHandleAccessibleElement(PinAccessibleElement* pin, ResizeHandlePosition corner) : pin_(pin), corner_(corner) {}

  ResizeHandlePosition corner() const { return corner_; }
  bool isValid() const override { return pin_ && pin_->isValid(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return pin_->window(); }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return pin_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override { return {}; }

 private:
  // Not owned. It stays valid because the pin element deletes its handles in its destructor.
  PinAccessibleElement* pin_;
  ResizeHandlePosition corner_;
};

}  // namespace tellwick::idea_boards

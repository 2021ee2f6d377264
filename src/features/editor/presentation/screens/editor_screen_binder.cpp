// The editor screen's binder pane: the resize handle over the binder's
// width, and what a change of that width redraws.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QAccessibleValueInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/screens/controllers/binder_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "core/theme/current_theme.h"

namespace tellwick::editor {

namespace {

// The handle as a slider: its value is the width, its actions step it.
class BinderResizeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit BinderResizeAccessible(BinderResizeHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}

  // The cast holds because the factory below makes this object only after the class name has
  // matched.
  BinderResizeHandle* handle() const { return static_cast<BinderResizeHandle*>(widget()); }

  // Name and the two help texts are fixed, while Value and Description are built from the binder's
  // width at each call, so they follow every resize without being stored.
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: return QStringLiteral("Binder resize handle");
      case QAccessible::Value: return handle()->valueText();
      case QAccessible::Description:
        return QStringLiteral("Drag left or right, use arrow keys to resize, and Home or End for min or max width. "
                              "Increase to %1, decrease to %2.")
            .arg(handle()->increasedText(), handle()->decreasedText());
      case QAccessible::Help:
        return QStringLiteral("Drag left or right, use arrow keys to resize, and Home or End for min or max width.");
      default: return QAccessibleWidget::text(t);
    }
  }
  // Assistive technology reaches the value methods through this cast. Without the branch the
  // handle would have the slider role but no value to read or set. The explicit cast to the value
  // base matters because the class has two bases, and the caller takes the returned void pointer
  // to be exactly that interface.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QStringList actionNames() const override {
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
  }
  // An increase or a decrease goes through adjustWidth, as a drag does, with one step as the
  // difference. Other names do nothing.
  void doAction(const QString& name) override {
    if (name == QAccessibleActionInterface::increaseAction()) handle()->binder().adjustWidth(BinderController::kStep);
    if (name == QAccessibleActionInterface::decreaseAction()) handle()->binder().adjustWidth(-BinderController::kStep);
  }

  QVariant currentValue() const override { return handle()->binder().width(); }
  // An absolute width, unlike the actions above, which pass a difference.
  void setCurrentValue(const QVariant& value) override { handle()->binder().setWidth(value.toDouble()); }
  QVariant maximumValue() const override { return BinderController::kMaxWidth; }
  QVariant minimumValue() const override { return BinderController::kMinWidth; }
  QVariant minimumStepSize() const override { return BinderController::kStep; }
};

// Qt hands a class name and an object to the installed factories in turn. A null answer leaves the
// object to the others, so everything but the handle must end in it. The string has to match the
// class's full name, namespace included: after a rename without a change here, the handle would
// fall back to Qt's plain widget description.
QAccessibleInterface* binderResizeAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::editor::BinderResizeHandle") && object && object->isWidgetType()) {
    return new BinderResizeAccessible(static_cast<BinderResizeHandle*>(object));
  }
  return nullptr;
}

}  // namespace

// The project id and the editor bloc are handed over as they are now, while the binder bloc, the
// open document and the layout type are asked for at each use, so later changes reach the
// controller. A width change comes back through binderWidthChanged.
void EditorScreen::initBinder() {
  binder_ = std::make_unique<BinderController>(BinderController::Inputs{
      .projectId = projectId_,
      .controller = &controller_,
      .editorBloc = editorBloc_,
      .binderBloc = [this] { return binderBloc_; },
      .documentId = [this] { return documentId_; },
      .layout = [this] { return formatting_->layoutType(); },
      .go = [this](const QString& location) { goTo(location); },
      .widthChanged = [this] { binderWidthChanged(); },
      .preferences = services_.preferences,
      .owner = this,
  });
}

// ---- Width ----

void EditorScreen::binderWidthChanged() {
  // The layout takes up the new width first. The handle may not exist yet, and then there is
  // nothing to announce or repaint.
  refreshLayout();
  if (resizeHandle_) {
    // The event carries the new width, so a screen reader can speak it while focus stays on the
    // handle.
    QAccessibleValueChangeEvent changed(resizeHandle_, binder_->width());
    QAccessible::updateAccessibility(&changed);
    resizeHandle_->update();
  }
}

BinderResizeHandle::BinderResizeHandle(BinderController& binder, QWidget* parent) : QWidget(parent), binder_(binder) {
  // The static's initializer runs once for the whole process, however many handles are made. It
  // comes before the accessible name is set, so the factory is in place when Qt first asks about
  // this widget.
  static const bool installed = [] {
    QAccessible::installFactory(binderResizeAccessibleFactory);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("binderResizeHandle"));
  setFixedWidth(kWidth);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SplitHCursor);
  setAccessibleName(QStringLiteral("Binder resize handle"));
}

// Shared by the current, increased and decreased texts so that they all read alike: 280.5 gives
// "281 pixels wide".
QString BinderResizeHandle::widthText(double width) {
  // Halves away from zero.
  return QString::number(qint64(std::llround(width))) + QStringLiteral(" pixels wide");
}

QString BinderResizeHandle::valueText() const { return widthText(binder_.width()); }
QString BinderResizeHandle::increasedText() const { return widthText(binder_.width() + BinderController::kStep); }
QString BinderResizeHandle::decreasedText() const { return widthText(binder_.width() - BinderController::kStep); }

void BinderResizeHandle::keyPressEvent(QKeyEvent* event) {
  // One press is one step: repeats from a held key are not given to the binder. These, and keys
  // the binder does not take, go to the base class, which lets them travel on to the parent.
  if (!event->isAutoRepeat() && binder_.handleResizeKey(event->key())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool BinderResizeHandle::event(QEvent* event) {
  // The handle's keys come before the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    // Accepting the override tells Qt to deliver the key as an ordinary press, which then reaches
    // keyPressEvent. Left alone, a window shortcut on an arrow, Home or End could take it first.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End) {
      event->accept();
      return true;
    }
  }
  // The bar is drawn wider and in another colour with focus, so a focus change needs a repaint.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  return QWidget::event(event);
}

void BinderResizeHandle::mousePressEvent(QMouseEvent* event) {
  // A set dragX_ means that a drag is under way. The position is global because the handle itself
  // moves as the binder's width changes, which would shift local coordinates under a still
  // pointer.
  if (event->button() == Qt::LeftButton) dragX_ = event->globalPosition().x();
}

void BinderResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragX_) return;
  const double x = event->globalPosition().x();
  // Only the distance since the last move is passed on. A press at 300 followed by moves to 310
  // and 325 gives steps of 10 and 15, 25 in all. Without the update of dragX_ below, the second
  // step would be 25 and count the first again.
  binder_.adjustWidth(x - *dragX_);
  dragX_ = x;
}

void BinderResizeHandle::mouseReleaseEvent(QMouseEvent*) {
  // The width is remembered once, at the end of a drag, and not at each move. A release with no
  // drag under way saves nothing.
  if (dragX_) binder_.rememberWidth();
  dragX_.reset();
}

void BinderResizeHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeData theme = currentAppTheme();
  const bool focused = hasFocus();
  const double barWidth = focused ? 8 : 4;
  // The bar is centred both ways with a fixed height of 48: in a handle 200 high it runs from 76
  // to 124.
  const QRectF bar((width() - barWidth) / 2, height() / 2.0 - 24, barWidth, 48);
  p.setPen(focused ? QPen(theme.colorScheme.onPrimary, 1.5) : Qt::NoPen);
  p.setBrush(focused ? theme.colorScheme.primary : theme.colorScheme.outlineVariant);
  p.drawRoundedRect(bar, 4, 4);
}

}  // namespace tellwick::editor

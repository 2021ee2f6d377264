/*
 * Lays out two panes along one axis with a divider between them, and presents that divider to
 * assistive technology as a slider. Mouse drags, keys and accessibility requests all end in
 * SplitEditorView::setRatio, which clamps the share, places the children again and announces the
 * new value. The divider keeps no ratio or orientation of its own; it reads both from the view it
 * was built with. The direction button only reports the wanted orientation through a callback, and
 * the layout turns when setOrientation is called.
 */
#include "features/editor/presentation/panels/split_editor_view.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/theme/current_theme.h"
#include "core/utils/eink_helpers.h"
#include "core/widgets/form_controls.h"

namespace tellwick::editor {

namespace {

// The divider as a slider: its value is the primary pane's share, its actions step it.
class SplitDividerAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SplitDividerAccessible(SplitDivider* divider) : QAccessibleWidget(divider, QAccessible::Slider) {}

  // The cast relies on the factory below, which creates this object only for a widget whose class
  // name matched SplitDivider.
  SplitEditorView& view() const { return static_cast<SplitDivider*>(widget())->view(); }

  QString text(QAccessible::Text t) const override {
    const double ratio = view().ratio();
    switch (t) {
      case QAccessible::Name: return QStringLiteral("Split pane resize handle");
      case QAccessible::Value: return SplitEditorView::ratioText(ratio);
      case QAccessible::Help: return view().dividerHint();
      case QAccessible::Description:
        return QStringLiteral("%1 Increase to %2, decrease to %3.")
            .arg(view().dividerHint(), SplitEditorView::ratioText(ratio + SplitEditorView::kStep),
                 SplitEditorView::ratioText(ratio - SplitEditorView::kStep));
      default: return QAccessibleWidget::text(t);
    }
  }
  // Qt finds the value methods through this cast. With two base classes, the void pointer has to
  // hold the address of the value-interface part, hence the explicit static_cast before returning.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QStringList actionNames() const override {
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction(),
            QAccessibleActionInterface::setFocusAction()};
  }
  // Both steps go through adjustRatio, so they are clamped and announced like a key press. Other
  // names, such as the focus action, are left to the base class.
  void doAction(const QString& name) override {
    if (name == QAccessibleActionInterface::increaseAction()) view().adjustRatio(SplitEditorView::kStep);
    else if (name == QAccessibleActionInterface::decreaseAction()) view().adjustRatio(-SplitEditorView::kStep);
    else QAccessibleWidget::doAction(name);
  }

  QVariant currentValue() const override { return view().ratio(); }
  // A variant that does not convert to a number reads as 0, which setRatio raises to kMinRatio.
  void setCurrentValue(const QVariant& value) override { view().setRatio(value.toDouble()); }
  QVariant maximumValue() const override { return SplitEditorView::kMaxRatio; }
  QVariant minimumValue() const override { return SplitEditorView::kMinRatio; }
  QVariant minimumStepSize() const override { return SplitEditorView::kStep; }
};

// Qt passes the namespaced meta-object class name, so the string must follow a rename of the class
// or its namespace. Returning null leaves the object to other factories.
QAccessibleInterface* splitDividerAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::editor::SplitDivider") && object && object->isWidgetType()) {
    return new SplitDividerAccessible(static_cast<SplitDivider*>(object));
  }
  return nullptr;
}

// Arrows count only along the split axis, while Home and End count in both orientations. The
// shortcut override and the key handler share this test, so a key claimed from the shortcuts is
// one the view can act on.
bool splitDividerMovesBy(int key, SplitOrientation orientation) {
  const bool sideBySide = orientation == SplitOrientation::horizontal;
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: return sideBySide;
    case Qt::Key_Up:
    case Qt::Key_Down: return !sideBySide;
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
  }
}

QToolButton* splitPaneButton(const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(formIcon(icon, currentAppTheme().colorScheme.onSurfaceVariant, 18));
  button->setIconSize(QSize(18, 18));
  button->setToolTip(tooltip);
  // The button shows only an icon, so the tooltip text also serves as its spoken name.
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// ---- Divider ----

SplitDivider::SplitDivider(SplitEditorView& view) : QWidget(&view), view_(view) {
  // The static local runs the installation once, when the first divider is built, however many
  // dividers follow.
  static const bool installed = [] {
    QAccessible::installFactory(splitDividerAccessibleFactory);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("splitPaneDivider"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Split pane resize handle"));
  focusAnimation_ = new QVariantAnimation(this);
  // Each animation tick stores the progress in focusLook_ and repaints; paintEvent derives its
  // sizes and colours from that one number.
  connect(focusAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    focusLook_ = value.toDouble();
    update();
  });
}

void SplitDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeData theme = currentAppTheme();
  const bool sideBySide = view_.orientation() == SplitOrientation::horizontal;
  QColor strip = theme.colorScheme.primary;
  strip.setAlphaF(0.08 * focusLook_);
  p.fillRect(rect(), strip);
  // The grip grows from 4 by 40 at rest to 6 by 56 at full focus. Halfway, with focusLook_ at 0.5,
  // it is 5 by 48.
  const double thickness = 4 + 2 * focusLook_;
  const double length = 40 + 16 * focusLook_;
  const QRectF grip = sideBySide ? QRectF((width() - thickness) / 2, (height() - length) / 2, thickness, length)
                                 : QRectF((width() - length) / 2, (height() - thickness) / 2, length, thickness);
  const QColor rest = theme.colorScheme.outlineVariant;
  const QColor on = theme.colorScheme.primary;
  // Blends one colour channel linearly: from 200 to 100 at focusLook_ 0.25 gives 175.
  const auto mix = [&](int a, int b) { return int(std::lround(a + (b - a) * focusLook_)); };
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(mix(rest.red(), on.red()), mix(rest.green(), on.green()), mix(rest.blue(), on.blue())));
  p.drawRoundedRect(grip, thickness / 2, thickness / 2);
}

void SplitDivider::keyPressEvent(QKeyEvent* event) {
  if (view_.handleDividerKey(event->key(), event->isAutoRepeat())) {
    event->accept();
    return;
  }
  // Auto-repeats and keys off the split axis end up here, where the base class lets them travel on
  // to the parent.
  QWidget::keyPressEvent(event);
}

bool SplitDivider::event(QEvent* event) {
  // The divider's keys come before the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt deliver the key as an ordinary press, which reaches
    // keyPressEvent. With a modifier held, the combination is left to the shortcuts.
    if (key->modifiers() == Qt::NoModifier && splitDividerMovesBy(key->key(), view_.orientation())) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    const bool focused = event->type() == QEvent::FocusIn;
    if (focused != focused_) {
      focused_ = focused;
      focusAnimation_->stop();
      focusAnimation_->setDuration(int(einkSafeDuration(this, std::chrono::milliseconds(120)).count()));
      // Starting from the current look avoids a jump when focus turns round midway: losing it at
      // 0.4 runs from 0.4 down to 0.
      focusAnimation_->setStartValue(focusLook_);
      focusAnimation_->setEndValue(focused ? 1.0 : 0.0);
      // With no duration there is nothing to animate, so the final look is set directly.
      if (focusAnimation_->duration() <= 0) {
        focusLook_ = focused ? 1.0 : 0.0;
        update();
      } else {
        focusAnimation_->start();
      }
    }
  }
  // Focus events still go to the base class after the look has been updated, so Qt's own focus
  // handling runs.
  return QWidget::event(event);
}

void SplitDivider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  // Global coordinates are needed because the divider moves during the drag, which would shift
  // positions measured inside it.
  dragFrom_ = event->globalPosition();
}

void SplitDivider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  const QPointF now = event->globalPosition();
  const QPointF delta = now - *dragFrom_;
  view_.dragBy(view_.orientation() == SplitOrientation::horizontal ? delta.x() : delta.y());
  // dragBy adds each delta to the current ratio, so the origin has to advance too; otherwise
  // earlier movement would be counted again.
  dragFrom_ = now;
}

void SplitDivider::mouseReleaseEvent(QMouseEvent*) { dragFrom_.reset(); }

// ---- View ----

SplitEditorView::SplitEditorView(QWidget* primary, QWidget* secondary, SplitOrientation orientation,
                                 std::function<void()> onClose, std::function<void(SplitOrientation)> onOrientation,
                                 double initialRatio, QWidget* parent)
    : QWidget(parent),
      orientation_(orientation),
      ratio_(std::clamp(initialRatio, kMinRatio, kMaxRatio)),
      onClose_(std::move(onClose)),
      onOrientation_(std::move(onOrientation)) {
  setObjectName(QStringLiteral("splitEditorView"));
  const QString names[2] = {QStringLiteral("Primary editor pane"), QStringLiteral("Secondary editor pane")};
  QWidget* given[2] = {primary, secondary};
  // Each given widget is reparented into a wrapper whose layout fills it, so place() only has to
  // size the wrappers. A null widget leaves its wrapper empty.
  for (int i = 0; i < 2; ++i) {
    panes_[i] = new QWidget(this);
    panes_[i]->setAccessibleName(names[i]);
    auto* fill = new QHBoxLayout(panes_[i]);
    fill->setContentsMargins(0, 0, 0, 0);
    if (given[i]) fill->addWidget(given[i]);
  }
  divider_ = new SplitDivider(*this);

  // The controls are a child of the secondary wrapper but not in its layout, so they float over
  // the content and move with the pane.
  controls_ = new QWidget(panes_[1]);
  controls_->setObjectName(QStringLiteral("splitPaneControls"));
  controls_->setAccessibleName(QStringLiteral("Secondary pane controls"));
  controls_->setAccessibleDescription(QStringLiteral("Change split direction or close split view."));
  controls_->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the background off the buttons inside.
  controls_->setStyleSheet(QStringLiteral("#splitPaneControls { background: %1; border-radius: 6px; }")
                               .arg(currentAppTheme().colorScheme.surfaceContainerHigh.name()));
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(0);
  // The tooltip starts empty because refreshControls sets it according to the orientation.
  orientationButton_ = splitPaneButton(QStringLiteral("view_agenda"), QString(), controls_);
  closeButton_ = splitPaneButton(QStringLiteral("close"), QStringLiteral("Close split"), controls_);
  row->addWidget(orientationButton_);
  row->addWidget(closeButton_);
  connect(orientationButton_, &QToolButton::clicked, this, [this] {
    const SplitOrientation other =
        orientation_ == SplitOrientation::horizontal ? SplitOrientation::vertical : SplitOrientation::horizontal;
    if (onOrientation_) onOrientation_(other);
  });
  connect(closeButton_, &QToolButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  // Both calls use the divider, the controls and the buttons, so they must come after all of these
  // exist.
  refreshControls();
  place();
}

void SplitEditorView::setOrientation(SplitOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  refreshControls();
  place();
}

// Icon and tooltip show what a click leads to, not the present state: panes side by side offer
// "Stack vertically".
void SplitEditorView::refreshControls() {
  const bool sideBySide = orientation_ == SplitOrientation::horizontal;
  const QString tip = sideBySide ? QStringLiteral("Stack vertically") : QStringLiteral("Split horizontally");
  orientationButton_->setIcon(formIcon(sideBySide ? QStringLiteral("view_agenda") : QStringLiteral("vertical_split"),
                                       currentAppTheme().colorScheme.onSurfaceVariant, 18));
  orientationButton_->setToolTip(tip);
  orientationButton_->setAccessibleName(tip);
  divider_->setCursor(sideBySide ? Qt::SplitHCursor : Qt::SplitVCursor);
  divider_->setAccessibleDescription(dividerHint());
  divider_->update();
}

void SplitEditorView::setRatio(double ratio) {
  const double clamped = std::clamp(ratio, kMinRatio, kMaxRatio);
  // Comparing after the clamp means a step past a limit does nothing: at 0.8, adding 0.05 gives
  // 0.85, which clamps back to 0.8, with no new layout and no announcement.
  if (clamped == ratio_) return;
  ratio_ = clamped;
  place();
  QAccessibleValueChangeEvent changed(divider_, ratio_);
  QAccessible::updateAccessibility(&changed);
}

void SplitEditorView::adjustRatio(double step) { setRatio(ratio_ + step); }

bool SplitEditorView::handleDividerKey(int key, bool autoRepeat) {
  // Refusing auto-repeats makes a held key move the divider by one step only.
  if (autoRepeat || !splitDividerMovesBy(key, orientation_)) return false;
  switch (key) {
    case Qt::Key_Home: setRatio(kMinRatio); break;
    case Qt::Key_End: setRatio(kMaxRatio); break;
    case Qt::Key_Left:
    case Qt::Key_Up: adjustRatio(-kStep); break;
    // Only Right and Down get here, since the test above has turned away other keys.
    default: adjustRatio(kStep); break;
  }
  return true;
}

void SplitEditorView::dragBy(double delta) {
  // The divider's thickness is not shared out, so it is left out: in a view 1024 wide, a drag of
  // 50 changes the ratio by 50 / 1000 = 0.05. Without room the early return also avoids dividing
  // by zero.
  const double extent = (orientation_ == SplitOrientation::horizontal ? width() : height()) - kDividerThickness;
  if (extent <= 0) return;
  setRatio(ratio_ + delta / extent);
}

QString SplitEditorView::ratioText(double ratio) {
  // std::lround rounds halves away from zero.
  return QStringLiteral("Primary pane %1 percent").arg(std::lround(ratio * 100));
}

QString SplitEditorView::dividerHint() const {
  return orientation_ == SplitOrientation::horizontal
             ? QStringLiteral("Drag left or right, use left and right arrow keys to resize panes, and Home or End for "
                              "minimum or maximum width.")
             : QStringLiteral("Drag up or down, use up and down arrow keys to resize panes, and Home or End for "
                              "minimum or maximum height.");
}

// The ratio stays and the pixel sizes are worked out anew, so both panes keep their share.
void SplitEditorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void SplitEditorView::place() {
  const bool sideBySide = orientation_ == SplitOrientation::horizontal;
  const int extent = sideBySide ? width() : height();
  const double free = std::max(0, extent - kDividerThickness);
  const int first = int(std::lround(free * ratio_));
  // The second pane takes the remainder instead of being rounded itself, so no pixel is lost or
  // doubled: an extent of 1001 at 0.5 leaves 977, giving 489 and 488. Below the divider's
  // thickness both panes become 0.
  const int second = std::max(0, extent - kDividerThickness - first);
  if (sideBySide) {
    panes_[0]->setGeometry(0, 0, first, height());
    divider_->setGeometry(first, 0, kDividerThickness, height());
    panes_[1]->setGeometry(first + kDividerThickness, 0, second, height());
  } else {
    panes_[0]->setGeometry(0, 0, width(), first);
    divider_->setGeometry(0, first, width(), kDividerThickness);
    panes_[1]->setGeometry(0, first + kDividerThickness, width(), second);
  }
  // This comes after the panes are placed because the position depends on the secondary pane's new
  // width. The controls sit 4 pixels from its top right corner, raised above its content.
  controls_->adjustSize();
  controls_->move(panes_[1]->width() - controls_->width() - 4, 4);
  controls_->raise();
}

}  // namespace tellwick::editor

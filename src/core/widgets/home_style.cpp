/*
 * Turns small marks on ordinary widgets into what assistive technology hears, and holds the
 * drawing helpers the home views share. The marks are dynamic properties, so a widget needs no
 * subclass: a setter stores the property and installs one accessibility factory, which reads it
 * back when Qt asks for the widget's interface. The role is fixed when that interface is built, so
 * it has to be marked earlier, while the value is read afresh at each query. On the drawing side,
 * IconView and homeIcon both go through paintHomeIcon, and the dialog functions hand over to the
 * in-window layer.
 */
#include "core/widgets/home_style.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>

#include <algorithm>

#include "core/widgets/in_window_dialog.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/responsive.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::projects {

namespace {

constexpr char kRoleProperty[] = "tellwickHomeRole";
constexpr char kValueProperty[] = "tellwickHomeValue";

// none has to stay 0: a widget that has only a value carries no role property, and an invalid
// QVariant converts to 0.
enum class HomeRole { none = 0, decorative, heading, button, pageTab };

class HomeAccessible : public QAccessibleWidget {
 public:
  HomeAccessible(QWidget* widget, QAccessible::Role role, bool decorative)
      : QAccessibleWidget(widget, role), decorative_(decorative) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->property(kValueProperty).toString();
    QString own = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && own.isEmpty()) {
      // A label without an accessible name of its own is announced by its text, which the base
      // class does not supply once the role is no longer a plain label's.
      if (const auto* label = qobject_cast<const QLabel*>(widget())) return label->text();
    }
    return own;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Screen readers pass over objects reported as invisible; the widget itself stays on screen.
    if (decorative_) s.invisible = true;
    return s;
  }

 private:
  bool decorative_;
};

// A checkable button that opens a page: a page tab, selected while checked,
// whose one action opens it (a check box's "Toggle" would only mark it).
class PageTabAccessible : public QAccessibleWidget {
 public:
  explicit PageTabAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = button()->isChecked();
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && button()->isEnabled()) button()->click();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // The cast holds because the constructor accepts nothing but a QAbstractButton.
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Returning null declines the object, so Qt goes on to its other factories and unmarked widgets
// keep their standard interface.
QAccessibleInterface* homeAccessibleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  const QVariant marker = widget->property(kRoleProperty);
  const QVariant value = widget->property(kValueProperty);
  if (!marker.isValid() && !value.isValid()) return nullptr;
  switch (static_cast<HomeRole>(marker.toInt())) {
    case HomeRole::decorative: return new HomeAccessible(widget, QAccessible::Graphic, true);
    case HomeRole::heading: return new HomeAccessible(widget, QAccessible::Heading, false);
    case HomeRole::button: return new HomeAccessible(widget, QAccessible::Button, false);
    case HomeRole::pageTab:
      // A page tab needs a checked state to report, so a widget that is no button falls through to
      // the plain button role below.
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) return new PageTabAccessible(button);
      break;
    case HomeRole::none: break;
  }
  // Also reached with a value and no role: setAccessibleValue alone leaves the marker invalid,
  // which reads as none, and the widget is announced as a button with that value.
  return new HomeAccessible(widget, QAccessible::Button, false);
}

void ensureFactory() {
  // The static initialiser runs on the first call only, however many widgets are marked.
  static const bool installed = [] {
    QAccessible::installFactory(homeAccessibleFactory);
    return true;
  }();
  (void)installed;
}

void setRole(QWidget* widget, HomeRole role) {
  ensureFactory();
  widget->setProperty(kRoleProperty, static_cast<int>(role));
}


}  // namespace

void setShown(QWidget* widget, bool shown) {
  // isHidden() is the widget's own flag, unlike isVisible(), which is false for every child of an
  // unshown window. For a child not hidden, shown = true compares false with true and makes no
  // call; shown = false matches and hides it.
  if (widget->isHidden() == shown) widget->setVisible(shown);
}

QColor ruleColor(const ThemeData& theme) {
  return theme.dividerTheme.color.isValid() ? theme.dividerTheme.color : resolvedScheme(theme).outlineVariant;
}

void setForeground(QWidget* widget, const QColor& color) {
  // Starts from a copy of the current palette so that the other colour roles survive.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

ColorScheme resolvedScheme(const ThemeData& theme) { return theme.colorScheme.resolved(); }

QFont homeFont(const TextStyle& style, int weight, bool italic) {
  TextStyle adjusted = style;
  if (weight > 0) adjusted.fontWeight = weight;
  QFont font = toFont(adjusted);
  // Set in both cases, so the default false also clears an italic that came from the style.
  font.setItalic(italic);
  return font;
}

void paintHomeIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, bool outlined) {
  painter.save();
  painter.setPen(color);
  fonts::paintIcon(painter, rect, name, outlined);
  painter.restore();
}

QIcon homeIcon(const QString& name, const QColor& color, int size, bool outlined) {
  QIcon icon;
  // One pixmap per scale: at size 20 these are 20 by 20 and 40 by 40 pixels, both painted in the
  // same 20 by 20 logical rectangle because the ratio is set before the painter opens.
  for (qreal dpr : {1.0, 2.0}) {
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintHomeIcon(painter, QRectF(0, 0, size, size), name, color, outlined);
    // The painter must let go of the pixmap before the icon takes its copy.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void setAccessibleValue(QWidget* widget, const QString& value) {
  ensureFactory();
  widget->setProperty(kValueProperty, value);
  // The property is already stored here, so a client that reacts to the event by asking for the
  // value gets the new one.
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
  }
}

void markAccessibleHeading(QWidget* widget) { setRole(widget, HomeRole::heading); }
void markDecorative(QWidget* widget) { setRole(widget, HomeRole::decorative); }
void markAccessibleButton(QWidget* widget) { setRole(widget, HomeRole::button); }
void markAccessiblePageTab(QAbstractButton* button) { setRole(button, HomeRole::pageTab); }

QString accessibleValueOf(const QWidget* widget) { return widget->property(kValueProperty).toString(); }

bool isDecorative(const QWidget* widget) {
  // An unmarked widget reads as 0, which is none, so it is not decorative.
  return widget->property(kRoleProperty).toInt() == static_cast<int>(HomeRole::decorative);
}

// ---- IconView ----

IconView::IconView(const QString& name, int size, const QColor& color, QWidget* parent, bool outlined)
    : QWidget(parent), name_(name), size_(size), color_(color), outlined_(outlined) {
  // Presses go to the widget underneath, so an icon on a card or button does not swallow its
  // clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(size, size);
}

void IconView::setIconName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  update();
}

void IconView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void IconView::setRotation(double radians) {
  rotation_ = radians;
  update();
}

void IconView::setTile(const QColor& color, double radius, int tileSize) {
  tile_ = color;
  tileRadius_ = radius;
  tileSize_ = tileSize;
  // The view takes the larger of the two sizes: a 24 icon with a 40 tile makes it 40 by 40, and a
  // tile size of 0 brings it back to 24.
  setFixedSize(std::max(size_, tileSize), std::max(size_, tileSize));
  update();
}

QSize IconView::sizeHint() const { return {std::max(size_, tileSize_), std::max(size_, tileSize_)}; }

void IconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  // Painted before the rotation is applied, so the tile stays still while the icon turns.
  if (tile_.isValid() && tileSize_ > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile_);
    painter.drawRoundedRect(area, tileRadius_, tileRadius_);
  }
  const QPointF centre = area.center();
  if (rotation_ != 0) {
    // Moving the origin to the centre and back makes the icon turn in place instead of about the
    // top-left corner. QPainter takes degrees, so pi / 2 becomes 90.
    painter.translate(centre);
    painter.rotate(rotation_ * 180.0 / M_PI);
    painter.translate(-centre);
  }
  // Centred in the view whatever the tile: a 24 icon in a 40 view starts at 20 - 12 = 8.
  paintHomeIcon(painter, QRectF(centre.x() - size_ / 2.0, centre.y() - size_ / 2.0, size_, size_), name_, color_,
                outlined_);
}

// ---- dialogs ----

QWidget* showHomeDialog(QWidget* context, QDialog* dialog, const ThemeData& theme) {
  return showInWindowDialog(context, dialog, theme);
}

void paintDialogPanel(QPainter& painter, const QRectF& rect, const ThemeData& theme) {
  paintInWindowPanel(painter, rect, theme);
}

}  // namespace tellwick::projects

/*
 * Keeps colours in step with the look on screen in two ways. Widgets that hold their colour, such
 * as the labels made here, register a function through followLook, which an event filter runs
 * again on each palette change; IconMark holds no colour and asks the current theme at every
 * paint. Both take colours as functions of the colour scheme, so no caller stores a colour that a
 * new look would make stale.
 */
#include "features/ai/presentation/widgets/ai_chat_marks.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "core/theme/current_theme.h"
#include "core/theme/text_theme.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::ai {

QColor tertiaryOrSecondary(const ColorScheme& colors) {
  return colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
}

// The opacity scales the alpha already there: a colour at 0.5 with an opacity of 0.7 ends at 0.35.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

QColor onSurface(const ColorScheme& colors) { return colors.onSurface; }
QColor onSurfaceVariant(const ColorScheme& colors) { return colors.onSurfaceVariant; }

namespace {

// Being a child of the widget it watches, the follower goes when the widget goes, so `apply` may
// hold a plain pointer to that widget.
class LookFollower : public QObject {
 public:
  LookFollower(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Setting a colour changes the palette once more; that second change finds nothing new.
    if (event->type() == QEvent::PaletteChange && !applying_) {
      applying_ = true;
      apply_();
      applying_ = false;
    }
    // The event is only observed; false lets the widget handle its palette change as usual.
    return false;
  }

 private:
  std::function<void()> apply_;
  bool applying_ = false;
};

}  // namespace

void followLook(QWidget* widget, std::function<void()> apply) {
  // The first run comes before the filter is installed, so the palette change it causes doesn't
  // run `apply` a second time.
  apply();
  new LookFollower(widget, std::move(apply));
}

QLabel* lookLabel(const QString& text, const TextStyle& style, QWidget* parent, ColorRole role, double opacity,
                  bool bold) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = toFont(style);
  if (bold) font.setBold(true);
  label->setFont(font);
  followLook(label, [label, role = std::move(role), opacity] {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(role(currentAppTheme().colorScheme), opacity));
    label->setPalette(palette);
  });
  return label;
}

IconMark::IconMark(const QString& iconName, int size, ColorRole color, QWidget* parent, ColorRole background,
                   bool outlined)
    : QWidget(parent),
      iconName_(iconName),
      size_(size),
      color_(std::move(color)),
      background_(std::move(background)),
      outlined_(outlined) {
  setFixedSize(size, size);
  // Presses pass through to the widget beneath, so an icon inside a clickable row doesn't leave a
  // dead spot.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor IconMark::color() const { return color_(currentAppTheme().colorScheme); }

void IconMark::paintEvent(QPaintEvent*) {
  const ColorScheme colors = currentAppTheme().colorScheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF glyph = rect();
  if (background_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_(colors));
    painter.drawEllipse(rect());
    // On a background the glyph is drawn smaller: at size 50 the inset is 11 on each side, leaving
    // 28 for the glyph.
    glyph = QRectF(rect()).adjusted(size_ * 0.22, size_ * 0.22, -size_ * 0.22, -size_ * 0.22);
  }
  painter.setPen(color_(colors));
  fonts::paintIcon(painter, glyph, iconName_, outlined_);
}

}  // namespace tellwick::ai

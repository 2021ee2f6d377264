#include "features/ai/presentation/widgets/ai_chat_marks.h"

#include <QPainter>

#include "core/theme/current_theme.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::ai {

QColor tertiaryOrSecondary(const ColorScheme& colors) {
  return colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
}

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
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
    glyph = QRectF(rect()).adjusted(size_ * 0.22, size_ * 0.22, -size_ * 0.22, -size_ * 0.22);
  }
  painter.setPen(color_(colors));
  fonts::paintIcon(painter, glyph, iconName_, outlined_);
}

}  // namespace tellwick::ai

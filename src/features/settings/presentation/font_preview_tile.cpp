/*
 * Paints one selectable font row: the display name above a sample sentence, both in the row's own
 * family, and a check at the right edge when the row is the current one. The height comes from the
 * same two fonts the painter uses, so the size hint and the painting have to change together. The
 * row keeps its own font record, and whether it is current is settled at construction.
 */
#include "features/settings/presentation/font_preview_tile.h"
#include "core/theme/color_style.h"

#include "platform/fonts/icon_font.h"

#include <QFontMetrics>
#include <QPainter>

namespace tellwick {

namespace {

constexpr int kPaddingH = 16;
constexpr int kPaddingV = 10;
constexpr int kCheckSize = 24;
constexpr int kLineGap = 4;

}  // namespace

// The body reads font_ and not the parameter, which has already been moved from by then.
FontPreviewTile::FontPreviewTile(AppFont font, bool isCurrent, QWidget* parent)
    : QAbstractButton(parent), font_(std::move(font)), isCurrent_(isCurrent) {
  setText(font_.displayName);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(font_.displayName);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont FontPreviewTile::nameFont() const {
  QFont f(font_.family);
  f.setPixelSize(16);
  f.setWeight(QFont::DemiBold);
  return f;
}

QFont FontPreviewTile::sampleFont() const {
  QFont f(font_.family);
  f.setPixelSize(14);
  return f;
}

// The vertical policy is Fixed, so a layout gives the row this height. With line heights of 19 and
// 17 it is 19 + 4 + 17 + 2 * 10 = 60.
QSize FontPreviewTile::sizeHint() const {
  const int height = QFontMetrics(nameFont()).height() + kLineGap + QFontMetrics(sampleFont()).height();
  return {320, height + 2 * kPaddingV};
}

void FontPreviewTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  const QColor text = pal.color(QPalette::WindowText);
  if (underMouse() || isDown() || hasFocus()) painter.fillRect(rect(), withAlpha(text, isDown() ? 0x1F : 0x14));

  // The check and its gap take 24 + 12 = 36 px from the current row: at a width of 320 its text
  // ends at 268, that of other rows at 304.
  const int textRight = width() - kPaddingH - (isCurrent_ ? kCheckSize + 12 : 0);
  const QFontMetrics nameMetrics(nameFont());
  const QFontMetrics sampleMetrics(sampleFont());
  // A row narrower than its paddings would give a negative width for the rectangles and the
  // eliding.
  const int textWidth = qMax(0, textRight - kPaddingH);
  int y = kPaddingV;
  painter.setPen(text);
  painter.setFont(nameFont());
  painter.drawText(QRect(kPaddingH, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(font_.displayName, Qt::ElideRight, textWidth));
  y += nameMetrics.height() + kLineGap;
  painter.setPen(pal.color(QPalette::PlaceholderText));
  painter.setFont(sampleFont());
  painter.drawText(QRect(kPaddingH, y, textWidth, sampleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sampleMetrics.elidedText(QString::fromLatin1(kFontSampleText), Qt::ElideRight, textWidth));
  if (isCurrent_) {
    // Naming the Active group keeps the accent the same while the window is inactive.
    painter.setPen(pal.color(QPalette::Active, QPalette::Highlight));
    fonts::paintIcon(painter, QRectF(width() - kPaddingH - kCheckSize, (height() - kCheckSize) / 2.0, kCheckSize,
                                     kCheckSize),
                     QStringLiteral("check"), false);
  }
}

}  // namespace tellwick

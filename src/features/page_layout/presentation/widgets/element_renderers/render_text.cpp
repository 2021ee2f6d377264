#include "features/page_layout/presentation/widgets/element_renderers/render_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/pdf/pdf_font.h"

namespace tellwick::page_layout {

QFont layoutFont(const std::optional<QString>& family, double size, int weight, bool italic) {
  QFont font;
  if (family && !family->isEmpty()) font.setFamilies({*family});
  // Sizes are points on a 72-dpi device, so a point is one unit of the page.
  font.setPointSizeF(std::isfinite(size) && size > 0 ? std::min(size, 1000.0) : 1.0);
  font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
  font.setItalic(italic);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

double fontLineHeight(const QFont& font) { return QFontMetricsF(font, pdf::pdfMeasureDevice()).height(); }

RenderText::RenderText(const QString& text, const QFont& font, QColor color, double width, RenderTextOptions options)
    : color_(color) {
  if (text.isEmpty()) return;
  QString shown = text;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const double lineWidth = std::isfinite(width) ? std::max(width, 1.0) : 1.0;
  if (!options.wrap) {
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown = QFontMetricsF(font, pdf::pdfMeasureDevice()).elidedText(shown, Qt::ElideRight, lineWidth);
    if (shown.isEmpty()) return;
  } else {
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  }
  layout_ = std::make_unique<QTextLayout>(shown, font, pdf::pdfMeasureDevice());
  // Keeps the shaped glyphs: without it every paint shapes the text again.
  layout_->setCacheEnabled(true);
  // Justify must stand alone in the horizontal bits, or no line is stretched.
  Qt::Alignment align = options.alignment & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignJustify) align = Qt::AlignJustify;
  QTextOption option(align);
  option.setUseDesignMetrics(true);
  option.setWrapMode(options.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout_->setTextOption(option);
  const double pitch = options.lineHeight > 0 ? options.lineHeight * font.pointSizeF() : 0;
  double y = 0;
  layout_->beginLayout();
  for (;;) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lineWidth);
    const double natural = line.height();
    // A set line height spreads its extra space evenly above and below.
    line.setPosition(QPointF(0, y + (pitch > 0 ? (pitch - natural) / 2 : 0)));
    y += pitch > 0 ? pitch : natural;
    naturalWidth_ = std::max(naturalWidth_, line.naturalTextWidth());
  }
  layout_->endLayout();
  height_ = y;
}

int RenderText::lineCount() const { return layout_ ? layout_->lineCount() : 0; }

void RenderText::paint(QPainter& painter, QPointF origin) const {
  if (!layout_) return;
  painter.save();
  painter.setPen(color_);
  layout_->draw(&painter, origin);
  painter.restore();
}

}  // namespace tellwick::page_layout

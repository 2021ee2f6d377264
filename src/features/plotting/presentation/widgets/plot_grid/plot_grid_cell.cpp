/*
 * Draws the plot grid's cells and headers straight onto a painter, at positions the caller gives.
 * PlotGridLook::of turns a theme into ready fonts and colours, which the paint methods then read
 * on each call together with the cell's or header's own data. Both layer a tinted background, then
 * text and icons, and finish with paintCellBorders so that no tint covers the lines.
 */
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_cell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "core/theme/theme_data.h"
#include "core/widgets/shell_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::plotting {

namespace {

// Replaces the colour's alpha, on the 0 to 255 scale, rather than multiplying it.
QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

QFont weighted(const TextStyle& style, int weight) {
  QFont font = toFont(style);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// At most `maxLines` lines of `text` wrapped to `width`, the last one ending
// with an ellipsis when the text goes on.
void paintWrapped(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const QFontMetricsF metrics(font);
  double y = 0;
  int lines = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(box.width());
    line.setPosition(QPointF(0, y));
    y += line.height();
    // Stops at the line limit or when another line would not fit: with 18-high lines in a 48-high
    // box, two lines reach 36 and a third would need 54. The first line is laid out whatever the
    // height.
    if (++lines == maxLines || y + metrics.height() > box.height()) break;
  }
  layout.endLayout();
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const bool last = i == layout.lineCount() - 1;
    const int end = line.textStart() + line.textLength();
    if (last && end < text.size()) {
      // Takes all the text from the last line's start, not just that line's part, so the elision
      // fills the width before cutting.
      const QString rest = text.mid(line.textStart()).simplified();
      // This draws with the painter's current font, unlike line.draw, so the caller must have set
      // the same font on the painter.
      painter.drawText(QPointF(box.left(), box.top() + line.y() + line.ascent()),
                       metrics.elidedText(rest, Qt::ElideRight, box.width()));
    } else {
      line.draw(&painter, box.topLeft());
    }
  }
}

}  // namespace

PlotGridMetrics PlotGridMetrics::forBreakpoint(Breakpoint breakpoint) {
  // In order: header height, cell height, cell width and title width.
  if (breakpoint == Breakpoint::mobile) return PlotGridMetrics{40, 64, 120, 140};
  return PlotGridMetrics{};
}

PlotGridLook PlotGridLook::of(const ThemeData& theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  PlotGridLook look;
  look.surface = scheme.surface;
  look.onSurface = scheme.onSurface;
  // A theme without a valid divider colour falls back to the scheme's outline variant.
  look.divider = theme.dividerTheme.color.isValid() ? theme.dividerTheme.color : scheme.outlineVariant;
  look.primary = scheme.primary;
  look.synopsis = toFont(theme.textTheme.bodySmall);
  look.headerName = weighted(theme.textTheme.labelLarge, 600);
  look.corner = toFont(theme.textTheme.labelSmall);
  look.rowNumber = toFont(theme.textTheme.labelSmall);
  look.sceneTitle = weighted(theme.textTheme.bodyMedium, 500);
  return look;
}

QColor PlotGridLook::dimmed() const { return withAlpha(onSurface, 128); }

void paintCellBorders(QPainter& painter, const QRectF& rect, const QColor& divider) {
  // Both lines lie inside the rectangle: a cell from 0 to 150 gets its right line at 149 to 150.
  painter.fillRect(QRectF(rect.right() - 1, rect.top(), 1, rect.height()), divider);
  painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), divider);
}

void PlotGridCell::paint(QPainter& painter, double x, double y, const PlotGridLook& look, double hover) const {
  const QRectF rect(x, y, width, height);
  painter.fillRect(rect, filled() ? withAlpha(color, 38) : look.surface);
  // Adding 0.5 rounds to the nearest alpha: a hover of 0.33 gives 7.1, cut to 7.
  if (hover > 0) painter.fillRect(rect, withAlpha(color, static_cast<int>(20 * hover + 0.5)));
  if (filled()) {
    painter.setPen(look.onSurface);
    painter.setFont(look.synopsis);
    // The right inset of 18 keeps text clear of both icons: in a 150-wide cell it ends at 132,
    // where the star begins.
    paintWrapped(painter, rect.adjusted(8, 8, -18, -8), synopsis, look.synopsis, 3);
    if (keyMoment) {
      painter.setPen(color);
      fonts::paintIcon(painter, QRectF(rect.right() - 18, rect.top() + 4, 14, 14), QStringLiteral("star"), false);
    }
    if (notes && !notes->isEmpty()) {
      painter.setPen(withAlpha(look.onSurface, 102));
      fonts::paintIcon(painter, QRectF(rect.right() - 16, rect.bottom() - 16, 12, 12), QStringLiteral("notes"), false);
    }
  } else {
    painter.setPen(withAlpha(look.onSurface, 77));
    fonts::paintIcon(painter, QRectF(rect.center().x() - 10, rect.center().y() - 10, 20, 20), QStringLiteral("add"),
                     false);
  }
  paintCellBorders(painter, rect, look.divider);
}

void PlotGridHeader::paint(QPainter& painter, double x, double y, const PlotGridLook& look, double hover) const {
  const QRectF rect(x, y, width, height);
  painter.fillRect(rect, look.surface);
  // Alpha runs from 36 at rest to 51 at full hover; halfway gives 44.
  painter.fillRect(rect, withAlpha(color, static_cast<int>(36 + (51 - 36) * hover + 0.5)));
  painter.fillRect(QRectF(rect.left(), rect.top(), 4, rect.height()), color);
  const QRectF text = rect.adjusted(12, 0, -28, 0);
  painter.setPen(look.onSurface);
  painter.setFont(look.headerName);
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(look.headerName).elidedText(name, Qt::ElideRight, text.width()));
  painter.setPen(withAlpha(look.onSurface, 102));
  fonts::paintIcon(painter, QRectF(rect.right() - 22, rect.center().y() - 7, 14, 14), QStringLiteral("edit"), false);
  paintCellBorders(painter, rect, look.divider);
}

QString sceneTypeIcon(const QString& documentType) {
  if (documentType == QLatin1String("scene")) return QStringLiteral("movie");
  if (documentType == QLatin1String("beat")) return QStringLiteral("flag");
  // Any other type, an empty one included, gets the page.
  return QStringLiteral("description");
}

}  // namespace tellwick::plotting

/*
 * Breaks text into a limited number of lines and paints it as a label, with an ellipsis where it
 * is cut. Both heightForWidth and paintEvent use elideToLines, so the height asked for matches the
 * lines drawn at that width. Only painting knows the final area, so paintEvent is also where
 * elided_ and the tooltip are brought up to date.
 */
#include "core/widgets/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tellwick::projects {

QStringList elideToLines(const QString& text, const QFont& font, int width, int maxLines, bool* elided) {
  bool cut = false;
  QStringList lines;
  const QFontMetrics metrics(font);
  // An empty text or a width of 0 or less gives no lines and does not count as cut.
  if (width > 0 && !text.isEmpty()) {
    if (maxLines <= 1) {
      const QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
      const QString shown = metrics.elidedText(flat, Qt::ElideRight, width);
      // Compared with the flattened text, so replacing a line break alone is not reported as a
      // cut.
      cut = shown != flat;
      lines << shown;
    } else {
      QTextLayout layout(text, font);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just what the layout put on it;
        // otherwise no ellipsis would show that more follows. With maxLines 3, this happens once
        // two lines are stored.
        if (lines.size() == maxLines - 1) {
          const QString rest = text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
          const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
          cut = shown != rest;
          lines << shown;
          break;
        }
        // A wrapped line can carry the space it was broken at, which trimming removes.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
      }
      layout.endLayout();
    }
  }
  if (elided) *elided = cut;
  return lines;
}

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), maxLines_(std::max(1, maxLines)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // Ignoring the width hint lets a layout make the label narrower than its text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setFullText(text);
}

void ElidedLabel::setMaxLines(int lines) {
  maxLines_ = std::max(1, lines);
  updateGeometry();
  update();
}

void ElidedLabel::setTextColor(const QColor& color) {
  color_ = color;
  update();
}

void ElidedLabel::setFullText(const QString& text) {
  setTextFormat(Qt::PlainText);
  // Line breaks in stored text would break the line count.
  QString flat = text;
  if (maxLines_ == 1) flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  setText(flat);
  updateGeometry();
  update();
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  const int w = metrics.horizontalAdvance(text()) + 2;
  // Only a first proposal, at most 400 wide and two lines high; the height for a real width comes
  // from heightForWidth.
  return {std::min(w, 400), metrics.height() * (maxLines_ == 1 ? 1 : std::min(maxLines_, 2))};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

int ElidedLabel::heightForWidth(int width) const {
  bool elided = false;
  // An empty text yields no lines but still takes up the height of one.
  const int lines = std::max<int>(1, static_cast<int>(elideToLines(text(), font(), width, maxLines_, &elided).size()));
  return QFontMetrics(font()).height() * lines;
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(color_.isValid() ? color_ : palette().color(foregroundRole()));
  bool elided = false;
  const QRect area = contentsRect();
  const QStringList lines = elideToLines(text(), font(), area.width(), maxLines_, &elided);
  const QFontMetrics metrics(font());
  const int lineHeight = metrics.height();
  // An area 50 high with lines of 20 fits two. At least one line is drawn even if the area is
  // lower than that.
  const int fitting = std::max(1, area.height() / std::max(1, lineHeight));
  int y = area.top();
  // A single line is centred vertically unless top alignment is set; several lines start at the
  // top.
  if (lines.size() == 1 && !(alignment() & Qt::AlignTop)) y = area.top() + (area.height() - lineHeight) / 2;
  for (int i = 0; i < lines.size() && i < fitting; ++i) {
    QString shown = lines[i];
    // A second line that does not fit in the height is folded into the first.
    if (i == fitting - 1 && i < lines.size() - 1) {
      shown = metrics.elidedText(shown + QStringLiteral(" ") + lines.mid(i + 1).join(QLatin1Char(' ')),
                                 Qt::ElideRight, area.width());
      elided = true;
    }
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    painter.drawText(QRect(area.left(), y, area.width(), lineHeight),
                     (horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter, shown);
    y += lineHeight;
  }
  // A new text cut again gets its own tooltip.
  if (elided != elided_ || (elided && toolTip() != text())) {
    // Set only on a change, so ordinary repaints leave the tooltip alone; it is cleared once the
    // text fits again.
    elided_ = elided;
    setToolTip(elided ? text() : QString());
  }
}

}  // namespace tellwick::projects

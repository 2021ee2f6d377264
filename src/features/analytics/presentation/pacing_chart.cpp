/*
 * Flattens a document tree into entries, summarises them, and paints them as rows under a header
 * of chips and a legend. setTree fills entries_ and then summary_, and relayout turns both into
 * the chip rectangles, legendTop_, barsTop_ and rowTops_, in content coordinates. Painting only
 * reads that geometry: paintEvent shifts the painter by the scroll value, asks rowsIn which rows
 * are exposed and calls paintRow for those. A change to the entries, the summary or the viewport's
 * size must therefore go through relayout before the next paint.
 */
#include "features/analytics/presentation/pacing_chart.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

#include "core/theme/text_theme.h"
#include "features/analytics/domain/analytics_format.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::analytics {

namespace {

constexpr int kPadding = 16;
constexpr int kIndent = 16;
constexpr int kChipPadding = 12;
constexpr int kChipIcon = 20;

QFont styleFont(const TextStyle& style, bool bold = false) {
  QFont font = toFont(style);
  if (bold) font.setWeight(QFont::Bold);
  return font;
}

int lineHeight(const ThemeData& look) {
  // Measured in bold for documents too, so both kinds of row share one line height; 14 is the
  // height of the folder icon on that line.
  return std::max(QFontMetrics(styleFont(look.textTheme.bodyMedium, true)).height(), 14);
}

// From the top: 2 of space, the text line, a gap of 2, the bar (10 for a folder, 18 for a
// document) and 6 below. With a line of 17 a folder takes 37 and a document 45. paintRow places
// its parts by the same numbers, so change them together.
int rowHeight(const ThemeData& look, bool folder) { return 2 + lineHeight(look) + 2 + (folder ? 10 : 18) + 6; }

QColor fadedColor(const ThemeData& look) { return look.colorScheme.onSurfaceVariant; }

}  // namespace

QColor pacingDeviationColor(PacingDeviation deviation, const ColorScheme& scheme) {
  switch (deviation) {
    case PacingDeviation::short_: return QColor(0xFF, 0xA0, 0x00);
    case PacingDeviation::long_: return scheme.error;
    // Normal leaves the switch and takes the primary colour below it.
    case PacingDeviation::normal: break;
  }
  return scheme.primary;
}

PacingChart::PacingChart(ThemeData look, QWidget* parent) : QAbstractScrollArea(parent), look_(std::move(look)) {
  setObjectName(QStringLiteral("pacingChart"));
  setFrameShape(QFrame::NoFrame);
  // Rows and chips are laid out to the viewport's width, so there is no sideways scrolling.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(true);
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, look_.colorScheme.surface);
  viewport()->setPalette(palette);
  verticalScrollBar()->setSingleStep(24);
  // Needed even with no entries: it gives rowTops_ its first element, which rowsIn relies on when
  // it starts searching at the second.
  relayout();
}

void PacingChart::setTree(const binder::DocumentTree& roots) {
  entries_ = buildPacingEntries(roots);
  // The summary is computed from the new entries, and relayout reads both, so this order matters.
  summary_ = summarizePacing(entries_);
  relayout();
}

std::vector<std::pair<QString, QString>> PacingChart::summaryChips() const {
  std::vector<std::pair<QString, QString>> out;
  for (const Chip& c : chips_) out.emplace_back(c.label, c.value);
  return out;
}

PacingDeviation PacingChart::deviationOf(const PacingEntry& entry) const {
  return pacingDeviation(entry.wordCount, entry.isFolder ? summary_.folderAverage : summary_.documentAverage);
}

// Rebuilds all geometry from the viewport's width, the fonts and the current entries, then asks
// for a repaint. The chips are made anew each time because they hold summary texts as well as
// places.
void PacingChart::relayout() {
  const int width = std::max(0, viewport()->width() - 2 * kPadding);
  chips_ = {{QStringLiteral("article"), QStringLiteral("Sections"), QString::number(summary_.sections), {}},
            {QStringLiteral("text_fields"), QStringLiteral("Total Words"), formatCompactNumber(summary_.totalWords), {}},
            {QStringLiteral("straighten"), QStringLiteral("Avg Length"),
             formatCompactNumber(roundHalfAwayFromZero(summary_.documentAverage)), {}}};
  const QFontMetrics label(styleFont(look_.textTheme.labelSmall));
  const QFontMetrics value(styleFont(look_.textTheme.titleMedium, true));
  // The chips wrap onto further lines, 16 apart and lines 8 apart.
  int x = kPadding, y = kPadding, lineBottom = y;
  for (Chip& c : chips_) {
    const int textWidth = std::max(label.horizontalAdvance(c.label), value.horizontalAdvance(c.value));
    const QSize size(kChipPadding + kChipIcon + 8 + textWidth + kChipPadding,
                     kChipPadding + label.height() + 2 + value.height() + kChipPadding);
    // The first test keeps a chip wider than the view on its own line instead of wrapping it
    // forever downwards. In a viewport of 300 the right limit is 284: chips 120 wide start at 16
    // and 152, and the third, which would start at 288, wraps to 16.
    if (x > kPadding && x + size.width() > kPadding + width) {
      x = kPadding;
      y = lineBottom + 8;
    }
    c.rect = QRect(QPoint(x, y), size);
    x += size.width() + 16;
    // QRect's bottom is the last pixel inside, so 1 is added to get the edge below it.
    lineBottom = std::max(lineBottom, c.rect.bottom() + 1);
  }
  legendTop_ = lineBottom + 24;
  barsTop_ = legendTop_ + std::max(12, label.height()) + 16;
  // Running sums of the row heights, starting at 0: a folder of 37 followed by a document of 45
  // gives 0, 37, 82. The last value is the height of all rows together.
  rowTops_.assign(1, 0);
  rowTops_.reserve(entries_.size() + 1);
  for (const PacingEntry& e : entries_) rowTops_.push_back(rowTops_.back() + rowHeight(look_, e.isFolder));
  const int contentHeight = entries_.empty() ? 0 : barsTop_ + rowTops_.back() + kPadding;
  verticalScrollBar()->setPageStep(viewport()->height());
  // Content shorter than the viewport gives a range of 0. A new range can show or hide the scroll
  // bar, which changes the viewport's width and leads back here through resizeEvent.
  verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
  viewport()->setAccessibleName(entries_.empty() ? QStringLiteral("No manuscript documents yet")
                                                 : QStringLiteral("Pacing"));
  viewport()->update();
}

// With row tops 0, 37, 82 and barsTop_ 100, the span 140 to 160 becomes 40 to 60. The first row
// end above 40 is 82, which gives row 1; no row starts at or after 60, so the end is 2 and only
// row 1 is returned.
std::pair<int, int> PacingChart::rowsIn(int top, int bottom) const {
  // rowTops_ rise, so both ends are binary searches.
  const int from = top - barsTop_, to = bottom - barsTop_;
  // The search runs over row ends, so the index found is one past the row. A row that ends exactly
  // at the top edge is left out.
  const auto begin = std::upper_bound(rowTops_.begin() + 1, rowTops_.end(), from);
  // The search runs over row starts, so a row that starts exactly at the bottom edge is left out.
  // A span wholly above the bars gives 0 and 0, an empty range.
  const auto end = std::lower_bound(rowTops_.begin(), rowTops_.end() - 1, to);
  const int first = int(begin - rowTops_.begin()) - 1;
  const int last = int(end - rowTops_.begin());
  return {std::min(first, int(entries_.size())), std::max(std::min(last, int(entries_.size())), 0)};
}

QRect PacingChart::rowRect(int index) const {
  // The index must be below the number of entries, because the height comes from the following
  // element of rowTops_.
  const int top = barsTop_ + rowTops_[size_t(index)];
  return QRect(kPadding, top, std::max(0, viewport()->width() - 2 * kPadding),
               rowTops_[size_t(index) + 1] - rowTops_[size_t(index)]);
}

void PacingChart::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void PacingChart::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  // Painted before the painter is shifted, because the empty view is placed in viewport
  // coordinates.
  if (entries_.empty()) {
    paintEmpty(painter);
    return;
  }
  const int scroll = verticalScrollBar()->value();
  // The exposed area moves into content coordinates and the painter moves the opposite way, so
  // everything drawn below uses the coordinates relayout stored.
  const QRect exposed = event->rect().translated(0, scroll);
  painter.translate(0, -scroll);
  if (exposed.top() < barsTop_) paintHeader(painter);
  // The inclusive bottom needs the 1 to become the open end rowsIn expects; without it a row
  // showing just its first pixel line would be missed.
  const auto [first, last] = rowsIn(exposed.top(), exposed.bottom() + 1);
  for (int i = first; i < last; ++i) paintRow(painter, i);
}

void PacingChart::paintHeader(QPainter& painter) const {
  const QFont label = styleFont(look_.textTheme.labelSmall);
  const QFont value = styleFont(look_.textTheme.titleMedium, true);
  const QFontMetrics labelMetrics(label);
  for (const Chip& c : chips_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.colorScheme.surfaceContainerHighest);
    painter.drawRoundedRect(c.rect, 12, 12);
    painter.setPen(look_.colorScheme.primary);
    const QRect icon(c.rect.left() + kChipPadding, c.rect.center().y() - kChipIcon / 2, kChipIcon, kChipIcon);
    fonts::paintIcon(painter, icon, c.icon, false);
    // The icon's size, the gap of 8 and the padding repeat what relayout added up for the chip's
    // width; a change in one place alone would cut or misplace the text.
    const int textLeft = icon.right() + 1 + 8;
    painter.setFont(label);
    painter.setPen(fadedColor(look_));
    painter.drawText(QRect(textLeft, c.rect.top() + kChipPadding, c.rect.right() - textLeft, labelMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, c.label);
    painter.setFont(value);
    painter.setPen(look_.colorScheme.onSurface);
    painter.drawText(QRect(textLeft, c.rect.top() + kChipPadding + labelMetrics.height() + 2, c.rect.right() - textLeft,
                           QFontMetrics(value).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, c.value);
  }
  // The legend: three squares 12 by 12, each with its label, 16 apart.
  const std::pair<QColor, QString> items[] = {
      {pacingDeviationColor(PacingDeviation::normal, look_.colorScheme), QStringLiteral("Normal")},
      {pacingDeviationColor(PacingDeviation::short_, look_.colorScheme), QStringLiteral("Short (<80%)")},
      {pacingDeviationColor(PacingDeviation::long_, look_.colorScheme), QStringLiteral("Long (>120%)")}};
  painter.setFont(label);
  // The same height relayout reserved between legendTop_ and barsTop_. The squares are centred in
  // it when the text is taller.
  const int rowHeight = std::max(12, labelMetrics.height());
  int x = kPadding;
  for (const auto& [color, text] : items) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRect(x, legendTop_ + (rowHeight - 12) / 2, 12, 12), 2, 2);
    x += 12 + 4;
    painter.setPen(look_.colorScheme.onSurface);
    const int w = labelMetrics.horizontalAdvance(text);
    painter.drawText(QRect(x, legendTop_, w, rowHeight), Qt::AlignVCenter, text);
    x += w + 16;
  }
}

void PacingChart::paintRow(QPainter& painter, int index) const {
  const PacingEntry& e = entries_[size_t(index)];
  QRect row = rowRect(index);
  // setLeft keeps the right edge, so a depth of 2 starts the row 32 further in and makes it 32
  // narrower. A negative depth counts as 0, and nesting too deep for the width leaves nothing to
  // paint.
  row.setLeft(row.left() + int(std::max<std::int64_t>(0, e.depth)) * kIndent);
  if (row.width() <= 0) return;
  const int line = lineHeight(look_);
  const QRect first(row.left(), row.top() + 2, row.width(), line);
  int left = first.left();
  if (e.isFolder) {
    painter.setPen(fadedColor(look_));
    fonts::paintIcon(painter, QRectF(left, first.center().y() - 7, 14, 14), QStringLiteral("folder"), false);
    left += 14 + 4;
  }
  const QFont countFont = styleFont(look_.textTheme.labelSmall);
  const QString count = formatWordCount(e.wordCount);
  const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
  const QFont titleFont = styleFont(look_.textTheme.bodyMedium, e.isFolder);
  // The count is measured first and keeps its full width; the title gets the rest and is elided. A
  // document row from 16 to 316 with a count 40 wide leaves 316 - 16 - 8 - 40 = 252 for the title.
  const int titleWidth = std::max(0, first.right() + 1 - left - 8 - countWidth);
  painter.setFont(titleFont);
  painter.setPen(look_.colorScheme.onSurface);
  painter.drawText(QRect(left, first.top(), titleWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(titleFont).elidedText(QString::fromStdString(e.title), Qt::ElideRight, titleWidth));
  painter.setFont(countFont);
  painter.setPen(fadedColor(look_));
  painter.drawText(QRect(first.right() + 1 - countWidth, first.top(), countWidth, line), Qt::AlignRight | Qt::AlignVCenter,
                   count);
  const int barHeight = e.isFolder ? 10 : 18;
  const QRectF track(row.left(), first.bottom() + 1 + 2, row.width(), barHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(look_.colorScheme.surfaceContainer);
  painter.drawRoundedRect(track, 3, 3);
  // The empty track is already drawn, so entries without words still show one. This also prevents
  // a division by zero below.
  if (summary_.largest < 1) return;
  // With a largest entry of 2000, one of 500 fills a quarter of its track. The clamp turns a
  // negative count into 0, which draws no bar.
  const double share = std::clamp(double(e.wordCount) / double(summary_.largest), 0.0, 1.0);
  if (share <= 0) return;
  painter.setBrush(pacingDeviationColor(deviationOf(e), look_.colorScheme));
  painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share, barHeight), 3, 3);
}

void PacingChart::paintEmpty(QPainter& painter) const {
  const QRect area = viewport()->rect().adjusted(32, 32, -32, -32);
  const QFont title = styleFont(look_.textTheme.titleMedium);
  const QFont body = styleFont(look_.textTheme.bodyMedium);
  const int titleHeight = QFontMetrics(title).height();
  const QString line = QStringLiteral("Add chapters or scenes to see pacing visualization.");
  // Only the height is used: the text wraps at the area's width, and 1000 is just ample room to
  // wrap into.
  const QRect lineBox = QFontMetrics(body).boundingRect(QRect(0, 0, area.width(), 1000), Qt::AlignHCenter | Qt::TextWordWrap, line);
  const int total = 64 + 16 + titleHeight + 8 + lineBox.height();
  // Centres icon, title and text as one block. With a title of 20 and a text of 16 the block is
  // 124 high, so it starts 88 down an area of 300; in an area too low for it, it starts at the
  // top.
  int y = area.top() + std::max(0, (area.height() - total) / 2);
  painter.setPen(fadedColor(look_));
  fonts::paintIcon(painter, QRectF(area.center().x() - 32, y, 64, 64), QStringLiteral("bar_chart"), false);
  y += 64 + 16;
  painter.setFont(title);
  painter.setPen(look_.colorScheme.onSurface);
  painter.drawText(QRect(area.left(), y, area.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("No manuscript documents yet"));
  y += titleHeight + 8;
  painter.setFont(body);
  painter.setPen(fadedColor(look_));
  painter.drawText(QRect(area.left(), y, area.width(), lineBox.height()), Qt::AlignHCenter | Qt::TextWordWrap, line);
}

}  // namespace tellwick::analytics

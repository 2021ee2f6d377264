/*
 * Lays out and paints one timeline row, and finds what lies under a point in it. The constructor
 * does the measuring once: it builds the cards, breaks the label, shapes the static texts and from
 * these fixes the heights of the strip and the label box. The geometry methods derive their
 * rectangles from those numbers and cardLeft, and both the hit tests and the painting go through
 * them, so what is drawn and what is hit stay the same. Cards, counts and label are not changed
 * afterwards; other events need a new track.
 */
#include "features/timeline/presentation/widgets/timeline_track.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::timeline {
namespace {

QColor trackFaded(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

}  // namespace

// The theme is kept by address and read again at each paint, so it must outlive the track.
TimelineTrack::TimelineTrack(QString label, QColor color, const std::vector<TimelineEventEntity>& events,
                             double labelWidth, double cardWidth,
                             const std::unordered_map<std::string, calendar::CalendarSystemEntity>& calendarsById,
                             const ThemeData& theme, std::shared_ptr<const TimelineCardFonts> fonts)
    : label_(std::move(label)), color_(color), labelWidth_(labelWidth), cardWidth_(cardWidth), theme_(&theme) {
  // One set of fonts serves all cards of the track; a caller with several tracks can pass the same
  // set to each.
  if (!fonts) fonts = std::make_shared<TimelineCardFonts>(theme);
  cards_.reserve(events.size());
  double tallest = TimelineEventCard::kNominalHeight;
  for (const TimelineEventEntity& event : events) {
    const calendar::CalendarSystemEntity* calendar = nullptr;
    // An event without a calendar id, or with an id the map does not hold, gets a card with a null
    // calendar.
    if (event.calendarSystemId) {
      if (const auto found = calendarsById.find(*event.calendarSystemId); found != calendarsById.end()) {
        calendar = &found->second;
      }
    }
    if (event.isRequired) ++required_;
    cards_.emplace_back(event, cardWidth, calendar, theme, fonts);
    tallest = std::max(tallest, cards_.back().height());
  }
  // 4 pixels above and below the tallest card, and never under 80: a tallest card of 100 gives a
  // strip of 108.
  stripHeight_ = std::max(80.0, 2 * 4 + tallest);
  const TextTheme& t = theme.textTheme;
  QFont labelFont = toFont(t.labelMedium);
  labelFont.setWeight(QFont::Bold);
  const QFontMetricsF metrics(labelFont);
  // 8 pixels of inset on each side, the same that paintBackground leaves around the label area.
  const double textWidth = labelWidth_ - 16;
  labelLines_ = metrics.horizontalAdvance(label_) > textWidth ? 2 : 1;
  QStringList lines{label_};
  if (labelLines_ == 2) {
    // Two lines at most: the first as it breaks at a space, the rest cut with an ellipsis.
    int cut = static_cast<int>(label_.size());
    while (cut > 1 && metrics.horizontalAdvance(label_.left(cut)) > textWidth) --cut;
    // cut is now the longest prefix that fits, but at least one character. If 12 characters of
    // "Northern Kingdoms" fit, the prefix is "Northern Kin", its last space is at 8, and the lines
    // become "Northern" and "Kingdoms". Without a space, or with one only at the start, the word
    // itself is split.
    const int space = label_.left(cut).lastIndexOf(QLatin1Char(' '));
    if (space > 0 && cut < label_.size()) cut = space;
    lines = {label_.left(cut), metrics.elidedText(label_.mid(cut).trimmed(), Qt::ElideRight, textWidth)};
  }
  for (const QString& line : lines) {
    QStaticText text(line);
    text.setTextFormat(Qt::PlainText);
    // Prepared with the font that paintBackground sets; with another font Qt would lay the text
    // out again while painting.
    text.prepare(QTransform(), labelFont);
    labelTexts_.push_back(text);
  }
  const QFont countsFont = toFont(t.labelSmall);
  // countsText reads cards_ and required_, so this must stay after the loop that fills them.
  countsStatic_ = QStaticText(QFontMetricsF(countsFont).elidedText(countsText(), Qt::ElideRight, textWidth));
  countsStatic_.setTextFormat(Qt::PlainText);
  countsStatic_.prepare(QTransform(), countsFont);
  // 12 pixels of padding above and below, and the counts line with a gap of 2 only when there are
  // cards. Two label lines of 16 and a counts line of 16 give 12 + 32 + 18 + 12 = 74.
  // paintBackground places the texts by the same numbers, so change both together.
  labelBoxHeight_ = 12 + labelLines_ * t.labelMedium.lineHeight + (cards_.empty() ? 0 : 2 + t.labelSmall.lineHeight) + 12;
}

QString TimelineTrack::accessibleValue() const {
  return QStringLiteral("%1 events. %2 required, %3 optional.")
      .arg(cards_.size())
      .arg(required_)
      .arg(optionalCount());
}

QString TimelineTrack::countsText() const {
  if (cards_.empty()) return {};
  return QStringLiteral("%1 req, %2 opt").arg(required_).arg(optionalCount());
}

QRectF TimelineTrack::labelBoxRect() const { return QRectF(0, kRowMargin, labelWidth_, labelBoxHeight_); }
QRectF TimelineTrack::stripRect(double stripWidth) const {
  return QRectF(labelWidth_, kRowMargin, stripWidth, stripHeight_);
}

// The index must be below the card count; it is not checked. Cards are centred in the strip: a
// card of 80 in a strip of 108 starts at 4 + 14 = 18.
QRectF TimelineTrack::cardRect(std::size_t index) const {
  const double h = cards_[index].height();
  return QRectF(cardLeft(index), kRowMargin + (stripHeight_ - h) / 2, cardWidth_, h);
}

// Centred on the gap before the card. The card itself is not read, so the card count is a valid
// index here. At its hovered width of 24 the zone reaches 8 pixels over the card on each side of
// the 8-pixel gap.
QRectF TimelineTrack::dropZoneRect(std::size_t index, bool hovered) const {
  const double width = hovered ? kDropZoneHovered : kDropZoneIdle;
  const double centre = cardLeft(index) - kCardGap / 2;
  return QRectF(centre - width / 2, kRowMargin + (stripHeight_ - kDropZoneHeight) / 2, width, kDropZoneHeight);
}

// Stands where the next card would start, or at the strip's inset when there are no cards.
QRectF TimelineTrack::addButtonRect() const {
  return QRectF(cardLeft(cards_.size()), kRowMargin + (stripHeight_ - kAddBox) / 2, kAddBox, kAddBox);
}

std::optional<std::size_t> TimelineTrack::cardAt(const QPointF& point) const {
  // Points left of the first card go out here, since a negative quotient must not be converted to
  // an unsigned index.
  if (cards_.empty() || point.x() < cardLeft(0)) return std::nullopt;
  // A slot is a card and the gap after it. With cards of 200 the step is 208: an offset of 430
  // falls in slot 2, while 205 falls in slot 0 but in its gap, which the cardRect test turns down.
  const auto index = static_cast<std::size_t>((point.x() - cardLeft(0)) / (cardWidth_ + kCardGap));
  if (index >= cards_.size() || !cardRect(index).contains(point)) return std::nullopt;
  return index;
}

// Rounds to the nearest gap, then tests the box there. The zone named by `hovered` is tested at 24
// + 4 = 28 pixels wide instead of 8, so a pointer near its edge stays in it.
std::optional<std::size_t> TimelineTrack::dropZoneAt(const QPointF& point, std::optional<std::size_t> hovered) const {
  const double step = cardWidth_ + kCardGap;
  // Measured from the centre of the gap before card 0, so gap centres lie at multiples of the
  // step: with a step of 208, an offset of 410 rounds to zone 2.
  const double fromFirstGap = point.x() - (cardLeft(0) - kCardGap / 2);
  const long long nearest = std::llround(fromFirstGap / step);
  if (nearest < 0 || nearest > static_cast<long long>(cards_.size())) return std::nullopt;
  const auto index = static_cast<std::size_t>(nearest);
  // The zone's area is the box and its margins of 2 on each side.
  const QRectF box = dropZoneRect(index, hovered == index).adjusted(-2, 0, 2, 0);
  if (!box.contains(point)) return std::nullopt;
  return index;
}

void TimelineTrack::paintBackground(QPainter& painter, const QPointF& origin, double stripWidth) const {
  const ColorScheme& scheme = theme_->colorScheme;
  const TextTheme& t = theme_->textTheme;
  painter.save();
  painter.translate(origin);
  painter.setRenderHint(QPainter::Antialiasing);

  // Label box: tinted, a 3-pixel edge on the left, rounded on the left only.
  const QRectF box = labelBoxRect();
  QPainterPath shape;
  shape.moveTo(box.right(), box.top());
  shape.lineTo(box.left() + 8, box.top());
  shape.quadTo(box.topLeft(), QPointF(box.left(), box.top() + 8));
  shape.lineTo(box.left(), box.bottom() - 8);
  shape.quadTo(box.bottomLeft(), QPointF(box.left() + 8, box.bottom()));
  shape.lineTo(box.bottomRight());
  shape.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(trackFaded(color_, 0.15));
  painter.drawPath(shape);
  // The clip makes the edge follow the rounded corners; the inner restore drops it before the
  // texts and the strip are drawn.
  painter.save();
  painter.setClipPath(shape);
  painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), color_);
  painter.restore();
  // Must match the constructor's label font, by which the lines were broken and shaped.
  QFont labelFont = toFont(t.labelMedium);
  labelFont.setWeight(QFont::Bold);
  painter.setFont(labelFont);
  painter.setPen(t.labelMedium.color.isValid() ? t.labelMedium.color : scheme.onSurface);
  const QRectF labelArea(box.left() + 8, box.top() + 12, box.width() - 16, labelLines_ * t.labelMedium.lineHeight);
  for (std::size_t i = 0; i < labelTexts_.size(); ++i) {
    const double lineTop = labelArea.top() + static_cast<double>(i) * t.labelMedium.lineHeight;
    painter.drawStaticText(QPointF(labelArea.left(), lineTop + (t.labelMedium.lineHeight - labelTexts_[i].size().height()) / 2),
                           labelTexts_[i]);
  }
  if (!cards_.empty()) {
    painter.setFont(toFont(t.labelSmall));
    painter.setPen(trackFaded(scheme.onSurface, 0.6));
    painter.drawStaticText(
        QPointF(labelArea.left(), labelArea.bottom() + 2 + (t.labelSmall.lineHeight - countsStatic_.size().height()) / 2),
        countsStatic_);
  }

  // Strip.
  const QRectF strip = stripRect(stripWidth);
  painter.fillRect(strip, scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface);
  const QColor divider = theme_->dividerTheme.color.isValid() ? theme_->dividerTheme.color : scheme.outlineVariant;
  painter.fillRect(QRectF(strip.left(), strip.bottom() - 1, strip.width(), 1), trackFaded(divider, 0.3));
  painter.restore();
}

void TimelineTrack::paintContent(QPainter& painter, const QPointF& origin, const QRectF& exposed,
                                 std::optional<std::size_t> hoveredZone, double hoveredZoneWidth,
                                 std::optional<std::size_t> draggedCard, TimelineCardPictures* pictures) const {
  const ColorScheme& scheme = theme_->colorScheme;
  painter.save();
  painter.translate(origin);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!cards_.empty()) {
    const double step = cardWidth_ + kCardGap;
    // The range of cards that can meet `exposed`, the end exclusive. With a step of 208, offsets
    // 300 to 700 give first 1 and last 4. An area past the last card gives a first beyond the
    // clamped last, and the loop does not run.
    const auto first = static_cast<std::size_t>(std::max(0.0, std::floor((exposed.left() - cardLeft(0)) / step)));
    const auto last = static_cast<std::size_t>(
        std::clamp(std::ceil((exposed.right() - cardLeft(0)) / step), 0.0, static_cast<double>(cards_.size())));
    for (std::size_t i = first; i < last; ++i) {
      const QRectF r = cardRect(i);
      // The range counts whole slots, so a card can still miss the area when only its gap is
      // exposed.
      if (!r.intersects(exposed)) continue;
      const double opacity = draggedCard == i ? 0.3 : 1.0;
      if (pictures) pictures->paint(painter, cards_[i], r.topLeft(), opacity);
      else cards_[i].paint(painter, r.topLeft(), opacity);
    }
  }
  // An index past the last zone is ignored, as when cards have gone since the hover began.
  if (hoveredZone && *hoveredZone <= cards_.size()) {
    QRectF zone = dropZoneRect(*hoveredZone, false);
    // Grows the idle rectangle evenly to the width the caller gives: from 4 to 24 it moves each
    // side out by 10.
    zone.adjust(-(hoveredZoneWidth - zone.width()) / 2, 0, (hoveredZoneWidth - zone.width()) / 2, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackFaded(scheme.primary, 0.4));
    painter.drawRoundedRect(zone, 4, 4);
  }
  // The add button: an outlined icon button in its 48 × 48 box.
  const QRectF add = addButtonRect();
  if (add.intersects(exposed)) {
    // A circle of 40 inside the box of 48.
    const QRectF button = add.adjusted(4, 4, -4, -4);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(scheme.outline.isValid() ? scheme.outline : scheme.onSurface, 1));
    painter.drawEllipse(button);
    paintTimelineIcon(painter, QRectF(add.center() - QPointF(10, 10), QSizeF(20, 20)), QStringLiteral("add"), false,
                      scheme.primary);
  }
  painter.restore();
}

}  // namespace tellwick::timeline

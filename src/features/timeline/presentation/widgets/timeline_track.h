#pragma once

// One row of the tracks canvas: the label box with its counts, and the strip
// of cards with a drop zone before, between and after them and the add
// button last. Geometry is row-local (origin at the row's top-left); the
// canvas places the rows and paints only the cards it shows.

#include <QColor>
#include <QRectF>
#include <QStaticText>
#include <memory>
#include <QString>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/timeline/presentation/widgets/timeline_event_card.h"

class QPainter;

namespace tellwick::calendar {
struct CalendarSystemEntity;
}

namespace tellwick::timeline {

class TimelineTrack {
 public:
  static constexpr double kRowMargin = 4;
  static constexpr double kStripInset = 8;
  static constexpr double kCardGap = 8;
  static constexpr double kDropZoneIdle = 4;
  static constexpr double kDropZoneHovered = 24;
  static constexpr double kDropZoneHeight = 60;
  static constexpr double kAddBox = 48;

  TimelineTrack(QString label, QColor color, const std::vector<TimelineEventEntity>& events, double labelWidth,
                double cardWidth, const std::unordered_map<std::string, calendar::CalendarSystemEntity>& calendarsById,
                const ThemeData& theme, std::shared_ptr<const TimelineCardFonts> fonts = nullptr);
  TimelineTrack(TimelineTrack&&) noexcept = default;
  TimelineTrack& operator=(TimelineTrack&&) noexcept = default;
  TimelineTrack(const TimelineTrack&) = delete;
  TimelineTrack& operator=(const TimelineTrack&) = delete;

  const QString& label() const { return label_; }
  QColor color() const { return color_; }
  const std::vector<TimelineEventCard>& cards() const { return cards_; }
  int requiredCount() const { return required_; }
  int optionalCount() const { return static_cast<int>(cards_.size()) - required_; }

  QString accessibleName() const { return QStringLiteral("Timeline track ") + label_; }
  QString accessibleValue() const;
  // "<r> req, <o> opt", shown only when the track has events.
  QString countsText() const;
  QString addButtonTooltip() const { return QStringLiteral("Add event to ") + label_; }

  double height() const { return 2 * kRowMargin + std::max(labelBoxHeight_, stripHeight_); }
  QRectF labelBoxRect() const;
  QRectF stripRect(double stripWidth) const;
  QRectF cardRect(std::size_t index) const;
  // The zone before card `index` (index == card count: after the last card).
  QRectF dropZoneRect(std::size_t index, bool hovered) const;
  QRectF addButtonRect() const;
  // The card index under x (row-local), or none.
  std::optional<std::size_t> cardAt(const QPointF& point) const;
  // The zone whose area holds the point; a hovered zone is wider.
  std::optional<std::size_t> dropZoneAt(const QPointF& point, std::optional<std::size_t> hovered) const;

  // The row at `origin` in two layers, so the connection curves run between
  // them: the label box and the strip, then the cards meeting `exposed`
  // (row-local), the hovered zone, the card being dragged as a ghost and the
  // add button.
  void paintBackground(QPainter& painter, const QPointF& origin, double stripWidth) const;
  void paintContent(QPainter& painter, const QPointF& origin, const QRectF& exposed,
                    std::optional<std::size_t> hoveredZone, double hoveredZoneWidth,
                    std::optional<std::size_t> draggedCard, TimelineCardPictures* pictures = nullptr) const;

 private:
  double cardLeft(std::size_t index) const { return labelWidth_ + kStripInset + index * (cardWidth_ + kCardGap); }

  QString label_;
  QColor color_;
  double labelWidth_;
  double cardWidth_;
  const ThemeData* theme_;
  std::vector<TimelineEventCard> cards_;
  int required_ = 0;
  int labelLines_ = 1;
  // The label's lines and the counts, shaped once.
  std::vector<QStaticText> labelTexts_;
  QStaticText countsStatic_;
  double labelBoxHeight_ = 0;
  double stripHeight_ = 84;
};

}  // namespace tellwick::timeline

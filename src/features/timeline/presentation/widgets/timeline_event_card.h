#pragma once

// One event's card on the tracks canvas: its colours, its laid-out text, its
// two buttons, its actions menu and what assistive technology reads. The
// canvas paints cards from these values; the text is laid out once per event
// and width, the first time the card is seen.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

class QPainter;

namespace tellwick::calendar {
struct CalendarSystemEntity;
}

namespace tellwick::timeline {

// Black on a colour of relative luminance above 0.5, else white.
QColor timelineContrastColor(const QColor& background);

// One entry of a card's actions menu; a divider has no value.
struct TimelineCardMenuItem {
  QString value;  // "edit", "delete", "link_doc", "color", "connect"
  QString icon;   // icon font ligature
  bool outlinedIcon = false;
  QString label;
  bool isDivider() const { return value.isEmpty(); }
};

class TimelineEventCard {
 public:
  static constexpr double kNominalHeight = 76;

  // `calendar` may be null (no calendar, or one that no longer exists).
  TimelineEventCard(TimelineEventEntity event, double width, const calendar::CalendarSystemEntity* calendar,
                    const ThemeData& theme);
  ~TimelineEventCard();
  TimelineEventCard(TimelineEventCard&&) noexcept;
  TimelineEventCard& operator=(TimelineEventCard&&) noexcept;

  const TimelineEventEntity& event() const { return event_; }
  double width() const { return width_; }
  // The card's height for its content, never below the nominal height.
  double height() const { return height_; }
  QColor color() const { return color_; }
  QColor foreground() const { return foreground_; }

  // The date line: the story date, the calendar's date, or both.
  QString dateText() const { return dateText_; }
  QString accessibleName() const;
  // "Story date …. Duration …. Linked to binder document. 2 connections".
  QString semanticDetails() const;
  static QString accessibleHint();

  // Card-local rectangles of the two buttons (40 × 40 each).
  QRectF actionsButtonRect() const;
  QRectF deleteButtonRect() const;
  std::vector<TimelineCardMenuItem> menuItems() const;

  // The card at `topLeft`, whole (`opacity` 1), as a ghost or as the copy under the pointer.
  void paint(QPainter& painter, const QPointF& topLeft, double opacity, bool raised = false) const;

 private:
  struct TextLayout;
  const TextLayout& layout() const;
  // A dated event shows its date line even when the line is empty.
  bool hasDateLine() const { return !event_.storyDate.empty() || event_.year.has_value(); }

  TimelineEventEntity event_;
  double width_;
  const ThemeData* theme_;
  QColor color_;
  QColor foreground_;
  QString dateText_;
  int titleLines_ = 1;
  int descriptionLines_ = 0;
  double height_ = kNominalHeight;
  mutable std::unique_ptr<TextLayout> layout_;
};

}  // namespace tellwick::timeline

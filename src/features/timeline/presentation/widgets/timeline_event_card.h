#pragma once

// One event's card on the tracks canvas: its colours, its laid-out text, its
// two buttons, its actions menu and what assistive technology reads. The
// canvas paints cards from these values; the text is laid out once per event
// and width, the first time the card is seen.

#include <QCache>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QFont>
#include <QFontMetricsF>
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

// Draws an icon font glyph from a picture made once per name, size and colour,
// so painting a frame of many cards shapes no icon text.
void paintTimelineIcon(QPainter& painter, const QRectF& rect, const QString& name, bool outlined, const QColor& color);

// The card fonts of a theme, made once for all the cards of a canvas.
struct TimelineCardFonts {
  explicit TimelineCardFonts(const ThemeData& theme);
  QFont title, body, label;
  std::unique_ptr<QFontMetricsF> titleMetrics, bodyMetrics;
  // Advances of the words met so far, per font (titles and descriptions repeat words).
  double advance(const QFontMetricsF& metrics, QStringView word) const;

 private:
  mutable QHash<QString, double> titleAdvances_, bodyAdvances_;
};

// One entry of a card's actions menu; a divider has no value.
struct TimelineCardMenuItem {
  QString value;  // "edit", "delete", "link_doc", "color", "connect"
  QString icon;   // icon font ligature
  bool outlinedIcon = false;
  QString label;
  bool isDivider() const { return value.isEmpty(); }
};

class TimelineEventCard;

// Pictures of cards at the scale they are shown, kept for the cards seen
// last (about 64 MB), so a pan or a zoom back and forth paints pictures
// instead of laying out text. The owner clears it when the cards change.
class TimelineCardPictures {
 public:
  // The card at `topLeft` (canvas units) through its picture.
  void paint(QPainter& painter, const TimelineEventCard& card, const QPointF& topLeft, double opacity);
  void clear() { pictures_.clear(); }

 private:
  QCache<QString, QPixmap> pictures_{64 * 1024};  // cost in KB
};

class TimelineEventCard {
 public:
  static constexpr double kNominalHeight = 76;

  // `calendar` may be null (no calendar, or one that no longer exists).
  TimelineEventCard(TimelineEventEntity event, double width, const calendar::CalendarSystemEntity* calendar,
                    const ThemeData& theme, std::shared_ptr<const TimelineCardFonts> fonts = nullptr);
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
  // Whether the title needs more than its two lines and is shown cut.
  bool titleCut() const;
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
  std::shared_ptr<const TimelineCardFonts> fonts_;
  QColor color_;
  QColor foreground_;
  QString dateText_;
  int titleLines_ = 1;
  // A card too narrow for the title beside its buttons puts it below them, in up to three lines.
  bool titleBelowButtons_ = false;
  double titleWidth_ = 1;
  int descriptionLines_ = 0;
  double height_ = kNominalHeight;
  mutable std::unique_ptr<TextLayout> layout_;
};

}  // namespace tellwick::timeline

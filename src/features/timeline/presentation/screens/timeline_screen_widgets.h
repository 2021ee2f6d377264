#pragma once

// The Tracks view of the timeline screen: one canvas the writer pans (a drag
// on empty space) and zooms (the mouse wheel), holding the zoom level's
// header pill, one row per plotline or character with its event cards, and
// the connection curves behind them. The cards are painted from one layout
// per card, only where they meet the viewport; the curves and their labels
// are prepared when the events, the zoom or the window width change.

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/timeline/bloc/timeline_bloc.h"
#include "features/timeline/domain/usecases/timeline_utils.h"
#include "features/timeline/presentation/widgets/event_connections_painter.h"
#include "features/timeline/presentation/widgets/timeline_track.h"

class QMenu;
class QScrollBar;

namespace tellwick::timeline {

class EventConnectionsPainter;

// The geometry of the canvas, as plain functions of its inputs.
// A wide window (1600 px and more) gets wider cards, so the titles a writer
// gives events fit their two lines there.
double cardWidthForZoom(TimelineZoomLevel level, double windowWidth = 0);
QString zoomLevelLabel(TimelineZoomLevel level);
// The window's width × 0.16 × the text scale (held to 1 … 1.35), held to 88 … 180.
double responsiveTrackLabelWidth(double windowWidth, double textScale = 1.0);
double timelineContentWidth(std::size_t widestTrack, double cardWidth, double labelWidth);
double timelineCanvasWidth(double contentWidth, double windowWidth);
// The centre of a card of nominal height, track `track`, position `position`.
QPointF nominalCardAnchor(std::size_t track, std::size_t position, double labelWidth, double cardWidth);

struct TimelinePlotlineOption {
  std::string id;
  std::string name;
  std::string color;  // "#RRGGBB"
};
struct TimelineCharacterOption {
  std::string id;
  std::string name;
};

struct TimelineCanvasInput {
  std::vector<TimelineEventEntity> events;
  TimelineZoomLevel zoomLevel = TimelineZoomLevel::chapterLevel;
  TimelineTrackMode trackMode = TimelineTrackMode::byPlotline;
  std::vector<TimelinePlotlineOption> plotlines;
  std::vector<TimelineCharacterOption> characters;
  std::vector<calendar::CalendarSystemEntity> calendars;
};

struct TimelineCanvasCallbacks {
  std::function<void(const TimelineEventEntity&)> onEventTap;
  std::function<void(const TimelineEventEntity&)> onEventDelete;
  std::function<void(const TimelineEventEntity&)> onEventEdit;
  std::function<void(const TimelineEventEntity&)> onLinkDocument;
  std::function<void(const TimelineEventEntity&)> onChangeColor;
  std::function<void(const TimelineEventEntity&)> onOpenLinkedDocument;
  std::function<void(const TimelineEventEntity&)> onConnect;
  // The event, its new index, and the ids of the drop's track in their order.
  std::function<void(const TimelineEventEntity&, int newIndex, const std::vector<std::string>& scopeEventIds)> onReorder;
  // A plotline track's plotline and a character track's character.
  std::function<void(const std::optional<std::string>& plotlineId, const std::vector<std::string>& characterIds)>
      onAddEvent;
};

class TimelineTracksCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinScale = 0.3;
  static constexpr double kMaxScale = 3.0;
  static constexpr double kBoundaryMargin = 200;
  static constexpr double kInset = 16;
  static constexpr double kHeaderHeight = 32;

  TimelineTracksCanvas(ThemeData theme, TimelineCanvasCallbacks callbacks, QWidget* parent = nullptr);
  ~TimelineTracksCanvas() override;

  void setTimeline(TimelineCanvasInput input);
  void setTheme(const ThemeData& theme);
  // The width the label and canvas widths follow: the window's, which the
  // screen hands in; none follows this widget's own width.
  void setWindowWidth(std::optional<double> width);

  // Runs a card's actions menu at a global position and answers the chosen
  // value (empty for none); the default runs QMenu::exec. Tests put their own.
  using MenuRunner = std::function<QString(QMenu& menu, const QPoint& globalPos)>;
  void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }

  // What the canvas computed, for the screen and the tests.
  double labelWidth() const { return labelWidth_; }
  double cardWidth() const { return cardWidth_; }
  double contentWidth() const { return contentWidth_; }
  double canvasWidth() const { return canvasWidth_; }
  double canvasHeight() const { return canvasHeight_; }
  const std::vector<TimelineTrack>& tracks() const { return tracks_; }
  const std::unordered_map<std::string, QPointF>& anchorPoints() const { return anchors_; }
  const EventConnectionsPainter* connectionsPainter() const { return connections_.get(); }
  QString accessibleName() const;
  static QString accessibleHint();
  QString scaleHeaderLabel() const { return zoomLevelLabel(zoomLevel_); }
  // Shown while the tracks run past the viewport that way; moving one pans the canvas.
  QScrollBar* horizontalScrollBar() const { return horizontal_; }
  QScrollBar* verticalScrollBar() const { return vertical_; }

  // The viewer: widget = offset + scale × canvas.
  double scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  void setView(double scale, QPointF offset);
  QPointF toCanvas(const QPointF& widgetPoint) const { return (widgetPoint - offset_) / scale_; }
  QPointF toWidget(const QPointF& canvasPoint) const { return offset_ + canvasPoint * scale_; }

  // Canvas rectangles of a track's row, card, zone and add button.
  QRectF rowRect(std::size_t track) const;
  QRectF cardRect(std::size_t track, std::size_t index) const;
  QRectF dropZoneRect(std::size_t track, std::size_t index) const;
  QRectF addButtonRect(std::size_t track) const;
  // The zone a dragged card hovers, and its width now (animated 4 → 24).
  struct ZoneRef {
    std::size_t track = 0;
    std::size_t index = 0;
    friend bool operator==(const ZoneRef&, const ZoneRef&) = default;
  };
  std::optional<ZoneRef> hoveredDropZone() const { return drag_ ? drag_->zone : std::nullopt; }
  double hoveredZoneWidth() const { return zoneWidth_; }
  bool dragging() const { return drag_ && drag_->active; }
  // The tooltip of what lies under a widget point: a card's buttons and a track's add button.
  QString toolTipAt(const QPointF& widgetPoint) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Hit {
    enum class Kind { none, card, actions, remove, add } kind = Kind::none;
    std::size_t track = 0;
    std::size_t index = 0;
  };
  struct TrackSource {
    TimelineTrackKind kind = TimelineTrackKind::unassigned;
    std::optional<std::string> entityId;
    std::vector<std::string> eventIds;
  };
  struct Drag {
    std::size_t track = 0;
    std::size_t index = 0;
    QPointF pressWidget;
    QPointF grabOffset;  // pointer minus the card's top-left, canvas units
    QPointF pointer;     // canvas
    bool active = false;
    std::optional<ZoneRef> zone{};
  };

  void rebuild();
  void rebuildGeometry();
  Hit hitAt(const QPointF& canvasPoint) const;
  std::optional<std::size_t> rowAt(double canvasY) const;
  std::optional<ZoneRef> zoneAt(const QPointF& canvasPoint) const;
  void openMenu(std::size_t track, std::size_t index, const QPoint& globalPos);
  QPointF clampedOffset(QPointF offset, double scale) const;
  void paintHeader(QPainter& painter) const;
  // Puts the scroll bars' ranges, values and visibility to the view.
  void syncScrollBars();

  ThemeData theme_;
  TimelineCanvasCallbacks callbacks_;
  TimelineCanvasInput input_;
  TimelineZoomLevel zoomLevel_ = TimelineZoomLevel::chapterLevel;
  std::unordered_map<std::string, calendar::CalendarSystemEntity> calendarsById_;
  std::vector<TimelineTrackData> trackData_;
  std::vector<TrackSource> sources_;
  std::vector<TimelineTrack> tracks_;
  std::vector<double> rowTops_;
  std::unordered_map<std::string, QPointF> anchors_;
  std::unique_ptr<EventConnectionsPainter> connections_;
  mutable TimelineCardPictures pictures_;
  mutable ConnectionTiles connectionTiles_;
  double labelWidth_ = 160;
  double cardWidth_ = 180;
  double contentWidth_ = 0;
  double canvasWidth_ = 0;
  double canvasHeight_ = 220;
  double builtForWidth_ = -1;
  std::optional<double> windowWidth_;

  double scale_ = 1.0;
  QPointF offset_;
  std::optional<QPointF> panFrom_;
  std::optional<Hit> pressed_;
  QPointF pressAt_;
  std::optional<Drag> drag_;
  double zoneWidth_ = TimelineTrack::kDropZoneIdle;
  QVariantAnimation zoneAnimation_;
  MenuRunner menuRunner_;
  QScrollBar* horizontal_ = nullptr;
  QScrollBar* vertical_ = nullptr;
  bool syncingBars_ = false;
};

}  // namespace tellwick::timeline

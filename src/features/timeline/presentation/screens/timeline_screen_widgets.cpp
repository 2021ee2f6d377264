/*
 * Draws a project's timeline as tracks of event cards on a canvas that can be zoomed and panned,
 * and turns mouse input into callbacks. A new timeline or theme goes through rebuild, which groups
 * the events into tracks, and then rebuildGeometry, which measures them; a width change needs only
 * the second. Painting, hit testing and the accessibility nodes all read that stored geometry in
 * canvas coordinates, while scale_ and offset_ map it to the widget. The zoom level sets how wide
 * cards are laid out; scale_ only magnifies the result. Drags, presses and accessibility nodes
 * refer to tracks and cards by index, so they are dropped when the tracks are regrouped.
 */
#include "features/timeline/presentation/screens/timeline_screen_widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "features/plotting/utils/color_utils.h"
#include "features/timeline/presentation/widgets/event_connections_painter.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::timeline {
namespace {

// Only nominalCardAnchor uses this; rebuildGeometry stacks the rows by their measured heights.
constexpr double kRowPitch = 92;  // nominal: a row of 84 and its margins
constexpr double kHeaderGap = 8;

QColor argbColor(Argb argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }
Argb colorArgb(const QColor& c) { return static_cast<Argb>(c.rgba()); }
// An unset QColor would still read as opaque black through rgba(), so it is passed on as none
// instead.
std::optional<Argb> optionalArgb(const QColor& c) {
  return c.isValid() ? std::optional<Argb>(colorArgb(c)) : std::nullopt;
}

TimelineSchemeColors schemeColors(const ColorScheme& s) {
  TimelineSchemeColors c;
  c.primary = colorArgb(s.primary);
  c.secondary = colorArgb(s.secondary);
  c.surface = colorArgb(s.surface);
  c.onPrimary = colorArgb(s.onPrimary);
  c.onSecondary = colorArgb(s.onSecondary);
  // onBackground is not optional in the target, so a scheme without one lends its onSurface.
  c.onBackground = colorArgb(s.onBackground.isValid() ? s.onBackground : s.onSurface);
  c.tertiary = optionalArgb(s.tertiary);
  c.primaryContainer = optionalArgb(s.primaryContainer);
  c.onPrimaryContainer = optionalArgb(s.onPrimaryContainer);
  c.secondaryContainer = optionalArgb(s.secondaryContainer);
  c.onSecondaryContainer = optionalArgb(s.onSecondaryContainer);
  c.tertiaryContainer = optionalArgb(s.tertiaryContainer);
  c.onTertiaryContainer = optionalArgb(s.onTertiaryContainer);
  c.onTertiary = optionalArgb(s.onTertiary);
  c.inversePrimary = optionalArgb(s.inversePrimary);
  c.outline = optionalArgb(s.outline);
  return c;
}

QPixmap menuIcon(const QString& name, bool outlined, const QColor& color) {
  // 40 device pixels at a ratio of 2 give a 20 by 20 icon in logical units, which is the rectangle
  // painted into below.
  QPixmap pixmap(40, 40);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(color);
  fonts::paintIcon(painter, QRectF(0, 0, 20, 20), name, outlined);
  return pixmap;
}

// What assistive technology reads of the canvas: the canvas is one group;
// its children are the zoom header, then each track, whose children are its
// label (a heading), the cards that meet the viewport and its add button.
class TimelineNodeAccessible : public QAccessibleInterface {
 public:
  // The header passes 0 for both indexes, and only a card's second index carries meaning.
  enum class Kind { header, track, label, card, add };
  TimelineNodeAccessible(TimelineTracksCanvas* canvas, Kind kind, std::size_t track, std::size_t card)
      : canvas_(canvas), kind_(kind), track_(track), card_(card) {}

  // Nodes hold indexes, not pointers, so a shorter track list or track can leave one out of range.
  // The members that read tracks() check this first; the header needs only a living canvas.
  bool isValid() const override {
    if (!canvas_) return false;
    if (kind_ == Kind::header) return true;
    if (track_ >= canvas_->tracks().size()) return false;
    return kind_ != Kind::card || card_ < canvas_->tracks()[track_].cards().size();
  }
  // No QObject stands behind a node, so Qt cannot find it by object; AccessibleCache registers it
  // by hand and keeps its id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override {
    switch (kind_) {
      case Kind::header: return QAccessible::StaticText;
      case Kind::track: return QAccessible::Grouping;
      case Kind::label: return QAccessible::Heading;
      case Kind::card:
      case Kind::add: return QAccessible::Button;
    }
    return QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    // A node scrolled out of the canvas is reported as invisible. With the canvas gone both
    // rectangles are empty, which do not intersect, so the node is invisible then too.
    if (!rect().intersects(canvas_ ? QRect(canvas_->mapToGlobal(QPoint(0, 0)), canvas_->size()) : QRect())) {
      s.invisible = true;
    }
    return s;
  }

  Kind kind() const { return kind_; }
  std::size_t track() const { return track_; }
  std::size_t card() const { return card_; }

 private:
  // Becomes null when the canvas is destroyed, which isValid and parent test before using it.
  QPointer<TimelineTracksCanvas> canvas_;
  Kind kind_;
  std::size_t track_;
  std::size_t card_;
};

// The interfaces made so far, dropped (and unregistered) when the canvas rebuilds.
struct AccessibleCache {
  // Keyed by canvas, kind, track and card, so asking twice for the same node gives the same
  // interface. Ids are stored rather than pointers because Qt owns a registered interface.
  std::map<std::tuple<TimelineTracksCanvas*, int, std::size_t, std::size_t>, QAccessible::Id> ids;

  QAccessibleInterface* get(TimelineTracksCanvas* canvas, TimelineNodeAccessible::Kind kind, std::size_t track,
                            std::size_t card) {
    const auto key = std::make_tuple(canvas, static_cast<int>(kind), track, card);
    if (const auto found = ids.find(key); found != ids.end()) {
      // An id that no longer resolves falls through: a new node is made and its id replaces the
      // old one under the same key.
      if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found->second)) return iface;
    }
    auto* iface = new TimelineNodeAccessible(canvas, kind, track, card);
    ids[key] = QAccessible::registerAccessibleInterface(iface);
    return iface;
  }
  // Has to run before indexes change meaning and before the canvas dies. The key holds a raw
  // pointer, so a later canvas at the same address would otherwise be given the old nodes.
  void drop(TimelineTracksCanvas* canvas) {
    for (auto it = ids.begin(); it != ids.end();) {
      if (std::get<0>(it->first) == canvas) {
        QAccessible::deleteAccessibleInterface(it->second);
        it = ids.erase(it);
      } else {
        ++it;
      }
    }
  }
};
AccessibleCache& accessibleCache() {
  static AccessibleCache cache;
  return cache;
}

// The cards of a track that meet the canvas's widget rectangle.
std::vector<std::size_t> visibleCards(const TimelineTracksCanvas& canvas, std::size_t track) {
  std::vector<std::size_t> shown;
  // The widget's two opposite corners taken into canvas coordinates, so pan and scale are already
  // accounted for.
  const QRectF view(canvas.toCanvas(QPointF(0, 0)), canvas.toCanvas(QPointF(canvas.width(), canvas.height())));
  const auto& cards = canvas.tracks()[track].cards();
  const double step = canvas.cardWidth() + TimelineTrack::kCardGap;
  // Without a card there is no first card to measure from.
  if (cards.empty()) return shown;
  const double left = canvas.cardRect(track, 0).left();
  // Cards are evenly spaced, so the range is computed rather than searched. With a step of 188 and
  // a view reaching from 400 to 1000 past the first card's left edge, first is floor(2.13) = 2 and
  // last is ceil(5.32) + 1 = 7, so cards 2 to 6 are tested.
  const auto first = static_cast<std::size_t>(std::max(0.0, std::floor((view.left() - left) / step)));
  // The extra card allows for rounding, and the clamp keeps the end between 0 and the card count.
  // A view wholly left of the cards ends at 0 and gives none.
  const auto last = static_cast<std::size_t>(
      std::clamp(std::ceil((view.right() - left) / step) + 1, 0.0, static_cast<double>(cards.size())));
  for (std::size_t i = first; i < last; ++i) {
    // The range is generous and looks only sideways; this test also drops cards of a row that is
    // above or below the view.
    if (canvas.cardRect(track, i).intersects(view)) shown.push_back(i);
  }
  return shown;
}

class TimelineCanvasAccessible : public QAccessibleWidget {
 public:
  explicit TimelineCanvasAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
  // The cast relies on canvasAccessibleFactory, which makes this interface only for the canvas's
  // class name.
  TimelineTracksCanvas* canvas() const { return static_cast<TimelineTracksCanvas*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return canvas()->accessibleName();
    if (t == QAccessible::Description) return TimelineTracksCanvas::accessibleHint();
    return QAccessibleWidget::text(t);
  }
  // The header is child 0 and track n is child n + 1; child and indexOfChild must keep to the same
  // numbering.
  int childCount() const override { return 1 + static_cast<int>(canvas()->tracks().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (index == 0) return accessibleCache().get(canvas(), TimelineNodeAccessible::Kind::header, 0, 0);
    return accessibleCache().get(canvas(), TimelineNodeAccessible::Kind::track, static_cast<std::size_t>(index - 1), 0);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* node = dynamic_cast<const TimelineNodeAccessible*>(child);
    if (!node || (node->kind() != TimelineNodeAccessible::Kind::header && node->kind() != TimelineNodeAccessible::Kind::track)) {
      return -1;
    }
    return node->kind() == TimelineNodeAccessible::Kind::header ? 0 : static_cast<int>(node->track()) + 1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// Qt asks the installed factories by class name. Null for other classes lets Qt go on to its other
// factories, and the string must match the canvas's full name with its namespaces.
QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::timeline::TimelineTracksCanvas") && object && object->isWidgetType()) {
    return new TimelineCanvasAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

// Labels, cards and add buttons hang under their track; the header and the tracks hang under the
// canvas itself.
QAccessibleInterface* TimelineNodeAccessible::parent() const {
  if (!canvas_) return nullptr;
  if (kind_ == Kind::label || kind_ == Kind::card || kind_ == Kind::add) {
    return accessibleCache().get(canvas_, Kind::track, track_, 0);
  }
  return QAccessible::queryAccessibleInterface(canvas_);
}

int TimelineNodeAccessible::childCount() const {
  if (kind_ != Kind::track || !isValid()) return 0;
  // The label and the add button are there even in an empty track, hence the 2. The count changes
  // as the canvas scrolls, since only cards in view are listed.
  return 2 + static_cast<int>(visibleCards(*canvas_, track_).size());
}

// Order is label, cards in view, add button. With cards 3, 4 and 5 in view, child 2 is card 4 and
// child 4 is the add button.
QAccessibleInterface* TimelineNodeAccessible::child(int index) const {
  if (kind_ != Kind::track || !isValid()) return nullptr;
  const std::vector<std::size_t> shown = visibleCards(*canvas_, track_);
  const int cards = static_cast<int>(shown.size());
  if (index < 0 || index > cards + 1) return nullptr;
  if (index == 0) return accessibleCache().get(canvas_, Kind::label, track_, 0);
  if (index == cards + 1) return accessibleCache().get(canvas_, Kind::add, track_, 0);
  return accessibleCache().get(canvas_, Kind::card, track_, shown[static_cast<std::size_t>(index - 1)]);
}

int TimelineNodeAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* node = dynamic_cast<const TimelineNodeAccessible*>(child);
  if (!node || kind_ != Kind::track || !isValid()) return -1;
  if (node->track() != track_) return -1;
  const std::vector<std::size_t> shown = visibleCards(*canvas_, track_);
  if (node->kind() == Kind::label) return 0;
  if (node->kind() == Kind::add) return static_cast<int>(shown.size()) + 1;
  // The reverse of child: a card's position among those in view, plus one for the label. A card
  // scrolled out of view is no longer a child and gives -1.
  const auto found = std::find(shown.begin(), shown.end(), node->card());
  return found == shown.end() ? -1 : static_cast<int>(found - shown.begin()) + 1;
}

QString TimelineNodeAccessible::text(QAccessible::Text t) const {
  if (!isValid()) return {};
  switch (kind_) {
    case Kind::header:
      if (t == QAccessible::Name) return QStringLiteral("Timeline zoom level");
      if (t == QAccessible::Value) return canvas_->scaleHeaderLabel();
      return {};
    case Kind::track: {
      const TimelineTrack& track = canvas_->tracks()[track_];
      if (t == QAccessible::Name) return track.accessibleName();
      if (t == QAccessible::Value) return track.accessibleValue();
      return {};
    }
    case Kind::label:
      return t == QAccessible::Name ? canvas_->tracks()[track_].label() : QString();
    case Kind::add:
      return t == QAccessible::Name ? canvas_->tracks()[track_].addButtonTooltip() : QString();
    case Kind::card: {
      const TimelineEventCard& card = canvas_->tracks()[track_].cards()[card_];
      if (t == QAccessible::Name) return card.accessibleName();
      if (t == QAccessible::Value) return card.semanticDetails();
      if (t == QAccessible::Description) return TimelineEventCard::accessibleHint();
      return {};
    }
  }
  return {};
}

// Each rectangle is found in canvas coordinates, then mapped to the widget and on to the screen,
// so it follows pan and scale without being stored.
QRect TimelineNodeAccessible::rect() const {
  if (!isValid()) return {};
  QRectF r;
  switch (kind_) {
    case Kind::header:
      // A fixed width of 160 stands for the header here; the pill that paintHeader draws is as
      // wide as its text needs.
      r = QRectF(TimelineTracksCanvas::kInset, TimelineTracksCanvas::kInset, 160, TimelineTracksCanvas::kHeaderHeight);
      break;
    case Kind::track: r = canvas_->rowRect(track_); break;
    case Kind::card: r = canvas_->cardRect(track_, card_); break;
    // The track gives its label box relative to its own row, so it is moved to where the row
    // starts.
    case Kind::label: r = canvas_->tracks()[track_].labelBoxRect().translated(canvas_->rowRect(track_).topLeft()); break;
    case Kind::add: r = canvas_->addButtonRect(track_); break;
  }
  const QRectF inWidget(canvas_->toWidget(r.topLeft()), canvas_->toWidget(r.bottomRight()));
  return QRect(canvas_->mapToGlobal(inWidget.topLeft().toPoint()), inWidget.size().toSize());
}

}  // namespace

double cardWidthForZoom(TimelineZoomLevel level, double windowWidth) {
  // Two title lines beside the card's two buttons hold about 22 characters
  // at 180; a wide window has the room for two of 20 or more.
  const double factor = windowWidth >= 1600 ? 1.6 : 1.0;
  switch (level) {
    case TimelineZoomLevel::actOverview: return 120 * factor;
    case TimelineZoomLevel::chapterLevel: return 180 * factor;
    case TimelineZoomLevel::sceneDetail: return 260 * factor;
  }
  // Reached only by a value outside the enum, which is then treated as the chapter level.
  return 180 * factor;
}

QString zoomLevelLabel(TimelineZoomLevel level) {
  switch (level) {
    case TimelineZoomLevel::actOverview: return QStringLiteral("Act Overview");
    case TimelineZoomLevel::chapterLevel: return QStringLiteral("Chapter Level");
    case TimelineZoomLevel::sceneDetail: return QStringLiteral("Scene Detail");
  }
  return {};
}

// Takes 16% of the window, grown by a text scale between 1 and 1.35, and keeps it within 88 to
// 180. At scale 1 a window of 1000 gives 160, one of 500 gives 80 and is raised to 88, and one of
// 1200 gives 192 and is cut to 180.
double responsiveTrackLabelWidth(double windowWidth, double textScale) {
  const double factor = std::clamp(textScale, 1.0, 1.35);
  return std::clamp(windowWidth * 0.16 * factor, 88.0, 180.0);
}

// Adds up cards, label, a gap of 8 on both sides of every card, and fixed room of 16 + 48 + 32.
// Three cards of 180 with a label of 160 need 540 + 160 + 32 + 96 = 828.
double timelineContentWidth(std::size_t widestTrack, double cardWidth, double labelWidth) {
  const auto widest = static_cast<double>(widestTrack);
  return widest * cardWidth + labelWidth + (widest + 1) * 8 + 16 + 48 + 32;
}

// Short tracks are still stretched to the window less 32: a content width of 828 in a window of
// 1000 becomes 968.
double timelineCanvasWidth(double contentWidth, double windowWidth) {
  return std::max(contentWidth, windowWidth - 32);
}

// A card centre worked out from fixed measures alone, without laid out tracks. For track 1,
// position 2, label 160 and card 180, x is 160 + 24 + 2 * 188 + 90 = 650 and y is 102 + 92 = 194.
// rebuildGeometry does not use it; it takes the centres of the real cards.
QPointF nominalCardAnchor(std::size_t track, std::size_t position, double labelWidth, double cardWidth) {
  return QPointF(labelWidth + 16 + 8 + static_cast<double>(position) * (8 + cardWidth) + cardWidth / 2,
                 56 + 46 + static_cast<double>(track) * kRowPitch);
}

TimelineTracksCanvas::TimelineTracksCanvas(ThemeData theme, TimelineCanvasCallbacks callbacks, QWidget* parent)
    : QWidget(parent), theme_(std::move(theme)), callbacks_(std::move(callbacks)) {
  // The factory list belongs to the whole process, so the first canvas installs the factory for
  // all later ones.
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(&canvasAccessibleFactory); });
  // Moves arrive only while a button is held, so mouseMoveEvent has just a pan or a drag to deal
  // with.
  setMouseTracking(false);
  // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
  // exposed rectangle itself before drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  zoneAnimation_.setDuration(200);
  // Each animation step widens the hovered drop zone a little and repaints.
  connect(&zoneAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    zoneWidth_ = value.toDouble();
    update();
  });
  // A dismissed menu yields an empty string, which matches no action in openMenu. Keeping this in
  // a member lets the menu be answered without showing it.
  menuRunner_ = [](QMenu& menu, const QPoint& at) {
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toString() : QString();
  };
  horizontal_ = new QScrollBar(Qt::Horizontal, this);
  vertical_ = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
      // syncScrollBars sets the bars from offset_. Without this guard the bar's rounded and
      // range-limited value would be written back and pull offset_ away from where a pan or zoom
      // left it.
      if (syncingBars_) return;
      // A bar counts up as the content moves left or up, so its value is the negated offset. The
      // other axis keeps its position.
      QPointF moved = offset_;
      (bar == horizontal_ ? moved.rx() : moved.ry()) = -value;
      offset_ = clampedOffset(moved, scale_);
      update();
    });
  }
  horizontal_->setAccessibleName(QStringLiteral("Scroll the tracks sideways"));
  vertical_->setAccessibleName(QStringLiteral("Scroll the tracks up and down"));
}

// Brings both bars in line with scale_, offset_ and the canvas size, so it has to follow a change
// to any of them. The flag also stops it from entering itself while the bars emit their changes.
void TimelineTracksCanvas::syncScrollBars() {
  if (!horizontal_ || syncingBars_) return;
  syncingBars_ = true;
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const double contentW = canvasWidth_ * scale_;
  const double contentH = canvasHeight_ * scale_;
  // Each bar takes room from the other axis, so the horizontal one is decided twice. In a 1000 by
  // 600 widget with bars of 16, content of 990 by 700 first fits sideways, then needs the vertical
  // bar, and then has only 984 left, so both show. The second test can only add a bar, and only
  // when the vertical one is already shown, so no third pass is needed. The 0.5 keeps a rounding
  // difference from bringing up a bar.
  bool showH = contentW > width() + 0.5;
  const bool showV = contentH > height() - (showH ? extent : 0) + 0.5;
  showH = contentW > width() - (showV ? extent : 0) + 0.5;
  const int viewW = width() - (showV ? extent : 0);
  const int viewH = height() - (showH ? extent : 0);
  const auto put = [](QScrollBar* bar, bool shown, double content, int view, double offset) {
    bar->setVisible(shown);
    if (!shown) return;
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - view));
    bar->setPageStep(std::max(1, view));
    bar->setSingleStep(std::max(1, view / 10));
    // The canvas may be moved past its edges but a bar cannot, so QScrollBar limits the value to
    // its range while offset_ keeps the real position.
    bar->setValue(static_cast<int>(std::lround(-offset)));
  };
  put(horizontal_, showH, contentW, viewW, offset_.x());
  put(vertical_, showV, contentH, viewH, offset_.y());
  if (showH) horizontal_->setGeometry(0, height() - extent, viewW, extent);
  if (showV) vertical_->setGeometry(width() - extent, 0, extent, viewH);
  syncingBars_ = false;
}

TimelineTracksCanvas::~TimelineTracksCanvas() { accessibleCache().drop(this); }

QString TimelineTracksCanvas::accessibleName() const {
  return QStringLiteral("Timeline canvas with %1 tracks and %2 events").arg(tracks_.size()).arg(input_.events.size());
}

QString TimelineTracksCanvas::accessibleHint() {
  return QStringLiteral(
      "Use two-finger pinch or mouse wheel to zoom. Use event cards and Event actions to edit, connect, or delete "
      "events.");
}

void TimelineTracksCanvas::setTimeline(TimelineCanvasInput input) {
  input_ = std::move(input);
  rebuild();
}

void TimelineTracksCanvas::setTheme(const ThemeData& theme) {
  theme_ = theme;
  rebuild();
}

// None makes the canvas follow its own width again. Only measures change here, so trackData_ stays
// as grouped and an index still names the same card.
void TimelineTracksCanvas::setWindowWidth(std::optional<double> width) {
  if (width == windowWidth_) return;
  windowWidth_ = width;
  accessibleCache().drop(this);
  rebuildGeometry();
}

// Regroups the events from input_ and then lays them out. Everything that refers to a track or
// card by index is cleared first, since the same index may name another card afterwards; a drag or
// press under way therefore ends here.
void TimelineTracksCanvas::rebuild() {
  accessibleCache().drop(this);
  drag_.reset();
  pressed_.reset();
  zoomLevel_ = input_.zoomLevel;
  calendarsById_.clear();
  // emplace keeps the first entry of a repeated id, and the name maps below do the same.
  for (const calendar::CalendarSystemEntity& c : input_.calendars) calendarsById_.emplace(c.id, c);

  std::unordered_map<std::string, std::string> characterNames;
  for (const TimelineCharacterOption& c : input_.characters) characterNames.emplace(c.id, c.name);
  std::unordered_map<std::string, std::string> plotlineNames;
  for (const TimelinePlotlineOption& p : input_.plotlines) plotlineNames.emplace(p.id, p.name);
  // The returned function holds a reference to its map, so it may be called only while the local
  // maps in this function are alive.
  const auto lookUp = [](const std::unordered_map<std::string, std::string>& names) {
    return [&names](const std::string& id) -> std::optional<std::string> {
      const auto found = names.find(id);
      return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
  };
  trackData_ = groupEventsIntoTracks(lookUp(characterNames), input_.events, lookUp(plotlineNames), input_.trackMode);
  // Runs parallel to trackData_ and tracks_: one index means the same track in all three. The
  // event ids keep the track's order, because a drop reports its position within that list.
  sources_.clear();
  for (const TimelineTrackData& t : trackData_) {
    TrackSource source{t.kind, t.entityId, {}};
    for (const TimelineEventEntity& e : t.events) source.eventIds.push_back(e.id);
    sources_.push_back(std::move(source));
  }
  rebuildGeometry();
}

// Measures everything that depends on width, theme or zoom level, from the tracks that rebuild
// left in trackData_. The order matters: label and card widths first, then tracks, row tops,
// anchors, and last the offset, which is limited by the new canvas size.
void TimelineTracksCanvas::rebuildGeometry() {
  // A set window width wins over the widget's own; 1000 stands in until the widget has a size.
  const double windowWidth = windowWidth_ ? *windowWidth_ : (width() > 0 ? width() : 1000);
  // Remembered so that resizeEvent can tell a real change of width from a change of height alone.
  builtForWidth_ = windowWidth;
  labelWidth_ = responsiveTrackLabelWidth(windowWidth);
  cardWidth_ = cardWidthForZoom(zoomLevel_, windowWidth);
  const ColorScheme& scheme = theme_.colorScheme;

  std::unordered_map<std::string, Argb> plotlineColors;
  for (const TimelinePlotlineOption& p : input_.plotlines) plotlineColors.emplace(p.id, plotting::colorFromHex(p.color));
  const auto trackColors = buildTrackColorMap(schemeColors(scheme), plotlineColors, trackData_);

  // These hold drawings of the old layout and colours, so they must not survive into the new one.
  pictures_.clear();
  connectionTiles_.clear();
  tracks_.clear();
  tracks_.reserve(trackData_.size());
  // One set of fonts is shared by all tracks instead of being made again for each.
  const auto fonts = std::make_shared<const TimelineCardFonts>(theme_);
  std::size_t widest = 0;
  for (const TimelineTrackData& t : trackData_) {
    const auto found = trackColors.find(t.key);
    // A track without a colour of its own takes the scheme's primary.
    const QColor color = found != trackColors.end() ? argbColor(found->second) : scheme.primary;
    tracks_.emplace_back(QString::fromStdString(t.label), color, t.events, labelWidth_, cardWidth_, calendarsById_, theme_,
                         fonts);
    widest = std::max(widest, t.events.size());
  }
  contentWidth_ = timelineContentWidth(widest, cardWidth_, labelWidth_);
  canvasWidth_ = timelineCanvasWidth(contentWidth_, windowWidth);

  rowTops_.clear();
  // Rows follow each other without a gap, each starting where the last one ended. The tops
  // therefore rise steadily, which the binary search in rowAt depends on.
  double y = kInset + kHeaderHeight + kHeaderGap;
  for (const TimelineTrack& track : tracks_) {
    rowTops_.push_back(y);
    y += track.height();
  }
  canvasHeight_ = std::max(220.0, y + kInset);

  // Anchors are the cards' centres as laid out.
  anchors_.clear();
  EventConnectionsPainter::ConnectionList bySource;
  std::unordered_map<std::string, bool> required;
  std::unordered_map<std::string, QColor> eventColors;
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    for (std::size_t j = 0; j < tracks_[i].cards().size(); ++j) {
      // Needs the row tops computed above. An event with cards in several tracks keeps the centre
      // of the last one, as each assignment replaces the one before.
      anchors_[tracks_[i].cards()[j].event().id] = cardRect(i, j).center();
    }
  }
  for (const TimelineEventEntity& e : input_.events) {
    required[e.id] = e.isRequired;
    if (!e.connections.empty()) bySource.emplace_back(e.id, e.connections);
    if (const auto plotline = normalizeEntityId(e.plotlineId)) {
      // Events without a plotline, or with one that is not in the input, get no entry here.
      if (const auto c = plotlineColors.find(*plotline); c != plotlineColors.end()) eventColors[e.id] = argbColor(c->second);
    }
  }
  // Stays null when no event has a connection, and paintEvent then skips the curves.
  connections_.reset();
  if (!bySource.empty()) {
    connections_ = std::make_unique<EventConnectionsPainter>(anchors_, std::move(bySource), std::move(required),
                                                             std::move(eventColors), scheme.primary, scheme.surface);
  }
  // The canvas may have shrunk, so the old offset is brought back within the new limits before the
  // bars are set from it.
  offset_ = clampedOffset(offset_, scale_);
  syncScrollBars();
  update();
}

QRectF TimelineTracksCanvas::rowRect(std::size_t track) const {
  return QRectF(kInset, rowTops_[track], canvasWidth_ - 2 * kInset, tracks_[track].height());
}
QRectF TimelineTracksCanvas::cardRect(std::size_t track, std::size_t index) const {
  return tracks_[track].cardRect(index).translated(kInset, rowTops_[track]);
}
// The track reports the idle zone; the one under a drag is widened evenly on both sides to the
// animated width. An idle width of 10 with zoneWidth_ at 30 would grow by 10 on each side.
QRectF TimelineTracksCanvas::dropZoneRect(std::size_t track, std::size_t index) const {
  const bool hovered = drag_ && drag_->zone == ZoneRef{track, index};
  QRectF r = tracks_[track].dropZoneRect(index, false).translated(kInset, rowTops_[track]);
  if (hovered) r.adjust(-(zoneWidth_ - r.width()) / 2, 0, (zoneWidth_ - r.width()) / 2, 0);
  return r;
}
QRectF TimelineTracksCanvas::addButtonRect(std::size_t track) const {
  return tracks_[track].addButtonRect().translated(kInset, rowTops_[track]);
}

// Finds the first row that starts below the point and steps back one. A row owns its top edge but
// not its bottom: with tops 64 and 156 and rows of 92, 156 belongs to row 1 and 248 to none.
std::optional<std::size_t> TimelineTracksCanvas::rowAt(double canvasY) const {
  const auto after = std::upper_bound(rowTops_.begin(), rowTops_.end(), canvasY);
  if (after == rowTops_.begin()) return std::nullopt;
  const auto row = static_cast<std::size_t>(after - rowTops_.begin() - 1);
  if (canvasY >= rowTops_[row] + tracks_[row].height()) return std::nullopt;
  return row;
}

// Narrows from row to card to button, moving the point into the row's and then the card's
// coordinates. Buttons are tested before the card they lie on, otherwise they could not be
// reached. An add hit has index 0, which names no card and must not be used as one.
TimelineTracksCanvas::Hit TimelineTracksCanvas::hitAt(const QPointF& p) const {
  const auto row = rowAt(p.y());
  if (!row || p.x() < kInset || p.x() > canvasWidth_ - kInset) return {};
  const QPointF local = p - QPointF(kInset, rowTops_[*row]);
  const TimelineTrack& track = tracks_[*row];
  if (track.addButtonRect().contains(local)) return {Hit::Kind::add, *row, 0};
  const auto card = track.cardAt(local);
  if (!card) return {};
  const QPointF inCard = local - track.cardRect(*card).topLeft();
  const TimelineEventCard& c = track.cards()[*card];
  if (c.deleteButtonRect().contains(inCard)) return {Hit::Kind::remove, *row, *card};
  if (c.actionsButtonRect().contains(inCard)) return {Hit::Kind::actions, *row, *card};
  return {Hit::Kind::card, *row, *card};
}

std::optional<TimelineTracksCanvas::ZoneRef> TimelineTracksCanvas::zoneAt(const QPointF& p) const {
  const auto row = rowAt(p.y());
  if (!row) return std::nullopt;
  std::optional<std::size_t> hovered;
  // The zone already hovered in this row is passed along because it is shown wider than the idle
  // ones.
  if (drag_ && drag_->zone && drag_->zone->track == *row) hovered = drag_->zone->index;
  const auto index = tracks_[*row].dropZoneAt(p - QPointF(kInset, rowTops_[*row]), hovered);
  if (!index) return std::nullopt;
  return ZoneRef{*row, *index};
}

QPointF TimelineTracksCanvas::clampedOffset(QPointF offset, double scale) const {
  // The content may be moved until its edge is 200 past the viewport's
  // edge; content smaller than the viewport may also rest at its start.
  const auto clampAxis = [](double value, double content, double view) {
    // In a view of 1000, content of 1500 may move between -700 and 200. Content of 500 would give
    // a lower limit of 300, above the upper one, so it is held at 0 and the range is 0 to 200.
    const double lo = std::min(view - content - kBoundaryMargin, 0.0);
    return std::clamp(value, lo, kBoundaryMargin);
  };
  return QPointF(clampAxis(offset.x(), canvasWidth_ * scale, width()),
                 clampAxis(offset.y(), canvasHeight_ * scale, height()));
}

void TimelineTracksCanvas::setView(double scale, QPointF offset) {
  // The scale is settled first because the limits of the offset depend on it.
  scale_ = std::clamp(scale, kMinScale, kMaxScale);
  offset_ = clampedOffset(offset, scale_);
  syncScrollBars();
  update();
}

void TimelineTracksCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With a window width set from outside, the widget's own width does not affect the layout, and a
  // change of height alone never does; only the scroll bars need updating then.
  if (!windowWidth_ && width() != builtForWidth_) {
    accessibleCache().drop(this);
    rebuildGeometry();
  }
  syncScrollBars();
}

void TimelineTracksCanvas::paintHeader(QPainter& painter) const {
  const TextTheme& t = theme_.textTheme;
  const ColorScheme& s = theme_.colorScheme;
  const QString label = zoomLevelLabel(zoomLevel_);
  const QFont font = toFont(t.labelMedium);
  const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
  // Padding 12, icon 18, gap 6, the text and padding 12 again: text 80 wide makes a pill of 128.
  // The text below starts at 36, the sum of the first three.
  const QRectF pill(kInset, kInset, 12 + 18 + 6 + textWidth + 12, kHeaderHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(s.secondaryContainer.isValid() ? s.secondaryContainer : s.surfaceContainerHigh);
  painter.drawRoundedRect(pill, kHeaderHeight / 2, kHeaderHeight / 2);
  const QColor on = s.onSecondaryContainer.isValid() ? s.onSecondaryContainer : s.onSurface;
  painter.setPen(on);
  paintTimelineIcon(painter, QRectF(pill.left() + 12, pill.top() + 7, 18, 18), QStringLiteral("zoom_in"), false, on);
  painter.setFont(font);
  painter.drawText(QRectF(pill.left() + 36, pill.top(), textWidth + 2, pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   label);
}

// Works in canvas coordinates once the painter is moved and scaled. The order of the steps sets
// what covers what: strips, curves, cards, press feedback, and the dragged copy on top.
void TimelineTracksCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const ColorScheme& s = theme_.colorScheme;
  painter.fillRect(event->rect(), theme_.scaffoldBackgroundColor.isValid() ? theme_.scaffoldBackgroundColor : s.surface);
  // Translating before scaling gives widget = canvas * scale_ + offset_, so the offset is in
  // widget pixels and is not scaled itself.
  painter.translate(offset_);
  painter.scale(scale_, scale_);
  // bottomRight of a QRect lies one pixel inside its real edge, so the added point keeps the last
  // row and column of pixels in the exposed area.
  const QRectF exposed(toCanvas(event->rect().topLeft()), toCanvas(event->rect().bottomRight() + QPoint(1, 1)));
  paintHeader(painter);
  const double stripWidth = canvasWidth_ - 2 * kInset - labelWidth_;
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    const QRectF row = rowRect(i);
    if (row.intersects(exposed)) tracks_[i].paintBackground(painter, row.topLeft(), stripWidth);
  }
  // The curves run over the strips and behind the cards.
  if (connections_) connectionTiles_.paint(painter, *connections_, exposed);
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    const QRectF row = rowRect(i);
    if (!row.intersects(exposed)) continue;
    std::optional<std::size_t> zone;
    // The zone and the ghost are handed only to the track they belong to, and only once the drag
    // has passed its threshold.
    if (drag_ && drag_->active && drag_->zone && drag_->zone->track == i) zone = drag_->zone->index;
    std::optional<std::size_t> ghost;
    if (drag_ && drag_->active && drag_->track == i) ghost = drag_->index;
    // The exposed area is given relative to the row, the coordinates in which a track keeps its
    // cards.
    tracks_[i].paintContent(painter, row.topLeft(), exposed.translated(-row.topLeft()), zone, zoneWidth_, ghost, &pictures_);
  }
  if (pressed_ && !(drag_ && drag_->active)) {
    // Press feedback: a light layer over the card, or a circle behind the pressed button.
    QColor layer = theme_.highlightColor.isValid() ? theme_.highlightColor : s.onSurface;
    if (!theme_.highlightColor.isValid()) layer.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    painter.setRenderHint(QPainter::Antialiasing);
    const Hit& hit = *pressed_;
    // Tested first because an add button may belong to a track without cards, where reading card 0
    // would be out of range.
    if (hit.kind == Hit::Kind::add) {
      painter.drawEllipse(addButtonRect(hit.track).adjusted(4, 4, -4, -4));
    } else {
      const QRectF card = cardRect(hit.track, hit.index);
      const TimelineEventCard& c = tracks_[hit.track].cards()[hit.index];
      if (hit.kind == Hit::Kind::card) painter.drawRoundedRect(card, 8, 8);
      if (hit.kind == Hit::Kind::actions) painter.drawEllipse(c.actionsButtonRect().translated(card.topLeft()));
      if (hit.kind == Hit::Kind::remove) painter.drawEllipse(c.deleteButtonRect().translated(card.topLeft()));
    }
  }
  if (drag_ && drag_->active) {
    // The copy under the pointer, at the grab's offset.
    const TimelineEventCard& card = tracks_[drag_->track].cards()[drag_->index];
    card.paint(painter, drag_->pointer - drag_->grabOffset, 0.85, true);
  }
}

// A press on blank canvas starts a pan, while one on a button or card is remembered until release.
// Only a card's own area also arms a drag, so sliding off a button moves nothing.
void TimelineTracksCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPointF at = toCanvas(event->position());
  pressAt_ = event->position();
  const Hit hit = hitAt(at);
  if (hit.kind == Hit::Kind::none) {
    panFrom_ = event->position();
    pressed_.reset();
    return;
  }
  pressed_ = hit;
  update();
  if (hit.kind == Hit::Kind::card) {
    // Armed but not yet active: without enough movement it stays a click. The grab offset is in
    // canvas units, so the copy stays under the same spot of the pointer at any scale.
    drag_ = Drag{.track = hit.track,
                 .index = hit.index,
                 .pressWidget = event->position(),
                 .grabOffset = at - cardRect(hit.track, hit.index).topLeft(),
                 .pointer = at};
  }
}

void TimelineTracksCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (panFrom_) {
    // Measured from the last move in widget pixels, the unit of offset_, so no scaling is needed.
    // Movement beyond the limit is not saved up, and turning back moves the canvas at once.
    const QPointF delta = event->position() - *panFrom_;
    panFrom_ = event->position();
    offset_ = clampedOffset(offset_ + delta, scale_);
    syncScrollBars();
  update();
    return;
  }
  if (!drag_) return;
  if (!drag_->active) {
    // Small movements of the hand during a click do not start a drag.
    if ((event->position() - drag_->pressWidget).manhattanLength() < QApplication::startDragDistance()) return;
    drag_->active = true;
    pressed_.reset();
  }
  drag_->pointer = toCanvas(event->position());
  // Looked up while drag_ still holds the previous zone, which zoneAt needs to know which one is
  // widened.
  const std::optional<ZoneRef> zone = zoneAt(drag_->pointer);
  // The animation starts over only when the zone changes; restarting it on every move would keep
  // the zone from ever growing. Leaving all zones puts the width back to idle at once.
  if (zone != drag_->zone) {
    drag_->zone = zone;
    zoneAnimation_.stop();
    zoneWidth_ = TimelineTrack::kDropZoneIdle;
    if (zone) {
      zoneAnimation_.setStartValue(TimelineTrack::kDropZoneIdle);
      zoneAnimation_.setEndValue(TimelineTrack::kDropZoneHovered);
      zoneAnimation_.start();
    }
  }
  update();
}

// An active drag ends as a reorder, or as nothing when dropped outside a zone. Anything else
// counts as a click.
void TimelineTracksCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  panFrom_.reset();
  if (drag_ && drag_->active) {
    // The drag is copied and cleared before the callback, so a repaint or rebuild started from
    // there finds no drag in progress.
    const Drag drag = *drag_;
    drag_.reset();
    zoneAnimation_.stop();
    zoneWidth_ = TimelineTrack::kDropZoneIdle;
    update();
    if (drag.zone && callbacks_.onReorder) {
      // Copies: the callback may hand the canvas a new timeline at once.
      const TimelineEventEntity event = tracks_[drag.track].cards()[drag.index].event();
      const std::vector<std::string> scope = sources_[drag.zone->track].eventIds;
      const auto callback = callbacks_.onReorder;
      // Gives the position of the drop zone within the target track and that track's event ids in
      // order; the target may differ from the track the card came from.
      callback(event, static_cast<int>(drag.zone->index), scope);
    }
    return;
  }
  drag_.reset();
  if (!pressed_) return;
  const Hit hit = *pressed_;
  pressed_.reset();
  update();
  // Only a release on what was pressed counts.
  const Hit released = hitAt(toCanvas(event->position()));
  if (released.kind != hit.kind || released.track != hit.track || released.index != hit.index) return;
  // Handled before any card is read, since this hit names a track but no card.
  if (hit.kind == Hit::Kind::add) {
    if (!callbacks_.onAddEvent) return;
    const TrackSource& source = sources_[hit.track];
    std::optional<std::string> plotline;
    std::vector<std::string> characters;
    // The new event starts out with what its track stands for: the plotline, or the character when
    // the track has one. Other kinds of track pass nothing.
    if (source.kind == TimelineTrackKind::plotline) plotline = source.entityId;
    if (source.kind == TimelineTrackKind::character && source.entityId) characters.push_back(*source.entityId);
    callbacks_.onAddEvent(plotline, characters);
    return;
  }
  // A copy, because a callback may set a new timeline and replace the cards while it is still
  // using the event.
  const TimelineEventEntity card = tracks_[hit.track].cards()[hit.index].event();
  switch (hit.kind) {
    case Hit::Kind::remove:
      if (callbacks_.onEventDelete) callbacks_.onEventDelete(card);
      break;
    case Hit::Kind::actions: {
      const QRectF button = tracks_[hit.track].cards()[hit.index].actionsButtonRect().translated(
          cardRect(hit.track, hit.index).topLeft());
      // The menu opens at the button's lower left corner, taken from canvas to widget to screen,
      // so it sits right at any pan or scale.
      openMenu(hit.track, hit.index, mapToGlobal(toWidget(button.bottomLeft()).toPoint()));
      break;
    }
    case Hit::Kind::card:
      if (callbacks_.onEventTap) callbacks_.onEventTap(card);
      break;
    default: break;
  }
}

void TimelineTracksCanvas::contextMenuEvent(QContextMenuEvent* event) {
  const Hit hit = hitAt(toCanvas(event->pos()));
  // The whole card counts, its buttons included; add buttons and blank canvas have no menu.
  if (hit.kind == Hit::Kind::card || hit.kind == Hit::Kind::actions || hit.kind == Hit::Kind::remove) {
    openMenu(hit.track, hit.index, event->globalPos());
    event->accept();
  }
}

void TimelineTracksCanvas::openMenu(std::size_t track, std::size_t index, const QPoint& globalPos) {
  const TimelineEventCard& card = tracks_[track].cards()[index];
  // The menu runs its own event loop, in which a new timeline may arrive and replace the tracks.
  // The event is therefore copied, and card must not be touched after the menu has run.
  const TimelineEventEntity event = card.event();
  QMenu menu(this);
  const QColor iconColor = theme_.colorScheme.onSurface;
  for (const TimelineCardMenuItem& item : card.menuItems()) {
    if (item.isDivider()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QIcon(menuIcon(item.icon, item.outlinedIcon, iconColor)), item.label);
    action->setData(item.value);
  }
  const QString chosen = menuRunner_ ? menuRunner_(menu, globalPos) : QString();
  const auto call = [&event](const std::function<void(const TimelineEventEntity&)>& f) {
    if (f) f(event);
  };
  if (chosen == QLatin1String("edit")) call(callbacks_.onEventEdit);
  else if (chosen == QLatin1String("delete")) call(callbacks_.onEventDelete);
  else if (chosen == QLatin1String("link_doc")) call(event.linkedDocumentId ? callbacks_.onOpenLinkedDocument : callbacks_.onLinkDocument);
  else if (chosen == QLatin1String("color")) call(callbacks_.onChangeColor);
  else if (chosen == QLatin1String("connect")) call(callbacks_.onConnect);
}

QString TimelineTracksCanvas::toolTipAt(const QPointF& widgetPoint) const {
  const Hit hit = hitAt(toCanvas(widgetPoint));
  switch (hit.kind) {
    case Hit::Kind::add: return tracks_[hit.track].addButtonTooltip();
    case Hit::Kind::actions: return QStringLiteral("Event actions");
    case Hit::Kind::remove: return QStringLiteral("Delete event");
    default: return {};
  }
}

bool TimelineTracksCanvas::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The tip depends on what lies under the pointer, so the widget's single tooltip text would
    // not do. Returning true even without a tip keeps Qt from handling the event further.
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  return QWidget::event(event);
}

void TimelineTracksCanvas::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch reports 120, so one notch scales by 1.1, two by 1.21, and finer devices by
  // a fraction of a step. Purely sideways scrolling gives 0 and is left alone.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double next = std::clamp(scale_ * std::pow(1.1, steps), kMinScale, kMaxScale);
  // Zoom about the pointer: the canvas point under it stays put.
  const QPointF under = toCanvas(event->position());
  scale_ = next;
  // With the pointer at 300, no offset and scale 1, the point under it is 300; at 1.1 the offset
  // becomes 300 - 330 = -30, and 300 * 1.1 - 30 is 300 again. Near the edges the limits win and
  // the point may shift.
  offset_ = clampedOffset(event->position() - under * scale_, scale_);
  syncScrollBars();
  update();
  event->accept();
}

}  // namespace tellwick::timeline

/*
 * Lays out project and series cards on a scrolled canvas and turns drags into events for the sink.
 * relayout() is the hub: new input, scrolling, resizing and changes of the drag state lead there,
 * and it works out each position afresh from input_, the drag state and the scroll bar. Cards are
 * built only when their cell comes near the view and then stay in cells_ under their drag key. A
 * drag begins with a card's start callback, goes on through the mouse events the event filter
 * sees, and finishes in pointerReleased(), which sends the drop before dragEnded() clears the
 * state.
 */
#include "features/projects/presentation/unified_project_grid.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <set>

#include "features/projects/presentation/gap_placeholder.h"
#include "core/widgets/home_style.h"
#include "core/widgets/home_form_dialogs.h"
#include "features/projects/presentation/project_card.h"
#include "features/projects/presentation/series_card.h"

namespace tellwick::projects {

namespace {


}  // namespace

UnifiedProjectGrid::UnifiedProjectGrid(UnifiedProjectGridInput input, ProjectCardBuilder projectCardBuilder,
                                       ProjectsEventSink sink, std::function<void(const QString&)> openSeries,
                                       const ThemeData& theme, QWidget* parent)
    : QScrollArea(parent),
      input_(std::move(input)),
      builder_(std::move(projectCardBuilder)),
      sink_(std::move(sink)),
      openSeries_(std::move(openSeries)),
      theme_(theme) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // relayout() sizes the canvas from the row count; a resizable widget would be stretched by the
  // scroll area instead.
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  canvas_ = new QWidget;
  canvas_->setAutoFillBackground(false);
  setWidget(canvas_);
  canvas_->setAutoFillBackground(false);  // setWidget switches it on
  gap_ = new GapPlaceholder(theme_, canvas_);
  gap_->hide();
  autoScrollTimer_ = new QTimer(this);
  autoScrollTimer_->setInterval(kAutoScrollIntervalMs);
  connect(autoScrollTimer_, &QTimer::timeout, this, &UnifiedProjectGrid::autoScrollTick);
  // Scrolling changes which cells are near the view, so cards not built so far are made here as
  // they approach.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
  setFocusPolicy(Qt::NoFocus);
  // Runs last because it ends in relayout(), which needs the canvas and the gap. The member is
  // moved out into the parameter and straight back in.
  setInput(std::move(input_));
}

UnifiedProjectGrid::~UnifiedProjectGrid() = default;

void UnifiedProjectGrid::setInput(UnifiedProjectGridInput input) {
  input_ = std::move(input);
  setAccessibleName(QStringLiteral("Projects and series grid with %1 items").arg(input_.items.size()));

  // Cells whose item has gone leave; the dragged one stays until its drag ends.
  std::set<QString> keys;
  for (const HomeGridItem& item : input_.items) keys.insert(qs(dragKeyOf(item)));
  for (auto it = cells_.begin(); it != cells_.end();) {
    const bool dragged = draggedKey_ && *draggedKey_ == it->first;
    if (!keys.contains(it->first) && !dragged) {
      if (it->second) {
        it->second->hide();
        // Deferred, because new input may arrive from inside one of this card's own callbacks.
        it->second->deleteLater();
      }
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  // Built cells take the new values now; the others when they come into view.
  for (const HomeGridItem& item : input_.items) {
    // The contains() check matters: widgetFor() builds a card for a missing key, which would build
    // the whole list at once.
    if (cells_.contains(qs(dragKeyOf(item)))) widgetFor(item);
  }
  relayout();
}

// theme_ is stored as well as passed on, so that cards built later start in the new look.
void UnifiedProjectGrid::setTheme(const ThemeData& theme) {
  theme_ = theme;
  gap_->setTheme(theme);
  for (auto& [key, cell] : cells_) {
    if (cell) cell->setTheme(theme);
  }
}

// The pointers lead into input_.items and hold only until input_ is replaced; use them at once and
// don't store them.
std::vector<const HomeGridItem*> UnifiedProjectGrid::shownItems() const {
  std::vector<const HomeGridItem*> shown;
  for (const HomeGridItem& item : input_.items) {
    if (dragging_ && draggedKey_ && matchesDragKey(item, draggedKey_->toStdString())) continue;
    shown.push_back(&item);
  }
  return shown;
}

// Returns the card of an item, updating the built one or making a new one. The callbacks capture
// the key or id by value, as the item itself may be gone when they run.
HomeCardBase* UnifiedProjectGrid::widgetFor(const HomeGridItem& item) {
  const QString key = qs(dragKeyOf(item));
  QPointer<HomeCardBase>& slot = cells_[key];
  // Also true when the entry exists but its widget was destroyed, since the QPointer then reads
  // null; such a card is built again.
  const bool isNew = slot.isNull();
  if (const auto* p = std::get_if<ProjectHomeItem>(&item)) {
    auto* existing = qobject_cast<ProjectCard*>(slot.data());
    ProjectCard* card =
        builder_(existing, p->project, [this, key] { dragStarted(key); }, [this] { dragEnded(); }, canvas_);
    slot = card;
  } else {
    const auto& s = std::get<SeriesHomeItem>(item);
    const QString id = qs(s.series.id);
    SeriesCardCallbacks callbacks;
    callbacks.onOpen = [this, id] {
      if (openSeries_) openSeries_(id);
    };
    callbacks.onEdit = [this, id] {
      // Looked up when the dialog is asked for, so it opens with the present name and description,
      // and not at all if the series has gone.
      for (const series::SeriesEntity& entry : input_.series) {
        if (qs(entry.id) == id) showEditSeriesDialog(id, qs(entry.name), qs(entry.description));
      }
    };
    callbacks.onDelete = [this, id] {
      for (const series::SeriesEntity& entry : input_.series) {
        if (qs(entry.id) == id) showDeleteConfirmation(id, qs(entry.name));
      }
    };
    callbacks.onDragStarted = [this, key] { dragStarted(key); };
    callbacks.onDragEnded = [this] { dragEnded(); };
    callbacks.onAcceptDrop = [this] { seriesAcceptedDrop(); };
    callbacks.onProjectDropped = [this, id](const QString& projectId) {
      send(std::make_shared<AddProjectToSeriesEvent>(projectId.toStdString(), id.toStdString()));
    };
    if (auto* existing = qobject_cast<SeriesCard*>(slot.data())) {
      existing->setSeries(s.series, s.bookCount, input_.isManualSort, input_.projectSeriesMap);
      existing->setCallbacks(std::move(callbacks));
    } else {
      slot = new SeriesCard(s.series, s.bookCount, input_.isManualSort, input_.projectSeriesMap,
                            std::move(callbacks), theme_, canvas_);
    }
  }
  if (isNew && slot) {
    // During a drag the pressed card receives the mouse events, not the grid, so the grid has to
    // watch them through the card.
    slot->installEventFilter(this);
    // A card built in this look already shows it: a second pass over its
    // widgets cost each new card as much again.
    if (!(slot->theme() == theme_)) slot->setTheme(theme_);
  }
  return slot;
}

// Places the cards near the view, hides the others and opens the slot at dropIndex_. The dragged
// item is already missing from the shown list, so the slot adds one cell to it.
void UnifiedProjectGrid::relayout() {
  const std::vector<const HomeGridItem*> shown = shownItems();
  const double width = viewport()->width();
  metrics_ = gridMetrics(width, static_cast<int>(shown.size()));
  const bool withGap = dragging_ && dropIndex_.has_value();
  const int cellCount = static_cast<int>(shown.size()) + (withGap ? 1 : 0);
  // Resized before the scroll bar is read below, because a shorter canvas can pull its value down.
  canvas_->resize(static_cast<int>(width), static_cast<int>(std::ceil(contentHeight(metrics_, cellCount))));

  // One extra row height on both sides is kept ready. Scrolled to 1000 with rows of 200 and a view
  // of 600, cells touching 800 to 1800 count as in view.
  const double top = verticalScrollBar()->value() - metrics_.itemHeight;
  const double bottom = verticalScrollBar()->value() + viewport()->height() + metrics_.itemHeight;
  std::set<QString> placed;
  bool gapShown = false;
  QWidget* previous = nullptr;
  const int margin = HomeCardBase::kMargin;
  for (int i = 0; i < cellCount; ++i) {
    const QRectF cell(cellLeft(metrics_, i), cellTop(metrics_, i), metrics_.itemWidth, metrics_.itemHeight);
    const bool inView = cell.bottom() >= top && cell.top() <= bottom;
    if (withGap && i == *dropIndex_) {
      if (inView) {
        gap_->setGeometry(cell.toRect());
        gap_->show();
        gap_->raise();
        gapShown = true;
      }
      continue;
    }
    // Cells after the slot show the item one place earlier. With 5 items and the slot at 2, cells
    // 0 and 1 show items 0 and 1, and cells 3 to 5 show items 2 to 4.
    const int itemIndex = withGap && i > *dropIndex_ ? i - 1 : i;
    // Reached when the list shrank during a drag: with 5 items and a drop index of 7 no cell is
    // the slot, and cell 5 has no item.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(shown.size())) continue;
    const HomeGridItem& item = *shown[static_cast<std::size_t>(itemIndex)];
    const QString key = qs(dragKeyOf(item));
    if (!inView && !cells_.contains(key)) continue;
    HomeCardBase* widget = widgetFor(item);
    if (!widget) continue;
    placed.insert(key);
    if (!inView) {
      widget->hide();
      continue;
    }
    // The widget reaches beyond its cell by the margin on each side; seriesCardAt() takes the same
    // margin off again.
    widget->setGeometry(cell.toRect().adjusted(-margin, -margin, margin, margin));
    widget->show();
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
    // A card's own controls (its menu) come right after it, before the next
    // card: the window's order would put them after every card.
    for (QWidget* control : widget->findChildren<QWidget*>()) {
      if (!(control->focusPolicy() & Qt::TabFocus)) continue;
      QWidget::setTabOrder(previous, control);
      previous = control;
    }
  }
  if (!gapShown) gap_->hide();
  for (auto& [key, cell] : cells_) {
    if (!cell || placed.contains(key)) continue;
    // Hiding a widget makes Qt release its mouse grab, which would cut the drag off, so this one
    // is shrunk to nothing.
    if (draggedKey_ && *draggedKey_ == key && dragging_) {
      // The card holds the pointer: it stays, with no room of its own.
      cell->setGeometry(QRect(cell->geometry().topLeft(), QSize(0, 0)));
      continue;
    }
    cell->hide();
  }
}

void UnifiedProjectGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

// The base class result is returned, so the card still gets the event after the grid. The release
// is therefore handled here first, and a later dragEnded() from the card finds dragging_ false and
// returns.
bool UnifiedProjectGrid::eventFilter(QObject* watched, QEvent* event) {
  if (!dragging_ || !input_.isManualSort) return QScrollArea::eventFilter(watched, event);
  if (event->type() == QEvent::MouseMove) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Mapped from the global position, as the event's own position is relative to the card.
    pointerMoved(viewport()->mapFromGlobal(mouse->globalPosition()).toPoint());
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) pointerReleased(viewport()->mapFromGlobal(mouse->globalPosition()).toPoint());
  }
  return QScrollArea::eventFilter(watched, event);
}

SeriesCard* UnifiedProjectGrid::seriesCardAt(const QPoint& viewportPos) const {
  // The canvas position is negative once scrolled: at view y 50 with the canvas at -300, the
  // canvas y is 350.
  const QPoint inCanvas = viewportPos - canvas_->pos();
  const int margin = HomeCardBase::kMargin;
  for (const auto& [key, cell] : cells_) {
    auto* card = qobject_cast<SeriesCard*>(cell.data());
    // A dragged series card is still visible but has zero size; the width test keeps it from
    // becoming its own target.
    if (!card || !card->isVisible() || card->width() == 0) continue;
    if (card->geometry().adjusted(margin, margin, -margin, -margin).contains(inCanvas)) return card;
  }
  return nullptr;
}

void UnifiedProjectGrid::setHoveredSeries(SeriesCard* card) {
  if (hoveredSeries_ == card) return;
  if (hoveredSeries_) hoveredSeries_->setDropHovered(false);
  hoveredSeries_ = card;
  if (card) card->setDropHovered(true);
}

// No slot opens yet: dropIndex_ stays empty until the first pointer move, and until then the other
// items simply close up.
void UnifiedProjectGrid::dragStarted(const QString& key) {
  dragging_ = true;
  draggedKey_ = key;
  dropIndex_.reset();
  seriesAcceptedDrop_ = false;
  relayout();
}

// May be called twice for one drag, by the release and by the card; the second call does nothing
// beyond stopping the timer. The drag state is cleared before relayout(), so the card gets a
// normal cell again.
void UnifiedProjectGrid::dragEnded() {
  stopAutoScroll();
  if (!dragging_) return;
  dragging_ = false;
  dropIndex_.reset();
  const std::optional<QString> ended = std::exchange(draggedKey_, std::nullopt);
  seriesAcceptedDrop_ = false;
  setHoveredSeries(nullptr);
  // A dragged item that left the list meanwhile goes now.
  if (ended) {
    const bool present = std::any_of(input_.items.begin(), input_.items.end(), [&](const HomeGridItem& item) {
      return qs(dragKeyOf(item)) == *ended;
    });
    if (!present) {
      if (auto it = cells_.find(*ended); it != cells_.end()) {
        if (it->second) {
          it->second->hide();
          it->second->deleteLater();
        }
        cells_.erase(it);
      }
    }
  }
  relayout();
}

void UnifiedProjectGrid::pointerMoved(const QPoint& pos) {
  if (!dragging_ || !draggedKey_) return;
  SeriesCard* over = seriesCardAt(pos);
  // A series that refuses the dragged item is treated like an ordinary cell, so the slot can move
  // there.
  if (over && !over->acceptsDrag(*draggedKey_)) over = nullptr;
  setHoveredSeries(over);
  if (!over) {
    const int index = indexFromPointer(metrics_, pos.x(), pos.y(), verticalScrollBar()->value());
    // Laid out again only when the slot changes cell, not on each mouse move.
    if (!dropIndex_ || *dropIndex_ != index) {
      dropIndex_ = index;
      relayout();
    }
  }
  const double height = viewport()->height();
  if (pos.y() < kAutoScrollZone || pos.y() > height - kAutoScrollZone) {
    startAutoScroll(pos.y(), height);
  } else {
    stopAutoScroll();
  }
}

// A series card gets the first chance at the drop. If its accept callback sets
// seriesAcceptedDrop_, the reorder is skipped, so one release cannot do both.
void UnifiedProjectGrid::pointerReleased(const QPoint& pos) {
  if (!dragging_) return;
  if (draggedKey_) {
    SeriesCard* target = seriesCardAt(pos);
    // Falls back to the highlighted card when none lies under the release point.
    if (!target) target = hoveredSeries_;
    if (target && target->acceptsDrag(*draggedKey_)) target->takeDrop(*draggedKey_);
  }
  if (!seriesAcceptedDrop_ && dropIndex_ && draggedKey_) handleDrop(*draggedKey_, *dropIndex_);
  dragEnded();
}

// The index counts cells with the dragged item taken out. planDrop() answers with one of several
// event types, or monostate when there is nothing to send; the visitor keeps the concrete type for
// the sink.
void UnifiedProjectGrid::handleDrop(const QString& key, int index) {
  const DropResult result = planDrop(input_.items, input_.series, input_.looseProjects, key.toStdString(), index);
  std::visit(
      [this](const auto& event) {
        using T = std::decay_t<decltype(event)>;
        if constexpr (!std::is_same_v<T, std::monostate>) send(std::make_shared<T>(event));
      },
      result);
}

void UnifiedProjectGrid::send(std::shared_ptr<const ProjectsEvent> event) {
  if (sink_) sink_(std::move(event));
}

void UnifiedProjectGrid::startAutoScroll(double y, double height) {
  autoScrollPointerY_ = y;
  autoScrollViewportHeight_ = height;
  // Only the stored pointer position is refreshed while the timer runs: restarting it on each move
  // would keep putting the next tick off.
  if (!autoScrollTimer_->isActive()) autoScrollTimer_->start();
}

void UnifiedProjectGrid::stopAutoScroll() { autoScrollTimer_->stop(); }

// Scrolls on while the pointer rests in the edge zone, using the last stored position. Setting the
// bar's value triggers relayout() through the connection made in the constructor. Without a target
// the timer stops, and the next pointer move in the zone starts it again.
void UnifiedProjectGrid::autoScrollTick() {
  if (!isVisible()) {
    stopAutoScroll();
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  const std::optional<double> target = autoScrollTarget(autoScrollPointerY_, autoScrollViewportHeight_, bar->value(),
                                                        bar->minimum(), bar->maximum());
  if (!target) {
    stopAutoScroll();
    return;
  }
  bar->setValue(static_cast<int>(std::lround(*target)));
}

// Null for a project whose card has not been built so far. Projects are keyed by their bare id and
// series by a prefixed one, so equal ids don't collide in cells_.
ProjectCard* UnifiedProjectGrid::projectCard(const QString& projectId) const {
  const auto it = cells_.find(projectId);
  return it == cells_.end() ? nullptr : qobject_cast<ProjectCard*>(it->second.data());
}

SeriesCard* UnifiedProjectGrid::seriesCard(const QString& seriesId) const {
  const auto it = cells_.find(QLatin1String(kSeriesDragPrefix) + seriesId);
  return it == cells_.end() ? nullptr : qobject_cast<SeriesCard*>(it->second.data());
}

GapPlaceholder* UnifiedProjectGrid::gapPlaceholder() const { return gap_->isVisible() ? gap_ : nullptr; }

void UnifiedProjectGrid::showEditSeriesDialog(const QString& seriesId, const QString& name,
                                              const QString& description) {
  // The dialog's callback may outlive the grid, hence the guarded pointer. The call below is fully
  // qualified because this method's name hides the free function.
  QPointer<UnifiedProjectGrid> self(this);
  ::tellwick::projects::showEditSeriesDialog(this, theme_, name, description, [self, seriesId](const QString& newName, const QString& text) {
    if (self) {
      self->send(std::make_shared<EditSeriesDetailsEvent>(seriesId.toStdString(), newName.toStdString(),
                                                          text.toStdString()));
    }
  });
}

void UnifiedProjectGrid::showDeleteConfirmation(const QString& seriesId, const QString& name) {
  QPointer<UnifiedProjectGrid> self(this);
  showDeleteSeriesDialog(this, theme_, name, [self, seriesId] {
    if (self) self->send(std::make_shared<DeleteSeriesFromHomeEvent>(seriesId.toStdString()));
  });
}

}  // namespace tellwick::projects

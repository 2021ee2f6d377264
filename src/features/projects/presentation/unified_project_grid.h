#pragma once

// The grid in the middle of the projects home: series cards and the tiles
// of loose projects in one sequence ordered by sort order, in 1 to 4
// columns by width. While the sort mode is manual the user rearranges it by
// dragging: a "Drop here" slot shows where the item lands, the grid scrolls
// by itself near its top and bottom edges, and the release becomes a new
// sort order sent to the projects state holder. A project tile dropped on a
// series card becomes a book of that series instead.
//
// A project tile dragged over a series card that takes it keeps the slot
// where it was, so the card stays under the pointer and can be dropped on.

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/projects/bloc/projects_event.h"
#include "features/projects/bloc/projects_state.h"
#include "features/projects/presentation/home_grid_item.h"

class QTimer;

namespace tellwick::projects {

class GapPlaceholder;
class HomeCardBase;
class ProjectCard;
class SeriesCard;

using ProjectsEventSink = std::function<void(std::shared_ptr<const ProjectsEvent>)>;

// Builds (existing null) or updates (existing given) the tile of a project,
// wiring the grid's drag callbacks into it.
using ProjectCardBuilder = std::function<ProjectCard*(ProjectCard* existing, const ProjectEntity& project,
                                                      std::function<void()> onDragStarted,
                                                      std::function<void()> onDragEnded, QWidget* parent)>;

struct UnifiedProjectGridInput {
  std::vector<HomeGridItem> items;
  ProjectSeriesMap projectSeriesMap;
  std::vector<series::SeriesEntity> series;
  // Every loose project in manual order, for renumbering.
  std::vector<ProjectEntity> looseProjects;
  bool isManualSort = true;
};

class UnifiedProjectGrid : public QScrollArea {
  Q_OBJECT

 public:
  UnifiedProjectGrid(UnifiedProjectGridInput input, ProjectCardBuilder projectCardBuilder, ProjectsEventSink sink,
                     std::function<void(const QString& seriesId)> openSeries, const ThemeData& theme,
                     QWidget* parent = nullptr);
  ~UnifiedProjectGrid() override;

  // A new list from the home screen; a running drag survives it.
  void setInput(UnifiedProjectGridInput input);
  void setTheme(const ThemeData& theme);
  const std::vector<HomeGridItem>& items() const { return input_.items; }

  // The drag state and the last layout, as the grid sees them.
  bool isDragging() const { return dragging_; }
  std::optional<QString> draggedKey() const { return draggedKey_; }
  std::optional<int> dropIndex() const { return dropIndex_; }
  const GridMetrics& metrics() const { return metrics_; }
  int columnCount() const { return metrics_.columns; }

  // The drag as the cards and the pointer drive it; tests call these when no
  // real pointer can be moved.
  void dragStarted(const QString& key);
  void dragEnded();
  // The pointer at `pos` in the grid's view.
  void pointerMoved(const QPoint& pos);
  void pointerReleased(const QPoint& pos);
  void seriesAcceptedDrop() { seriesAcceptedDrop_ = true; }
  // Turns a release at `index` into its event.
  void handleDrop(const QString& key, int index);

  // The shown widget of an item, when built; the slot while a drag shows it.
  ProjectCard* projectCard(const QString& projectId) const;
  SeriesCard* seriesCard(const QString& seriesId) const;
  GapPlaceholder* gapPlaceholder() const;

  void showEditSeriesDialog(const QString& seriesId, const QString& name, const QString& description);
  void showDeleteConfirmation(const QString& seriesId, const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // What the cells show now: the items, without the dragged one while a drag runs.
  std::vector<const HomeGridItem*> shownItems() const;
  void relayout();
  HomeCardBase* widgetFor(const HomeGridItem& item);
  SeriesCard* seriesCardAt(const QPoint& viewportPos) const;
  void setHoveredSeries(SeriesCard* card);
  void startAutoScroll(double y, double height);
  void stopAutoScroll();
  void autoScrollTick();
  void send(std::shared_ptr<const ProjectsEvent> event);

  UnifiedProjectGridInput input_;
  ProjectCardBuilder builder_;
  ProjectsEventSink sink_;
  std::function<void(const QString&)> openSeries_;
  ThemeData theme_;

  QWidget* canvas_ = nullptr;
  GapPlaceholder* gap_ = nullptr;
  // Built cells by drag key; kept while their item exists.
  std::map<QString, QPointer<HomeCardBase>> cells_;
  QPointer<SeriesCard> hoveredSeries_;

  QTimer* autoScrollTimer_ = nullptr;
  bool dragging_ = false;
  std::optional<QString> draggedKey_;
  std::optional<int> dropIndex_;
  bool seriesAcceptedDrop_ = false;
  GridMetrics metrics_;
  double autoScrollPointerY_ = 0;
  double autoScrollViewportHeight_ = 0;
};

}  // namespace tellwick::projects

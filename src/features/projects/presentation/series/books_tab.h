#pragma once

// The books of a series in reading order: one card per book in a grid of 1
// to 4 columns, "Create New" and "Add Existing", and the book actions
// (open, edit, archive or restore, move earlier or later, remove from the
// series, delete). A book is dragged onto another book's place to take it,
// or onto the strip above the grid to leave the series. Books whose project
// is in Recently Deleted are hidden; an archived one shows and opens.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/projects/domain/project_entity.h"
#include "features/series/domain/entities/series_book_entity.h"
#include "features/projects/presentation/series/series_detail_services.h"
#include "platform/stream/stream.h"

class QLabel;
class QScrollArea;

namespace tellwick::projects {
class HomeCardBase;
}

namespace tellwick::series {

class BooksTab : public QWidget {
  Q_OBJECT

 public:
  BooksTab(QString seriesId, QString seriesName, std::vector<SeriesBookEntity> books,
           std::shared_ptr<SeriesBloc> bloc, const SeriesDetailServices& services, const ThemeData& theme,
           QWidget* parent = nullptr);
  ~BooksTab() override;

  // A new list from the state holder; the project records are read again.
  void setBooks(QString seriesName, std::vector<SeriesBookEntity> books);

  // The shown books in order, and their display titles.
  const std::vector<SeriesBookEntity>& visibleBooks() const { return visible_; }
  QStringList shownTitles() const;
  QString headerText() const;
  bool hasRemoveZone() const;
  QWidget* removeZone() const;
  // The card of a shown book (a project card, or a plain card when the
  // project record is missing).
  projects::HomeCardBase* cardFor(const QString& projectId) const;
  int columnCount() const { return columns_; }

  // What a drop does; the pointer handling calls these, and so can tests.
  void dropOnBook(const QString& projectId, int targetIndex);
  void dropOnRemoveZone(const QString& projectId);
  void moveBook(int from, int to);

  void showAddExistingDialog();
  void showCreateBookDialog();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Slot;
  class RemoveDropZone;

  void loadProjects();
  void rebuild();
  void relayout();
  QString titleFor(const std::string& projectId) const;
  projects::HomeCardBase* makeCard(const SeriesBookEntity& book, int index, QWidget* parent);
  void dragStarted(const QString& projectId);
  void dragEnded();
  void pointerMoved(const QPoint& globalPos);
  void pointerReleased(const QPoint& globalPos);
  int slotAt(const QPoint& globalPos) const;
  bool overRemoveZone(const QPoint& globalPos) const;

  QString seriesId_;
  QString seriesName_;
  std::vector<SeriesBookEntity> books_;
  std::vector<SeriesBookEntity> visible_;
  std::shared_ptr<SeriesBloc> bloc_;
  SeriesDetailServices services_;
  ThemeData theme_;
  std::map<std::string, projects::ProjectEntity> projects_;
  bool projectsLoaded_ = false;
  Subscription projectsWatch_;

  QLabel* count_ = nullptr;
  RemoveDropZone* removeZone_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* canvas_ = nullptr;
  QWidget* empty_ = nullptr;
  std::vector<Slot*> slots_;
  int columns_ = 1;

  std::optional<QString> dragged_;
  int hoveredSlot_ = -1;
  bool rebuildPending_ = false;
};

}  // namespace tellwick::series

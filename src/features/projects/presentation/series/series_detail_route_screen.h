#pragma once

// The series detail screen at "/app/series/:seriesId": the series' books,
// its bible of shared characters, its continuity facts and the merged
// timeline of its books, in four tabs under an app bar with a back and a
// help button. The route screen makes the page's two state holders; the
// page shows the series state holder's states (a missing series shows
// "Series not found").

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/series/bloc/series_state.h"
#include "features/series/domain/entities/series_timeline_entry.h"
#include "features/projects/presentation/series/series_detail_services.h"
#include "platform/stream/stream.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace tellwick::series {

class BooksTab;
class ContinuityTracker;
class SeriesBibleTab;
class SeriesTimelineView;

class SeriesDetailPage : public QWidget {
  Q_OBJECT

 public:
  enum class Tab { books = 0, bible = 1, continuity = 2, timeline = 3 };
  enum class Body { nothing, loading, message, tabs };

  SeriesDetailPage(QString seriesId, std::shared_ptr<SeriesBloc> seriesBloc,
                   std::function<std::shared_ptr<ContinuityBloc>()> continuityBloc, SeriesDetailServices services,
                   QWidget* parent = nullptr);
  ~SeriesDetailPage() override;

  Body body() const { return body_; }
  QString titleText() const;
  QString messageText() const;
  QAbstractButton* backButton() const { return back_; }
  QAbstractButton* helpButton() const { return help_; }
  QTabBar* tabBar() const { return tabs_; }
  // The add-fact button, shown on the continuity tab only.
  QPushButton* addFactButton() const { return fab_; }
  void selectTab(Tab tab);

  BooksTab* booksTab() const { return books_; }
  SeriesBibleTab* bibleTab() const { return bible_; }
  ContinuityTracker* continuityTracker() const { return tracker_; }
  SeriesTimelineView* timelineView() const { return timelineView_; }
  bool isTimelineLoaded() const { return timelineLoaded_ && !isLoadingTimeline_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void onState(const SeriesState& state);
  void showTabs(const SeriesDetailLoaded& loaded);
  void showMessage(const QString& text, bool spinner);
  void loadSeriesTimeline(std::vector<SeriesBookEntity> books);
  void showTimeline();
  void updateTabLabels();
  void placeFab();

  QString seriesId_;
  std::shared_ptr<SeriesBloc> bloc_;
  std::function<std::shared_ptr<ContinuityBloc>()> continuityBloc_;
  SeriesDetailServices services_;
  ThemeData theme_;
  Subscription subscription_;
  Body body_ = Body::nothing;

  QLabel* title_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QAbstractButton* help_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* messagePage_ = nullptr;
  QStackedWidget* tabPages_ = nullptr;
  QWidget* timelineHost_ = nullptr;
  QPushButton* fab_ = nullptr;
  QString messageText_;

  BooksTab* books_ = nullptr;
  SeriesBibleTab* bible_ = nullptr;
  ContinuityTracker* tracker_ = nullptr;
  SeriesTimelineView* timelineView_ = nullptr;

  std::vector<SeriesTimelineEntry> timelineEntries_;
  bool isLoadingTimeline_ = false;
  bool timelineLoaded_ = false;
};

class SeriesDetailRouteScreen : public QWidget {
  Q_OBJECT

 public:
  SeriesDetailRouteScreen(QString seriesId, SeriesDetailServices services, QWidget* parent = nullptr);
  ~SeriesDetailRouteScreen() override;

  SeriesDetailPage* page() const { return page_; }

 private:
  std::shared_ptr<SeriesBloc> seriesBloc_;
  std::shared_ptr<ContinuityBloc> continuityBloc_;
  SeriesDetailPage* page_ = nullptr;
};

}  // namespace tellwick::series

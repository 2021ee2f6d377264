#pragma once

// The Timeline destination of a project: the app bar with its view, zoom and
// grouping controls and source indicators, the body that follows the
// timeline's state (error, loading, empty, the Tracks view), and every event
// action: add and edit through the event editor, inline creation of
// characters, locations and plotlines, delete, link and open a document, and
// connection mode. Beside its TimelineBloc it keeps the sources events point
// to (plotlines, characters, locations, documents, calendars), reloaded once
// 150 ms after the last change of a burst.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/operations/entity_names.h"
#include "core/theme/theme_data.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/plotting/domain/entities/plotline_entity.h"
#include "features/timeline/bloc/timeline_bloc.h"
#include "features/timeline/domain/usecases/timeline_utils.h"
#include "features/timeline/presentation/widgets/event_edit_models.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"
#include "platform/time/timer_source.h"

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace tellwick {
class AppSnackBar;
class LoadingSpinner;
}
namespace tellwick::database {
class AppDatabase;
class ProjectDocumentList;
}
namespace tellwick::calendar {
class CalendarRepository;
}
namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::locations {
class LocationRepository;
}
namespace tellwick::plotting {
class PlotlineRepository;
}

namespace tellwick::timeline {

class TimelineTracksCanvas;
class TimelineFilterPanel;
class TimelineListView;
class TimelineSpreadsheetView;
struct EventEditArgs;

// One binder document an event may link to.
struct TimelineDocumentOption {
  std::string id;
  std::string title;
  std::string typeLabel;
  std::int64_t sortOrder = 0;

  friend bool operator==(const TimelineDocumentOption&, const TimelineDocumentOption&) = default;
};

// "Chapter", "Scene", … for a stored type text (an unknown one reads as a chapter).
std::string timelineDocumentTypeLabel(const std::string& storedType);

struct TimelineScreenServices {
  std::function<std::shared_ptr<TimelineBloc>()> makeBloc;
  database::AppDatabase* database = nullptr;
  std::shared_ptr<calendar::CalendarRepository> calendars;
  std::shared_ptr<plotting::PlotlineRepository> plotlines;
  std::shared_ptr<characters::CharacterRepository> characters;
  std::shared_ptr<locations::LocationRepository> locations;
  // The stored text of the project's type; none when the project is not found.
  std::function<Result<std::optional<std::string>, std::string>(const std::string& projectId)> readProjectType;
  // Whose a calendar made in the editor is.
  std::function<std::string()> userId;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  std::function<void(QWidget* context)> showKeyboardShortcuts;
  // Pushes the editor on a document above the timeline.
  std::function<void(const std::string& projectId, const std::string& documentId)> openDocument;
  std::shared_ptr<TimerSource> timers;  // unset: Qt's
  std::function<ThemeData()> theme;     // unset: the look on screen
  // Opens the event editor; unset, showEventEditDialog (tests answer here).
  std::function<void(QWidget* context, EventEditArgs args, std::function<void(std::optional<EventEditResult>)> done)>
      editEvent;
};

class TimelineScreen : public QWidget {
  Q_OBJECT

 public:
  TimelineScreen(QString projectId, TimelineScreenServices services, QWidget* parent = nullptr);
  ~TimelineScreen() override;

  const QString& projectId() const { return projectId_; }
  TimelineBloc& bloc() const { return *bloc_; }

  // Sources, as the views name and colour events with them.
  const std::vector<plotting::PlotlineEntity>& plotlines() const { return plotlines_; }
  // The cast and the places by id and name: all the views and the editor show of them.
  const std::vector<database::EntityName>& characters() const { return characters_; }
  const std::vector<database::EntityName>& locations() const { return locations_; }
  const std::vector<TimelineDocumentOption>& documents() const { return documents_; }
  const std::vector<calendar::CalendarSystemEntity>& calendars() const { return calendars_; }
  const std::optional<calendar::CalendarSystemEntity>& defaultCalendar() const { return defaultCalendar_; }
  const std::optional<std::string>& projectType() const { return projectType_; }
  bool isLoadingSources() const { return loadingSources_; }
  const std::optional<QString>& sourceDataError() const { return sourceError_; }
  int sourceLoads() const { return sourceLoads_; }
  const std::optional<std::string>& connectingFromEventId() const { return connectingFrom_; }
  TimelineViewMode viewMode() const { return viewMode_; }
  void setViewMode(TimelineViewMode mode);
  // What the List and Spreadsheet views are narrowed by; Tracks shows every event.
  const TimelineFilterCriteria& filters() const { return filters_; }
  void setFilters(TimelineFilterCriteria filters);

  void loadSourceData();
  void loadCalendars();
  void retryTimelineLoad();
  void showSourceDataWarning();

  // The event actions.
  void showAddEventDialog(std::optional<std::string> defaultPlotlineId = std::nullopt,
                          std::vector<std::string> defaultCharacterIds = {});
  void showEditEventDialog(const TimelineEventEntity& event);
  std::optional<EventLinkOption> createLocationInline(const std::string& name);
  std::optional<EventLinkOption> createCharacterInline(const std::string& name);
  std::optional<EventLinkOption> createPlotlineInline(const std::string& name);
  void confirmDeleteEvent(const TimelineEventEntity& event);
  void showLinkDocumentDialog(const TimelineEventEntity& event);
  void openLinkedDocument(const TimelineEventEntity& event);
  void startConnection(const TimelineEventEntity& event);
  void handleEventTap(const TimelineEventEntity& event);
  void cancelConnection();
  // The document options an event can link to, first of an id winning.
  std::vector<EventLinkOption> documentOptionsForEvent() const;
  // Whether the event's link names one of the document options.
  bool hasOpenableLink(const TimelineEventEntity& event) const;

  // App bar and body parts, for tests.
  QWidget* appBar() const { return appBar_; }
  QWidget* connectionChip() const { return chip_; }
  QToolButton* viewModeButton() const { return viewModeButton_; }
  QToolButton* zoomButton() const { return zoomButton_; }
  QAbstractButton* groupingButton() const { return groupButton_; }
  QWidget* sourceSpinner() const { return spinner_; }
  QAbstractButton* warningButton() const { return warningButton_; }
  QAbstractButton* shortcutsButton() const { return shortcutsButton_; }
  QAbstractButton* helpButton() const { return helpButton_; }
  QAbstractButton* addEventButton() const { return fab_; }
  QWidget* errorView() const { return errorView_; }
  QWidget* emptyView() const { return emptyView_; }
  QWidget* loadingView() const { return loadingView_; }
  TimelineTracksCanvas* canvas() const { return canvas_; }
  QWidget* filteredView() const { return filteredPage_; }
  TimelineFilterPanel* filterPanel() const { return filterPanel_; }
  TimelineListView* listView() const { return listView_; }
  TimelineSpreadsheetView* spreadsheetView() const { return sheetView_; }
  QStackedWidget* body() const { return body_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void subscribeToSourceDataChanges();
  void debouncedReload();
  void render();
  void renderAppBar();
  void renderBody();
  QWidget* buildAppBar();
  QWidget* buildErrorView();
  QWidget* buildEmptyView();
  QWidget* buildFilteredView();
  void renderFilteredView(const TimelineLoaded& data);
  void placeFab();
  EventEditArgs editorArgs() const;
  void openEditor(EventEditArgs args, std::function<void(const EventEditResult&)> onResult);
  void completeConnection(const TimelineEventEntity& target);
  void showInlineCreateError(const char* kind, const std::string& error);
  const TimelineLoaded* loaded() const;
  ThemeData theme() const;
  // A switched look on screen reaches the screen's parts.
  void refreshTheme();

  QString projectId_;
  TimelineScreenServices services_;
  std::shared_ptr<TimelineBloc> bloc_;
  std::shared_ptr<TimerSource> timers_;
  std::optional<std::string> connectingFrom_;
  TimelineViewMode viewMode_ = TimelineViewMode::tracks;
  TimelineFilterCriteria filters_;
  std::vector<plotting::PlotlineEntity> plotlines_;
  std::vector<database::EntityName> characters_;
  std::vector<database::EntityName> locations_;
  std::vector<TimelineDocumentOption> documents_;
  bool loadingSources_ = false;
  std::optional<QString> sourceError_;
  std::optional<std::string> projectType_;
  std::vector<calendar::CalendarSystemEntity> calendars_;
  std::optional<calendar::CalendarSystemEntity> defaultCalendar_;
  int sourceLoads_ = 0;
  bool tutorialAsked_ = false;
  ThemeData shownTheme_;
  bool themeRefreshPending_ = false;

  std::unique_ptr<database::ProjectDocumentList> documentList_;
  Subscription blocSubscription_;
  Subscription plotlineSubscription_;
  Subscription characterSubscription_;
  Subscription locationSubscription_;
  Subscription documentSubscription_;
  std::unique_ptr<Timer> sourceReloadTimer_;

  QWidget* appBar_ = nullptr;
  QWidget* chip_ = nullptr;
  QToolButton* viewModeButton_ = nullptr;
  QToolButton* zoomButton_ = nullptr;
  QAbstractButton* groupButton_ = nullptr;
  QWidget* spinner_ = nullptr;
  QAbstractButton* warningButton_ = nullptr;
  QAbstractButton* shortcutsButton_ = nullptr;
  QAbstractButton* helpButton_ = nullptr;
  QAbstractButton* fab_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* errorView_ = nullptr;
  QLabel* errorMessage_ = nullptr;
  QWidget* loadingView_ = nullptr;
  LoadingSpinner* loadingSpinner_ = nullptr;
  QWidget* emptyView_ = nullptr;
  TimelineTracksCanvas* canvas_ = nullptr;
  QWidget* filteredPage_ = nullptr;
  TimelineFilterPanel* filterPanel_ = nullptr;
  QStackedWidget* filteredViews_ = nullptr;
  TimelineListView* listView_ = nullptr;
  TimelineSpreadsheetView* sheetView_ = nullptr;
  QPointer<AppSnackBar> connectionBar_;
};

}  // namespace tellwick::timeline

/*
 * Registers the calendar and timeline pages with the route table, each through a list of needed
 * services and a builder that runs when the route is opened. A builder first checks for the
 * services it can't do without and falls back to a placeholder page. Otherwise it takes the
 * project id from the route, fills a services struct with repositories and callbacks, and moves
 * that struct into the new screen. The screens thus reach storage, sign-in state and navigation
 * through what is handed to them here. Parts that depend on the app scope or on optional
 * registrations are filled in only when those are present.
 */
#include "app/routes/route_builders.h"

#include "core/database/app_database.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/calendar/bloc/calendar_bloc.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/calendar/presentation/screens/calendar_view_screen.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/documents/domain/project_type.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plotline_repository.h"
#include "features/plotting/utils/color_utils.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/timeline/presentation/screens/timeline_screen.h"
#include "features/timeline/presentation/widgets/event_edit_dialog.h"

namespace tellwick::app {

void addCalendarRoutes(RouteTable& table) {
  table.needs({routes::calendar},
              {service<calendar::CalendarBloc>(), service<timeline::TimelineRepository>(),
               service<plotting::PlotlineRepository>()});
  table.add(routes::calendar, [](const router::RouterState& state) -> QWidget* {
    // This check comes before the lookup further down, so a missing bloc gives a placeholder
    // instead of a failed request to the service locator.
    if (!registered<calendar::CalendarBloc>()) return new PlaceholderPage(QStringLiteral("Calendar"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    calendar::CalendarViewServices services;
    // The route's own state holder, loading at once; the page closes it when the route goes.
    services.bloc = getIt.get<calendar::CalendarBloc>();
    services.bloc->add(calendar::LoadCalendars(projectId.toStdString()));
    // Event marks need both repositories, one for the events and one for their colours. With
    // either missing, the callback is left unset and the calendar page is still built.
    if (registered<timeline::TimelineRepository>() && registered<plotting::PlotlineRepository>()) {
      auto events = getIt.get<timeline::TimelineRepository>();
      auto plotlines = getIt.get<plotting::PlotlineRepository>();
      services.watchEventMarks = [events, plotlines](const std::string& id,
                                                     std::function<void(std::vector<calendar::CalendarEventMark>)> deliver) {
        // The listener can run long after this call has returned, so it holds its own copies of
        // the id, the callback and the plotline handle. The result of listen goes back to the
        // caller, which thereby controls the subscription.
        return events->watchEvents(id).listen([plotlines, id, deliver](const std::vector<timeline::TimelineEventEntity>& list) {
          std::unordered_map<std::string, QColor> colors;
          // Plotlines are read again for each delivered event list, so a colour change shows up
          // with the next event delivery. If the read fails, the map stays empty and the marks are
          // still delivered.
          if (auto read = plotlines->getPlotlinesForProject(id)) {
            for (const plotting::PlotlineEntity& p : read.value()) {
              // emplace keeps the first entry if an id occurs twice.
              colors.emplace(p.id, QColor::fromRgba(plotting::colorFromHex(p.color)));
            }
          }
          deliver(calendar::calendarEventMarks(list, colors));
        });
      };
    }
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto authBloc = scope->handOn<auth::AuthBloc>()) {
        // Read once per save, without listening.
        services.signedInUserId = [authBloc]() -> std::optional<std::string> {
          // The state is examined on each call, so a sign-in or sign-out after the page was built
          // is noticed. Any state other than authenticated yields no id.
          if (const auto* signedIn = std::get_if<auth::AuthAuthenticated>(&authBloc->state())) {
            return signedIn->user.id.toStdString();
          }
          return std::nullopt;
        };
      }
    }
    services.showHelp = [](QWidget* context) {
      (void)tutorials::showTutorial(context, tutorials::TutorialId::calendarSystems);
    };
    return new calendar::CalendarViewScreen(projectId, std::move(services));
  });
}

void addTimelineRoutes(RouteTable& table) {
  table.needs({routes::timeline},
              {service<timeline::TimelineBloc>(), service<database::AppDatabase>(),
               service<calendar::CalendarRepository>(), service<plotting::PlotlineRepository>(),
               service<characters::CharacterRepository>(), service<locations::LocationRepository>(),
               service<projects::ProjectRepository>()});
  table.add(routes::timeline, [](const router::RouterState& state) -> QWidget* {
    if (!registered<timeline::TimelineBloc>() || !registered<database::AppDatabase>()) {
      return new PlaceholderPage(QStringLiteral("Timeline"));
    }
    const QString projectId = state.param(QStringLiteral("projectId"));
    timeline::TimelineScreenServices services;
    // Unlike the calendar route, this passes a factory, so no bloc is requested until the screen
    // calls it.
    services.makeBloc = [] { return getIt.get<timeline::TimelineBloc>(); };
    // The screen receives a plain pointer and no share in ownership, so the database must outlive
    // its use there.
    services.database = getIt.get<database::AppDatabase>().get();
    services.calendars = getIt.get<calendar::CalendarRepository>();
    services.plotlines = getIt.get<plotting::PlotlineRepository>();
    services.characters = getIt.get<characters::CharacterRepository>();
    services.locations = getIt.get<locations::LocationRepository>();
    if (registered<projects::ProjectRepository>()) {
      std::shared_ptr<projects::ProjectRepository> projects = getIt.get<projects::ProjectRepository>();
      // Three outcomes stay distinct: a failed read returns the error message, a project that
      // doesn't exist returns success with an empty optional, and a found project returns the
      // stored name of its type. Callers must check both layers before using the name.
      services.readProjectType = [projects](const std::string& id) -> Result<std::optional<std::string>, std::string> {
        auto project = projects->getProjectById(id);
        if (!project) return fail(project.error().message());
        if (!project->has_value()) return std::optional<std::string>();
        return std::optional<std::string>(projects::projectTypeStoredName((*project)->projectType));
      };
    }
    // The sign-in state read once, without listening.
    auth::AuthBlocState signedIn = auth::AuthUnauthenticated{};
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::timeline); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      // Without a scope or an auth bloc, the unauthenticated default above stays in place.
      if (auto authBloc = scope->handOn<auth::AuthBloc>()) signedIn = authBloc->state();
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::timeline);
    }
    // The id is worked out once, while the page is being built, and the callback repeats that
    // value. A later change of sign-in state doesn't reach an open timeline, whereas the
    // calendar's callback looks at the current state.
    services.userId = [userId = timeline::calendarUserIdOf(signedIn)] { return userId; };
    services.openDocument = [](const std::string& project, const std::string& document) {
      // The router is looked up at the time of the click, and without one the request is silently
      // dropped.
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::projectEditorDoc), {{QStringLiteral("projectId"), QString::fromStdString(project)},
                                                              {QStringLiteral("documentId"), QString::fromStdString(document)}});
      }
    };
    return new timeline::TimelineScreen(projectId, std::move(services));
  });
}

}  // namespace tellwick::app

#pragma once

// What the series detail screen takes from the rest of the application,
// handed in by its route builder. Only the state holder makers are
// required; an unset member leaves its feature out (no help, no opening of
// books) or falls back as named.

#include <QString>
#include <functional>
#include <memory>

#include "core/theme/theme_data.h"

class QWidget;

namespace tellwick::projects {
class ProjectRepository;
class ProjectsBloc;
}  // namespace tellwick::projects
namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::timeline {
class TimelineRepository;
}

namespace tellwick::series {

class ContinuityBloc;
class SeriesBloc;

struct SeriesDetailServices {
  // Fresh state holders for the page; each is made when first needed.
  std::function<std::shared_ptr<SeriesBloc>()> makeSeriesBloc;
  std::function<std::shared_ptr<ContinuityBloc>()> makeContinuityBloc;
  // The application-wide projects state holder (open, edit, delete, create).
  projects::ProjectsBloc* projectsBloc = nullptr;
  std::shared_ptr<projects::ProjectRepository> projects;
  std::shared_ptr<characters::CharacterRepository> characters;
  std::shared_ptr<timeline::TimelineRepository> timeline;
  // The look; unset, the one the application palette carries.
  std::function<ThemeData()> theme;

  std::function<void()> goBack;
  std::function<void(const QString& projectId)> openProject;   // the project's shell
  std::function<void(const QString& projectId)> openTimeline;  // that book's timeline
  std::function<void(QWidget* context)> showHelp;              // the series tutorial
};

}  // namespace tellwick::series

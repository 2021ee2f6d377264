#pragma once

// What the pages of one open project share while the project stays open:
// moving between its pages keeps the scope, leaving the project ends it.
// A page finds it by walking up to the shell around it.

#include <QString>

#include <memory>

class QWidget;

namespace tellwick::binder {
class BinderBloc;
class StatusLabelCubit;
}

namespace tellwick::tags {
class TagsBloc;
}

namespace tellwick::collections {
class CollectionsBloc;
}

namespace tellwick::projects {

class ProjectShellScope {
 public:
  explicit ProjectShellScope(QString projectId) : projectId_(std::move(projectId)) {}
  ~ProjectShellScope();
  ProjectShellScope(const ProjectShellScope&) = delete;
  ProjectShellScope& operator=(const ProjectShellScope&) = delete;

  const QString& projectId() const { return projectId_; }

  // The scope of the project shell that holds `page`; null outside one.
  static ProjectShellScope* of(const QWidget* page);

  // The project-wide state holders are provided here, each made on first
  // request and closed with the scope:
  //  - BinderBloc: a fresh one from the locator; the pages send its load
  //    event.
  //  - TagsBloc, CollectionsBloc: a fresh one from the locator, told its load
  //    event with projectId() as it is made; null when the application has none.
  //  - StatusLabelCubit: a fresh one from the locator, told loadForProject
  //    with projectId() as it is made.
  //  - NotificationsCubit: taken from the locator when the shell starts and
  //    told loadForUser when somebody is signed in; the shell closes it.
  // The classes not part of the application yet each become a lazy accessor
  // of this class (notificationsCubit()) when
  // they arrive.
  // Whether the application provides a binder (tests may run without one).
  static bool binderAvailable();
  binder::BinderBloc& binderBloc();
  binder::StatusLabelCubit& statusLabelCubit();
  std::shared_ptr<tags::TagsBloc> tagsBloc();
  std::shared_ptr<collections::CollectionsBloc> collectionsBloc();

 private:
  QString projectId_;
  std::shared_ptr<binder::BinderBloc> binderBloc_;
  std::shared_ptr<binder::StatusLabelCubit> statusLabelCubit_;
  std::shared_ptr<tags::TagsBloc> tagsBloc_;
  std::shared_ptr<collections::CollectionsBloc> collectionsBloc_;
};

}  // namespace tellwick::projects

/*
 * Creates the state holders of one project on demand and closes them together when the scope is
 * destroyed. Each accessor fills its own pointer once and returns the same object afterwards.
 * Pages reach the scope through the widget tree.
 */
#include "features/shell/presentation/project_shell_scope.h"

#include "features/shell/presentation/project_shell_screen.h"

#include <QWidget>

#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/collections/bloc/collections_bloc.h"
#include "features/tags/bloc/tags_bloc.h"
#include "platform/di/service_locator.h"

namespace tellwick::projects {

// A holder that was never requested is still null and is skipped. close() runs even if a caller
// still keeps a shared pointer.
ProjectShellScope::~ProjectShellScope() {
  if (binderBloc_) binderBloc_->close();
  if (statusLabelCubit_) statusLabelCubit_->close();
  if (tagsBloc_) tagsBloc_->close();
  if (collectionsBloc_) collectionsBloc_->close();
}

bool ProjectShellScope::binderAvailable() {
  return getIt.isRegistered<binder::BinderBloc>() && getIt.isRegistered<binder::StatusLabelCubit>();
}

// Does not test for registration, so binderAvailable() has to be asked first where a binder may be
// missing.
binder::BinderBloc& ProjectShellScope::binderBloc() {
  if (!binderBloc_) binderBloc_ = getIt.get<binder::BinderBloc>();
  return *binderBloc_;
}

binder::StatusLabelCubit& ProjectShellScope::statusLabelCubit() {
  if (!statusLabelCubit_) {
    statusLabelCubit_ = getIt.get<binder::StatusLabelCubit>();
    // Told once, on creation; later calls only return the cubit.
    statusLabelCubit_->loadForProject(projectId_.toStdString());
  }
  return *statusLabelCubit_;
}

// A null result is not remembered: the next call asks the locator again.
std::shared_ptr<tags::TagsBloc> ProjectShellScope::tagsBloc() {
  if (!tagsBloc_ && getIt.isRegistered<tags::TagsBloc>()) {
    tagsBloc_ = getIt.get<tags::TagsBloc>();
    tagsBloc_->add(tags::LoadTagsEvent(projectId_.toStdString()));
  }
  return tagsBloc_;
}

std::shared_ptr<collections::CollectionsBloc> ProjectShellScope::collectionsBloc() {
  if (!collectionsBloc_ && getIt.isRegistered<collections::CollectionsBloc>()) {
    collectionsBloc_ = getIt.get<collections::CollectionsBloc>();
    collectionsBloc_->add(collections::LoadCollectionsEvent(projectId_.toStdString()));
  }
  return collectionsBloc_;
}

// The search starts at the page itself and takes the nearest shell.
ProjectShellScope* ProjectShellScope::of(const QWidget* page) {
  for (const QWidget* at = page; at != nullptr; at = at->parentWidget()) {
    if (auto* shell = qobject_cast<const ProjectShellScreen*>(at)) return &const_cast<ProjectShellScreen*>(shell)->scope();
  }
  return nullptr;
}

}  // namespace tellwick::projects

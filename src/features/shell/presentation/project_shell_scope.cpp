#include "features/shell/presentation/project_shell_scope.h"

#include "features/shell/presentation/project_shell_screen.h"

#include <QWidget>

#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "platform/di/service_locator.h"

namespace tellwick::projects {

ProjectShellScope::~ProjectShellScope() {
  if (binderBloc_) binderBloc_->close();
  if (statusLabelCubit_) statusLabelCubit_->close();
}

bool ProjectShellScope::binderAvailable() {
  return getIt.isRegistered<binder::BinderBloc>() && getIt.isRegistered<binder::StatusLabelCubit>();
}

binder::BinderBloc& ProjectShellScope::binderBloc() {
  if (!binderBloc_) binderBloc_ = getIt.get<binder::BinderBloc>();
  return *binderBloc_;
}

binder::StatusLabelCubit& ProjectShellScope::statusLabelCubit() {
  if (!statusLabelCubit_) {
    statusLabelCubit_ = getIt.get<binder::StatusLabelCubit>();
    statusLabelCubit_->loadForProject(projectId_.toStdString());
  }
  return *statusLabelCubit_;
}

ProjectShellScope* ProjectShellScope::of(const QWidget* page) {
  for (const QWidget* at = page; at != nullptr; at = at->parentWidget()) {
    if (auto* shell = qobject_cast<const ProjectShellScreen*>(at)) return &const_cast<ProjectShellScreen*>(shell)->scope();
  }
  return nullptr;
}

}  // namespace tellwick::projects

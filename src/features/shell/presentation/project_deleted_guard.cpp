/*
 * Watches one project's row and leaves the page once a project seen alive is gone or marked
 * deleted. Updates flow from the subscription into onProject, which sets seenAlive_ or calls
 * navigateAway; navigated_ limits that to one departure for each watched project.
 */
#include "features/shell/presentation/project_deleted_guard.h"

#include "core/utils/app_snack_bar.h"
#include "features/projects/data/repositories/project_repository.h"
#include "platform/log/debug_log.h"

#include <QTimer>
#include <QWidget>

namespace tellwick::projects {

ProjectDeletedGuard::ProjectDeletedGuard(QWidget* host, std::shared_ptr<ProjectRepository> repository,
                                         std::function<void()> goHome, const QString& projectId)
    : QObject(host), host_(host), repository_(std::move(repository)), goHome_(std::move(goHome)),
      projectId_(projectId) {
  startWatching();
}

ProjectDeletedGuard::~ProjectDeletedGuard() = default;

void ProjectDeletedGuard::setProjectId(const QString& projectId) {
  // Setting the same id again keeps the flags and the running watch.
  if (projectId == projectId_) return;
  // Cancelled before the flags are cleared, so the old project's updates don't mark the new one as
  // seen.
  subscription_.cancel();
  projectId_ = projectId;
  seenAlive_ = false;
  navigated_ = false;
  startWatching();
}

void ProjectDeletedGuard::startWatching() {
  // Without a repository the guard stays idle.
  if (!repository_) return;
  // A failed read says nothing about deletion: it is logged and the page stays.
  subscription_ = repository_->watchProject(projectId_.toStdString())
                      .listen([this](const std::optional<ProjectEntity>& project) { onProject(project); },
                              [id = projectId_](const std::string& error) {
                                logDebug(QStringLiteral("ProjectDeletedGuard::startWatching"),
                                         QStringLiteral("watch error for project %1: %2").arg(id, QString::fromStdString(error)));
                              });
}

void ProjectDeletedGuard::onProject(const std::optional<ProjectEntity>& project) {
  if (project && !project->deletedAt) {
    seenAlive_ = true;
    return;
  }
  // A row missing or deleted from the first update on doesn't cause a departure, as it may not
  // have arrived yet.
  if (seenAlive_) navigateAway();
}

void ProjectDeletedGuard::navigateAway() {
  if (navigated_ || !host_) return;
  // Set before the delayed call, so a further update in between can't queue a second one.
  navigated_ = true;
  subscription_.cancel();
  // After the current turn, so a page in the middle of its own update is not
  // torn down beneath it.
  QTimer::singleShot(0, this, [this] {
    // The timer drops the call if the guard is destroyed first; the host is tested again because
    // it may have gone since.
    if (!host_) return;
    // Shown before goHome_, which may replace the page that the host belongs to.
    showAppSnackBar(host_, QStringLiteral("This project was moved to Recently Deleted"), SnackBarLevel::info);
    if (goHome_) goHome_();
  });
}

}  // namespace tellwick::projects

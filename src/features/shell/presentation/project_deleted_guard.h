#pragma once

// Leaves an open project when it is deleted elsewhere (on another device
// through sync, or by a raw write): once the project has been seen alive,
// its row vanishing or getting a deletion time shows "This project was moved
// to Recently Deleted" and goes home, once, however many updates arrive.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/stream/stream.h"

class QWidget;

namespace tellwick::projects {

class ProjectRepository;
struct ProjectEntity;

class ProjectDeletedGuard : public QObject {
  Q_OBJECT

 public:
  // `host` carries the message bar and must still exist when the guard
  // leaves; `goHome` replaces the location with the projects home.
  ProjectDeletedGuard(QWidget* host, std::shared_ptr<ProjectRepository> repository, std::function<void()> goHome,
                      const QString& projectId);
  ~ProjectDeletedGuard() override;

  // Watches another project from scratch.
  void setProjectId(const QString& projectId);
  const QString& projectId() const { return projectId_; }
  bool hasSeenAlive() const { return seenAlive_; }
  bool hasNavigated() const { return navigated_; }

 private:
  void startWatching();
  void onProject(const std::optional<ProjectEntity>& project);
  void navigateAway();

  QPointer<QWidget> host_;
  std::shared_ptr<ProjectRepository> repository_;
  std::function<void()> goHome_;
  QString projectId_;
  Subscription subscription_;
  bool seenAlive_ = false;
  bool navigated_ = false;
};

}  // namespace tellwick::projects

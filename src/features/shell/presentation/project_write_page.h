#pragma once

// The project's Write destination: the binder panel at the left, 280 wide,
// and the destination's own area beside it. The page finds the project's
// binder through the shell around it, so it is built once it has one.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "platform/router/route.h"

namespace tellwick::binder {
class BinderTree;
struct DocumentEntity;
}

namespace tellwick::projects {

class ProjectRepository;

struct WritePageServices {
  std::function<ThemeData()> theme;
  std::shared_ptr<ProjectRepository> projects;
  // Goes to an application path; unset, the application's router.
  std::function<void(const QString&)> go;
  // A tutorial's dialog, only the first time (the binder's folder settings ask for theirs).
  std::function<void(QWidget* context, const QString& tutorialId)> showTutorialIfNeeded;
  // The read-through view from a folder, or of a selection of two or more
  // documents; unset, the binder offers no read-through.
  std::function<void(const std::string& documentId)> onReadThrough;
  std::function<void(const std::vector<const binder::DocumentEntity*>& documents)> onReadThroughSelection;
};

class ProjectWritePage : public QWidget, public router::RoutedPage {
  Q_OBJECT

 public:
  static constexpr int kBinderWidth = 280;

  ProjectWritePage(QString projectId, std::optional<QString> documentId, WritePageServices services,
                   QWidget* parent = nullptr);

  binder::BinderTree* binderTree() const;
  // The project's editor routes share the page: a new document is marked open.
  void routeStateChanged(const router::RouterState& state) override;
  QWidget* destinationArea() const { return destination_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void buildWhenInShell();

  QString projectId_;
  std::optional<QString> documentId_;
  WritePageServices services_;
  QPointer<binder::BinderTree> binderTree_;
  QWidget* destination_ = nullptr;
};

}  // namespace tellwick::projects

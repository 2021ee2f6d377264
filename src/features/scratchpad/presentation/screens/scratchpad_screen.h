#pragma once

// The "scratchpad" page of a project: the scratchpad panel in its full-screen
// form, with the targets of the project's type once it is read, under the
// scratchpad tutorial. Items go to the project's binder.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "features/scratchpad/presentation/widgets/scratchpad_panel.h"

namespace tellwick::binder {
class BinderBloc;
}
namespace tellwick::projects {
class ProjectRepository;
}
namespace tellwick::tags {
class TagsBloc;
}

namespace tellwick::scratchpad {

struct ScratchpadScreenServices {
  ScratchpadPanelServices panel;
  std::shared_ptr<projects::ProjectRepository> projects;  // unset: no project type
  // The project's binder when the screen converts; null when there is none.
  std::function<binder::BinderBloc*(const QWidget* screen)> binder;
  // Shows the scratchpad tutorial unless it was seen.
  std::function<void(QWidget* context)> showTutorialIfNeeded;
};

class ScratchpadScreen : public QWidget {
  Q_OBJECT

 public:
  ScratchpadScreen(std::string projectId, ScratchpadScreenServices services, QWidget* parent = nullptr);

  ScratchpadPanel* panel() const { return panel_; }
  void setProjectId(const std::string& projectId);
  // The project view's tags, told to load this project.
  void setTags(std::shared_ptr<tags::TagsBloc> tags);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void readProject();

  std::string projectId_;
  ScratchpadScreenServices services_;
  ScratchpadPanel* panel_ = nullptr;
  bool tutorialOffered_ = false;
};

}  // namespace tellwick::scratchpad

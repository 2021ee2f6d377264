/*
 * Fills a page with one full-screen ScratchpadPanel and keeps it in step with the current project.
 * The constructor and setProjectId both end in readProject, which loads the project's tags and
 * passes its type to the panel, so projectId_ and panel_ have to be set before it runs.
 */
#include "features/scratchpad/presentation/screens/scratchpad_screen.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "features/projects/data/repositories/project_repository.h"
#include "features/editor/presentation/side_panels/scratchpad_binder_conversion.h"
#include "features/tags/bloc/tags_bloc.h"

namespace tellwick::scratchpad {

ScratchpadScreen::ScratchpadScreen(std::string projectId, ScratchpadScreenServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("scratchpadScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  ScratchpadPanelArgs args;
  args.projectId = projectId_;
  args.fullScreen = true;
  args.onClose = [] {};
  // The guard turns null when the screen is destroyed, so a late conversion passes a null binder
  // and an empty id. The binder is looked up at each conversion, not stored.
  QPointer<ScratchpadScreen> self(this);
  args.onConvert = [self](const ConversionPreparation& item) {
    binder::BinderBloc* binder = self && self->services_.binder ? self->services_.binder(self) : nullptr;
    return editor::convertThroughBinder(binder, self ? self->projectId_ : std::string(), item);
  };
  panel_ = new ScratchpadPanel(std::move(args), services_.panel, this);
  column->addWidget(panel_);
  readProject();
}

void ScratchpadScreen::setProjectId(const std::string& projectId) {
  if (projectId == projectId_) return;
  projectId_ = projectId;
  // Cleared first because readProject sets a type only when the project is read; otherwise the
  // previous project's targets would stay.
  panel_->setProjectType(std::nullopt);
  panel_->setProjectId(projectId);
  readProject();
}

void ScratchpadScreen::setTags(std::shared_ptr<tags::TagsBloc> tags) {
  // Stored as well as passed on, so that a later project change reloads these tags.
  services_.panel.tags = tags;
  if (tags) tags->add(tags::LoadTagsEvent(projectId_));
  panel_->setTags(std::move(tags));
}

void ScratchpadScreen::readProject() {
  if (services_.panel.tags) services_.panel.tags->add(tags::LoadTagsEvent(projectId_));
  if (!services_.projects) return;
  // A project that cannot be read leaves the targets of a project without a type.
  auto project = services_.projects->getProjectById(projectId_);
  if (project && project.value()) panel_->setProjectType(project.value()->projectType);
}

void ScratchpadScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (tutorialOffered_ || !services_.showTutorialIfNeeded) return;
  tutorialOffered_ = true;
  QPointer<ScratchpadScreen> self(this);
  // Waits for the event loop, so the tutorial opens after this show event has been handled.
  QTimer::singleShot(0, this, [self] {
    if (self) self->services_.showTutorialIfNeeded(self);
  });
}

}  // namespace tellwick::scratchpad

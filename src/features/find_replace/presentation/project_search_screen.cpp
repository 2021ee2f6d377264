/*
 * Builds a project's search page: an app bar with shortcuts and help above the search panel, both
 * fed from one services struct. The constructor settles the repository, wraps it in a bloc shared
 * with the panel, and turns result taps into calls to the host's open callbacks. It ends by
 * starting an index refresh whose progress goes to the panel through a run control, held in
 * catchUp_ while the run lasts. The panel's stop button and the destructor both end the run
 * through that control.
 */
#include "features/find_replace/presentation/project_search_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/database/search/search_index.h"
#include "core/theme/current_theme.h"
#include "core/widgets/icon_button.h"
#include "features/find_replace/bloc/project_search_bloc.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "features/find_replace/presentation/project_search_panel.h"
#include "core/widgets/dialog_parts.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/state/continue_in.h"
#include "platform/state/run_control.h"

namespace tellwick::find_replace {

ProjectSearchScreen::ProjectSearchScreen(QString projectId, ProjectSearchScreenServices services, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  setObjectName(QStringLiteral("projectSearchScreen"));
  setAccessibleName(QStringLiteral("Project Search"));
  repository_ = services_.repository;
  // A repository handed in by the caller wins; with neither that nor a database, the bloc gets a
  // null pointer.
  if (!repository_ && services_.database) {
    // The screen's own engine: the only one whose replace-all keeps backups.
    auto db = services_.database;
    // The deleter keeps its own copy of db, so a shared database outlives the engine built on *db,
    // whichever owner lets go last.
    repository_ = std::shared_ptr<DocumentSearchRepository>(
        new DocumentSearchRepositoryImpl(*db, services_.snapshots, services_.index),
        [db](DocumentSearchRepository* engine) { delete engine; });
  }
  bloc_ = std::make_shared<ProjectSearchBloc>(repository_);

  const ColorScheme& s = theme_.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  bar->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Project Search"), appBar);
  projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  shortcuts_ = new IconButton(QStringLiteral("keyboard"), true, QStringLiteral("Keyboard Shortcuts"), theme_, appBar);
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  bar->addWidget(title, 1);
  bar->addWidget(shortcuts_);
  bar->addWidget(help_);
  column->addWidget(appBar);
  connect(shortcuts_, &QAbstractButton::clicked, this, [this] { showKeyboardShortcuts(this); });
  connect(help_, &QAbstractButton::clicked, this,
          [this] { (void)tutorials::showTutorial(this, tutorials::TutorialId::projectSearch); });

  panel_ = new ProjectSearchPanel(projectId_.toStdString(), bloc_, theme_,
                                  [this](const std::string& documentId, int) {
                                    // The position is not passed on: the editor opens the document.
                                    if (services_.openDocument) services_.openDocument(projectId_, QString::fromStdString(documentId));
                                  },
                                  this);
  // The check is made once, here, so the lambda can call openRecord without testing it again.
  if (services_.openRecord) {
    panel_->setRecordOpener([this](const TitleMatch& record) { services_.openRecord(projectId_, record); });
  }
  column->addWidget(panel_, 1);
  connect(panel_, &ProjectSearchPanel::indexStopRequested, this, [this] {
    // catchUp_ is empty once the run has ended, so a late click does nothing. Stopping leaves the
    // progress line alone; the run's continuation hides it.
    if (catchUp_) catchUp_->stop();
  });
  // Comes last because the run reports into panel_, which must exist by now.
  startIndexCatchUp();
}

ProjectSearchScreen::~ProjectSearchScreen() {
  // Between two slices the catch-up ends; the index stays consistent.
  if (catchUp_) {
    // Cleared before the stop, so no further progress is sent to the panel while the screen goes
    // down.
    catchUp_->onProgress = nullptr;
    catchUp_->stop();
  }
  // The panel is a child widget, deleted only after this body, so the bloc closes while the panel
  // still exists.
  bloc_->close();
}

void ProjectSearchScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again whenever the page is reshown; the tutorial check runs for the first one
  // only.
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first frame.
  QTimer::singleShot(0, this, [this] {
    if (services_.tutorials) {
      (void)tutorials::showTutorialIfNeeded(this, services_.tutorials, tutorials::TutorialId::projectSearch);
    }
  });
}

void ProjectSearchScreen::startIndexCatchUp() {
  if (!services_.index) return;
  auto control = std::make_shared<RunControl>();
  // The run shares ownership of the control and may outlast the panel, so the callback tests a
  // guarded pointer.
  const QPointer<ProjectSearchPanel> panel(panel_);
  control->onProgress = [panel](int done, int total) {
    if (panel) panel->showIndexProgress(done, total);
  };
  // Stored before the refresh starts, so a stop request can reach the run from its beginning.
  catchUp_ = control;
  auto run = services_.index->refresh(projectId_.toStdString(), control);
  (void)continueIn(this, run, [this, control](QFuture<Result<database::IndexRunOutcome, database::DatabaseError>>) {
    // The outcome is not read: finished, stopped and failed runs all end by hiding the line.
    // Dropping the callback first keeps a late report from showing it again.
    control->onProgress = nullptr;
    panel_->hideIndexProgress();
    // Resets only its own control; one stored by a later run would stay stoppable.
    if (catchUp_ == control) catchUp_.reset();
  });
}

}  // namespace tellwick::find_replace

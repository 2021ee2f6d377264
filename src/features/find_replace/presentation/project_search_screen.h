#pragma once

// Project Search: the title bar with the shortcuts reference and the
// tutorial, and the panel over a state holder and search engine of its own
// (one that keeps backup snapshots). On opening it brings the project's
// search index up to date in slices, showing the progress while many
// documents wait; searches meanwhile read the waiting documents from their
// stored content and find the same. Leaving the screen stops the catch-up.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "features/find_replace/domain/entities/search_result.h"
#include "core/theme/theme_data.h"

namespace tellwick {
class IconButton;
class RunControl;
}  // namespace tellwick

namespace tellwick::database {
class AppDatabase;
class SearchIndex;
}  // namespace tellwick::database

namespace tellwick::binder {
class SnapshotRepository;
}

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::find_replace {

class DocumentSearchRepository;
class ProjectSearchBloc;
class ProjectSearchPanel;

struct ProjectSearchScreenServices {
  std::shared_ptr<database::AppDatabase> database;
  std::shared_ptr<binder::SnapshotRepository> snapshots;
  std::shared_ptr<database::SearchIndex> index;  // none: no catch-up, every search reads the rows
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  std::function<ThemeData()> theme;
  // Opens the document in the editor over this screen, so Back returns here.
  std::function<void(const QString& projectId, const QString& documentId)> openDocument;
  // Opens a planning record the titles group lists (a character, location, organization or event).
  std::function<void(const QString& projectId, const TitleMatch& record)> openRecord;
  // Tests: an engine to use instead of one over the database.
  std::shared_ptr<DocumentSearchRepository> repository;
};

class ProjectSearchScreen : public QWidget {
  Q_OBJECT

 public:
  ProjectSearchScreen(QString projectId, ProjectSearchScreenServices services, QWidget* parent = nullptr);
  ~ProjectSearchScreen() override;

  ProjectSearchPanel* panel() const { return panel_; }
  ProjectSearchBloc& bloc() const { return *bloc_; }
  IconButton* shortcutsButton() const { return shortcuts_; }
  IconButton* helpButton() const { return help_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void startIndexCatchUp();

  QString projectId_;
  ProjectSearchScreenServices services_;
  ThemeData theme_;
  std::shared_ptr<DocumentSearchRepository> repository_;
  std::shared_ptr<ProjectSearchBloc> bloc_;
  std::shared_ptr<RunControl> catchUp_;
  ProjectSearchPanel* panel_ = nullptr;
  IconButton* shortcuts_ = nullptr;
  IconButton* help_ = nullptr;
  bool shownOnce_ = false;
};

}  // namespace tellwick::find_replace

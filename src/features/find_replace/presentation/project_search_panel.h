#pragma once

// The project search panel: the query with its options, the replace
// controls, the results grouped by document, and the views of searching,
// replacing, no results, replace complete and failure. It sends the
// screen's ProjectSearchBloc its events and shows its states. Texts from
// documents are shown as plain text.
//
// Escape, while the focus is anywhere in the panel: empties the replace
// field, else clears the query and the results, else (replace controls
// hidden) goes on to the views around, else hides the replace controls.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "core/theme/theme_data.h"
#include "features/find_replace/bloc/project_search_state.h"
#include "platform/stream/stream.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tellwick::find_replace {

class ProjectSearchBloc;
class SearchOptionChip;
class SearchResultsList;

class ProjectSearchPanel : public QWidget {
  Q_OBJECT

 public:
  using ResultTap = std::function<void(const std::string& documentId, int matchStart)>;

  ProjectSearchPanel(std::string projectId, std::shared_ptr<ProjectSearchBloc> bloc, const ThemeData& theme,
                     ResultTap onResultTap, QWidget* parent = nullptr);
  ~ProjectSearchPanel() override;

  QLineEdit* queryField() const { return queryField_; }
  QLineEdit* replaceField() const { return replaceField_; }
  QPushButton* searchButton() const { return searchButton_; }
  QAbstractButton* caseChip() const;
  QAbstractButton* wholeWordChip() const;
  QAbstractButton* regexChip() const;
  QAbstractButton* replaceChip() const;
  QPushButton* replaceAllButton() const { return replaceAll_; }
  QWidget* replaceControls() const { return replaceRow_; }
  // The view the results area shows now.
  QWidget* currentView() const;
  // The results list's header ("3 matches in 2 documents").
  QLabel* resultsHeader() const;
  QLabel* replacingProgress() const { return replacingProgress_; }
  QPushButton* stopReplaceButton() const { return stopReplace_; }
  bool replaceControlsShown() const { return replaceShown_; }

  // The index catch-up line under the controls: shown while more than 20
  // documents wait.
  void showIndexProgress(int done, int total);
  void hideIndexProgress();
  QWidget* indexLine() const { return indexLine_; }
  // The titles group above the text's results: one button per title that matches.
  QWidget* titlesGroup() const { return titles_; }
  QList<QPushButton*> titleButtons() const;
  // Opens a planning record from the titles group (documents open as a result does).
  void setRecordOpener(std::function<void(const TitleMatch&)> open) { openRecord_ = std::move(open); }
  QPushButton* indexStopButton() const { return indexStop_; }

 signals:
  void indexStopRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void runSearch();
  void clearSearch();
  void toggleReplace();
  // One Escape; false when it is left to the views around.
  bool escape();
  void render(const ProjectSearchState& state);
  void showTitles(const ProjectSearchState& state);
  void updateReplaceAll();
  void confirmReplace(const SearchResult& result);
  void confirmReplaceAll();
  QWidget* messageView(const QString& icon, const QString& title, const QString& detail, QLabel** titleOut,
                       QLabel** detailOut);

  std::string projectId_;
  std::shared_ptr<ProjectSearchBloc> bloc_;
  ThemeData theme_;
  ResultTap onResultTap_;

  QLineEdit* queryField_ = nullptr;
  QAction* clearAction_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  SearchOptionChip* caseChip_ = nullptr;
  SearchOptionChip* wholeWordChip_ = nullptr;
  SearchOptionChip* regexChip_ = nullptr;
  SearchOptionChip* replaceChip_ = nullptr;
  QWidget* replaceRow_ = nullptr;
  QLineEdit* replaceField_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
  QWidget* indexLine_ = nullptr;
  QLabel* indexText_ = nullptr;
  QPushButton* indexStop_ = nullptr;

  QWidget* titles_ = nullptr;
  QLabel* titlesHeader_ = nullptr;
  QWidget* titleRows_ = nullptr;
  std::function<void(const TitleMatch&)> openRecord_;
  QStackedWidget* views_ = nullptr;
  QWidget* idleView_ = nullptr;
  QWidget* searchingView_ = nullptr;
  QWidget* replacingView_ = nullptr;
  QLabel* replacingProgress_ = nullptr;
  QPushButton* stopReplace_ = nullptr;
  SearchResultsList* resultsView_ = nullptr;
  QWidget* noResultsView_ = nullptr;
  QLabel* noResultsText_ = nullptr;
  QWidget* completeView_ = nullptr;
  QLabel* completeCounts_ = nullptr;
  QLabel* completeSkipped_ = nullptr;
  QWidget* errorView_ = nullptr;
  QLabel* errorDetail_ = nullptr;

  bool caseSensitive_ = false;
  bool wholeWord_ = false;
  bool useRegex_ = false;
  bool replaceShown_ = false;
  bool focusedOnce_ = false;
  std::shared_ptr<const ReplaceAllResult> announced_;
  Subscription subscription_;
};

}  // namespace tellwick::find_replace

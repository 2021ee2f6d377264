/*
 * Drives the projects home through its widgets and checks the result on screen, in the bloc's
 * state and in the database. A test usually fills the stores first, sets moreDeps_ if the screen
 * needs special dependencies, then calls openScreen and acts by clicks, keys or direct calls on
 * the grid. Changes travel from the store through the bloc to the grid asynchronously, so they are
 * awaited with waitUntil. Cards are looked up again by id after a change instead of being kept
 * across it.
 */
#include <QAccessible>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>

#include <algorithm>

#include "core/widgets/modal_layer.h"
#include "core/widgets/sync_indicator_widget.h"
#include "core/database/operations/document_operations.h"
#include "features/projects/presentation/add_to_series_dialog.h"
#include "features/projects/presentation/create_project_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/gap_placeholder.h"
#include "core/widgets/home_form_dialogs.h"
#include "features/projects/presentation/project_card.h"
#include "features/projects/presentation/series_card.h"
#include "features/projects/presentation/unified_project_grid.h"
#include "ui/projects/home_test_support.h"

namespace tellwick::projects::testing {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The dependency lambdas hold syncOn and taps by reference, so flipping the local flag changes
// what the open screen is told the next time it asks.
TEST_F(HomeTest, TheSyncButtonShowsOnlyWhileSyncIsOnAndItsTapReachesTheHome) {
  bool syncOn = false;
  int taps = 0;
  moreDeps_ = [&](ProjectsScreenDeps& deps) {
    deps.showSyncIndicator = [&] { return syncOn; };
    // The factory wraps the handler the home passes in: a tap is counted first and then forwarded,
    // so the home's own reaction still runs.
    deps.syncIndicator = [&](QWidget* parent, std::function<void()> onTap) -> QWidget* {
      SyncIndicatorSource offline;
      offline.state = [] { return sync::SyncConnectionState::connected; };
      return new SyncIndicatorWidget(offline, [&taps, onTap] {
        ++taps;
        onTap();
      }, 22, {}, {}, parent);
    };
  };
  ProjectsScreen& home = openScreen();
  EXPECT_EQ(home.syncIndicator(), nullptr);
  // Switched on in the settings over the home: there once the home shows again.
  syncOn = true;
  // Flipping the flag notifies nobody; hiding and showing the screen is what makes it ask
  // showSyncIndicator again.
  home.hide();
  home.show();
  QApplication::processEvents();
  auto* indicator = qobject_cast<SyncIndicatorWidget*>(home.syncIndicator());
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->isVisible());
  // A lower bound on the tap target: the widget must stay at least 48 high, whatever size its
  // content has.
  EXPECT_GE(indicator->height(), 48);
  QTest::mouseClick(indicator, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<ProjectsLoaded>(bloc_->state()); }));
  syncOn = false;
  home.hide();
  home.show();
  QApplication::processEvents();
  EXPECT_EQ(home.syncIndicator(), nullptr);
}

TEST_F(HomeTest, EmptyDatabaseInvitesTheFirstManuscript) {
  ProjectsScreen& screen = openScreen();
  EXPECT_EQ(screen.view(), ProjectsScreen::View::empty);
  const QStringList texts = visibleTexts(screen.stateView());
  EXPECT_TRUE(texts.contains("Your story begins here"));
  EXPECT_TRUE(texts.contains("Begin Your First Manuscript"));

  // The dialog is looked for right after the click, without waiting, so it has to open
  // synchronously.
  QTest::mouseClick(buttonWithText(screen.stateView(), "Begin Your First Manuscript"), Qt::LeftButton);
  EXPECT_NE(findVisible<CreateProjectDialog>(&screen), nullptr);
}

// A series is part of the library: with no project beside it, the home shows
// it on the grid, not the first-run invitation; a search that matches no
// project still says so.
TEST_F(HomeTest, ALibraryWhoseOnlyItemIsASeriesShowsTheSeries) {
  ProjectsScreen& screen = openScreen();
  // The home is opened while the library is still empty, so the series created next has to reach a
  // screen that is already showing.
  ASSERT_EQ(screen.view(), ProjectsScreen::View::empty);
  auto saga = series_->createSeries("Saga", "");
  ASSERT_TRUE(saga.ok());
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::grid; }));
  ASSERT_NE(screen.grid()->seriesCard(qs(saga.value().id)), nullptr);
  // Exactly one item: the series counts as a grid item of its own, with no project needed beside
  // it.
  EXPECT_EQ(screen.grid()->items().size(), 1u);

  QTest::keyClicks(screen.searchField(), "zzz");
  // The series does not keep the grid up here, because "zzz" matches no project.
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::noResults; }));
  screen.searchField()->clear();
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::grid; }));
  EXPECT_NE(screen.grid()->seriesCard(qs(saga.value().id)), nullptr);

  // A home opened on that library shows it at once.
  screen_.reset();
  // The view is checked without waitUntil, so the grid must already be there when openScreen
  // returns.
  ProjectsScreen& again = openScreen();
  EXPECT_EQ(again.view(), ProjectsScreen::View::grid);
}

TEST_F(HomeTest, CreatingANovelShowsItsTileAndStarterBinder) {
  ProjectsScreen& screen = openScreen();
  QTest::mouseClick(screen.newProjectButton(), Qt::LeftButton);
  CreateProjectDialog* dialog = findVisible<CreateProjectDialog>(&screen);
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->titleField(), "Test Novel");
  // The template is picked by its shown name, which keeps the test independent of the order of the
  // cards.
  for (TemplateCard* card : dialog->templateCards()) {
    if (card->name() == "Novel") QTest::mouseClick(card, Qt::LeftButton);
  }
  // The starter documents checked at the end depend on this switch, so its default is asserted
  // before the project is created.
  ASSERT_TRUE(dialog->starterSwitch()->isChecked());
  QTest::mouseClick(dialog->createButton(), Qt::LeftButton);

  // The view is tested first so that the grid is read only once it is the one showing.
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::grid && screen.grid()->items().size() == 1; }));
  const std::string id = idOf(screen.grid()->items().front());
  ProjectCard* card = screen.grid()->projectCard(qs(id));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->titleLabel()->text(), "Test Novel");
  EXPECT_EQ(card->typeLabel()->text(), "Novel");
  EXPECT_EQ(card->wordsLabel()->text(), "0 words");
  EXPECT_EQ(card->lastModifiedLabel()->text(), "Last modified Just now");

  auto documents = database::DocumentOperations(db()).getDocumentsByProject(id);
  ASSERT_TRUE(documents.ok());
  QStringList folders, files;
  // The conditional yields one of the two lists by reference, so each title is appended to the
  // list that fits its row.
  for (const auto& d : documents.value()) (d.isFolder ? folders : files) << qs(d.title);
  // Sorting makes the comparison independent of the order in which the query returns the rows;
  // files needs none, having a single expected entry.
  folders.sort();
  EXPECT_EQ(folders, (QStringList{"Characters", "Locations", "Manuscript", "Notes", "Research"}));
  EXPECT_EQ(files, QStringList{"Chapter 1"});
}

TEST_F(HomeTest, ATileCountsTheWordsItsManuscriptSavesAndDropsWhatGoesToTheTrash) {
  const ProjectEntity book = addProject("Moonlit Harbour", 1000);
  database::DocumentOperations documents(db());
  // Two chapters are needed so that one can go to the trash while the other still gives the tile a
  // count. They share a title and differ by id.
  for (const char* id : {"ch1", "ch2"}) {
    database::DocumentsTableCompanion c;
    c.id = std::string(id);
    c.projectId = book.id;
    c.title = std::string("Chapter");
    ASSERT_TRUE(documents.insertDocument(c).ok());
  }
  ProjectsScreen& screen = openScreen();
  ProjectCard* card = screen.grid()->projectCard(qs(book.id));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->wordsLabel()->text(), "0 words");

  // The editor's autosave writes content with its count.
  ASSERT_TRUE(documents.updateDocumentContent("ch1", "{}", 1, 1200, 6000).ok());
  ASSERT_TRUE(documents.updateDocumentContent("ch2", "{}", 1, 34, 170).ok());
  // The tile shows the sum over the project's documents: 1200 + 34 = 1234, shortened to "1.2k
  // words". The card is fetched anew on each poll, since a refresh may have replaced it.
  ASSERT_TRUE(waitUntil([&] {
    card = screen.grid()->projectCard(qs(book.id));
    return card && card->wordsLabel()->text() == "1.2k words";
  }));
  ASSERT_TRUE(documents.softDeleteDocument("ch1").ok());
  // With ch1 in the trash its 1200 words drop out, 1234 - 1200 = 34, and a count this small is
  // written in full.
  ASSERT_TRUE(waitUntil([&] {
    card = screen.grid()->projectCard(qs(book.id));
    return card && card->wordsLabel()->text() == "34 words";
  }));
}

TEST_F(HomeTest, SearchWithoutMatchesShowsNoResultsUntilCleared) {
  addProject("Moonlit Harbour", 1000);
  ProjectsScreen& screen = openScreen();
  ASSERT_EQ(screen.view(), ProjectsScreen::View::grid);

  QTest::keyClicks(screen.searchField(), "zzz");
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::noResults; }));
  const QStringList texts = visibleTexts(screen.stateView());
  EXPECT_TRUE(texts.contains("No manuscripts found"));
  EXPECT_TRUE(texts.contains("Try adjusting your search or filter"));

  // Clearing the field is enough to lift the filter; nothing else is pressed before the grid
  // returns.
  screen.searchField()->clear();
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::grid; }));
  EXPECT_EQ(screen.grid()->items().size(), 1u);
}

TEST_F(HomeTest, DeleteAsksFirstAndUndoBringsTheTileBack) {
  const ProjectEntity doomed = addProject("Doomed", 1000);
  ProjectsScreen& screen = openScreen();
  ProjectCard* card = screen.grid()->projectCard(qs(doomed.id));
  ASSERT_NE(card, nullptr);

  // Runs the menu entry by its id, without opening the menu. The project must still be there
  // afterwards until the dialog is confirmed.
  card->runMenuAction("delete");
  ConfirmDialog* confirm = findVisible<ConfirmDialog>(&screen);
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->titleLabel()->text(), "Delete project");
  EXPECT_EQ(confirm->message(),
            "Delete \"Doomed\"? It will be moved to Recently Deleted and permanently removed after 7 days.");
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);

  // This was the only project, so deleting it takes the home all the way back to the empty view.
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::empty; }));
  AppSnackBar* bar = snackBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), "\"Doomed\" moved to Recently Deleted");
  // A hard assertion, because the button is dereferenced just below.
  ASSERT_NE(bar->actionButton(), nullptr);
  EXPECT_EQ(bar->actionButton()->text(), "Undo");

  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::grid; }));
  EXPECT_NE(screen.grid()->projectCard(qs(doomed.id)), nullptr);
  // The bar is fetched again on each poll: the message about the restore is a new one, and the bar
  // held above may be gone by then.
  ASSERT_TRUE(waitUntil([&] { return snackBar() && snackBar()->text() == "Project restored"; }));
}

// A member's delete of a project shared with them is refused where it was
// asked, in the writer's words and without "Please try again"; the project
// stays, in the grid and in the library.
TEST_F(HomeTest, AMembersDeleteOfTheOwnersProjectIsRefusedOnTheScreen) {
  // signedIn_ decides in whose name the fixture acts. The project is added under the first id and
  // the screen is opened under another, which makes the user on screen someone other than the
  // owner.
  signedIn_ = "8b0c3f1e-0a51-4c57-9d59-3c1f5a0c2d11";
  const ProjectEntity shared = addProject("Owner's Book", 1000);
  signedIn_ = "2f6e9a40-7d1b-4b8e-a0c3-55e2d9b17c42";
  ProjectsScreen& screen = openScreen();
  ProjectCard* card = screen.grid()->projectCard(qs(shared.id));
  ASSERT_NE(card, nullptr);

  card->runMenuAction("delete");
  ConfirmDialog* confirm = findVisible<ConfirmDialog>(&screen);
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);

  // Waits for the level, not the text, so a wrong message fails with a readable comparison below
  // instead of a timeout.
  ASSERT_TRUE(waitUntil([&] { return snackBar() && snackBar()->level() == SnackBarLevel::error; }));
  EXPECT_EQ(snackBar()->text(), "Only the project's owner can delete it");
  // Nothing was deleted, so there is nothing to undo and the bar carries no action.
  EXPECT_EQ(snackBar()->actionButton(), nullptr);
  EXPECT_EQ(screen.view(), ProjectsScreen::View::grid);
  EXPECT_NE(screen.grid()->projectCard(qs(shared.id)), nullptr);
  auto stored = projects_->getProjectById(shared.id);
  // Two separate conditions: the query has to succeed, and it has to find the project. Only then
  // may the entity be read.
  ASSERT_TRUE(stored.ok() && stored.value());
  EXPECT_FALSE(stored.value()->deletedAt.has_value());
}

TEST_F(HomeTest, FailedOperationKeepsTheGridAndShowsTheMessageBar) {
  // One project has to exist beforehand, or there would be no grid for the failure to leave
  // standing.
  const ProjectEntity kept = addProject("Kept", 1000);
  ProjectsScreen& screen = openScreen();
  ASSERT_EQ(screen.view(), ProjectsScreen::View::grid);
  // A title the projects table refuses makes the creation fail.
  bloc_->add(CreateProjectEvent("", std::nullopt, ProjectType::novel, std::nullopt, std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return snackBar() && snackBar()->level() == SnackBarLevel::error; }));
  EXPECT_EQ(snackBar()->text(), "Failed to create project. Please try again.");
  EXPECT_EQ(screen.view(), ProjectsScreen::View::grid);
  EXPECT_NE(screen.grid()->projectCard(qs(kept.id)), nullptr);
  // The grid on screen stays live: a search still filters it.
  screen.searchField()->setText("no such title");
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::noResults; }));
}

// A dropped tile takes the middle of its new neighbours' sort orders. Gamma (5000) lands between
// Alpha (1000) and Beta (3000), so it is stored with (1000 + 3000) / 2 = 2000 and the neighbours
// need no new value.
TEST_F(HomeTest, ManualDragShowsTheSlotAndStoresTheMidpoint) {
  const ProjectEntity a = addProject("Alpha", 1000);
  addProject("Beta", 3000);
  const ProjectEntity c = addProject("Gamma", 5000);
  ProjectsScreen& screen = openScreen();
  UnifiedProjectGrid* grid = screen.grid();
  ASSERT_NE(grid, nullptr);
  ProjectCard* dragged = grid->projectCard(qs(c.id));
  ASSERT_NE(dragged, nullptr);

  // A real press and move on the tile starts the drag.
  const QPoint grab = dragged->rect().center();
  QTest::mousePress(dragged, Qt::LeftButton, {}, grab);
  // A move has no button of its own, hence NoButton, while the held left button goes into the
  // buttons argument. Without that the tile would see a plain hover. The 40 pixels are enough for
  // it to count as a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 0)), dragged->mapToGlobal(QPointF(grab + QPoint(40, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dragged, &move);
  ASSERT_TRUE(grid->isDragging());
  EXPECT_EQ(grid->draggedKey(), qs(c.id));

  // Over the second cell: the slot sits between Alpha and Beta.
  const GridMetrics m = grid->metrics();
  // Cells count from zero, so index 1 is the second one. The point lies halfway across it and 20
  // below its top.
  const QPoint second(static_cast<int>(cellLeft(m, 1) + m.itemWidth / 2), static_cast<int>(cellTop(m, 1) + 20));
  grid->pointerMoved(second);
  EXPECT_EQ(grid->dropIndex(), 1);
  GapPlaceholder* gap = grid->gapPlaceholder();
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->label()->text(), "Drop here");

  grid->pointerReleased(second);
  EXPECT_FALSE(grid->isDragging());
  // The drag ends at once but the new order is written later, so the store is polled until it
  // holds the midpoint.
  ASSERT_TRUE(waitUntil([&] {
    auto stored = projects_->getProjectById(c.id);
    return stored.ok() && stored.value() && stored.value()->sortOrder == 2000;
  }));
  // The grid catches up separately from the store, so its order gets a wait of its own. Gamma now
  // stands second, with Alpha still first.
  ASSERT_TRUE(waitUntil([&] { return idOf(screen.grid()->items()[1]) == c.id; }));
  EXPECT_EQ(idOf(screen.grid()->items()[0]), a.id);
}

TEST_F(HomeTest, ProjectDroppedOnASeriesCardBecomesABook) {
  auto saga = series_->createSeries("Saga", "");
  ASSERT_TRUE(saga.ok());
  // The large sort order is easy to recognise, so the last check can tell whether the drop has
  // rewritten it.
  const ProjectEntity book = addProject("First Book", 900000);
  ProjectsScreen& screen = openScreen();
  UnifiedProjectGrid* grid = screen.grid();
  SeriesCard* card = grid->seriesCard(qs(saga.value().id));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->countLabel()->text(), "0 books");

  // Starts the drag directly on the grid by the project's key, leaving out the press and move that
  // a pointer would need.
  grid->dragStarted(qs(book.id));
  // The card's geometry is relative to the grid's content widget; adding that widget's position
  // turns it into the coordinates pointerMoved takes, scroll offset included.
  const QPoint onCard = card->geometry().center() + grid->widget()->pos();
  grid->pointerMoved(onCard);
  EXPECT_TRUE(card->isDropHovered());
  grid->pointerReleased(onCard);

  // The grid may be absent while the screen rebuilds, so each poll checks both the grid and the
  // card before reading the count.
  ASSERT_TRUE(waitUntil([&] {
    SeriesCard* shown = screen.grid() ? screen.grid()->seriesCard(qs(saga.value().id)) : nullptr;
    return shown && shown->countLabel()->text() == "1 book";
  }));
  // A book of a series leaves the loose tiles, and its order is untouched.
  EXPECT_EQ(screen.grid()->projectCard(qs(book.id)), nullptr);
  EXPECT_EQ(projects_->getProjectById(book.id).value()->sortOrder, 900000);
}

TEST_F(HomeTest, AddToANewSeriesFromTheTileMenu) {
  const ProjectEntity loose = addProject("Loose Leaf", 1000);
  ProjectsScreen& screen = openScreen();
  screen.grid()->projectCard(qs(loose.id))->runMenuAction("add_to_series");
  AddToSeriesDialog* dialog = findVisible<AddToSeriesDialog>(&screen);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->seriesEntries().isEmpty());
  EXPECT_EQ(dialog->emptyText()->text(), "No series yet. Create your first series to organize your books.");
  // The same dialog switches to its form for a new series, so the pointer stays valid and only the
  // title changes.
  QTest::mouseClick(dialog->createFirstButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->titleLabel()->text(), "New Series");

  // The ampersand is shown, not taken as a mnemonic marker.
  EXPECT_EQ(dialog->createAndAddButton()->text(), "Create && Add");
  // Qt draws "&&" as one ampersand, and the accessible name has to read the same way as the drawn
  // text, with a single one.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog->createAndAddButton())->text(QAccessible::Name),
            "Create & Add");
  // A name made only of spaces counts as empty, so the button stays disabled.
  QTest::keyClicks(dialog->nameField(), "   ");
  EXPECT_FALSE(dialog->createAndAddButton()->isEnabled());
  // Return must not get round the disabled button: the dialog has to stay open with the blank
  // name.
  QTest::keyClick(dialog->nameField(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  // The padding tests trimming: both the message and the stored name below are expected as
  // "Tidewater" without spaces.
  dialog->nameField()->setText("  Tidewater  ");
  QTest::mouseClick(dialog->createAndAddButton(), Qt::LeftButton);

  ASSERT_TRUE(waitUntil([&] { return snackBar() && snackBar()->text() == "Series \"Tidewater\" created and project added"; }));
  // The message and the reloaded state arrive independently, so seeing the first does not yet mean
  // the project is in the map.
  ASSERT_TRUE(waitUntil([&] {
    const auto* loaded = std::get_if<ProjectsLoaded>(&bloc_->state());
    return loaded && loaded->projectSeriesMap.contains(loose.id);
  }));
  const auto* loaded = std::get_if<ProjectsLoaded>(&bloc_->state());
  ASSERT_EQ(loaded->series.size(), 1u);
  EXPECT_EQ(loaded->series[0].name, "Tidewater");
  EXPECT_EQ(loaded->series[0].description, "");
}

TEST_F(HomeTest, GridColumnsFollowTheGridWidth) {
  addProject("Only", 1000);
  ProjectsScreen& screen = openScreen();
  UnifiedProjectGrid* grid = screen.grid();
  struct Case {
    int width;
    int columns;
  };
  // 1200 is the widest grid that still has three columns; one pixel more, 1201, gives four.
  for (const Case& c : {Case{500, 1}, Case{800, 2}, Case{1200, 3}, Case{1201, 4}}) {
    SCOPED_TRACE(c.width);
    // Taken out of the screen, the grid is a window of its own, and no layout overrides the width
    // set next.
    grid->setParent(nullptr);
    grid->resize(c.width, 900);
    grid->show();
    QApplication::processEvents();
    // Guards the case itself: if a frame or scroll bar took some of the width, the column count
    // would be measured at another width than the one listed.
    ASSERT_EQ(grid->viewport()->width(), c.width);
    EXPECT_EQ(grid->columnCount(), c.columns);
  }
  // Without a parent the grid is no longer deleted along with the screen, so the test has to
  // dispose of it.
  grid->deleteLater();
}

TEST_F(HomeTest, SortChoiceGoesToTheHolderAndThePreference) {
  addProject("One", 1000);
  ProjectsScreen& screen = openScreen();
  screen.chooseSortMode(ProjectSortMode::alphabetical);
  // The choice must arrive in the bloc's state; the stored preference, the tooltip and the tiles
  // are checked after that.
  ASSERT_TRUE(waitUntil([&] {
    const auto* loaded = std::get_if<ProjectsLoaded>(&bloc_->state());
    return loaded && loaded->sortMode == ProjectSortMode::alphabetical;
  }));
  EXPECT_EQ(preferences_->getString("project_sort_mode").value(), std::optional<std::string>("alphabetical"));
  EXPECT_EQ(screen.sortButton()->toolTip(), "Sort projects: Alphabetical");
  // Outside the manual order tiles cannot be dragged.
  EXPECT_FALSE(screen.grid()->projectCard(qs(idOf(screen.grid()->items().front())))->isDraggable());
}

// A press beside New Project closes it only while nothing has been typed.
TEST_F(HomeTest, APressOutsideKeepsADialogWithTypedText) {
  ProjectsScreen& screen = openScreen();
  // The untouched round has to close the dialog and the typed round has to keep it, so typed
  // doubles as the expected visibility.
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "untouched");
    QTest::mouseClick(screen.newProjectButton(), Qt::LeftButton);
    auto* dialog = findVisible<CreateProjectDialog>(screen.window());
    ASSERT_NE(dialog, nullptr);
    if (typed) QTest::keyClicks(dialog->titleField(), "Tidewater");
    QWidget* layer = ModalLayer::openOver(dialog);
    ASSERT_NE(layer, nullptr);
    // A point near the layer's top left corner, away from the dialog, so the press lands on the
    // layer itself.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(4, 4));
    QApplication::processEvents();
    EXPECT_EQ(dialog->isVisible(), typed);
    if (typed) {
      EXPECT_EQ(dialog->titleField()->text(), "Tidewater");
      // The press left this dialog open, so it is closed explicitly before the test ends.
      dialog->reject();
    }
    QApplication::processEvents();
  }
}

// The holder keeps its query when the home is left; the next home shows it
// in the field, so what filters the grid is on screen.
TEST_F(HomeTest, AKeptSearchIsShownInTheFieldOfTheNextHome) {
  addProject("Alpha", 1000);
  addProject("Beta", 2000);
  openScreen();
  QTest::keyClicks(screen_->searchField(), "Alp");
  ASSERT_TRUE(waitUntil([&] { return screen_->grid() && screen_->grid()->items().size() == 1u; }));

  screen_.reset();  // opening Alpha replaces the home
  // With load set to false no fresh load is asked for, so the text and the filtered grid both have
  // to come from the state the bloc kept.
  ProjectsScreen& again = openScreen(AppTheme::lightTheme(), {1280, 800}, /*load=*/false);
  EXPECT_EQ(again.searchField()->text(), "Alp");
  ASSERT_NE(again.grid(), nullptr);
  ASSERT_EQ(again.grid()->items().size(), 1u);
  EXPECT_EQ(std::get<ProjectHomeItem>(again.grid()->items().front()).project.title, "Alpha");
  // The field was filled by the screen and not by typing, yet its clear action must be visible. It
  // is found among the field's actions by its tooltip.
  const auto actions = again.searchField()->actions();
  EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [](const QAction* a) {
    return a->toolTip() == "Clear search text" && a->isVisible();
  }));

  // Clearing must reset the kept query too, not just the text: both projects come back.
  again.searchField()->clear();
  ASSERT_TRUE(waitUntil([&] { return again.grid() && again.grid()->items().size() == 2u; }));
}

// Every sort mode orders the grid; series take part by their own name or stamps.
TEST_F(HomeTest, TheGridFollowsTheChosenSortMode) {
  addProject("Cedar", 1000);
  addProject("apple", 3000);
  auto saga = series_->createSeries("Birch Saga", "");
  ASSERT_TRUE(saga.ok());
  // Gives the series the order 2000, so in manual mode it falls between Cedar (1000) and apple
  // (3000).
  ASSERT_TRUE(series_->updateSeriesSortOrder(saga.value().id, 2000).ok());
  ProjectsScreen& screen = openScreen();
  // Reads the grid afresh on each call, so the same lambda serves for polling and for the failure
  // message.
  const auto order = [&] {
    QStringList names;
    for (const HomeGridItem& item : screen.grid()->items()) {
      if (const auto* p = std::get_if<ProjectHomeItem>(&item)) names << qs(p->project.title);
      else names << qs(std::get<SeriesHomeItem>(item).series.name);
    }
    return names;
  };
  ASSERT_NE(screen.grid(), nullptr);
  EXPECT_EQ(order(), (QStringList{"Cedar", "Birch Saga", "apple"}));
  screen.chooseSortMode(ProjectSortMode::alphabetical);
  // Letter case is ignored: by character codes the lower-case "apple" would come last. The
  // streamed text is evaluated only on failure and then shows the order the grid ended up with.
  ASSERT_TRUE(waitUntil([&] { return order() == QStringList({"apple", "Birch Saga", "Cedar"}); })) << order().join(", ").toStdString();
  // Going back to manual has to bring back the stored orders, which shows that sorting by name did
  // not overwrite them.
  screen.chooseSortMode(ProjectSortMode::manual);
  ASSERT_TRUE(waitUntil([&] { return order() == QStringList({"Cedar", "Birch Saga", "apple"}); })) << order().join(", ").toStdString();
  EXPECT_TRUE(screen.grid()->projectCard(qs(idOf(screen.grid()->items().front())))->isDraggable());
}

// One tutorial a visit: the welcome, when it shows, keeps the home's own for
// a later visit, even once it has been closed.
TEST_F(HomeTest, AVisitShowsOneTutorialAtMost) {
  struct Case {
    const char* name;
    bool welcomeShows;
    QStringList asked;
  };
  for (const Case& c : {Case{"welcome shown", true, {"welcome"}}, Case{"welcome seen before", false, {"welcome", "projects"}}}) {
    SCOPED_TRACE(c.name);
    QStringList asked;
    // Stands for the welcome while it is open. It is shared because the callback hands out its
    // future and the test finishes it later; a QPromise destroyed unfinished would cancel that
    // future.
    auto open = std::make_shared<QPromise<void>>();
    moreDeps_ = [&](ProjectsScreenDeps& deps) {
      // The returned future tells the home what happened: unfinished means the tutorial is on
      // screen, already finished means it did not show.
      deps.showTutorialIfNeeded = [&, open](QWidget*, const QString& id) {
        asked << id;
        QPromise<void>* promise = open.get();
        QPromise<void> done;
        if (id == QLatin1String("welcome") && c.welcomeShows) {
          promise->start();
          return promise->future();
        }
        done.start();
        done.finish();
        return done.future();
      };
    };
    openScreen();
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
    // Gives the home the chance to ask for a second tutorial while the welcome is still open.
    QApplication::processEvents();
    if (c.welcomeShows) open->finish();  // the writer closes it
    // A second round of events after closing: the home must not ask for "projects" now either, so
    // asked still holds just "welcome" in the first case.
    QApplication::processEvents();
    EXPECT_EQ(asked, c.asked);
    // The callback refers to this round's locals, so the screen has to go before they do.
    screen_.reset();
  }
}

}  // namespace
}  // namespace tellwick::projects::testing

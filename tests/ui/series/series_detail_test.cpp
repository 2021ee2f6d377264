// The series detail screen over a real database: what a writer sees and
// does on its four tabs. Pictures for the documentation are written only
// when TELLWICK_SCREENSHOT_DIR names a folder.

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/project_scaffold_service.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_form_dialogs.h"
#include "features/projects/presentation/home_card_base.h"
#include "features/projects/presentation/project_card.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/bloc/series_bloc.h"
#include "features/series/data/repositories/continuity_repository.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/projects/presentation/series/books_tab.h"
#include "features/projects/presentation/series/continuity_tracker.h"
#include "features/projects/presentation/series/series_bible_tab.h"
#include "features/projects/presentation/series/series_detail_route_screen.h"
#include "features/projects/presentation/series/series_timeline_view.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::series {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Each test runs on its own repositories and projects bloc over the base fixture's database. A
// test usually seeds data through the repositories, calls open() for the screen, then compares
// what the page shows with what the repositories hold. The screen's way out (back, open project,
// open timeline) ends in callbacks that only record the call, so no other screen is needed.
class SeriesDetailTest : public tellwick::testing::DatabaseTest {
 protected:
  // The function-local static builds the registry once and keeps it until the process ends, so
  // every test in the suite measures its labels and dialogs with the same fonts.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }

  void SetUp() override {
    DatabaseTest::SetUp();
    // Tables come before the repositories and the bloc, because the load event added at the end of
    // SetUp reads from them.
    tellwick::testing::forEachTable(db(), [this](const auto& table) { createTable(table); });
    // The lambda reads signedIn_ at the moment it is called, not a copy taken here. A test can
    // therefore create a project as one writer and go on as another with the same repository.
    projects_ = std::make_shared<projects::ProjectRepository>(db(), [this] { return signedIn_; });
    series_ = std::make_shared<SeriesRepository>(db());
    continuity_ = std::make_shared<ContinuityRepository>(db());
    projectsBloc_ = std::make_shared<projects::ProjectsBloc>(
        projects_, std::make_shared<projects::ProjectScaffoldService>(db()), series_,
        std::make_shared<plotting::StoryTemplateScaffoldService>(db(), *projects_), projects::InitialSyncSource{},
        std::make_shared<InMemoryPreferenceStore>());
    projectsBloc_->add(projects::LoadProjectsEvent{});
  }
  void TearDown() override {
    // The order matters: the screen holds the projects bloc by raw pointer and its callbacks
    // capture this fixture, so it goes first. Events still queued then run while the bloc exists,
    // and the base class takes down the database last.
    screen_.reset();
    QApplication::processEvents();
    projectsBloc_.reset();
    DatabaseTest::TearDown();
  }

  // Shows a new screen for the series and returns its page. The page belongs to screen_, so the
  // reference is dead after screen_.reset() or another call to open(). Data that a test wants in
  // the first view must be stored before this call.
  SeriesDetailPage& open(const std::string& seriesId, const ThemeData& theme = AppTheme::lightTheme(),
                         QSize size = {1280, 820}) {
    applyTheme(*qApp, theme);
    // The look is set for the whole application, and the snack bar provider outlives this call. It
    // captures the theme by value because the default argument is a temporary that dies with the
    // caller's statement.
    setAppSnackBarColorSchemeProvider([theme] { return theme.colorScheme; });
    SeriesDetailServices services;
    // The blocs are made on request, but over the fixture's own repositories. A fact or book that
    // a test writes directly through series_ or continuity_ thus goes through the same object the
    // screen works with.
    services.makeSeriesBloc = [this] { return std::make_shared<SeriesBloc>(series_); };
    services.makeContinuityBloc = [this] { return std::make_shared<ContinuityBloc>(continuity_); };
    services.projectsBloc = projectsBloc_.get();
    services.projects = projects_;
    services.characters = std::make_shared<characters::CharacterRepositoryImpl>(db());
    services.timeline = std::make_shared<timeline::TimelineRepository>(db());
    services.theme = [theme] { return theme; };
    services.goBack = [this] { ++backs_; };
    services.openProject = [this](const QString& id) { opened_ << id; };
    services.openTimeline = [this](const QString& id) { timelines_ << id; };
    screen_ = std::make_unique<SeriesDetailRouteScreen>(qs(seriesId), std::move(services));
    screen_->resize(size);
    screen_->show();
    // Runs the pending show and layout events, so that sizes and visibility can be checked as soon
    // as open() returns.
    QApplication::processEvents();
    return *screen_->page();
  }

  projects::ProjectEntity addProject(const std::string& title) {
    return projects_->createProject(title, std::nullopt, projects::ProjectType::novel).value();
  }
  // A series with books of these titles, in this order.
  std::string seriesWith(const std::vector<std::string>& titles) {
    const auto saga = series_->createSeries("The Ember Crown", "").value();
    for (const auto& title : titles) {
      const auto p = addProject(title);
      // Titles are the keys by which tests find their projects again, so they must differ within a
      // test: a repeated title would overwrite the first id.
      ids_[title] = p.id;
      series_->addBookToSeries(p.id, saga.id).value();
    }
    return saga.id;
  }
  // Reads the order from the repository, not from the screen, to prove that a move was stored.
  // Each entry is the title and the zero-based place, such as "C@1". A book whose project is not
  // in ids_ is left out of the list.
  std::vector<std::string> storedOrder(const std::string& seriesId) {
    std::vector<std::string> out;
    const auto books = series_->getBooksInSeries(seriesId).value();
    for (const auto& b : books) {
      for (const auto& [title, id] : ids_) {
        if (id == b.projectId) out.push_back(title + "@" + std::to_string(b.bookOrder));
      }
    }
    return out;
  }
  // Searches from the window down, since the bar need not be a child of the page. Bars that exist
  // but are hidden are passed over, and the result is null when none is visible, so callers check
  // it first.
  AppSnackBar* snackBar() const {
    for (AppSnackBar* bar : screen_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar;
    }
    return nullptr;
  }
  // A press on `card`, a move far enough to start its drag, then a move and
  // a release over `target` (all as the card, which holds the press, sees them).
  void dragCard(QWidget* card, QWidget* target) {
    const QPoint grab = card->rect().center();
    QTest::mousePress(card, Qt::LeftButton, {}, grab);
    // Events go straight to the card instead of through the window under the pointer, as Qt does
    // for the widget that holds the mouse. The local position is worked out anew each time because
    // the card itself may have moved. Following Qt's rules, a move names no button but lists the
    // left one as held, while a release names the left button and lists none.
    const auto send = [card](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
      const QPointF local = card->mapFromGlobal(QPointF(global));
      QMouseEvent e(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
      QApplication::sendEvent(card, &e);
    };
    send(QEvent::MouseMove, card->mapToGlobal(grab + QPoint(40, 0)), Qt::LeftButton);
    // The target's centre is taken only after the first move has been handled, so a target that
    // shifts or appears once the drag begins is hit where it is now.
    const QPoint over = target->mapToGlobal(target->rect().center());
    send(QEvent::MouseMove, over, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, over, Qt::NoButton);
  }
  QDialog* openDialog() const {
    for (QDialog* d : screen_->window()->findChildren<QDialog*>()) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }

  // Who the projects repository takes for the signed-in writer.
  std::optional<std::string> signedIn_;
  std::shared_ptr<projects::ProjectRepository> projects_;
  std::shared_ptr<SeriesRepository> series_;
  std::shared_ptr<ContinuityRepository> continuity_;
  std::shared_ptr<projects::ProjectsBloc> projectsBloc_;
  std::unique_ptr<SeriesDetailRouteScreen> screen_;
  // Project id by title, filled by seriesWith().
  std::map<std::string, std::string> ids_;
  int backs_ = 0;
  QStringList opened_;
  QStringList timelines_;
};

// The page falls back to a message and the plain title "Series", and the back button must still
// reach the goBack callback, which counts the presses.
TEST_F(SeriesDetailTest, AnUnknownSeriesSaysSoAndStillGoesBack) {
  SeriesDetailPage& page = open("no-such-series");
  EXPECT_EQ(page.body(), SeriesDetailPage::Body::message);
  EXPECT_EQ(page.messageText(), "Series not found");
  EXPECT_EQ(page.titleText(), "Series");
  QTest::mouseClick(page.backButton(), Qt::LeftButton);
  EXPECT_EQ(backs_, 1);
}

TEST_F(SeriesDetailTest, BooksReorderByMenuAndDragAndLeaveByTheStrip) {
  const std::string saga = seriesWith({"A", "B", "C", "D"});
  SeriesDetailPage& page = open(saga);
  ASSERT_EQ(page.body(), SeriesDetailPage::Body::tabs);
  EXPECT_EQ(page.titleText(), "The Ember Crown");
  BooksTab* books = page.booksTab();
  EXPECT_EQ(books->headerText(), "4 books");
  EXPECT_EQ(books->shownTitles(), QStringList({"A", "B", "C", "D"}));
  EXPECT_EQ(books->columnCount(), 4);

  // cardFor() returns a more general type, and the menu and series label belong to ProjectCard.
  // The cast gives null for any other kind of card, hence the check before use.
  auto* b = dynamic_cast<projects::ProjectCard*>(books->cardFor(qs(ids_["B"])));
  ASSERT_NE(b, nullptr);
  // The label counts from one while the stored order counts from zero: B is stored at 1 and reads
  // "Book 2".
  EXPECT_EQ(b->seriesLabel()->text(), "Book 2 · The Ember Crown");
  b->runMenuAction("move_later");
  ASSERT_TRUE(waitUntil([&] { return books->shownTitles() == QStringList({"A", "C", "B", "D"}); }));
  EXPECT_THAT(storedOrder(saga), ElementsAre("A@0", "C@1", "B@2", "D@3"));

  // Arguments are the old and the new index. The list is A, C, B, D here, so the book at index 2
  // is B, and putting it at index 1 pushes C back to 2.
  books->moveBook(2, 1);  // back to A, B, C, D
  ASSERT_TRUE(waitUntil([&] { return books->shownTitles() == QStringList({"A", "B", "C", "D"}); }));
  // A dropped book takes the place of the one it lands on. A leaves index 0 and C stands at index
  // 2, so B and C move up and A ends at 2: B, C, A, D, with the stored places renumbered from zero
  // without gaps.
  dragCard(books->cardFor(qs(ids_["A"])), books->cardFor(qs(ids_["C"])));
  ASSERT_TRUE(waitUntil([&] { return books->shownTitles() == QStringList({"B", "C", "A", "D"}); }));
  EXPECT_THAT(storedOrder(saga), ElementsAre("B@0", "C@1", "A@2", "D@3"));

  dragCard(books->cardFor(qs(ids_["D"])), books->removeZone());
  ASSERT_NE(snackBar(), nullptr);
  EXPECT_EQ(snackBar()->text(), "Book removed from series");
  ASSERT_TRUE(waitUntil([&] { return books->shownTitles() == QStringList({"B", "C", "A"}); }));
  // Back on the home grid: no longer a book of any series.
  ASSERT_TRUE(waitUntil([&] {
    // get_if gives null while the bloc is in any other state, which simply keeps the wait going.
    // Asking for A as well as D matters: an empty map would also lack D, but would not show that
    // the other books kept their series.
    const auto* loaded = std::get_if<projects::ProjectsLoaded>(&projectsBloc_->state());
    return loaded && !loaded->projectSeriesMap.contains(ids_["D"]) && loaded->projectSeriesMap.contains(ids_["A"]);
  }));

  // Open goes to the project.
  dynamic_cast<projects::ProjectCard*>(books->cardFor(qs(ids_["A"])))->runMenuAction("open");
  EXPECT_EQ(opened_, QStringList({qs(ids_["A"])}));
}

TEST_F(SeriesDetailTest, DeletedBooksHideArchivedShowAndMissingOnesKeepTheirId) {
  const std::string saga = seriesWith({"Kept", "Deleted", "Archived"});
  ASSERT_TRUE(projects_->deleteProject(ids_["Deleted"]).ok());
  ASSERT_TRUE(projects_->archiveProject(ids_["Archived"]).ok());
  // This id belongs to no project, so the book has no title to show. The tab uses the first eight
  // characters of the id instead: "0123456789abcdef" becomes "01234567". It counts in the header
  // too, which makes three books with Kept and Archived.
  series_->addBookToSeries("0123456789abcdef", saga).value();
  SeriesDetailPage& page = open(saga);
  BooksTab* books = page.booksTab();
  EXPECT_EQ(books->shownTitles(), QStringList({"Kept", "Archived", "01234567"}));
  EXPECT_EQ(books->headerText(), "3 books");
  // The title list above shows that the book is there; the null cast shows that it is not drawn as
  // an ordinary project card.
  EXPECT_EQ(dynamic_cast<projects::ProjectCard*>(books->cardFor("0123456789abcdef")), nullptr);

  // Every live project is a book already (the deleted one does not count).
  books->showAddExistingDialog();
  ASSERT_NE(snackBar(), nullptr);
  EXPECT_EQ(snackBar()->text(), "All projects are already in this series.");

  // Restoring the deleted project brings its book back.
  ASSERT_TRUE(projects_->restoreDeletedProject(ids_["Deleted"]).ok());
  // The restore went through the repository, so the bloc is told to read the projects again. The
  // three books shown before plus the restored one make four.
  projectsBloc_->add(projects::RefreshProjectsEvent{});
  ASSERT_TRUE(waitUntil([&] { return books->shownTitles().size() == 4; }));
}

// A book another writer owns, shared with this one: its delete from the
// series is refused on the books tab in the writer's words, and it stays.
TEST_F(SeriesDetailTest, AMembersDeleteOfTheOwnersBookIsRefusedOnTheBooksTab) {
  // The project is created while the first writer is signed in, and the switch comes before the
  // screen opens. With the two the other way round, the delete would come from the owner and would
  // not be refused.
  signedIn_ = "8b0c3f1e-0a51-4c57-9d59-3c1f5a0c2d11";
  const std::string saga = seriesWith({"Owner's Book"});
  signedIn_ = "2f6e9a40-7d1b-4b8e-a0c3-55e2d9b17c42";
  SeriesDetailPage& page = open(saga);
  BooksTab* books = page.booksTab();
  auto* card = dynamic_cast<projects::ProjectCard*>(books->cardFor(qs(ids_["Owner's Book"])));
  ASSERT_NE(card, nullptr);
  card->runMenuAction("delete");
  QAbstractButton* confirm = nullptr;
  for (auto* dialog : screen_->window()->findChildren<projects::ConfirmDialog*>()) {
    if (dialog->isVisible()) confirm = dialog->confirmButton();
  }
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm, Qt::LeftButton);
  // The refusal arrives some time after the click, so there may be no bar yet and the pointer is
  // tested before its level. Waiting for the error level also keeps an earlier bar of another kind
  // from ending the wait.
  ASSERT_TRUE(waitUntil([&] { return snackBar() && snackBar()->level() == SnackBarLevel::error; }));
  EXPECT_EQ(snackBar()->text(), "Only the project's owner can delete it");
  EXPECT_EQ(books->shownTitles(), QStringList({"Owner's Book"}));
  // A card that stays could merely be out of date, so the stored project is checked too: it must
  // still exist and carry no deletion time.
  EXPECT_FALSE(projects_->getProjectById(ids_["Owner's Book"]).value()->deletedAt.has_value());
}

TEST_F(SeriesDetailTest, PromotingOffersOnlyCharactersNotSharedYet) {
  const std::string saga = seriesWith({"Dawn"});
  // Writes the row with plain SQL, which fixes each column the promotion will read. An ASSERT in a
  // lambda leaves only the lambda, so after a failed insert the test itself would go on.
  const auto exec = [&](const std::string& id, const std::string& name) {
    ASSERT_TRUE(connection()
                    .execute("INSERT INTO characters (id, project_id, name, role, full_name, personality_traits_json,"
                             " created_at, updated_at) VALUES (?, ?, ?, 'protagonist', 'Elena Vance', '[\"brave\"]',"
                             " '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
                             {id, ids_["Dawn"], name})
                    .ok());
  };
  exec("c1", "Elena");
  SeriesDetailPage& page = open(saga);
  page.selectTab(SeriesDetailPage::Tab::bible);
  SeriesBibleTab* bible = page.bibleTab();
  EXPECT_TRUE(bible->promoteButton()->isEnabled());

  // The call returns while its dialog is still open, which lets the test look for the dialog and
  // click in it.
  bible->promoteFromBook(qs(ids_["Dawn"]));
  QDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QAbstractButton* row = nullptr;
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
    if (b->accessibleName() == "Elena") row = b;
  }
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return bible->shownNames() == QStringList({"Elena"}); }));
  const auto shared = series_->getSharedCharacters(saga).value();
  ASSERT_EQ(shared.size(), 1u);
  // The comparison is on the dumped text, so the order of the keys counts as well as their values.
  // The traits, stored as JSON text in the table, must come out as a real array and not as a
  // quoted string. The name is no part of this data.
  EXPECT_EQ(shared[0].baseData.dump(), R"({"fullName":"Elena Vance","role":"protagonist","personalityTraits":["brave"]})");

  // Elena was the book's only character and is shared now, so nothing is left to offer and a snack
  // bar message takes the place of the dialog.
  bible->promoteFromBook(qs(ids_["Dawn"]));
  ASSERT_NE(snackBar(), nullptr);
  EXPECT_EQ(snackBar()->text(), "No characters available to promote from this book.");
}

TEST_F(SeriesDetailTest, ContinuityFactsAreAddedCheckedAndFiltered) {
  const std::string saga = seriesWith({"Dawn"});
  SeriesDetailPage& page = open(saga);
  // The add button is tied to the continuity tab: hidden on the tab the page starts with, visible
  // once that tab is chosen.
  EXPECT_FALSE(page.addFactButton()->isVisible());
  page.selectTab(SeriesDetailPage::Tab::continuity);
  ASSERT_TRUE(page.addFactButton()->isVisible());
  ContinuityTracker* tracker = page.continuityTracker();
  EXPECT_EQ(tracker->shownMessage(), "No continuity facts yet");

  // A statement of spaces only is refused; the dialog stays.
  QTest::mouseClick(page.addFactButton(), Qt::LeftButton);
  QDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<QPlainTextEdit*>();
  // The statement has room for a few sentences.
  EXPECT_GE(dialog->width(), 480);
  EXPECT_GE(field->height(), 4 * field->fontMetrics().lineSpacing());
  field->setPlainText("   ");
  QPushButton* add = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->text() == "Add") add = b;
  }
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible());
  // The refused dialog is still open, so the same field and button serve again. Outer spaces are
  // dropped, and "  Elena has blue eyes " is stored as "Elena has blue eyes". The category was
  // left untouched, which gives "other".
  field->setPlainText("  Elena has blue eyes ");
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return tracker->shownStatements() == QStringList({"Elena has blue eyes"}); }));
  EXPECT_EQ(continuity_->getFacts(saga).value()[0].category, ContinuityCategory::other);

  // These two facts bypass the dialog, and the tracker has to pick them up from the repository
  // without any action on the screen. The green eyes share subject and category with the blue
  // ones; the capital contradicts neither.
  continuity_->addFact(saga, "Elena has green eyes", ContinuityCategory::other).value();
  continuity_->addFact(saga, "The capital is Eldoria", ContinuityCategory::locations).value();
  ASSERT_TRUE(waitUntil([&] { return tracker->shownStatements().size() == 3; }));
  QTest::mouseClick(tracker->checkButton(), Qt::LeftButton);
  // The badge counts flagged facts, not pairs: blue and green contradict each other and both are
  // flagged, which gives 2.
  ASSERT_TRUE(waitUntil([&] { return tracker->badgeCount() == 2; }));
  // The labelled button says what the check found.
  EXPECT_EQ(tracker->checkButton()->text(), "Check contradictions");
  ASSERT_NE(snackBar(), nullptr);
  EXPECT_EQ(snackBar()->text(), "2 possible contradictions found");
  const auto facts = continuity_->getFacts(saga).value();
  // Blue is looked for at indexes 1 and 2 only, which relies on the list not starting with it. The
  // checks below need its id because facts are addressed by id, whatever their place in the list.
  const std::string blue = facts[1].statement == "Elena has blue eyes" ? facts[1].id : facts[2].id;
  EXPECT_EQ(tracker->factSubtitle(qs(blue)), "Potential conflict with: \"Elena has green eyes\"");
  EXPECT_EQ(tracker->factTooltip(qs(blue)), "Potential conflict with: \"Elena has green eyes\"");
  EXPECT_EQ(tracker->menuTexts(qs(blue)), QStringList({"Edit", "Clear contradiction", "Delete"}));

  // Pressing the chosen chip again shows every category; the badge still counts hidden facts.
  QTest::mouseClick(tracker->chip(ContinuityCategory::locations), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return tracker->shownStatements() == QStringList({"The capital is Eldoria"}); }));
  EXPECT_EQ(tracker->badgeCount(), 2);
  QTest::mouseClick(tracker->chip(ContinuityCategory::locations), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return tracker->shownStatements().size() == 3; }));
  // The chip for no category stands for all of them, and it becomes the chosen one again when the
  // category chip is released.
  EXPECT_TRUE(tracker->chip(std::nullopt)->isChecked());
  tracker->searchField()->setText("nothing like it");
  ASSERT_TRUE(waitUntil([&] { return tracker->shownMessage() == "No matching facts"; }));

  // The search text still hides every fact, yet the action works because it takes the id. Only
  // blue loses its flag; green keeps its own, so the badge falls from 2 to 1 and not to 0.
  tracker->runAction(qs(blue), "clearFlag");
  ASSERT_TRUE(waitUntil([&] { return tracker->badgeCount() == 1; }));
}

TEST_F(SeriesDetailTest, TheTimelineMergesTheBooksAndOpensTheTappedOne) {
  const std::string saga = seriesWith({"Dawn", "Dusk"});
  // The title doubles as the row id, so titles must differ even between books. A default
  // sql::Value is stored as NULL, which is how Prologue gets no year.
  const auto event = [&](const std::string& book, const std::string& title, int sort, sql::Value year) {
    ASSERT_TRUE(connection()
                    .execute("INSERT INTO timeline_events (id, project_id, title, sort_order, year, created_at, updated_at)"
                             " VALUES (?, ?, ?, ?, ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
                             {title, ids_[book], title, sort, year})
                    .ok());
  };
  event("Dawn", "Siege", 2, 3);
  event("Dawn", "Prologue", 1, sql::Value());
  event("Dusk", "Exile", 0, 1);
  SeriesDetailPage& page = open(saga);
  page.selectTab(SeriesDetailPage::Tab::timeline);
  ASSERT_TRUE(waitUntil([&] { return page.isTimelineLoaded() && page.timelineView(); }));
  // Prologue has no year and comes first, then Exile in year 1 and Siege in year 3. Sort order
  // alone (0, 1, 2) would put Exile first, and one book after the other would put Siege before
  // Exile, so the expected list tells a real merge from both.
  EXPECT_EQ(page.timelineView()->cardTitles(), QStringList({"Prologue", "Exile", "Siege"}));
  EXPECT_EQ(page.timelineView()->legendTitles(), QStringList({"Dawn", "Dusk"}));
  // Card 1 counts from zero, so this is Exile, and the id passed on must be that of its book,
  // Dusk, not that of the event.
  page.timelineView()->tapCard(1);
  EXPECT_EQ(timelines_, QStringList({qs(ids_["Dusk"])}));

  // On the keys alone: Tab reaches a card, and Enter or Space opens its book's timeline.
  QFrame* siege = nullptr;
  for (QFrame* frame : page.timelineView()->findChildren<QFrame*>()) {
    if (frame->accessibleName() == "Siege") siege = frame;
  }
  ASSERT_NE(siege, nullptr);
  EXPECT_TRUE(siege->focusPolicy() & Qt::TabFocus);
  // Siege belongs to Dawn, and each key must open the timeline once. The two presses add Dawn
  // twice after the Dusk left by the tap.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(siege, key);
  EXPECT_EQ(timelines_, QStringList({qs(ids_["Dusk"]), qs(ids_["Dawn"]), qs(ids_["Dawn"])}));
}

TEST_F(SeriesDetailTest, NarrowWindowsUseTheShortTabLabels) {
  const std::string saga = seriesWith({"Dawn"});
  SeriesDetailPage& page = open(saga, AppTheme::lightTheme(), {480, 800});
  EXPECT_EQ(page.tabBar()->tabText(1), "Bible");
  EXPECT_EQ(page.tabBar()->tabText(2), "Facts");
  EXPECT_TRUE(page.tabBar()->usesScrollButtons());
  // The same page is made wider, not opened anew, so the labels must follow a resize and not just
  // the width at the start.
  screen_->resize(1000, 800);
  QApplication::processEvents();
  EXPECT_EQ(page.tabBar()->tabText(1), "Series Bible");
}

// The wrapped texts the page shows now, with their boxes in the page's coordinates.
std::vector<std::pair<QLabel*, QRect>> shownWrappedTexts(SeriesDetailPage& page) {
  // Labels on tabs that are not showing fail isVisible() and drop out. Mapping each box to the
  // page puts them all in one coordinate space, without which testing two boxes for overlap would
  // mean nothing. The pointers last only as long as the page.
  std::vector<std::pair<QLabel*, QRect>> out;
  for (QLabel* label : page.findChildren<QLabel*>()) {
    if (label->isVisible() && label->wordWrap() && !label->text().isEmpty()) {
      out.emplace_back(label, QRect(label->mapTo(&page, QPoint(0, 0)), label->size()));
    }
  }
  return out;
}

void saveSeriesPicture(QWidget& widget, const QString& name) {
  QApplication::processEvents();
  // The widget is drawn on every run, so a picture that cannot be made fails the test even when no
  // folder is named. With a folder set, the save must succeed as well; it does not create the
  // folder, and it replaces a file of the same name.
  const QPixmap picture = widget.grab();
  EXPECT_FALSE(picture.isNull());
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name)));
  }
}

// A series without books, facts or events, in a window of modest height:
// every empty view's text has the height its wrapped lines need and none
// runs into another, in both looks.
TEST_F(SeriesDetailTest, EmptyViewsShowTheirWholeTextWithoutOverlap) {
  const auto saga = series_->createSeries("The Ember Crown", "").value();
  for (const auto& [look, theme] : std::vector<std::pair<std::string, ThemeData>>{
           {"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}}) {
    // open() builds the new screen before its assignment would destroy the old one. Resetting
    // first keeps two screens from living side by side and keeps the theme change away from the
    // old one.
    screen_.reset();
    SeriesDetailPage& page = open(saga.id, theme, {720, 560});
    ASSERT_TRUE(waitUntil([&] { return page.body() == SeriesDetailPage::Body::tabs; }));
    for (auto tab : {SeriesDetailPage::Tab::books, SeriesDetailPage::Tab::bible, SeriesDetailPage::Tab::continuity,
                     SeriesDetailPage::Tab::timeline}) {
      SCOPED_TRACE(look + " tab " + std::to_string(static_cast<int>(tab)));
      page.selectTab(tab);
      if (tab == SeriesDetailPage::Tab::continuity) {
        ASSERT_TRUE(waitUntil([&] { return page.continuityTracker() && page.continuityTracker()->isVisible(); }));
      }
      QApplication::processEvents();
      const auto texts = shownWrappedTexts(page);
      // Without this floor, a tab that showed no wrapped text would pass, since the loops below
      // would have nothing to check.
      EXPECT_GE(texts.size(), 2u) << "an empty view shows a title and a text";
      for (std::size_t i = 0; i < texts.size(); ++i) {
        QLabel* label = texts[i].first;
        SCOPED_TRACE(label->text().toStdString());
        // heightForWidth() gives the height the wrapped text needs at the label's present width; a
        // smaller label would hide its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "its last lines are cut";
        // Starting at i + 1 compares each pair once and never a label with itself. Boxes that
        // merely touch do not count as intersecting.
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
          EXPECT_FALSE(texts[i].second.intersects(texts[j].second)) << "runs into " << texts[j].first->text().toStdString();
        }
      }
      // Indexed by the tab's enum value, so the names must stand in the order of
      // SeriesDetailPage::Tab; a tab added or moved there needs the same change here.
      static const char* const kNames[] = {"books", "bible", "continuity", "timeline"};
      saveSeriesPicture(*screen_, QStringLiteral("series-empty-%1-%2.png")
                                      .arg(QLatin1String(kNames[static_cast<int>(tab)]), QString::fromStdString(look)));
    }
  }
}

// The add-fact dialog's category drop-down takes the look it opens in.
TEST_F(SeriesDetailTest, TheAddFactDialogsDropDownTakesTheLook) {
  const std::string saga = seriesWith({"Dawn"});
  for (const auto& [look, theme] : std::vector<std::pair<std::string, ThemeData>>{
           {"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(look);
    screen_.reset();
    SeriesDetailPage& page = open(saga, theme, {1000, 700});
    ASSERT_TRUE(waitUntil([&] { return page.body() == SeriesDetailPage::Body::tabs; }));
    page.selectTab(SeriesDetailPage::Tab::continuity);
    QApplication::processEvents();
    ASSERT_TRUE(page.addFactButton()->isVisible());
    page.addFactButton()->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      // The dialog is looked for both among the application's top-level windows and below the
      // screen, so the test does not depend on how it is parented. The wait ends once either
      // search finds a visible one.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
      }
      for (QDialog* d : screen_->findChildren<QDialog*>()) {
        if (d->isVisible()) dialog = d;
      }
      return dialog != nullptr;
    }));
    auto* box = dialog->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    const QImage field = box->grab().toImage();
    // Averages the lightness of all pixels in the closed drop-down, from 0 for black to 1 for
    // white. Text and border are included, so the limits of 0.4 and 0.6 leave room for them, while
    // a middling grey of 0.5 fails in either look. The max() avoids dividing by zero for an empty
    // image.
    double lightness = 0;
    for (int y = 0; y < field.height(); ++y) {
      for (int x = 0; x < field.width(); ++x) lightness += field.pixelColor(x, y).lightnessF();
    }
    lightness /= std::max(1, field.width() * field.height());
    if (look == "dark") {
      EXPECT_LT(lightness, 0.4) << "a light field in the dark look";
    } else {
      EXPECT_GT(lightness, 0.6);
    }
    saveSeriesPicture(*dialog, QString::fromStdString("series-add-fact-" + look + ".png"));
    // Closes the dialog without adding a fact, before the next round destroys the screen under it.
    dialog->reject();
    QApplication::processEvents();
  }
}

TEST_F(SeriesDetailTest, PicturesInALightAndADarkLook) {
  const std::string saga = seriesWith({"Ember Crown I: Ashfall", "Ember Crown II: The Cinder Road",
                                       "Ember Crown III: Oathbound"});
  for (const auto& [title, words] : std::vector<std::pair<std::string, int>>{
           {"Ember Crown I: Ashfall", 98400}, {"Ember Crown II: The Cinder Road", 61250}, {"Ember Crown III: Oathbound", 4200}}) {
    auto p = projects_->getProjectById(ids_[title]).value().value();
    // Against the common target of 100000 words the three books stand at 98.4, 61.25 and 4.2
    // percent: nearly done, past the middle and barely begun.
    p.currentWordCount = words;
    p.targetWordCount = 100000;
    p.description = "The exiled heir gathers the broken oaths.";
    ASSERT_TRUE(projects_->updateProject(p).ok());
  }
  for (const auto& [statement, category] : std::vector<std::pair<std::string, ContinuityCategory>>{
           {"Elena has blue eyes", ContinuityCategory::characters},
           {"Elena has green eyes", ContinuityCategory::characters},
           {"Marek never learned to swim", ContinuityCategory::characters},
           {"The capital is Eldoria", ContinuityCategory::locations},
           {"The siege of Varn lasts nine days", ContinuityCategory::timeline}}) {
    continuity_->addFact(saga, statement, category).value();
  }
  // The check runs in a bloc of its own, with no screen open, and its flags reach the later
  // screens through the shared repository. Nothing waits for it here; the wait for a badge of 2,
  // the blue and green eyes, does that before the continuity picture is taken.
  ContinuityBloc checker(continuity_);
  checker.add(RunContradictionCheck{saga});
  for (const auto& [name, theme] : std::vector<std::pair<QString, ThemeData>>{{"", AppTheme::lightTheme()},
                                                                             {"-dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(name.toStdString());
    screen_.reset();
    SeriesDetailPage& page = open(saga, theme, {1200, 760});
    ASSERT_TRUE(waitUntil([&] { return page.booksTab()->shownTitles().size() == 3; }));
    saveSeriesPicture(*screen_, "series-books" + name + ".png");
    page.selectTab(SeriesDetailPage::Tab::continuity);
    ASSERT_TRUE(waitUntil([&] { return page.continuityTracker()->badgeCount() == 2; }));
    saveSeriesPicture(*screen_, "series-continuity" + name + ".png");
  }
}

}  // namespace
}  // namespace tellwick::series

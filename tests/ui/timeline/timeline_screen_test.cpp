/*
 * Drives the whole timeline screen against a real database in a temporary directory. Tests write
 * rows through the repository or raw SQL, open the screen, act on its buttons and menus, then read
 * back either the widgets or the stored rows. The event editor, the tutorial and the opening of
 * documents are replaced by lambdas that record their calls in the fixture, and delayed reloads
 * run on a clock that moves only when a test advances it. A change therefore shows in the source
 * lists after events are processed and the clock has moved on, unless the test calls
 * loadSourceData itself.
 */
#include <QAccessible>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <sqlcipher/sqlite3.h>
#include <algorithm>

#include <map>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/timeline/presentation/screens/timeline_screen.h"
#include "features/timeline/presentation/screens/timeline_screen_widgets.h"
#include "features/timeline/presentation/widgets/event_edit_dialog.h"
#include "features/timeline/presentation/widgets/timeline_filter_panel.h"
#include "features/timeline/presentation/widgets/timeline_list_view.h"
#include "features/timeline/presentation/widgets/timeline_spreadsheet_view.h"
#include <QListView>
#include "platform/fonts/font_registry.h"

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

// Time moved by hand.
class ManualTimers final : public TimerSource {
 public:
  // Shared by the timer list and the Handle, so that dropping the Handle can switch the entry off
  // while the list still holds it.
  struct Pending {
    qint64 at;
    std::function<void()> fire;
    bool alive = true;
  };
  // Owning the Handle keeps the timer armed. Its destructor clears alive, so a cancelled callback
  // is skipped by the next advance.
  class Handle final : public Timer {
   public:
    explicit Handle(std::shared_ptr<Pending> p) : pending_(std::move(p)) {}
    ~Handle() override { pending_->alive = false; }

   private:
    std::shared_ptr<Pending> pending_;
  };
  qint64 nowMs() const override { return now_; }
  // Nothing fires here, even for a delay of 0; a timer started at 90 with 150 ms falls due at 240
  // and waits for an advance that reaches it. A caller that drops the returned Handle cancels the
  // timer at once.
  std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) override {
    auto p = std::make_shared<Pending>(Pending{now_ + ms, std::move(fire)});
    pending_.push_back(p);
    return std::make_unique<Handle>(p);
  }
  // The clock jumps to its final value before any callback runs, so a callback reads the end time
  // and not its own due time. Due timers fire in the order they were started, not in the order
  // they fall due.
  void advance(qint64 ms) {
    now_ += ms;
    // A callback may start another timer and so grow the vector. Indexing survives the
    // reallocation where an iterator would not, and the copied pointer keeps the entry alive
    // during its own callback.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      auto p = pending_[i];
      if (p->alive && p->at <= now_) {
        // Cleared before the call, so the entry no longer counts as pending inside its own
        // callback and a nested advance cannot fire it twice.
        p->alive = false;
        p->fire();
      }
    }
    // Spent and cancelled entries go only after the loop, because erasing during it would shift
    // the indices.
    std::erase_if(pending_, [](const auto& p) { return !p->alive; });
  }
  // Counts live entries and not the vector's size, since a cancelled timer stays in the list until
  // the next advance.
  std::size_t pendingCount() const {
    return std::count_if(pending_.begin(), pending_.end(), [](const auto& p) { return p->alive; });
  }

 private:
  qint64 now_ = 0;
  std::vector<std::shared_ptr<Pending>> pending_;
};

// Gives each test its own database, window and recorders. Tests add their rows first where the
// screen should find them on opening, then call open, and settle when the first reload must be out
// of the way.
class TimelineScreenTest : public tellwick::testing::TempDirTest {
 protected:
  // The function-local static is built once for the suite and lives until the program ends, so the
  // fonts outlast every window the tests create.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }

  void SetUp() override {
    auto opened = sql::Database::open(path("library.db"), tellwick::testing::rawTestKey());
    ASSERT_TRUE(opened.ok());
    connection_ = std::move(opened).value();
    // The database wrapper refers to the connection, and the repositories below refer to the
    // wrapper, so they are built in this order.
    db_ = std::make_unique<database::AppDatabase>(*connection_);
    tellwick::testing::forEachTable(*db_, [](const auto& table) { ASSERT_TRUE(table.createTable().ok()); });
    sync_ = std::make_shared<WorldbuildingSyncService>(*db_);
    timeline_ = std::make_shared<TimelineRepository>(*db_);
    setAppSnackBarColorSchemeProvider([] { return AppTheme::lightTheme().colorScheme; });
  }
  void TearDown() override {
    // The screen has window_ as its parent but is owned by a unique_ptr too. It must go first:
    // deleting the window would delete its child, and the pointer would then delete it again.
    screen.reset();
    window_.reset();
    // Events still queued are handled while the database exists. After that the wrapper goes
    // before the connection it refers to.
    QApplication::processEvents();
    db_.reset();
    connection_.reset();
  }

  // Builds the services, shows the screen in a window of the given width and handles the queued
  // events once. The returned reference holds until screen is reset.
  TimelineScreen& open(int width = 1200) {
    TimelineScreenServices s;
    // The bloc works on the fixture's own repository, the same one addEvent and stored use.
    s.makeBloc = [this] { return std::make_shared<TimelineBloc>(timeline_); };
    s.database = db_.get();
    s.calendars = std::make_shared<calendar::CalendarRepository>(*db_);
    s.plotlines = std::make_shared<plotting::PlotlineRepositoryImpl>(*db_);
    s.characters = std::make_shared<characters::CharacterRepositoryImpl>(*db_, sync_);
    s.locations = std::make_shared<locations::LocationRepositoryImpl>(*db_, sync_);
    s.readProjectType = [](const std::string&) -> Result<std::optional<std::string>, std::string> {
      return std::optional<std::string>("novel");
    };
    s.userId = [] { return std::string("local-user"); };
    s.showTutorial = [this](QWidget*) { ++tutorials; };
    s.openDocument = [this](const std::string& p, const std::string& d) { opened.push_back(p + "/" + d); };
    s.timers = timers;
    // Reads look at each call, so a test switches the theme by assigning look and then sending the
    // screen a palette change.
    s.theme = [this] { return look; };
    // No editor is shown. The arguments are kept for inspection and the callback waits until
    // answerEditor plays the user's reply.
    s.editEvent = [this](QWidget*, EventEditArgs a, std::function<void(std::optional<EventEditResult>)> done) {
      editorArgs = std::move(a);
      editorDone = std::move(done);
    };
    window_ = std::make_unique<QWidget>();
    window_->resize(width, 800);
    screen = std::make_unique<TimelineScreen>("p1", std::move(s), window_.get());
    screen->resize(width, 800);
    window_->show();
    QApplication::processEvents();
    return *screen;
  }
  // The first watch deliveries count as a change: one more load follows.
  void settle() {
    // The first pass delivers the watch notices that arm the reload timer, the 200 ms carry the
    // clock past its 150 ms delay, and the last pass handles whatever the reload has queued.
    QApplication::processEvents();
    timers->advance(200);
    QApplication::processEvents();
  }
  // An empty plotline leaves the field unset instead of storing an empty id. The id is stored as
  // given; several tests use "pl" with no such plotline in the table.
  TimelineEventEntity addEvent(const std::string& title, const std::string& plotline = "") {
    NewTimelineEvent e;
    e.projectId = "p1";
    e.title = title;
    if (!plotline.empty()) e.plotlineId = plotline;
    auto made = timeline_->createEvent(e);
    EXPECT_TRUE(made.ok());
    return made.value();
  }
  void addDocument(const std::string& id, const std::string& title, int order, const std::string& type,
                   bool folder = false, bool deleted = false) {
    auto d = database::DocumentsTableCompanion::insert(id, "p1", title);
    d.sortOrder = order;
    d.documentType = type;
    d.isFolder = folder;
    d.isDeleted = deleted;
    ASSERT_TRUE(database::DocumentOperations(*db_).insertDocument(d).ok());
  }
  // Reads the repository afresh, so a test sees what was written and not what the screen holds in
  // memory. A missing id gives nullopt.
  std::optional<TimelineEventEntity> stored(const std::string& id) {
    auto all = timeline_->getEvents("p1");
    for (const auto& e : all.value()) {
      if (e.id == id) return e;
    }
    return std::nullopt;
  }
  std::vector<TimelineEventEntity> storedEvents() { return timeline_->getEvents("p1").value(); }
  // Searches from the window so that a bar is found wherever it sits below it. Gives an empty
  // string when there is none.
  QString lastSnack() const {
    const auto bars = window_->findChildren<AppSnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }
  // The last layer found that is visible and unfinished wins, because a layer that has been
  // answered may still be in the widget tree. Null means no open layer, or one whose content is
  // not a QDialog.
  QDialog* topDialog() const {
    QDialog* top = nullptr;
    for (ModalLayer* layer : window_->findChildren<ModalLayer*>()) {
      if (layer->isVisible() && !layer->isFinished()) top = qobject_cast<QDialog*>(layer->content());
    }
    return top;
  }
  // Matches the whole caption and returns null when no button has it.
  QPushButton* button(QWidget* in, const QString& text) const {
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }
  // Returns the first column of the first row, so it also serves to read a single number such as
  // sort_order. A failed query or an empty result gives -1, which no expectation here takes for a
  // match.
  int count(const std::string& sql) {
    auto row = connection_->selectOne(sql);
    return row.ok() && row.value() ? static_cast<int>(row.value()->at(0).asInt()) : -1;
  }
  void answerEditor(std::optional<EventEditResult> result) {
    ASSERT_TRUE(editorDone);
    // The member is emptied before the callback runs. An editor opened from inside the callback is
    // then kept, and a second answer without a new editor fails the assertion above.
    std::exchange(editorDone, nullptr)(std::move(result));
    QApplication::processEvents();
  }

  // Shared with the screen's services, so advancing it here fires the screen's own timers.
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  ThemeData look = AppTheme::lightTheme();
  std::unique_ptr<TimelineScreen> screen;
  std::optional<EventEditArgs> editorArgs;
  std::function<void(std::optional<EventEditResult>)> editorDone;
  std::vector<std::string> opened;
  int tutorials = 0;
  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<WorldbuildingSyncService> sync_;
  std::shared_ptr<TimelineRepository> timeline_;
  std::unique_ptr<QWidget> window_;
};

// The inserts come at 0, 10 and so on up to 90 ms. Each one must restart the 150 ms wait, so the
// single reload is due at 240 ms and not at 150.
TEST_F(TimelineScreenTest, ABurstOfChangesReloadsTheSourcesOnce150MsAfterTheLast) {
  open();
  settle();
  // Taken after settle, so the loads caused by opening are not counted as part of the burst.
  const int before = screen->sourceLoads();
  for (int i = 0; i < 10; ++i) {
    if (i > 0) timers->advance(10);
    // Written straight to the connection, past the repositories: the screen has to learn of the
    // change from the database watch alone.
    ASSERT_TRUE(connection_
                    ->execute("INSERT INTO characters (id, project_id, name, created_at, updated_at) VALUES (?, 'p1', ?, "
                              "'2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000')",
                              {"c" + std::to_string(i), "Name " + std::to_string(i)})
                    .ok());
    // Delivers this change before the clock moves, so each insert restarts the wait at its own
    // time.
    QApplication::processEvents();
  }
  // 90 + 149 is 239 ms, one short of the due time. A wait counted from the first insert would have
  // ended long before.
  timers->advance(149);
  EXPECT_EQ(screen->sourceLoads(), before);
  timers->advance(1);
  EXPECT_EQ(screen->sourceLoads(), before + 1);
  EXPECT_EQ(screen->characters().size(), 10u);

  // Closing with a reload pending runs none.
  ASSERT_TRUE(connection_->execute("UPDATE characters SET name = 'Zed' WHERE id = 'c1'").ok());
  QApplication::processEvents();
  // Ten restarts and a finished reload leave nothing behind, so the one live timer belongs to the
  // update just made.
  EXPECT_EQ(timers->pendingCount(), 1u);
  screen.reset();
  // Destroying the screen drops its timer handle, which clears alive. Otherwise the advance below
  // would call into a deleted screen.
  EXPECT_EQ(timers->pendingCount(), 0u);
  timers->advance(500);
}

TEST_F(TimelineScreenTest, AFailingReadWarnsAndKeepsTheLastLists) {
  // Stored before the screen opens, so that there is a loaded list which the failing read could
  // wrongly empty.
  ASSERT_TRUE(connection_->execute("INSERT INTO plotlines (id, project_id, name, description, color, type, sort_order, "
                                   "is_visible, created_at, updated_at) VALUES ('pl', 'p1', 'Main', '', '#112233', "
                                   "'main', 0, 1, '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000')")
                  .ok());
  open();
  settle();
  ASSERT_EQ(screen->plotlines().size(), 1u);
  EXPECT_TRUE(screen->warningButton()->isHidden());
  // Only one of the sources breaks. The warning still names all four together, and the plotlines,
  // whose table is intact, must keep their earlier value.
  ASSERT_TRUE(connection_->execute("DROP TABLE locations").ok());
  // Called directly, with no watch or timer in between, so the warning can be checked on the next
  // line.
  screen->loadSourceData();
  EXPECT_FALSE(screen->warningButton()->isHidden());
  EXPECT_EQ(screen->warningButton()->toolTip(),
            "Source data warning: Unable to load plotline/character/location/document sources.");
  screen->warningButton()->click();
  EXPECT_EQ(lastSnack(), "Unable to load plotline/character/location/document sources.");
  EXPECT_EQ(screen->plotlines().size(), 1u);
}

TEST_F(TimelineScreenTest, DocumentOptionsLeaveOutFoldersAndSortByOrderThenTitle) {
  // The rows go in out of order, so insertion order cannot pass for sorting. The folder and the
  // deleted note both have order 0 and would head the list if they were let through.
  addDocument("d1", "beta", 2, "scene");
  addDocument("d2", "Alpha", 2, "chapter");
  addDocument("d3", "Drafts", 0, "folder", true);
  // An unknown type still gets a label: "nonsense" is shown as Chapter.
  addDocument("d4", "First", 1, "nonsense");
  addDocument("d5", "Gone", 0, "note", false, true);
  addDocument("d6", "Notes", 3, "research");
  open();
  std::vector<std::string> labels;
  for (const auto& o : screen->documentOptionsForEvent()) labels.push_back(o.label);
  // Order 1 comes first, the tie at 2 is settled by title with Alpha before beta, and 3 comes
  // last.
  EXPECT_THAT(labels, ElementsAre("First (Chapter)", "Alpha (Chapter)", "beta (Scene)", "Notes (Research)"));

  // A reload reads no document's text (nor the columns stored after it).
  std::vector<std::string> statements;
  // SQLite calls back as each statement starts. The lambda must capture nothing to serve as a C
  // function pointer, so the vector travels through the context argument, and each text is copied
  // because it need not outlive the call.
  sqlite3_trace_v2(
      connection_->handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* out, void*, void* text) {
        static_cast<std::vector<std::string>*>(out)->emplace_back(static_cast<const char*>(text));
        return 0;
      },
      &statements);
  screen->loadSourceData();
  // Tracing ends before the checks, since the callback writes into a local vector that is gone
  // once the test returns.
  sqlite3_trace_v2(connection_->handle(), 0, nullptr, nullptr);
  const auto documentReads = std::count_if(statements.begin(), statements.end(), [](const std::string& sql) {
    return sql.find("FROM documents") != std::string::npos;
  });
  // One query has to serve all documents; a query for each row would raise this count.
  EXPECT_EQ(documentReads, 1);
  for (const std::string& sql : statements) {
    if (sql.find("FROM documents") == std::string::npos) continue;
    // Searches the whole statement text, so any column whose name contains the word would fail as
    // well.
    EXPECT_EQ(sql.find("content"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("metadata"), std::string::npos) << sql;
  }
  // Compared again after the narrower read, to show that the labels and their order need none of
  // the columns left out.
  labels.clear();
  for (const auto& o : screen->documentOptionsForEvent()) labels.push_back(o.label);
  EXPECT_THAT(labels, ElementsAre("First (Chapter)", "Alpha (Chapter)", "beta (Scene)", "Notes (Research)"));
}

TEST_F(TimelineScreenTest, TheAppBarOffersTheTrackControlsOnlyOnceLoaded) {
  // One event is enough to bring up the tracks page, which the zoom check below needs for its card
  // at row 0, index 0.
  addEvent("Battle", "pl");
  open();
  EXPECT_TRUE(screen->connectionChip()->isHidden());
  const auto actions = screen->viewModeButton()->menu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[0]->isChecked());
  EXPECT_TRUE(actions[1]->isEnabled());
  EXPECT_TRUE(actions[2]->isEnabled());
  EXPECT_EQ(screen->viewModeButton()->toolTip(), "View mode");
  EXPECT_FALSE(screen->zoomButton()->isHidden());
  EXPECT_EQ(screen->groupingButton()->toolTip(), "Group by character");
  // The tooltip names the grouping that the next click would give and not the current one, so two
  // clicks bring back the first text.
  screen->groupingButton()->click();
  EXPECT_EQ(screen->groupingButton()->toolTip(), "Group by plotline");
  screen->groupingButton()->click();
  EXPECT_EQ(screen->groupingButton()->toolTip(), "Group by character");
  // The zoom has no direct reading here, so a card's width stands for it.
  const double before = screen->canvas()->cardRect(0, 0).width();
  screen->zoomButton()->menu()->actions()[2]->trigger();
  EXPECT_NE(screen->canvas()->cardRect(0, 0).width(), before);
  EXPECT_TRUE(screen->zoomButton()->menu()->actions()[2]->isChecked());
  screen->helpButton()->click();
  EXPECT_EQ(tutorials, 1);
  screen->shortcutsButton()->click();
  ModalLayer* layer = ModalLayer::openOver(screen.get());
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(qobject_cast<KeyboardShortcutsDialog*>(layer->content()), nullptr);
  // Escape goes to the focused widget as a real key press would. If no widget has focus, the layer
  // itself gets it, so the test does not depend on window activation.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : layer, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(ModalLayer::openOver(screen.get()), nullptr);
}

TEST_F(TimelineScreenTest, ASwitchedLookReachesTheTitleTheTracksAndThePagesInPlace) {
  addEvent("Battle", "pl");
  open();
  settle();
  ASSERT_EQ(screen->body()->currentWidget(), screen->canvas());
  // Moves the zoom away from its starting step, so that a switch which rebuilt the canvas and lost
  // the zoom would show in the card's width.
  screen->zoomButton()->menu()->actions()[2]->trigger();
  const double zoomed = screen->canvas()->cardRect(0, 0).width();

  // The root switches the look through the application's palette.
  look = AppTheme::darkTheme();
  QEvent change(QEvent::ApplicationPaletteChange);
  // The new look is already in place, because the screen asks for the theme when it handles the
  // change. sendEvent delivers the event at once and to this widget only.
  QCoreApplication::sendEvent(screen.get(), &change);
  QApplication::processEvents();
  QApplication::processEvents();
  const ThemeData dark = AppTheme::darkTheme();
  QLabel* title = nullptr;
  // The title label is found by its text and its colour read from its palette, so it must have
  // been restyled and not just repainted around.
  for (QLabel* l : screen->appBar()->findChildren<QLabel*>()) {
    if (l->text() == "Timeline") title = l;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->palette().color(QPalette::WindowText).rgb(), dark.textTheme.titleLarge.color.rgb());
  const QImage tracks = screen->canvas()->grab().toImage();
  // Three pixels in from the bottom right corner, the spot taken to show bare background beyond
  // the single event's track.
  EXPECT_EQ(tracks.pixelColor(tracks.width() - 3, tracks.height() - 3), dark.scaffoldBackgroundColor);
  // What the screen shows stays: the page, the zoom and the track controls.
  EXPECT_EQ(screen->body()->currentWidget(), screen->canvas());
  EXPECT_EQ(screen->canvas()->cardRect(0, 0).width(), zoomed);
  EXPECT_FALSE(screen->zoomButton()->isHidden());
  EXPECT_TRUE(screen->zoomButton()->menu()->actions()[2]->isChecked());
  std::vector<QString> texts;
  // The empty page is not on display here, yet it must still have its text after the switch.
  for (QLabel* l : screen->emptyView()->findChildren<QLabel*>()) texts.push_back(l->text());
  EXPECT_THAT(texts, ::testing::Contains(QString("No timeline events yet")));
}

TEST_F(TimelineScreenTest, EmptyAndFailedTimelinesShowTheirStates) {
  open();
  EXPECT_EQ(screen->body()->currentWidget(), screen->emptyView());
  std::vector<QString> texts;
  for (QLabel* l : screen->emptyView()->findChildren<QLabel*>()) texts.push_back(l->text());
  EXPECT_THAT(texts, ::testing::IsSupersetOf({QString("No timeline events yet"),
                                              QString("Add events to visualize your story chronology.")}));
  EXPECT_NE(button(screen->emptyView(), "Add first event"), nullptr);
  EXPECT_EQ(screen->emptyView()->accessibleName(), "Timeline is empty");

  // Renaming the table makes the load fail while keeping its rows and columns, so the second
  // rename undoes the damage completely.
  ASSERT_TRUE(connection_->execute("ALTER TABLE timeline_events RENAME TO kept_events").ok());
  screen->retryTimelineLoad();
  // The page changes some time after the retry call returns, so the test waits for it instead of
  // checking at once.
  ASSERT_TRUE(waitUntil([&] { return screen->body()->currentWidget() == screen->errorView(); }));
  // Asks the accessibility interface for the name, which is what a screen reader would be given.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(screen->errorView());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->text(QAccessible::Name), "Timeline failed to load");
  ASSERT_TRUE(connection_->execute("ALTER TABLE kept_events RENAME TO timeline_events").ok());
  // Added before the retry, because a successful load with no events would lead to the empty page
  // and not to the canvas.
  addEvent("Back");
  button(screen->errorView(), "Try again")->click();
  ASSERT_TRUE(waitUntil([&] { return screen->body()->currentWidget() == screen->canvas(); }));
}

TEST_F(TimelineScreenTest, AddingStoresTheTrimmedEventAndInlineCreationWritesRows) {
  open();
  settle();
  screen->addEventButton()->click();
  ASSERT_TRUE(editorArgs);
  EXPECT_FALSE(editorArgs->event);
  // The inline creators write the rows the editor asks for.
  const auto create = [&](const OptionCreator& creator, const std::string& name) {
    std::optional<EventLinkOption> made;
    creator(name, [&](OptionCreation c) { made = c.option; });
    return made;
  };
  // The name is trimmed before it is stored. Creating a character also writes a document of type
  // 'character' with the same title, hence the two counts.
  const auto mira = create(editorArgs->onCreateCharacter, "  Mira ");
  ASSERT_TRUE(mira);
  EXPECT_EQ(mira->label, "Mira");
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters WHERE name = 'Mira'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE title = 'Mira' AND document_type = 'character'"), 1);
  // A name of spaces only is empty once trimmed, and the creator answers without an option.
  EXPECT_FALSE(create(editorArgs->onCreateCharacter, "   "));
  const auto heist = create(editorArgs->onCreatePlotline, "Heist");
  ASSERT_TRUE(heist);
  // A plotline made inline gets a fixed colour and type and is placed at the end: the first has
  // order 0, the next one below has 1.
  EXPECT_EQ(count("SELECT COUNT(*) FROM plotlines WHERE name = 'Heist' AND color = '#4CAF50' AND type = 'subplot' "
                  "AND sort_order = 0"),
            1);
  EXPECT_EQ(create(editorArgs->onCreatePlotline, "Second")->label, "Second");
  EXPECT_EQ(count("SELECT sort_order FROM plotlines WHERE name = 'Second'"), 1);
  EventEditResult r;
  r.title = "  Battle  ";
  // Only a real id survives: the "unassigned" marker and the blank entry are dropped before the
  // event is stored.
  r.characterIds = {mira->id, "unassigned", " "};
  r.plotlineId = heist->id;
  answerEditor(r);
  ASSERT_EQ(storedEvents().size(), 1u);
  EXPECT_EQ(storedEvents()[0].title, "Battle");
  EXPECT_THAT(storedEvents()[0].characterIds, ElementsAre(mira->id));
  EXPECT_EQ(screen->body()->currentWidget(), screen->canvas());

  screen->showAddEventDialog();
  // A title that is blank after trimming stores nothing, even though the editor returned a result,
  // so the count stays at 1.
  EventEditResult blank;
  blank.title = "   ";
  answerEditor(blank);
  EXPECT_EQ(storedEvents().size(), 1u);

  // A track's add button preselects its plotline.
  screen->showAddEventDialog(std::string(" pl-9 "), {});
  EXPECT_EQ(editorArgs->defaultPlotlineId, "pl-9");
  // nullopt is the cancelled editor. Answering also releases the kept callback before the test
  // ends.
  answerEditor(std::nullopt);
}

TEST_F(TimelineScreenTest, ATracksAddButtonPreselectsItsPlotlineOrItsCharacter) {
  ASSERT_TRUE(connection_->execute("INSERT INTO plotlines (id, project_id, name, description, color, type, sort_order, "
                                   "is_visible, created_at, updated_at) VALUES ('pl', 'p1', 'Main', '', '#112233', "
                                   "'main', 0, 1, '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000')")
                  .ok());
  TimelineEventEntity e = addEvent("Battle", "pl");
  // The event has both a plotline and a character, so the first track belongs to "pl" in one
  // grouping and to "c1" in the other.
  ASSERT_TRUE(timeline_->updateEvent(e.copyWith({.characterIds = std::vector<std::string>{"c1"}})).ok());
  open();
  settle();
  TimelineTracksCanvas* canvas = screen->canvas();
  const auto pressAdd = [&] {
    // addButtonRect is in the canvas's own drawing coordinates; toWidget maps the point to where
    // the mouse has to land.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->toWidget(canvas->addButtonRect(0).center()).toPoint());
    QApplication::processEvents();
  };
  pressAdd();
  ASSERT_TRUE(editorArgs);
  EXPECT_EQ(editorArgs->defaultPlotlineId, "pl");
  EXPECT_TRUE(editorArgs->defaultCharacterIds.empty());
  answerEditor(std::nullopt);
  screen->groupingButton()->click();
  // Cleared so that the assertion after the second press proves a new editor request and not the
  // one left from the first.
  editorArgs.reset();
  pressAdd();
  ASSERT_TRUE(editorArgs);
  // Grouped by character, the button must not carry over the event's plotline.
  EXPECT_EQ(editorArgs->defaultPlotlineId, std::nullopt);
  EXPECT_THAT(editorArgs->defaultCharacterIds, ElementsAre("c1"));
  answerEditor(std::nullopt);
}

TEST_F(TimelineScreenTest, EditingStoresTheDateAndClearsTheDuration) {
  TimelineEventEntity e = addEvent("Battle");
  {
    TimelineEventChanges c;
    c.duration = std::optional<std::string>("3 days");
    // Names a calendar that is not stored, to force the fallback to the default calendar created
    // below.
    c.calendarSystemId = std::optional<std::string>("gone");
    ASSERT_TRUE(timeline_->updateEvent(e.copyWith(c)).ok());
  }
  auto greg = calendar::CalendarPresets::gregorian("g1", "u", "p1");
  greg.isDefault = true;
  ASSERT_TRUE(calendar::CalendarRepository(*db_).createCalendarFromEntity(greg).ok());
  open();
  // Reads the row again, because e was copied before the update and has neither the duration nor
  // the calendar id.
  screen->showEditEventDialog(*stored(e.id));
  ASSERT_TRUE(editorArgs && editorArgs->calendar);
  EXPECT_EQ(editorArgs->calendar->id, "g1") << "a missing calendar falls back to the default";
  // The result has a date but no duration. On saving, the missing duration must erase the stored
  // "3 days" and not leave it as it was.
  EventEditResult r;
  r.title = "Battle";
  r.year = 1204;
  r.month = 2;
  r.day = 15;
  r.calendarSystemId = "g1";
  answerEditor(r);
  const auto after = stored(e.id);
  EXPECT_EQ(after->year, 1204);
  EXPECT_EQ(after->month, 2);
  EXPECT_EQ(after->day, 15);
  EXPECT_EQ(after->duration, std::nullopt);
  // Checks the column itself, since an empty string in it would be a different stored value from
  // NULL.
  EXPECT_EQ(count("SELECT COUNT(*) FROM timeline_events WHERE duration IS NULL"), 1);
}

TEST_F(TimelineScreenTest, DeletingAsksFirstAndRemovesTheOtherEventsLinks) {
  const TimelineEventEntity a = addEvent("Battle");
  const TimelineEventEntity b = addEvent("Aftermath");
  // The link runs from b to a, so removing a has to change a row other than its own.
  ASSERT_TRUE(timeline_->updateEvent(b.copyWith({.connections = std::vector<TimelineConnection>{{a.id, ""}}})).ok());
  open();
  // Returns with the question still open; the event is removed only once Delete is pressed.
  screen->confirmDeleteEvent(a);
  QDialog* dialog = topDialog();
  ASSERT_NE(dialog, nullptr);
  std::vector<QString> texts;
  for (QLabel* l : dialog->findChildren<QLabel*>()) texts.push_back(l->text());
  EXPECT_THAT(texts, ::testing::IsSupersetOf({QString("Delete Event"),
                                              QString("Delete \"Battle\"? This cannot be undone.")}));
  button(dialog, "Delete")->click();
  QApplication::processEvents();
  EXPECT_FALSE(stored(a.id));
  // The other event stays and loses just its link to the deleted one.
  EXPECT_TRUE(stored(b.id)->connections.empty());
}

TEST_F(TimelineScreenTest, LinkingOffersOnlyOpenableDocumentsAndOpensAboveTheTimeline) {
  const TimelineEventEntity e = addEvent("Battle");
  open();
  // No documents exist yet: the dialog still opens with some text, but Save cannot be pressed.
  screen->showLinkDocumentDialog(e);
  QDialog* empty = topDialog();
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->findChildren<QLabel*>().isEmpty());
  EXPECT_FALSE(button(empty, "Save")->isEnabled());
  // Closed before the next dialog opens, so that topDialog cannot pick up this one.
  empty->reject();
  QApplication::processEvents();

  addDocument("ch1", "Chapter One", 0, "chapter");
  addDocument("old", "Old", 1, "chapter", false, true);
  // Reads the documents at once, so the dialog knows them without waiting for the watch and its
  // timer.
  screen->loadSourceData();
  screen->showLinkDocumentDialog(e);
  QDialog* dialog = topDialog();
  auto* field = dialog->findChild<DropDownField*>();
  ASSERT_NE(field, nullptr);
  field->comboBox()->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so the
  // signal is emitted by hand. Entry 1 is the first document, and "ch1" is the only one that can
  // be offered.
  emit field->comboBox()->activated(1);
  button(dialog, "Save")->click();
  QApplication::processEvents();
  const auto linked = stored(e.id);
  EXPECT_EQ(linked->linkedDocumentId, "ch1");
  screen->openLinkedDocument(*linked);
  EXPECT_THAT(opened, ElementsAre("p1/ch1"));

  // A trashed document is no link: nothing opens.
  TimelineEventEntity trashed = *linked;
  // The row is still in the table but marked deleted, so the check must look at more than whether
  // the id exists.
  trashed.linkedDocumentId = "old";
  EXPECT_FALSE(screen->hasOpenableLink(trashed));
  screen->openLinkedDocument(trashed);
  // Still 1 from the earlier opening, so the refused link added no call.
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(TimelineScreenTest, ConnectingAsksForALabelAndReportsOnlyANewConnection) {
  const TimelineEventEntity a = addEvent("A");
  const TimelineEventEntity b = addEvent("B");
  open();
  // Connecting takes two steps: this remembers the source, and the next tapped event becomes the
  // target.
  screen->startConnection(a);
  EXPECT_EQ(lastSnack(), "Select another event to connect from \"A\"");
  EXPECT_FALSE(screen->connectionChip()->isHidden());
  screen->handleEventTap(a);
  EXPECT_EQ(lastSnack(), "Cannot connect an event to itself.");
  // Tapping the source itself is refused but does not end the mode, so the user can go on to pick
  // another event.
  EXPECT_EQ(screen->connectingFromEventId(), a.id);
  screen->handleEventTap(b);
  QDialog* prompt = topDialog();
  ASSERT_NE(prompt, nullptr);
  // Skip still makes the connection, only without a label.
  button(prompt, "Skip")->click();
  QApplication::processEvents();
  // Compares the exact JSON: a skipped label leaves its key out instead of storing an empty
  // string.
  EXPECT_EQ(count("SELECT COUNT(*) FROM timeline_events WHERE connections_json = '[{\"targetId\":\"" + b.id + "\"}]'"),
            1);
  EXPECT_EQ(lastSnack(), "Connected to \"B\"");
  EXPECT_FALSE(screen->connectingFromEventId());
  EXPECT_TRUE(screen->connectionChip()->isHidden());

  // The same pair once more. It must neither add a second entry nor be announced as new.
  screen->startConnection(a);
  screen->handleEventTap(b);
  button(topDialog(), "Skip")->click();
  QApplication::processEvents();
  EXPECT_NE(lastSnack(), "Connected to \"B\"");
  EXPECT_EQ(stored(a.id)->connections.size(), 1u);
}

TEST_F(TimelineScreenTest, ListAndSpreadsheetShowTheFilteredEventsUnderThePanel) {
  const TimelineEventEntity storm = addEvent("Storm", "pl");
  addEvent("Calm");
  open();
  settle();
  // The menu's order is tracks, list, spreadsheet, and the indices below rely on it.
  const auto actions = screen->viewModeButton()->menu()->actions();
  actions[1]->trigger();
  EXPECT_TRUE(actions[1]->isChecked());
  EXPECT_FALSE(actions[0]->isChecked());
  EXPECT_TRUE(screen->zoomButton()->isHidden());
  ASSERT_EQ(screen->body()->currentWidget(), screen->filteredView());
  EXPECT_TRUE(screen->filterPanel()->isVisibleTo(screen.get()));
  EXPECT_FALSE(screen->filterPanel()->isExpanded());
  EXPECT_EQ(screen->listView()->input().events.size(), 2u);

  // Filters that match nothing keep the panel and say so.
  screen->setFilters(TimelineFilterCriteria{}.copyWith(
      std::nullopt, std::nullopt, std::nullopt, [] { return std::optional<std::int64_t>(5); }, {},
      [] { return std::optional<bool>(false); }));
  // The timeline does hold events, so the list's own no-match state is shown and not the screen's
  // empty page, which has no filter panel.
  EXPECT_EQ(screen->body()->currentWidget(), screen->filteredView());
  EXPECT_TRUE(screen->listView()->isShowingEmptyState());
  std::vector<QString> texts;
  for (QLabel* l : screen->listView()->emptyState()->findChildren<QLabel*>()) texts.push_back(l->text());
  EXPECT_THAT(texts, ::testing::Contains(QString("No events match the current filters")));
  EXPECT_EQ(screen->filterPanel()->title()->text(), "Filters (active)");
  // The panel's fields follow criteria set from outside it.
  EXPECT_EQ(screen->filterPanel()->yearFromField()->text(), "5");

  // Switching views keeps the criteria; Tracks shows every event.
  actions[2]->trigger();
  EXPECT_TRUE(screen->spreadsheetView()->isShowingEmptyState());
  EXPECT_EQ(screen->filters().yearFrom, 5);
  actions[0]->trigger();
  // The canvas appears although the criteria match nothing, because the tracks do not apply them.
  EXPECT_EQ(screen->body()->currentWidget(), screen->canvas());
  EXPECT_EQ(screen->filters().yearFrom, 5);

  // A sort lasts while the table is shown; a tap opens the editor on the event.
  screen->filterPanel()->clearButton()->click();
  actions[2]->trigger();
  EXPECT_EQ(screen->filters(), TimelineFilterCriteria{});
  screen->spreadsheetView()->onSort(TimelineSortColumn::title, true);
  // Storm was stored first, so Calm in row 0 can only come from the ascending sort by title.
  EXPECT_EQ(screen->spreadsheetView()->eventAt(0).title, "Calm");
  actions[1]->trigger();
  actions[2]->trigger();
  // Leaving the table for the list and coming back resets the sort to the year column.
  EXPECT_EQ(screen->spreadsheetView()->sortColumn(), TimelineSortColumn::year);
  actions[1]->trigger();
  QApplication::processEvents();
  const QRect card = screen->listView()->cardRect(storm.id);
  // An empty rectangle would mean the card is not laid out, and the click below would land
  // somewhere meaningless.
  ASSERT_FALSE(card.isEmpty());
  // The list is a scroll area, so its viewport receives the mouse events and the card's position
  // is relative to it.
  QTest::mouseClick(screen->listView()->list()->viewport(), Qt::LeftButton, {}, card.center());
  ASSERT_TRUE(editorArgs.has_value());
  ASSERT_TRUE(editorArgs->event.has_value());
  EXPECT_EQ(editorArgs->event->id, storm.id);
}

TEST_F(TimelineScreenTest, AnEmptyTimelineShowsItsOwnStateInEveryView) {
  open();
  // With no events at all, all three views lead to the same page, filter panel included nowhere.
  // The trace names the menu entry at which a check fails.
  for (QAction* action : screen->viewModeButton()->menu()->actions()) {
    SCOPED_TRACE(action->text().toStdString());
    action->trigger();
    EXPECT_EQ(screen->body()->currentWidget(), screen->emptyView());
  }
}

}  // namespace
}  // namespace tellwick::timeline

// The boards page over a real database: creating and deleting boards,
// adding a picture as a pin, the half-second position saves with their undo,
// reopening the remembered board, links, and a failed write shown.

#include "features/idea_boards/presentation/idea_boards_wrapper.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/database/table_test_support.h"
#include "core/router/navigation_memory.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "features/idea_boards/presentation/dialogs/pin_editor_dialog.h"
#include "features/idea_boards/presentation/screens/boards_list_screen.h"
#include "features/idea_boards/presentation/widgets/canvas_board_widget.h"
#include "core/widgets/home_form_dialogs.h"
#include "features/tutorials/presentation/tutorial_trigger.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::idea_boards {
namespace {

// Timers that fire only when the test says so.
class ManualTimers final : public TimerSource {
 public:
  // The source and the Handle share ownership of an Entry, so either side can go first: a
  // destroyed Handle only marks the entry dead, and the source can still read that mark later.
  struct Entry {
    std::function<void()> fire;
    bool alive = true;
  };
  // The end the page owns. Destroying it cancels the timer by clearing alive; the callback itself
  // stays in the source's list until the next fireAll().
  class Handle final : public Timer {
   public:
    explicit Handle(std::shared_ptr<Entry> e) : entry_(std::move(e)) {}
    ~Handle() override { entry_->alive = false; }

   private:
    std::shared_ptr<Entry> entry_;
  };
  qint64 nowMs() const override { return 0; }
  // The interval is ignored, so no test waits in real time. The entry goes into the list as well
  // as into the returned Handle, which is how fireAll() finds it.
  std::unique_ptr<Timer> startSingleShot(int, std::function<void()> fire) override {
    auto e = std::make_shared<Entry>(Entry{std::move(fire)});
    entries_.push_back(e);
    return std::make_unique<Handle>(e);
  }
  void fireAll() {
    // The list is emptied before any callback runs. A callback that starts another timer therefore
    // adds to the fresh list instead of the one being walked, and that timer waits for the next
    // fireAll().
    auto entries = std::exchange(entries_, {});
    // alive is read just before each call, so a callback that drops another timer's Handle still
    // stops that one. The local vector keeps every entry, and the function inside it, alive while
    // it runs.
    for (auto& e : entries)
      if (e->alive) e->fire();
  }

 private:
  std::vector<std::shared_ptr<Entry>> entries_;
};

class BoardsWorkspaceTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().ideaBoards());
    createSyncedShape(db().ideaBoardPins());
    createSyncedShape(db().ideaBoardLinks());
    createSyncedShape(db().canvasDrawings());
    createTable(db().characters());
    createTable(db().locations());
    // The repository and the preference store belong to the fixture, not to the page, so what one
    // page stored is there when open() builds the next one.
    repo_ = std::make_shared<IdeaBoardRepository>(db());
    prefs_ = std::make_shared<InMemoryPreferenceStore>();
    // NavigationMemory is reached through static calls and so outlives a single test. TearDown()
    // passes nullptr to detach it from this test's store.
    NavigationMemory::init(prefs_);
    // The lambda captures nothing, so it may stay registered after the fixture is gone. It gives
    // the light colours even when look_ is dark.
    setAppSnackBarColorSchemeProvider([] { return AppTheme::lightTheme().colorScheme; });
  }
  void TearDown() override {
    // The page must go before DatabaseTest::TearDown(), because closing it can still write
    // position saves and half-typed text to the database.
    page_.reset();
    QApplication::processEvents();
    NavigationMemory::init(nullptr);
    DatabaseTest::TearDown();
  }

  IdeaBoardsWrapper& open() {
    // The old page is closed before the new one is built, so its last writes and its remembered
    // board are in place when the new one loads. Any reference from an earlier open() dangles from
    // here on.
    page_.reset();
    IdeaBoardsServices services;
    services.boards = repo_;
    // The theme is asked for through look_ at the moment of the call, so a test can change look_
    // while the page is open. These lambdas hold this, so the page must not outlive the fixture.
    services.theme = [this] { return look_; };
    services.timers = timers_;
    // No file dialog opens: the page gets whatever picked_ holds, which is nullopt until a test
    // sets it.
    services.pickImageFile = [this](QWidget*) { return picked_; };
    services.characters = [this](const std::string&) { return std::optional(characters_); };
    // Picks the first candidate without showing a dialog. The counter lets a test tell "asked and
    // chose" from "never asked".
    services.chooseEntity = [this](const QString&, const QStringList&) {
      ++choices_;
      return std::optional<std::size_t>(0);
    };
    page_ = std::make_unique<IdeaBoardsWrapper>("p", std::move(services));
    page_->resize(1100, 800);
    // isVisible() is true only when the ancestors are shown too, so without this call snackText()
    // and dialog() would pass over everything inside the page.
    page_->show();
    return *page_;
  }
  IdeaBoardEntity board(const std::string& title) {
    auto made = repo_->createBoard("p", title);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(made.ok());
    return made.value();
  }
  // Returns the text of the first visible bar in the page's window, or an empty string when none
  // is showing. Hidden bars are skipped.
  QString snackText() const {
    for (AppSnackBar* bar : page_->window()->findChildren<AppSnackBar*>())
      if (bar->isVisible()) return bar->text();
    return {};
  }
  // Finds a visible dialog of type D, first among the descendants of the page's window, then among
  // top-level widgets for one parented elsewhere. Returns null when none is visible. A page must
  // be open, since page_ is dereferenced.
  template <class D>
  D* dialog() const {
    for (D* d : QApplication::allWidgets().isEmpty() ? QList<D*>{} : page_->window()->findChildren<D*>())
      if (d->isVisible()) return d;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // ASSERT leaves only this helper. A script that fails is reported, but the calling test body
  // runs on.
  void exec(const std::string& sql) { ASSERT_TRUE(connection().executeScript(sql)) << sql; }
  // Reads the first column of the first row as text. A failed query and an empty result both give
  // "<no row>", while SQL NULL gives "<null>", so the two can be told apart in an expectation.
  std::string cell(const std::string& sql) {
    auto row = connection().selectOne(sql);
    if (!row.ok() || !row.value()) return "<no row>";
    return row.value()->at(0).isNull() ? "<null>" : row.value()->at(0).asText();
  }
  // The alpha flag chooses both the pixel format and the file type, PNG or JPEG. The name depends
  // on that flag alone, so a second call with the same flag overwrites the first file.
  QString imageFile(int w, int h, bool alpha) {
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(10, 20, 30, 100) : QColor(10, 20, 30));
    const QString path = this->path(alpha ? "pick.png" : "pick.jpg");
    EXPECT_TRUE(image.save(path));
    return path;
  }
  // Logs every UPDATE on the pins table in the order it happens. Call it after openBoard(),
  // because placing new pins is an update as well and would be counted.
  void countPinWrites() {
    exec("CREATE TABLE pin_writes (x REAL, y REAL);"
         "CREATE TRIGGER pin_written AFTER UPDATE ON idea_board_pins BEGIN "
         "INSERT INTO pin_writes VALUES (NEW.canvas_x, NEW.canvas_y); END;");
  }

  std::shared_ptr<IdeaBoardRepository> repo_;
  std::shared_ptr<InMemoryPreferenceStore> prefs_;
  // Shared by all pages a test opens. Entries whose Handle went away with a closed page are dead
  // and do not fire later.
  std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
  std::unique_ptr<IdeaBoardsWrapper> page_;
  ThemeData look_ = AppTheme::lightTheme();
  std::optional<QString> picked_;
  std::vector<LinkableEntity> characters_;
  int choices_ = 0;
};

TEST_F(BoardsWorkspaceTest, AnEmptyProjectCreatesBoardsWithTheDefaultOrABlankName) {
  IdeaBoardsWrapper& w = open();
  ASSERT_EQ(w.currentView(), w.listScreen());
  EXPECT_TRUE(w.listScreen()->emptyState()->isVisible());
  EXPECT_EQ(w.listScreen()->createBoardButton()->text(), "Create Board");
  // A null QString means the offered name is accepted as it stands. Three spaces are not null, so
  // they are set in the field, and the second card shows that they are stored untrimmed.
  for (const QString& typed : {QString(), QStringLiteral("   ")}) {
    w.listScreen()->createBoardButton()->click();
    auto* input = dialog<TextInputDialog>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->field()->text(), "My Board");
    if (!typed.isNull()) input->field()->setText(typed);
    input->okButton()->click();
    QApplication::processEvents();
  }
  // A name typed at once takes the place of the offered one.
  w.listScreen()->createBoardButton()->click();
  auto* named = dialog<TextInputDialog>();
  ASSERT_NE(named, nullptr);
  // Real key presses rather than setText(): the title comes out as exactly "Harbour" only if
  // typing replaces the offered "My Board" instead of adding to it.
  QTest::keyClicks(named->field(), "Harbour");
  QTest::keyClick(named->field(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(w.listScreen()->cards().size(), 3u);
  EXPECT_EQ(w.listScreen()->cards()[0]->board().title, "My Board");
  EXPECT_EQ(w.listScreen()->cards()[0]->countLabel()->text(), "0 items");
  EXPECT_EQ(w.listScreen()->cards()[1]->board().title, "   ");
  EXPECT_EQ(w.listScreen()->cards()[2]->board().title, "Harbour");
  EXPECT_FALSE(w.selectedBoard());  // a new board is not opened
}

TEST_F(BoardsWorkspaceTest, DeletingAsksWithTheTitleAndCancelKeepsTheBoard) {
  board("Harbour");
  IdeaBoardsWrapper& w = open();
  ASSERT_EQ(w.listScreen()->cards().size(), 1u);
  w.listScreen()->cards()[0]->deleteAction()->trigger();
  auto* question = dialog<projects::ConfirmDialog>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->message(), "Are you sure you want to delete \"Harbour\" and all its items?");
  question->cancelButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(w.boards().size(), 1u);
  // The card is fetched again rather than kept from before, so the test does not depend on the
  // list keeping its card widgets across the cancelled question.
  w.listScreen()->cards()[0]->deleteAction()->trigger();
  dialog<projects::ConfirmDialog>()->confirmButton()->click();
  QApplication::processEvents();
  EXPECT_TRUE(w.boards().empty());
}

TEST_F(BoardsWorkspaceTest, AnAddedPictureIsStoredAsBase64OnTheGrid) {
  const auto b = board("B");
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  ASSERT_EQ(w.currentView(), w.detailScreen());
  picked_ = imageFile(40, 30, true);
  w.detailScreen()->addItemButton()->click();
  ASSERT_EQ(w.pins().size(), 1u);
  const std::string id = w.pins()[0].id;
  // The pin is 200 by 200 although the picture is 40 by 30, so its size does not come from the
  // image. The coordinates print as "100.0" because they are stored as reals.
  EXPECT_EQ(cell("SELECT canvas_x || ',' || canvas_y || ',' || canvas_width || ',' || canvas_height || ',' || z_index "
                 "FROM idea_board_pins WHERE id = '" + id + "'"),
            "100.0,100.0,200.0,200.0,0");
  EXPECT_EQ(cell("SELECT image_path FROM idea_board_pins WHERE id = '" + id + "'"), "<null>");
  EXPECT_TRUE(w.undoManager().canUndo());

  // A large picture is kept at 2048 on its long side.
  picked_ = imageFile(4000, 3000, false);
  w.detailScreen()->addItemButton()->click();
  ASSERT_EQ(w.pins().size(), 2u);
  const QByteArray stored = QByteArray::fromBase64(QByteArray::fromStdString(*w.pins()[1].imageBase64));
  // 4000 by 3000 shrinks by 2048/4000, so the height becomes 3000 * 0.512 = 1536 and the
  // proportions hold.
  EXPECT_EQ(QImage::fromData(stored).size(), QSize(2048, 1536));
  EXPECT_TRUE(stored.startsWith("\xFF\xD8"));  // JPEG without alpha
}

// A board's card shows its first pin with a picture; a board of notes only keeps the icon.
TEST_F(BoardsWorkspaceTest, TheBoardsListShowsEachBoardsFirstPictureAsItsCover) {
  const auto encoded = [](QColor color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // PNG is lossless, so the colour checks below can ask for exactly Qt::red.
    image.save(&out, "PNG");
    return bytes.toBase64().toStdString();
  };
  const auto pictured = board("Harbour");
  // The first pin has no picture, so the cover has to skip it. Red, from the second pin, is
  // expected, not blue from the third.
  ASSERT_TRUE(repo_->createPin(pictured.id, "p", {.caption = "Tide times", .notes = "High water at six"}).ok());
  ASSERT_TRUE(repo_->createPin(pictured.id, "p", {.caption = "Red sail", .imageBase64 = encoded(Qt::red)}).ok());
  ASSERT_TRUE(repo_->createPin(pictured.id, "p", {.caption = "Blue door", .imageBase64 = encoded(Qt::blue)}).ok());
  const auto notes = board("Notes");
  ASSERT_TRUE(repo_->createPin(notes.id, "p", {.caption = "Only words"}).ok());
  IdeaBoardsWrapper& w = open();
  QApplication::processEvents();
  ASSERT_EQ(w.listScreen()->cards().size(), 2u);
  BoardCard* first = w.listScreen()->cards()[0];
  ASSERT_EQ(first->board().title, "Harbour");
  ASSERT_FALSE(first->cover().isNull());
  EXPECT_EQ(first->cover().pixelColor(10, 10), QColor(Qt::red));
  const QImage shown = first->grab().toImage();
  // The point is in widget coordinates but the grabbed image is in device pixels, hence the
  // scaling. Without it the sample would land elsewhere on a high-density screen.
  EXPECT_EQ(shown.pixelColor(QPoint(first->width() / 2, 20) * shown.devicePixelRatio()), QColor(Qt::red));
  EXPECT_TRUE(w.listScreen()->cards()[1]->cover().isNull());
}

TEST_F(BoardsWorkspaceTest, FourPinsAddedInARowTakeFourSlotsEachAboveTheLast) {
  const auto b = board("B");
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  picked_ = imageFile(40, 30, false);
  for (int i = 0; i < 4; ++i) w.detailScreen()->addItemButton()->click();
  ASSERT_EQ(w.pins().size(), 4u);
  // Slots are 220 apart, the 200 of a pin plus a gap of 20: x runs 100, 320, 540, then the fourth
  // pin returns to x = 100 with y = 100 + 220 = 320. z_index grows by one with each pin.
  EXPECT_EQ(cell("SELECT group_concat(canvas_x || ',' || canvas_y || ',' || z_index, ' ') FROM "
                 "(SELECT * FROM idea_board_pins ORDER BY z_index)"),
            "100.0,100.0,0 320.0,100.0,1 540.0,100.0,2 100.0,320.0,3");
}

// The note button beside "+" makes a pin of text alone; a note left blank or
// cancelled makes none.
TEST_F(BoardsWorkspaceTest, TheNoteButtonAddsAPinOfTextWithoutAPicture) {
  const auto b = board("B");
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  // One way of closing the note editor. pins is the board's total afterwards, not the number
  // added, so the two tries that must add nothing come first.
  struct Try {
    const char* caption;
    const char* notes;
    bool save;
    std::size_t pins;
  };
  for (const Try t : {Try{"Clue", "Mud on the boots", false, 0}, Try{" ", "\n", true, 0},
                      Try{"Clue", "Mud on the boots", true, 1}}) {
    SCOPED_TRACE(t.caption);
    w.detailScreen()->addNoteButton()->click();
    auto* editor = dialog<PinEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->imageArea(), nullptr);
    EXPECT_FALSE(editor->deleteButton()->isVisible());
    QTest::keyClicks(editor->captionField(), QString::fromUtf8(t.caption));
    editor->notesField()->setPlainText(QString::fromUtf8(t.notes));
    (t.save ? editor->saveButton() : editor->cancelButton())->click();
    QApplication::processEvents();
    EXPECT_EQ(w.pins().size(), t.pins);
  }
  ASSERT_EQ(w.pins().size(), 1u);
  const std::string id = w.pins()[0].id;
  // In SQL, joining NULL with || makes the whole result NULL. ifnull turns the two missing image
  // columns into "-" so that the caption and notes can still be read.
  EXPECT_EQ(cell("SELECT caption || '|' || notes || '|' || ifnull(image_path, '-') || '|' || ifnull(image_base64, '-') "
                 "FROM idea_board_pins WHERE id = '" + id + "'"),
            "Clue|Mud on the boots|-|-");
  EXPECT_TRUE(w.undoManager().canUndo());
}

TEST_F(BoardsWorkspaceTest, ALongBoardTitleEndsWithAnEllipsisInTheBoardsBar) {
  // The phrase is repeated until the title has at least 500 UTF-16 units, far more than a bar on
  // an 800-pixel-wide page can show.
  QString title;
  while (title.size() < 500) title += QString::fromUtf8("Harbour \xF0\x9F\x8C\x8A \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ");
  const auto b = board(title.toStdString());
  IdeaBoardsWrapper& w = open();
  w.resize(800, 600);
  w.show();
  w.openBoard(b.id);
  QApplication::processEvents();
  auto* bar = qobject_cast<projects::ElidedLabel*>(w.detailScreen()->titleLabel());
  ASSERT_NE(bar, nullptr);
  bar->grab();
  EXPECT_TRUE(bar->isElided());
  // Only the drawing is shortened; text() still returns the full title.
  EXPECT_EQ(bar->text(), title);
  EXPECT_LE(bar->geometry().right(), w.detailScreen()->manageLinksButton()->geometry().left());
}

TEST_F(BoardsWorkspaceTest, ASwitchedLookReachesTheOpenBoardAndKeepsTheTextBeingTyped) {
  const auto b = board("B");
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  QApplication::processEvents();
  CanvasBoardWidget* canvas = w.detailScreen()->canvas();
  canvas->setTool(CanvasTool::text);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(300, 300));
  ASSERT_TRUE(canvas->textEditor()->isVisible());
  // No Return follows, so the text exists only in the editor and would be lost if the canvas were
  // rebuilt.
  QTest::keyClicks(canvas->textEditor(), "Half");

  // The root switches the look through the application's palette.
  look_ = AppTheme::darkTheme();
  QEvent change(QEvent::ApplicationPaletteChange);
  // sendEvent() delivers at once, and look_ is already dark by then, so the page reads the new
  // theme while handling the event.
  QCoreApplication::sendEvent(&w, &change);
  QApplication::processEvents();
  const ColorScheme dark = AppTheme::darkTheme().colorScheme;
  EXPECT_EQ(w.detailScreen()->titleLabel()->palette().color(QPalette::WindowText), dark.onSurface);
  // The list screen is not the current view, yet it must be recoloured too, or it would show the
  // old look on going back.
  EXPECT_EQ(w.listScreen()->titleLabel()->palette().color(QPalette::WindowText), dark.onSurface);
  const QImage ground = canvas->grab().toImage();
  // Sampled at the left edge halfway down, clear of the editor opened at (300, 300).
  EXPECT_EQ(ground.pixelColor(2, ground.height() / 2), dark.surfaceContainer.isValid() ? dark.surfaceContainer : dark.surface);
  EXPECT_THAT(w.detailScreen()->addItemButton()->styleSheet().toStdString(),
              ::testing::HasSubstr(dark.primaryContainer.name().toStdString()));
  // The same pointer shows that the canvas was restyled in place and not replaced.
  ASSERT_EQ(w.detailScreen()->canvas(), canvas);
  ASSERT_TRUE(canvas->textEditor()->isVisible());
  EXPECT_EQ(canvas->textEditor()->text(), "Half");
}

TEST_F(BoardsWorkspaceTest, TextStillBeingTypedIsKeptWhenTheBoardCloses) {
  // Back to the list, or away from the boards altogether.
  for (const bool back : {true, false}) {
    SCOPED_TRACE(back ? "back" : "away");
    // Each pass has its own board, and the query below filters by its id, so the text saved in the
    // first pass cannot satisfy the second.
    const auto b = board(back ? "Back" : "Away");
    IdeaBoardsWrapper& w = open();
    w.openBoard(b.id);
    QApplication::processEvents();
    CanvasBoardWidget* canvas = w.detailScreen()->canvas();
    canvas->setTool(CanvasTool::text);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(300, 300));
    ASSERT_TRUE(canvas->textEditor()->isVisible());
    // The spaces at both ends are there to show that the text is trimmed before it is stored.
    QTest::keyClicks(canvas->textEditor(), "  Lighthouse  ");
    if (back) {
      w.detailScreen()->backButton()->click();
      QApplication::processEvents();
      EXPECT_EQ(w.currentView(), w.listScreen());
    } else {
      // Destroying the page must save the text by itself. From here w and canvas dangle, so the
      // check below reads only the database.
      page_.reset();
    }
    EXPECT_EQ(cell("SELECT type || '|' || text_content FROM canvas_drawings WHERE board_id = '" + b.id + "'"),
              "text|Lighthouse");
  }
}

TEST_F(BoardsWorkspaceTest, MovesSaveOnceAfterAPauseAndUndoStepByStep) {
  const auto b = board("B");
  auto p1 = repo_->createPin(b.id, "p", {.caption = "one"}).value();
  auto p2 = repo_->createPin(b.id, "p", {.caption = "two"}).value();
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);  // places both: (100, 100) and (320, 100)
  countPinWrites();
  // Each call that changes a position records an undo step at once, while the write is only
  // queued. Later positions of the same pin replace the queued one: p1 goes through 110 and 120 to
  // 130, p2 goes to 330, and two rows are written.
  w.onPinPositionChanged(p1.id, 110, 100, 200, 200);
  w.onPinPositionChanged(p1.id, 120, 100, 200, 200);
  w.onPinPositionChanged(p2.id, 330, 100, 200, 200);
  w.onPinPositionChanged(p1.id, 130, 100, 200, 200);
  w.onPinPositionChanged(p1.id, 130, 100, 200, 200);  // the same place records and writes nothing
  EXPECT_EQ(cell("SELECT COUNT(*) FROM pin_writes"), "0");
  timers_->fireAll();
  EXPECT_EQ(cell("SELECT group_concat(x) FROM pin_writes"), "130.0,330.0");  // in the order first queued
  QApplication::processEvents();

  // Four steps were recorded: p1 to 110, p1 to 120, p2 to 330, p1 to 130. Undone backwards, p1
  // returns to 120, p2 to 320, then p1 to 110 and 100. The repeated 130 added no step, so nothing
  // is left.
  for (int i = 0; i < 4; ++i) w.onUndo();
  const auto placed = std::find_if(w.pins().begin(), w.pins().end(), [&](auto& p) { return p.id == p1.id; });
  EXPECT_EQ(placed->canvasX, 100);
  // No timer has been fired since the undo, so this value shows that undo writes to the database
  // directly instead of queueing.
  EXPECT_EQ(cell("SELECT canvas_x FROM idea_board_pins WHERE id = '" + p1.id + "'"), "100.0");
  EXPECT_FALSE(w.undoManager().canUndo());
}

TEST_F(BoardsWorkspaceTest, ClosingWritesPendingSavesAndTheBoardReopensWithItsView) {
  const auto b = board("B");
  auto pin = repo_->createPin(b.id, "p").value();
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  w.onPinPositionChanged(pin.id, 400, 500, 200, 200);
  w.detailScreen()->canvas()->setView({-30, -40}, 2);
  // This destroys the page behind w, so the test goes on through page_. The timers are never fired
  // here, which means the stored 400.0 can only come from closing the page.
  open();  // leaving the route and coming back
  ASSERT_TRUE(page_->selectedBoard());
  EXPECT_EQ(page_->selectedBoard()->id, b.id);
  // A zoom of 2 is the scale on both axes, and the offset (-30, -40) is the translation, both
  // restored as they were set.
  EXPECT_EQ(page_->detailScreen()->canvas()->viewTransform(), QTransform(2, 0, 0, 2, -30, -40));
  EXPECT_TRUE(qobject_cast<tutorials::TutorialTrigger*>(page_->detailScreen()->canvas()->parentWidget()));
  EXPECT_EQ(cell("SELECT canvas_x FROM idea_board_pins"), "400.0");

  // Escape on the canvas clears its selection; Alt+Left with nothing selected goes back to the list.
  CanvasBoardWidget* canvas = page_->detailScreen()->canvas();
  canvas->selectPin(pin.id);
  QTest::keyClick(canvas, Qt::Key_Escape);
  EXPECT_FALSE(canvas->selectedPinId());
  EXPECT_TRUE(page_->selectedBoard());
  // Queued but not fired: going back with Alt+Left has to write it, as the 600.0 below confirms.
  page_->onPinPositionChanged(pin.id, 600, 500, 200, 200);
  QTest::keyClick(canvas, Qt::Key_Left, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(cell("SELECT canvas_x FROM idea_board_pins"), "600.0");
  EXPECT_EQ(page_->currentView(), page_->listScreen());
  // Going back to the list forgets the board, unlike closing the page while it is open.
  EXPECT_FALSE(NavigationMemory::get("p", "boards"));

  // A remembered board deleted elsewhere: the list shows and the memory is cleared.
  NavigationMemory::save("p", "boards", "gone");
  open();
  EXPECT_EQ(page_->currentView(), page_->listScreen());
  EXPECT_FALSE(NavigationMemory::get("p", "boards"));
}

TEST_F(BoardsWorkspaceTest, LinkingSaysWhenEveryCharacterIsLinked) {
  const auto b = board("B");
  characters_ = {{"c1", "Ada"}};
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  w.pickCharacterLink();
  EXPECT_EQ(choices_, 1);
  ASSERT_EQ(w.links().size(), 1u);
  EXPECT_EQ(w.detailScreen()->linkedChip()->text(), "1 linked");
  // Ada was the only candidate and is linked by the first call, so choices_ stays at 1 and the
  // snack bar answers instead.
  w.pickCharacterLink();
  EXPECT_EQ(choices_, 1);  // no dialog
  EXPECT_EQ(snackText(), "All characters already linked.");
}

TEST_F(BoardsWorkspaceTest, AFailedPositionWriteIsShownAndThePinGoesBack) {
  const auto b = board("B");
  auto pin = repo_->createPin(b.id, "p").value();
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  // Added after openBoard(), because placing the new pin is itself an update that this trigger
  // would refuse.
  exec("CREATE TRIGGER refuse BEFORE UPDATE ON idea_board_pins BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  w.onPinPositionChanged(pin.id, 700, 700, 200, 200);
  // The write is attempted here, not in onPinPositionChanged(), so the failure and the step back
  // to 100 appear only after the timer fires.
  timers_->fireAll();
  EXPECT_EQ(snackText(), "Failed to update item. Please try again.");
  EXPECT_EQ(w.pins()[0].canvasX, 100);
  // The canvas keeps its own layout for the pin, so it is checked apart from the page's list.
  EXPECT_EQ(w.detailScreen()->canvas()->layoutForPin(pin.id).x, 100);
}

}  // namespace
}  // namespace tellwick::idea_boards

namespace tellwick::idea_boards {
namespace {

TEST_F(BoardsWorkspaceTest, AFailedDrawingSaveVanishesAndLeavesNothingToUndo) {
  const auto b = board("B");
  auto pin = repo_->createPin(b.id, "p").value();
  IdeaBoardsWrapper& w = open();
  w.openBoard(b.id);
  // This move puts one known step on the undo stack before the drawing fails.
  w.onPinPositionChanged(pin.id, 400, 100, 200, 200);
  // Only inserts into canvas_drawings are refused, so undoing the pin move can still be written.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON canvas_drawings BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  CanvasDrawingEntity stroke{.id = generateDrawingId(), .boardId = b.id, .pointsJson = encodePoints({{1, 2}, {3, 4}})};
  w.onDrawingCreated(stroke);
  EXPECT_TRUE(w.drawings().empty());
  EXPECT_EQ(snackText(), "Failed to save drawing. Please try again.");
  // Ctrl+Z now undoes the move before it.
  QTest::keyClick(w.detailScreen()->canvas(), Qt::Key_Z, Qt::ControlModifier);
  // Had the failed stroke left a step behind, Ctrl+Z would have used that one up and the pin would
  // still be at 400.
  EXPECT_EQ(w.pins()[0].canvasX, 100);
  EXPECT_FALSE(w.undoManager().canUndo());
}

}  // namespace
}  // namespace tellwick::idea_boards

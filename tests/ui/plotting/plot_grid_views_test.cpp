/*
 * Exercises the plot grid screen over a real database, by mouse and keyboard, and compares the
 * grid's model and pixels with the rows that were stored. Documents and plotlines are written
 * first, then open() builds the screen, and the helpers that reach the grid work only after that.
 * Input goes in through clickCell(), typeInto() or QTest, and settle() follows so that queued work
 * is done before results are read. Dialogs are mostly found by type among the window's visible
 * children. Two fixture fields link test and screen: the theme it asks for and the ids of the
 * scenes it opens.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/plotline_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "features/plotting/bloc/plot_grid_bloc.h"
#include "features/plotting/data/models/plotline_model.h"
#include "features/plotting/presentation/screens/plot_grid_screen.h"
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_widget.h"
#include "features/plotting/presentation/widgets/plotline_edit_dialog.h"
#include "features/plotting/presentation/widgets/plotline_management_dialog.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::plotting {
namespace {

using ::testing::ElementsAre;

// The screen over a real database, in a window of its own.
class PlotGridViewsTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Static, so one registry is built for the first test and stays until the program ends.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createTable(db().documentsTable());
    createTable(db().plotlinesTable());
    createTable(db().plotPointsTable());
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
  }
  // The window goes first and takes the screen with it, because the screen's bloc works on the
  // database that the base class tears down last. Objects waiting in deleteLater() are flushed in
  // between for the same reason.
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }

  // Writes a document of project p1. The folder flag wins over `type`, so a folder is stored as
  // "folder" whatever type is passed.
  void document(const std::string& id, const std::string& title, std::optional<std::string> parent,
                std::int64_t sortOrder, const std::string& type = "chapter", bool folder = false) {
    auto c = database::DocumentsTableCompanion::insert(id, "p1", title);
    c.parentId = parent;
    c.sortOrder = sortOrder;
    c.isFolder = folder;
    c.documentType = folder ? std::string("folder") : type;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  void plotline(const std::string& id, const std::string& name, std::int64_t sortOrder, bool visible = true,
                const std::string& color = "#2196F3") {
    PlotlineEntity p{.id = id, .projectId = "p1", .name = name, .color = color, .sortOrder = sortOrder,
                     .isVisible = visible, .createdAt = DateTime::utc(2024, 1, 1),
                     .updatedAt = DateTime::utc(2024, 1, 1)};
    ASSERT_TRUE(database::PlotlineOperations(db()).insertPlotline(toCompanion(p)));
  }
  // A folder with chapters "C1" and "C2" and a note between them.
  void manuscript() {
    // The note has sort order 1, between the chapters. A grid with two rows therefore shows that
    // notes are left out, and c2 is row 1.
    document("F", "Manuscript", std::nullopt, 0, "folder", true);
    document("c1", "C1", "F", 0);
    document("n", "A note", "F", 1, "note");
    document("c2", "C2", "F", 2);
  }

  // The window owns the screen, so `screen` is a plain pointer that dies with it. The theme
  // callback returns `look` as it is at the time of the call, which lets a test change it later.
  // The window is shown and activated here because the keyboard tests need an active window for
  // their focus.
  PlotGridScreen& open() {
    PlotGridScreenServices services;
    services.createBloc = [this] { return std::make_shared<PlotGridBloc>(db()); };
    services.theme = [this] { return look; };
    services.openScene = [this](const QString&, const QString& id) { opened.push_back(id.toStdString()); };
    screen = new PlotGridScreen(QStringLiteral("p1"), std::move(services), window.get());
    screen->setGeometry(0, 0, window->width(), window->height());
    window->show();
    QApplication::setActiveWindow(window.get());
    settle();
    return *screen;
  }
  // One handled event may post others, so the queue is run several times. processEvents() called
  // outside an event loop leaves deleteLater() objects alone, hence the separate call that deletes
  // them.
  void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  PlotGridWidget& grid() { return *screen->content()->grid(); }
  // Returns the first child of that type on show, or null. Dialogs that are hidden but not yet
  // deleted are passed over.
  template <class T>
  T* visible() const {
    for (T* w : window->findChildren<T*>()) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }
  // Row and column count from 0. The rectangle is in viewport coordinates, so the cell has to be
  // scrolled into view first.
  void clickCell(int row, int column) {
    PlotGridBody* body = grid().body();
    QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cellRect(row, column).center());
    settle();
  }
  void typeInto(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
  }
  std::optional<database::PlotPointEntry> cellRow(const std::string& scene, const std::string& line) {
    auto row = database::PlotlineOperations(db()).getPlotPoint(scene, line);
    EXPECT_TRUE(row.ok());
    return row.ok() ? row.value() : std::nullopt;
  }
  // Gives "name:sortOrder" for each plotline, so one comparison covers the names, the order and
  // the stored numbers.
  std::vector<std::string> storedOrder() {
    std::vector<std::string> order;
    const auto stored = database::PlotlineOperations(db()).getPlotlinesForProject("p1");
    for (const auto& p : stored.value()) {
      order.push_back(p.name + ":" + std::to_string(p.sortOrder));
    }
    return order;
  }
  // A QPointer, since a snack bar may be deleted while the test still holds it.
  QPointer<AppSnackBar> snackBar() {
    const auto bars = window->findChildren<AppSnackBar*>();
    for (AppSnackBar* bar : bars) {
      if (bar->isVisible()) return bar;
    }
    return nullptr;
  }

  std::unique_ptr<QWidget> window;
  ThemeData look = AppTheme::lightTheme();
  PlotGridScreen* screen = nullptr;
  std::vector<std::string> opened;
};

TEST_F(PlotGridViewsTest, ManuscriptScenesAreRowsAndAWriterAddsAPlotlineAndFillsACell) {
  manuscript();
  open();
  EXPECT_EQ(grid().model().rows(), 2);
  EXPECT_FALSE(grid().showsGrid());
  EXPECT_EQ(grid().emptyTitle()->text(), "No plotlines defined");
  ASSERT_TRUE(grid().emptyButton()->isVisible());
  EXPECT_EQ(grid().emptyButton()->text(), "Create Plotline");

  QTest::mouseClick(grid().emptyButton(), Qt::LeftButton);
  settle();
  PlotlineEditDialog* add = visible<PlotlineEditDialog>();
  ASSERT_TRUE(add);
  // The name is kept in the writer's own letter case.
  typeInto(add->nameField(), "the heist");
  EXPECT_EQ(add->nameField()->text(), "the heist");
  QTest::mouseClick(add->saveButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(grid().showsGrid());
  EXPECT_THAT(storedOrder(), ElementsAre("the heist:0"));
  EXPECT_EQ(grid().cornerLabel()->text(), "Scenes / Plotlines");
  // The wide grid's sizes hold from the first paint.
  EXPECT_EQ(grid().headers()->height(), 48);
  EXPECT_EQ(grid().sceneColumn()->width(), 200);
  EXPECT_EQ(grid().body()->grab().toImage().pixelColor(5, 5), AppTheme::lightTheme().colorScheme.surface);
  ASSERT_EQ(grid().model().columns(), 1);
  const std::string lineId = grid().model().plotlines.front().id;

  clickCell(0, 0);
  PlotGridCellDialog* cell = visible<PlotGridCellDialog>();
  ASSERT_TRUE(cell);
  // No row is stored for this cell yet, so there is nothing to clear.
  EXPECT_EQ(cell->clearButton(), nullptr);
  // The spaces at both ends are there on purpose: saving trims them, in the model and in the
  // stored row.
  typeInto(cell->synopsisField(), " A fight ");
  QTest::mouseClick(cell->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(grid().model().cellAt(0, 0, grid().metrics()).synopsis, "A fight");
  ASSERT_TRUE(cellRow("c1", lineId));
  EXPECT_EQ(cellRow("c1", lineId)->synopsis, "A fight");

  // A tap on the title opens the scene.
  PlotGridSceneColumn* column = grid().sceneColumn();
  // x = 120 is past the drag handle at the left of the column, which is 200 wide. One cell height
  // plus 20 falls in the second row, which is c2.
  QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, QPoint(120, grid().metrics().cellHeight + 20));
  EXPECT_THAT(opened, ElementsAre("c2"));
}

TEST_F(PlotGridViewsTest, ASwitchedLookReachesTheOpenScreenAndKeepsWhatTheWriterTyped) {
  manuscript();
  plotline("l1", "Main", 0);
  open();
  ASSERT_TRUE(grid().showsGrid());
  clickCell(0, 0);
  PlotGridCellDialog* cell = visible<PlotGridCellDialog>();
  ASSERT_TRUE(cell);
  typeInto(cell->synopsisField(), "Half a thought");

  // The root switches the look through the application's palette.
  look = AppTheme::darkTheme();
  QEvent change(QEvent::ApplicationPaletteChange);
  // `look` is changed before the event, so that the screen gets the dark theme when it asks again.
  // sendEvent() runs at once, so the event may live on the stack.
  QCoreApplication::sendEvent(screen, &change);
  settle();
  const ColorScheme dark = AppTheme::darkTheme().colorScheme;
  // Palette, painted background and style sheet are three separate ways for colours to get in, and
  // each has to follow the switch.
  EXPECT_EQ(screen->content()->title()->palette().color(QPalette::WindowText), dark.onSurface);
  EXPECT_EQ(grid().body()->grab().toImage().pixelColor(5, 5), dark.surface);
  EXPECT_THAT(grid().cornerLabel()->styleSheet().toStdString(), ::testing::HasSubstr(dark.surface.name().toStdString()));
  // The same dialog object must still be open; a rebuilt one would have lost the unsaved text.
  ASSERT_EQ(visible<PlotGridCellDialog>(), cell);
  EXPECT_EQ(cell->synopsisField()->toPlainText(), "Half a thought");
}

TEST_F(PlotGridViewsTest, ClearThenUndoBringsTheCellBackWithItsId) {
  manuscript();
  plotline("main", "Main", 0);
  open();
  screen->bloc().add(UpsertPlotPointEvent("c2", "main", "Duel", std::string("at dawn"), true));
  settle();
  // Taken before clearing, to tell a restored row from a new one with equal text.
  const std::string id = cellRow("c2", "main")->id;

  clickCell(1, 0);
  PlotGridCellDialog* cell = visible<PlotGridCellDialog>();
  ASSERT_TRUE(cell && cell->clearButton());
  EXPECT_EQ(cell->synopsisField()->toPlainText(), "Duel");
  EXPECT_TRUE(cell->keyMomentBox()->isChecked());
  QTest::mouseClick(cell->clearButton(), Qt::LeftButton);
  settle();
  // Clearing keeps the row and empties its synopsis and key-moment flag, so the row itself is
  // still found here.
  EXPECT_EQ(cellRow("c2", "main")->synopsis, "");
  EXPECT_FALSE(cellRow("c2", "main")->isKeyMoment);
  QPointer<AppSnackBar> bar = snackBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), "Plot point cleared");
  EXPECT_EQ(bar->closeButton(), nullptr);
  ASSERT_TRUE(bar->actionButton());
  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  settle();
  const auto back = cellRow("c2", "main");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, id);
  EXPECT_EQ(back->synopsis, "Duel");
  EXPECT_EQ(back->notes, "at dawn");
  EXPECT_TRUE(back->isKeyMoment);
}

TEST_F(PlotGridViewsTest, NotesAloneLeaveACellEmpty) {
  manuscript();
  plotline("main", "Main", 0);
  open();
  // Notes and the key-moment flag are set but the synopsis is empty. Such a cell counts as
  // unfilled, yet it has a stored row, so its dialog shows the clear button that an untouched cell
  // lacks.
  screen->bloc().add(UpsertPlotPointEvent("c1", "main", "", std::string("private"), true));
  settle();
  const PlotGridCell cell = grid().model().cellAt(0, 0, grid().metrics());
  EXPECT_FALSE(cell.filled());
  EXPECT_EQ(cell.notes, QString("private"));
  // Opening it again offers "Clear".
  clickCell(0, 0);
  ASSERT_TRUE(visible<PlotGridCellDialog>());
  EXPECT_TRUE(visible<PlotGridCellDialog>()->clearButton());
}

TEST_F(PlotGridViewsTest, SavingACellFarDownKeepsTheGridWhereItWas) {
  document("F", "Manuscript", std::nullopt, 0, "folder", true);
  for (int i = 0; i < 100; ++i) document("s" + std::to_string(i), "Scene " + std::to_string(i + 1), "F", i, "scene");
  for (int i = 0; i < 12; ++i) plotline("l" + std::to_string(i), "Line " + std::to_string(i), i);
  open();
  PlotGridBody* body = grid().body();
  // Puts row 80 at the top of the viewport, so that the click on it lands inside. 100 rows and 12
  // columns leave room to scroll in both directions.
  const int rowTop = 80 * grid().metrics().cellHeight;
  body->verticalScrollBar()->setValue(rowTop);
  body->horizontalScrollBar()->setValue(300);
  settle();
  EXPECT_EQ(grid().sceneColumn()->verticalScrollBar()->value(), rowTop);
  clickCell(80, 3);
  PlotGridCellDialog* cell = visible<PlotGridCellDialog>();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->cell().sceneId, "s80");
  typeInto(cell->synopsisField(), "Far down");
  QTest::mouseClick(cell->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(cellRow("s80", "l3")->synopsis, "Far down");
  EXPECT_EQ(grid().model().cellAt(80, 3, grid().metrics()).synopsis, "Far down");
  // A grid built anew after the save would start again at the top left; both positions must be as
  // they were set.
  EXPECT_EQ(body->verticalScrollBar()->value(), rowTop);
  EXPECT_EQ(body->horizontalScrollBar()->value(), 300);
  EXPECT_EQ(screen->content()->currentView(), &grid());
}

TEST_F(PlotGridViewsTest, AWriterOnTheKeysMovesThroughTheCellsAndFillsOne) {
  document("F", "Manuscript", std::nullopt, 0, "folder", true);
  for (int i = 0; i < 30; ++i) document("s" + std::to_string(i), "Scene " + std::to_string(i + 1), "F", i, "scene");
  plotline("a", "Main", 0);
  plotline("b", "Romance", 1);
  open();
  PlotGridBody* body = grid().body();
  EXPECT_TRUE(body->focusPolicy() & Qt::TabFocus);
  body->setFocus(Qt::TabFocusReason);
  settle();
  ASSERT_TRUE(body->hasFocus());
  EXPECT_EQ(body->currentCell(), std::pair(0, 0));
  // The edges hold the cell; the arrows bring a cell far down into view.
  QTest::keyClick(body, Qt::Key_Left);
  QTest::keyClick(body, Qt::Key_Up);
  EXPECT_EQ(body->currentCell(), std::pair(0, 0));
  // With two columns, three steps right end at column 1. 25 steps down from row 0 reach row 25,
  // whose title is "Scene 26" because titles count from 1.
  for (int i = 0; i < 3; ++i) QTest::keyClick(body, Qt::Key_Right);
  for (int i = 0; i < 25; ++i) QTest::keyClick(body, Qt::Key_Down);
  EXPECT_EQ(body->currentCell(), std::pair(25, 1));
  EXPECT_TRUE(body->viewport()->rect().contains(body->cellRect(25, 1)));
  EXPECT_EQ(body->accessibleName(), "Scene 26, Romance");
  EXPECT_EQ(body->accessibleDescription(), "Empty");

  QTest::keyClick(body, Qt::Key_Return);
  settle();
  PlotGridCellDialog* cell = visible<PlotGridCellDialog>();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->cell().sceneId, "s25");
  EXPECT_EQ(cell->cell().plotlineId, "b");
  // The keys go to whatever has the focus, so the dialog itself must have put it into the synopsis
  // field.
  QTest::keyClicks(QApplication::focusWidget(), "They meet");
  QTest::mouseClick(cell->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(cellRow("s25", "b")->synopsis, "They meet");

  // Space opens the cell too, and a click makes the clicked cell the current one.
  clickCell(25, 0);
  ASSERT_TRUE(visible<PlotGridCellDialog>());
  // Rejected, as just the current cell matters here. The focus is then set back on the grid before
  // the key press.
  visible<PlotGridCellDialog>()->reject();
  settle();
  EXPECT_EQ(body->currentCell(), std::pair(25, 0));
  body->setFocus(Qt::TabFocusReason);
  QTest::keyClick(body, Qt::Key_Space);
  settle();
  ASSERT_TRUE(visible<PlotGridCellDialog>());
  EXPECT_EQ(visible<PlotGridCellDialog>()->cell().plotlineId, "a");
}

TEST_F(PlotGridViewsTest, AWriterOnTheKeysOpensAPlotlineHeaderAndASceneTitleAndMovesAScene) {
  document("F", "Manuscript", std::nullopt, 0, "folder", true);
  document("a", "A", "F", 0, "scene");
  document("b", "B", "F", 1, "scene");
  document("c", "C", "F", 2, "scene");
  plotline("main", "Main", 0);
  plotline("love", "Romance", 1);
  open();

  PlotGridHeaderStrip* headers = grid().headers();
  EXPECT_TRUE(headers->focusPolicy() & Qt::TabFocus);
  headers->setFocus(Qt::TabFocusReason);
  settle();
  ASSERT_TRUE(headers->hasFocus());
  QTest::keyClick(headers, Qt::Key_Left);  // the edge holds
  QTest::keyClick(headers, Qt::Key_Right);
  // The second step meets the right edge: of two columns the last is 1.
  QTest::keyClick(headers, Qt::Key_Right);
  EXPECT_EQ(headers->currentColumn(), 1);
  EXPECT_EQ(headers->accessibleName(), "Romance");
  QTest::keyClick(headers, Qt::Key_Return);
  settle();
  PlotlineEditDialog* edit = visible<PlotlineEditDialog>();
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->nameField()->text(), "Romance");
  edit->reject();
  settle();

  PlotGridSceneColumn* titles = grid().sceneColumn();
  EXPECT_TRUE(titles->focusPolicy() & Qt::TabFocus);
  titles->setFocus(Qt::TabFocusReason);
  settle();
  ASSERT_TRUE(titles->hasFocus());
  QTest::keyClick(titles, Qt::Key_Down);
  EXPECT_EQ(titles->accessibleName(), "B");
  QTest::keyClick(titles, Qt::Key_Space);
  settle();
  EXPECT_THAT(opened, ElementsAre("b"));
  // Ctrl+Down moves the scene below the next one, as its handle would.
  titles->setFocus(Qt::TabFocusReason);
  QTest::keyClick(titles, Qt::Key_Down, Qt::ControlModifier);
  settle();
  std::vector<std::string> order;
  for (const auto& scene : grid().model().scenes) order.push_back(scene.title);
  EXPECT_THAT(order, ElementsAre("A", "C", "B"));
  // The current row goes along with the moved scene, from 1 to 2, so the keyboard stays on the
  // scene it moved.
  EXPECT_EQ(titles->currentRow(), 2);

  // Tab goes from the headers to the titles and on to the cells, in reading order.
  headers->setFocus(Qt::TabFocusReason);
  QTest::keyClick(headers, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), titles);
  QTest::keyClick(titles, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), grid().body());
}

TEST_F(PlotGridViewsTest, AtTheMobileBreakpointTheGridIsSmallAndBothColumnsScrollTogether) {
  document("F", "Manuscript", std::nullopt, 0, "folder", true);
  for (int i = 0; i < 40; ++i) document("s" + std::to_string(i), "Scene", "F", i, "scene");
  plotline("main", "Main", 0);
  // Resized before open(), which gives the screen the window's size.
  window->resize(500, 700);
  open();
  const PlotGridMetrics m = grid().metrics();
  EXPECT_EQ(m.cellWidth, 120);
  EXPECT_EQ(m.cellHeight, 64);
  EXPECT_EQ(m.headerHeight, 40);
  EXPECT_EQ(m.titleWidth, 140);
  EXPECT_EQ(grid().sceneColumn()->width(), 140);
  EXPECT_EQ(grid().headers()->height(), 40);

  // 40 rows of 64 pixels make 2560, far more than the window's 700, so both positions are within
  // the scroll range. Each bar is moved once and the other has to follow.
  QScrollBar* body = grid().body()->verticalScrollBar();
  QScrollBar* titles = grid().sceneColumn()->verticalScrollBar();
  body->setValue(300);
  EXPECT_EQ(titles->value(), 300);
  titles->setValue(600);
  EXPECT_EQ(body->value(), 600);
}

TEST_F(PlotGridViewsTest, DraggingASceneByItsHandleReordersTheGrid) {
  document("F", "Manuscript", std::nullopt, 0, "folder", true);
  document("a", "A", "F", 0, "scene");
  document("b", "B", "F", 1, "scene");
  document("c", "C", "F", 2, "scene");
  plotline("main", "Main", 0);
  open();
  PlotGridSceneColumn* column = grid().sceneColumn();
  const int h = grid().metrics().cellHeight;
  QWidget* viewport = column->viewport();
  // x = 20 is on the handle. The pointer moves in steps of 20 pixels, as a hand would, and a last
  // move sets it exactly 4 pixels above the bottom of the third row.
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, h / 2));
  for (int y = h / 2; y <= 3 * h - 4; y += 20) QTest::mouseMove(viewport, QPoint(20, y));
  QTest::mouseMove(viewport, QPoint(20, 3 * h - 4));
  // Gaps are counted from 0 above the first row, so 3 is the one below the last of three rows.
  EXPECT_EQ(column->dropGap(), 3);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 3 * h - 4));
  settle();
  std::vector<std::string> order;
  for (const auto& s : grid().model().scenes) order.push_back(s.title);
  EXPECT_THAT(order, ElementsAre("B", "C", "A"));
}

TEST_F(PlotGridViewsTest, ThePlotlineDialogRefusesABlankNameAndWritesUpperCaseColours) {
  manuscript();
  plotline("main", "Main", 0, true, "#abcdef");
  open();
  std::vector<PlotlineEntity> saved;
  auto* dialog = showPlotlineEditDialog(screen, std::nullopt, "p1",
                                        [&](const PlotlineEntity& p) { saved.push_back(p); }, AppTheme::lightTheme());
  settle();
  // Three spaces count as a blank name: no callback, a message, and the dialog stays open for
  // another try.
  typeInto(dialog->nameField(), "   ");
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(saved.empty());
  ASSERT_TRUE(snackBar());
  EXPECT_EQ(snackBar()->text(), "Please enter a name");
  EXPECT_TRUE(dialog->isVisible());
  // Closed so that the search for a visible edit dialog below finds the one opened from the
  // header.
  dialog->reject();
  settle();

  // The header opens the edit dialog; a colour off the palette marks no swatch.
  QTest::mouseClick(grid().headers(), Qt::LeftButton, {}, QPoint(40, 20));
  settle();
  PlotlineEditDialog* edit = visible<PlotlineEditDialog>();
  ASSERT_TRUE(edit);
  for (PlotlineColorSwatch* s : edit->swatches()) EXPECT_FALSE(s->isSelected());
  edit->typeField()->setCurrentIndex(0);
  // No swatch is chosen, so the colour is kept as it was and just rewritten in upper case.
  QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
  settle();
  auto row = database::PlotlineOperations(db()).getPlotlineById("main").value();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->color, "#ABCDEF");
  EXPECT_EQ(row->plotlineType, "main");

  edit = showPlotlineEditDialog(screen, toEntity(*row), "p1", {}, AppTheme::lightTheme());
  settle();
  QTest::mouseClick(edit->swatches()[2], Qt::LeftButton);
  // The value is alpha, red, green, blue, with FF in front for a fully opaque colour.
  EXPECT_EQ(edit->selectedColor(), 0xFFF44336u);
  EXPECT_TRUE(edit->swatches()[2]->isSelected());
}

TEST_F(PlotGridViewsTest, ASwatchsCheckIsBlackOnLightColoursAndWhiteOnDarkOnes) {
  struct Case {
    const char* name;
    std::uint32_t color;
    QColor check;
  };
  // Yellow and orange both have full red and differ mostly in green, EB against 98, so the change
  // from a black to a white check lies between them.
  const Case cases[] = {
      {"yellow", 0xFFFFEB3B, Qt::black},
      {"orange", 0xFFFF9800, Qt::white},
      {"blue", 0xFF2196F3, Qt::white},
      {"deep purple", 0xFF673AB7, Qt::white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotlineColorSwatch swatch(c.color, AppTheme::lightTheme());
    EXPECT_EQ(swatch.checkColor(), c.check);
  }
}

TEST_F(PlotGridViewsTest, TheManagementDialogReordersAddsHidesAndDeletes) {
  manuscript();
  plotline("one", "One", 0);
  plotline("two", "Two", 1);
  plotline("three", "Three", 2);
  open();
  // Two plot points for One, so that its deletion further down can be seen to take them along.
  screen->bloc().add(UpsertPlotPointEvent("c1", "one", "x", std::nullopt, false));
  screen->bloc().add(UpsertPlotPointEvent("c2", "one", "y", std::nullopt, false));
  settle();
  QTest::mouseClick(screen->content()->manageButton(), Qt::LeftButton);
  settle();
  PlotlineManagementDialog* dialog = visible<PlotlineManagementDialog>();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->tiles().size(), 3u);

  // The first row's handle dragged below the last row.
  QWidget* handle = dialog->tiles()[0]->handle();
  QWidget* last = dialog->tiles()[2];
  // The mouse events of the drag are sent to the handle, so the target, 6 pixels below the last
  // row, is converted into the handle's own coordinates.
  const QPoint below = handle->mapFromGlobal(last->mapToGlobal(QPoint(10, last->height() + 6)));
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(handle, QPoint(5, 30));
  QTest::mouseMove(handle, below);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, below);
  settle();
  EXPECT_THAT(storedOrder(), ElementsAre("Two:0", "Three:1", "One:2"));

  for (const QString& name : {QStringLiteral("Four"), QStringLiteral("Five")}) {
    dialog->add();
    settle();
    PlotlineEditDialog* add = nullptr;
    for (auto* d : window->findChildren<PlotlineEditDialog*>()) {
      if (d->isVisible()) add = d;
    }
    ASSERT_TRUE(add);
    typeInto(add->nameField(), name);
    QTest::mouseClick(add->saveButton(), Qt::LeftButton);
    settle();
  }
  EXPECT_THAT(storedOrder(), ElementsAre("Two:0", "Three:1", "One:2", "Four:3", "Five:4"));

  // Each toggle rebuilds the rows.
  for (std::size_t i = 0; i < 5; ++i) {
    // tiles() is read anew on each pass, because a pointer to a tile from before a toggle would
    // refer to a row that has been replaced.
    QTest::mouseClick(dialog->tiles()[i]->visibilityButton(), Qt::LeftButton);
    settle();
  }
  EXPECT_TRUE(dialog->tiles().front()->nameLabel()->font().strikeOut());
  // Hidden plotlines still exist, so the text differs from that of a project with none, and no
  // create button is offered.
  EXPECT_EQ(grid().emptyTitle()->text(), "All plotlines are hidden");
  EXPECT_FALSE(grid().emptyButton()->isVisible());

  // "One" is third now.
  QTest::mouseClick(dialog->tiles()[2]->deleteButton(), Qt::LeftButton);
  settle();
  QPushButton* confirm = nullptr;
  for (auto* b : window->findChildren<QPushButton*>()) {
    if (b->isVisible() && b->text() == "Delete") confirm = b;
  }
  ASSERT_TRUE(confirm);
  QTest::mouseClick(confirm, Qt::LeftButton);
  settle();
  EXPECT_FALSE(database::PlotlineOperations(db()).getPlotlineById("one").value());
  EXPECT_TRUE(database::PlotlineOperations(db()).getPlotPointsForProject("p1").value().empty());
  EXPECT_EQ(dialog->tiles().size(), 4u);

  // One added from the app bar lands after the last column too.
  dialog->reject();
  settle();
  screen->content()->addPlotline();
  settle();
  PlotlineEditDialog* add = visible<PlotlineEditDialog>();
  ASSERT_TRUE(add);
  typeInto(add->nameField(), "Six");
  QTest::mouseClick(add->saveButton(), Qt::LeftButton);
  settle();
  // Deleting One left its number 2 unused; the others were not renumbered.
  EXPECT_THAT(storedOrder(), ElementsAre("Two:0", "Three:1", "Four:3", "Five:4", "Six:4"));
}

TEST_F(PlotGridViewsTest, ANameTooLongShowsTheErrorAndRetryBringsTheGridBack) {
  manuscript();
  open();
  QTest::mouseClick(screen->content()->addButton(), Qt::LeftButton);
  settle();
  PlotlineEditDialog* add = visible<PlotlineEditDialog>();
  ASSERT_TRUE(add);
  // Set as a whole, not typed. The dialog lets the name through and creating the plotline then
  // fails, which shows the error view instead of the grid.
  add->nameField()->setText(QString(201, QLatin1Char('x')));
  QTest::mouseClick(add->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(screen->content()->currentView(), screen->content()->errorView());
  EXPECT_EQ(screen->content()->errorMessage()->text(), "Failed to create plotline");
  QTest::mouseClick(screen->content()->retryButton(), Qt::LeftButton);
  settle();
  // The grid comes back although there is still no plotline; its own empty text covers that case.
  EXPECT_EQ(screen->content()->currentView(), &grid());
}

}  // namespace
}  // namespace tellwick::plotting

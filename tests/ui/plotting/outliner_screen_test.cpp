/*
 * Drives the outliner screen with mouse and key events, then checks both what its two tables show
 * and what ends up in the database or the preferences. A test puts in its documents and any column
 * settings first, so that openScreen() finds them when it loads. Input goes through
 * startEditing(), typeAndEnter(), choose() or plain QTest calls, with settle() or waitUntil()
 * after it because results arrive through the event loop. A second openScreen() within a test
 * shows what survives in storage. The sorting test needs no screen and calls the sort and compare
 * functions directly.
 */
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/widgets/icon_button.h"
#include "features/plotting/presentation/widgets/outliner/outliner_column_picker_dialog.h"
#include "features/plotting/presentation/widgets/outliner/outliner_filter_dialog.h"
#include "outliner_fixture.h"
#include "support/field_look.h"

namespace tellwick::plotting {
namespace {

using C = OutlinerColumn;
using testing::Doc;

class OutlinerScreenTest : public testing::OutlinerTest {
 protected:
  // Folder F (1) holding S2 (2) and S1 (1), chapter C (2), note N (3).
  void addBinderFixture() {
    // S2 goes in before S1 although its sort order is higher, so a test that expects S1 first
    // proves that the order comes from the sort number and not from insertion.
    add({"F", std::nullopt, 1, "folder", true});
    add({"S2", std::string("F"), 2});
    add({"S1", std::string("F"), 1});
    add({"C", std::nullopt, 2, "chapter"});
    add({"N", std::nullopt, 3, "note"});
  }
  // Clicks the middle of the cell, takes the menu that opens and triggers the entry whose text
  // equals `item`. A failed assertion leaves just this helper; the calling test goes on and fails
  // at its own checks.
  void choose(const std::string& id, OutlinerColumn column, const QString& item) {
    QTableView* view = table().viewFor(column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, table().cellRect(rowOf(id), column).center());
    settle();
    QMenu* menu = table().openSelector();
    ASSERT_NE(menu, nullptr);
    QAction* wanted = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == item) wanted = action;
    }
    ASSERT_NE(wanted, nullptr) << item.toStdString();
    wanted->trigger();
    menu->close();
    settle();
  }
  // Loads the stored settings, appends the column and writes them back, so several calls add up.
  // Call it before openScreen(); the id is not checked against the columns already there.
  void showColumn(const char* id) {
    auto config = OutlinerColumnPreferences(preferences).load(kProject);
    config.visibleColumns.emplace_back(id);
    ASSERT_TRUE(preferences->setString("outliner_columns_p1", config.toJson()).ok());
  }
};

TEST_F(OutlinerScreenTest, RowsFollowReadingOrderWithPartFoldersAndExactLabels) {
  addBinderFixture();
  add({"P", std::nullopt, 4, "folder", true, R"({"sectionType":"part"})"});
  add({"Q", std::nullopt, 5, "folder", true, R"({"sectionType":"prologue"})"});
  // Labels match without regard to case but with the whole text counted: "RED" is Red, "red " with
  // its trailing space is None, and the unknown "violet" is None too.
  add({"red", std::nullopt, 6, "beat", false, std::nullopt, std::string("RED")});
  add({"spaced", std::nullopt, 7, "scene", false, std::nullopt, std::string("red ")});
  add({"violet", std::nullopt, 8, "scene", false, std::nullopt, std::string("violet")});
  openScreen();
  ASSERT_EQ(screen->view(), OutlinerScreen::View::loaded);
  // F, N and Q have no row. S1 and S2 still appear in the place of their folder, by sort order 1
  // and 2, ahead of the top-level chapter C.
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"S1", "S2", "C", "P", "red", "spaced", "violet"}));
  EXPECT_EQ(model().columns(), (std::vector<C>{C::title, C::synopsis, C::status, C::label, C::wordCount, C::pov}));
  EXPECT_EQ(cellText("red", C::label), "Red");
  EXPECT_EQ(cellText("spaced", C::label), "None");
  EXPECT_EQ(cellText("violet", C::label), "None");
  EXPECT_EQ(table().frozenView()->rowHeight(0), kOutlinerRowHeight);
  EXPECT_EQ(table().scrollingView()->rowHeight(0), kOutlinerRowHeight);
}

TEST_F(OutlinerScreenTest, SortsAreStableAndMissingTargetsCountAsZero) {
  std::vector<OutlinerRowData> rows;
  const std::pair<const char*, std::optional<std::int64_t>> targets[] = {
      {"a", 500}, {"b", std::nullopt}, {"c", 0}, {"d", 100}, {"e", std::nullopt}};
  for (const auto& [id, target] : targets) {
    OutlinerRowData row;
    row.id = id;
    row.title = id[0] == 'a' || id[0] == 'c' ? "Same" : "same";
    row.targetWordCount = target;
    rows.push_back(row);
  }
  const auto ids = [](const std::vector<OutlinerRowData>& sorted) {
    std::string out;
    for (const auto& row : sorted) out += row.id;
    return out;
  };
  // Missing targets count as 0, so b, c and e tie and keep their input order, followed by d at 100
  // and a at 500. Descending turns the comparison round but not the ties: a, d, then again b, c,
  // e, where a plain reversal would end in e, c, b.
  EXPECT_EQ(ids(sortOutlinerRows(rows, C::targetWordCount, true)), "bceda");
  EXPECT_EQ(ids(sortOutlinerRows(rows, C::targetWordCount, false)), "adbce");
  EXPECT_EQ(ids(sortOutlinerRows(rows, C::title, false)), "abcde");
  EXPECT_EQ(ids(sortOutlinerRows(rows, C::tags, false)), "abcde");
  // b, c and e have no target above zero and so no progress, which sorts below a progress with
  // nothing done. a and d tie there and keep their order.
  EXPECT_EQ(ids(sortOutlinerRows(rows, C::progress, true)), "bcead");
  EXPECT_EQ(ids(sortOutlinerRows(rows, std::nullopt, false)), "abcde");

  // Each column's own comparison, `first` before `second` ascending.
  const auto with = [](auto change) {
    OutlinerRowData row;
    change(row);
    return row;
  };
  struct Case {
    const char* name;
    OutlinerColumn column;
    OutlinerRowData first;
    OutlinerRowData second;
  };
  // "apple" against "Banana" needs a comparison that ignores case, since capital B comes before
  // small a in character codes. In each case one field differs from a default row.
  const Case cases[] = {
      {"titles without case", C::title, with([](auto& r) { r.title = "apple"; }), with([](auto& r) { r.title = "Banana"; })},
      {"status order", C::status, with([](auto& r) { r.status = OutlinerStatus::revised; }),
       with([](auto& r) { r.status = OutlinerStatus::final_; })},
      {"label order", C::label, with([](auto& r) { r.label = OutlinerLabel::none; }),
       with([](auto& r) { r.label = OutlinerLabel::red; })},
      {"not included first", C::includeInCompile, with([](auto& r) { r.includeInCompile = false; }),
       with([](auto& r) { r.includeInCompile = true; })},
      {"no progress before none done", C::progress, with([](auto&) {}),
       with([](auto& r) { r.targetWordCount = 100; })},
      {"earlier creation", C::createdDate, with([](auto& r) { r.createdAt = DateTime::utc(2024, 1, 1); }),
       with([](auto& r) { r.createdAt = DateTime::utc(2024, 1, 2); })},
      {"points of view", C::pov, with([](auto& r) { r.pov = "Ian"; }), with([](auto& r) { r.pov = "mara"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(compareOutlinerRows(c.first, c.second, c.column), 0);
    EXPECT_GT(compareOutlinerRows(c.second, c.first, c.column), 0);
  }
}

TEST_F(OutlinerScreenTest, EditsInPlaceReachTheBinderAndEveryOtherView) {
  addBinderFixture();
  // The metadata carries two other keys so that the point-of-view edits below can show that they
  // leave the rest of the JSON untouched.
  add({"R", std::nullopt, 4, "chapter", false, R"({"sectionType":"chapter","storyBeatNumber":2})",
       std::string("red"), std::nullopt, 0, "final"});
  openScreen();
  // The project's own binder, as the binder tree beside the editor sees it.
  auto other = makeBloc();
  // This bloc must have loaded before the rename; otherwise it could read the new title on its
  // first load and prove nothing about updates reaching it.
  other->add(binder::LoadBinderEvent(kProject));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(other->state()); }));

  QLineEdit* field = startEditing("S1", C::title);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "S1");
  typeAndEnter(field, "Arrival");
  EXPECT_EQ(stored("S1").title, "Arrival");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    const auto* loaded = std::get_if<binder::BinderLoaded>(&other->state());
    return loaded && loaded->findDocument("S1") && loaded->findDocument("S1")->title == "Arrival";
  }));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cellText("S1", C::title) == "Arrival"; }));

  choose("R", C::label, "None");
  EXPECT_EQ(stored("R").colorLabel, std::nullopt);
  // The menu entry "To Do" is stored as "draft", and the cell then reads "Draft", not the text
  // that was picked.
  choose("R", C::status, "To Do");
  EXPECT_EQ(stored("R").status, "draft");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cellText("R", C::status) == "Draft"; }));

  field = startEditing("R", C::pov);
  ASSERT_NE(field, nullptr);
  typeAndEnter(field, "Mara");
  // The point of view lives inside the metadata JSON. The comparison is on the whole text, so the
  // new key has to come last and the older keys keep their order and values.
  EXPECT_EQ(stored("R").metadata,
            std::optional<std::string>(R"({"sectionType":"chapter","storyBeatNumber":2,"pov":"Mara"})"));
  // A press outside the field finishes the edit too.
  field = startEditing("C", C::synopsis);
  ASSERT_NE(field, nullptr);
  // No Return follows the typing, so the mouse press alone has to commit the text.
  QTest::keyClicks(field, "Two ships");
  QTest::mouseClick(screen->filterButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(stored("C").synopsis, std::optional<std::string>("Two ships"));
  if (screen->filterDialog()) screen->filterDialog()->reject();
  settle();

  openScreen();
  EXPECT_EQ(cellText("R", C::pov), "Mara");
  field = startEditing("R", C::pov);
  ASSERT_NE(field, nullptr);
  // An emptied field removes the key altogether, which brings the metadata back to the text it had
  // at the start.
  typeAndEnter(field, "");
  EXPECT_EQ(stored("R").metadata, std::optional<std::string>(R"({"sectionType":"chapter","storyBeatNumber":2})"));
  other->close();
}

TEST_F(OutlinerScreenTest, UnchangedEditsSendNothingAndWordsCellsDoNotEdit) {
  addBinderFixture();
  openScreen();
  // The time stamp and the undo count are both taken before the edits, so a write of unchanged
  // text has two places to show up.
  const DateTime before = stored("S1").updatedAt;
  const auto undos = history->undoCount();
  QLineEdit* field = startEditing("S1", C::title);
  ASSERT_NE(field, nullptr);
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  field = startEditing("S1", C::synopsis);
  ASSERT_NE(field, nullptr);
  // S1 has no synopsis, and its field opens as empty text. Pressing Return must leave the missing
  // value missing instead of storing an empty string.
  EXPECT_EQ(field->text(), "");
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_EQ(history->undoCount(), undos);
  EXPECT_EQ(stored("S1").updatedAt, before);
  EXPECT_EQ(stored("S1").synopsis, std::nullopt);
  EXPECT_EQ(startEditing("S1", C::wordCount), nullptr);
}

TEST_F(OutlinerScreenTest, AWriterOnTheKeysEditsTextAndPicksStatusAndLabel) {
  addBinderFixture();
  openScreen();
  // Puts the keyboard on one cell: activates the window, focuses the table that holds the column
  // and makes the cell current. The row is looked up on each call, so it follows a changed order.
  const auto focusCell = [&](const std::string& id, OutlinerColumn column) {
    QTableView* view = table().viewFor(column);
    // The closed menu took the window's activation with it.
    QApplication::setActiveWindow(window.get());
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(view->model()->index(rowOf(id), model().sectionOf(column)));
    return view;
  };
  struct Case {
    const char* what;
    Qt::Key key;
    OutlinerColumn column;
  };
  for (const Case& c : {Case{"Enter", Qt::Key_Return, C::title}, Case{"F2", Qt::Key_F2, C::synopsis},
                        Case{"Space", Qt::Key_Space, C::title}}) {
    SCOPED_TRACE(c.what);
    QTest::keyClick(focusCell("S2", c.column), c.key);
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    typeAndEnter(field, c.what);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cellText("S2", c.column) == c.what; }));
  }
  EXPECT_EQ(stored("S2").title, "Space");
  EXPECT_EQ(stored("S2").synopsis, std::optional<std::string>("F2"));

  for (const auto& [key, column, item] : {std::tuple{Qt::Key_Space, C::status, "Final"},
                                          std::tuple{Qt::Key_Return, C::label, "Green"}}) {
    SCOPED_TRACE(item);
    QTest::keyClick(focusCell("C", column), key);
    QMenu* menu = table().openSelector();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == QLatin1String(item)) action->trigger();
    }
    menu->close();
    settle();
  }
  EXPECT_EQ(stored("C").status, "final");
  EXPECT_EQ(stored("C").colorLabel, std::optional<std::string>("green"));
  // Words cells still start no edit.
  QTest::keyClick(focusCell("S1", C::wordCount), Qt::Key_Return);
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
}

TEST_F(OutlinerScreenTest, TabLeavesTheTableAndTheCellTheKeysActOnIsMarked) {
  addBinderFixture();
  openScreen();
  QTableView* rows = table().viewFor(C::pov);
  QApplication::setActiveWindow(window.get());
  rows->setFocus(Qt::TabFocusReason);
  rows->setCurrentIndex(rows->model()->index(rowOf("C"), model().sectionOf(C::pov)));
  settle();
  const QRect cell = table().cellRect(rowOf("C"), C::pov);
  const QImage shot = rows->viewport()->grab().toImage();
  // One pixel in from the cell's left edge, at half height, has to carry the theme's primary
  // colour. Cell coordinates serve as image coordinates here, which holds at a device pixel ratio
  // of 1.
  EXPECT_EQ(shot.pixelColor(cell.left() + 1, cell.center().y()), AppTheme::sepiaTheme().colorScheme.primary);
  // From any cell, not only the last one, Tab goes on to the rest of the screen.
  for (const char* id : {"S1", "C"}) {
    SCOPED_TRACE(id);
    QApplication::setActiveWindow(window.get());
    rows->setFocus(Qt::TabFocusReason);
    rows->setCurrentIndex(rows->model()->index(rowOf(id), model().sectionOf(C::synopsis)));
    // A Qt table view by default uses Tab to step to the next cell, so leaving from S1, which has
    // rows below it, shows that this table does not.
    QTest::keyClick(rows, Qt::Key_Tab);
    // Without this check a lost focus would pass the next line, since the table is no ancestor of
    // a null widget.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(table().isAncestorOf(QApplication::focusWidget()));
  }
}

TEST_F(OutlinerScreenTest, AnOpenEditStaysWithItsRowWhenNewRowsMoveIt) {
  add({"a", std::nullopt, 0, "scene", false, std::nullopt, std::nullopt, std::nullopt, 10});
  add({"b", std::nullopt, 1, "scene", false, std::nullopt, std::nullopt, std::nullopt, 20});
  ASSERT_TRUE(preferences->setString("outliner_columns_p1", R"({"sortColumnId":"wordCount"})").ok());
  openScreen();
  ASSERT_EQ(rowIds(), (std::vector<std::string>{"a", "b"}));
  QLineEdit* field = startEditing("a", C::title);
  ASSERT_NE(field, nullptr);
  // End drops any selection, so the typing is added to "a" instead of replacing it.
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClicks(field, " again");
  // Another view changes the counts: "a" moves below "b" while the field is open.
  database::DocumentsTableCompanion words;
  // 30 words take a past the 20 of b. Just this field is set, and the write goes to the database
  // directly, not through the screen.
  words.wordCount = std::int64_t{30};
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocument("a", words).ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([this] { return rowIds() == std::vector<std::string>{"b", "a"}; }));
  ASSERT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->text(), "a again");
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  // b now stands in the row where the edit began, so an edit tied to the row number would have
  // renamed b.
  EXPECT_EQ(stored("a").title, "a again");
  EXPECT_EQ(stored("b").title, "b");
}

TEST_F(OutlinerScreenTest, HeaderClicksSortAndAHandleDragResizesOnceWithinBounds) {
  add({"a", std::nullopt, 0, "scene", false, std::nullopt, std::nullopt, std::nullopt, 10});
  add({"b", std::nullopt, 1, "scene", false, std::nullopt, std::nullopt, std::nullopt, 30});
  add({"c", std::nullopt, 2, "scene", false, std::nullopt, std::nullopt, std::nullopt, 20});
  openScreen();
  auto* header = static_cast<OutlinerHeaderView*>(table().scrollingView()->horizontalHeader());
  const int words = model().sectionOf(C::wordCount);
  // 20 pixels into the section lies on its label and away from the resize handle, so the click
  // counts as a sort.
  const QPoint label(header->sectionViewportPosition(words) + 20, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, label);
  settle();
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"a", "c", "b"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, label);
  settle();
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_NE(storedConfig().find(R"("sortColumnId":"wordCount")"), std::string::npos);
  EXPECT_NE(storedConfig().find(R"("sortAscending":false)"), std::string::npos);

  int writes = 0;
  auto counting = preferences->changes().listen([&writes](const std::string&) { ++writes; });
  const int pov = model().sectionOf(C::pov);
  const QPoint handle = header->handleRect(pov).center();
  QTest::mouseMove(header->viewport(), handle);
  EXPECT_EQ(header->hoveredHandle(), pov);
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, handle);
  // The drag asks for 1000 pixels more, and the width stops at 500. While the button is down the
  // column follows without a write; the release then stores the width once.
  QTest::mouseMove(header->viewport(), handle + QPoint(300, 0));
  QTest::mouseMove(header->viewport(), handle + QPoint(1000, 0));
  EXPECT_EQ(header->sectionSize(pov), 500);
  EXPECT_EQ(writes, 0);
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, handle + QPoint(1000, 0));
  settle();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"b", "c", "a"}));  // the drag sorted nothing

  // The title has its own table, where it is section 0. Dragging 400 pixels to the left stops at
  // the lower bound of 50, and the frozen table shrinks along with its column.
  auto* titleHeader = static_cast<OutlinerHeaderView*>(table().frozenView()->horizontalHeader());
  const QPoint titleHandle = titleHeader->handleRect(0).center();
  QTest::mousePress(titleHeader->viewport(), Qt::LeftButton, {}, titleHandle);
  QTest::mouseMove(titleHeader->viewport(), titleHandle - QPoint(400, 0));
  QTest::mouseRelease(titleHeader->viewport(), Qt::LeftButton, {}, titleHandle - QPoint(400, 0));
  settle();
  EXPECT_EQ(table().frozenView()->width(), 50);
  counting.cancel();

  openScreen();
  EXPECT_EQ(table().columnWidth(C::pov), 500.0);
  EXPECT_EQ(table().scrollingView()->horizontalHeader()->sectionSize(model().sectionOf(C::pov)), 500);
  EXPECT_EQ(table().columnWidth(C::title), 50.0);
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(OutlinerScreenTest, TheTitleColumnScrollsWithTheRowsBesideIt) {
  for (int i = 0; i < 40; ++i) add({"d" + std::to_string(i), std::nullopt, i});
  openScreen();
  QScrollBar* right = table().scrollingView()->verticalScrollBar();
  QScrollBar* left = table().frozenView()->verticalScrollBar();
  // Were the range shorter, setValue(300) would be cut down and the test would check some other
  // position.
  ASSERT_GE(right->maximum(), 300);
  right->setValue(300);
  EXPECT_EQ(left->value(), 300);
  left->setValue(120);
  EXPECT_EQ(right->value(), 120);
  // The two halves show the same row at the same height.
  EXPECT_EQ(table().frozenView()->rowAt(10), table().scrollingView()->rowAt(10));
  EXPECT_EQ(table().frozenView()->viewport()->height(), table().scrollingView()->viewport()->height());
}

TEST_F(OutlinerScreenTest, CellsShowProgressDatesAndMissingValues) {
  add({"over", std::nullopt, 0, "scene", false, std::nullopt, std::nullopt, 1000, 1500, "draft",
       DateTime::utc(2024, 3, 7, 12)});
  // 333 of 1000 is 33.3%, shown as 33%. The creation time is half an hour before midnight UTC, so
  // one hour of offset moves it to the next day.
  add({"third", std::nullopt, 1, "scene", false, std::nullopt, std::nullopt, 1000, 333, "draft",
       DateTime::utc(2024, 3, 6, 23, 30)});
  add({"zero", std::nullopt, 2, "scene", false, std::nullopt, std::nullopt, 0, 50});
  add({"none", std::nullopt, 3, "scene", false, std::nullopt, std::nullopt, std::nullopt, 50});
  showColumn("targetWordCount");
  showColumn("progress");
  showColumn("createdDate");
  openScreen();
  EXPECT_EQ(cellText("over", C::progress), "100%");
  EXPECT_EQ(cellText("third", C::progress), "33%");
  EXPECT_EQ(cellText("zero", C::targetWordCount), "-");
  EXPECT_EQ(cellText("zero", C::progress), "-");
  EXPECT_EQ(cellText("none", C::progress), "-");
  EXPECT_EQ(cellText("over", C::createdDate), "2024-03-07");
  // Stored in UTC, shown in local time (an hour ahead here).
  EXPECT_EQ(cellText("third", C::createdDate), "2024-03-07");
  EXPECT_EQ(cellText("zero", C::synopsis), "");

  QTableView* view = table().scrollingView();
  // The added columns stand at the end, so the table is scrolled fully right to bring progress
  // into the viewport before the cell's rectangle is read.
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
  settle();
  const QRect cell = table().cellRect(rowOf("over"), C::progress);
  const QImage image = view->viewport()->grab(cell).toImage();
  ASSERT_FALSE(image.isNull());
  const QColor mid = image.pixelColor(image.width() / 4, image.height() / 2);
  EXPECT_EQ(mid.name(), "#4caf50");
}

TEST_F(OutlinerScreenTest, FiltersShowTheChipAndTheEmptyAndErrorViewsHaveTheirTexts) {
  // Two of the rows miss the filter in different ways: a has the label but not the status, b the
  // status but not the label. c has both, with its label stored as "Red" against the "red" of a.
  add({"a", std::nullopt, 0, "scene", false, std::nullopt, std::string("red")});
  add({"b", std::nullopt, 1, "scene", false, std::nullopt, std::nullopt, std::nullopt, 0, "revised"});
  add({"c", std::nullopt, 2, "scene", false, std::nullopt, std::string("Red"), std::nullopt, 0, "revised"});
  openScreen();
  EXPECT_TRUE(screen->filterChip()->isHidden());
  screen->openFilterDialog();
  settle();
  OutlinerFilterDialog* dialog = screen->filterDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->statusBox()->itemText(0), "All statuses");
  EXPECT_TRUE(tellwick::testing::combosTakeTheFieldLook(dialog));
  EXPECT_EQ(dialog->labelBox()->count(), 8);
  dialog->statusBox()->setCurrentIndex(dialog->statusBox()->findText("Revised"));
  dialog->labelBox()->setCurrentIndex(dialog->labelBox()->findText("Red"));
  dialog->applyButton()->click();
  settle();
  EXPECT_EQ(rowIds(), std::vector<std::string>{"c"});
  EXPECT_FALSE(screen->filterChip()->isHidden());
  EXPECT_EQ(screen->filterChipLabel()->text(), "1 of 3");

  screen->openFilterDialog();
  settle();
  screen->filterDialog()->statusBox()->setCurrentIndex(screen->filterDialog()->statusBox()->findText("To Do"));
  screen->filterDialog()->labelBox()->setCurrentIndex(0);
  screen->filterDialog()->applyButton()->click();
  settle();
  // No row left under a filter is still the loaded view, with the chip at "0 of 3"; the empty view
  // is kept for a project without documents.
  EXPECT_TRUE(rowIds().empty());
  EXPECT_EQ(screen->filterChipLabel()->text(), "0 of 3");
  EXPECT_EQ(screen->view(), OutlinerScreen::View::loaded);
  QTest::mouseClick(screen->filterChipClose(), Qt::LeftButton);
  settle();
  EXPECT_EQ(rowIds().size(), 3u);
  EXPECT_TRUE(screen->filterChip()->isHidden());

  // Unchecking every column leaves Title alone.
  screen->openColumnPicker();
  settle();
  ASSERT_NE(screen->columnPicker(), nullptr);
  for (const OutlinerColumn column : screen->columnPicker()->listedColumns()) {
    screen->columnPicker()->checkBoxFor(column)->setChecked(false);
  }
  screen->columnPicker()->applyButton()->click();
  settle();
  EXPECT_EQ(model().columns(), std::vector<C>{C::title});
  EXPECT_TRUE(table().frozenView()->isVisible());

  // From here on document updates fail, so the rename below has to end in the error view with the
  // stored title untouched.
  failUpdates = true;
  QLineEdit* field = startEditing("a", C::title);
  ASSERT_NE(field, nullptr);
  typeAndEnter(field, "Lost");
  EXPECT_EQ(screen->view(), OutlinerScreen::View::error);
  EXPECT_EQ(screen->errorLabel()->text(), "Error: Failed to rename document");
  EXPECT_EQ(stored("a").title, "a");
  failUpdates = false;
  static_cast<QPushButton*>(screen->retryButton())->click();
  ASSERT_TRUE(tellwick::testing::waitUntil([this] { return screen->view() == OutlinerScreen::View::loaded; }));

  closeScreen();
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("a").ok());
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("b").ok());
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("c").ok());
  openScreen();
  EXPECT_EQ(screen->view(), OutlinerScreen::View::empty);
  // The text is looked for among all the labels, and a match counts only if it is visible, as a
  // hidden view may hold its label as well.
  bool emptyText = false;
  for (QLabel* label : screen->findChildren<QLabel*>()) emptyText |= label->text() == "No documents yet" && label->isVisible();
  EXPECT_TRUE(emptyText);
}

}  // namespace
}  // namespace tellwick::plotting

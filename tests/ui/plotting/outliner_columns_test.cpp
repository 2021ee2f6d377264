/*
 * Checks how the outliner's column settings are read from text, written back, kept per project,
 * reordered and edited in the picker dialog. The plain tests treat the configuration as a value
 * and need no window. The picker tests open the dialog over the fixture's window, work it through
 * its boxes, handles and buttons, and read the answer its callback leaves in a list. Column orders
 * are lists of id strings, which may hold ids that no column knows; those get no row in the
 * dialog, so a row's number can differ from its index in the order.
 */
#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "features/plotting/data/models/outliner_column_config.h"
#include "features/plotting/data/repositories/outliner_column_preferences.h"
#include "features/plotting/presentation/widgets/outliner/outliner_column_picker_dialog.h"
#include "outliner_fixture.h"

namespace tellwick::plotting {
namespace {

using Columns = std::vector<OutlinerColumn>;
using C = OutlinerColumn;

// One value of the wrong type discards the whole text. With an order of "title" and 3, the valid
// sort on "pov" is lost too, which is why those cases expect no sort id.
TEST(OutlinerColumnConfigTest, StoredTextsReadAsAWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::string text;
    // What resolveVisibleColumns gives: Title first, then the stored order filtered by the visible
    // ids. A column that is visible but missing from the order is not shown.
    Columns shown;
    // The sort id as stored, and below it the column it resolves to. They differ for "mood", which
    // is kept as text but matches no column.
    std::optional<std::string> sortId;
    std::optional<C> sortColumn;
  };
  const Columns defaults{C::title, C::synopsis, C::status, C::label, C::wordCount, C::pov};
  // In the last case the order names "label" twice and so yields two Label columns, while the
  // repeat in the visible ids adds nothing, since that list just decides whether an id is shown.
  const Case cases[] = {
      {"no text", "", defaults, std::nullopt, std::nullopt},
      {"not JSON", "{columnOrder", defaults, std::nullopt, std::nullopt},
      {"not an object", "[]", defaults, std::nullopt, std::nullopt},
      {"a Title width given as a string", R"({"columnWidths":{"title":"200"},"sortColumnId":"pov"})", defaults,
       std::nullopt, std::nullopt},
      {"a number in the order", R"({"columnOrder":["title",3],"sortColumnId":"pov"})", defaults, std::nullopt,
       std::nullopt},
      {"a sort direction as text", R"({"sortAscending":"no","sortColumnId":"pov"})", defaults, std::nullopt,
       std::nullopt},
      {"an unknown sort column is kept and sorts nothing", R"({"sortColumnId":"mood"})", defaults,
       std::string("mood"), std::nullopt},
      {"Title first though neither visible nor first; Synopsis missing from the order",
       R"({"columnOrder":["pov","title","wordCount"],"visibleColumns":["pov","wordCount","synopsis"]})",
       Columns{C::title, C::pov, C::wordCount}, std::nullopt, std::nullopt},
      {"nulls read as absent, unknown keys are ignored",
       R"({"columnOrder":null,"visibleColumns":null,"sortColumnId":"wordCount","extra":1})", defaults,
       std::string("wordCount"), C::wordCount},
      {"repeats collapse, unknown ids are skipped",
       R"({"columnOrder":["mood","label","label","title"],"visibleColumns":["label","label","mood"]})",
       Columns{C::title, C::label, C::label}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto config = OutlinerColumnConfig::fromJson(c.text);
    EXPECT_EQ(config.resolveVisibleColumns(), c.shown);
    EXPECT_EQ(config.sortColumnId, c.sortId);
    EXPECT_EQ(config.sortColumn(), c.sortColumn);
  }
  const auto mood = OutlinerColumnConfig::fromJson(R"({"sortColumnId":"mood"})");
  // Writing keeps the unknown id as well, so loading and saving does not drop it.
  EXPECT_NE(mood.toJson().find(R"("sortColumnId":"mood")"), std::string::npos);
}

TEST(OutlinerColumnConfigTest, TheStoredTextReadsBackEqualWithWidthsAsFloatingPoint) {
  // Fields not named here would keep their default values. The unknown "mood" is included to show
  // that it survives the round trip.
  const auto config = OutlinerColumnConfig::defaults().copyWith(
      {.columnOrder = std::vector<std::string>{"mood", "title", "pov"},
       .visibleColumns = std::vector<std::string>{"pov", "title"},
       .columnWidths = std::map<std::string, double>{{"title", 120}, {"pov", 87.5}},
       .sortColumnId = std::string("pov"),
       .sortAscending = false});
  const std::string text = config.toJson();
  // Pins the exact text: keys in a fixed order, widths sorted by id (so "pov" comes before
  // "title", though given second), and 120 written as 120.0.
  EXPECT_EQ(text, R"({"columnOrder":["mood","title","pov"],"visibleColumns":["pov","title"],)"
                  R"("columnWidths":{"pov":87.5,"title":120.0},"sortColumnId":"pov","sortAscending":false})");
  EXPECT_EQ(OutlinerColumnConfig::fromJson(text), config);
  // A whole number is accepted as a width and read as floating point, unlike the string "200"
  // rejected above.
  EXPECT_EQ(OutlinerColumnConfig::fromJson(R"({"columnWidths":{"title":120}})").columnWidths.at("title"), 120.0);
  // No sort is written as a missing key, never null.
  EXPECT_EQ(OutlinerColumnConfig::defaults().toJson().find("sortColumnId"), std::string::npos);
  // copyWith cannot clear a set sort.
  EXPECT_EQ(config.copyWith({.sortAscending = true}).sortColumnId, std::optional<std::string>("pov"));
}

TEST(OutlinerColumnConfigTest, PreferencesKeepOneTextPerProject) {
  // The test keeps its own hold on the store so that it can look at the raw keys behind the
  // preferences.
  auto store = std::make_shared<InMemoryPreferenceStore>();
  OutlinerColumnPreferences preferences(store);
  EXPECT_EQ(preferences.load("a"), OutlinerColumnConfig::defaults());
  const auto sorted = OutlinerColumnConfig::defaults().copyWith({.sortColumnId = std::string("title")});
  ASSERT_TRUE(preferences.save("a", sorted).ok());
  EXPECT_EQ(preferences.load("a"), sorted);
  EXPECT_EQ(preferences.load("b"), OutlinerColumnConfig::defaults());
  // The key is a fixed prefix plus the project id. Changing it would leave settings saved under
  // the old key unread.
  EXPECT_TRUE(store->getString("outliner_columns_a").value().has_value());
  // A number under project b's key cannot be read as text, and load answers with the defaults
  // instead of an error.
  ASSERT_TRUE(store->setInt("outliner_columns_b", 3).ok());
  EXPECT_EQ(preferences.load("b"), OutlinerColumnConfig::defaults());
}

// Both positions count listed rows, leaving unknown ids out, and the target is a gap counted
// before the row is taken out. Moving row 1 to gap 4 of five therefore ends at index 3. In "title,
// mood, type, synopsis", row 1 is "type", although its index in the order is 2.
TEST(OutlinerColumnConfigTest, AMovedRowLandsWhereItWasDroppedAndUnknownIdsStay) {
  struct Case {
    const char* name;
    std::vector<std::string> order;
    int from;
    int to;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"second of five below the fourth", {"title", "type", "synopsis", "status", "label"}, 1, 4,
       {"title", "synopsis", "status", "type", "label"}},
      {"last to the top", {"title", "type", "synopsis"}, 2, 0, {"synopsis", "title", "type"}},
      {"to the end", {"title", "type", "synopsis"}, 0, 3, {"type", "synopsis", "title"}},
      {"dropped where it was", {"title", "type"}, 1, 1, {"title", "type"}},
      {"an unknown id keeps its place", {"title", "mood", "type", "synopsis"}, 1, 0,
       {"type", "title", "mood", "synopsis"}},
      {"after the last listed row: the very end", {"title", "type", "mood"}, 0, 2, {"type", "mood", "title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(moveListedColumn(c.order, c.from, c.to), c.expected);
  }
}

class OutlinerPickerTest : public testing::OutlinerTest {
 protected:
  // Clears earlier answers first, so a test can expect exactly one result for the dialog it just
  // opened.
  OutlinerColumnPickerDialog* open(const OutlinerColumnConfig& config) {
    window->show();
    results.clear();
    dialog = showOutlinerColumnPickerDialog(window.get(), config, AppTheme::sepiaTheme(),
                                            [this](std::optional<OutlinerColumnConfig> r) { results.push_back(r); });
    settle();
    return dialog;
  }
  // By its handle, from one row's handle to just below another row's middle.
  void drag(OutlinerColumn moved, OutlinerColumn below) {
    QWidget* handle = dialog->handleFor(moved);
    QWidget* target = dialog->rowFor(below);
    // Title has no handle, so trying to drag it stops here. The assertion leaves this helper but
    // not the calling test.
    ASSERT_TRUE(handle && target);
    QWidget* list = target->parentWidget();
    // The mouse events go to the handle, so the drop point is turned from the list's coordinates
    // into the handle's. The 8 px past the middle put it in the target's lower half, which means
    // the gap below that row.
    const QPoint drop = handle->mapFrom(list, QPoint(10, target->geometry().center().y() + 8));
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    QTest::mouseMove(handle, drop);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, drop);
    settle();
  }
  // Becomes null by itself once the dialog is deleted, so a test can tell whether it is still
  // there.
  QPointer<OutlinerColumnPickerDialog> dialog;
  // One entry per answer: a configuration after Apply, an empty optional after Cancel.
  std::vector<std::optional<OutlinerColumnConfig>> results;
};

TEST_F(OutlinerPickerTest, ListsKnownColumnsInOrderAndAppendsMissingOnesLast) {
  auto config = OutlinerColumnConfig::defaults();
  // Relies on "tags" being in the default order, since erasing the end iterator is undefined. The
  // order then starts title, type, mood, synopsis, status.
  config.columnOrder.erase(std::find(config.columnOrder.begin(), config.columnOrder.end(), "tags"));
  config.columnOrder.insert(config.columnOrder.begin() + 2, "mood");
  open(config);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->text(), "Configure Columns");
  const auto listed = dialog->listedColumns();
  // "mood" gets no row, and "tags" gets one at the end although the order lacks it.
  ASSERT_EQ(listed.size(), 14u);
  EXPECT_EQ(listed.back(), C::tags);
  EXPECT_FALSE(dialog->checkBoxFor(C::tags)->isChecked());
  EXPECT_TRUE(dialog->checkBoxFor(C::synopsis)->isChecked());
  QCheckBox* title = dialog->checkBoxFor(C::title);
  EXPECT_TRUE(title->isChecked());
  EXPECT_FALSE(title->isEnabled());
  EXPECT_EQ(dialog->handleFor(C::title), nullptr);

  // The second of the listed rows below the fourth; the unknown id stays put.
  drag(C::type, C::status);
  dialog->applyButton()->click();
  settle();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].has_value());
  const auto& order = results[0]->columnOrder;
  ASSERT_GE(order.size(), 6u);
  // "type" was row 1 and "status" row 3, so the drop is gap 4. In the full order "type" lands
  // right after "status", and "mood" moves up one place because "type" left from before it.
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
            (std::vector<std::string>{"title", "mood", "synopsis", "status", "type"}));
  EXPECT_EQ(order.back(), "tags");
  EXPECT_EQ(std::count(order.begin(), order.end(), "mood"), 1);
}

TEST_F(OutlinerPickerTest, TitleStaysWhenEveryBoxIsClearedAndResetThenCancelChangesNothing) {
  const auto start = OutlinerColumnConfig::defaults().copyWith(
      {.columnWidths = std::map<std::string, double>{{"pov", 90.0}}, .sortColumnId = std::string("pov")});
  open(start);
  // Title's box is disabled, but that blocks just the user; setChecked still reaches it. The
  // result must list Title all the same.
  for (const OutlinerColumn column : dialog->listedColumns()) dialog->checkBoxFor(column)->setChecked(false);
  dialog->applyButton()->click();
  settle();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(results[0]->visibleColumns, std::vector<std::string>{"title"});
  EXPECT_EQ(results[0]->resolveVisibleColumns(), Columns{C::title});
  EXPECT_EQ(results[0]->columnWidths, start.columnWidths);
  EXPECT_EQ(results[0]->sortColumnId, start.sortColumnId);

  auto moved = start;
  // Differs from the defaults in both visibility and order, so Reset has something to undo in
  // each.
  moved.visibleColumns = {"title", "tags"};
  std::swap(moved.columnOrder[1], moved.columnOrder[5]);
  open(moved);
  dialog->resetButton()->click();
  settle();
  // Reset must leave the dialog open and report nothing; the single result checked below comes
  // from Cancel.
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->order(), OutlinerColumnConfig::defaults().columnOrder);
  EXPECT_TRUE(dialog->checkBoxFor(C::pov)->isChecked());
  dialog->cancelButton()->click();
  settle();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].has_value());
}

}  // namespace
}  // namespace tellwick::plotting

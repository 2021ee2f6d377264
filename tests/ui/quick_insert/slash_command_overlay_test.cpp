// The quick-insert menu over a real cubit: the filter's keys, the grouped and
// ranked lists restyled in place, scrolling to the highlight, the empty view
// and the names assistive technology reads.

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "features/quick_insert/presentation/quick_insert_icons.h"
#include "features/quick_insert/presentation/slash_command_overlay.h"

namespace tellwick::quick_insert {
namespace {

// Several passes, because handling a layout or focus event can post another.
void settleMenu() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class SlashCommandOverlayTest : public testing::Test {
 protected:
  // The cubit was built with the same shared registry, so the catalogues only have to be in place
  // before openMenu() runs.
  void SetUp() override {
    registerQuickInsertCatalogues(*registry);
    window.resize(800, 600);
  }
  // Opens the cubit's menu before the overlay is built, so the overlay starts from filled lists,
  // and hands the same system to both. Choosing only notes the id and does not close the menu,
  // which lets a test choose more than once. Closing goes through the cubit.
  SlashCommandOverlay& open(projects::ProjectType type = projects::ProjectType::novel,
                           std::optional<StatBlockSystem> system = std::nullopt) {
    cubit->openMenu(type, projects::WritingLayoutType::prose, system);
    overlay = new SlashCommandOverlay(cubit, [this](const QuickInsertItem& item) { chosen << item.id; },
                                      [this] { cubit->closeMenu(); }, system,
                                      AppTheme::themeFor(AppThemeMode::light, false), &window);
    overlay->resize(overlay->sizeHint());
    window.show();
    // A widget has the keyboard focus only in the active window, and one test checks the filter's
    // focus.
    QApplication::setActiveWindow(&window);
    settleMenu();
    return *overlay;
  }
  // Sends key presses straight to the filter field. With `repeat` set the first is a fresh press
  // and the others are auto-repeats, as from a held key: 18 times gives 1 and 17. For a single
  // press the flag changes nothing.
  void press(int key, int times = 1, bool repeat = false) {
    for (int i = 0; i < times; ++i) {
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat && i > 0);
      QApplication::sendEvent(overlay->filterField(), &event);
    }
  }
  // Id of the first selected row, or an empty string when none is selected.
  QString highlighted() const {
    for (QuickInsertMenuItem* row : overlay->shownEntries()) {
      if (row->isSelected()) return row->item()->id;
    }
    return {};
  }

  // Declared before the cubit, whose initializer uses it; members are initialized in the order of
  // their declaration.
  std::shared_ptr<QuickInsertRegistry> registry = std::make_shared<QuickInsertRegistry>();
  std::shared_ptr<QuickInsertCubit> cubit = std::make_shared<QuickInsertCubit>(registry);
  QWidget window;
  SlashCommandOverlay* overlay = nullptr;
  QStringList chosen;
};

TEST_F(SlashCommandOverlayTest, OpensGroupedWithTheFilterFocusedAndNamesEveryEntry) {
  SlashCommandOverlay& menu = open();
  EXPECT_EQ(menu.filterField()->placeholderText(), "Type to filter...");
  EXPECT_TRUE(menu.filterField()->hasFocus());
  EXPECT_LE(menu.width(), SlashCommandOverlay::kMaxWidth);
  EXPECT_LE(menu.height(), SlashCommandOverlay::kMaxHeight);
  ASSERT_EQ(menu.shownEntries().size(), 19u);
  EXPECT_EQ(menu.shownHeaders().size(), cubit->state().groupedItems.size());
  EXPECT_EQ(highlighted(), "heading1");

  QAccessibleInterface* first = QAccessible::queryAccessibleInterface(menu.shownEntries().front());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(QAccessible::Name), "Heading 1, shortcut /h1");
  EXPECT_EQ(first->role(), QAccessible::Button);
  // Every icon of the list is drawn from the fonts, never spelled out.
  for (QuickInsertMenuItem* row : menu.shownEntries()) {
    EXPECT_TRUE(quickInsertIconKnown(row->item()->icon)) << row->item()->icon.toStdString();
  }
  // The counter-check: a name that is not known must fail, or the loop above would prove nothing.
  EXPECT_FALSE(quickInsertIconKnown(QStringLiteral("no_such_icon")));
}

TEST_F(SlashCommandOverlayTest, ATabletopMenuSpeaksItsSystemsWords) {
  SlashCommandOverlay& menu = open(projects::ProjectType::ttrpgModule, StatBlockSystem::savageWorlds);
  ASSERT_EQ(menu.shownEntries().size(), 27u);
  QString skillCheck;
  for (QuickInsertMenuItem* row : menu.shownEntries()) {
    EXPECT_TRUE(quickInsertIconKnown(row->item()->icon)) << row->item()->icon.toStdString();
    // The row is found by its id, which does not follow the system's wording. If none matched, the
    // string would stay empty and the comparison below would fail.
    if (row->item()->id == QLatin1String("skill_check")) {
      skillCheck = QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name);
    }
  }
  EXPECT_EQ(skillCheck, "Trait Roll, shortcut /dc");
}

TEST_F(SlashCommandOverlayTest, HeldDownWalksToTheLastEntryAndTheListFollowsTheEstimate) {
  SlashCommandOverlay& menu = open();
  QScrollBar* bar = menu.list()->verticalScrollBar();
  const int viewport = menu.list()->viewport()->height();
  ASSERT_GT(viewport, 0);

  // With 19 entries and the highlight on index 0, 18 presses reach index 18, the last. One more
  // must stay there and not wrap to the top.
  press(Qt::Key_Down, 18, true);
  EXPECT_EQ(highlighted(), "ellipsis");
  press(Qt::Key_Down, 1, true);
  EXPECT_EQ(highlighted(), "ellipsis");
  // Headers 28, entries 36, the inset not counted; the bottom of Ellipsis in view.
  int top = 0;
  int index = 0;
  // Adds up the estimated top of the last entry: every header, since the last entry is in the last
  // group, and the 18 entries before it. With five groups, for example, that would be 5 * 28 + 18
  // * 36 = 788.
  for (const auto& [category, items] : cubit->state().groupedItems) {
    top += 28;
    for (std::size_t i = 0; i < items.size(); ++i, ++index) {
      if (index < 18) top += 36;
    }
  }
  // Adding the entry's own 36 and taking off the viewport's height puts its lower edge at the
  // bottom of the view. The estimate may exceed what the list can scroll, hence the cap.
  const int expected = std::min(top + 36 - viewport, bar->maximum());
  // The target is right at once, while the bar may take time to get there and is polled.
  ASSERT_EQ(menu.scrollTarget(), expected);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == expected; }, 1000));

  // Back at the top, the list scrolls up to the first entry's estimate.
  press(Qt::Key_Up, 18, true);
  EXPECT_EQ(highlighted(), "heading1");
  // One header of 28 pixels lies above the first entry, so the entry's top is aligned with the
  // view and its header is scrolled past.
  EXPECT_EQ(menu.scrollTarget(), 28);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 28; }, 1000));
}

TEST_F(SlashCommandOverlayTest, TypingRanksInPlaceAndErasingRegroups) {
  SlashCommandOverlay& menu = open();
  // Keeps the row pointers: the comparison after erasing asks for the same widgets in the same
  // order, not merely equal entries.
  std::vector<QuickInsertMenuItem*> rows;
  for (QuickInsertMenuItem* row : menu.shownEntries()) rows.push_back(row);
  // Counts hidden children too, so rows that are only put out of sight leave the number unchanged.
  const auto widgets = menu.findChildren<QWidget*>().size();

  QTest::keyClicks(menu.filterField(), QStringLiteral("x"));
  EXPECT_TRUE(menu.shownHeaders().empty());
  EXPECT_EQ(menu.shownEntries().size(), cubit->state().filteredItems.size());
  EXPECT_EQ(menu.findChildren<QWidget*>().size(), widgets) << "a keystroke makes no widgets";
  QTest::keyClick(menu.filterField(), Qt::Key_Backspace);
  EXPECT_EQ(menu.shownEntries(), rows);
  EXPECT_EQ(highlighted(), "heading1");

  // Nothing matches: the empty view; Return chooses nothing and the menu stays.
  QTest::keyClicks(menu.filterField(), QStringLiteral("zzqq"));
  EXPECT_TRUE(menu.showsNoResults());
  press(Qt::Key_Return);
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_TRUE(cubit->state().isMenuOpen);

  // A very long query is scored like any other.
  menu.filterField()->setText(QString(10000, QLatin1Char('a')));
  EXPECT_TRUE(menu.showsNoResults());
  menu.filterField()->clear();
  EXPECT_EQ(menu.shownEntries().size(), 19u);
}

TEST_F(SlashCommandOverlayTest, OnlyTheMenusKeyPressesAreTaken) {
  SlashCommandOverlay& menu = open();
  struct Case {
    QEvent::Type type;
    int key;
    bool taken;
  };
  // The order matters: Down and then Up bring the highlight back to the first entry before Return
  // chooses it. Accepting the shortcut override makes Qt deliver Escape as an ordinary key press
  // and not trigger a shortcut with it.
  const Case cases[] = {
      {QEvent::KeyPress, Qt::Key_Down, true},       {QEvent::KeyPress, Qt::Key_Up, true},
      {QEvent::KeyPress, Qt::Key_Return, true},     {QEvent::KeyPress, Qt::Key_Enter, false},
      {QEvent::KeyPress, Qt::Key_A, false},         {QEvent::KeyRelease, Qt::Key_Return, false},
      {QEvent::KeyRelease, Qt::Key_Down, false},    {QEvent::KeyRelease, Qt::Key_Escape, false},
      {QEvent::ShortcutOverride, Qt::Key_Escape, true},
  };
  for (const Case& c : cases) {
    QKeyEvent event(c.type, c.key, Qt::NoModifier);
    EXPECT_EQ(menu.handleFilterKey(event), c.taken) << c.type << " " << c.key;
  }
  // Return chose Heading 1 once, at the highlight; the keypad's Enter chose nothing.
  EXPECT_EQ(chosen, QStringList{"heading1"});

  // A click chooses its own entry.
  QTest::mouseClick(menu.shownEntries()[2], Qt::LeftButton);
  // Looks at the last choice, since the list still holds "heading1" from the keys above.
  EXPECT_EQ(chosen.back(), menu.shownEntries()[2]->item()->id);
  press(Qt::Key_Escape);
  EXPECT_FALSE(cubit->state().isMenuOpen);
}

}  // namespace
}  // namespace tellwick::quick_insert

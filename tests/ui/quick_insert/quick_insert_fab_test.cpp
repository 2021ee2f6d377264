// The floating button: its staggered fan, reduced motion, the names it
// speaks, the order of collapse and choice, and presses once it is hidden.

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "core/accessibility/accessibility_utils.h"
#include "core/theme/app_theme.h"
#include "features/quick_insert/data/quick_insert_registry.h"
#include "features/quick_insert/presentation/quick_insert_fab.h"

namespace tellwick::quick_insert {
namespace {

// Counts the presses that reach it.
class PressTarget : public QWidget {
 public:
  using QWidget::QWidget;
  // Counts up and is not reset, so a test that has already pressed reads it first and compares
  // with that reading.
  int presses = 0;

 protected:
  // Accepting ends the press here; an ignored press would travel on to the parent window.
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

// Labels repeat after five items while ids stay distinct: item 5 would be "item5" and again "Scene
// Break". A count of 0 gives an empty list.
std::vector<QuickInsertItem> fabItems(int count) {
  std::vector<QuickInsertItem> items;
  const char* labels[] = {"Scene Break", "Chapter Heading", "Epigraph", "Time Jump", "Flashback"};
  for (int i = 0; i < count; ++i) {
    QuickInsertItem item;
    item.id = QStringLiteral("item%1").arg(i);
    item.label = QString::fromLatin1(labels[i % 5]);
    item.icon = QStringLiteral("add");
    items.push_back(item);
  }
  return items;
}

class QuickInsertFabTest : public testing::Test {
 protected:
  // The motion setting is one shared instance, so without this the value that make() injects would
  // outlive its test and reach the next one.
  void TearDown() override { PlatformMotionSetting::instance().inject(std::nullopt); }
  // Puts the button on the window above a PressTarget: both are children of the window, and the
  // one created later is stacked on top. The motion setting goes in before the button exists, so
  // the button meets it from its construction on. A non-empty `items` wins over `count`. Call it
  // once per test, since a second call would overwrite both pointers while the first pair stayed
  // on the window.
  QuickInsertFab& make(int count, bool reduceMotion = false, std::vector<QuickInsertItem> items = {},
                       std::optional<StatBlockSystem> system = std::nullopt) {
    PlatformMotionSetting::instance().inject(reduceMotion);
    window.resize(600, 600);
    below = new PressTarget(&window);
    below->setGeometry(window.rect());
    QuickInsertFab::Callbacks callbacks;
    // The callbacks play the button's owner: each logs first and then changes the state. They
    // capture `this` because `fab` is assigned only after the constructor has returned.
    callbacks.onToggle = [this] {
      calls << "toggle";
      fab->setExpanded(!fab->isExpanded());
    };
    callbacks.onCollapse = [this] {
      calls << "collapse";
      fab->setExpanded(false);
    };
    // Only logs. A "collapse" entry before it therefore comes from the button asking for it, not
    // from this callback.
    callbacks.onItemSelected = [this](const QuickInsertItem& item) { calls << "insert " + item.label; };
    fab = new QuickInsertFab(items.empty() ? fabItems(count) : std::move(items), system, false, true, callbacks,
                             AppTheme::themeFor(AppThemeMode::light, false), &window);
    const QSize size = fab->sizeHint();
    // Sits 16 pixels from the right and bottom edges. With five items, 220 by 328, the top left
    // corner lands at (364, 256).
    fab->setGeometry(600 - 16 - size.width(), 600 - 16 - size.height(), size.width(), size.height());
    window.show();
    return *fab;
  }
  // Clicks through the window's handle so that Qt itself finds the widget under the point. A click
  // sent to a widget would skip that search and with it the mouse transparency the tests are
  // about.
  void clickWindowAt(const QPoint& point) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
  }
  // Waits up to two seconds for the expansion to reach its end, 1 when expanded and 0 when
  // collapsed. It returns false on a timeout, so callers assert it before they look at the items.
  bool settled(QuickInsertFab& button) {
    return QTest::qWaitFor([&] { return button.expansion() == (button.isExpanded() ? 1 : 0); }, 2000);
  }

  // Parent and owner of `below` and `fab`, which are plain pointers here.
  QWidget window;
  PressTarget* below = nullptr;
  QuickInsertFab* fab = nullptr;
  QStringList calls;
};

TEST_F(QuickInsertFabTest, ItemsFanOutInStaggeredIntervals) {
  QuickInsertFab& button = make(5);
  // Five rows of 52 pixels and 68 below them make 328.
  EXPECT_EQ(button.sizeHint(), QSize(220, 5 * 52 + 68));
  EXPECT_EQ(button.expandDuration(), 250);
  EXPECT_EQ(button.visibilityDuration(), 200);
  struct Case {
    int index;
    double begin, end;
  };
  // Each interval covers half the run, and the starts are spread over the other half: with five
  // items the step is 0.5 / 4 = 0.125, so item 1 runs from 0.125 to 0.625 and item 4 ends exactly
  // at 1.
  for (const Case& c : {Case{0, 0.0, 0.5}, Case{1, 0.125, 0.625}, Case{4, 0.5, 1.0}}) {
    EXPECT_DOUBLE_EQ(button.itemAnimation(c.index)->begin(), c.begin) << c.index;
    EXPECT_DOUBLE_EQ(button.itemAnimation(c.index)->end(), c.end) << c.index;
  }
  // Halfway through, the last item is only at its start and the first is already at its end.
  EXPECT_DOUBLE_EQ(button.itemAnimation(4)->value(0.5, 0.9), 0.0);
  EXPECT_DOUBLE_EQ(button.itemAnimation(0)->value(0.5, 0.9), 1.0);
  EXPECT_NE(button.itemAnimation(0), button.itemAnimation(4));
}

TEST_F(QuickInsertFabTest, ReducedMotionRunsEverythingAtOnceOnOneAnimation) {
  QuickInsertFab& button = make(5, true);
  for (int duration : {button.expandDuration(), button.visibilityDuration(), button.turnDuration(),
                       button.fadeDuration()}) {
    EXPECT_EQ(duration, 1);
  }
  // Compares the objects, not their values: under reduced motion the items share one animation,
  // where the test above finds two different ones.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(button.itemAnimation(i), button.itemAnimation(0));
  QTest::mouseClick(button.mainButton(), Qt::LeftButton);
  ASSERT_TRUE(settled(button));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(button.miniButton(i)->isVisible()) << i;
}

TEST_F(QuickInsertFabTest, NamesAndTheOrderOfCollapseAndInsert) {
  QuickInsertFab& button = make(2, true);
  QAccessibleInterface* main = QAccessible::queryAccessibleInterface(button.mainButton());
  ASSERT_TRUE(main);
  EXPECT_EQ(main->text(QAccessible::Name), "Quick insert menu");
  EXPECT_EQ(main->role(), QAccessible::Button);
  EXPECT_FALSE(button.miniButton(0)->isVisible()) << "collapsed, no mini item takes presses";

  QTest::mouseClick(button.mainButton(), Qt::LeftButton);
  ASSERT_TRUE(settled(button));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(button.miniButton(0))->text(QAccessible::Name), "Insert Scene Break");
  EXPECT_EQ(button.chipText(1), "Chapter Heading");
  // Drops the "toggle" of the opening press, so the comparison below can name the whole log.
  calls.clear();
  QTest::mouseClick(button.miniButton(1), Qt::LeftButton);
  EXPECT_EQ(calls, (QStringList{"collapse", "insert Chapter Heading"}));
}

TEST_F(QuickInsertFabTest, TabletopItemsShowTheSystemsWordsAndKeepTheirNames) {
  QuickInsertRegistry registry;
  registerQuickInsertCatalogues(registry);
  std::vector<QuickInsertItem> items;
  // The entries are dereferenced and copied, because make() takes a list of items by value.
  for (const auto& item : registry.getFabDefaults(projects::ProjectType::ttrpgModule, projects::WritingLayoutType::prose)) {
    items.push_back(*item);
  }
  // Has to hold before index 6 is read.
  ASSERT_EQ(items.size(), 7u);
  ASSERT_EQ(items[6].id, "encounter");
  QuickInsertFab& button = make(0, true, items, StatBlockSystem::qob);
  QTest::mouseClick(button.mainButton(), Qt::LeftButton);
  ASSERT_TRUE(settled(button));
  // The chip takes the system's wording, while the spoken name is still built from the item's own
  // label.
  EXPECT_EQ(button.chipText(6), "Action Sequence");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(button.miniButton(6))->text(QAccessible::Name), "Insert Encounter");
}

TEST_F(QuickInsertFabTest, PressesBesideOrUnderAHiddenButtonReachTheEditor) {
  QuickInsertFab& button = make(3);
  // The main button's geometry is relative to the floating button, hence the mapping from there to
  // the window. The point stays valid because the button is not moved afterwards.
  const QPoint mainCentre = button.mapTo(&window, button.mainButton()->geometry().center());
  // Collapsed, the empty box above the button lets presses through.
  clickWindowAt(button.mapTo(&window, QPoint(20, 20)));
  EXPECT_EQ(below->presses, 1);
  clickWindowAt(mainCentre);
  EXPECT_EQ(calls, QStringList{"toggle"});
  ASSERT_TRUE(settled(button));

  // Hidden while expanded: collapsed first, then gone for the pointer.
  button.setShown(false);
  EXPECT_TRUE(calls.contains("collapse"));
  EXPECT_FALSE(button.isExpanded());
  // Transparency for the mouse may come only after the hiding has run, so it is polled; when shown
  // again below, it must be gone at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return button.testAttribute(Qt::WA_TransparentForMouseEvents); }, 2000));
  const int before = below->presses;
  clickWindowAt(mainCentre);
  EXPECT_EQ(below->presses, before + 1);
  EXPECT_EQ(calls.count("toggle"), 1);

  // Shown again, collapsed, it takes presses.
  button.setShown(true);
  EXPECT_FALSE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(button.isExpanded());
  clickWindowAt(mainCentre);
  EXPECT_EQ(calls.count("toggle"), 2);
}

// A label reads over the page's text in either look: its chip is opaque and
// stands apart from the page; a look switched later reaches the button.
TEST(QuickInsertFabLookTest, LabelsSitOnAnOpaqueChipApartFromThePageAndFollowTheLook) {
  // The weights add up to 1, so black gives 0 and white 1, and the limits below are shares of that
  // range.
  const auto lightness = [](const QColor& c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
  for (const ThemeData& theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
    SCOPED_TRACE(theme.colorScheme.brightness == Brightness::dark ? "dark" : "light");
    const ColorScheme colors = theme.colorScheme.resolved();
    QuickInsertFab fab(fabItems(1), std::nullopt, true, true, {}, theme);
    // The sample point is measured from the right and bottom edges, so the size must be set first.
    fab.resize(fab.sizeHint());
    // Inside the first row's chip, beside its centred label: right of the
    // chip's end come the 8-pixel gap, the 40-pixel circle and the 8-pixel inset.
    const QPoint inChip(fab.width() - 8 - 40 - 8 - 3, fab.height() - 68 - 20);
    std::vector<QColor> seen;
    // Over the bare page and over a line of its text.
    for (const QColor& under : {colors.surface, colors.onSurface}) {
      QImage image(fab.size(), QImage::Format_ARGB32);
      image.fill(under);
      // Without the window-background flag the button's own background is not painted and the fill
      // stays visible around the children. Otherwise the two samples could agree even with a
      // see-through chip.
      fab.render(&image, {}, {}, QWidget::DrawChildren);
      seen.push_back(image.pixelColor(inChip));
    }
    EXPECT_EQ(seen[0], seen[1]) << "the text under the chip shows through it";
    EXPECT_GT(std::abs(lightness(seen[0]) - lightness(colors.surface)), 0.3) << "the chip melts into the page";
    EXPECT_GT(std::abs(lightness(QuickInsertFab::chipColorsFor(theme.colorScheme).second) - lightness(seen[0])), 0.4)
        << "the label does not read on its chip";
  }
  QuickInsertFab fab(fabItems(1), std::nullopt, false, true, {}, AppTheme::lightTheme());
  // The button starts light, so a dark theme afterwards can only come from this provider.
  // sendEvent() delivers the change before it returns, and no waiting is needed.
  fab.setThemeProvider([] { return AppTheme::darkTheme(); });
  QEvent change(QEvent::ApplicationPaletteChange);
  QApplication::sendEvent(&fab, &change);
  EXPECT_TRUE(fab.theme() == AppTheme::darkTheme());
}

}  // namespace
}  // namespace tellwick::quick_insert

/*
 * Shows message bars over a real window and checks that a new bar replaces the old one, that it
 * keeps clear of page buttons and dialog cards, when it goes away, and which colours its levels
 * take. The fixture owns one visible window. Tests pass that window or a widget inside it to
 * showAppSnackBar and then read the bar's geometry, its visibility or a QPointer to it. Hiding and
 * destruction are checked apart, because a hidden bar may live on until deferred deletes run. The
 * colour tests need no window and compare snackBarColors with the roles of a resolved scheme.
 */
#include "core/utils/app_snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/modal_layer.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

class AppSnackBarTest : public ::testing::Test {
 protected:
  // The window has to be shown before a bar is asked for, since a child widget counts as visible
  // only while its ancestors are. The fixed size gives the numbers the geometry checks rest on: a
  // height of 600 and a horizontal centre at 400.
  void SetUp() override {
    window_.resize(800, 600);
    window_.show();
  }
  // findChildren looks through the whole tree below the window, so a bar is found whichever
  // descendant is its parent. Hidden bars are filtered out because a replaced one can still exist
  // as an object.
  QList<AppSnackBar*> visibleBars() const {
    QList<AppSnackBar*> out;
    for (AppSnackBar* bar : window_.findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) out << bar;
    }
    return out;
  }
  QWidget window_;
};

TEST_F(AppSnackBarTest, ANewBarReplacesTheOneOnScreenAtOnce) {
  // The first bar is asked for from a child and the second from the window itself, so the
  // replacement must work across the window and not just for the same widget.
  auto* child = new QWidget(&window_);
  QPointer<AppSnackBar> first = showAppSnackBar(child, QStringLiteral("First"));
  QPointer<AppSnackBar> second = showAppSnackBar(&window_, QStringLiteral("Second"), SnackBarLevel::success);
  ASSERT_EQ(visibleBars().size(), 1);
  EXPECT_EQ(visibleBars().front()->text(), QStringLiteral("Second"));
  // No event loop runs between the two calls, so a pending deleteLater has to be flushed by hand
  // before the QPointer can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(second.isNull());
}

TEST_F(AppSnackBarTest, FloatsAtTheBottomAndShowsTextAsWritten) {
  QPointer<AppSnackBar> bar = showAppSnackBar(&window_, QStringLiteral("<b>Chapter</b> saved"));
  ASSERT_TRUE(bar);
  const QRect box = bar->geometry();
  EXPECT_LT(box.bottom(), window_.height());
  EXPECT_GT(box.top(), window_.height() / 2);
  // The tolerance of 2 absorbs the rounding of an integer rectangle's centre.
  EXPECT_NEAR(box.center().x(), window_.width() / 2, 2);
  auto* label = bar->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  // With rich or automatic text the tags would be taken as markup and vanish from the label, so a
  // title holding angle brackets would be shown wrongly.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(bar->text(), QStringLiteral("<b>Chapter</b> saved"));

  window_.resize(500, 400);  // follows the window
  // Turns the event loop once so that posted events from the resize are handled before the
  // geometry is read.
  QCoreApplication::processEvents();
  EXPECT_LT(bar->geometry().bottom(), 400);
  EXPECT_LE(bar->geometry().width(), 500);
}

// A bar never covers the page's own buttons (onboarding's Back and Get Started).
TEST_F(AppSnackBarTest, RisesAboveThePageButtonsItWouldCover) {
  auto* back = new QPushButton(QStringLiteral("Back"), &window_);
  // Both buttons lie across the strip near the bottom centre where a bar floats: Back covers y 540
  // to 579 and the other one y 500 to 539.
  back->setGeometry(300, 540, 90, 40);
  auto* next = new QPushButton(QStringLiteral("Get Started"), &window_);
  next->setGeometry(410, 500, 120, 40);
  back->show();
  next->show();
  QPointer<AppSnackBar> bar = showAppSnackBar(&window_, QStringLiteral("Could not save"), SnackBarLevel::error);
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->geometry().intersects(back->geometry()));
  EXPECT_FALSE(bar->geometry().intersects(next->geometry()));
  // The second button is the higher of the two, so a bar that ends above y 500 clears both. This
  // also rules out a bar that merely fits beside or beneath them.
  EXPECT_LT(bar->geometry().bottom(), next->geometry().top());
}

// An open dialog's card is never crossed: its buttons would raise the bar
// into the card's list, so the bar goes below the card.
TEST_F(AppSnackBarTest, KeepsClearOfAnOpenDialogsCard) {
  auto* content = new QWidget;
  content->setFixedSize(420, 330);
  auto* list = new QWidget(content);
  list->setGeometry(0, 0, 420, 280);
  auto* restore = new QPushButton(QStringLiteral("Restore"), content);
  // The button ends at 326 in a content height of 330, close to the card's lower edge. A bar that
  // rose above it would land on the list, which fills the first 280 pixels.
  restore->setGeometry(300, 290, 110, 36);
  auto* layer = new ModalLayer(&window_, content, ModalLayer::Placement::center, AppTheme::lightTheme());
  layer->setSizedByContent(true);
  layer->open();
  QCoreApplication::processEvents();
  ASSERT_TRUE(layer->panel()->isVisible());
  // The panel's own geometry is relative to its parent, so its origin is mapped into window
  // coordinates before it is compared with the bar.
  const QRect card(layer->panel()->mapTo(&window_, QPoint(0, 0)), layer->panel()->size());
  // A precondition of the checks below: with no room under the card the bar could not fit there. A
  // panel exactly 330 high, centred in 600, would leave about 135.
  ASSERT_GT(window_.height() - card.bottom(), 80) << "the card leaves room below it";
  QPointer<AppSnackBar> bar = showAppSnackBar(&window_, QStringLiteral("Another device changed this document too."),
                                              SnackBarLevel::warning);
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->geometry().intersects(card)) << card.top() << ".." << card.bottom() << " bar " << bar->geometry().top();
  EXPECT_GT(bar->geometry().top(), card.bottom());
  EXPECT_LE(bar->geometry().bottom(), window_.height());
}

// Buttons that appear after the bar (the trash section a deletion filled)
// are not covered either.
TEST_F(AppSnackBarTest, RisesAboveButtonsThatAppearAfterIt) {
  auto* panel = new QWidget(&window_);
  panel->setGeometry(0, 0, 800, 600);
  panel->show();
  // A child created under a parent that is already visible stays hidden until show is called, so
  // the bar is first placed with this button out of sight.
  auto* restore = new QPushButton(QStringLiteral("Restore"), panel);
  restore->setGeometry(350, 548, 100, 40);
  QPointer<AppSnackBar> bar = showAppSnackBar(panel, QStringLiteral("\"Chapter\" moved to trash"),
                                              SnackBarLevel::info, std::chrono::seconds(4), true,
                                              SnackBarAction{QStringLiteral("Undo"), [] {}});
  ASSERT_TRUE(bar);
  restore->show();
  // The bar has to move in response to the button's appearance, and that may take a turn of the
  // event loop, so the test waits instead of reading the geometry at once.
  ASSERT_TRUE(testing::waitUntil([&] { return !bar->geometry().intersects(restore->geometry()); }));
  EXPECT_LT(bar->geometry().bottom(), restore->geometry().top());
}

// An action belongs to the view that offered it: the bar goes with that view
// (the binder's Undo does not follow the writer to the home).
TEST_F(AppSnackBarTest, ABarWithAnActionGoesWithTheViewThatOfferedIt) {
  auto* binder = new QWidget(&window_);
  binder->show();
  QPointer<AppSnackBar> undo = showAppSnackBar(binder, QStringLiteral("Moved"), SnackBarLevel::info,
                                               std::chrono::seconds(4), true, SnackBarAction{QStringLiteral("Undo"), [] {}});
  auto* page = new QWidget(&window_);
  QPointer<AppSnackBar> plain = showAppSnackBar(page, QStringLiteral("Saved"));
  // The replaced bar must still exist here, hidden but not yet deleted, or the visibility check
  // that follows would go through a null pointer.
  ASSERT_TRUE(undo && plain);
  EXPECT_FALSE(undo->isVisible()) << "replaced by the newer bar";
  QPointer<AppSnackBar> again = showAppSnackBar(binder, QStringLiteral("Moved"), SnackBarLevel::info,
                                                std::chrono::seconds(4), true, SnackBarAction{QStringLiteral("Undo"), [] {}});
  ASSERT_TRUE(again);
  // Deleting the view must hide its bar straight away. Destruction of the bar is only checked
  // after the deferred deletes are flushed.
  delete binder;
  EXPECT_FALSE(again->isVisible());
  delete page;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(again.isNull());
  EXPECT_TRUE(visibleBars().isEmpty());
}

TEST_F(AppSnackBarTest, GoesOnCloseOrAfterItsDuration) {
  // Sixty seconds is far longer than the test runs, so only the click can take this bar away. The
  // last argument asks for the close button.
  QPointer<AppSnackBar> closed =
      showAppSnackBar(&window_, QStringLiteral("Closable"), SnackBarLevel::warning, std::chrono::seconds(60), true);
  ASSERT_TRUE(closed && closed->closeButton());
  // The spy must be connected before the click, because it does not count signals sent earlier.
  QSignalSpy dismissed(closed.data(), &AppSnackBar::dismissed);
  QTest::mouseClick(closed->closeButton(), Qt::LeftButton);
  EXPECT_EQ(dismissed.count(), 1);
  EXPECT_TRUE(visibleBars().isEmpty());

  QPointer<AppSnackBar> timed =
      showAppSnackBar(&window_, QStringLiteral("Brief"), SnackBarLevel::info, std::chrono::milliseconds(20), false);
  ASSERT_TRUE(timed);
  EXPECT_EQ(timed->closeButton(), nullptr);
  // Waits for the object to be destroyed, not just hidden. With no close button, the 20
  // millisecond duration is what ends the bar.
  EXPECT_TRUE(testing::waitUntil([&] { return timed.isNull(); }));
}

// Warning is left out of this table because its colours depend on the look; the next test covers
// it.
TEST(SnackBarColorsTest, EachLevelTakesItsRolesFromTheScheme) {
  const ColorScheme s = AppTheme::lightTheme().colorScheme.resolved();
  struct Case {
    SnackBarLevel level;
    QColor background;
    QColor foreground;
  };
  const Case cases[] = {
      {SnackBarLevel::info, s.inverseSurface, s.onInverseSurface},
      {SnackBarLevel::success, s.primaryContainer, s.onPrimaryContainer},
      {SnackBarLevel::error, s.errorContainer, s.onErrorContainer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    const SnackBarColors colors = snackBarColors(c.level, s);
    EXPECT_EQ(colors.background, c.background);
    EXPECT_EQ(colors.foreground, c.foreground);
  }
}

// A warning (a full disk, a failed save) must not look like a success: the
// tertiary roles it once took fall back to a green secondary in several looks.
TEST(SnackBarColorsTest, AWarningIsAmberInEveryColouredLookAndKeepsTheInkOfColourlessLooks) {
  struct Case {
    const char* look;
    ThemeData theme;
    // Chooses the rule for the row: true expects an amber ground, false expects the scheme's
    // tertiary container pair unchanged.
    bool coloured;
  };
  const Case cases[] = {
      {"light", AppTheme::lightTheme(), true},
      {"dark", AppTheme::darkTheme(), true},
      {"sepia", AppTheme::sepiaTheme(), true},
      {"deuteranopia", AppTheme::deuteranopiaTheme(), true},
      {"high contrast", AppTheme::highContrastTheme(), false},
      {"eink light", AppTheme::einkLightTheme(), false},
      {"eink dark", AppTheme::einkDarkTheme(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    const ColorScheme s = c.theme.colorScheme.resolved();
    const SnackBarColors warning = snackBarColors(SnackBarLevel::warning, s);
    const SnackBarColors success = snackBarColors(SnackBarLevel::success, s);
    if (!c.coloured) {
      EXPECT_EQ(warning.background, s.tertiaryContainer);
      EXPECT_EQ(warning.foreground, s.onTertiaryContainer);
      continue;
    }
    EXPECT_NE(warning.background, success.background);
    // Qt gives hues as degrees and -1 for a grey, so a colourless ground fails the lower bound.
    // Saturation runs to 255, which makes 128 about half.
    const int hue = warning.background.hslHue();
    EXPECT_GE(hue, 30);
    EXPECT_LE(hue, 50);
    EXPECT_GT(warning.background.hslSaturation(), 128);
    // The text stands out from its ground in both brightnesses.
    EXPECT_GT(std::abs(warning.background.lightness() - warning.foreground.lightness()), 100);
  }
}

}  // namespace
}  // namespace tellwick

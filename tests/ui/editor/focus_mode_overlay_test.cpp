/*
 * Checks the full-window overlay that focus mode puts over an editor window. A fixture builds a
 * window with a strip above an anchor widget, hands the overlay an editor as content, and counts
 * calls to the exit callback. Tests activate the overlay, then feed it resizes, synthetic pointer
 * and key events, or word counts, and read back geometry, visibility, opacity and text. The
 * overlay starts hidden, so tests that need it on screen call setActive(true) first. The count and
 * goal texts are also tested on an overlay that has no window and is never shown.
 */
#include "features/editor/presentation/panels/focus_mode_overlay.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// A window with a shell-like strip above the view focus mode stands in for.
struct FocusWindowFixture {
  // The layout and the overlay hold on to widgets through raw pointers, and the exit callback
  // captures this, so the fixture has to stay in place while the window lives.
  explicit FocusWindowFixture(const ThemeData& theme) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* chrome = new QWidget;
    chrome->setFixedHeight(60);
    column->addWidget(chrome);
    anchor = new QWidget;
    column->addWidget(anchor, 1);
    overlay = new FocusModeOverlay(theme, [this] { ++exits; }, anchor);
    editor = new QWidget;
    editor->setFocusPolicy(Qt::StrongFocus);
    overlay->setContent(editor);
    window.resize(1200, 800);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Keyboard focus goes to widgets of the active window, so activation is requested before a
    // test calls setFocus().
    QApplication::setActiveWindow(&window);
  }
  // Sends the event straight to the overlay, so the result does not depend on where the real
  // cursor is. sendEvent() delivers before it returns, which lets the event live on the stack and
  // the caller check the effect at once.
  void pointer(bool inside) {
    if (inside) {
      QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
      QApplication::sendEvent(overlay, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(overlay, &leave);
    }
  }
  // The event goes to the editor, not the overlay, as it would while someone is typing. The exit
  // keys must therefore work from inside the content.
  void key(int key, bool autoRepeat, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(editor, &event);
  }

  QWidget window;
  QWidget* anchor = nullptr;
  QWidget* editor = nullptr;
  FocusModeOverlay* overlay = nullptr;
  int exits = 0;
};

// The anchor starts at least 60 px down, below the strip, so matching window.rect() proves that
// the overlay covers the strip too and does not just fill the anchor.
TEST(FocusModeOverlayTest, CoversTheWholeWindowWhileItsViewShows) {
  FocusWindowFixture f(AppTheme::lightTheme());
  EXPECT_FALSE(f.overlay->isVisible());
  f.overlay->setActive(true);
  EXPECT_TRUE(f.overlay->isVisible());
  EXPECT_EQ(f.overlay->parentWidget(), &f.window);
  EXPECT_EQ(f.overlay->geometry(), f.window.rect());
  // The column: at most 700 wide, centred, 48 above and below.
  EXPECT_EQ(f.editor->geometry(), QRect((1200 - 700) / 2, 48, 700, 800 - 96));
  // Below the 700 px cap the column follows the window and leaves 48 px in total: 600 - 48 = 552.
  // The short wait lets the event loop deliver the resize first.
  f.window.resize(600, 500);
  QTest::qWait(10);
  EXPECT_EQ(f.overlay->geometry(), f.window.rect());
  EXPECT_EQ(f.editor->width(), 600 - 48);

  // Visibility needs both the active flag and a visible anchor. Hiding the anchor hides the
  // overlay but leaves it active, so showing the anchor brings it back without another
  // setActive(true).
  f.anchor->hide();
  EXPECT_FALSE(f.overlay->isVisible());
  f.anchor->show();
  EXPECT_TRUE(f.overlay->isVisible());
  f.overlay->setActive(false);
  EXPECT_FALSE(f.overlay->isVisible());
}

TEST(FocusModeOverlayTest, KeyDownsOfEscapeAndF11LeaveRepeatsAndReleasesDoNot) {
  FocusWindowFixture f(AppTheme::lightTheme());
  f.overlay->setActive(true);
  f.editor->setFocus();
  // An auto-repeated press, a release and an ordinary letter must leave the count at 0. Ignoring
  // repeats means that holding Escape down does not fire the exit callback again and again.
  f.key(Qt::Key_Escape, true);
  f.key(Qt::Key_Escape, false, QEvent::KeyRelease);
  f.key(Qt::Key_A, false);
  EXPECT_EQ(f.exits, 0);
  f.key(Qt::Key_Escape, false);
  EXPECT_EQ(f.exits, 1);
  f.key(Qt::Key_F11, false);
  EXPECT_EQ(f.exits, 2);
  // The callback here just counts and does not deactivate the overlay, so one fixture can try
  // Escape, F11 and the button in turn, the total rising by one each time.
  f.overlay->closeButton()->click();
  EXPECT_EQ(f.exits, 3);
  EXPECT_EQ(f.overlay->closeButton()->toolTip(), "Exit Focus Mode");
}

TEST(FocusModeOverlayTest, CountsAndTheDailyGoalLine) {
  FocusModeOverlay overlay(AppTheme::lightTheme(), {});
  // A gain gets an explicit plus sign, while a loss shows its own minus. With goalTarget left out
  // the goal text stays empty, unlike a target of 0, which still produces a line.
  overlay.setCounts({.wordCount = 250, .sessionWordCount = 40});
  EXPECT_EQ(overlay.statusText(), "250 words • +40 this session");
  overlay.setCounts({.wordCount = 250, .sessionWordCount = -12});
  EXPECT_EQ(overlay.statusText(), "250 words • -12 this session");
  EXPECT_EQ(overlay.goalText(), "");

  const ColorScheme& s = AppTheme::lightTheme().colorScheme;
  struct Case {
    const char* name;
    FocusModeCounts counts;
    double progress;
    QColor bar;
    const char* text;
  };
  // The colour changes at the boundaries themselves: 249/500 = 0.498 is still primary, 250/500 =
  // 0.5 is error, 300/400 = 0.75 is tertiary. A target of 0 gives progress 0 instead of a
  // division, and 650/500 = 1.3 is capped at 1. With goalAchieved set, 100/500 keeps its 0.2 bar
  // but takes the tertiary colour and the reached text.
  const std::vector<Case> cases = {
      {"target 0", {.goalTarget = 0, .goalWordsWritten = 120}, 0, s.primary, "120/0 daily goal"},
      {"under half", {.goalTarget = 500, .goalWordsWritten = 249}, 0.498, s.primary, "249/500 daily goal"},
      {"exactly half", {.goalTarget = 500, .goalWordsWritten = 250}, 0.5, s.error, "250/500 daily goal"},
      {"exactly three quarters", {.goalTarget = 400, .goalWordsWritten = 300}, 0.75, s.tertiary, "300/400 daily goal"},
      {"past the target, still active", {.goalTarget = 500, .goalWordsWritten = 650}, 1, s.tertiary,
       "650/500 daily goal"},
      {"reached", {.goalTarget = 500, .goalWordsWritten = 100, .goalAchieved = true}, 0.2, s.tertiary,
       "Goal reached!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FocusGoalLine line = focusGoalLine(c.counts, s);
    EXPECT_NEAR(line.progress, c.progress, 1e-9);
    EXPECT_EQ(line.barColor, c.bar);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.bold, c.counts.goalAchieved);
    // The same counts go through the widget as well, so its text cannot drift from what
    // focusGoalLine() returns.
    overlay.setCounts(c.counts);
    EXPECT_EQ(overlay.goalText(), c.text);
  }
  // 3/4 = 0.75 reaches the tertiary step, but a default QColor is invalid, so the bar falls back
  // to secondary.
  ColorScheme noTertiary = s;
  noTertiary.tertiary = QColor();
  EXPECT_EQ(focusGoalLine({.goalTarget = 4, .goalWordsWritten = 3}, noTertiary).barColor, s.secondary);
}

TEST(FocusModeOverlayTest, PillAndHintFollowThePointerTheCloseButtonStays) {
  FocusWindowFixture f(AppTheme::lightTheme());
  f.overlay->setActive(true);
  // Opening fades the backdrop in; the pointer starts outside.
  EXPECT_LT(f.overlay->backdropOpacity(), 1.0);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return f.overlay->backdropOpacity() == 1.0; }));
  EXPECT_EQ(f.overlay->backdropColor(), QColor::fromRgba(0xFFF5F5F0u));
  // An explicit leave puts the overlay into a known state even if the real cursor happens to lie
  // over the window.
  f.pointer(false);
  EXPECT_FALSE(f.overlay->pill()->isVisible());
  EXPECT_EQ(f.overlay->hintOpacity(), 0.0);
  EXPECT_TRUE(f.overlay->closeButton()->isVisible());

  f.pointer(true);
  EXPECT_TRUE(f.overlay->isPointerInside());
  EXPECT_TRUE(f.overlay->pill()->isVisible());
  EXPECT_EQ(f.overlay->hintOpacity(), 1.0);
  EXPECT_TRUE(f.overlay->pill()->graphicsEffect());  // the soft shadow
  f.pointer(false);
  EXPECT_FALSE(f.overlay->pill()->isVisible());
  EXPECT_TRUE(f.overlay->closeButton()->isVisible());
}

TEST(FocusModeOverlayTest, EinkShowsPillAndHintAlwaysAndAnimatesNothing) {
  for (const ThemeData& theme : {AppTheme::einkLightTheme(), AppTheme::einkDarkTheme()}) {
    FocusWindowFixture f(theme);
    f.overlay->setActive(true);
    // Read straight after activation with no waiting, so a fade that had merely started would fail
    // here.
    EXPECT_EQ(f.overlay->backdropOpacity(), 1.0);
    f.pointer(false);
    EXPECT_TRUE(f.overlay->pill()->isVisible());
    EXPECT_EQ(f.overlay->hintOpacity(), 1.0);
    EXPECT_FALSE(f.overlay->pill()->graphicsEffect());  // bordered, no shadow
    f.pointer(true);
    f.pointer(false);
    EXPECT_EQ(f.overlay->hintOpacity(), 1.0);
  }
  // The backdrop colour comes from the theme alone, so neither a parent nor activation is needed
  // to read it.
  FocusModeOverlay dark(AppTheme::darkTheme(), {});
  EXPECT_EQ(dark.backdropColor(), QColor::fromRgba(0xFF1A1A1Au));
}

}  // namespace
}  // namespace tellwick::editor

/*
 * Applies themes to the running QApplication and reads the painted pixels back, so what counts is
 * the look on screen and not just the stored values. The fixture saves the application's palette
 * and style sheet, builds a small window, and puts both back afterwards, because they are shared
 * by the whole process. In between, paint() applies a theme and returns an image, and at(),
 * leftMiddle() and shows() translate widget positions into pixels of it. The focus tests compare
 * an image taken before focus with one taken after. The last test needs no window and looks at the
 * palette alone.
 */
#include "core/theme/apply_theme.h"

#include "core/theme/app_theme.h"
#include "core/theme/color_style.h"
#include "support/focus_marks.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace tellwick {
namespace {

// Same digit order as the literals in the tests, alpha first, so a failure prints readable colours
// instead of decimal numbers.
std::string rgbHex(QRgb c) { return QString::asprintf("%08X", c).toStdString(); }

// A window with the widgets whose look the theme decides, painted offscreen.
class ThemedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the first paint(), which replaces the application's look.
    saved_ = QApplication::palette();
    savedSheet_ = qApp->styleSheet();
    // The layout and the widgets get window_ or card_ as parent, which deletes them, so the
    // fixture frees nothing itself.
    auto* layout = new QVBoxLayout(&window_);
    // The margin leaves bare page round the widgets, so pixel (2, 2) shows the window's own
    // background.
    layout->setContentsMargins(20, 20, 20, 20);
    elevated_ = new QPushButton(QStringLiteral("Keep"), &window_);
    filled_ = new QPushButton(QStringLiteral("Save"), &window_);
    filled_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
    field_ = new QLineEdit(&window_);
    card_ = new QFrame(&window_);
    card_->setProperty(kCardProperty, true);
    // Sits inside the card and not directly in the window, so that text in a styled container can
    // be checked.
    label_ = new QLabel(QStringLiteral("Chapter one"), card_);
    (new QVBoxLayout(card_))->addWidget(label_);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(elevated_), static_cast<QWidget*>(filled_),
                       static_cast<QWidget*>(field_), static_cast<QWidget*>(card_)}) {
      w->setFocusPolicy(Qt::NoFocus);  // no focus ring in the pixels read
      layout->addWidget(w);
    }
    window_.resize(240, 200);
  }
  // Runs while window_ still exists, as the fixture is destroyed afterwards. Without it the last
  // theme would carry over into later tests of the same process.
  void TearDown() override {
    qApp->setStyleSheet(savedSheet_);
    QApplication::setPalette(saved_);
  }

  // Events are processed before the grab so that pending layout and style changes have taken
  // effect. Widget sizes are dependable only after this call. The image is independent of the
  // window, so an earlier one can be kept for comparison.
  QImage paint(const ThemeData& theme) {
    applyTheme(*qApp, theme);
    window_.show();
    QApplication::processEvents();
    return window_.grab().toImage();
  }
  // Takes p in the widget's own coordinates and an image of the whole of window_. Positions are
  // used as pixel indexes without scaling, which holds at a device pixel ratio of 1.
  QRgb at(const QImage& image, QWidget* w, QPoint p) const {
    return image.pixel(w->mapTo(&window_, p));
  }
  // Half height keeps clear of rounded corners, and a small x keeps clear of centred text.
  QPoint leftMiddle(QWidget* w, int x) const { return QPoint(x, w->height() / 2); }
  // Whether any pixel of a widget, in an image of its window, has the colour.
  static bool shows(const QImage& image, QWidget* w, const QColor& color) {
    // Uses the widget's own window instead of window_, so it also works for a second window, as in
    // the theme switching test.
    const QRect area(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    // QRect::bottom() is the last row inside the area, hence the <=: a top of 20 and a height of
    // 30 give rows 20 to 49.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        // Needs an exact match, so a colour that appears only blended at the edges of letters does
        // not count.
        if (image.pixel(x, y) == color.rgba()) return true;
      }
    }
    return false;
  }

  QWidget window_;
  QPushButton* elevated_ = nullptr;
  QPushButton* filled_ = nullptr;
  QLineEdit* field_ = nullptr;
  QFrame* card_ = nullptr;
  QLabel* label_ = nullptr;

 private:
  QPalette saved_;
  QString savedSheet_;
};

TEST_F(ThemedWindow, EveryControlTakesItsColourFromTheTheme) {
  for (AppThemeMode mode : {AppThemeMode::sepia, AppThemeMode::einkDark, AppThemeMode::highContrast,
                            AppThemeMode::protanopia}) {
    SCOPED_TRACE(toString(mode).toStdString());
    const ThemeData theme = AppTheme::getTheme(mode);
    const QImage image = paint(theme);
    const ColorScheme& s = theme.colorScheme;

    EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme.scaffoldBackgroundColor);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), s.surface);
    EXPECT_EQ(rgbHex(image.pixel(2, 2)), rgbHex(theme.scaffoldBackgroundColor.rgba()));
    // Inside the border, away from the label.
    const double bw = theme.elevatedButtonTheme.side.isNone() ? 0 : theme.elevatedButtonTheme.side.width;
    // Three pixels past the border: x is 4 with the 1-pixel border of einkDark and 5 with the
    // 2-pixel one of highContrast.
    EXPECT_EQ(rgbHex(at(image, elevated_, leftMiddle(elevated_, int(bw) + 3))),
              rgbHex(theme.elevatedButtonTheme.backgroundColor.rgba()));
    EXPECT_EQ(rgbHex(at(image, filled_, leftMiddle(filled_, int(bw) + 3))), rgbHex(s.primary.rgba()));
    const BorderSide& rest = theme.inputDecorationTheme.enabledBorder;
    // The enabled border is the one that applies, since SetUp took the field out of focus
    // handling.
    EXPECT_EQ(rgbHex(at(image, field_, leftMiddle(field_, int(rest.width) + 3))),
              rgbHex(theme.inputDecorationTheme.fillColor.rgba()));
  }
}

TEST_F(ThemedWindow, OpaqueFieldBorderIsDrawnInItsColour) {
  const ThemeData theme = AppTheme::highContrastTheme();
  const QImage image = paint(theme);
  // The border is 2 pixels wide and opaque, so columns 0 and 1 must both be pure black. A
  // translucent one, such as sepia's 4D766148, would mix with what lies under it and match no
  // fixed value.
  EXPECT_EQ(rgbHex(at(image, field_, leftMiddle(field_, 0))), "FF000000");
  EXPECT_EQ(rgbHex(at(image, field_, leftMiddle(field_, 1))), "FF000000");
}

TEST_F(ThemedWindow, SwitchingThemesLeavesNothingOfTheOldOne) {
  // The image is dropped on purpose. This call only provides an old theme that could leave traces.
  paint(AppTheme::sepiaTheme());
  const ThemeData dark = AppTheme::einkDarkTheme();
  const QImage image = paint(dark);
  EXPECT_EQ(rgbHex(image.pixel(2, 2)), "FF000000");
  EXPECT_EQ(rgbHex(at(image, elevated_, leftMiddle(elevated_, 4))), rgbHex(dark.elevatedButtonTheme.backgroundColor.rgba()));
  // White is the primary colour of einkDark. Sepia's FF766148 here would mean that the old style
  // survived.
  EXPECT_EQ(rgbHex(at(image, filled_, leftMiddle(filled_, 4))), "FFFFFFFF");
  // Text the style sheet does not colour is painted from the new palette,
  // inside styled containers too, and in widgets made after the switch.
  EXPECT_TRUE(shows(image, label_, dark.colorScheme.onSurface));
  EXPECT_EQ(rgbHex(at(image, card_, leftMiddle(card_, 4))), rgbHex(dark.cardTheme.color.rgba()));
  // A separate window, created after the switch with no further applyTheme() call, so its colours
  // can only come from what the application holds.
  QWidget later;
  auto* laterCard = new QFrame(&later);
  laterCard->setProperty(kCardProperty, true);
  auto* laterLabel = new QLabel(QStringLiteral("Chapter two"), laterCard);
  (new QVBoxLayout(laterCard))->addWidget(laterLabel);
  later.show();
  QApplication::processEvents();
  EXPECT_TRUE(shows(later.grab().toImage(), laterLabel, dark.colorScheme.onSurface));
}

TEST_F(ThemedWindow, CheckBoxesStayVisibleOnDarkPages) {
  // A box without a label, so only the indicator can show the colour.
  auto* box = new QCheckBox(&window_);
  window_.layout()->addWidget(box);
  for (AppThemeMode mode : {AppThemeMode::einkDark, AppThemeMode::softHighContrast, AppThemeMode::light}) {
    SCOPED_TRACE(toString(mode).toStdString());
    const ThemeData theme = AppTheme::getTheme(mode);
    // Set before paint(), which takes the image. An unchecked box is looked up by the text colour
    // and a checked one by the primary colour. In einkDark both are white, so only the other two
    // modes tell them apart.
    box->setChecked(false);
    EXPECT_TRUE(shows(paint(theme), box, theme.colorScheme.onSurface));
    box->setChecked(true);
    EXPECT_TRUE(shows(paint(theme), box, theme.colorScheme.primary));
  }
}

// The keyboard's mark on a button stands out from what it is drawn over by
// 3:1 at least, on a filled button as on a plain one, in every look.
TEST_F(ThemedWindow, FocusMarksOnButtonsStandOutInEveryLook) {
  // When the variable is set, enlarged pictures of the focused button are saved for the light and
  // dark looks. When it is empty nothing is written, and the checks are the same either way.
  const QString shots = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  auto* next = new QPushButton(QStringLiteral("Get Started"), &window_);
  next->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  auto* back = new QPushButton(QStringLiteral("Back"), &window_);
  window_.layout()->addWidget(next);
  window_.layout()->addWidget(back);
  window_.resize(240, 300);
  for (const auto& [name, theme] : testing::everyLook()) {
    SCOPED_TRACE(name);
    for (QPushButton* button : {next, back}) {
      SCOPED_TRACE(button->text().toStdString());
      button->setFocusPolicy(Qt::StrongFocus);
      button->clearFocus();
      // Taken before the button gets focus, as the reference for the comparison below.
      const QImage plain = paint(theme);
      window_.activateWindow();
      // A widget reports focus only while its window is active, so the test stops here if
      // activation fails.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
      button->setFocus(Qt::TabFocusReason);
      // setFocus() bypasses the key handling that would set this attribute, and styles consult it
      // when deciding whether to draw a focus mark.
      window_.setAttribute(Qt::WA_KeyboardFocusChange);  // as a Tab key leaves it
      ASSERT_TRUE(button->hasFocus());
      QApplication::processEvents();
      // Grabs directly, because paint() would apply the theme again between the two images.
      const QImage marked = window_.grab().toImage();
      // The ring lies 2 to 4 pixels inside the button's edge; the fill goes on inside it.
      const QPoint ring = leftMiddle(button, 3);
      const QColor mark = QColor::fromRgb(at(marked, button, ring));
      // Both comparisons are needed. If focus recoloured the whole button, ring and fill would
      // match: this check could pass, but the next one, at x 7 inside the ring, would fail.
      EXPECT_GE(contrastRatio(mark, QColor::fromRgb(at(plain, button, ring))), 3.0) << "against the unfocused look";
      EXPECT_GE(contrastRatio(mark, QColor::fromRgb(at(marked, button, leftMiddle(button, 7)))), 3.0)
          << "against the fill inside it";
      if (!shots.isEmpty() && button == next && (std::string(name) == "light" || std::string(name) == "dark")) {
        // Adds 12 pixels on each side and triples the result, so a 100 by 30 button becomes 372 by
        // 162. The fast transformation keeps pixel edges hard.
        marked.copy(QRect(next->mapTo(&window_, QPoint(-12, -12)), next->size() + QSize(24, 24)))
            .scaled(QSize(next->width() + 24, next->height() + 24) * 3, Qt::KeepAspectRatio, Qt::FastTransformation)
            .save(shots + QStringLiteral("/focus-primary-button-%1.png").arg(QLatin1String(name)));
      }
      button->clearFocus();
      // Takes the button out of the Tab order again while the other one is measured.
      button->setFocusPolicy(Qt::NoFocus);
    }
  }
}

// A slider reached by Tab (the reading-comfort sizes and spacings, the speech
// rate) shows the keyboard where it is as plainly as a button does.
TEST_F(ThemedWindow, FocusMarkOnASliderStandsOutInEveryLook) {
  auto* slider = new QSlider(Qt::Horizontal, &window_);
  slider->setRange(0, 20);
  // Places the handle at 30 percent of the range, away from both ends of the groove.
  slider->setValue(6);
  window_.layout()->addWidget(slider);
  window_.resize(240, 260);
  for (const auto& [name, theme] : testing::everyLook()) {
    SCOPED_TRACE(name);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->clearFocus();
    const QImage plain = paint(theme);
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    slider->setFocus(Qt::TabFocusReason);
    window_.setAttribute(Qt::WA_KeyboardFocusChange);
    ASSERT_TRUE(slider->hasFocus());
    QApplication::processEvents();
    const QImage marked = window_.grab().toImage();
    const QRect area(slider->mapTo(&window_, QPoint(0, 0)), slider->size());
    // At 3:1 against the unfocused look, and as much of it as a 2-pixel ring
    // round the handle (about a slider's height a side) would cover.
    int marks = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        // Compares the same position in both images, which works because only the focus has
        // changed between them.
        if (contrastRatio(QColor::fromRgb(marked.pixel(x, y)), QColor::fromRgb(plain.pixel(x, y))) >= 3.0) ++marks;
      }
    }
    // Four sides, 2 pixels thick, each as long as the slider is high: a height of 20 asks for 160
    // pixels.
    EXPECT_GE(marks, 4 * 2 * slider->height()) << "pixels of the focused slider that stand out from the unfocused one";
    slider->clearFocus();
    slider->setFocusPolicy(Qt::NoFocus);
  }
}

TEST_F(ThemedWindow, HostileFontNameCannotBreakTheStyleSheet) {
  // A custom font's family comes from a file the user picked.
  const ThemeData theme = AppTheme::sepiaTheme().withFontFamily(
      QStringLiteral("Evil\"; } QPushButton { background-color: red; } QWidget { x: \""));
  const QImage image = paint(theme);
  // The family name closes a quote and adds a red rule for QPushButton. If it took effect, either
  // kind of button could turn red, so both are compared with the theme's own colours.
  EXPECT_EQ(rgbHex(at(image, filled_, leftMiddle(filled_, 4))), rgbHex(theme.colorScheme.primary.rgba()));
  EXPECT_EQ(rgbHex(at(image, elevated_, leftMiddle(elevated_, 4))),
            rgbHex(theme.elevatedButtonTheme.backgroundColor.rgba()));
}

TEST(Palette, DisabledTextIsDimmedAndSelectionUsesPrimary) {
  for (AppThemeMode mode : kAppThemeModes) {
    SCOPED_TRACE(toString(mode).toStdString());
    const ThemeData theme = AppTheme::getTheme(mode);
    const QPalette p = toPalette(theme);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), theme.colorScheme.onSurface);
    // Disabled text must differ from active text and also from the window colour, so that it looks
    // dimmed but does not vanish into the page.
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Window));
    EXPECT_EQ(p.color(QPalette::Highlight), theme.colorScheme.primary);
    EXPECT_EQ(p.color(QPalette::HighlightedText), theme.colorScheme.onPrimary);
  }
}

}  // namespace
}  // namespace tellwick

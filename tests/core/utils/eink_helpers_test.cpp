/*
 * Checks how the theme in force around a widget, together with the platform's motion setting,
 * decides whether durations are kept or drop to zero. Tests set a theme extension on the
 * application or on a window, inject the platform's answer, and then ask the helpers about a child
 * widget.
 */
#include "core/utils/eink_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "core/accessibility/accessibility_utils.h"
#include "core/theme/app_theme.h"

namespace tellwick {
namespace {

using std::chrono::milliseconds;

class EinkHelpersTest : public ::testing::Test {
 protected:
  // The application object and the motion setting outlive a test. Setting an invalid QVariant
  // removes a dynamic property, and the scope test relies on starting without an extension.
  void TearDown() override {
    qApp->setProperty("tellwickReduceMotion", QVariant());
    qApp->setProperty("tellwickIsEink", QVariant());
    PlatformMotionSetting::instance().inject(std::nullopt);
  }
};

TEST_F(EinkHelpersTest, DurationsDropToZeroUnderEinkOrWhenThePlatformAsks) {
  struct Case {
    const char* name;
    ThemeData theme;
    bool platformReducesMotion;
    bool eink;
    milliseconds expected;
  };
  const Case cases[] = {
      {"e-ink light, platform allows", AppTheme::einkLightTheme(), false, true, milliseconds(0)},
      {"e-ink dark, platform allows", AppTheme::einkDarkTheme(), false, true, milliseconds(0)},
      {"sepia, platform allows", AppTheme::sepiaTheme(), false, false, milliseconds(300)},
      {"sepia, platform asks", AppTheme::sepiaTheme(), true, false, milliseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setThemeExtension(qApp, c.theme.extension);
    PlatformMotionSetting::instance().inject(c.platformReducesMotion);
    QWidget window;
    QWidget child(&window);
    EXPECT_EQ(isEinkTheme(&child), c.eink);
    EXPECT_EQ(einkSafeDuration(&child, milliseconds(300)), c.expected);
    // Reduced motion follows the platform alone: in the e-ink rows it stays false although the
    // duration is already zero.
    EXPECT_EQ(AccessibilityUtils::isReduceMotionEnabled(&child), c.platformReducesMotion);
  }
}

TEST_F(EinkHelpersTest, TheNearestScopeWinsAndNoScopeMeansNoExtension) {
  QWidget window;
  QWidget child(&window);
  EXPECT_EQ(themeExtensionOf(&child), std::nullopt);
  EXPECT_FALSE(isEinkTheme(&child));

  setThemeExtension(qApp, AppTheme::sepiaTheme().extension);
  setThemeExtension(&window, AppTheme::einkLightTheme().extension);
  EXPECT_TRUE(isEinkTheme(&child));
  // This window has no extension of its own, so it falls back to the application's sepia theme.
  QWidget elsewhere;
  EXPECT_FALSE(isEinkTheme(&elsewhere));
}

}  // namespace
}  // namespace tellwick

// The root on a real X display with a window manager (tests/app/xvfb_window_check.sh
// runs these under Xvfb); on any other platform they skip.

#include "app/tellwick_app.h"
#include "core/theme/system_appearance.h"
#include "features/settings/bloc/theme_cubit.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/json_file_preference_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace tellwick::app {
namespace {

using tellwick::testing::waitUntil;

// Each test calls start() to build the window and root from a preference file. The look is then
// read from the screen itself, not from the widgets, so it covers what was really painted.
class RootWindowX11 : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    // A skip in SetUp leaves out the test body, but TearDown still runs, so it must cope with a
    // window and root that were never made.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    getIt.reset();
  }
  void TearDown() override {
    root_.reset();
    window_.reset();
    getIt.reset();
  }

  // Writes the theme mode, or removes it when none is given, through one store and hands the root
  // a second store read from the same file. The removal matters when a test calls this twice: the
  // mode stored by the first case would otherwise carry over to the second.
  void start(std::optional<std::string> storedMode) {
    auto store = std::make_shared<JsonFilePreferenceStore>(path(QStringLiteral("config")));
    ASSERT_TRUE(store->load());
    if (storedMode) {
      ASSERT_TRUE(store->setString(kAppThemeModeKey, *storedMode));
    } else {
      ASSERT_TRUE(store->remove(kAppThemeModeKey));
    }
    // As after a restart: the file is all that is left.
    auto reopened = std::make_shared<JsonFilePreferenceStore>(path(QStringLiteral("config")));
    ASSERT_TRUE(reopened->load());
    // Pins the system preference to light, so the look with nothing stored does not depend on the
    // machine.
    appearance_.injectPrefersDark(false);
    TellwickAppOptions options;
    options.preferences = reopened;
    options.systemAppearance = &appearance_;
    options.pages = QHash<QString, router::PageBuilder>{};
    window_ = std::make_unique<QMainWindow>();
    window_->resize(900, 600);
    root_ = std::make_unique<TellwickApp>(window_.get(), std::move(options));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // The colour most pixels of the window have on the X server's screen.
  QRgb dominantColourOnScreen() const {
    // Window 0 means the whole screen, so the window's area has to be given in global coordinates.
    const QRect area(window_->mapToGlobal(QPoint(0, 0)), window_->size());
    const QImage shot = window_->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QMap<QRgb, int> counts;
    for (int y = 0; y < shot.height(); y += 4) {
      // Every fourth pixel in each direction is enough for a majority. Setting the alpha bits
      // turns 0x00E4D9BF into 0xFFE4D9BF, the form the expected colours have.
      for (int x = 0; x < shot.width(); x += 4) ++counts[shot.pixel(x, y) | 0xFF000000u];
    }
    QRgb best = 0;
    // On a tie the lower colour value wins, as the map is sorted. An empty grab returns 0, which
    // equals no expected colour because those are opaque.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
      if (it.value() > most) {
        most = it.value();
        best = it.key();
      }
    }
    return best;
  }

  SystemAppearance appearance_{QDBusConnection(QStringLiteral("no-bus"))};
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<TellwickApp> root_;
};

TEST_F(RootWindowX11, F11EntersFullScreenAndTheSecondRestoresTheSize) {
  start(std::nullopt);
  // Full screen is carried out by the window manager, so the size to return to is read only once
  // the window is active.
  ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }, 5000)) << "no window manager?";
  const QRect before = window_->geometry();
  const QSize screen = window_->screen()->geometry().size();

  QTest::keyClick(window_.get(), Qt::Key_F11);
  // The state and the new size may arrive at different moments, so both are awaited together.
  EXPECT_TRUE(waitUntil([&] { return window_->isFullScreen() && window_->size() == screen; }, 5000));

  QTest::keyClick(window_.get(), Qt::Key_F11);
  EXPECT_TRUE(waitUntil([&] { return !window_->isFullScreen() && window_->size() == before.size(); }, 5000));
  EXPECT_EQ(window_->geometry().size(), before.size());
}

TEST_F(RootWindowX11, FirstFramesShowTheStoredLook) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    QRgb page;
    const char* screenshot;
  };
  const Case cases[] = {
      {"e-ink dark stored", "einkDark", 0xFF000000, "theme-eink-dark-start.png"},
      {"nothing stored", std::nullopt, 0xFFE4D9BF, "theme-sepia-start.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.stored);
    // The X server holds the frame once it has been painted and flushed.
    waitUntil([&] { return dominantColourOnScreen() == c.page; }, 3000);
    EXPECT_EQ(QString::number(dominantColourOnScreen(), 16).toStdString(), QString::number(c.page, 16).toStdString());
    const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      window_->screen()->grabWindow(0).save(QDir(dir).filePath(QString::fromLatin1(c.screenshot)));
    }
    // start() replaces the window before the root, so without this the old window would be
    // destroyed under a root still using it.
    root_.reset();
    window_.reset();
  }
}

}  // namespace
}  // namespace tellwick::app

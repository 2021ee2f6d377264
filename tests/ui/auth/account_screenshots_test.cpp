// Pictures of the account screens for the documentation, in the light and
// the dark look; written only when TELLWICK_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/screens/auth_screen.h"
#include "features/auth/presentation/screens/legal_doc_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/sign_in_screen.h"
#include "features/auth/presentation/screens/sign_up_screen.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::auth {
namespace {

// Renders each account screen in the light and then the dark look and checks that every picture
// has content. The look is applied to the application before a screen is built, then the screen is
// sized, shown and handed to saveShot, which writes a file only if the environment variable is
// set. The screens share one state holder and live in scopes of their own, so each is gone before
// the next appears.
void saveShot(QWidget& widget, const QString& name) {
  // Pending layout and paint events have to run first, or the picture could show the screen half
  // arranged.
  QApplication::processEvents();
  const QPixmap picture = widget.grab();
  EXPECT_FALSE(picture.isNull());
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    // The image format follows from the .png ending of the name. Saving into a folder that does
    // not exist fails the test.
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name)));
  }
}

TEST(AccountScreenshotsTest, EveryAccountScreenInBothLooks) {
  // Static, so the registry outlives the test body and is built only once in the process.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  auto bloc = std::make_shared<AuthBloc>(std::make_shared<AuthService>());
  for (const auto& [look, suffix] : {std::pair{AppTheme::lightTheme(), "light"}, std::pair{AppTheme::darkTheme(), "dark"}}) {
    applyTheme(*qApp, look);
    // Gives names such as auth-tabs-light.png, so the two looks do not overwrite each other.
    const QString tail = QStringLiteral("-%1.png").arg(QLatin1String(suffix));
    {
      AuthScreen screen(AuthScreenDeps{bloc, nullptr, nullptr});
      screen.resize(900, 1000);
      screen.show();
      saveShot(screen, "auth-tabs" + tail);
    }
    {
      // The navigation callbacks stay empty because nothing is clicked here.
      SignInScreen screen(SignInScreenDeps{bloc, {}, {}, {}, {}});
      screen.resize(900, 900);
      screen.show();
      saveShot(screen, "sign-in" + tail);
    }
    {
      SignUpScreen screen(SignUpScreenDeps{bloc, {}, {}, {}, {}});
      screen.resize(900, 1100);
      screen.show();
      saveShot(screen, "sign-up" + tail);
    }
    {
      ResetPasswordScreen screen(ResetPasswordDeps{bloc, {}, {}, {}});
      screen.resize(900, 700);
      screen.show();
      saveShot(screen, "reset-password" + tail);
    }
    {
      QWidget window;
      window.resize(900, 800);
      window.show();
      LegalDocScreen* page = LegalDocScreen::showTermsOfService(&window);
      // The text is read asynchronously, so a picture taken at once would show the loading view.
      ASSERT_TRUE(testing::waitUntil([&] { return page->shown() != LegalDocScreen::Shown::loading; }));
      saveShot(window, "legal-terms" + tail);
    }
  }
  // The theme belongs to the one application object, so the dark look would otherwise remain for
  // tests that run later in this process.
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

}  // namespace
}  // namespace tellwick::auth

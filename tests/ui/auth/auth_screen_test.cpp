// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The tabbed account screen through its real controls: the tabs keep what
// was typed, failures show the backend's own words, the reset dialog and the
// browser sign-in's banner.

#include "features/auth/presentation/screens/auth_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "core/utils/app_snack_bar.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/widgets/auth_field.h"
#include "support/test_support.h"
#include "ui/auth/visible_snack_bars.h"

namespace tellwick::auth {
namespace {

// Drives the tabbed account screen against a service that refuses passwords and resets at once but
// leaves a browser sign-in open until it is cancelled. Typed text and clicks go through the screen
// and the state holder to this service, and its answers come back as snack bars, a banner or
// disabled controls. The fixture builds all of these afresh for each test, and the snack bars are
// read from the window that holds the screen.
class ScriptedAccounts final : public AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  QFuture<AuthResult> signIn(const QString&, const QString&) override {
    return QtFuture::makeReadyFuture(
        AuthResult::failure(QStringLiteral("Invalid login credentials"), AuthErrorCode::invalidCredentials));
  }
  QFuture<AuthResult> resetPassword(const QString& email) override {
    resets << email;
    return QtFuture::makeReadyFuture(
        AuthResult::failure(QStringLiteral("Unable to validate email address: invalid format"), AuthErrorCode::invalidEmail));
  }
  QFuture<AuthResult> signInWithGoogle() override {
    // The promise is kept as a member so the sign-in stays pending after this call returns.
    // Starting it without a result is what holds the screen in its waiting state.
    browser = std::make_shared<QPromise<AuthResult>>();
    browser->start();
    return browser->future();
  }
  void cancelPendingOAuth() override {
    // Cancelling before a browser sign-in has begun does nothing.
    if (!browser) return;
    // An empty result, not a failure, ends the wait, which is why no error should appear.
    browser->addResult(AuthResult::empty());
    browser->finish();
  }
  QStringList resets;
  std::shared_ptr<QPromise<AuthResult>> browser;
};

// The order of the members matters: the state holder is built from the service, so the service
// comes first. The window is declared after both and owns the screen as its child, so the screen
// is destroyed while they still exist.
class AuthScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(800, 1000);
    screen = new AuthScreen(AuthScreenDeps{bloc, service, nullptr}, &window);
    screen->resize(800, 1000);
    window.show();
    QApplication::processEvents();
  }
  QStringList snackBars() const { return visibleSnackBars(window); }

  std::shared_ptr<ScriptedAccounts> service = std::make_shared<ScriptedAccounts>();
  std::shared_ptr<AuthBloc> bloc = std::make_shared<AuthBloc>(service);
  QWidget window;
  AuthScreen* screen = nullptr;
};

// Switching to the other tab and back must not clear either form. The refusal is shown in the
// service's own words, not in a text chosen by its error code.
TEST_F(AuthScreenTest, TabsKeepTheirTextAndFailuresShowTheBackendsWords) {
  EXPECT_EQ(screen->tabBar()->accessibleName(), QStringLiteral("Authentication tabs"));
  EXPECT_FALSE(screen->magicLinkButton()->isEnabled());
  EXPECT_EQ(screen->magicLinkButton()->toolTip(), QStringLiteral("Magic link sign in is coming soon"));
  QTest::keyClicks(screen->signInEmail()->edit(), QStringLiteral("ann@example.test"));
  screen->tabBar()->setCurrentIndex(1);
  QTest::keyClicks(screen->signUpEmail()->edit(), QStringLiteral("new@example.test"));
  screen->tabBar()->setCurrentIndex(0);
  EXPECT_EQ(screen->signInEmail()->text(), QStringLiteral("ann@example.test"));
  EXPECT_EQ(screen->signUpEmail()->text(), QStringLiteral("new@example.test"));

  QTest::keyClicks(screen->signInPassword()->edit(), QStringLiteral("wrong"));
  screen->signInButton()->click();
  // The message appears only after events have run, so it is waited for and then compared.
  ASSERT_TRUE(testing::waitUntil([&] { return !snackBars().isEmpty(); }));
  EXPECT_EQ(snackBars(), QStringList{"Invalid login credentials"});
}

TEST_F(AuthScreenTest, TheResetDialogSendsEvenAnEmptyAddressAndTheRefusalFollows) {
  screen->forgotButton()->click();
  QDialog* dialog = window.findChild<QDialog*>(QStringLiteral("resetPassword"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<AuthField*>()->edit()->setFocus();
  QTest::keyClick(dialog->findChild<AuthField*>()->edit(), Qt::Key_Return);
  // A list holding one empty string differs from an empty list: it proves that the request was
  // sent, with no address.
  EXPECT_EQ(service->resets, QStringList{""});
  // A general confirmation may be on show first, so the wait goes on until a single bar with
  // another text remains. The size is tested before the index, as the list can be empty.
  ASSERT_TRUE(testing::waitUntil([&] { return snackBars().size() == 1 && snackBars()[0] != "Password reset email sent if account exists"; }));
  EXPECT_EQ(snackBars(), QStringList{"Unable to validate email address: invalid format"});
}

TEST_F(AuthScreenTest, TheBannerCancelsABrowserSignInWithoutAnError) {
  EXPECT_FALSE(screen->banner()->isVisible());
  // The event goes straight to the state holder, without a click. The checks that follow run no
  // event loop, so the banner must appear within this call.
  bloc->add(AuthSignInWithGoogleRequested{});
  EXPECT_TRUE(screen->banner()->isVisible());
  EXPECT_FALSE(screen->signInEmail()->isEnabled());
  EXPECT_FALSE(screen->tabBar()->isEnabled());
  screen->bannerCancel()->click();
  // The result of the cancelled sign-in is delivered through the event loop, so the events have to
  // run before the state is read.
  QApplication::processEvents();
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthUnauthenticated{}));
  EXPECT_FALSE(screen->banner()->isVisible());
  EXPECT_TRUE(screen->signInEmail()->isEnabled());
  // The user chose to cancel, so returning to the signed-out state must not be reported as a
  // failure.
  EXPECT_TRUE(snackBars().isEmpty());
}

}  // namespace
}  // namespace tellwick::auth

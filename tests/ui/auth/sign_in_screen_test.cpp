// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The sign-in screen driven through its real controls over a state holder
// whose service the test answers.

#include "features/auth/presentation/screens/sign_in_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include "core/utils/app_snack_bar.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/widgets/auth_field.h"
#include "support/test_support.h"
#include "ui/auth/visible_snack_bars.h"

namespace tellwick::auth {
namespace {

// Takes the sign-in screen from typed credentials to the projects page, or to an error message and
// its other links. A submit passes the fields' rules, goes through the state holder and is logged
// by this service, which leaves it open until the test calls answer. In that gap the controls can
// be checked for being disabled. The places the screen asks to go to are collected as words in the
// fixture's list.
class ScriptedSignIn final : public AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  QFuture<AuthResult> signIn(const QString& email, const QString& password) override {
    // Both values are joined into one string, so a single comparison shows exactly what was sent,
    // spaces included.
    sent << email + "|" + password;
    promise = std::make_shared<QPromise<AuthResult>>();
    promise->start();
    return promise->future();
  }
  // There is a promise only after signIn has been called, and it takes one answer.
  void answer(AuthResult result) {
    promise->addResult(std::move(result));
    promise->finish();
  }
  QStringList sent;
  std::shared_ptr<QPromise<AuthResult>> promise;
};

// The navigation callbacks only append to a list, so a test can check both where the screen leads
// and in which order. The window owns the screen and is declared after the state holder, so the
// screen goes first on destruction.
class SignInScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SignInScreenDeps deps;
    deps.bloc = bloc;
    deps.pushResetPassword = [this] { went << "reset"; };
    deps.pushSignUp = [this] { went << "sign-up"; };
    deps.goToProjects = [this] { went << "/app"; };
    window.resize(700, 900);
    screen = new SignInScreen(deps, &window);
    screen->resize(700, 900);
    window.show();
    QApplication::processEvents();
  }
  QStringList snackBars() const { return visibleSnackBars(window); }

  std::shared_ptr<ScriptedSignIn> service = std::make_shared<ScriptedSignIn>();
  std::shared_ptr<AuthBloc> bloc = std::make_shared<AuthBloc>(service);
  QWidget window;
  SignInScreen* screen = nullptr;
  QStringList went;
};

TEST_F(SignInScreenTest, RulesRunOnSubmitAndASignInGoesToTheProjects) {
  QLineEdit* email = screen->emailField()->edit();
  QLineEdit* password = screen->passwordField()->edit();
  // Nothing is judged while typing.
  email->setFocus();
  QTest::keyClicks(email, QStringLiteral("ab"));
  EXPECT_FALSE(screen->emailField()->problemLabel()->isVisible());
  // One submit judges both fields, so each shows its own problem at the same time.
  screen->submitButton()->click();
  EXPECT_EQ(screen->emailField()->problemLabel()->text(), QStringLiteral("Please enter a valid email"));
  EXPECT_EQ(screen->passwordField()->problemLabel()->text(), QStringLiteral("Please enter your password"));
  // Two failed rules must keep the request from being sent at all.
  EXPECT_TRUE(service->sent.isEmpty());

  email->clear();
  QTest::keyClicks(email, QStringLiteral(" ann@example.test "));
  QTest::keyClick(email, Qt::Key_Return);  // on to the password
  // Return in the e-mail field moves on and does not submit, as the password is still to come.
  EXPECT_TRUE(password->hasFocus());
  QTest::keyClicks(password, QStringLiteral(" secret "));
  // The eye shows the password and says what it does next.
  QAbstractButton* eye = screen->passwordField()->eyeButton();
  // The tooltip names what the next click will do, so it reads Show while the password is hidden
  // and Hide once it is visible.
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(eye->toolTip(), QStringLiteral("Show password"));
  eye->click();
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(eye->toolTip(), QStringLiteral("Hide password"));

  password->setFocus();
  QTest::keyClick(password, Qt::Key_Return);
  // The address is trimmed but the password is sent as typed, since spaces can be part of it.
  EXPECT_EQ(service->sent, QStringList{"ann@example.test| secret "});
  // While the request is open, every control that could start something else is disabled. The
  // object name in the message tells which one was not.
  for (QWidget* control : std::initializer_list<QWidget*>{email, password, screen->googleButton(), screen->forgotButton(),
                                                         screen->signUpButton(), screen->withoutAccountButton(),
                                                         screen->submitButton()}) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  service->answer(AuthResult::success(AuthUser{QStringLiteral("u1"), QStringLiteral("ann@example.test")}));
  // A successful answer alone leads to the projects, with no further click.
  ASSERT_TRUE(testing::waitUntil([&] { return went.contains("/app"); }));
}

TEST_F(SignInScreenTest, AFailureShowsItsCodesTextAndTheLinksLeadOn) {
  QTest::keyClicks(screen->emailField()->edit(), QStringLiteral("ann@example.test"));
  QTest::keyClicks(screen->passwordField()->edit(), QStringLiteral("wrong"));
  // Ctrl+Enter submits from the password field, like Return on its own in the test above.
  QTest::keyClick(screen->passwordField()->edit(), Qt::Key_Return, Qt::ControlModifier);
  // Fatal, because answer would use a null promise if no request had been made.
  ASSERT_EQ(service->sent.size(), 1);
  service->answer(AuthResult::failure(QStringLiteral("Invalid login credentials"), AuthErrorCode::invalidCredentials));
  ASSERT_TRUE(testing::waitUntil([&] { return !snackBars().isEmpty(); }));
  // The text is picked by the error code, so the service's own Invalid login credentials does not
  // appear.
  EXPECT_EQ(snackBars(), QStringList{"Incorrect email or password"});
  EXPECT_TRUE(screen->submitButton()->isEnabled());

  screen->forgotButton()->click();
  screen->signUpButton()->click();
  screen->withoutAccountButton()->click();
  // Continuing without an account leads to the same place as a successful sign-in. Had the refused
  // sign-in navigated as well, an extra /app would stand first in the list.
  EXPECT_EQ(went, (QStringList{"reset", "sign-up", "/app"}));
}

}  // namespace
}  // namespace tellwick::auth

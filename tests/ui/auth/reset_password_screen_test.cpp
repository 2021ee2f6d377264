// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The account forms' field rules, and the password-reset screen driven
// through its real controls over a state holder whose service the test answers.

#include "features/auth/presentation/screens/reset_password_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include "core/utils/app_snack_bar.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/widgets/auth_form_rules.h"
#include "support/test_support.h"
#include "ui/auth/visible_snack_bars.h"

namespace tellwick::auth {
namespace {

// Tests the rules that judge the account forms' fields, then the password-reset screen from an
// empty submit to the confirmation dialog or the refusal. A rule returns the text of the first
// problem it finds, or nothing if the input passes. The screen sends an address to a service that
// leaves the request open until the test calls answer, so the loading state can be examined in
// between. Counters in the fixture record where the screen wanted to go.
TEST(AuthFormRulesTest, RulesRunInTheirOrder) {
  struct Case {
    const char* name;
    std::optional<QString> problem;
    std::optional<QString> expected;
  };
  // The expected texts show the order: three spaces are not empty and so fail the next rule for
  // lacking an @, while a@ passes because nothing after the sign is required. Only a new password
  // has a minimum length, so x is fine for signing in but 1234567, with 7 characters, is too short
  // for signing up.
  const Case cases[] = {
      {"empty e-mail", emailProblem(""), QString("Please enter your email")},
      {"spaces are not empty", emailProblem("   "), QString("Please enter a valid email")},
      {"no @", emailProblem("ab"), QString("Please enter a valid email")},
      {"@ and nothing after", emailProblem("a@"), std::nullopt},
      {"sign-in password empty", signInPasswordProblem(""), QString("Please enter your password")},
      {"sign-in password short is fine", signInPasswordProblem("x"), std::nullopt},
      {"sign-up password empty", signUpPasswordProblem(""), QString("Please enter a password")},
      {"7 characters", signUpPasswordProblem("1234567"), QString("Password must be at least 8 characters")},
      {"8 characters", signUpPasswordProblem("12345678"), std::nullopt},
      {"confirmation empty", confirmationProblem("", "12345678"), QString("Please confirm your password")},
      {"confirmation differs", confirmationProblem("12345679", "12345678"), QString("Passwords do not match")},
      {"confirmation matches", confirmationProblem("12345678", "12345678"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.problem, c.expected);
  }
}

// A reachable backend whose reset answers the test gives.
class ScriptedAuthService final : public AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  // Each request is logged and gets a promise of its own, which takes the place of the previous
  // one. It has no result yet, so the screen stays in its loading state.
  QFuture<AuthResult> resetPassword(const QString& email) override {
    sent << email;
    promise = std::make_shared<QPromise<AuthResult>>();
    promise->start();
    return promise->future();
  }
  // Call it only after a request has been made, as the promise is null until then, and once for
  // each request.
  void answer(AuthResult result) {
    promise->addResult(std::move(result));
    promise->finish();
  }
  QStringList sent;
  std::shared_ptr<QPromise<AuthResult>> promise;
};

// The service, the state holder and the window are declared in the order in which they depend on
// each other. The window owns the screen and is destroyed before the state holder that the screen
// uses.
class ResetPasswordScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPasswordDeps deps;
    deps.bloc = bloc;
    deps.back = [this] { ++backs; };
    deps.goToSignIn = [this] { ++signIns; };
    window.resize(700, 700);
    screen = new ResetPasswordScreen(deps, &window);
    screen->resize(700, 700);
    window.show();
    QApplication::processEvents();
  }
  QDialog* openDialog() const {
    // A dialog that was closed may still be a child of the window, so only a visible one counts.
    for (auto* dialog : window.findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
  QStringList snackBars() const { return visibleSnackBars(window); }

  std::shared_ptr<ScriptedAuthService> service = std::make_shared<ScriptedAuthService>();
  std::shared_ptr<AuthBloc> bloc = std::make_shared<AuthBloc>(service);
  QWidget window;
  ResetPasswordScreen* screen = nullptr;
  int backs = 0;
  int signIns = 0;
};

TEST_F(ResetPasswordScreenTest, TheRuleRunsOnSubmitAndASentLinkLeadsToSignIn) {
  // The error stays hidden until the first submit, even though the field is empty from the start.
  EXPECT_FALSE(screen->emailError()->isVisible());
  QTest::keyClick(screen->emailField(), Qt::Key_Return);
  EXPECT_TRUE(screen->emailError()->isVisible());
  EXPECT_EQ(screen->emailError()->text(), QStringLiteral("Please enter your email"));
  // A problem with the address must stop the request before it reaches the service.
  EXPECT_TRUE(service->sent.isEmpty());

  screen->emailField()->setFocus();
  QTest::keyClicks(screen->emailField(), QStringLiteral(" ann@example.test "));
  // Ctrl+Enter submits from the field as well.
  QTest::keyClick(screen->emailField(), Qt::Key_Return, Qt::ControlModifier);
  // The address is sent without the spaces typed around it.
  EXPECT_EQ(service->sent, QStringList{"ann@example.test"});
  EXPECT_FALSE(screen->emailError()->isVisible());
  // Loading: everything is disabled, and a second submit sends nothing.
  EXPECT_FALSE(screen->emailField()->isEnabled());
  EXPECT_FALSE(screen->submitButton()->isEnabled());
  EXPECT_FALSE(screen->backButton()->isEnabled());
  // The button loses its label while the request is pending.
  EXPECT_TRUE(screen->submitButton()->text().isEmpty());
  // Called directly, because a click on the disabled button would do nothing and so would not test
  // the guard inside submit itself.
  screen->submit();
  EXPECT_EQ(service->sent.size(), 1);

  service->answer(AuthResult::empty());
  // The answer travels through the event loop, so the dialog is not there as soon as answer
  // returns.
  ASSERT_TRUE(testing::waitUntil([&] { return openDialog() != nullptr; }));
  QDialog* dialog = openDialog();
  QStringList texts;
  // The labels are gathered as texts, so the check does not depend on their order or names in the
  // dialog.
  for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Check your email"));
  EXPECT_TRUE(texts.contains("We sent a password reset link to ann@example.test. Please check your email and click the "
                             "link to reset your password."));
  // Only its button closes it.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  // Going to the sign-in screen belongs to the dialog's button, so it must not have happened yet.
  EXPECT_EQ(signIns, 0);
  dialog->findChild<QPushButton*>()->click();
  EXPECT_EQ(signIns, 1);
  // The screen is usable again after success, so going back works too.
  EXPECT_TRUE(screen->emailField()->isEnabled());

  screen->backButton()->click();
  EXPECT_EQ(backs, 1);
}

// The message is chosen by the error code: the service's own sentence about 60 seconds is replaced
// by the screen's text for too many requests.
TEST_F(ResetPasswordScreenTest, ARefusalShowsItsCodesTextAndKeepsTheField) {
  QTest::keyClicks(screen->emailField(), QStringLiteral("ann@example.test"));
  screen->submitButton()->click();
  service->answer(AuthResult::failure(QStringLiteral("For security purposes, wait 60 seconds"), AuthErrorCode::tooManyRequests));
  ASSERT_TRUE(testing::waitUntil([&] { return !snackBars().isEmpty(); }));
  EXPECT_EQ(snackBars(), QStringList{"Too many attempts. Please wait a moment and try again."});
  // A refusal opens no confirmation dialog, which would claim that a link had been sent.
  EXPECT_EQ(openDialog(), nullptr);
  // The address stays in the field and the button works again, so the user can retry without
  // typing.
  EXPECT_EQ(screen->emailField()->text(), QStringLiteral("ann@example.test"));
  EXPECT_TRUE(screen->submitButton()->isEnabled());
}

}  // namespace
}  // namespace tellwick::auth

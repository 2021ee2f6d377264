// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The sign-up screen through its real controls: the boxes before the field
// rules, the request, the confirmation dialog and the legal documents.

#include "features/auth/presentation/screens/sign_up_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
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

// Answers a sign-up with a future that is already finished, so no network or timer takes part.
// Each request is recorded before the answer is built, which lets the test tell "nothing was sent"
// from "sent with these values".
class ScriptedSignUp final : public AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  QFuture<AuthResult> signUp(const QString& email, const QString& password) override {
    // Address and password go into one string, so a single comparison covers both values and the
    // number of requests.
    sent << email + "|" + password;
    return QtFuture::makeReadyFuture(AuthResult::success(AuthUser{QStringLiteral("u1"), email}));
  }
  QStringList sent;
};

// One continuous run: each stage relies on what the stage before left behind, such as the ticked
// boxes, so the steps cannot be reordered.
TEST(SignUpScreenTest, BoxesComeBeforeTheRulesAndACreatedAccountLeadsToSignIn) {
  auto service = std::make_shared<ScriptedSignUp>();
  auto bloc = std::make_shared<AuthBloc>(service);
  int signIns = 0;
  SignUpScreenDeps deps;
  deps.bloc = bloc;
  deps.goToSignIn = [&] { ++signIns; };
  QWidget window;
  window.resize(700, 1100);
  // The window owns the screen. signIns is declared before the window and so outlives it, which
  // the callback's reference capture needs.
  auto* screen = new SignUpScreen(deps, &window);
  screen->resize(700, 1100);
  window.show();
  QApplication::processEvents();
  const auto bars = [&] { return visibleSnackBars(window); };

  // Neither box: only the terms warning, no field messages.
  screen->submitButton()->click();
  // Comparing the whole list also shows that no second bar is up. At the age warning below, the
  // terms bar must therefore be gone.
  EXPECT_EQ(bars(), QStringList{"Please accept the Terms of Service and Privacy Policy to continue."});
  EXPECT_FALSE(screen->emailField()->problemLabel()->isVisible());
  // The words beside a box flip it too.
  const auto termsText = screen->termsBox()->parentWidget()->findChildren<QLabel*>();
  // The label is found by its exact text. If the wording changes, nothing is clicked and the check
  // on the terms box fails.
  for (QLabel* label : termsText) {
    if (label->text() == "I agree to the Terms of Service and Privacy Policy") QTest::mouseClick(label, Qt::LeftButton);
  }
  EXPECT_TRUE(screen->termsBox()->isChecked());
  screen->submitButton()->click();
  EXPECT_EQ(bars(), QStringList{"You must be at least 16 years old to create an account."});
  screen->ageBox()->setChecked(true);

  // Each value breaks one rule: "ab" is no address, seven characters are one short of eight, and
  // the confirmation differs in its last digit. Return in the last field submits like the button.
  QTest::keyClicks(screen->emailField()->edit(), QStringLiteral("ab"));
  QTest::keyClicks(screen->passwordField()->edit(), QStringLiteral("1234567"));
  QTest::keyClicks(screen->confirmField()->edit(), QStringLiteral("1234568"));
  QTest::keyClick(screen->confirmField()->edit(), Qt::Key_Return);
  EXPECT_EQ(screen->emailField()->problemLabel()->text(), QStringLiteral("Please enter a valid email"));
  EXPECT_EQ(screen->passwordField()->problemLabel()->text(), QStringLiteral("Password must be at least 8 characters"));
  EXPECT_EQ(screen->confirmField()->problemLabel()->text(), QStringLiteral("Passwords do not match"));
  EXPECT_TRUE(service->sent.isEmpty());

  // The leading space must not reach the service, and "12345678" has exactly the eight characters
  // the rule asks for.
  screen->emailField()->edit()->setText(QStringLiteral(" new@example.test"));
  screen->passwordField()->edit()->setText(QStringLiteral("12345678"));
  screen->confirmField()->edit()->setText(QStringLiteral("12345678"));
  screen->submitButton()->click();
  EXPECT_EQ(service->sent, QStringList{"new@example.test|12345678"});
  QDialog* dialog = nullptr;
  // The dialog may open some event turns after the click. The assertion stops the test before a
  // null dialog is used.
  ASSERT_TRUE(testing::waitUntil([&] {
    for (auto* d : window.findChildren<QDialog*>()) {
      if (d->isVisible()) dialog = d;
    }
    return dialog != nullptr;
  }));
  QStringList texts;
  for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("We sent a confirmation link to new@example.test. Please verify your account, then sign in."));
  // Pressing the dialog's button is what calls goToSignIn, and it must do so once.
  dialog->findChild<QPushButton*>()->click();
  EXPECT_EQ(signIns, 1);

  // "View Terms" pushes the document over the window.
  screen->viewTermsButton()->click();
  QApplication::processEvents();
  auto* page = window.findChild<LegalDocScreen*>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
}

}  // namespace
}  // namespace tellwick::auth

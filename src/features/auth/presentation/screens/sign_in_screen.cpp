// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/auth/presentation/screens/sign_in_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/presentation/widgets/auth_field.h"
#include "features/auth/presentation/widgets/auth_form_parts.h"
#include "features/auth/presentation/widgets/auth_form_rules.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::auth {

// Navigation is left to the callbacks in deps, each of which may be unset, in which case its
// button does nothing. As in any screen driven by the bloc, the widgets come first, then the
// subscription, then one render() for the state already reached.
SignInScreen::SignInScreen(SignInScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(8, 8, 8, 0);
  top->addStretch(1);
  top->addWidget(makeHelpButton(this, tutorials::TutorialId::signIn, this));
  root->addLayout(top);

  QWidget* form = nullptr;
  // form is null until this call sets it; every widget below is parented to it.
  QVBoxLayout* column = addFormColumn(this, root, form);
  addHeroIcon(column, QStringLiteral("edit_note"), form);
  QLabel* heading = headingLabel(QStringLiteral("Welcome to tellwick"), form);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  QLabel* line = plainLabel(QStringLiteral("Sign in to sync your projects"), form);
  line->setAlignment(Qt::AlignCenter);
  column->addWidget(line);

  google_ = makeGoogleButton(deps_.bloc, form);
  column->addWidget(google_);
  column->addWidget(wordDivider(QStringLiteral("or"), form));

  email_ = new AuthField(AuthField::Kind::email, QStringLiteral("Email"), form);
  email_->edit()->setObjectName(QStringLiteral("signin-email-field"));
  column->addWidget(email_);
  password_ = new AuthField(AuthField::Kind::password, QStringLiteral("Password"), form);
  password_->edit()->setObjectName(QStringLiteral("signin-password-field"));
  column->addWidget(password_);
  // Return in the e-mail field only moves on to the password; Return there submits.
  connect(email_->edit(), &QLineEdit::returnPressed, this, [this] { password_->edit()->setFocus(); });
  connect(password_->edit(), &QLineEdit::returnPressed, this, &SignInScreen::submit);

  forgot_ = new QPushButton(QStringLiteral("Forgot password?"), form);
  forgot_->setFlat(true);
  connect(forgot_, &QPushButton::clicked, this, [this] {
    if (deps_.pushResetPassword) deps_.pushResetPassword();
  });
  column->addWidget(forgot_, 0, Qt::AlignRight);
  submit_ = new SubmitButton(QStringLiteral("Sign In"), form);
  connect(submit_, &QPushButton::clicked, this, &SignInScreen::submit);
  column->addWidget(submit_);

  auto* switchRow = new QHBoxLayout;
  switchRow->addStretch(1);
  switchRow->addWidget(plainLabel(QStringLiteral("Don't have an account?"), form));
  signUp_ = new QPushButton(QStringLiteral("Sign Up"), form);
  signUp_->setFlat(true);
  connect(signUp_, &QPushButton::clicked, this, [this] {
    if (deps_.pushSignUp) deps_.pushSignUp();
  });
  switchRow->addWidget(signUp_);
  switchRow->addStretch(1);
  column->addLayout(switchRow);
  withoutAccount_ = new QPushButton(QStringLiteral("Continue without account"), form);
  withoutAccount_->setMinimumHeight(44);
  // Goes straight to the projects without sending the bloc anything, so its state stays as it is.
  connect(withoutAccount_, &QPushButton::clicked, this, [this] {
    if (deps_.goToProjects) deps_.goToProjects();
  });
  column->addWidget(withoutAccount_);
  column->addStretch(1);
  addSubmitShortcuts(form, [this] { submit(); });

  if (deps_.bloc) {
    QPointer<SignInScreen> self(this);
    // A sign-in of any kind ends here, as a state and not as a return value: AuthAuthenticated
    // leads to the projects, AuthError shows the text for its code, and other states only refresh
    // the controls. The QPointer covers a state that arrives after the screen is destroyed.
    states_ = deps_.bloc->stream().listen([self](const AuthBlocState& state) {
      if (!self) return;
      self->render();
      if (std::holds_alternative<AuthAuthenticated>(state)) {
        // This runs after render(), because the callback may take the writer off this screen;
        // nothing in the listener touches self after it.
        if (self->deps_.goToProjects) self->deps_.goToProjects();
      } else if (const auto* failed = std::get_if<AuthError>(&state)) {
        showAppSnackBar(self, userText(failed->code), SnackBarLevel::error);
      }
    });
  }
  // Covers a bloc that is already loading when the screen opens. One that is already authenticated
  // is not acted on here, as only the listener navigates.
  render();
}

QPushButton* SignInScreen::submitButton() const { return submit_; }

void SignInScreen::render() {
  const bool loading = deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state());
  // The list type is spelled out because the elements are pointers to different classes, from
  // which no common type would be deduced. "Continue without account" is included, so it cannot be
  // clicked while a sign-in is running. A new control must be added to this list.
  for (QWidget* control : std::initializer_list<QWidget*>{email_, password_, google_, forgot_, signUp_, withoutAccount_}) {
    control->setEnabled(!loading);
  }
  submit_->setLoading(loading);
}

void SignInScreen::submit() {
  // The shortcuts and Return do not depend on the button, so the running request is checked for
  // here too.
  if (deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state())) return;
  const auto emailIssue = emailProblem(email_->text());
  const auto passwordIssue = signInPasswordProblem(password_->text());
  email_->setProblem(emailIssue);
  password_->setProblem(passwordIssue);
  // Focus goes to the first field with a problem: to the e-mail if both fail, to the password only
  // if the e-mail passed. Both messages have been set by then, so neither is held back.
  if (emailIssue || passwordIssue) {
    (emailIssue ? email_ : password_)->edit()->setFocus();
    return;
  }
  // Only the address is trimmed; a space at either end of a password may belong to it.
  if (deps_.bloc) deps_.bloc->add(AuthSignInRequested(email_->text().trimmed(), password_->text()));
}

// Show events repeat, for example when the writer comes back to a kept screen, so the flag passed
// here is a member and not a local.
void SignInScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showTutorialAfterFirstFrame(this, tutorialShown_, deps_.tutorials, tutorials::TutorialId::signIn);
}

}  // namespace tellwick::auth

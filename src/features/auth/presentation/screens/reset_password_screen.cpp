// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/auth/presentation/screens/reset_password_screen.h"

#include <QDialog>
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

// Members are created before the stream is listened to, since render() uses email_, backToSignIn_
// and submit_ unchecked. The bloc and both navigation callbacks may be unset; each is tested where
// it is used.
ResetPasswordScreen::ResetPasswordScreen(ResetPasswordDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  root->addWidget(makeAccountAppBar(this, QStringLiteral("Reset Password"), tutorials::TutorialId::resetPassword, [this] {
    if (deps_.back) deps_.back();
  }));

  QWidget* form = nullptr;
  // form is filled in by this call and is the parent of everything below, so nothing can be
  // created for the form before it.
  QVBoxLayout* column = addFormColumn(this, root, form);
  addHeroIcon(column, QStringLiteral("lock_reset"), form);
  auto* heading = headingLabel(QStringLiteral("Forgot your password?"), form);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  auto* line = plainLabel(QStringLiteral("Enter your email and we'll send you a link to reset your password."), form);
  line->setAlignment(Qt::AlignCenter);
  column->addWidget(line);

  emailField_ = new AuthField(AuthField::Kind::email, QStringLiteral("Email"), form);
  // email_ and emailError_ point at parts of emailField_, kept for the accessors and for short
  // access here. They are not separate widgets and live only as long as the field.
  email_ = emailField_->edit();
  email_->setObjectName(QStringLiteral("reset-email-field"));
  emailError_ = emailField_->problemLabel();
  connect(email_, &QLineEdit::returnPressed, this, &ResetPasswordScreen::submit);
  column->addWidget(emailField_);

  submit_ = new SubmitButton(QStringLiteral("Send Reset Link"), form);
  connect(submit_, &QPushButton::clicked, this, &ResetPasswordScreen::submit);
  column->addWidget(submit_);
  backToSignIn_ = new QPushButton(QStringLiteral("Back to Sign In"), form);
  backToSignIn_->setFlat(true);
  connect(backToSignIn_, &QPushButton::clicked, this, [this] {
    if (deps_.back) deps_.back();
  });
  column->addWidget(backToSignIn_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  addSubmitShortcuts(form, [this] { submit(); });

  if (deps_.bloc) {
    QPointer<ResetPasswordScreen> self(this);
    // The captured QPointer turns late deliveries into no-ops once the screen is gone. Controls
    // are refreshed before the dialog or snack bar opens, so after an error the field is usable
    // again at once.
    states_ = deps_.bloc->stream().listen([self](const AuthBlocState& state) {
      if (!self) return;
      self->render();
      if (const auto* sent = std::get_if<AuthPasswordResetSent>(&state)) {
        self->showSentDialog(sent->email);
      } else if (const auto* failed = std::get_if<AuthError>(&state)) {
        showAppSnackBar(self, userText(failed->code), SnackBarLevel::error);
      }
    });
  }
  // Picks up a request that was already running when the screen was created.
  render();
}

QPushButton* ResetPasswordScreen::submitButton() const { return submit_; }

// Reads the bloc afresh each time; with no bloc, nothing counts as loading. The submit button gets
// setLoading() in place of being disabled here.
void ResetPasswordScreen::render() {
  const bool loading = deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state());
  email_->setEnabled(!loading);
  backToSignIn_->setEnabled(!loading);
  submit_->setLoading(loading);
}

void ResetPasswordScreen::submit() {
  // Also reached by Return, the shortcuts and outside callers, so it refuses a second request
  // while one is running.
  if (deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state())) return;
  const std::optional<QString> problem = emailProblem(email_->text());
  // Passed on even when empty, so the field reflects this attempt and not the one before. If there
  // is a problem, the cursor goes back to the field and nothing is sent.
  emailField_->setProblem(problem);
  if (problem) {
    email_->setFocus();
    return;
  }
  // The outcome does not come back here: it arrives as a state in the listener set up by the
  // constructor.
  if (deps_.bloc) deps_.bloc->add(AuthResetPasswordRequested(email_->text().trimmed()));
}

void ResetPasswordScreen::showSentDialog(const QString& email) {
  QPointer<ResetPasswordScreen> self(this);
  showCheckYourEmailDialog(this,
                           QStringLiteral("We sent a password reset link to %1. Please check your email and click the "
                                          "link to reset your password.")
                               .arg(email),
                           [self] {
                             // The dialog can be answered after the screen is gone, hence the
                             // check of self before its deps_ are touched.
                             if (self && self->deps_.goToSignIn) self->deps_.goToSignIn();
                           });
}

// The tutorial is asked for on every show, with tutorialShown_ carrying over what happened on
// earlier ones.
void ResetPasswordScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showTutorialAfterFirstFrame(this, tutorialShown_, deps_.tutorials, tutorials::TutorialId::resetPassword);
}

}  // namespace tellwick::auth

#pragma once

// "/auth/reset-password": asks the backend to e-mail a password-reset link.
// The e-mail rule runs only on submit; while AuthBloc is loading every
// control is disabled. A sent link opens "Check your email", whose "OK" (the
// only way out of it) leads to the sign-in screen; a refusal shows its
// code's text in an error snack bar and keeps the field for another try.

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/stream/stream.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::auth {

class AuthBloc;
class AuthField;
class SubmitButton;

struct ResetPasswordDeps {
  std::shared_ptr<AuthBloc> bloc;
  // "Back to Sign In" and the app bar's back button: the previous page.
  std::function<void()> back;
  // The dialog's "OK": "/auth/sign-in".
  std::function<void()> goToSignIn;
  // For the first-visit tutorial; unset, none shows.
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
};

class ResetPasswordScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ResetPasswordScreen(ResetPasswordDeps deps, QWidget* parent = nullptr);

  QLineEdit* emailField() const { return email_; }
  QLabel* emailError() const { return emailError_; }
  QPushButton* submitButton() const;
  QPushButton* backButton() const { return backToSignIn_; }
  // Validates and, when the address passes, sends the request.
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void showSentDialog(const QString& email);

  ResetPasswordDeps deps_;
  QLineEdit* email_ = nullptr;
  QLabel* emailError_ = nullptr;
  AuthField* emailField_ = nullptr;
  SubmitButton* submit_ = nullptr;
  QPushButton* backToSignIn_ = nullptr;
  Subscription states_;
  bool tutorialShown_ = false;
};

}  // namespace tellwick::auth

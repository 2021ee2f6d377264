#pragma once

// "/auth/sign-in": e-mail and password, or the browser sign-in with Google.
// The rules run only on submit; while AuthBloc is loading every control is
// disabled. A sign-in goes to the projects itself; a failure shows its
// code's fixed text. It leads to the reset screen, the sign-up screen and,
// without an account, to the projects.

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/stream/stream.h"

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::auth {

class AuthBloc;
class AuthField;
class SubmitButton;

struct SignInScreenDeps {
  std::shared_ptr<AuthBloc> bloc;
  std::function<void()> pushResetPassword;  // "/auth/reset-password" on top
  std::function<void()> pushSignUp;         // "/auth/sign-up" on top
  std::function<void()> goToProjects;       // "/app"
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
};

class SignInScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SignInScreen(SignInScreenDeps deps, QWidget* parent = nullptr);

  AuthField* emailField() const { return email_; }
  AuthField* passwordField() const { return password_; }
  QPushButton* submitButton() const;
  QPushButton* googleButton() const { return google_; }
  QPushButton* forgotButton() const { return forgot_; }
  QPushButton* signUpButton() const { return signUp_; }
  QPushButton* withoutAccountButton() const { return withoutAccount_; }
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  SignInScreenDeps deps_;
  AuthField* email_ = nullptr;
  AuthField* password_ = nullptr;
  SubmitButton* submit_ = nullptr;
  QPushButton* google_ = nullptr;
  QPushButton* forgot_ = nullptr;
  QPushButton* signUp_ = nullptr;
  QPushButton* withoutAccount_ = nullptr;
  Subscription states_;
  bool tutorialShown_ = false;
};

}  // namespace tellwick::auth

#pragma once

// "/auth": the "Sign In" and "Sign Up" tabs in one screen, with the
// password-reset dialog and, while a browser sign-in runs, the banner that
// offers to cancel it. Failures show the backend's own message; a created
// account's "Check your email" leads to the Sign In tab. A sign-in needs no
// reaction here: the router takes a signed-in writer to the projects.

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/stream/stream.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::auth {

class AuthBloc;
class AuthField;
class AuthService;
class SubmitButton;

struct AuthScreenDeps {
  std::shared_ptr<AuthBloc> bloc;
  std::shared_ptr<AuthService> service;  // the banner's cancel
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
};

class AuthScreen : public QWidget {
  Q_OBJECT

 public:
  explicit AuthScreen(AuthScreenDeps deps, QWidget* parent = nullptr);

  QTabBar* tabBar() const { return tabs_; }
  AuthField* signInEmail() const { return signInEmail_; }
  AuthField* signInPassword() const { return signInPassword_; }
  AuthField* signUpEmail() const { return signUpEmail_; }
  AuthField* signUpPassword() const { return signUpPassword_; }
  AuthField* signUpConfirm() const { return signUpConfirm_; }
  QPushButton* signInButton() const;
  QPushButton* createAccountButton() const;
  QPushButton* forgotButton() const { return forgot_; }
  QPushButton* magicLinkButton() const { return magicLink_; }
  QWidget* banner() const { return banner_; }
  QPushButton* bannerCancel() const { return bannerCancel_; }
  void showResetPassword();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildSignInTab();
  QWidget* buildSignUpTab();
  void submitSignIn();
  void submitSignUp();
  void render();
  void placeBanner();

  AuthScreenDeps deps_;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  AuthField* signInEmail_ = nullptr;
  AuthField* signInPassword_ = nullptr;
  AuthField* signUpEmail_ = nullptr;
  AuthField* signUpPassword_ = nullptr;
  AuthField* signUpConfirm_ = nullptr;
  SubmitButton* signIn_ = nullptr;
  SubmitButton* createAccount_ = nullptr;
  QPushButton* forgot_ = nullptr;
  QPushButton* magicLink_ = nullptr;
  QList<QWidget*> controls_;
  QWidget* banner_ = nullptr;
  QPushButton* bannerCancel_ = nullptr;
  Subscription states_;
  bool tutorialShown_ = false;
};

}  // namespace tellwick::auth

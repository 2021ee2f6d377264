#pragma once

// "/auth/sign-up": a new account with e-mail and password, or the browser
// sign-in with Google. Submitting asks first for the terms box, then the age
// box, then runs the field rules. A created account opens "Check your
// email", whose "OK" leads to the sign-in screen; a failure shows its code's
// fixed text.

#include <QWidget>
#include <functional>
#include <memory>

#include "features/auth/presentation/screens/legal_doc_screen.h"
#include "platform/stream/stream.h"

class QCheckBox;
class QPushButton;

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::auth {

class AuthBloc;
class AuthField;
class SubmitButton;

struct SignUpScreenDeps {
  std::shared_ptr<AuthBloc> bloc;
  std::function<void()> back;        // the app bar's back and "Sign In": the previous page
  std::function<void()> goToSignIn;  // the dialog's "OK": "/auth/sign-in"
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  LegalDocDeps legal;  // how the legal documents are read
};

class SignUpScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SignUpScreen(SignUpScreenDeps deps, QWidget* parent = nullptr);

  AuthField* emailField() const { return email_; }
  AuthField* passwordField() const { return password_; }
  AuthField* confirmField() const { return confirm_; }
  QCheckBox* termsBox() const { return terms_; }
  QCheckBox* ageBox() const { return age_; }
  QPushButton* viewTermsButton() const { return viewTerms_; }
  QPushButton* viewPrivacyButton() const { return viewPrivacy_; }
  QPushButton* submitButton() const;
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  SignUpScreenDeps deps_;
  AuthField* email_ = nullptr;
  AuthField* password_ = nullptr;
  AuthField* confirm_ = nullptr;
  QCheckBox* terms_ = nullptr;
  QCheckBox* age_ = nullptr;
  QPushButton* viewTerms_ = nullptr;
  QPushButton* viewPrivacy_ = nullptr;
  QPushButton* google_ = nullptr;
  QPushButton* signIn_ = nullptr;
  SubmitButton* submit_ = nullptr;
  Subscription states_;
  bool tutorialShown_ = false;
};

}  // namespace tellwick::auth

#pragma once

// Requests the sign-in screens and the settings send to AuthBloc.

#include <QString>

namespace tellwick::auth {

struct AuthEvent {
  virtual ~AuthEvent() = default;
};

struct AuthSignInRequested : AuthEvent {
  AuthSignInRequested(QString email, QString password) : email(std::move(email)), password(std::move(password)) {}
  QString email;
  QString password;
};

struct AuthSignUpRequested : AuthEvent {
  AuthSignUpRequested(QString email, QString password) : email(std::move(email)), password(std::move(password)) {}
  QString email;
  QString password;
};

struct AuthSignOutRequested : AuthEvent {};

struct AuthResetPasswordRequested : AuthEvent {
  explicit AuthResetPasswordRequested(QString email) : email(std::move(email)) {}
  QString email;
};

struct AuthDeleteAccountRequested : AuthEvent {};
struct AuthSignInWithGoogleRequested : AuthEvent {};
struct AuthSignInWithAppleRequested : AuthEvent {};

// Back to the settled state of the current session.
struct AuthClearError : AuthEvent {};

}  // namespace tellwick::auth

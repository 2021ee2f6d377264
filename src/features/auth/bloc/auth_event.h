#pragma once

// Requests the sign-in screens and the settings send to AuthBloc, and the
// reports AuthBloc makes of the backend client's auth events.

#include <QString>
#include <optional>

#include "core/backend/auth_client.h"
#include "features/auth/domain/auth_user.h"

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

// One report of the backend client's auth event stream.
struct AuthStateChanged : AuthEvent {
  AuthStateChanged(AuthEventKind event, std::optional<AuthUser> user) : event(event), user(std::move(user)) {}
  AuthEventKind event;
  std::optional<AuthUser> user;
};

// An error on that stream, as its text.
struct AuthStateStreamError : AuthEvent {
  explicit AuthStateStreamError(QString error) : error(std::move(error)) {}
  QString error;
};

}  // namespace tellwick::auth

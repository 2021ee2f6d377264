#pragma once

// AuthBloc's states. Only AuthAuthenticated counts as signed in;
// AuthAuthenticated, AuthUnauthenticated and AuthError count as settled.

#include <QString>
#include <variant>

#include "features/auth/domain/auth_error_code.h"
#include "features/auth/domain/auth_user.h"

namespace tellwick::auth {

// The backend is reachable but no user is known yet.
struct AuthInitial {
  friend bool operator==(const AuthInitial&, const AuthInitial&) = default;
};

struct AuthLoading {
  bool oauthInFlight = false;  // only for the browser sign-in
  friend bool operator==(const AuthLoading&, const AuthLoading&) = default;
};

struct AuthAuthenticated {
  AuthUser user;
  friend bool operator==(const AuthAuthenticated&, const AuthAuthenticated&) = default;
};

// Nobody signed in; always the state while the backend is not configured.
struct AuthUnauthenticated {
  friend bool operator==(const AuthUnauthenticated&, const AuthUnauthenticated&) = default;
};

struct AuthError {
  QString message;
  AuthErrorCode code = AuthErrorCode::unknown;
  friend bool operator==(const AuthError&, const AuthError&) = default;
};

struct AuthPasswordResetSent {
  QString email;
  friend bool operator==(const AuthPasswordResetSent&, const AuthPasswordResetSent&) = default;
};

struct AuthSignUpSuccess {
  QString email;
  friend bool operator==(const AuthSignUpSuccess&, const AuthSignUpSuccess&) = default;
};

struct AuthAccountDeleted {
  friend bool operator==(const AuthAccountDeleted&, const AuthAccountDeleted&) = default;
};

using AuthBlocState = std::variant<AuthInitial, AuthLoading, AuthAuthenticated, AuthUnauthenticated, AuthError,
                                   AuthPasswordResetSent, AuthSignUpSuccess, AuthAccountDeleted>;

inline bool isSignedIn(const AuthBlocState& state) { return std::holds_alternative<AuthAuthenticated>(state); }

}  // namespace tellwick::auth

#pragma once

// The application's one view of who is signed in: screens send requests, the
// router and the settings read the state. Every request passes through
// AuthLoading and ends in a result state or AuthError.

#include <memory>

#include "features/auth/bloc/auth_event.h"
#include "features/auth/bloc/auth_state.h"
#include "platform/state/bloc.h"

namespace tellwick::auth {

class AuthService;
struct AuthResult;

class AuthBloc : public Bloc<AuthEvent, AuthBlocState> {
 public:
  explicit AuthBloc(std::shared_ptr<AuthService> authService);

  // The state a new bloc starts in: the current user when there is one,
  // else AuthInitial while the backend is reachable, else AuthUnauthenticated.
  static AuthBlocState initialState(const AuthService& authService);
  // AuthAuthenticated with the current user, else AuthUnauthenticated.
  static AuthBlocState settledState(const AuthService& authService);

 private:
  std::shared_ptr<AuthService> authService_;
};

}  // namespace tellwick::auth

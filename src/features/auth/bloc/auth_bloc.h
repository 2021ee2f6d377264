#pragma once

// The application's one view of who is signed in: screens send requests, the
// router and the settings read the state. Every request passes through
// AuthLoading and ends in a result state or AuthError. It also follows the
// backend client's auth events, so a sign-in or sign-out made elsewhere (the
// router's code exchange, a session the backend ended) reaches every screen.
// Every handler overlaps with the others: a request that waits on the
// backend holds back no later event, and the last emitted state wins.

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
  // The state a report of the auth event stream leads to.
  static AuthBlocState stateAfter(const AuthStateChanged& change);

 private:
  std::shared_ptr<AuthService> authService_;

};

}  // namespace tellwick::auth

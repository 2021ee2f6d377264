// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/auth_routing.h"

#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"

namespace tellwick::app {

namespace {

AuthRouteState routeStateOf(const auth::AuthBlocState& state) {
  if (std::holds_alternative<auth::AuthAuthenticated>(state)) return AuthRouteState::authenticated;
  if (std::holds_alternative<auth::AuthUnauthenticated>(state)) return AuthRouteState::unauthenticated;
  if (std::holds_alternative<auth::AuthError>(state)) return AuthRouteState::error;
  return AuthRouteState::other;
}

}  // namespace

AuthRouting::AuthRouting(std::shared_ptr<auth::AuthService> service, std::shared_ptr<auth::AuthBloc> bloc)
    : service_(std::move(service)), bloc_(std::move(bloc)) {
  if (bloc_) {
    // The callback uses this object's states_. subscription_ is declared after states_ and is
    // therefore destroyed before it.
    subscription_ = bloc_->stream().listen([this](const auth::AuthBlocState& state) { states_.add(routeStateOf(state)); });
  }
}

AuthRouting::~AuthRouting() = default;

RouterAuth AuthRouting::routerAuth() const {
  RouterAuth auth;
  // The callbacks capture a raw pointer, which service_ keeps valid only as long as this object
  // lives.
  if (auth::AuthService* service = service_.get()) {
    auth.hasCurrentUser = [service] { return service->currentUser().has_value(); };
    auth.isSignedIn = [service] { return service->isSignedIn(); };
    auth.exchangeOAuthCode = [service](const QString& code) { return service->exchangeOAuthCode(code); };
  }
  if (auth::AuthBloc* bloc = bloc_.get()) {
    // Replaces the service's isSignedIn set above: with both present the bloc decides, so the
    // answer agrees with the states it sends. With a service alone, clearError and states keep
    // their defaults, and with neither the whole result does.
    auth.isSignedIn = [bloc] { return auth::isSignedIn(bloc->state()); };
    auth.clearError = [bloc] { bloc->add(auth::AuthClearError{}); };
    auth.states = states_.stream();
  }
  return auth;
}

}  // namespace tellwick::app

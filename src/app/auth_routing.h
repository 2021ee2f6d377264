#pragma once

// What routing needs of the account side, made from the account service and
// state holder when they are registered (either may be missing).

#include "core/router/app_router.h"
#include "platform/stream/stream.h"

#include <memory>

namespace tellwick::auth {
class AuthBloc;
class AuthService;
}  // namespace tellwick::auth

namespace tellwick::app {

class AuthRouting {
 public:
  AuthRouting(std::shared_ptr<auth::AuthService> service, std::shared_ptr<auth::AuthBloc> bloc);
  ~AuthRouting();
  AuthRouting(const AuthRouting&) = delete;
  AuthRouting& operator=(const AuthRouting&) = delete;

  // Valid while this object lives.
  RouterAuth routerAuth() const;

 private:
  std::shared_ptr<auth::AuthService> service_;
  std::shared_ptr<auth::AuthBloc> bloc_;
  StreamController<AuthRouteState> states_;
  Subscription subscription_;
};

}  // namespace tellwick::app

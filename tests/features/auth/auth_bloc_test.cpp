// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "features/auth/bloc/auth_bloc.h"

#include <gtest/gtest.h>

#include "features/auth/data/auth_service.h"
#include "support/test_support.h"

namespace tellwick::auth {
namespace {

using tellwick::testing::waitUntil;

// A service whose backend is reachable and that signs in as `user`.
class SignedInAuthService final : public AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  std::optional<AuthUser> currentUser() const override { return signedIn; }
  QFuture<AuthResult> signIn(const QString& email, const QString&) override {
    signedIn = AuthUser{QStringLiteral("u1"), email.trimmed()};
    return QtFuture::makeReadyFuture(AuthResult::success(*signedIn));
  }
  std::optional<AuthUser> signedIn;
};

// Runs the event; gives every state it passed through, the settled one last.
std::vector<AuthBlocState> settle(AuthBloc& bloc, std::shared_ptr<const AuthEvent> event) {
  std::vector<AuthBlocState> seen;
  // Listening has to start before add(), because a state emitted inside add() would otherwise be
  // missed.
  Subscription watching = bloc.stream().listen([&](const AuthBlocState& state) { seen.push_back(state); });
  bloc.add(std::move(event));
  // An event that emits nothing never satisfies this, so the wait runs out and the result is
  // empty. A caller has to rule that out before it uses back() or front().
  waitUntil([&] { return !seen.empty() && !std::holds_alternative<AuthLoading>(seen.back()); });
  return seen;
}

TEST(AuthBlocTest, OfflineEveryRequestEndsInAuthUnavailable) {
  AuthBloc bloc(std::make_shared<AuthService>());
  EXPECT_EQ(bloc.state(), AuthBlocState(AuthUnauthenticated{}));

  const AuthBlocState unavailable =
      AuthError{QStringLiteral("Cloud authentication is disabled or not configured."), AuthErrorCode::authUnavailable};
  struct Case {
    const char* name;
    std::shared_ptr<const AuthEvent> event;
    AuthBlocState expected;
    // Turned off only for clearing an error, which reaches its end state without a request and so
    // without AuthLoading.
    bool passesLoading = true;
  };
  const Case cases[] = {
      {"sign in", std::make_shared<AuthSignInRequested>("a@b.c", "secret1234"), unavailable},
      {"sign up", std::make_shared<AuthSignUpRequested>("a@b.c", "secret1234"), unavailable},
      {"reset password", std::make_shared<AuthResetPasswordRequested>("a@b.c"), unavailable},
      {"sign out", std::make_shared<AuthSignOutRequested>(), unavailable},
      {"delete account", std::make_shared<AuthDeleteAccountRequested>(), unavailable},
      {"browser sign-in", std::make_shared<AuthSignInWithGoogleRequested>(), unavailable},
      {"clear error", std::make_shared<AuthClearError>(), AuthUnauthenticated{}, false},
  };
  // One bloc takes all rows in turn, so clearing the error has to stay last: it starts from the
  // error the browser sign-in left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto seen = settle(bloc, c.event);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), c.expected);
    EXPECT_EQ(std::holds_alternative<AuthLoading>(seen.front()), c.passesLoading);
  }
}

TEST(AuthBlocTest, StartsAndSettlesFromTheCurrentSession) {
  auto service = std::make_shared<SignedInAuthService>();
  {
    // A reachable backend without a user starts in AuthInitial, while the offline bloc above
    // starts in AuthUnauthenticated.
    AuthBloc waiting(service);
    EXPECT_EQ(waiting.state(), AuthBlocState(AuthInitial{}));
  }
  AuthBloc bloc(service);
  const AuthBlocState ann = AuthAuthenticated{{QStringLiteral("u1"), QStringLiteral("ann@example.com")}};
  EXPECT_EQ(settle(bloc, std::make_shared<AuthSignInRequested>("  ann@example.com ", "pw")).back(), ann);
  // Clearing an error while signed in keeps the user.
  bloc.add(AuthClearError{});
  EXPECT_EQ(bloc.state(), ann);
  // The service now holds ann, so a state computed afresh from it must equal the one the running
  // bloc reached through events.
  EXPECT_EQ(AuthBloc::initialState(*service), bloc.state());
}

}  // namespace
}  // namespace tellwick::auth

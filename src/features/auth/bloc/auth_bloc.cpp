/*
 * Turns sign-in requests and the backend's auth events into one state. The constructor takes its
 * first state from the service, registers the handlers, and only then listens to the service's
 * event stream. A request that needs the backend emits AuthLoading, calls the service and emits
 * the outcome from a continuation. Stream reports are added as events of their own, so they reach
 * the state through a handler like any request, and may do so while a request still waits.
 */
#include "features/auth/bloc/auth_bloc.h"
#include "platform/state/continue_in.h"

#include "features/auth/data/auth_service.h"
#include "features/auth/domain/auth_result.h"
#include "platform/log/debug_log.h"

namespace tellwick::auth {

namespace {

// Missing parts get defaults: a result with neither user nor error, passed on by the sign-in
// handler, becomes an AuthError with an empty message and the code unknown.
AuthError errorOf(const AuthResult& result) {
  return AuthError{result.errorMessage.value_or(QString()), result.errorCode.value_or(AuthErrorCode::unknown)};
}

// The state after a request whose only success is the absence of an error.
template <class OnSuccess>
AuthBlocState afterRequest(const AuthResult& result, OnSuccess success) {
  if (result.hasError()) return errorOf(result);
  return success();
}

}  // namespace

AuthBlocState AuthBloc::initialState(const AuthService& authService) {
  if (auto user = authService.currentUser()) return AuthAuthenticated{*user};
  if (authService.isBackendAvailable()) return AuthInitial{};
  return AuthUnauthenticated{};
}

// Unlike initialState this never answers AuthInitial: a reachable backend without a user gives
// AuthUnauthenticated.
AuthBlocState AuthBloc::settledState(const AuthService& authService) {
  if (auto user = authService.currentUser()) return AuthAuthenticated{*user};
  return AuthUnauthenticated{};
}

// Depends on the report alone, not on the current state. The kind is tested as well as the user,
// so a signedOut report that still carries a user signs out too; the last test also guards the
// dereference below.
AuthBlocState AuthBloc::stateAfter(const AuthStateChanged& change) {
  // A session the backend ended (sessionExpired) has no user either.
  if (change.event == AuthEventKind::signedOut || change.event == AuthEventKind::userDeleted || !change.user) {
    return AuthUnauthenticated{};
  }
  return AuthAuthenticated{*change.user};
}

// The service must not be null: the base class is built first and reads it through the parameter,
// which is moved into the member only afterwards.
AuthBloc::AuthBloc(std::shared_ptr<AuthService> authService)
    : Bloc(initialState(*authService)), authService_(std::move(authService)) {
  onConcurrent<AuthSignInRequested>([this](const AuthSignInRequested& event, Emitter<AuthBlocState>& emitter) {
    logDebug(QStringLiteral("AuthBloc: Sign-in requested"));
    emitter(AuthLoading{});
    // The continuation can run after this handler has returned, so it holds its own copy of the
    // emitter instead of the reference.
    return continueIn(context(), authService_->signIn(event.email, event.password), [emitter](const AuthResult& result) {
      logDebug(QStringLiteral("AuthBloc: Sign-in result - success=%1")
                   .arg(result.isSignedIn() ? QStringLiteral("true") : QStringLiteral("false")));
      if (result.isSignedIn()) {
        logDebug(QStringLiteral("AuthBloc: User authenticated - ") + result.user->id);
        emitter(AuthAuthenticated{*result.user});
        return;
      }
      logDebug(QStringLiteral("AuthBloc: Sign-in failed - ") + result.errorMessage.value_or(QString()));
      emitter(errorOf(result));
    });
  });
  onConcurrent<AuthSignUpRequested>([this](const AuthSignUpRequested& event, Emitter<AuthBlocState>& emitter) {
    emitter(AuthLoading{});
    // Copied because the event is only borrowed for the handler's run. The state later shows the
    // e-mail as typed, while the service sends it trimmed.
    const QString email = event.email;
    return continueIn(context(), authService_->signUp(event.email, event.password), [emitter, email](const AuthResult& result) {
      if (result.isSignedIn()) {
        // Claims no session: a new account that is signed in at once becomes AuthAuthenticated
        // through a stream report.
        emitter(AuthSignUpSuccess{email});
      } else {
        emitter(errorOf(result));
      }
    });
  });
  onConcurrent<AuthSignOutRequested>([this](const AuthSignOutRequested&, Emitter<AuthBlocState>& emitter) {
    emitter(AuthLoading{});
    return continueIn(context(), authService_->signOut(), [emitter](const AuthResult& result) {
      emitter(afterRequest(result, [] { return AuthBlocState(AuthUnauthenticated{}); }));
    });
  });
  onConcurrent<AuthResetPasswordRequested>([this](const AuthResetPasswordRequested& event, Emitter<AuthBlocState>& emitter) {
    emitter(AuthLoading{});
    const QString email = event.email;
    return continueIn(context(), authService_->resetPassword(email), [emitter, email](const AuthResult& result) {
      // Capturing by reference is enough here, since afterRequest calls the lambda before it
      // returns.
      emitter(afterRequest(result, [&] { return AuthBlocState(AuthPasswordResetSent{email}); }));
    });
  });
  onConcurrent<AuthDeleteAccountRequested>([this](const AuthDeleteAccountRequested&, Emitter<AuthBlocState>& emitter) {
    emitter(AuthLoading{});
    return continueIn(context(), authService_->deleteAccount(), [emitter](const AuthResult& result) {
      emitter(afterRequest(result, [] { return AuthBlocState(AuthAccountDeleted{}); }));
    });
  });
  // A browser sign-in that succeeds is reported by the backend's own
  // sign-in report, and a cancelled one by AuthClearError: only errors land here.
  const auto browserSignIn = [this](QFuture<AuthResult> flow, Emitter<AuthBlocState>& emitter) {
    return continueIn(context(), flow, [emitter](const AuthResult& result) {
      if (result.hasError()) emitter(errorOf(result));
    });
  };
  onConcurrent<AuthSignInWithGoogleRequested>(
      [this, browserSignIn](const AuthSignInWithGoogleRequested&, Emitter<AuthBlocState>& emitter) {
        // The flag tells this wait from that of a password request, whose oauthInFlight stays
        // false.
        emitter(AuthLoading{true});
        return browserSignIn(authService_->signInWithGoogle(), emitter);
      });
  onConcurrent<AuthSignInWithAppleRequested>(
      [this, browserSignIn](const AuthSignInWithAppleRequested&, Emitter<AuthBlocState>& emitter) {
        emitter(AuthLoading{true});
        return browserSignIn(authService_->signInWithApple(), emitter);
      });
  onConcurrent<AuthClearError>([this](const AuthClearError&, Emitter<AuthBlocState>& emitter) {
    // Asks the service again, so clearing an error while a session exists leads back to
    // AuthAuthenticated, not to a signed-out state.
    emitter(settledState(*authService_));
  });
  onConcurrent<AuthStateChanged>([](const AuthStateChanged& change, Emitter<AuthBlocState>& emitter) {
    emitter(stateAfter(change));
  });
  onConcurrent<AuthStateStreamError>([this](const AuthStateStreamError& failure, Emitter<AuthBlocState>& emitter) {
    // A failing stream does not end a session, so a signed-in user stays in place. In every other
    // state, AuthLoading included, the error is shown.
    if (std::holds_alternative<AuthAuthenticated>(state())) return;
    emitter(AuthError{failure.error, AuthErrorCode::unknown});
  });

  // Comes after the registrations because the first report can arrive during listen() and needs
  // its handler. Without a backend client there is no stream, and only requests change the state.
  if (auto events = authService_->authStateChanges()) {
    // Cancelled by close(); the stream hands over its latest report at once.
    track(events->listen(
        [this](const tellwick::AuthEvent& report) {
          // Stays empty for a report without a session, which stateAfter turns into
          // AuthUnauthenticated.
          std::optional<AuthUser> user;
          if (report.session) user = AuthUser{report.session->user.id, report.session->user.email};
          add(AuthStateChanged(report.kind, std::move(user)));
        },
        [this](const std::string& error) { add(AuthStateStreamError(QString::fromStdString(error))); }));
  }
}

}  // namespace tellwick::auth

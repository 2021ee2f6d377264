#pragma once

// continueIn(context, future, fn): runs `fn` on `context`'s thread once
// `future` has finished, like QFuture::then(context, fn), and gives the
// continuation's own future. When `context` is destroyed first the
// continuation is dropped and its future is cancelled: Qt 6.4's own `then`
// asserts in that case (and only hides it in builds without assertions).
//
// `fn` takes the finished QFuture<T> itself, or else the result (nothing for
// QFuture<void>). A result-taking `fn` is skipped when `future` failed or was
// cancelled; the failure or cancellation passes on to the returned future.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>

namespace tellwick {

namespace detail {

template <class T, class F>
decltype(auto) invokeContinuation(F& fn, QFuture<T> finished) {
  if constexpr (std::is_invocable_v<F&, QFuture<T>>) {
    return fn(finished);
  } else if constexpr (std::is_void_v<T>) {
    finished.waitForFinished();  // rethrows a failure
    return fn();
  } else {
    return fn(finished.result());
  }
}

template <class T, class F>
using ContinuationResult =
    std::decay_t<decltype(invokeContinuation<T>(std::declval<F&>(), std::declval<QFuture<T>>()))>;

}  // namespace detail

template <class T, class F>
QFuture<detail::ContinuationResult<T, F>> continueIn(QObject* context, QFuture<T> future, F fn) {
  using R = detail::ContinuationResult<T, F>;
  // Destroyed unfinished (with the watcher, when the context goes), the
  // promise cancels its future.
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> result = promise->future();
  promise->start();
  if (context == nullptr) return result;  // nothing to run it in: cancelled
  // Runs the continuation once over the finished future.
  auto run = [promise, fn = std::move(fn)](QFuture<T> finished) mutable {
    constexpr bool takesFuture = std::is_invocable_v<F&, QFuture<T>>;
    if (!takesFuture && finished.isCanceled()) {
      try {
        finished.waitForFinished();  // rethrows a failure
        promise->future().cancel();
      } catch (...) {
        promise->setException(std::current_exception());
      }
      promise->finish();
      return;
    }
    try {
      if constexpr (std::is_void_v<R>) {
        detail::invokeContinuation<T>(fn, finished);
      } else {
        promise->addResult(detail::invokeContinuation<T>(fn, finished));
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  };
  // A future finished already continues at once, as QFuture::then does.
  if (future.isFinished()) {
    run(std::move(future));
    return result;
  }
  auto* watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, run = std::move(run)]() mutable {
    QFuture<T> finished = watcher->future();
    watcher->deleteLater();
    run(std::move(finished));
  });
  watcher->setFuture(std::move(future));
  return result;
}

}  // namespace tellwick

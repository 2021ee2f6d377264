/*
 * Turns the end of a QFuture into a callback that gets the future's exception, or null after
 * success or plain cancellation.
 */
#include "platform/state/handler_completion.h"

#include <QFutureWatcher>
#include <QObject>

namespace tellwick::detail {

std::exception_ptr finishedFutureError(QFuture<void>& future) {
  try {
    future.waitForFinished();  // rethrows what the future holds
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void whenHandlerFinished(QObject* context, QFuture<void> future,
                         std::function<void(std::exception_ptr)> done) {
  // A child of the context, so destroying the context also ends the wait.
  auto* watcher = new QFutureWatcher<void>(context);
  QObject::connect(watcher, &QFutureWatcher<void>::finished, context,
                   [watcher, done = std::move(done)]() mutable {
                     QFuture<void> finished = watcher->future();
                     watcher->deleteLater();
                     done(finishedFutureError(finished));
                   });
  // Set after connecting, so that an early finish can't be missed.
  watcher->setFuture(std::move(future));
}

}  // namespace tellwick::detail

#pragma once

// How a Bloc learns that an asynchronous handler has finished.

#include <QFuture>
#include <exception>
#include <functional>

class QObject;

namespace tellwick::detail {

// Calls `done` on `context`'s thread once `future` has finished (also when
// cancelled), with the exception the future carries, if any. Nothing is
// called once `context` is destroyed.
void whenHandlerFinished(QObject* context, QFuture<void> future,
                         std::function<void(std::exception_ptr)> done);

// The exception a finished future carries, or null.
std::exception_ptr finishedFutureError(QFuture<void>& future);

}  // namespace tellwick::detail

#pragma once

// Shared by every test executable: a QApplication on the offscreen platform
// (created by the test main) and a temporary folder per test.

#include <QFuture>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace tellwick::testing {

// Gives each test its own empty folder, removed when the test ends.
class TempDirTest : public ::testing::Test {
 protected:
  QString path(const QString& name = {}) const {
    return name.isEmpty() ? dir_.path() : dir_.filePath(name);
  }

 private:
  QTemporaryDir dir_;
};

// Runs the event loop until pred() holds or the timeout passes; true when it held. The
// default is generous because a loaded machine (CI, parallel ctest) can take seconds for
// a paint or a worker's reply; a wait that holds returns at once.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

// The future's result once it has finished. One still running after the
// timeout fails the test by an exception: its result() would block the very
// event loop that has to finish it, and the run would never end.
template <class T>
T awaitResult(const QFuture<T>& future, int timeoutMs = 20000) {
  if (!waitUntil([&] { return future.isFinished(); }, timeoutMs)) {
    throw std::runtime_error("a future did not finish within " + std::to_string(timeoutMs) + " ms");
  }
  return future.result();
}

}  // namespace tellwick::testing

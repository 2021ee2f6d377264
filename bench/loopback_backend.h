#pragma once

// The loopback test backend for the benchmarks that need one: started for
// the run when none runs (and then stopped at its end), never anything but
// 127.0.0.1.

#include <QProcess>
#include <QString>

#include "support/test_server.h"

namespace tellwick::bench {

inline QString benchBuildDir() { return QStringLiteral(TELLWICK_BENCH_BUILD_DIR); }

inline bool& startedBackend() {
  static bool started = false;  // this run started the test backend, and stops it at the end
  return started;
}

// True once the test backend answers; starts it for this run when none runs.
inline bool testBackendReady() {
  if (!qEnvironmentVariableIsEmpty("TELLWICK_TEST_SERVER_FILE") && !tellwick::testing::TestServer::unavailable()) return true;
  const QString start = QStringLiteral(TELLWICK_BENCH_SOURCE_DIR "/tests/test_server/start.sh");
  if (QProcess::execute(start, {benchBuildDir()}) != 0) return false;
  qputenv("TELLWICK_TEST_SERVER_FILE", (benchBuildDir() + QStringLiteral("/test_server/address.json")).toUtf8());
  startedBackend() = true;
  return !tellwick::testing::TestServer::unavailable();
}

// At the end of main, while Qt still runs: the tenant's removal is a request.
inline void releaseTestBackend() {
  tellwick::testing::TestServer::dropTenant();
  if (startedBackend()) {
    QProcess::execute(QStringLiteral(TELLWICK_BENCH_SOURCE_DIR "/tests/test_server/stop.sh"), {benchBuildDir()});
  }
}

}  // namespace tellwick::bench

#pragma once

// The loopback test backend for the benchmarks that talk to it: started for
// the run when none runs (TELLWICK_TEST_SERVER_FILE unset), and stopped at
// the end only by the run that started it.

#include <QProcess>
#include <QString>

#include "support/test_server.h"

namespace tellwick::bench {

inline QString benchBuildDir() { return QStringLiteral(TELLWICK_BENCH_BUILD_DIR); }

// This run started the test backend, and stops it at the end.
inline bool& startedTestBackend() {
  static bool started = false;
  return started;
}

// True once the test backend answers; starts it for this run when none runs.
inline bool testBackendReady() {
  if (!qEnvironmentVariableIsEmpty("TELLWICK_TEST_SERVER_FILE") && !testing::TestServer::unavailable()) return true;
  const QString start = QStringLiteral(TELLWICK_BENCH_SOURCE_DIR "/tests/test_server/start.sh");
  if (QProcess::execute(start, {benchBuildDir()}) != 0) return false;
  qputenv("TELLWICK_TEST_SERVER_FILE", (benchBuildDir() + QStringLiteral("/test_server/address.json")).toUtf8());
  startedTestBackend() = true;
  return !testing::TestServer::unavailable();
}

// Drops the run's tenant (a request, so while Qt still runs) and stops a backend this run started.
inline void stopTestBackend() {
  testing::TestServer::dropTenant();
  if (startedTestBackend()) {
    QProcess::execute(QStringLiteral(TELLWICK_BENCH_SOURCE_DIR "/tests/test_server/stop.sh"), {benchBuildDir()});
  }
}

}  // namespace tellwick::bench

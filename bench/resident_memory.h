#pragma once

// The process's resident memory as Linux reports it, for the benchmarks that
// give a memory figure beside their times.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <utility>

namespace tellwick::bench {

// The process's peak and present resident memory in MB (Linux), 0 elsewhere.
inline std::pair<double, double> residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  double peak = 0;
  double now = 0;
  if (!status.open(QIODevice::ReadOnly)) return {0, 0};
  for (const QByteArray& line : status.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    if (parts[0] == "VmHWM:") peak = parts[1].toDouble() / 1024;
    if (parts[0] == "VmRSS:") now = parts[1].toDouble() / 1024;
  }
  return {peak, now};
}

// The peak starts again from the present resident size (Linux).
inline void resetPeakResident() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

}  // namespace tellwick::bench

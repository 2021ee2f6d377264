#pragma once

// Where the shared manuscript generator is: TELLWICK_NOVEL_SCRIPT when set,
// else shared/bench/make_novel.py beside the checkout. Empty when neither
// exists, so the caller can say so instead of measuring nothing.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace tellwick::bench {

inline QString novelScript() {
  const QString fromEnv = qEnvironmentVariable("TELLWICK_NOVEL_SCRIPT");
  if (!fromEnv.isEmpty()) return QFileInfo::exists(fromEnv) ? fromEnv : QString();
  const QString beside = QDir(QStringLiteral(TELLWICK_BENCH_SOURCE_DIR)).filePath(QStringLiteral("../shared/bench/make_novel.py"));
  return QFileInfo::exists(beside) ? QFileInfo(beside).absoluteFilePath() : QString();
}

}  // namespace tellwick::bench

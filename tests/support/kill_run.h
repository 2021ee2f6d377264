#pragma once

// Kill tests: the test program starts one of its own disabled tests as a
// child that types and logs each word with its time, stops it with SIGKILL
// and reads the log back, so a test can check what the child had stored.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace tellwick::testing {

// In the child: calls `typeWord` every `everyMs` (it types one word and
// names it) and logs the word with its time, flushed at once so a kill
// cannot drop a logged line; a child nobody kills ends after a minute.
inline void typeWordsUntilKilled(const QByteArray& logPath, int everyMs, const std::function<QString()>& typeWord) {
  FILE* log = std::fopen(logPath.constData(), "w");
  ASSERT_NE(log, nullptr);
  QTimer typing;
  typing.setTimerType(Qt::PreciseTimer);
  QObject::connect(&typing, &QTimer::timeout, [&] {
    const QString word = typeWord();
    std::fprintf(log, "%s %lld\n", qPrintable(word), static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(log);
  });
  typing.start(everyMs);
  QEventLoop loop;
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  std::fclose(log);
}

// Starts `childTest` (a disabled test of this program) with `environment`,
// waits until it has logged a word to `logPath`, kills it `killAfterMs`
// later and fills `due` with the words it logged at least `dueMs` before.
inline void runChildUntilKilled(const QString& childTest, const QProcessEnvironment& environment,
                                const QString& logPath, int killAfterMs, int dueMs, QStringList* due) {
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=" + childTest});
  ASSERT_TRUE(child.waitForStarted(10000));
  QFile log(logPath);
  for (int waited = 0; waited < 15000 && (!log.exists() || log.size() == 0); waited += 20) {
    if (child.state() == QProcess::NotRunning) break;
    QThread::msleep(20);
  }
  ASSERT_GT(log.size(), 0) << "the child never typed";
  QThread::msleep(killAfterMs);
  const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
  child.kill();  // SIGKILL
  ASSERT_TRUE(child.waitForFinished(10000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before the kill";

  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  for (const QByteArray& line : log.readAll().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 2 && parts[1].toLongLong() <= killedAt - dueMs) *due << QString::fromLatin1(parts[0]);
  }
}

}  // namespace tellwick::testing

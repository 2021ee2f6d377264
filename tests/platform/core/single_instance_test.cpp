#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/single_instance.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

class SingleInstanceTest : public testing::TempDirTest {};

// A process id that is surely gone: a child that has exited and been reaped.
qint64 finishedPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(SingleInstanceTest, TheFirstHoldsTheLockAndALaterOneFindsIt) {
  SingleInstance first(path());
  ASSERT_TRUE(first.isFirst());
  EXPECT_TRUE(QFile::exists(first.lockPath()));
  // The lock names this process, so a copy in it finds the lock taken but nobody to ask.
  SingleInstance second(path());
  EXPECT_FALSE(second.isFirst());
  EXPECT_FALSE(second.askRunningCopyToShow());
}

TEST_F(SingleInstanceTest, ALockLeftByACrashedRunIsTakenOver) {
  const QString lock = path(QStringLiteral("tellwick.lock"));
  {
    QFile stale(lock);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(finishedPid()) + "\ntellwick\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  }
  SingleInstance instance(path());
  EXPECT_TRUE(instance.isFirst());
}

}  // namespace
}  // namespace tellwick

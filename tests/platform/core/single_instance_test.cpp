#include <QFile>
#include <QTemporaryDir>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <sys/stat.h>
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

// A folder that takes no file is told apart from a copy holding the lock:
// with its cause, no lock file, and nobody to signal.
void expectCannotWrite(const SingleInstance& instance, FolderWriteProblem expected) {
  EXPECT_EQ(instance.state(), SingleInstance::State::cannotWrite);
  EXPECT_EQ(instance.writeProblem(), expected);
  EXPECT_FALSE(instance.askRunningCopyToShow());
  EXPECT_FALSE(QFile::exists(instance.lockPath()));
}

TEST_F(SingleInstanceTest, AFullDiskIsNoOtherCopy) {
  SingleInstance instance(path(), [](const QString&) { return FolderWriteProblem::diskFull; });
  expectCannotWrite(instance, FolderWriteProblem::diskFull);
}

// A data folder whose parent is a regular file cannot be made by anyone, root
// included: the folder check says so, and where the check passes all the same
// the lock file's own failure is taken for the same cause.
TEST_F(SingleInstanceTest, AFolderThatCannotBeWrittenIsNoOtherCopy) {
  {
    QFile file(path(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString folder = path(QStringLiteral("a-file/data"));
  const struct {
    const char* name;
    SingleInstance::FolderCheck check;
  } cases[] = {
      {"the folder check", &checkFolderWritable},
      {"the lock file's open", [](const QString&) { return FolderWriteProblem::none; }},
  };
  for (const auto& made : cases) {
    SCOPED_TRACE(made.name);
    SingleInstance instance(folder, made.check);
    expectCannotWrite(instance, FolderWriteProblem::notWritable);
  }
}

TEST(FolderWriteCheck, NamesTheCauseAndLeavesNothingBehind) {
  const std::pair<int, FolderWriteProblem> causes[] = {
      {0, FolderWriteProblem::none},           {ENOSPC, FolderWriteProblem::diskFull},
      {EDQUOT, FolderWriteProblem::diskFull},  {EACCES, FolderWriteProblem::notWritable},
      {EROFS, FolderWriteProblem::notWritable}, {EIO, FolderWriteProblem::notWritable},
  };
  for (const auto& [number, problem] : causes) EXPECT_EQ(folderWriteProblemOf(number), problem) << number;
  EXPECT_EQ(folderWriteProblemText(FolderWriteProblem::diskFull), QStringLiteral("the disk is full"));
  EXPECT_EQ(folderWriteProblemText(FolderWriteProblem::notWritable), QStringLiteral("the folder cannot be written"));

  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).filePath(QStringLiteral("made/here"));
  EXPECT_EQ(checkFolderWritable(folder), FolderWriteProblem::none);
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace tellwick

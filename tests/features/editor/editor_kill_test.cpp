// The editor's autosave against a process killed without warning: a child
// types into a real holder on an encrypted database file and is stopped with
// SIGKILL at random moments; every word typed 1.6 s before the kill is stored.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <random>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/domain/usecases/document_serialization.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace tellwick::editing {
namespace {

constexpr const char* kKillDbVar = "TELLWICK_KILL_TEST_DB";
constexpr const char* kKillLogVar = "TELLWICK_KILL_TEST_LOG";
constexpr const char* kKillKey = "kill-test-passphrase-3f9c";
constexpr int kWordEveryMs = 125;  // eight words a second

std::string killTestContent(const QStringList& words) {
  Json nodes = Json::array();
  for (qsizetype i = 0; i < words.size(); i += 10) {
    nodes.push_back(Json{{"type", "paragraph"},
                         {"id", "k" + std::to_string(i)},
                         {"text", words.mid(i, 10).join(u' ').toStdString()}});
  }
  return dumpJson(Json{{"version", 1}, {"nodes", nodes}});
}

// Runs in the child only (started by the test below with the variables set).
TEST(EditorKillChild, DISABLED_TypeUntilKilled) {
  const QString dbPath = qEnvironmentVariable(kKillDbVar);
  const QByteArray logPath = qgetenv(kKillLogVar);
  ASSERT_FALSE(dbPath.isEmpty());
  auto connection = sql::Database::open(dbPath, std::string(kKillKey));
  ASSERT_TRUE(connection.ok());
  // The app's journal settings: a process kill must not lose what was committed.
  ASSERT_TRUE((*connection)->execute("PRAGMA journal_mode = WAL").ok());
  ASSERT_TRUE((*connection)->execute("PRAGMA synchronous = NORMAL").ok());
  database::AppDatabase db(**connection);
  EditorBlocServices services;
  services.database = &db;
  services.timers = makeQtEditorTimerSource();
  EditorBloc bloc(std::move(services));
  bloc.add(LoadDocumentEvent("d1"));
  ASSERT_TRUE(bloc.loaded());

  FILE* log = std::fopen(logPath.constData(), "w");
  ASSERT_NE(log, nullptr);
  QStringList words;
  QTimer typing;
  typing.setTimerType(Qt::PreciseTimer);
  QObject::connect(&typing, &QTimer::timeout, [&] {
    words << QStringLiteral("w%1").arg(words.size(), 4, 10, QLatin1Char('0'));
    bloc.add(UpdateContentEvent(killTestContent(words), words.join(u' ')));
    // Unbuffered as far as the process goes: a kill cannot drop a logged line.
    std::fprintf(log, "%s %lld\n", qPrintable(words.last()), static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(log);
  });
  typing.start(kWordEveryMs);
  QEventLoop loop;
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a child nobody kills ends by itself
  loop.exec();
  std::fclose(log);
}

TEST(EditorKillTest, EveryWordTypedBeforeTheLastIntervalSurvivesAKill) {
  std::mt19937 random(38);
  std::uniform_int_distribution<int> killAfterMs(2000, 5000);
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE(run);
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("kill.db"));
    const QString logPath = dir.filePath(QStringLiteral("typed.log"));
    {
      auto connection = sql::Database::open(dbPath, std::string(kKillKey));
      ASSERT_TRUE(connection.ok());
      database::AppDatabase db(**connection);
      ASSERT_TRUE(db.documentsTable().createTable().ok());
      database::DocumentsTableCompanion c;
      c.id = "d1";
      c.projectId = "p1";
      c.title = "Ch 1";
      ASSERT_TRUE(database::DocumentOperations(db).insertDocument(c).ok());
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kKillDbVar, dbPath);
    env.insert(kKillLogVar, logPath);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=EditorKillChild.DISABLED_TypeUntilKilled"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QFile log(logPath);
    for (int waited = 0; waited < 10000 && (!log.exists() || log.size() == 0); waited += 20) QThread::msleep(20);
    ASSERT_GT(log.size(), 0) << "the child never typed";
    QThread::msleep(killAfterMs(random));
    const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));

    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList due;
    for (const QByteArray& line : log.readAll().split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() == 2 && parts[1].toLongLong() <= killedAt - 1600) due << QString::fromLatin1(parts[0]);
    }
    auto connection = sql::Database::open(dbPath, std::string(kKillKey));
    ASSERT_TRUE(connection.ok());
    database::AppDatabase db(**connection);
    auto row = database::DocumentOperations(db).getDocumentById("d1");
    ASSERT_TRUE(row.ok() && row.value());
    const std::string& stored = row.value()->content;
    if (due.isEmpty()) continue;
    ASSERT_TRUE(editor::DocumentSerializer::isJsonFormat(stored)) << stored;
    const QStringList storedWords =
        editor::DocumentSerializer::extractPlainText(stored).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString& word : due) EXPECT_TRUE(storedWords.contains(word)) << word.toStdString();
  }
}

}  // namespace
}  // namespace tellwick::editing

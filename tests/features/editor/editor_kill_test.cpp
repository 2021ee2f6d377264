// The editor's autosave against a process killed without warning: a child
// types into a real holder on an encrypted database file and is stopped with
// SIGKILL at random moments; every word typed 1.6 s before the kill is stored.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <random>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/sync/sync_database.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"
#include "support/kill_run.h"

namespace tellwick::editing {
namespace {

constexpr const char* kKillDbVar = "TELLWICK_KILL_TEST_DB";
constexpr const char* kKillLogVar = "TELLWICK_KILL_TEST_LOG";
// The raw form: no slow key derivation at each open.
constexpr const char* kKillKey = "x'9298425c208e564b81049694030fa6909befdedacff19062b6bd6177658a742c'";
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
  ASSERT_TRUE(sync::applyConnectionSettings(**connection).ok());
  database::AppDatabase db(**connection);
  EditorBlocServices services;
  services.database = &db;
  services.timers = makeQtEditorTimerSource();
  EditorBloc bloc(std::move(services));
  bloc.add(LoadDocumentEvent("d1"));
  ASSERT_TRUE(bloc.loaded());

  QStringList words;
  testing::typeWordsUntilKilled(logPath, kWordEveryMs, [&] {
    words << QStringLiteral("w%1").arg(words.size(), 4, 10, QLatin1Char('0'));
    bloc.add(UpdateContentEvent(killTestContent(words), words.join(u' ')));
    return words.last();
  });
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

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kKillDbVar, dbPath);
    env.insert(kKillLogVar, logPath);
    QStringList due;
    ASSERT_NO_FATAL_FAILURE(testing::runChildUntilKilled(QStringLiteral("EditorKillChild.DISABLED_TypeUntilKilled"), env,
                                                         logPath, killAfterMs(random), 1600, &due));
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

#include "app/startup_sequence.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPromise>
#include <QProcess>
#include <QProgressBar>
#include <QImage>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>
#include <map>
#include <unistd.h>
#include <sys/stat.h>

#include "app/tellwick_app.h"
#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/security/database_encryption_key_manager.h"
#include "core/sync/raw_library_key.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/backend/supabase_service.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_service.h"
#include "platform/di/service_locator.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"
#include "platform/process/single_instance.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::app {
namespace {

using ::testing::HasSubstr;
using tellwick::testing::waitUntil;

// A key store that never answers: its requests stay open for the whole test.
class SilentSecureStore final : public SecureStore {
 public:
  QFuture<ReadResult> read(const std::string&) override { return hold(reads_); }
  QFuture<WriteResult> write(const std::string&, const std::string&) override { return hold(writes_); }
  QFuture<WriteResult> remove(const std::string&) override { return hold(writes_); }
  int requests() const { return static_cast<int>(reads_.size() + writes_.size()); }

 private:
  template <class T>
  static QFuture<T> hold(std::vector<std::unique_ptr<QPromise<T>>>& open) {
    open.push_back(std::make_unique<QPromise<T>>());
    open.back()->start();
    return open.back()->future();
  }
  std::vector<std::unique_ptr<QPromise<ReadResult>>> reads_;
  std::vector<std::unique_ptr<QPromise<WriteResult>>> writes_;
};

// Timers started by hand.
struct ManualTimers {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> started;
  std::function<void(std::chrono::milliseconds, std::function<void()>)> source() {
    return [this](std::chrono::milliseconds bound, std::function<void()> fire) {
      started.emplace_back(bound, std::move(fire));
    };
  }
};

constexpr const char* kRepairKey = "dGVzdC1vbmx5LWtleS1ub3QtYS1yZWFsLXNlY3JldC0w";  // not a real key

std::map<std::string, std::string> repairKeyEntries() {
  return {{security::kKeyMaterialEntry, kRepairKey},
          {security::kKeyVersionEntry, "1"},
          {security::kKeyGeneratedAtEntry, "2024-03-01T08:30:00.000Z"}};
}

// An encrypted library (under kRepairKey) an older version left: `rows`
// documents of `textBytes` of text whose other values are missing.
void writeLibraryWithOldRows(const QString& file, int rows, int textBytes) {
  auto handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), file, kRepairKey);
  ASSERT_TRUE(handle->initialize());
  auto db = database::AppDatabase::powersync(handle->connection(), handle.get());
  ASSERT_TRUE(db->ensureOpen());
  database::LocalOnlyWriteScope quiet(handle.get());
  auto& c = handle->connection();
  ASSERT_TRUE(c.execute("CREATE TABLE n (i INTEGER)"));
  ASSERT_TRUE(c.execute("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                        "INSERT INTO n SELECT i FROM k",
                        {sql::Value(std::int64_t{rows})}));
  ASSERT_TRUE(c.execute("INSERT INTO documents (id, project_id, title, content_markdown) "
                        "SELECT 'd' || i, 'p', 'T', printf('%.*c', ?, 'x') FROM n",
                        {sql::Value(std::int64_t{textBytes})}));
  db.reset();
  handle->close();
}

// A repair bar's text once some rows are mended ("500 of 4000").
bool movedOn(const QString& text) {
  return text.contains(QStringLiteral(" of ")) && !text.startsWith(QStringLiteral("0 of"));
}

struct OldRowsLeft {
  std::int64_t mended = -1;
  std::int64_t untouched = -1;
  std::string integrity;
};

// How far the repair got: rows whole and rows untouched (a row half mended
// counts as neither), and the file's own check.
OldRowsLeft readOldRows(const QString& file) {
  OldRowsLeft left;
  // A start moves the library to the raw form of its key.
  auto opened = sql::Database::open(file, sync::rawLibraryKeyFor(kRepairKey), sql::OpenOptions{.readOnly = true});
  if (!opened) opened = sql::Database::open(file, std::string(kRepairKey), sql::OpenOptions{.readOnly = true});
  if (!opened) return left;
  auto& c = *opened.value();
  auto count = [&](const char* where) -> std::int64_t {
    auto row = c.selectOne(std::string("SELECT COUNT(*) AS n FROM documents WHERE ") + where);
    return row && row.value() ? (*row.value())["n"].asInt() : -1;
  };
  left.mended = count("status = 'draft' AND content = '' AND word_count = 0 AND metadata_json = '{}'");
  left.untouched = count("status IS NULL AND content IS NULL AND word_count IS NULL AND metadata_json IS NULL");
  auto check = c.selectOne("PRAGMA integrity_check");
  if (check && check.value()) left.integrity = check.value()->at(0).asText();
  return left;
}

class StartupSequenceTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override { forgetProcess(); }
  void TearDown() override { forgetProcess(); }

  static void forgetProcess() {
    getIt.reset();
    sync::SyncService::resetForTesting();
    SupabaseService::resetForTesting();
  }

  // Options over this test's folders and an in-memory key store.
  StartupOptions options() {
    const QString db = path(QStringLiteral("Documents/tellwick_powersync.db"));
    QDir().mkpath(path(QStringLiteral("Documents")));
    sync::SyncService::instance().dbPathProvider = [db] { return db; };
    StartupOptions made;
    made.lockFolder = path(QStringLiteral("ApplicationSupport"));
    QDir().mkpath(*made.lockFolder);
    made.secureStore = [store = store_] { return store; };
    return made;
  }
  QString lockFolder() const { return path(QStringLiteral("ApplicationSupport")); }
  void expectFolderFailureShown(StartupOptions made, const char* cause);

  static QMessageBox* notice(const StartupSequence& startup) {
    return startup.window() ? startup.window()->findChild<QMessageBox*>(QStringLiteral("startupNotice")) : nullptr;
  }

  std::shared_ptr<InMemorySecureStore> store_ = std::make_shared<InMemorySecureStore>();
};

// A quit at every step, the database open and the version check still out
// included: no later step begins, the window closes, the lock is let go and
// the run ends with 0.
TEST_F(StartupSequenceTest, AQuitAtEveryStepClosesWhatIsOpenAndEndsWithZero) {
  for (int index = 0; index < kStartupStepCount; ++index) {
    const auto at = static_cast<StartupStep>(index);
    SCOPED_TRACE(std::string(name(at)));
    forgetProcess();
    std::vector<StartupStep> begun;
    StartupOptions made = options();
    StartupSequence* running = nullptr;
    made.stepBegun = [&](StartupStep step) {
      begun.push_back(step);
      if (step == at) running->quit();
    };
    {
      StartupSequence startup(made);
      running = &startup;
      std::optional<int> finished;
      QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
      startup.start();
      ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }, 30000));
      EXPECT_EQ(*finished, 0);
      if (startup.window()) {
        EXPECT_FALSE(startup.window()->isVisible());
      }
      EXPECT_EQ(startup.rootView() != nullptr, at == StartupStep::rootView);
      // As main does once the event loop has ended: at once, with the
      // database open (or the version check) possibly still out.
      startup.close();
      // The process's exit drops the sync service; what was still out must
      // have settled by then and start nothing more.
      sync::SyncService::resetForTesting();
      for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
      EXPECT_FALSE(getIt.isRegistered<PreferenceStore>());
      ASSERT_FALSE(begun.empty());
      EXPECT_EQ(begun.back(), at);
      EXPECT_EQ(begun.size(), static_cast<std::size_t>(index + 1));
    }
    EXPECT_TRUE(SingleInstance(lockFolder()).isFirst()) << "the lock was kept";
  }
}

// The writer's way to quit: the window's close button while the database opens.
TEST_F(StartupSequenceTest, ClosingTheWindowWhileTheDatabaseOpensEndsWithZero) {
  StartupOptions made = options();
  StartupSequence* running = nullptr;
  made.stepBegun = [&](StartupStep step) {
    if (step == StartupStep::dependencies) running->window()->close();
  };
  StartupSequence startup(made);
  running = &startup;
  std::optional<int> finished;
  QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
  startup.start();
  ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }, 30000));
  EXPECT_EQ(*finished, 0);
  EXPECT_FALSE(startup.rootView());
}

// A folder that takes no file: the window says which and why, nothing is
// locked or opened, and the run ends with 1 once the modal is closed.
void StartupSequenceTest::expectFolderFailureShown(StartupOptions made, const char* cause) {
  std::vector<StartupStep> begun;
  made.stepBegun = [&](StartupStep step) { begun.push_back(step); };
  StartupSequence startup(made);
  std::optional<int> finished;
  QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
  startup.start();
  const QString folder = *made.lockFolder;
  ASSERT_TRUE(startup.window());
  EXPECT_TRUE(startup.window()->isVisible());
  QMessageBox* box = notice(startup);
  ASSERT_TRUE(box);
  EXPECT_THAT(box->text().toStdString(), HasSubstr(folder.toStdString()));
  EXPECT_THAT(box->text().toStdString(), HasSubstr(cause));
  EXPECT_THAT(box->text().toStdString(), ::testing::Not(HasSubstr("already running")));
  // The window behind the notice names what happened, without the notice's text again.
  auto* behind = qobject_cast<QLabel*>(startup.window()->centralWidget());
  ASSERT_TRUE(behind);
  EXPECT_EQ(behind->text(), box->windowTitle());
  EXPECT_FALSE(behind->text().contains(folder));
  EXPECT_EQ(begun, std::vector<StartupStep>{StartupStep::lock});
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("tellwick.lock"))));
  EXPECT_FALSE(finished);
  box->accept();
  ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
  EXPECT_EQ(*finished, 1);
}

TEST_F(StartupSequenceTest, AFullDiskIsShownInTheWindowAndEndsWithOne) {
  StartupOptions made = options();
  made.folderCheck = [](const QString&) { return FolderWriteProblem::diskFull; };
  expectFolderFailureShown(made, "the disk is full");
}

// A lock folder whose parent is a regular file: no user can write it, root included.
TEST_F(StartupSequenceTest, AFolderThatCannotBeWrittenIsShownInTheWindowAndEndsWithOne) {
  StartupOptions made = options();
  {
    QFile file(path(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  made.lockFolder = path(QStringLiteral("a-file/ApplicationSupport"));
  expectFolderFailureShown(made, "the folder cannot be written");
}

// A key store that never answers: the window says what start-up waits for
// at once, and after the bound the writer is told why the library stays shut.
TEST_F(StartupSequenceTest, AKeyStoreThatNeverAnswersIsWaitedForInTheWindowThenGivenUp) {
  auto silent = std::make_shared<SilentSecureStore>();
  ManualTimers timers;
  StartupOptions made = options();
  made.secureStore = [silent] { return silent; };
  made.keyStoreTimer = timers.source();
  // An encrypted library from an earlier run: no key, so nothing may be opened in its place.
  {
    QFile library(path(QStringLiteral("Documents/tellwick_powersync.db")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write(QByteArray(4096, '\x5a'));
  }
  StartupSequence startup(made);
  std::optional<int> finished;
  QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
  startup.start();

  ASSERT_TRUE(waitUntil([&] { return silent->requests() > 0; }));
  auto* waiting = qobject_cast<QLabel*>(startup.window()->centralWidget());
  ASSERT_TRUE(waiting) << "the window is blank while the key store is asked";
  EXPECT_EQ(waiting->text(), QString::fromUtf8(kWaitingForKeyStoreText));
  ASSERT_EQ(timers.started.size(), 1u);
  EXPECT_EQ(timers.started.front().first, security::kKeyStoreAnswerTimeout);
  EXPECT_FALSE(notice(startup));

  timers.started.front().second();
  ASSERT_TRUE(waitUntil([&] { return notice(startup) != nullptr; }));
  EXPECT_THAT(notice(startup)->text().toStdString(), HasSubstr("did not answer within 10 seconds"));
  EXPECT_THAT(notice(startup)->text().toStdString(), ::testing::Not(HasSubstr("reset")));
  EXPECT_NE(startup.window()->centralWidget()->objectName(), QStringLiteral("keyStoreWait"));
  notice(startup)->accept();
  ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
  EXPECT_EQ(*finished, 1);
}

// A library an older version left with rows lacking values: while the open
// mends them, the window paints what it does and how far it has come.
TEST_F(StartupSequenceTest, RepairingOldRowsIsShownWithItsProgressWhileTheOpenRuns) {
  store_ = std::make_shared<InMemorySecureStore>(repairKeyEntries());
  StartupOptions made = options();
  writeLibraryWithOldRows(path(QStringLiteral("Documents/tellwick_powersync.db")), 1500, 0);
  // What the writer sees: each paint of the progress while the open runs.
  struct PaintLog : QObject {
    std::vector<QString> shown;
    bool textFits = true;  // the longest counts of a large library fit the bar
    QImage picture;
    bool grabbing = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("libraryRepairProgress") &&
          !grabbing) {
        auto* bar = static_cast<QProgressBar*>(watched);
        auto* text = bar->parentWidget()->findChild<QLabel*>();
        shown.push_back((text ? text->text() : QString()) + QStringLiteral(" | ") + bar->text());
        textFits = textFits && bar->fontMetrics().horizontalAdvance(QStringLiteral("20000 of 20000")) + 32 <
                                   bar->width();
        if (picture.isNull() && bar->text() == QStringLiteral("1000 of 1500")) {
          grabbing = true;
          picture = bar->window()->grab().toImage();
          grabbing = false;
        }
      }
      return false;
    }
  } paints;
  qApp->installEventFilter(&paints);
  StartupSequence startup(made);
  std::optional<int> finished;
  QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
  startup.start();
  ASSERT_TRUE(waitUntil([&] { return startup.rootView() != nullptr || notice(startup) != nullptr; }, 30000));
  qApp->removeEventFilter(&paints);
  ASSERT_TRUE(startup.rootView()) << "the library did not open";
  const QString label = QString::fromUtf8(kRepairingLibraryText);
  EXPECT_THAT(paints.shown, ::testing::Contains(label + QStringLiteral(" | 500 of 1500")));
  ASSERT_FALSE(paints.shown.empty());
  EXPECT_EQ(paints.shown.back(), label + QStringLiteral(" | 1500 of 1500"));
  EXPECT_TRUE(paints.textFits) << "the bar cuts its count";
  if (const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR"); !dir.isEmpty()) {
    ASSERT_FALSE(paints.picture.isNull());
    EXPECT_TRUE(paints.picture.save(QDir(dir).filePath(QStringLiteral("repair-progress-light.png"))));
  }
  EXPECT_NE(startup.window()->centralWidget()->objectName(), QStringLiteral("libraryRepair"));
  startup.close();
}

// A quit while the repair runs on its worker (the window's close button
// while the bar moves): the worker is stopped and waited for, the run ends
// with 0, every row is mended whole or left as it was, and the next start
// mends the rest and opens the library.
TEST_F(StartupSequenceTest, AQuitWhileOldRowsAreRepairedStopsTheWorkerAndTheNextStartFinishes) {
  constexpr int kRows = 4000;
  store_ = std::make_shared<InMemorySecureStore>(repairKeyEntries());
  const QString file = path(QStringLiteral("Documents/tellwick_powersync.db"));
  {
    StartupOptions made = options();
    writeLibraryWithOldRows(file, kRows, 2000);
    StartupSequence startup(made);
    // Once the bar has moved, the writer closes the window.
    struct QuitOnProgress : QObject {
      StartupSequence* startup = nullptr;
      bool quit = false;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (!quit && event->type() == QEvent::Paint &&
            watched->objectName() == QLatin1String("libraryRepairProgress") &&
            movedOn(static_cast<QProgressBar*>(watched)->text())) {
          quit = true;
          startup->window()->close();
        }
        return false;
      }
    } closer;
    closer.startup = &startup;
    qApp->installEventFilter(&closer);
    std::optional<int> finished;
    QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
    startup.start();
    const bool ended = waitUntil([&] { return finished.has_value(); }, 60000);
    qApp->removeEventFilter(&closer);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(closer.quit) << "the repair was never shown";
    EXPECT_EQ(*finished, 0);
    EXPECT_FALSE(startup.rootView());
    startup.close();
    sync::SyncService::resetForTesting();
    for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
  }
  const OldRowsLeft stopped = readOldRows(file);
  EXPECT_EQ(stopped.integrity, "ok");
  EXPECT_EQ(stopped.mended + stopped.untouched, kRows) << "a row was half mended";

  forgetProcess();
  StartupOptions again = options();
  StartupSequence startup(again);
  startup.start();
  ASSERT_TRUE(waitUntil([&] { return startup.rootView() != nullptr || notice(startup) != nullptr; }, 60000));
  ASSERT_TRUE(startup.rootView()) << "the library did not open";
  startup.close();
  const OldRowsLeft done = readOldRows(file);
  EXPECT_EQ(done.mended, kRows);
  EXPECT_EQ(done.integrity, "ok");
}

// ---- Two copies started at once ------------------------------------------

// In the child: a whole start over TELLWICK_DATA_ROOT that says on its
// output which steps began and when it was asked to show its window, until
// it is told to quit.
TEST(DISABLED_StartupChild, StartsAndSaysWhatItDid) {
  // The pair's shared folder, in place of this process's own throw-away root.
  qputenv("TELLWICK_DATA_ROOT", qgetenv("TELLWICK_STARTUP_CHILD_ROOT"));
  LogCapture log;
  StartupOptions made;
  auto store = std::make_shared<InMemorySecureStore>();
  made.secureStore = [store] { return store; };
  made.stepBegun = [](StartupStep step) {
    std::printf("step %s\n", std::string(name(step)).c_str());
    std::fflush(stdout);
  };
  StartupSequence startup(made);
  std::optional<int> finished;
  QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
  startup.start();
  bool told = false;
  waitUntil(
      [&] {
        if (!told && log.contains(QStringLiteral("Brought the window forward"))) {
          told = true;
          std::printf("shown again\n");
          std::fflush(stdout);
        }
        return finished.has_value();
      },
      120000);
  std::printf("exit %d\n", finished.value_or(-1));
  std::fflush(stdout);
  startup.close();
}

TEST(TwoCopiesAtOnce, OneAlwaysEndsWithItsWindowShown) {
  constexpr int kPairs = 10;
  for (int pair = 0; pair < kPairs; ++pair) {
    SCOPED_TRACE(pair);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TELLWICK_STARTUP_CHILD_ROOT"), root.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess copies[2];
    for (QProcess& copy : copies) {
      copy.setProcessEnvironment(environment);
      copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    const QStringList arguments{QStringLiteral("--gtest_also_run_disabled_tests"),
                                QStringLiteral("--gtest_filter=DISABLED_StartupChild.*")};
    copies[0].start(QCoreApplication::applicationFilePath(), arguments);
    copies[1].start(QCoreApplication::applicationFilePath(), arguments);
    ASSERT_TRUE(copies[0].waitForStarted(10000) && copies[1].waitForStarted(10000));

    // Read both until one has left and the other was asked to show its window.
    QByteArray said[2];
    int left = -1;
    QDeadlineTimer deadline(60000);
    auto settled = [&] {
      if (left < 0) return false;
      return said[1 - left].contains("shown again");
    };
    while (!settled() && !deadline.hasExpired()) {
      for (int i = 0; i < 2; ++i) {
        copies[i].waitForReadyRead(20);
        said[i] += copies[i].readAllStandardOutput();
        if (left < 0 && copies[i].state() == QProcess::NotRunning) left = i;
      }
      if (copies[0].state() == QProcess::NotRunning && copies[1].state() == QProcess::NotRunning) break;
    }
    ASSERT_GE(left, 0) << "both copies kept running";
    const int stayed = 1 - left;
    EXPECT_EQ(copies[left].exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copies[left].exitCode(), 0) << said[left].toStdString();
    EXPECT_FALSE(said[left].contains("step window")) << "the second copy opened a window too";
    ASSERT_EQ(copies[stayed].state(), QProcess::Running) << said[stayed].toStdString();
    EXPECT_TRUE(said[stayed].contains("step window")) << said[stayed].toStdString();
    EXPECT_TRUE(said[stayed].contains("shown again")) << said[stayed].toStdString();

    copies[stayed].terminate();  // SIGTERM: the way logout ends it
    ASSERT_TRUE(copies[stayed].waitForFinished(30000));
    said[stayed] += copies[stayed].readAllStandardOutput();
    EXPECT_EQ(copies[stayed].exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(said[stayed].contains("exit 0")) << said[stayed].toStdString();
  }
}

// ---- A signal while the library is repaired ------------------------------

// In the child: a start over TELLWICK_DATA_ROOT whose library needs its rows
// repaired; it says "repairing" once the bar has moved and ends when told.
TEST(DISABLED_RepairChild, StartsRepairsAndSaysWhenItEnds) {
  qputenv("TELLWICK_DATA_ROOT", qgetenv("TELLWICK_STARTUP_CHILD_ROOT"));
  StartupOptions made;
  auto store = std::make_shared<InMemorySecureStore>(repairKeyEntries());
  made.secureStore = [store] { return store; };
  struct SayRepairing : QObject {
    bool said = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (!said && event->type() == QEvent::Paint &&
          watched->objectName() == QLatin1String("libraryRepairProgress") &&
          movedOn(static_cast<QProgressBar*>(watched)->text())) {
        said = true;
        std::printf("repairing\n");
        std::fflush(stdout);
      }
      return false;
    }
  } sayer;
  qApp->installEventFilter(&sayer);
  StartupSequence startup(made);
  std::optional<int> finished;
  QObject::connect(&startup, &StartupSequence::finished, [&](int code) { finished = code; });
  startup.start();
  waitUntil([&] { return finished.has_value(); }, 120000);
  qApp->removeEventFilter(&sayer);
  startup.close();
  std::printf("exit %d\n", finished.value_or(-1));
  std::fflush(stdout);
}

// SIGTERM (a logout) while the repair runs on its worker: the process ends
// normally with 0, its worker stopped and waited for, and the file holds
// every row whole or as it was.
TEST(RepairAtStart, ASigtermWhileRowsAreRepairedEndsTheProcessCleanly) {
  constexpr int kRows = 6000;
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ASSERT_TRUE(QDir().mkpath(QDir(root.path()).filePath(QStringLiteral("Documents"))));
  const QString file = QDir(root.path()).filePath(QStringLiteral("Documents/tellwick_powersync.db"));
  writeLibraryWithOldRows(file, kRows, 2000);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TELLWICK_STARTUP_CHILD_ROOT"), root.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=DISABLED_RepairChild.*")});
  ASSERT_TRUE(child.waitForStarted(10000));
  QByteArray said;
  QDeadlineTimer deadline(120000);
  while (!said.contains("repairing") && child.state() == QProcess::Running && !deadline.hasExpired()) {
    child.waitForReadyRead(50);
    said += child.readAllStandardOutput();
  }
  ASSERT_TRUE(said.contains("repairing")) << said.toStdString();
  child.terminate();
  ASSERT_TRUE(child.waitForFinished(60000));
  said += child.readAllStandardOutput();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(said.contains("exit 0")) << said.toStdString();
  const OldRowsLeft left = readOldRows(file);
  EXPECT_EQ(left.integrity, "ok");
  EXPECT_EQ(left.mended + left.untouched, kRows) << "a row was half mended";
}

}  // namespace
}  // namespace tellwick::app

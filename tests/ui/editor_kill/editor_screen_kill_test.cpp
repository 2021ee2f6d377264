// The editor screen against a process killed without warning: a child shows
// the screen over an encrypted database file and types words into its editor
// with real key events, eight a second, logging each with its time; the
// parent stops it with SIGKILL at random moments. Every word logged 1.6 s
// before the kill must be in the stored content.

#include <gmock/gmock.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <random>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"
#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/all_tables.h"
#include "core/sync/sync_database.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/content_writer.h"
#include "features/editor/data/pending_saves.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/editor/editor_test_support.h"
#include "platform/json/json.h"
#include "platform/log/logger.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"
#include "support/kill_run.h"

namespace tellwick::editor {
namespace {

constexpr const char* kScreenKillDbVar = "TELLWICK_SCREEN_KILL_DB";
constexpr const char* kScreenKillLogVar = "TELLWICK_SCREEN_KILL_LOG";
// Set: after this many words the child opens an input-method composition and
// keeps it open, its preedit growing, until it is killed.
constexpr const char* kScreenKillComposeVar = "TELLWICK_SCREEN_KILL_COMPOSE";
const QString kScreenKillPreedit = QStringLiteral("imepre");
// The raw form: no slow key derivation at each open.
constexpr const char* kScreenKillKey = "x'704fbd03ce889256070578c7b2e65d5b0df1463bfb92f0a21fcc3ef76aa101ec'";
constexpr int kScreenKillWordMs = 125;  // eight words a second
constexpr int kScreenKillDueMs = 1600;

std::unique_ptr<sql::Database> screenKillOpen(const QString& path) {
  auto connection = sql::Database::open(path, std::string(kScreenKillKey));
  if (!connection.ok()) return nullptr;
  // The app's journal settings: what was committed must outlive the process.
  if (!sync::applyConnectionSettings(**connection).ok()) return nullptr;
  return std::move(connection).value();
}

// Runs in the child only (the test below starts it with the variables set).
TEST(EditorScreenKillChild, DISABLED_TypeUntilKilled) {
  Logger::root().setLevel(Level::WARNING);  // the editor's key lines would flood the parent's output
  const QString dbPath = qEnvironmentVariable(kScreenKillDbVar);
  const QByteArray logPath = qgetenv(kScreenKillLogVar);
  ASSERT_FALSE(dbPath.isEmpty());
  auto connection = screenKillOpen(dbPath);
  ASSERT_TRUE(connection);
  database::AppDatabase db(*connection);
  auto timers = makeQtEditorTimerSource();
  auto pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db), timers);

  // The screen as the app builds it: a fresh holder over the database, Qt's timers.
  EditorScreenServices services;
  // As in the app, the autosave writes over a connection of its own, off the UI thread.
  auto writer = std::make_shared<editing::ContentWriter>(
      [dbPath]() -> std::shared_ptr<sql::Database> { return screenKillOpen(dbPath); });
  services.createEditorBloc = [&] {
    auto blocServices =
        editing::testEditorBlocServices(db, std::make_shared<InMemoryPreferenceStore>(), timers, pending, true);
    blocServices.contentWriter = writer;
    return std::make_shared<editing::EditorBloc>(std::move(blocServices));
  };
  services.go = [](const QString&) {};
  services.timers = timers;
  EditorScreen screen("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
  screen.resize(1280, 800);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  ASSERT_TRUE(screen.editorBloc().loaded());
  BravaEditorWidget* view = screen.editorView();
  ASSERT_TRUE(view && view->editorView());
  QWidget* keys = view->editorView();

  // The caret at the end of the stored paragraph, as after a click there.
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(view->document().getNodeAt(0).get());
  ASSERT_TRUE(paragraph);
  view->editor().execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(
          DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size()))),
      SelectionChangeType::placeCaret, QStringLiteral("test")));
  view->requestFocus();

  int typed = 0;
  const int composeAfter = qEnvironmentVariableIntValue(kScreenKillComposeVar);
  TextDeltasDocumentEditor ime(view->editor(), view->document(), view->composer());
  QString preedit;
  QString lastWord;
  testing::typeWordsUntilKilled(logPath, kScreenKillWordMs, [&] {
    if (composeAfter > 0 && typed >= composeAfter) {
      // The composition: its preedit grows and is never committed.
      preedit = preedit.isEmpty() ? QStringLiteral(" ") + kScreenKillPreedit : preedit + QLatin1Char('x');
      InputMethodEventData e;
      e.preeditString = preedit;
      ime.applyInputMethodEvent(e);
      return lastWord;
    }
    const QString word = QStringLiteral("w%1").arg(++typed, 4, 10, QLatin1Char('0'));
    QTest::keyClick(keys, Qt::Key_Space);
    QTest::keyClicks(keys, word);
    // A new paragraph now and then, as a writer makes them.
    if (typed % 10 == 0) QTest::keyClick(keys, Qt::Key_Return);
    lastWord = word;
    return word;
  });
}

TEST(EditorScreenKillTest, EveryWordTypedBeforeTheLastIntervalSurvivesAKill) {
  std::mt19937 random(40);
  std::uniform_int_distribution<int> killAfterMs(1800, 4500);
  int checkedWords = 0;
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE(run);
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("kill.db"));
    const QString logPath = dir.filePath(QStringLiteral("typed.log"));
    {
      auto connection = screenKillOpen(dbPath);
      ASSERT_TRUE(connection);
      database::AppDatabase db(*connection);
      ASSERT_TRUE(db.documentsTable().createTable().ok());
      ASSERT_TRUE(db.documentSnapshotsTable().createTable().ok());
      database::DocumentsTableCompanion c;
      c.id = "d1";
      c.projectId = "p1";
      c.title = "Ch 1";
      // In the editor's own shape, so opening it reports no change.
      c.content = dumpJson(Json{
          {"version", 1},
          {"nodes", Json::array({Json{{"type", "paragraph"},
                                      {"id", "p0"},
                                      {"customBlockType", "paragraph"},
                                      {"text", Json{{"text", "The lantern"}, {"spans", Json::array()}}}}})}});
      ASSERT_TRUE(database::DocumentOperations(db).insertDocument(c).ok());
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kScreenKillDbVar, dbPath);
    env.insert(kScreenKillLogVar, logPath);
    QStringList due;
    ASSERT_NO_FATAL_FAILURE(testing::runChildUntilKilled(QStringLiteral("EditorScreenKillChild.DISABLED_TypeUntilKilled"),
                                                         env, logPath, killAfterMs(random), kScreenKillDueMs, &due));
    auto connection = screenKillOpen(dbPath);
    ASSERT_TRUE(connection);
    database::AppDatabase db(*connection);
    auto row = database::DocumentOperations(db).getDocumentById("d1");
    ASSERT_TRUE(row.ok() && row.value());
    if (due.isEmpty()) continue;
    EXPECT_EQ(row.value()->contentVersion, 1);
    const std::string& stored = row.value()->content;
    ASSERT_TRUE(editor::DocumentSerializer::isJsonFormat(stored)) << stored;
    const QStringList storedWords =
        editor::DocumentSerializer::extractPlainText(stored).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    QStringList lost;
    for (const QString& word : due) {
      if (!storedWords.contains(word)) lost << word;
    }
    EXPECT_TRUE(lost.isEmpty()) << "lost " << lost.join(u' ').toStdString() << " of " << due.size()
                                << " words typed at least 1.6 s before the kill";
    checkedWords += int(due.size());
  }
  EXPECT_GT(checkedWords, 0) << "no run typed long enough to check a word";
}

// One run killed while a composition is open: every word before it is
// stored, and none of its preedit ever was.
TEST(EditorScreenKillTest, AKillDuringACompositionLosesOnlyItsPreedit) {
  QTemporaryDir dir;
  const QString dbPath = dir.filePath(QStringLiteral("kill.db"));
  const QString logPath = dir.filePath(QStringLiteral("typed.log"));
  {
    auto connection = screenKillOpen(dbPath);
    ASSERT_TRUE(connection);
    database::AppDatabase db(*connection);
    ASSERT_TRUE(db.documentsTable().createTable().ok());
    ASSERT_TRUE(db.documentSnapshotsTable().createTable().ok());
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Ch 1";
    c.content = dumpJson(Json{
        {"version", 1},
        {"nodes", Json::array({Json{{"type", "paragraph"},
                                    {"id", "p0"},
                                    {"customBlockType", "paragraph"},
                                    {"text", Json{{"text", "The lantern"}, {"spans", Json::array()}}}}})}});
    ASSERT_TRUE(database::DocumentOperations(db).insertDocument(c).ok());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kScreenKillDbVar, dbPath);
  env.insert(kScreenKillLogVar, logPath);
  env.insert(kScreenKillComposeVar, QStringLiteral("12"));
  QStringList due;
  // Twelve words take 1.5 s; the composition stays open for the rest.
  ASSERT_NO_FATAL_FAILURE(testing::runChildUntilKilled(QStringLiteral("EditorScreenKillChild.DISABLED_TypeUntilKilled"),
                                                       env, logPath, 5000, kScreenKillDueMs, &due));
  auto connection = screenKillOpen(dbPath);
  ASSERT_TRUE(connection);
  database::AppDatabase db(*connection);
  auto row = database::DocumentOperations(db).getDocumentById("d1");
  ASSERT_TRUE(row.ok() && row.value());
  const std::string& stored = row.value()->content;
  EXPECT_EQ(stored.find(kScreenKillPreedit.toStdString()), std::string::npos);
  const QStringList storedWords =
      editor::DocumentSerializer::extractPlainText(stored).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  for (const QString& word : due) EXPECT_TRUE(storedWords.contains(word)) << word.toStdString();
  EXPECT_FALSE(due.isEmpty());
}

}  // namespace
}  // namespace tellwick::editor

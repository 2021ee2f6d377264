/*
 * Checks what happens to unsaved text when the writer quits. The first two tests work without a
 * window: a PendingSaves with a scripted writer is handed to the quit decision, and the wording
 * for a failed write is compared. The fixture then joins a real window, an editor screen and a
 * test database, with one PendingSaves shared by the app and the editor. Text that the full
 * database refuses waits in that queue, closing the window asks about it, and advancing the fake
 * timers lets the retries run.
 */
#include "app/quit_guard.h"

#include <QMainWindow>
#include <QTest>

#include "app/tellwick_app.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/table_test_support.h"
#include "core/theme/system_appearance.h"
#include "features/editor/data/pending_saves.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

TEST(QuitGuardTest, AsksOnlyWhileTextIsWaitingAndTriesAgainUntilItIsStored) {
  struct Case {
    const char* name;
    int failingWrites;  // writes that fail before one succeeds
    std::vector<QuitAnswer> answers;
    int questions;
    bool storedAtTheEnd;
    // Rows that leave this out expect the window to close, so only the two wait rows spell out
    // false.
    bool mayClose = true;
  };
  // With failingWrites at 2, the setup leaves the count at 1. The first Try Again makes it 2 and
  // fails, so a second question comes; the next makes it 3 and succeeds. Quitting anyway closes
  // with the text still waiting, which is why closing and storing are checked apart.
  const std::vector<Case> cases = {
      {"nothing waiting: no question", 0, {}, 0, true},
      {"try again stores it and quits", 1, {QuitAnswer::tryAgain, QuitAnswer::tryAgain}, 1, true},
      {"asked again while the retry fails", 2, {QuitAnswer::tryAgain, QuitAnswer::tryAgain}, 2, true},
      {"quit anyway leaves it", 5, {QuitAnswer::quitAnyway}, 1, false},
      {"wait keeps the window", 5, {QuitAnswer::wait}, 1, false, false},
      {"wait after a failed retry", 5, {QuitAnswer::tryAgain, QuitAnswer::wait}, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int writes = 0;
    auto timers = std::make_shared<editing::FakeEditorTimers>();
    editing::PendingSaves pending([&](const editing::PendingSave&) { return ++writes > c.failingWrites; }, timers);
    // With no failing writes nothing is added, so the guard meets an empty queue and must answer
    // without asking.
    if (c.failingWrites > 0) {
      pending.add({.documentId = "d1", .content = "text", .wordCount = 1, .characterCount = 4});
      // The first write failed already: that is why the text is waiting.
      ++writes;
    }
    int questions = 0;
    const bool mayClose = writeBeforeQuit(&pending, [&](const QString&) {
      EXPECT_LT(questions, int(c.answers.size()));
      // EXPECT_LT does not stop the test, so a question too many gets the last answer again. For
      // an empty list the subtraction wraps around and at() throws instead of reading past the
      // end.
      return c.answers.at(std::min<std::size_t>(questions++, c.answers.size() - 1));
    });
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(mayClose, c.mayClose);
    EXPECT_EQ(!pending.hasPending(), c.storedAtTheEnd);
  }
  EXPECT_STREQ(kQuitPendingQuestion, "Some changes could not be saved yet.");
}

// The question says why the text waits when the writer can do something about it.
TEST(QuitGuardTest, TheQuestionSaysWhyTheTextWaits) {
  struct Case {
    editing::WriteFailure failure;
    const char* why;
  };
  const Case cases[] = {
      {editing::WriteFailure::diskFull, "The disk is full. Free some space on it, then choose Try Again."},
      {editing::WriteFailure::readOnly,
       "The library folder can no longer be written (it may have become read-only). Let it be written again, then "
       "choose Try Again."},
      {editing::WriteFailure::other, ""},
  };
  for (const Case& c : cases) {
    auto timers = std::make_shared<editing::FakeEditorTimers>();
    editing::PendingSaves pending([](const editing::PendingSave&) { return false; }, timers);
    pending.add({.documentId = "d1", .content = "text", .failure = editing::WriteFailure::other});
    // The first document waits for an unspecified failure, so the specific one added after it has
    // to win when failure() sums up the queue.
    pending.add({.documentId = "d2", .content = "text", .failure = c.failure});
    EXPECT_EQ(quitPendingReason(pending.failure()), QString::fromLatin1(c.why));
  }
}

// The window of the app with a chapter open in the editor, over a library whose
// disk fills while the writer types.
class QuitOnAFullDiskTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    getIt.reset();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Ch 1";
    c.content = editing::storedParagraphDocument("one two three");
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    timers_ = std::make_shared<editing::FakeEditorTimers>();
    prefs_ = std::make_shared<InMemoryPreferenceStore>();
    pending_ = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers_);
    // Registered before the root is built: the options carry no queue, and the editor bloc below
    // gets this same object, so what the editor cannot store is what quitting asks about.
    getIt.registerSingleton<editing::PendingSaves>(pending_);

    app::TellwickAppOptions options;
    options.preferences = prefs_;
    options.systemAppearance = &appearance_;
    options.pages = QHash<QString, router::PageBuilder>{};
    options.encryptionResult = [] { return std::optional<sync::LocalDatabaseOpenResult>(); };
    // Stands in for the dialog. answer_ is read at each call, so a test can change it after the
    // window is built.
    options.askQuit = [this](const QString& details) {
      asked_ << details;
      return answer_;
    };
    window_ = std::make_unique<QMainWindow>();
    window_->resize(900, 600);
    root_ = std::make_unique<app::TellwickApp>(window_.get(), std::move(options));
    window_->show();

    editor::EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs_, timers_, pending_));
    };
    services.go = [](const QString&) {};
    // The same fake timers drive the screen, the bloc and the pending saves, so one advance()
    // moves them together.
    services.timers = timers_;
    screen_ = std::make_unique<editor::EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
    screen_->resize(900, 600);
    screen_->show();
    settle();
  }
  void TearDown() override {
    // The root was built on a raw pointer to the window, so it goes before the window; the
    // database is torn down last.
    screen_.reset();
    root_.reset();
    window_.reset();
    getIt.reset();
    DatabaseTest::TearDown();
  }
  static void settle() {
    // Handling one event can queue another, so several passes are made. Retries on the fake timers
    // still need advance().
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  void type(const QString& text) {
    editor::BravaEditorWidget* view = screen_->editorView();
    ASSERT_TRUE(view);
    const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(view->document().getNodeAt(0).get());
    ASSERT_TRUE(paragraph);
    // Inserts at the end of the first paragraph: "one two three" has 13 characters, so the first
    // text goes in at offset 13. The ASSERTs above leave only this helper, not the test that
    // called it.
    view->editor().execute(std::make_shared<editor::InsertTextRequest>(
        editor::DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size())), text));
    view->flushContent();
    settle();
  }
  void fillTheDisk() {
    // Capping the database at its present page count makes SQLite report a full disk as soon as a
    // write needs a new page. Pages already free inside the file can still be used, so a small
    // edit might fit.
    auto pages = connection().selectOne("PRAGMA page_count");
    ASSERT_TRUE(pages.ok() && pages.value());
    ASSERT_TRUE(connection().execute("PRAGMA max_page_count = " + std::to_string(pages.value()->at(0).asInt())).ok());
  }
  // Lifts the cap far above the size of this database, so that it can grow again.
  void freeTheDisk() { ASSERT_TRUE(connection().execute("PRAGMA max_page_count = 1073741823").ok()); }
  std::string stored() { return editing::storedDocumentContent(db(), "d1"); }

  // No bus is connected under this name, so the desktop's own theme setting stays out of the test.
  // Declared first, it outlives the root that holds its address.
  SystemAppearance appearance_{QDBusConnection(QStringLiteral("no-bus"))};
  std::shared_ptr<editing::FakeEditorTimers> timers_;
  std::shared_ptr<InMemoryPreferenceStore> prefs_;
  std::shared_ptr<editing::PendingSaves> pending_;
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<app::TellwickApp> root_;
  std::unique_ptr<editor::EditorScreen> screen_;
  QStringList asked_;
  QuitAnswer answer_ = QuitAnswer::wait;
};

// Closing while the chapter's saves fail asks first and names the chapter;
// the writer waits, types on, the disk frees, and every word is stored.
TEST_F(QuitOnAFullDiskTest, TheQuitAsksByNameAndWaitingLosesNothing) {
  struct Way {
    const char* name;
    std::function<void(QMainWindow&)> close;
  };
  const Way ways[] = {
      {"the close box", [](QMainWindow& w) { w.close(); }},
      {"Ctrl+Q", [](QMainWindow& w) { QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier); }},
  };
  int round = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // The round number makes each text unique, so the second round cannot pass on words the first
    // one stored. It goes up only after both strings are built.
    const QString first = QStringLiteral(" first%1 ").arg(round) + QString(16 * 1024, QLatin1Char('x'));
    const QString second = QStringLiteral(" second%1").arg(round++);
    // The round before ended with the window closed.
    window_->show();
    settle();
    asked_.clear();
    // Long enough that the full database has no page for it.
    fillTheDisk();
    type(first);

    answer_ = QuitAnswer::wait;
    way.close(*window_);
    settle();
    // Fatal, because the lines below index the first entry.
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_[0].contains(QStringLiteral("\u201CCh 1\u201D"))) << asked_[0].toStdString();
    EXPECT_TRUE(asked_[0].contains(QStringLiteral("The disk is full."))) << asked_[0].toStdString();
    EXPECT_TRUE(window_->isVisible()) << "waiting keeps the window";
    EXPECT_TRUE(pending_->hasPending());

    // Typed while waiting; the older copy the quit kept must not be written over it.
    type(second);
    freeTheDisk();
    QTest::keyClick(screen_->editorView(), Qt::Key_S, Qt::ControlModifier);
    settle();
    // The editor's retry gets its turn first, then the queue's. The second advance gives an older
    // copy still waiting there its chance to be written, and the check below would show it.
    timers_->advance(editing::kEditorLongestRetryMs);
    settle();
    timers_->advance(editing::PendingSaves::kLongestRetryMs);
    settle();
    // Both texts were appended at the paragraph's end, so they must be stored side by side, first
    // then second.
    EXPECT_NE(stored().find((first + second).toStdString()), std::string::npos);
    EXPECT_FALSE(pending_->hasPending());

    // Now nothing waits: the window closes without a question.
    asked_.clear();
    // The answer is still wait, so a question here would also leave the window open.
    way.close(*window_);
    settle();
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_FALSE(window_->isVisible());
  }
}

}  // namespace
}  // namespace tellwick

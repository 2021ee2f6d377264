// Feedback: the sheet, what waits in the encrypted database while it cannot
// be sent, and the sending, against the loopback test backend.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>
#include <QUrlQuery>

#include "core/backend/supabase_service.h"
#include "core/database/table_test_support.h"
#include "core/errors/error_sanitizer.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "features/feedback/bloc/feedback_cubit.h"
#include "features/feedback/data/feedback_repository.h"
#include "features/feedback/data/feedback_store.h"
#include "features/feedback/presentation/feedback_sheet.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::feedback {
namespace {

using tellwick::testing::waitUntil;

// Every message bar shown while it lives, by its text.
class SnackBars : public QObject {
 public:
  // A filter on the application sees the events of its widgets whatever their parent, so a bar is
  // noticed wherever it is shown. It must be installed before the action under test, since earlier
  // bars are missed.
  SnackBars() { qApp->installEventFilter(this); }
  ~SnackBars() override { qApp->removeEventFilter(this); }
  // The texts outlive the bars, so this stays true after a bar has been hidden or deleted.
  bool saw(const QString& text) const { return shown_.contains(text); }
  AppSnackBar* last() const { return last_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* bar = qobject_cast<AppSnackBar*>(watched)) {
        // The text is taken at the moment of showing; a later change to the same bar is not
        // recorded.
        shown_ << bar->text();
        last_ = bar;
      }
    }
    // Returning false lets the event go on to its widget, so watching does not change how the bars
    // behave.
    return false;
  }

 private:
  QStringList shown_;
  QPointer<AppSnackBar> last_;
};

// A backend whose inserts answer as the test says.
struct ScriptedBackend {
  // Read at each call, so a test can sign the writer in or out after the repository has been
  // built.
  bool signedIn = true;
  std::vector<Result<void, std::string>> answers;  // taken in order; then success
  std::vector<Json> rows;

  // The callbacks hold this object's address, so it must stay where it is for as long as a
  // repository may call them.
  FeedbackBackend backend() {
    FeedbackBackend b;
    b.isAvailable = [] { return true; };
    b.currentUserId = [this]() -> std::optional<std::string> {
      return signedIn ? std::optional<std::string>("writer-1") : std::nullopt;
    };
    b.insert = [this](const Json& row) {
      // The row is recorded before the answer is chosen, so rows counts refused inserts as well as
      // accepted ones.
      rows.push_back(row);
      // A default Result is a success, which is what an insert gets once the script has run out.
      // With the answers success and HTTP 500, the first insert passes, the second fails and the
      // third passes.
      Result<void, std::string> answer;
      if (!answers.empty()) {
        answer = answers.front();
        answers.erase(answers.begin());
      }
      // The future is already finished when it is returned, so a scripted insert never waits on a
      // network.
      return QtFuture::makeReadyFuture(answer);
    };
    return b;
  }
};

// Every repository a test builds works on the one store over the encrypted database. A second
// repository therefore sees what the first one kept, which is how the tests act out a restart.
class FeedbackTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    store = std::make_shared<DatabaseFeedbackStore>(connection());
    // The size matters: a stored entry reports it as its screenSize, and a test expects 900x700.
    window.resize(900, 700);
    window.show();
  }
  void TearDown() override {
    // The handler is shared by the whole process, and one test installs a lambda that refers to
    // its own locals. Left in place, it would be called after they are gone.
    setDefaultReportErrorHandler({});
    // Sheets close with their layers while the database connection is still there.
    for (ModalLayer* layer : window.findChildren<ModalLayer*>()) delete layer;
    // The backend client is shared state too. Resetting it keeps one test's session and settings
    // out of the next.
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
    DatabaseTest::TearDown();
  }

  // Tests that loop over cases share one database, so each case begins by emptying both the
  // waiting list and the copy set aside. If the first write fails, the second is not tried.
  bool clearStore() {
    return store->write(kFeedbackEntriesKey, "").ok() && store->write(kFeedbackEntriesUnreadableKey, "").ok();
  }

  std::shared_ptr<FeedbackRepository> repositoryOver(FeedbackBackend backend) {
    return std::make_shared<FeedbackRepository>(store, std::move(backend));
  }
  // insert is left unset, so this backend suits only paths that keep a note on the device and do
  // not try to send it.
  static FeedbackBackend offline() {
    FeedbackBackend b;
    b.isAvailable = [] { return false; };
    b.currentUserId = [] { return std::optional<std::string>(); };
    return b;
  }

  FeedbackSheet* openSheet(std::shared_ptr<FeedbackRepository> repository, const QString& prefill = {},
                           std::optional<FeedbackCategory> category = std::nullopt,
                           std::function<bool(const QUrl&)> openUrl = {},
                           QString email = QStringLiteral("team@example.test"),
                           QUrl invite = QUrl(QStringLiteral("https://chat.example.test/invite"))) {
    FeedbackSheetOptions options;
    options.repository = std::move(repository);
    options.theme = AppTheme::lightTheme();
    options.prefillMessage = prefill;
    options.prefillCategory = category;
    // The route carries a project id and a query, so a stored entry shows whether both were taken
    // out.
    options.currentRoute = QStringLiteral("/app/project/0F8FAD5B-D9CB-469F-A165-70867728950E/goals?x=1");
    options.feedbackEmail = std::move(email);
    options.discordInvite = std::move(invite);
    options.openUrl = std::move(openUrl);
    showFeedbackSheet(&window, std::move(options));
    // Pending events are handled first, so the sheet is shown and laid out before a test clicks in
    // it.
    QApplication::processEvents();
    // This finds one sheet under the window, so an earlier sheet must be gone before another is
    // opened. It is null if none was shown, which callers check.
    return window.findChild<FeedbackSheet*>();
  }

  // Replaces the whole text at once and sends no key events; the limit test uses keyClicks() where
  // typing itself matters.
  void type(FeedbackSheet* sheet, const QString& text) { sheet->messageField()->setPlainText(text); }
  void submit(FeedbackSheet* sheet) { QTest::mouseClick(sheet->submitButton(), Qt::LeftButton); }

  // An absent key gives nullopt, while a key written with empty text gives an empty string. A
  // failed read also gives nullopt but is recorded as a test failure; ASSERT cannot be used here
  // because the method returns a value.
  std::optional<std::string> stored(const char* key) {
    auto value = store->read(key);
    EXPECT_TRUE(value.ok());
    return value.ok() ? value.value() : std::nullopt;
  }

  // Signs `user` in through the backend client, as a restored session would be.
  void signIn(testing::TestTenant* tenant, const testing::TestUser& user) {
    // The secure store lives in memory, so the session stays within this process.
    SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, nullptr});
    SupabaseService::resetForTesting();
    // The settings text comes from the tenant, so the client talks to the loopback server and not
    // to a configured backend.
    SupabaseService::loadEnvFromText(tenant->envText());
    auto ready = SupabaseService::initialize();
    // Waits that go through the test server get a longer limit than those on a scripted backend. A
    // failed ASSERT here ends only signIn(), and the calling test goes on.
    ASSERT_TRUE(waitUntil([&] { return ready.isFinished(); }, 15000));
    ASSERT_TRUE(ready.result().ok());
    auto client = SupabaseService::requireClient();
    ASSERT_TRUE(client.ok());
    auto session = client.value()->auth().signInWithPassword(user.email, user.password);
    ASSERT_TRUE(waitUntil([&] { return session.isFinished(); }, 15000));
    ASSERT_TRUE(SupabaseService::currentUser().has_value());
  }

  std::shared_ptr<DatabaseFeedbackStore> store;
  QWidget window;
};

// The query and the fragment are dropped. Below /shared each segment is replaced whatever it looks
// like, so abc-token/extra becomes <id>/<id>. Elsewhere only a segment shaped like an id goes,
// meaning a UUID or 32 hex digits in either case, while words such as goals and editor stay.
TEST(FeedbackRouteTest, IdsAndShareTokensNeverLeaveInTheRoute) {
  const std::pair<const char*, const char*> cases[] = {
      {"/app/project/0F8FAD5B-D9CB-469F-A165-70867728950E/goals", "/app/project/<id>/goals"},
      {"/app/project/0f8fad5b-d9cb-469f-a165-70867728950e/editor/7c9e6679-7425-40de-944b-e07fc1f90ae7",
       "/app/project/<id>/editor/<id>"},
      {"/shared/9F86D081884C7D659A2FEAA0C55AD015?code=x#y", "/shared/<id>"},
      {"/shared/abc-token/extra", "/shared/<id>/<id>"},
      {"/app/project/0123456789abcdefABCDEF0123456789/goals#part", "/app/project/<id>/goals"},
      {"/app/settings", "/app/settings"},
  };
  for (const auto& [route, scrubbed] : cases) EXPECT_EQ(scrubRoute(QString::fromLatin1(route)), QString::fromLatin1(scrubbed)) << route;
}

TEST_F(FeedbackTest, SignedOutItWaitsOnThisDeviceAndGoesAtTheNextSignedInStart) {
  testing::TestTenant* tenant = testing::TestServer::tenant();
  ASSERT_NE(tenant, nullptr);
  tenant->reset();
  // The bar watcher and the log capture start before the sheet opens, so nothing shown or logged
  // along the way is missed.
  SnackBars bars;
  LogCapture log;
  FeedbackSheet* sheet = openSheet(repositoryOver(offline()));
  ASSERT_NE(sheet, nullptr);
  // The spaces at both ends are there to be trimmed; the stored message is compared without them.
  type(sheet, QStringLiteral("  The goals page forgets my target  "));
  submit(sheet);
  ASSERT_TRUE(waitUntil([&] { return bars.saw(QString::fromLatin1(kFeedbackSavedLocally)); }));
  EXPECT_FALSE(bars.saw(QString::fromLatin1(kFeedbackThanks)));
  // A fresh repository does the reading, so the entry must come from the store and not from the
  // memory of the one that saved it.
  const std::vector<FeedbackEntry> waiting = repositoryOver(offline())->getLocalEntries();
  ASSERT_EQ(waiting.size(), 1u);
  // With nobody signed in, the entry is kept under a fixed local name. The sender's real id is put
  // in only when the entry is sent.
  EXPECT_EQ(waiting[0].userId, "local_user");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(QString::fromStdString(waiting[0].id)).hasMatch());
  EXPECT_EQ(waiting[0].message, "The goals page forgets my target");
  // The sheet was opened without a category and none was chosen, so this is its default.
  EXPECT_EQ(waiting[0].category, FeedbackCategory::general);
  EXPECT_EQ(waiting[0].deviceInfo.at("platform"), QSysInfo::productType().toStdString());
  EXPECT_EQ(waiting[0].deviceInfo.at("currentRoute"), "/app/project/<id>/goals");
  EXPECT_EQ(waiting[0].deviceInfo.at("screenSize"), "900x700");
  // In the encrypted database, and no text of it in the log.
  EXPECT_NE(rawRow("SELECT value FROM local_feedback WHERE key = 'feedback_entries'")["value"].asText().find("forgets"),
            std::string::npos);
  // The message is private text: it may sit in the encrypted database but must not turn up in the
  // log.
  EXPECT_FALSE(log.contains(QStringLiteral("forgets")));

  // The next start, signed in: the entry reaches the backend and leaves the list.
  const testing::TestUser user = tenant->addUser(QStringLiteral("later@example.test"));
  signIn(tenant, user);
  // A new repository over the same store stands for the next start of the app, this time with the
  // real backend client.
  auto restarted = repositoryOver(FeedbackBackend::standard());
  QFuture<int> sent = restarted->sendStoredEntries();
  ASSERT_TRUE(waitUntil([&] { return sent.isFinished(); }, 15000));
  // The result is the number of entries sent, not the number that were waiting.
  EXPECT_EQ(sent.result(), 1);
  const QJsonArray rows = tenant->sql(QStringLiteral(
      "SELECT user_id, message, category, app_version, device_info->>'platform' AS platform FROM feedback"));
  ASSERT_EQ(rows.size(), 1);
  // The entry was stored under local_user, yet the row carries the id of the user who is signed in
  // now.
  EXPECT_EQ(rows[0].toObject().value("user_id").toString(), user.id);
  EXPECT_EQ(rows[0].toObject().value("message").toString(), QStringLiteral("The goals page forgets my target"));
  EXPECT_EQ(rows[0].toObject().value("category").toString(), QStringLiteral("general"));
  EXPECT_EQ(rows[0].toObject().value("app_version").toString(), QStringLiteral("1.0.0"));
  EXPECT_EQ(rows[0].toObject().value("platform").toString(), QSysInfo::productType());
  // A sent entry has to leave the list, or the next start would send it again.
  EXPECT_TRUE(restarted->getLocalEntries().empty());
}

TEST_F(FeedbackTest, SignedInASubmitInsertsOneRowAndAnotherUsersIdIsRefused) {
  testing::TestTenant* tenant = testing::TestServer::tenant();
  ASSERT_NE(tenant, nullptr);
  tenant->reset();
  const testing::TestUser user = tenant->addUser(QStringLiteral("writer@example.test"));
  const testing::TestUser other = tenant->addUser(QStringLiteral("other@example.test"));
  signIn(tenant, user);
  SnackBars bars;
  FeedbackSheet* sheet = openSheet(repositoryOver(FeedbackBackend::standard()), {}, FeedbackCategory::praise);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->selectedCategory(), FeedbackCategory::praise);
  type(sheet, QStringLiteral("Lovely binder"));
  submit(sheet);
  ASSERT_TRUE(waitUntil([&] { return bars.saw(QString::fromLatin1(kFeedbackThanks)); }, 15000));
  const QJsonArray rows = tenant->sql(QStringLiteral("SELECT user_id, category FROM feedback"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].toObject().value("user_id").toString(), user.id);
  EXPECT_EQ(rows[0].toObject().value("category").toString(), QStringLiteral("praise"));
  // No value at all, not even an empty list: a note that is delivered at once never passes through
  // the store.
  EXPECT_FALSE(stored(kFeedbackEntriesKey).has_value());

  // Filing under someone else's id, straight at the backend.
  Json forged = Json{{"user_id", other.id.toStdString()}, {"message", "Not mine"}, {"category", "general"},
                     {"device_info", Json::object()}, {"app_version", "1.0.0"}};
  // This goes round the repository, which would fill in the signed-in user's id by itself. The
  // refusal therefore comes from the backend's own rule.
  auto refused = SupabaseService::requireClient().value()->rest().insert(QStringLiteral("feedback"), forged);
  ASSERT_TRUE(waitUntil([&] { return refused.isFinished(); }, 15000));
  ASSERT_FALSE(refused.result().ok());
  EXPECT_EQ(refused.result().error().status, 403);
  // 42501 is PostgreSQL's code for insufficient privilege, which is also what a row-level security
  // policy reports when it turns a row down.
  EXPECT_EQ(refused.result().error().code.value_or(QString()), QStringLiteral("42501"));
  // Counted by the tenant itself: the one row is the first note, so the forged one left nothing
  // behind.
  EXPECT_EQ(tenant->sql(QStringLiteral("SELECT 1 FROM feedback")).size(), 1);
}

TEST_F(FeedbackTest, ARefusedOrUnansweredInsertIsKeptAndSaidSo) {
  for (const char* failure : {"HTTP 403 42501", "HTTP 500", "no answer"}) {
    SCOPED_TRACE(failure);
    // The cases share one database, and an entry left from the case before would spoil the count
    // of one below.
    ASSERT_TRUE(clearStore());
    ScriptedBackend scripted;
    scripted.answers.push_back(fail(std::string(failure)));
    auto repository = repositoryOver(scripted.backend());
    QFuture<Result<FeedbackSubmission, std::string>> outcome =
        repository->submitFeedback(FeedbackCategory::bugReport, {}, "Crash on export");
    ASSERT_TRUE(waitUntil([&] { return outcome.isFinished(); }));
    // The outcome is a success even though the insert failed, because the note was kept. Whether
    // it was delivered is told by sent alone.
    ASSERT_TRUE(outcome.result().ok());
    EXPECT_FALSE(outcome.result().value().sent);
    // One insert only: a refused note is not tried again at once but waits in the store.
    ASSERT_EQ(scripted.rows.size(), 1u);
    EXPECT_EQ(scripted.rows[0].at("user_id"), "writer-1");
    const auto waiting = repository->getLocalEntries();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].category, FeedbackCategory::bugReport);
  }
}

TEST_F(FeedbackTest, WhileANoteIsOnItsWayTheButtonSaysSoAndTakesNoSecondPress) {
  SnackBars bars;
  // The test holds the promise, so it decides when the insert is answered and can look at the
  // sheet while the note is still on its way.
  auto pending = std::make_shared<QPromise<Result<void, std::string>>>();
  int inserts = 0;
  FeedbackBackend backend;
  backend.isAvailable = [] { return true; };
  backend.currentUserId = [] { return std::optional<std::string>("writer-1"); };
  backend.insert = [&](const Json&) {
    ++inserts;
    pending->start();
    return pending->future();
  };
  FeedbackSheet* sheet = openSheet(repositoryOver(backend));
  ASSERT_NE(sheet, nullptr);
  type(sheet, QStringLiteral("Slow network"));
  submit(sheet);
  EXPECT_EQ(sheet->submitButton()->text(), QStringLiteral("Sending..."));
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  // The disabled button would swallow a second click, so this calls the cubit directly. The count
  // of one shows that the cubit turns the second submit away by itself.
  sheet->cubit().submit(FeedbackCategory::general, {}, "Slow network");
  EXPECT_EQ(inserts, 1);
  // The result must be added before finish(), since a finished promise takes no more results.
  pending->addResult(Result<void, std::string>());
  pending->finish();
  EXPECT_TRUE(waitUntil([&] { return bars.saw(QString::fromLatin1(kFeedbackThanks)); }));
}

TEST_F(FeedbackTest, StoredEntriesGoOldestFirstAndAFailureStopsUntilTheNextStart) {
  ScriptedBackend scripted;
  // Signed out, the three notes are only stored, so none of them reaches rows yet.
  scripted.signedIn = false;
  auto repository = repositoryOver(scripted.backend());
  for (const char* text : {"first", "second", "third"}) {
    auto kept = repository->submitFeedback(FeedbackCategory::general, {}, text);
    // Waiting for each note in turn fixes the order in which they are stored.
    ASSERT_TRUE(waitUntil([&] { return kept.isFinished(); }));
  }
  scripted.signedIn = true;
  // The first note is accepted and the second refused. Sending stops there, so the third is not
  // tried: the count sent is 1, rows holds 2, and second and third stay in the list.
  scripted.answers = {Result<void, std::string>(), fail(std::string("HTTP 500"))};
  QFuture<int> sent = repository->sendStoredEntries();
  ASSERT_TRUE(waitUntil([&] { return sent.isFinished(); }));
  EXPECT_EQ(sent.result(), 1);
  ASSERT_EQ(scripted.rows.size(), 2u);
  EXPECT_EQ(scripted.rows[0].at("message"), "first");
  // A row goes under the signed-in writer, whoever wrote it.
  EXPECT_EQ(scripted.rows[0].at("user_id"), "writer-1");
  // The entry's local id is not part of the row that is sent.
  EXPECT_EQ(scripted.rows[0].find("id"), scripted.rows[0].end());
  std::vector<std::string> left;
  for (const auto& e : repository->getLocalEntries()) left.push_back(e.message);
  EXPECT_EQ(left, (std::vector<std::string>{"second", "third"}));
  // The scripted answers are used up, so both remaining inserts succeed and the count is 2.
  sent = repository->sendStoredEntries();
  ASSERT_TRUE(waitUntil([&] { return sent.isFinished(); }));
  EXPECT_EQ(sent.result(), 2);
  EXPECT_TRUE(repository->getLocalEntries().empty());
}

TEST_F(FeedbackTest, AnUnreadableStoredListIsSetAsideNotReplaced) {
  // Four ways to be unreadable: text that is not JSON, a list of things that are not entries, an
  // object in place of a list, and an entry with fields left out.
  for (const char* unreadable : {"{not json", "[1, 2]", "{\"id\": \"x\"}", "[{\"id\": \"a\", \"userId\": \"u\"}]"}) {
    SCOPED_TRACE(unreadable);
    ASSERT_TRUE(clearStore());
    ASSERT_TRUE(store->write(kFeedbackEntriesKey, unreadable).ok());
    auto repository = repositoryOver(offline());
    // Reading gives an empty list and no error, so damaged text does not stop the writer from
    // sending feedback.
    EXPECT_TRUE(repository->getLocalEntries().empty());
    auto kept = repository->submitFeedback(FeedbackCategory::general, {}, "Still here");
    ASSERT_TRUE(waitUntil([&] { return kept.isFinished(); }));
    ASSERT_TRUE(kept.result().ok());
    // The old text is kept under the second key exactly as it was, while the new note starts a
    // fresh list under the first.
    EXPECT_EQ(stored(kFeedbackEntriesUnreadableKey).value_or(""), unreadable);
    ASSERT_EQ(repository->getLocalEntries().size(), 1u);
    EXPECT_EQ(repository->getLocalEntries()[0].message, "Still here");
  }
}

TEST_F(FeedbackTest, TheFieldRefusesSpacesAndHoldsAtMostTheLimit) {
  SnackBars bars;
  ScriptedBackend scripted;
  // The prefilled text is far over the limit and gets cut, so a long error report cannot bring in
  // more than typing could.
  FeedbackSheet* sheet = openSheet(repositoryOver(scripted.backend()), QString(100000, u'w'));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->messageField()->toPlainText().size(), kFeedbackMessageLimit);
  // With the cursor at the end and the field full, the typed letters would have to be added after
  // the limit, and none may be.
  sheet->messageField()->moveCursor(QTextCursor::End);
  QTest::keyClicks(sheet->messageField(), QStringLiteral("more"));
  EXPECT_EQ(sheet->messageField()->toPlainText().size(), kFeedbackMessageLimit);
  type(sheet, QStringLiteral("   \n\t  "));
  submit(sheet);
  EXPECT_TRUE(waitUntil([&] { return bars.saw(QString::fromLatin1(kEmptyMessageError)); }));
  EXPECT_TRUE(scripted.rows.empty());
  // An absent key and an empty value both pass, since either means that nothing was kept.
  EXPECT_EQ(stored(kFeedbackEntriesKey).value_or(""), "");
  // It is still the same sheet: a refused message does not close it, and the writer can go on.
  EXPECT_EQ(window.findChild<FeedbackSheet*>(), sheet);
}

// Built without configured addresses (the placeholders), the sheet sends nobody anywhere.
TEST_F(FeedbackTest, PlaceholderAddressesShowNoOutsideButtons) {
  struct Case {
    const char* name;
    QString email;
    QUrl invite;
    // Whether the mail button and the chat button are expected. They are separate because one
    // address may be configured without the other.
    bool mail, chat;
  };
  const Case cases[] = {
      {"both placeholders", QStringLiteral("feedback@tellwick.invalid"), QUrl(QStringLiteral("https://discord.tellwick.invalid")),
       false, false},
      {"none given", QString(), QUrl(), false, false},
      {"only the address", QStringLiteral("team@example.test"), QUrl(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackSheet* sheet = openSheet(repositoryOver(offline()), {}, std::nullopt, {}, c.email, c.invite);
    ASSERT_NE(sheet, nullptr);
    // Captions are gathered from buttons and labels alike, so the check does not depend on which
    // kind of widget shows a word.
    QStringList texts;
    for (auto* button : sheet->findChildren<QPushButton*>()) texts << button->text();
    for (auto* label : sheet->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(sheet->emailButton() != nullptr, c.mail);
    EXPECT_EQ(sheet->discordButton() != nullptr, c.chat);
    EXPECT_EQ(texts.contains(QStringLiteral("Email us")), c.mail);
    EXPECT_EQ(texts.contains(QStringLiteral("Discord")), c.chat);
    // The divider belongs with the outside buttons: one of them is enough to show it, and with
    // neither it must not stand alone.
    EXPECT_EQ(texts.contains(QStringLiteral("or")), c.mail || c.chat);
    // The sheet goes with the layer that holds it, before the next case opens its own.
    QWidget* layer = sheet;
    while (layer->parentWidget() && layer->parentWidget() != &window) layer = layer->parentWidget();
    // layer is now the outermost widget below the window, so deleting it takes the sheet along.
    // Otherwise openSheet() could find this sheet again in the next case.
    delete layer;
    QApplication::processEvents();
  }
}

TEST_F(FeedbackTest, OutsideLinksThatCannotOpenSaySo) {
  SnackBars bars;
  std::vector<QUrl> asked;
  // Returning false stands for a system that has nothing to open the link with. The addresses are
  // recorded, so no real mail or browser program is started.
  FeedbackSheet* sheet = openSheet(repositoryOver(offline()), {}, std::nullopt, [&](const QUrl& url) {
    asked.push_back(url);
    return false;
  });
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(sheet->emailButton(), Qt::LeftButton);
  // Checked with no wait, so the bar has to appear within the click.
  EXPECT_TRUE(bars.saw(QStringLiteral("Could not open email client")));
  QTest::mouseClick(sheet->discordButton(), Qt::LeftButton);
  EXPECT_TRUE(bars.saw(QStringLiteral("Could not open Discord link")));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(asked[0].path(), QStringLiteral("team@example.test"));
  // Decoded in full because the subject holds a space, which a URL carries in encoded form.
  EXPECT_EQ(QUrlQuery(asked[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            QStringLiteral("tellwick Feedback"));
  EXPECT_EQ(asked[1], QUrl(QStringLiteral("https://chat.example.test/invite")));
}

TEST_F(FeedbackTest, ReportOnAFailureOpensTheSheetAsABugWithItsText) {
  auto repository = repositoryOver(offline());
  // The handler takes the place of the app's own and builds its sheet over this test's store.
  // TearDown() clears it again, as it refers to a local.
  setDefaultReportErrorHandler([&](QWidget* context, const QString& message) {
    FeedbackSheetOptions options;
    options.repository = repository;
    options.theme = AppTheme::lightTheme();
    options.prefillMessage = message;
    options.prefillCategory = FeedbackCategory::bugReport;
    showFeedbackSheet(context, std::move(options));
  });
  QPointer<AppSnackBar> bar =
      showReportableErrorSnackBar(&window, ErrorInfo(QStringLiteral("disk full")), QStringLiteral("Failed to import file"), {});
  ASSERT_TRUE(bar);
  // The bar adds a request to try again, but the report carries only "Failed to import file". The
  // cause, "disk full", appears in neither text.
  EXPECT_EQ(bar->text(), QStringLiteral("Failed to import file. Please try again."));
  ASSERT_NE(bar->actionButton(), nullptr);
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Report"));
  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  QApplication::processEvents();
  auto* sheet = window.findChild<FeedbackSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->selectedCategory(), FeedbackCategory::bugReport);
  EXPECT_EQ(sheet->categories()->segment(0)->text(), QStringLiteral("Bug"));
  EXPECT_TRUE(sheet->categories()->segment(0)->isChecked());
  EXPECT_EQ(sheet->messageField()->toPlainText(), QStringLiteral("Failed to import file"));

  // Escape closes the sheet.
  auto* layer = ModalLayer::openOver(sheet);
  ASSERT_NE(layer, nullptr);
  // Closing may delete the layer or only mark it finished, and the wait below accepts either.
  QPointer<ModalLayer> watched(layer);
  // The key goes to the message field, so Escape must close the sheet even while the writer is
  // typing there.
  QTest::keyClick(sheet->messageField(), Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !watched || watched->isFinished(); }));
}

}  // namespace
}  // namespace tellwick::feedback

namespace tellwick::feedback {
namespace {

// An address counts only if it is https with a usable host or mailto with a full address. The
// top-level name .invalid is reserved and never resolves, so it is a placeholder in any letter
// case and with a trailing dot, as in x.INVALID. in the table. A mailto with no domain and plain
// http are turned down too.
TEST(FeedbackAddressTest, OnlyAReachableAddressCountsAsOne) {
  struct Case {
    const char* address;
    bool placeholder;
  };
  for (const Case& c : {Case{"mailto:team@example.test", false}, Case{"https://chat.example.test/invite", false},
                        Case{"mailto:feedback@tellwick.invalid", true}, Case{"https://discord.tellwick.invalid", true},
                        Case{"https://x.INVALID./a", true}, Case{"mailto:nobody", true}, Case{"mailto:", true},
                        Case{"http://chat.example.test", true}, Case{"", true}}) {
    // Names the address in a failure message, since every case runs through the same check.
    SCOPED_TRACE(c.address);
    EXPECT_EQ(isPlaceholderFeedbackAddress(QUrl(QString::fromLatin1(c.address))), c.placeholder);
  }
}

}  // namespace
}  // namespace tellwick::feedback

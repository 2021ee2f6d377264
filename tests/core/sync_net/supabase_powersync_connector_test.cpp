// The upload connector against the test backend: what each queued change
// becomes on the backend, which changes are skipped and recorded, which
// failures keep the batch queued, the schema-prune retry and the credentials.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/backend/supabase_service.h"
#include "core/database/app_database.h"
#include "core/sync/sync_audit_log.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_notification_cubit.h"
#include "core/sync/sync_schema.h"
#include "core/sync_net/supabase_powersync_connector.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"
#include "platform/time/timer_source.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::sync {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// A value planted in rows and errors; no log line may ever hold it.
constexpr char kPlanted[] = "planted-7d41-value";

using tellwick::testing::awaitResult;

// Without the option QUuid puts braces around the text. The plain hyphenated form is the one the
// strict check accepts, so ids made here pass as sync ids and can be compared as text with what
// the backend returns.
std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// Serves the changes it is given as batches of `limit`, the oldest first, and
// forgets a batch's entries when it is completed. Entries numbered from 1
// (see numbered) are read ahead after the batches on their way; unnumbered
// ones all go as one batch.
class QueueDouble final : public SyncEngine {
 public:
  // Tests fill this directly. An entry leaves it only through completeUploadBatch, so what is
  // still here after an upload is exactly what would be sent again.
  std::vector<UploadChange> queue;
  // Counts batches, not changes: eleven changes in one batch add 1. Nothing sets it back by
  // itself, so tests that upload several times zero it between steps.
  int completed = 0;
  std::vector<std::int64_t> completedEntries;  // in the order they were completed
  // Runs after the batch has left the queue and been counted, which lets a test change the
  // conditions between two batches. It stays in force until it is replaced, also for later uploads
  // of the same test.
  std::function<void()> onCompleted;

  QFuture<Result<void, SyncError>> connect(std::shared_ptr<SyncConnector>) override { return done(); }
  QFuture<Result<void, SyncError>> disconnect() override { return done(); }
  QFuture<Result<void, SyncError>> disconnectAndClear() override { return done(); }
  PowerSyncStatus status() const override { return {}; }
  Stream<PowerSyncStatus> statusStream() const override { return statuses_.stream(); }
  // Starting from -1 puts entry 1 within reach, so this is the read-ahead call with nothing
  // skipped.
  Result<UploadBatch, SyncError> nextUploadBatch(int limit) override { return nextUploadBatchAfter(limit, -1); }
  // With entries 1 to 8 and a limit of 2, after -1 gives 1 and 2, and after 2 gives 3 and 4.
  // Reading does not remove anything: the same call gives the same batch until it is completed. An
  // empty batch means there is nothing past that entry.
  Result<UploadBatch, SyncError> nextUploadBatchAfter(int limit, std::int64_t after) override {
    UploadBatch batch;
    for (const UploadChange& c : queue) {
      // The comparison is strict, so entries that share one number are not split over two reads:
      // once that number has been passed, none of them is offered again until the reading starts
      // over.
      if (c.entryId > after && static_cast<int>(batch.changes.size()) < limit) batch.changes.push_back(c);
    }
    return batch;
  }
  Result<void, SyncError> completeUploadBatch(const UploadBatch& batch) override {
    for (const UploadChange& done : batch.changes) {
      // Entries are matched by number, not by table or row. Where several share a number, the
      // first pass removes them all and the later passes find nothing, while completedEntries
      // still gets one number per change of the batch.
      std::erase_if(queue, [&](const UploadChange& c) { return c.entryId == done.entryId; });
      completedEntries.push_back(done.entryId);
    }
    ++completed;
    // An empty std::function throws when it is called, and most tests leave the hook unset.
    if (onCompleted) onCompleted();
    return {};
  }
  // Numbers the queue's entries from 1, in its order.
  void numbered() {
    // Call this once the queue is filled: a change pushed later keeps the number it was made with.
    // A second call starts again from 1, whatever has been completed before.
    for (std::size_t i = 0; i < queue.size(); ++i) queue[i].entryId = static_cast<std::int64_t>(i) + 1;
  }
  Result<std::int64_t, SyncError> uploadQueueLength() override { return static_cast<std::int64_t>(queue.size()); }
  Subscription onUploadQueueChanged(std::function<void()>) override { return {}; }
  Result<void, SyncError> queueFullUpload(const std::optional<std::string>&) override { return {}; }
  QFuture<Result<void, SyncError>> applyDownloaded(std::vector<DownloadedRow>) override { return done(); }
  Result<void, SyncError> clearSyncedData() override { return {}; }
  // Kept apart from SyncAuditLog, so a test can check both what the engine was told and what was
  // logged. The list grows over uploads and takes duplicates; a test that loops has to clear it.
  Result<void, SyncError> recordSkippedChange(const SkippedChange& change) override {
    skipped.push_back(change);
    return {};
  }
  std::vector<SkippedChange> skipped;

 private:
  static QFuture<Result<void, SyncError>> done() { return QtFuture::makeReadyFuture(Result<void, SyncError>()); }
  // Nothing is added to it here. It exists so that statusStream has a stream to hand out.
  StreamController<PowerSyncStatus> statuses_;
};

// The entry number is left at its default, so batches that should be read ahead need a call to
// numbered afterwards. A remove is usually made without values, which is what puts the connector's
// handling of missing key columns to the test.
UploadChange change(UploadOperation op, const std::string& table, const std::string& id, Json values = Json::object()) {
  UploadChange c;
  c.operation = op;
  c.table = table;
  c.rowId = id;
  c.values = std::move(values);
  return c;
}

class ConnectorTest : public tellwick::testing::TempDirTest {
 protected:
  // The user is added after the reset, in the order the looping tests repeat. The audit log is one
  // instance for the whole process, so entries of an earlier test would be counted here if it were
  // not cleared. The in-memory store keeps the session out of the platform's secure store.
  void SetUp() override {
    tenant = TestServer::tenant();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a null
    // tenant.
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    SyncAuditLog::instance().clearForTesting();
    SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), {}, {}, {}});
    user = tenant->addUser(QStringLiteral("writer@example.test"));
  }
  // Runs after each test of the fixture, so every one of them also checks that neither the planted
  // value nor the session token was logged. A test that plants the value needs no check of its own
  // for that.
  void TearDown() override {
    EXPECT_FALSE(log.contains(QString::fromLatin1(kPlanted)));
    // A test that does not sign in leaves the token empty, and an empty text is contained in any
    // string. Only the token stored last is looked for, which is why tests that cause a refresh
    // store the new one.
    if (!token.isEmpty()) {
      EXPECT_FALSE(log.contains(token));
    }
    // The connector goes before the service whose client it works with, and the dependencies are
    // emptied last, so the next test starts from neither this session nor this store.
    connector.reset();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }

  // Signs in against the current tenant and builds the connector. Tests that need scripts or
  // settings for the sign-in itself apply them first; it can be called again after a tenant reset,
  // because the service is reset before the environment is loaded.
  void start(SupabasePowerSyncConnectorDependencies deps = {}) {
    SupabaseService::resetForTesting();
    SupabaseService::loadEnvFromText(tenant->envText());
    ASSERT_TRUE(awaitResult(SupabaseService::initialize()).ok());
    auto signedIn = awaitResult(client().auth().signInWithPassword(user.email, user.password));
    ASSERT_TRUE(signedIn.ok());
    token = signedIn.value().accessToken;
    connector = std::make_shared<SupabasePowerSyncConnector>(std::move(deps));
    // Tests start with no project on the backend. Call ownProject after start, as a project
    // inserted earlier would be deleted here.
    tenant->sql(QStringLiteral("DELETE FROM projects"));
  }
  // The inner star opens the returned wrapper and the outer one the pointer in it. Neither is
  // checked, so this is for use after start has succeeded.
  SupabaseClient& client() { return **SupabaseService::requireClient(); }

  // Waits for the upload's result, so the queue, the audit log and the backend can be read right
  // after it. It uses the fixture's connector, which is null until start has run.
  Result<void, SyncError> upload(SyncEngine& engine) { return awaitResult(connector->uploadData(engine)); }
  Result<void, SyncError> upload() { return upload(engine); }

  // Writes the row by SQL and not through the connector, so it does not show up among the REST
  // requests that tests count. The owner is the signed-in user, which makes rows put under this
  // project acceptable to the backend.
  std::string ownProject() {
    const std::string id = newId();
    tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'P')"),
                {QString::fromStdString(id), user.id});
    return id;
  }
  // The table name has to be put into the text because SQL cannot bind an identifier; the id is
  // bound. A missing row gives an empty object, so isEmpty is the test for absence.
  QJsonObject backendRow(const QString& table, const std::string& id) {
    const QJsonArray rows = tenant->sql(QStringLiteral("SELECT * FROM %1 WHERE id = $1").arg(table),
                                        {QString::fromStdString(id)});
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
  }
  // The bodies of requests to a path, oldest first.
  QList<QJsonObject> sent(const QString& method, const QString& path) {
    // What comes back are whole request records, with query and body as fields; bodyOf takes the
    // body out. Requests answered by a script count too, and the log reaches back to the last
    // tenant reset, so tests with several steps compare with a count taken before.
    QList<QJsonObject> out;
    for (const auto& r : tenant->requests()) {
      const QJsonObject o = r.toObject();
      if (o.value("method").toString() == method && o.value("path").toString() == path) out << o;
    }
    return out;
  }
  // Reads a body that is one JSON object. A grouped request carries an array, for which this gives
  // an empty object, so such a body has to be parsed as an array where it is checked.
  static QJsonObject bodyOf(const QJsonObject& request) {
    return QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
  }
  // Gives one line per entry in the log's order, such as "documents doc-1: Non-UUID id; expected
  // UUID for Supabase sync", so a test can compare the entries and their order in one step.
  std::vector<std::string> auditReasons() {
    std::vector<std::string> out;
    for (const auto& e : SyncAuditLog::instance().entries()) out.push_back(e.table + " " + e.opId + ": " + e.reason);
    return out;
  }
  // Acts on POST requests to one path. With the default of one time, the next request there
  // already reaches the real backend, so a change that is sent twice needs a count of two to fail
  // twice.
  void scriptError(const QString& path, int status, const QByteArray& body, int times = 1) {
    tenant->script({{"path", path}, {"method", "POST"}, {"times", times},
                    {"reply", QJsonObject{{"status", status}, {"body", QString::fromUtf8(body)}}}});
  }

  // Borrowed from TestServer; the fixture does not delete it.
  TestTenant* tenant = nullptr;
  testing::TestUser user;
  QString token;
  // Gathers over the whole test, loops included. Tests with several cases therefore look for lines
  // that carry the row id or a text of their own, so that a line from an earlier case cannot
  // satisfy a later one.
  LogCapture log;
  std::shared_ptr<SupabasePowerSyncConnector> connector;
  QueueDouble engine;
};

// The form is 8-4-4-4-12 hex digits with hyphens, in either case. The id made of f digits passes
// although its version digit is f, while version 9 fails, so a single range for that digit would
// not do.
TEST(SyncUuid, OnlyTheStrictFormCounts) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"00000000-0000-0000-0000-000000000000", true},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", true},
      {"6ba7b810-9dad-01d1-80b4-00c04fd430c8", true},   // version 0
      {"6ba7b810-9dad-81d1-b0b4-00c04fd430c8", true},   // version 8, variant b
      {"6BA7B810-9DAD-41D1-A0B4-00C04FD430C8", true},   // upper case
      {"6ba7b810-9dad-91d1-80b4-00c04fd430c8", false},  // version 9
      {"6ba7b810-9dad-41d1-c0b4-00c04fd430c8", false},  // variant c
      {"6ba7b8109dad41d180b400c04fd430c8", false},
      {"6ba7b810-9dad-41d1-80b4-00c04fd430c", false},
      {"6ba7b810-9dad-41d1-80b4-00c04fd430cg", false},
      {"legacy_12", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidSyncUuid(c.text), c.valid) << c.text;
}

// A fatal code means that sending the change again cannot help, so it is skipped and the batch
// goes on. The length counts as well as the first digits: 23505 is fatal, 2350 and 235050 are not.
// 42883 shares its class with 42501 and can still be retried, and so can an error without a code.
TEST(SyncUploadCodes, FatalCodesAreWholeClass22And23CodesAnd42501) {
  struct Case {
    std::optional<QString> code;
    bool fatal;
  };
  const Case cases[] = {{QStringLiteral("23505"), true}, {QStringLiteral("22P02"), true}, {QStringLiteral("42501"), true},
                        {QStringLiteral("42883"), false}, {QStringLiteral("2350"), false}, {QStringLiteral("235050"), false},
                        {QStringLiteral("PGRST204"), false}, {std::nullopt, false}};
  for (const Case& c : cases) EXPECT_EQ(isFatalUploadCode(c.code), c.fatal) << c.code.value_or("none").toStdString();
}

// The name may stand in single or double quotes and the word before it in either case. A dotted
// name is read from its end: 'public.projects.author' gives column author and table projects. A
// table named that way wins over one named later in the text, as with 'x' here, and without any
// table the column is still reported.
TEST(SyncUploadSchemaText, TheMissingColumnIsFoundInEitherForm) {
  struct Case {
    const char* text;
    std::optional<std::string> column, table;
  };
  const Case cases[] = {
      {"Could not find the 'folder_type' column of 'documents' in the schema cache", "folder_type", "documents"},
      {"Could not find the \"documents.icon\" column of 'x' in the schema cache", "icon", "documents"},
      {"column \"depth\" does not exist on table 'documents'", "depth", "documents"},
      {"COLUMN 'public.projects.author' is unknown", "author", "projects"},
      {"column 'word_count' is unknown", "word_count", std::nullopt},
      {"nothing to see", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const MissingColumn found = findMissingColumn(QString::fromLatin1(c.text));
    EXPECT_EQ(found.column, c.column) << c.text;
    EXPECT_EQ(found.table, c.table) << c.text;
  }
}

TEST_F(ConnectorTest, DocumentsAndProjectsReachTheBackendInItsShape) {
  start();
  const std::string project = ownProject();
  const std::string withObject = newId(), withMarkdown = newId(), newProject = newId(), keptOwner = newId();
  // The object has to arrive as JSON text in the backend's columns. The planted text inside it
  // lets TearDown notice a log line that quotes document content.
  const Json document = {{"type", "doc"}, {"content", Json::array({{{"text", kPlanted}}})}};
  // All four puts are in one batch, yet the count of requests differs by table: the documents
  // carry different keys and go as two single rows, the projects start as one request with two
  // rows.
  engine.queue = {
      change(UploadOperation::put, "documents", withObject,
             {{"project_id", project}, {"content", document}, {"metadata_json", nullptr}}),
      change(UploadOperation::put, "documents", withMarkdown, {{"project_id", project}, {"content_markdown", "# Hi"}}),
      change(UploadOperation::put, "projects", newProject, {{"title", kPlanted}}),
      // An empty text is a value: it goes as it is, and the backend refuses the row for it.
      change(UploadOperation::put, "projects", keptOwner, {{"title", "Mine"}, {"user_id", ""}}),
  };
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(engine.completed, 1);

  const QJsonObject objectRow = backendRow("documents", withObject);
  EXPECT_EQ(objectRow.value("content").toString().toStdString(), dumpJson(document));
  // The change named no content_markdown; the same text is written to both columns. A null
  // metadata_json arrives as an empty JSON object in text form.
  EXPECT_EQ(objectRow.value("content_markdown").toString().toStdString(), dumpJson(document));
  EXPECT_EQ(objectRow.value("metadata_json").toString(), "{}");

  const QList<QJsonObject> puts = sent("POST", "/rest/v1/documents");
  ASSERT_EQ(puts.size(), 2);
  // content_markdown from the change is sent as content here, together with content_version 0. The
  // default of -1 tells a missing version from a real 0. The put that came with an object for its
  // content carries no version.
  const QJsonObject markdown = bodyOf(puts[1]);
  EXPECT_EQ(markdown.value("content").toString(), "# Hi");
  EXPECT_EQ(markdown.value("content_version").toInt(-1), 0);
  EXPECT_FALSE(bodyOf(puts[0]).contains("content_version"));

  // The two projects went as one request, which the refusal of one of them
  // refused whole; then each alone.
  QList<QJsonObject> projects = sent("POST", "/rest/v1/projects");
  ASSERT_EQ(projects.size(), 3);
  EXPECT_EQ(QJsonDocument::fromJson(projects[0].value("body").toString().toUtf8()).array().size(), 2);
  projects.removeFirst();
  // The change held just a title. The row that was sent also has deleted_at as an explicit null
  // and the signed-in user as its owner.
  const QJsonObject fresh = bodyOf(projects[0]);
  EXPECT_TRUE(fresh.contains("deleted_at") && fresh.value("deleted_at").isNull());
  EXPECT_EQ(fresh.value("user_id").toString(), user.id);
  EXPECT_EQ(backendRow("projects", newProject).value("user_id").toString(), user.id);
  // The default "unset" would show if user_id were missing or not a text, which a plain toString
  // could not tell from an empty value.
  EXPECT_EQ(bodyOf(projects[1]).value("user_id").toString(QStringLiteral("unset")), "");
  EXPECT_EQ(auditReasons().size(), 1u);
}

TEST_F(ConnectorTest, ChangesTheBackendCanNeverTakeAreSkippedAndRecorded) {
  start();
  // It is passed to nothing, yet ends up with one notice for each of the four skipped changes.
  SyncNotificationCubit notifications;
  const std::string project = ownProject();
  const Json tagLink = {{"document_id", newId()}, {"tag_id", newId()}, {"project_id", project}};
  // The row id doc-1 stops the document but not the document_tags put, whose document_id, tag_id
  // and project_id are UUIDs. For the comments it is the other way round: their own ids are good
  // and a reference is not, or a project_id is missing besides.
  engine.queue = {
      change(UploadOperation::put, "documents", "doc-1", {{"project_id", project}, {"title", kPlanted}}),
      change(UploadOperation::put, "document_tags", "doc-1", tagLink),
      change(UploadOperation::put, "comments", newId(), {{"document_id", "legacy_abc"}, {"project_id", project}}),
      change(UploadOperation::put, "comments", newId(), {{"document_id", "not-a-uuid"}}),
      change(UploadOperation::remove, "document_tags", "legacy_9"),
  };
  // Copied before the upload, since completing the batch empties the queue.
  const std::string legacyComment = engine.queue[2].rowId, badComment = engine.queue[3].rowId;
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(auditReasons(), (std::vector<std::string>{
                                "documents doc-1: Non-UUID id; expected UUID for Supabase sync",
                                "comments " + legacyComment + ": Invalid ownership reference(s)",
                                "comments " + badComment + ": Invalid ownership reference(s)",
                                "document_tags legacy_9: Invalid ownership reference(s)",
                            }));
  EXPECT_TRUE(log.contains("[PowerSync] SKIP put documents doc-1: non-UUID id"));
  EXPECT_TRUE(log.contains(QStringLiteral("[PowerSync] SKIP put comments %1: invalid ownership UUID")
                               .arg(QString::fromStdString(legacyComment))));
  EXPECT_EQ(sent("POST", "/rest/v1/documents").size(), 0);
  EXPECT_EQ(sent("POST", "/rest/v1/document_tags").size(), 1);
  EXPECT_EQ(sent("POST", "/rest/v1/comments").size(), 0);
  EXPECT_EQ(notifications.state().notifications.size(), 4u);
  // What the skipped changes held never rides with them.
  for (const SyncAuditEntry& entry : SyncAuditLog::instance().entries()) {
    EXPECT_EQ(dumpJson(entry.toJson()).find(kPlanted), std::string::npos) << entry.toString();
  }
}

TEST_F(ConnectorTest, FatalCodesSkipOneChangeAndOtherFailuresKeepTheBatch) {
  start();
  const std::string project = ownProject();
  const std::string foreign = newId();
  tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Theirs')"),
              {QString::fromStdString(foreign), QUuid::createUuid().toString(QUuid::WithoutBraces)});
  // arrange prepares the backend for the case and values goes into the first of two documents. The
  // second is a good one, and its fate shows whether the batch went on. In logged, %1 stands for
  // the first document's id, which is made inside the loop.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Json values;
    bool completes;
    QString logged;
  };
  // The planted value sits in the error's details, and for 22P02 PostgreSQL quotes the offending
  // value in its message. The expected line for 22P02 ends at the code, and TearDown checks that
  // the value was not logged in either case.
  const Case cases[] = {
      {"a unique violation", [&] { scriptError("/rest/v1/documents", 409,
                                               R"({"code":"23505","message":"duplicate key value violates unique constraint","details":"Key (token)=(planted-7d41-value) already exists."})",
                                               2); },  // the changes' one request, then the first alone
       {{"project_id", project}}, true,
       "[PowerSync] FATAL upload error — skipping operation. Table: documents, Op: put, Id: %1, Code: 23505, "
       "Message: duplicate key value violates unique constraint"},
      {"a value the column cannot hold", [] {}, {{"project_id", project}, {"word_count", kPlanted}}, true,
       "[PowerSync] FATAL upload error — skipping operation. Table: documents, Op: put, Id: %1, Code: 22P02"},
      {"another user's project", [] {}, {{"project_id", foreign}}, true,
       "[PowerSync] FATAL upload error — skipping operation. Table: documents, Op: put, Id: %1, Code: 42501"},
      {"an unknown function", [&] { scriptError("/rest/v1/documents", 404,
                                               R"({"code":"42883","message":"function does not exist"})"); },
       {{"project_id", project}}, false,
       "[PowerSync] Retryable upload error: 42883 function does not exist (table: documents)"},
      {"a proxy's page", [&] { scriptError("/rest/v1/documents", 502, "<html>Bad gateway</html>"); },
       {{"project_id", project}}, false, "[PowerSync] Upload error: HTTP 502"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, because the checks below count exactly one entry for a skipped change and
    // none for a batch that stays.
    SyncAuditLog::instance().clearForTesting();
    SyncNotificationCubit notifications;
    engine.completed = 0;
    c.arrange();
    const std::string failing = newId(), after = newId();
    engine.queue = {change(UploadOperation::put, "documents", failing, c.values),
                    change(UploadOperation::put, "documents", after, {{"project_id", project}})};
    const auto outcome = upload();
    EXPECT_EQ(outcome.ok(), c.completes);
    // QString::arg warns about a text without a place marker, so it is applied only where there is
    // one.
    EXPECT_TRUE(log.contains(c.logged.contains("%1") ? c.logged.arg(QString::fromStdString(failing)) : c.logged));
    if (c.completes) {
      EXPECT_EQ(engine.completed, 1);
      ASSERT_EQ(SyncAuditLog::instance().entries().size(), 1u);
      // rfind from position 0 can match only at the very start, so this checks the prefix and
      // leaves the rest of the message open.
      EXPECT_EQ(SyncAuditLog::instance().entries().front().reason.rfind("Fatal RestError: ", 0), 0u);
      ASSERT_EQ(notifications.state().notifications.size(), 1u);
      EXPECT_EQ(notifications.state().notifications.front().title, "Sync failed: documents");
      // The good document behind the skipped one still landed. Skipping that held back the rest of
      // the batch would fail here.
      EXPECT_FALSE(backendRow("documents", after).isEmpty());
    } else {
      EXPECT_EQ(engine.completed, 0);
      // Nothing was completed, so both changes are still queued, the good one included, and no
      // entry claims that one was skipped.
      EXPECT_EQ(engine.queue.size(), 2u);
      EXPECT_TRUE(SyncAuditLog::instance().entries().empty());
      EXPECT_TRUE(backendRow("documents", after).isEmpty());
    }
    // An answer that was not used up would otherwise reach the next case.
    tenant->clearScripts();
  }
}

TEST_F(ConnectorTest, AColumnTheBackendLacksIsPrunedOnlyWhenItIsOptional) {
  start();
  const std::string project = ownProject();
  // folder_type may be left out under the standard rules, so the put is repeated without it and
  // the rest of the row lands. The title dropped further down may not, and there the change stays
  // queued instead of losing what the user wrote.
  tenant->dropColumn("documents", "folder_type");
  const std::string pruned = newId();
  engine.queue = {change(UploadOperation::put, "documents", pruned,
                         {{"project_id", project}, {"title", "T"}, {"folder_type", "draft"}})};
  ASSERT_TRUE(upload().ok());
  EXPECT_TRUE(log.contains("[PowerSync] Schema-prune retry: removed `folder_type` from `documents` payload."));
  EXPECT_EQ(backendRow("documents", pruned).value("title").toString(), "T");

  tenant->dropColumn("documents", "title");
  // Two failing uploads through the same connector must give the hint once. Without that, a queue
  // that is retried again and again would repeat it in the log.
  for (int attempt = 0; attempt < 2; ++attempt) {
    engine.queue = {change(UploadOperation::put, "documents", newId(), {{"project_id", project}, {"title", "T"}})};
    EXPECT_FALSE(upload().ok());
  }
  int hints = 0;
  for (const QString& line : log.lines()) hints += line.contains("[PowerSync] Schema mismatch hint (missing `documents.title`)");
  EXPECT_EQ(hints, 1);
  EXPECT_TRUE(log.contains(
      "run `NOTIFY pgrst, 'reload schema';` in the Supabase SQL editor, or restart PostgREST from the Supabase dashboard."));
}

TEST_F(ConnectorTest, AtMostTwentyColumnsArePrunedFromOneChange) {
  // There are 21 columns, one more than the twenty in the test's name. With as many columns as the
  // limit or fewer, the last retry would go through and the upload would succeed.
  const std::vector<std::string> columns = {
      "parent_id", "synopsis", "icon", "sort_order", "depth", "is_expanded", "is_folder",
      "include_in_compile", "document_type", "status", "label", "word_count", "character_count",
      "target_word_count", "folder_type", "created_at", "updated_at", "local_version", "is_deleted",
      "deleted_at", "metadata_json"};
  UploadRules rules = UploadRules::standard();
  // The rules are replaced for documents so that every column dropped below counts as optional.
  // Otherwise the upload could stop at the first one that is not, before the limit is reached.
  rules.optionalColumns["documents"] = columns;
  SupabasePowerSyncConnectorDependencies deps;
  deps.rules = rules;
  start(deps);
  const std::string project = ownProject();
  Json values = {{"project_id", project}};
  for (const std::string& column : columns) {
    tenant->dropColumn("documents", QString::fromStdString(column));
    values[column] = column.find("_count") != std::string::npos ? Json(1) : Json("x");
  }
  engine.queue = {change(UploadOperation::put, "documents", newId(), values)};
  EXPECT_FALSE(upload().ok());
  int prunes = 0;
  for (const QString& line : log.lines()) prunes += line.contains("[PowerSync] Schema-prune retry: removed");
  EXPECT_EQ(prunes, kMaxSchemaPrunesPerChange);
  // One request goes out first and one more after each prune. A limit of 20 makes 21 requests, and
  // the last refusal is no longer answered with a prune.
  EXPECT_EQ(sent("POST", "/rest/v1/documents").size(), kMaxSchemaPrunesPerChange + 1);
}

TEST_F(ConnectorTest, DeletesByCustomKeysFallBackOnlyWhereOneKeyNamesTheRow) {
  start();
  // The key column is a number here, so the fallback needs a row id that is one.
  const std::string message = "17", link = newId();
  // Both removes come without values, so the key columns have to be worked out from the row id.
  // For document_tags one id cannot name the several keys, so nothing is sent and the change is
  // let go with a log line. chat_messages has a single key, row_id, which the id can fill.
  engine.queue = {change(UploadOperation::remove, "document_tags", link),
                  change(UploadOperation::remove, "chat_messages", message)};
  ASSERT_TRUE(upload().ok());
  EXPECT_TRUE(log.contains(QStringLiteral("[PowerSync] DELETE document_tags: conflict keys not in data and cannot resolve "
                                          "multi-key fallback (id: %1)").arg(QString::fromStdString(link))));
  EXPECT_TRUE(sent("DELETE", "/rest/v1/document_tags").isEmpty());
  const QList<QJsonObject> deletes = sent("DELETE", "/rest/v1/chat_messages");
  ASSERT_EQ(deletes.size(), 1);
  // PostgREST writes an equality filter as eq. before the value, so the row id 17 is expected as
  // "eq.17".
  EXPECT_EQ(deletes[0].value("query").toObject().value("row_id").toString(), "eq." + QString::fromStdString(message));
  EXPECT_TRUE(log.contains(QStringLiteral("[PowerSync] DELETE chat_messages: conflict keys not in data, falling back to "
                                          "custom-key delete (row_id: %1)").arg(QString::fromStdString(message))));
}

TEST_F(ConnectorTest, ASessionCloseToItsExpiryIsRefreshedBeforeItsCredentialsGoOut) {
  struct Case {
    int lifetimeSeconds;
    int refreshes;
  };
  // A session with 90 seconds to live is refreshed before its credentials go out, one with 600
  // seconds is used as it is. The limit lies somewhere between the two.
  for (const Case c : {Case{90, 1}, Case{600, 0}}) {
    SCOPED_TRACE(c.lifetimeSeconds);
    tenant->reset();
    user = tenant->addUser(QStringLiteral("writer@example.test"));
    // Has to come before start, because the lifetime is given to the token at sign-in.
    tenant->settings({{"token_lifetime", c.lifetimeSeconds}});
    start();
    const auto credentials = awaitResult(connector->fetchCredentials());
    ASSERT_TRUE(credentials.has_value());
    int refreshes = 0;
    for (const auto& r : sent("POST", "/auth/v1/token")) {
      // The sign-in with a password goes to the same path, so the grant type in the query is what
      // tells a refresh from it.
      refreshes += r.value("query").toObject().value("grant_type").toString() == "refresh_token";
    }
    EXPECT_EQ(refreshes, c.refreshes);
    const AuthSession& session = *client().auth().currentSession();
    EXPECT_EQ(credentials->endpoint, tenant->powersyncUrl().toStdString());
    EXPECT_EQ(credentials->token, session.accessToken.toStdString());
    ASSERT_TRUE(credentials->expiresAt.has_value());
    // The session counts its expiry in seconds, the credentials are compared in microseconds,
    // hence the factor of a million.
    EXPECT_EQ(credentials->expiresAt->microsecondsSinceEpoch(), *session.expiresAt * 1000000);
    token = session.accessToken;
  }
}

// The time of day as the connector sees it, moved by the test.
class ShiftedWallClock final : public WallClock {
 public:
  // Real time keeps running under the shift, so the clock still moves forward while a test waits.
  // The system gives milliseconds; the factor of 1000 makes them microseconds.
  qint64 nowUs() const override { return QDateTime::currentMSecsSinceEpoch() * 1000 + shiftUs; }
  qint64 shiftUs = 0;
};

TEST_F(ConnectorTest, AChangeMadeAfterTheSessionExpiredWaitsForTheRefreshAndThenArrives) {
  auto clock = std::make_shared<ShiftedWallClock>();
  SupabasePowerSyncConnectorDependencies deps;
  deps.clock = clock;
  start(deps);
  const std::string project = ownProject();
  const std::string document = newId();
  // The auth server is down for longer than the token's life (two hours on).
  tenant->script({{"path", "/auth/v1/token"}, {"times", -1}, {"reply", QJsonObject{{"status", 503}}}});
  // Two hours are 7,200,000,000 microseconds, more than a 32-bit int holds, so the product starts
  // from a long long. Only the connector's view of the time moves; the server's own clock does
  // not.
  clock->shiftUs = 2LL * 3600 * 1000000;
  engine.queue = {change(UploadOperation::put, "documents", document, {{"project_id", project}, {"title", "New"}}),
                  change(UploadOperation::patch, "projects", project, {{"title", "Renamed"}})};
  // The second attempt must end like the first: a failed refresh may not complete, skip or send
  // anything, and the checks after the loop hold for both.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto waiting = upload();
    ASSERT_FALSE(waiting.ok());
    EXPECT_EQ(waiting.error().message, "waiting for a valid session: the sign-in could not be refreshed");
  }
  EXPECT_EQ(engine.queue.size(), 2u);
  EXPECT_EQ(engine.completed, 0);
  EXPECT_TRUE(SyncAuditLog::instance().entries().empty());
  EXPECT_TRUE(sent("POST", "/rest/v1/documents").isEmpty());
  EXPECT_TRUE(sent("PATCH", "/rest/v1/projects").isEmpty());

  // The auth server is back: the refresh comes first, then both changes.
  tenant->clearScripts();
  // The connector's clock is still two hours ahead. A new token with three hours to live has about
  // one hour left in its eyes; one of two hours or less would look expired at once.
  tenant->settings({{"token_lifetime", 3 * 3600}});
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(engine.completed, 1);
  EXPECT_EQ(backendRow("documents", document).value("title").toString(), "New");
  EXPECT_EQ(backendRow("projects", project).value("title").toString(), "Renamed");

  // The backend itself refuses the token (401): refreshed, and the same change goes again.
  clock->shiftUs = 0;
  const QString before = client().auth().currentSession()->accessToken;
  tenant->script({{"path", "/rest/v1/projects"}, {"method", "PATCH"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 401}, {"body", R"({"code":"PGRST303","message":"JWT expired"})"}}}});
  // The script answers one PATCH, so the repeated request reaches the real backend and the title
  // changes within this one upload.
  engine.queue = {change(UploadOperation::patch, "projects", project, {{"title", "Again"}})};
  ASSERT_TRUE(upload().ok());
  EXPECT_NE(client().auth().currentSession()->accessToken, before);
  EXPECT_EQ(backendRow("projects", project).value("title").toString(), "Again");
  token = client().auth().currentSession()->accessToken;

  // A 401 while the auth server is down: the change stays queued, nothing is skipped.
  tenant->script({{"path", "/rest/v1/projects"}, {"method", "PATCH"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 401}, {"body", R"({"code":"PGRST303","message":"JWT expired"})"}}}});
  // Now the 401 cannot be healed by a refresh. It must count as a reason to wait, not as a refusal
  // of the change: the change stays queued, no entry is written and the backend keeps the title
  // "Again".
  tenant->script({{"path", "/auth/v1/token"}, {"times", -1}, {"reply", QJsonObject{{"status", 503}}}});
  engine.queue = {change(UploadOperation::patch, "projects", project, {{"title", "Third"}})};
  EXPECT_FALSE(upload().ok());
  EXPECT_EQ(engine.queue.size(), 1u);
  EXPECT_TRUE(SyncAuditLog::instance().entries().empty());
  EXPECT_EQ(backendRow("projects", project).value("title").toString(), "Again");
  tenant->clearScripts();
}

// A batch goes as one request per table and operation: the rows the backend
// takes land, one it refuses is skipped alone, a 401 refreshes and sends the
// group again, and a connection lost mid-batch keeps the batch for later
// without losing or doubling a row.
TEST_F(ConnectorTest, ABatchGoesAsOneRequestPerTableAndOperation) {
  start();
  const std::string project = ownProject();
  const std::string foreign = newId();
  tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Theirs')"),
              {QString::fromStdString(foreign), QUuid::createUuid().toString(QUuid::WithoutBraces)});
  // The ids are put into the text between quotes, which is fine for ids from newId. Pass at least
  // one, since an empty list would make an empty IN. The default of -1 keeps a missing count from
  // passing for zero.
  const auto documentsOnBackend = [&](const std::vector<std::string>& ids) {
    QStringList quoted;
    for (const auto& id : ids) quoted << QStringLiteral("'%1'").arg(QString::fromStdString(id));
    return tenant->sql(QStringLiteral("SELECT count(*) AS n FROM documents WHERE id IN (%1)").arg(quoted.join(u',')), {})
        .first()
        .toObject()
        .value("n")
        .toInt(-1);
  };

  // Ten puts and a refused one among them, then two deletes.
  std::vector<std::string> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(newId());
  const std::string refused = newId();
  for (const auto& id : ids) {
    engine.queue.push_back(change(UploadOperation::put, "documents", id, {{"project_id", project}, {"title", "T"}}));
  }
  // The refused row goes to position 4, so good rows stand on both sides of it and the rows after
  // the refusal are checked too. Its project belongs to somebody else, which is the reason for the
  // refusal.
  engine.queue.insert(engine.queue.begin() + 4,
                      change(UploadOperation::put, "documents", refused, {{"project_id", foreign}, {"title", "T"}}));
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(engine.completed, 1);
  EXPECT_EQ(documentsOnBackend(ids), 10);
  EXPECT_TRUE(backendRow("documents", refused).isEmpty());
  ASSERT_EQ(engine.skipped.size(), 1u);
  EXPECT_EQ(engine.skipped[0].rowId, refused);
  ASSERT_EQ(SyncAuditLog::instance().entries().size(), 1u);
  EXPECT_EQ(SyncAuditLog::instance().entries()[0].opId, refused);

  // Without a refusal: one request for the puts, one for the deletes.
  const auto postsBefore = sent("POST", "/rest/v1/documents").size();
  const auto deletesBefore = sent("DELETE", "/rest/v1/documents").size();
  const std::string added = newId();
  // One put adds a row and the other writes over ids[0]; with the same columns they share a
  // request, which therefore has to work for new and for existing rows.
  engine.queue = {change(UploadOperation::put, "documents", added, {{"project_id", project}, {"title", "A"}}),
                  change(UploadOperation::put, "documents", ids[0], {{"project_id", project}, {"title", "B"}}),
                  change(UploadOperation::remove, "documents", ids[1]),
                  change(UploadOperation::remove, "documents", ids[2])};
  // The deletes meet an expired token once: refreshed, and the group goes again.
  const QString before = client().auth().currentSession()->accessToken;
  tenant->script({{"path", "/rest/v1/documents"}, {"method", "DELETE"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 401}, {"body", R"({"code":"PGRST303","message":"JWT expired"})"}}}});
  ASSERT_TRUE(upload().ok());
  EXPECT_NE(client().auth().currentSession()->accessToken, before);
  token = client().auth().currentSession()->accessToken;
  EXPECT_EQ(sent("POST", "/rest/v1/documents").size(), postsBefore + 1);
  // Two DELETE requests for two rows, but not one per row: the first was answered with 401 and the
  // second repeats the whole group.
  EXPECT_EQ(sent("DELETE", "/rest/v1/documents").size(), deletesBefore + 2);
  EXPECT_EQ(backendRow("documents", ids[0]).value("title").toString(), "B");
  EXPECT_EQ(documentsOnBackend({added}), 1);
  EXPECT_EQ(documentsOnBackend({ids[1], ids[2]}), 0);
  tenant->clearScripts();

  // The connection drops under the deletes: the batch stays, the puts that
  // landed are sent again over themselves, nothing doubles.
  const std::string later = newId();
  engine.completed = 0;
  engine.queue = {change(UploadOperation::put, "documents", later, {{"project_id", project}, {"title", "L"}}),
                  change(UploadOperation::put, "documents", ids[3], {{"project_id", project}, {"title", "C"}}),
                  change(UploadOperation::remove, "documents", ids[4]),
                  change(UploadOperation::remove, "documents", ids[5])};
  // Twice: Qt sends a request again once when a kept-alive connection drops.
  tenant->script({{"path", "/rest/v1/documents"}, {"method", "DELETE"}, {"times", 2}, {"close", true}});
  EXPECT_FALSE(upload().ok());
  EXPECT_EQ(engine.completed, 0);
  EXPECT_EQ(engine.queue.size(), 4u);
  EXPECT_EQ(documentsOnBackend({ids[4], ids[5]}), 2);
  // The script was used up by the dropped connection, so this upload reaches the backend. The
  // batch is sent whole, and the put whose row already landed must leave that row as it is.
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(engine.completed, 1);
  EXPECT_EQ(documentsOnBackend({later, ids[3]}), 2);
  EXPECT_EQ(backendRow("documents", ids[3]).value("title").toString(), "C");
  EXPECT_EQ(documentsOnBackend({ids[4], ids[5]}), 0);
  // Rows minus different ids is 0 as long as no id occurs twice.
  EXPECT_EQ(tenant->sql(QStringLiteral("SELECT count(*) - count(DISTINCT id) AS n FROM documents"), {})
                .first()
                .toObject()
                .value("n")
                .toInt(-1),
            0);
  tenant->clearScripts();
}

// Patches of many rows: the same values as one filtered request, the others
// side by side; a refused one is skipped alone, a 401 refreshes and sends
// again, and a connection that drops leaves the whole batch queued.
TEST_F(ConnectorTest, PatchesOfManyRowsGoTogetherAndKeepTheirOwnOutcomes) {
  start();
  const std::string project = ownProject();
  std::vector<std::string> ids;
  // Six rows take part in every round; the seventh is for the change that is to be refused.
  // word_count starts at 0, so a refused patch can be told by the 0 that is still there.
  for (int i = 0; i < 7; ++i) {
    ids.push_back(newId());
    tenant->sql(QStringLiteral("INSERT INTO documents (id, project_id, title, word_count) VALUES ($1, $2, 'Old', 0)"),
                {QString::fromStdString(ids.back()), QString::fromStdString(project)});
  }
  const auto title = [&](int i) { return backendRow("documents", ids[i]).value("title").toString().toStdString(); };
  const auto status = [&](int i) { return backendRow("documents", ids[i]).value("status").toString().toStdString(); };
  // Builds two kinds of patches: rows 0 to 2 each get a title of their own, rows 3 to 5 all get
  // the same status and can share a request. The suffix makes each round's values new, so a round
  // that wrote nothing cannot pass on the values of the one before.
  const auto queuePatches = [&](const std::string& suffix) {
    engine.queue.clear();
    for (int i = 0; i < 3; ++i) {
      engine.queue.push_back(change(UploadOperation::patch, "documents", ids[i], {{"title", "Title " + std::to_string(i) + suffix}}));
    }
    for (int i = 3; i < 6; ++i) {
      engine.queue.push_back(change(UploadOperation::patch, "documents", ids[i], {{"status", "final" + suffix}}));
    }
  };

  queuePatches("");
  // A value its column cannot hold, between the others: that change alone is skipped.
  engine.queue.insert(engine.queue.begin() + 3, change(UploadOperation::patch, "documents", ids[6], {{"word_count", "many"}}));
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(engine.completed, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(title(i), "Title " + std::to_string(i));
  for (int i = 3; i < 6; ++i) EXPECT_EQ(status(i), "final");
  EXPECT_EQ(backendRow("documents", ids[6]).value("word_count").toInt(-1), 0);
  ASSERT_EQ(SyncAuditLog::instance().entries().size(), 1u);
  EXPECT_EQ(SyncAuditLog::instance().entries()[0].opId, ids[6]);
  // The equal patches went as one request naming their rows.
  const QList<QJsonObject> patches = sent("PATCH", "/rest/v1/documents");
  // The filter in.( names several rows at once. Finding the first and the last of the three equal
  // patches in one filter shows that they travelled together.
  EXPECT_TRUE(std::any_of(patches.begin(), patches.end(), [&](const QJsonObject& r) {
    const QString filter = r.value("query").toObject().value("id").toString();
    return filter.startsWith("in.(") && filter.contains(QString::fromStdString(ids[3])) &&
           filter.contains(QString::fromStdString(ids[5]));
  }));
  // The queue holds five different sets of values: three titles, one word count and the shared
  // status. One PATCH carries one set, so five requests are the least, and fewer than nine leaves
  // room for at most three repeats.
  EXPECT_LT(patches.size(), 9) << "not one request per change, and each refused group only once more";

  // An expired token under the patches: refreshed once, and everything lands.
  queuePatches(" again");
  const QString before = client().auth().currentSession()->accessToken;
  tenant->script({{"path", "/rest/v1/documents"}, {"method", "PATCH"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 401}, {"body", R"({"code":"PGRST303","message":"JWT expired"})"}}}});
  ASSERT_TRUE(upload().ok());
  EXPECT_NE(client().auth().currentSession()->accessToken, before);
  token = client().auth().currentSession()->accessToken;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(title(i), "Title " + std::to_string(i) + " again");
  for (int i = 3; i < 6; ++i) EXPECT_EQ(status(i), "final again");
  tenant->clearScripts();

  // The connection drops under every patch: the batch stays queued, and goes
  // whole once the backend answers.
  queuePatches(" last");
  engine.completed = 0;
  // Four requests are needed for these patches, and Qt may send each of them twice, so 40 is far
  // more than can be used. What is left over is cleared before the next upload, which would
  // otherwise be cut off as well.
  tenant->script({{"path", "/rest/v1/documents"}, {"method", "PATCH"}, {"times", 40}, {"close", true}});
  EXPECT_FALSE(upload().ok());
  EXPECT_EQ(engine.completed, 0);
  EXPECT_EQ(engine.queue.size(), 6u);
  tenant->clearScripts();
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(engine.completed, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(title(i), "Title " + std::to_string(i) + " last");
  for (int i = 3; i < 6; ++i) EXPECT_EQ(status(i), "final last");
}

// A refusal for access with a valid session is kept by table and id (never
// content) for the writer to send again or let go.
// Batches go side by side, up to three on their way: each is completed once
// it and every batch before it went through; from a failed one on, the queue
// stays as it was and goes again without harm; a 401 to requests sent with
// the same token refreshes once.
TEST_F(ConnectorTest, BatchesGoSideBySideAndOnlyThoseAnsweredInOrderAreCompleted) {
  const QJsonObject expired{{"status", 401}, {"body", R"({"code":"PGRST303","message":"JWT expired"})"}};
  // Each case is uploaded up to twice: the fields describe what must hold after the first upload,
  // and after the second every case has to end in the same state, apart from the refused row.
  struct Case {
    const char* name;
    std::vector<QJsonObject> scripts;
    bool fails;
    std::vector<std::int64_t> completedFirst;  // the entries completed by the first upload
    std::vector<std::pair<const char*, int>> postsFirst;  // requests per table by then (-1: either way)
    int refreshes;
    bool refusesOne = false;  // the second batch's last row goes to a project not the writer's
  };
  // Four tables with two rows each, in batches of two: entries 1 and 2 are tags, 3 and 4
  // plotlines, 5 and 6 characters, 7 and 8 locations. As a batch holds one table, the POST count
  // of a table tells whether its batch went out.
  const std::vector<std::int64_t> all{1, 2, 3, 4, 5, 6, 7, 8};
  // Where the second batch's connection drops, the fourth batch may go or not: it depends on
  // whether the first answer or the failure arrives sooner, so its count is left open with -1.
  // Where a row is refused, plotlines needs three requests: the pair together, then each row
  // alone.
  const Case cases[] = {
      {"every batch lands", {}, false, all, {{"tags", 1}, {"plotlines", 1}, {"characters", 1}, {"locations", 1}}, 0},
      {"the first batch's request fails: the next two were on their way, the fourth never goes",
       {QJsonObject{{"path", "/rest/v1/tags"}, {"method", "POST"}, {"times", 1}, {"reply", QJsonObject{{"status", 503}}}}},
       true, {}, {{"tags", 1}, {"plotlines", 1}, {"characters", 1}, {"locations", 0}}, 0},
      {"the connection drops under the second batch: the first is completed alone",
       // Twice: Qt sends a request again once when a kept-alive connection drops.
       {QJsonObject{{"path", "/rest/v1/plotlines"}, {"method", "POST"}, {"times", 2}, {"close", true}}},
       true, {1, 2}, {{"tags", 1}, {"characters", 1}, {"locations", -1}}, 0},
      {"a 401 to two batches on their way: one refresh, both sent again",
       {QJsonObject{{"path", "/rest/v1/tags"}, {"method", "POST"}, {"times", 1}, {"reply", expired}},
        QJsonObject{{"path", "/rest/v1/plotlines"}, {"method", "POST"}, {"times", 1}, {"reply", expired}}},
       false, all, {{"tags", 2}, {"plotlines", 2}, {"characters", 1}, {"locations", 1}}, 1},
      {"a row of the second batch refused: skipped alone, its batch sent again row by row, the rest lands",
       {}, false, all, {{"tags", 1}, {"plotlines", 3}, {"characters", 1}, {"locations", 1}}, 0, true},
  };
  const char* tables[] = {"tags", "plotlines", "characters", "locations"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tenant->reset();  // its request log too
    user = tenant->addUser(QStringLiteral("writer@example.test"));
    start({.batchSize = 2});
    const std::string project = ownProject();
    const std::string foreign = newId();
    tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Theirs')"),
                {QString::fromStdString(foreign), QUuid::createUuid().toString(QUuid::WithoutBraces)});
    // Taken after start, so the sign-in is already counted and the difference later on is the
    // number of refreshes.
    const auto signIns = sent("POST", "/auth/v1/token").size();
    // The engine belongs to the fixture and is shared by all cases, so the traces of the case
    // before have to go.
    engine.queue.clear();
    engine.completedEntries.clear();
    engine.skipped.clear();
    std::vector<std::pair<std::string, std::string>> rows;
    for (const char* table : tables) {
      for (int i = 0; i < 2; ++i) {
        rows.emplace_back(table, newId());
        // The new row is already in the list, so size 4 means index 3: the second plotlines row,
        // entry 4. The check at the end of the loop uses the same index.
        const bool refused = c.refusesOne && rows.size() == 4;
        engine.queue.push_back(change(UploadOperation::put, table, rows.back().second,
                                      {{"project_id", refused ? foreign : project}, {"name", "N"}}));
      }
    }
    // Has to follow the filling: reading ahead goes by entry number, and without numbers there
    // would be one batch instead of four side by side.
    engine.numbered();
    for (const QJsonObject& script : c.scripts) tenant->script(script);

    EXPECT_EQ(upload().ok(), !c.fails);
    EXPECT_EQ(engine.completedEntries, c.completedFirst);
    // Entries that landed on the backend behind a failed batch are still queued. If the first
    // batch fails, all eight remain, although the second and third batch were sent.
    EXPECT_EQ(engine.queue.size(), 8 - c.completedFirst.size());
    for (const auto& [table, wanted] : c.postsFirst) {
      if (wanted >= 0) EXPECT_EQ(sent("POST", QStringLiteral("/rest/v1/") + table).size(), wanted) << table;
    }
    EXPECT_EQ(sent("POST", "/auth/v1/token").size() - signIns, c.refreshes);
    token = client().auth().currentSession()->accessToken;
    tenant->clearScripts();

    // A case that failed goes again without its scripts. The list of completed entries runs over
    // both uploads, so {1, 2} followed by 3 to 8 shows that none was left out, completed twice or
    // taken out of order.
    if (c.fails) EXPECT_TRUE(upload().ok());
    EXPECT_EQ(engine.completedEntries, all);
    EXPECT_TRUE(engine.queue.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool refused = c.refusesOne && i == 3;
      EXPECT_EQ(backendRow(QString::fromLatin1(rows[i].first), rows[i].second).isEmpty(), refused) << rows[i].first;
    }
    ASSERT_EQ(engine.skipped.size(), c.refusesOne ? 1u : 0u);
    if (c.refusesOne) EXPECT_EQ(engine.skipped[0].rowId, rows[3].second);
  }
}

// A row whose change is on its way is never sent again before the answer:
// the batch naming it waits, and so do the batches after it.
TEST_F(ConnectorTest, ARowOnItsWayIsNeverSentAgainBeforeItsAnswer) {
  start({.batchSize = 2});
  const std::string project = ownProject();
  const std::string a = newId(), b = newId(), c = newId(), d = newId(), e = newId();
  const Json values{{"project_id", project}, {"name", "N"}};
  // In batches of two these are the first two tags, then the delete of the first tag with a
  // plotline, then the two characters. The second batch names a row of the first, so it has to
  // wait; the third names none, and still may not overtake.
  engine.queue = {change(UploadOperation::put, "tags", a, values), change(UploadOperation::put, "tags", b, values),
                  change(UploadOperation::remove, "tags", a), change(UploadOperation::put, "plotlines", c, values),
                  change(UploadOperation::put, "characters", d, values),
                  change(UploadOperation::put, "characters", e, values)};
  engine.numbered();
  tenant->script({{"path", "/rest/v1/tags"}, {"method", "POST"}, {"times", 1}, {"reply", QJsonObject{{"status", 503}}}});
  EXPECT_FALSE(upload().ok());
  EXPECT_EQ(sent("POST", "/rest/v1/tags").size(), 1);
  // Had the delete gone beside the put, it could have arrived first, found nothing to delete, and
  // the put would have left the row on the backend for good.
  EXPECT_TRUE(sent("DELETE", "/rest/v1/tags").isEmpty());
  EXPECT_TRUE(sent("POST", "/rest/v1/plotlines").isEmpty());
  EXPECT_TRUE(sent("POST", "/rest/v1/characters").isEmpty());
  EXPECT_EQ(engine.queue.size(), 6u);
  tenant->clearScripts();

  // Sent in order, the delete follows the put it undoes.
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(engine.completedEntries, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(backendRow("tags", a).isEmpty());
  for (const auto& [table, id] : {std::pair{"tags", b}, {"plotlines", c}, {"characters", d}, {"characters", e}}) {
    EXPECT_FALSE(backendRow(QString::fromLatin1(table), id).isEmpty()) << table;
  }
}

// A session that comes close to its expiry while batches go stops the next
// ones: they wait for the next upload, which refreshes first.
TEST_F(ConnectorTest, ASessionNearItsExpiryStopsFurtherBatchesUntilItIsRefreshed) {
  auto clock = std::make_shared<ShiftedWallClock>();
  // With one change per batch, the five puts make five batches, and how many went is simply the
  // count of requests.
  start({.clock = clock, .batchSize = 1});
  const std::string project = ownProject();
  const auto signIns = sent("POST", "/auth/v1/token").size();
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(newId());
    engine.queue.push_back(change(UploadOperation::put, "tags", ids.back(), {{"project_id", project}, {"name", "N"}}));
  }
  engine.numbered();
  const qint64 expiresUs = *client().auth().currentSession()->expiresAt * 1000000;
  // The clock's time minus the old shift is the real time, so the new shift puts the connector at
  // 60 seconds before the expiry. It is worked out anew at each completed batch and lands on the
  // same point however often it runs.
  engine.onCompleted = [&] { clock->shiftUs = expiresUs - 60'000'000 - clock->nowUs() + clock->shiftUs; };
  // The upload counts as successful although two changes are left: stopping early because the
  // session is about to end is not a failure.
  ASSERT_TRUE(upload().ok());
  // The three on their way when the first was answered went through; no more went.
  EXPECT_EQ(engine.completedEntries, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(sent("POST", "/rest/v1/tags").size(), 3);
  EXPECT_EQ(sent("POST", "/auth/v1/token").size(), signIns);
  // The hook refers to locals of this test by reference, and the engine outlives them.
  engine.onCompleted = nullptr;

  tenant->settings({{"token_lifetime", 7200}});  // the refreshed session lasts past the moved clock
  ASSERT_TRUE(upload().ok());
  EXPECT_EQ(sent("POST", "/auth/v1/token").size(), signIns + 1);
  token = client().auth().currentSession()->accessToken;
  EXPECT_EQ(engine.completedEntries, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  for (const std::string& id : ids) EXPECT_FALSE(backendRow("tags", id).isEmpty());
}

TEST_F(ConnectorTest, AChangeRefusedForAccessIsKeptToBeSentAgainOrLetGo) {
  start();
  auto handle = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
  ASSERT_TRUE(handle->initialize());
  std::shared_ptr<SyncDatabase> database(std::move(handle));
  // This test uses the real engine over a local database, because what it follows, a refused
  // change being stored, sent again or discarded, happens in the database's own tables. Local
  // inserts put their changes into the upload queue by themselves.
  LocalSyncEngine local(database);
  sql::Database& db = database->connection();
  const testing::TestUser owner = tenant->addUser(QStringLiteral("owner@example.test"));
  const std::string theirs = newId(), mine = newId(), other = newId();
  tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Theirs')"),
              {QString::fromStdString(theirs), owner.id});
  ASSERT_TRUE(db.execute("INSERT INTO documents (id, project_id, title) VALUES (?, ?, ?)", {mine, theirs, std::string(kPlanted)}));
  ASSERT_TRUE(db.execute("INSERT INTO documents (id, project_id, title) VALUES (?, ?, 'Gone')", {other, theirs}));

  ASSERT_TRUE(upload(local).ok());
  // A refused change leaves the queue, so it does not hold up later ones. What remains of it is
  // the entry read below: table, row id, operation and reason.
  EXPECT_EQ(local.uploadQueueLength().value(), 0);
  auto kept = readSkippedChanges(db);
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kept.value().size(), 2u);
  EXPECT_EQ(kept.value()[0].table, "documents");
  EXPECT_EQ(kept.value()[0].rowId, mine);
  EXPECT_EQ(kept.value()[0].operation, "put");
  EXPECT_EQ(kept.value()[0].reason, "not allowed for your account");
  EXPECT_TRUE(backendRow("documents", mine).isEmpty());

  // Let go: the entry goes, the local row stays as it is.
  ASSERT_TRUE(discardSkippedChange(db, "documents", other).ok());
  // Sent again once the owner lets the writer in: the row as it is now.
  tenant->addMember(QString::fromStdString(theirs), user.id);
  // The retry puts the row back into the upload queue, where the next upload takes it. It comes
  // after the writer was made a member, as the backend would otherwise refuse it again.
  ASSERT_TRUE(retrySkippedChange(db, "documents", mine).ok());
  EXPECT_EQ(local.uploadQueueLength().value(), 1);
  ASSERT_TRUE(upload(local).ok());
  EXPECT_EQ(backendRow("documents", mine).value("title").toString(), QString::fromLatin1(kPlanted));
  EXPECT_TRUE(backendRow("documents", other).isEmpty());
  EXPECT_TRUE(readSkippedChanges(db).value().empty());
  // A name that is not a synced table queues nothing.
  ASSERT_TRUE(recordSkippedChange(db, {"no_such_table", "x", "put", "r", {}}).ok());
  ASSERT_TRUE(retrySkippedChange(db, "no_such_table", "x").ok());
  EXPECT_EQ(local.uploadQueueLength().value(), 0);
}

// Only a project's owner deletes it: a member's delete is refused and kept in the
// writer's words, while the member's other writes land.
TEST_F(ConnectorTest, AMembersDeleteOfTheOwnersProjectIsRefusedAndTheirWritesLand) {
  start();
  const testing::TestUser owner = tenant->addUser(QStringLiteral("owner@example.test"));
  const std::string theirs = newId(), written = newId();
  tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Theirs')"),
              {QString::fromStdString(theirs), owner.id});
  tenant->addMember(QString::fromStdString(theirs), user.id);
  // Setting deleted_at on the project is a delete too, so both the patch and the remove are
  // refused with the same reason. The document before them lands, which shows that membership
  // gives the right to write.
  engine.queue = {change(UploadOperation::put, "documents", written, {{"project_id", theirs}, {"title", "Mine"}}),
                  change(UploadOperation::patch, "projects", theirs, {{"deleted_at", "2026-03-01T10:00:00Z"}}),
                  change(UploadOperation::remove, "projects", theirs)};
  ASSERT_TRUE(upload().ok());
  ASSERT_EQ(engine.skipped.size(), 2u);
  for (const SkippedChange& skipped : engine.skipped) {
    EXPECT_EQ(skipped.rowId, theirs);
    EXPECT_EQ(skipped.reason, "Only the project's owner can delete it") << skipped.operation;
  }
  // isNull is false for a missing key, so this fails as well if the project's row were gone, not
  // just if it were marked as deleted.
  EXPECT_TRUE(backendRow("projects", theirs).value("deleted_at").isNull());
  EXPECT_EQ(backendRow("projects", theirs).value("user_id").toString(), owner.id);
  EXPECT_EQ(backendRow("documents", written).value("title").toString(), QStringLiteral("Mine"));
}

TEST_F(ConnectorTest, WithoutAClientNothingIsUploadedAndNoCredentialsAreGiven) {
  SupabasePowerSyncConnectorDependencies deps;
  deps.client = [] { return std::shared_ptr<SupabaseClient>(); };
  // This connector stands alone: start is not called, so the fixture's own is null and the upload
  // helper cannot be used. A null client must end in an error with the queue untouched, and
  // without credentials.
  SupabasePowerSyncConnector offline(deps);
  engine.queue = {change(UploadOperation::put, "projects", newId(), {{"title", "P"}})};
  const auto outcome = awaitResult(offline.uploadData(engine));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message, "Supabase client not available");
  EXPECT_EQ(engine.queue.size(), 1u);
  EXPECT_FALSE(awaitResult(offline.fetchCredentials()).has_value());
}

TEST_F(ConnectorTest, AfterSignOutNothingIsSentAndTheChangesStayQueued) {
  start();
  const std::string project = ownProject();
  ASSERT_TRUE(awaitResult(client().auth().signOut()).ok());
  // Counted after the sign-out, which may send a request itself. The count must not move at all
  // afterwards, so not even an attempt to refresh is allowed.
  const int before = static_cast<int>(tenant->requests().size());
  engine.queue = {change(UploadOperation::put, "documents", newId(), {{"project_id", project}})};
  EXPECT_FALSE(upload().ok());
  EXPECT_EQ(engine.queue.size(), 1u);
  EXPECT_TRUE(SyncAuditLog::instance().entries().empty());
  EXPECT_EQ(static_cast<int>(tenant->requests().size()), before);
}

TEST_F(ConnectorTest, AFailedBatchStaysQueuedAndIsSentAgainWithoutHarm) {
  start();
  auto handle = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
  ASSERT_TRUE(handle->initialize());
  std::shared_ptr<SyncDatabase> database(std::move(handle));
  LocalSyncEngine local(database);
  sql::Database& db = database->connection();
  const std::string project = newId(), tag = newId();
  ASSERT_TRUE(db.execute("INSERT INTO projects (id, title) VALUES ('" + project + "', 'P')"));
  // The three inserts queue a project, a document whose id is no UUID, and a tag, in this order.
  // The project lands, the document is skipped, and the scripted answer for the tag is one that
  // can be retried, so the batch as a whole fails.
  ASSERT_TRUE(db.execute("INSERT INTO documents (id, project_id, title) VALUES ('old-doc', '" + project + "', 'D')"));
  ASSERT_TRUE(db.execute("INSERT INTO tags (id, project_id, name) VALUES ('" + tag + "', '" + project + "', 'T')"));
  scriptError("/rest/v1/tags", 404, R"({"code":"42883","message":"function does not exist"})");

  EXPECT_FALSE(upload(local).ok());
  // All three are still queued, the skipped document and the landed project included, as a batch
  // is completed whole or not at all.
  EXPECT_EQ(local.uploadQueueLength().value(), 3);
  EXPECT_EQ(SyncAuditLog::instance().entries().size(), 1u);

  ASSERT_TRUE(upload(local).ok());
  EXPECT_EQ(local.uploadQueueLength().value(), 0);
  // The skipped document was in the batch both times and is therefore recorded twice. The project
  // was also posted twice, but is a single row on the backend.
  EXPECT_EQ(auditReasons(), (std::vector<std::string>(2, "documents old-doc: Non-UUID id; expected UUID for Supabase sync")));
  EXPECT_EQ(sent("POST", "/rest/v1/projects").size(), 2);
  EXPECT_EQ(tenant->sql("SELECT count(*) AS n FROM projects WHERE id = $1", {QString::fromStdString(project)})
                .first().toObject().value("n").toInt(), 1);
  EXPECT_FALSE(backendRow("tags", tag).isEmpty());
}

TEST_F(ConnectorTest, AnAutomaticSnapshotIsUploadedAndPruningOlderOnesRaisesNoNotice) {
  start();
  const std::string project = ownProject(), document = newId();
  tenant->sql(QStringLiteral("INSERT INTO documents (id, project_id, title) VALUES ($1, $2, 'D')"),
              {QString::fromStdString(document), QString::fromStdString(project)});
  auto handle = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
  ASSERT_TRUE(handle->initialize());
  std::shared_ptr<SyncDatabase> database(std::move(handle));
  LocalSyncEngine local(database);
  sql::Database& db = database->connection();
  auto app = database::AppDatabase::powersync(db, database.get());
  // A full pool of timed snapshots under the earlier id form, which never
  // reached the backend: the next one prunes the oldest of them.
  for (int i = 0; i < binder::SnapshotRepository::kMaxAutoSnapshots; ++i) {
    // The id is a number, an underscore and the document's id, so it is not a UUID. With i at 3
    // the time is 2024-01-05T10:00:03.3Z; all these times lie before the snapshot the service
    // makes now, so the pruning meets these rows first.
    ASSERT_TRUE(db.execute("INSERT INTO document_snapshots (id, document_id, name, content, created_at, is_auto) "
                           "VALUES ('" + std::to_string(1704448800000000LL + i) + "_" + document + "', '" + document +
                           "', 'Auto-save', 'old', '2024-01-05T10:00:0" + std::to_string(i % 10) + "." +
                           std::to_string(i) + "Z', 1)"));
  }
  // The inserts above queued changes of their own. ps_crud is PowerSync's upload queue; emptying
  // it leaves just what the service does next to be counted.
  ASSERT_TRUE(db.execute("DELETE FROM ps_crud"));
  SyncNotificationCubit notifications;
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  binder::AutoSnapshotService service(
      std::make_shared<binder::SnapshotRepository>(*app),
      binder::AutoSnapshotSettings(std::make_shared<InMemoryPreferenceStore>()), timers);
  // The timer finds the text changed since the document was opened.
  service.start(document, [] { return std::string(kPlanted); }, "");
  // The fake timers jump 1,800,000 milliseconds, half an hour, without waiting. Stopping the
  // service afterwards keeps it from adding anything to the queue that is counted next.
  timers->advance(30 * 60 * 1000);
  service.stop();
  ASSERT_EQ(local.uploadQueueLength().value(), 2) << "the new snapshot and the pruned one";

  ASSERT_TRUE(upload(local).ok());
  EXPECT_EQ(local.uploadQueueLength().value(), 0);
  // The pruned snapshot's id is no UUID, which in other tables leads to a skipped change with an
  // entry and a notice. Here its delete passes silently and no request is sent, so ordinary
  // pruning does not alarm the writer.
  EXPECT_EQ(auditReasons(), std::vector<std::string>{});
  EXPECT_TRUE(notifications.state().notifications.empty());
  const QJsonArray stored = tenant->sql(QStringLiteral("SELECT * FROM document_snapshots WHERE document_id = $1"),
                                        {QString::fromStdString(document)});
  ASSERT_EQ(stored.size(), 1);
  const QJsonObject row = stored.first().toObject();
  EXPECT_EQ(row.value("content").toString(), QString::fromLatin1(kPlanted));
  EXPECT_EQ(row.value("is_auto").toInt(), 1);
  EXPECT_TRUE(row.value("name").toString().startsWith("Auto-save "));
  EXPECT_TRUE(sent("DELETE", "/rest/v1/document_snapshots").isEmpty());
}

}  // namespace
}  // namespace tellwick::sync

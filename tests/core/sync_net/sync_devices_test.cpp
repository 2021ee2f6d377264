// Two devices of one writer against the test backend: each its own local
// database and streaming engine, both signed in to one account. What one
// writes, renames or deletes reaches the other through the backend.

#include <gtest/gtest.h>

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "core/backend/supabase_service.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/upload_queue.h"
#include "core/sync_net/streaming_sync_engine.h"
#include "core/sync_net/supabase_powersync_connector.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::sync {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::waitUntil;

// The backend takes only UUID row ids.
const std::string kProject = "0b7c4c4e-6f43-4d8e-9b1e-1f7c2a9d0001";
const std::string kOtherProject = "0b7c4c4e-6f43-4d8e-9b1e-1f7c2a9d0002";
const std::string kDocument = "0b7c4c4e-6f43-4d8e-9b1e-1f7c2a9d0003";

// One simulated device. The engine is built over the same database, and being declared after it,
// is destroyed first. The tests edit rows straight through db(), as the application would, and
// leave it to the engine to carry them on.
struct Device {
  std::shared_ptr<SyncDatabase> database;
  std::unique_ptr<StreamingSyncEngine> engine;

  sql::Database& db() { return database->connection(); }
  // Gives the first column of the first row as text, so counts compare as "0" or "1200". A failed
  // statement and an empty result both read as "(none)"; inside a wait that simply counts as not
  // there yet, so a mistyped column shows up as a timeout.
  std::string value(const std::string& statement) {
    auto row = db().selectOne(statement);
    return row && row.value() ? (*row.value()).at(0).asText() : std::string("(none)");
  }
};

// Signs in once through the static SupabaseService; the devices of a test share that session and
// differ only in their database file and engine. A test makes devices with device(), brings them
// on-line with connect(), edits through db(), and waits with settle() before it compares local
// values with remote() ones.
class SyncDevicesTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    tenant_ = TestServer::tenant();
    ASSERT_NE(tenant_, nullptr);
    tenant_->reset();
    tenant_->settings(QJsonObject{{"sync_keepalive_ms", 300}});
    // An in-memory store holds what the service would otherwise keep in the platform's secure
    // storage, so a run neither reads nor leaves a session on the machine.
    SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), {}, {}, {}});
    user_ = tenant_->addUser(QStringLiteral("writer@example.test"));
    SupabaseService::resetForTesting();
    // The tenant's environment text has to be loaded before initialize(), and the sign-in below
    // needs the client that initialize() sets up.
    SupabaseService::loadEnvFromText(tenant_->envText());
    auto initialized = SupabaseService::initialize();
    ASSERT_TRUE(waitUntil([&] { return initialized.isFinished(); }, 20000));
    auto signedIn = (*SupabaseService::requireClient())->auth().signInWithPassword(user_.email, user_.password);
    ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }, 20000));
    ASSERT_TRUE(signedIn.result().ok());
  }
  void TearDown() override {
    // The engines go before the service is reset, so none of them is still streaming or uploading
    // through a client that is being taken away.
    devices_.clear();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }
  // Makes a device that is off-line until connect() is called. The name is the database's file
  // name, so each device of a test needs a different one. The returned reference stays good when
  // more devices are added: the vector holds pointers, and its growth moves those and not the
  // Device itself, which lets a test add a third device while it still uses the first two.
  Device& device(const QString& name) {
    auto made = std::make_unique<Device>();
    made->database = plaintextDatabaseFactory(powerSyncSchema(), path(name));
    EXPECT_TRUE(made->database->initialize());
    StreamingSyncEngineDependencies deps;
    const std::string userId = user_.id.toStdString();
    // The id is captured by value, so the callback does not depend on the fixture's user_ or on
    // this function's locals.
    deps.currentUserId = [userId] { return std::optional<std::string>(userId); };
    made->engine = std::make_unique<StreamingSyncEngine>(made->database, deps);
    devices_.push_back(std::move(made));
    return *devices_.back();
  }
  // Gives the engine a new connector at each call, so a device can be connected again after a
  // disconnect. A failed ASSERT here leaves only this helper; the test body goes on with the
  // failure recorded.
  void connect(Device& device) {
    auto connected = device.engine->connect(std::make_shared<SupabasePowerSyncConnector>());
    ASSERT_TRUE(waitUntil([&] { return connected.isFinished(); }, 20000));
    ASSERT_TRUE(connected.result()) << connected.result().error().describe();
  }
  // Until `holds` on the device and nothing is left to upload anywhere.
  bool settle(Device&, const std::function<bool()>& holds) {
    // The Device argument is not used; it only tells the reader which device the condition is
    // about. The queues of all devices in the test are looked at, including those that are
    // off-line, so do not call this while a disconnected device has edits waiting: it would run
    // its full 20 seconds and return false.
    return waitUntil(
        [&] {
          for (auto& each : devices_) {
            // A queue whose length cannot be read counts as 1, that is as not empty, so an error
            // keeps the wait going instead of ending it early.
            if (uploadQueueLength(each->db()).valueOr(1) != 0) return false;
          }
          return holds();
        },
        20000);
  }
  // Asks the backend's own database, past both devices. The answer is the first field of the first
  // row, and as QJsonObject orders its fields by key and not by the SELECT list, a statement given
  // here should select one column. Numbers come back as text, and no rows as "(none)", in step
  // with Device::value().
  std::string remote(const QString& statement) {
    const QJsonArray rows = tenant_->sql(statement);
    return rows.isEmpty() ? std::string("(none)")
                          : rows.first().toObject().begin().value().toVariant().toString().toStdString();
  }

  tellwick::testing::TestTenant* tenant_ = nullptr;
  tellwick::testing::TestUser user_;
  // Owns the devices; settle() walks it to see every upload queue.
  std::vector<std::unique_ptr<Device>> devices_;
};

TEST_F(SyncDevicesTest, WritesRenamesAndDeletesReachTheOtherDevice) {
  Device& a = device(QStringLiteral("a.db"));
  Device& b = device(QStringLiteral("b.db"));
  const std::string user = user_.id.toStdString();
  // Written before the first connection: the first upload sends them.
  ASSERT_TRUE(
      a.db().execute("INSERT INTO projects (id, user_id, title) VALUES ('" + kProject + "', '" + user + "', 'Novel')"));
  // The project is inserted before the document that names it, and both wait in A's queue as there
  // is no connection yet.
  ASSERT_TRUE(a.db().execute("INSERT INTO documents (id, project_id, title, word_count) VALUES ('" + kDocument +
                             "', '" + kProject + "', 'Chapter One', 1200)"));
  connect(a);
  connect(b);
  // When this returns, the row has gone up from A and come down to B, and both queues are empty,
  // so the checks below need no waits of their own.
  ASSERT_TRUE(settle(
      b, [&] { return b.value("SELECT title FROM documents WHERE id = '" + kDocument + "'") == "Chapter One"; }));
  EXPECT_EQ(b.value("SELECT word_count FROM documents WHERE id = '" + kDocument + "'"), "1200");
  EXPECT_EQ(remote(QString::fromStdString("SELECT title FROM documents WHERE id = '" + kDocument + "'")),
            "Chapter One");
  EXPECT_EQ(uploadQueueLength(b.db()).value(), 0) << "downloaded rows are not sent back";

  // Now the other way round: B changes a row it did not create, which shows that a downloaded row
  // can be edited and sent like a local one.
  ASSERT_TRUE(b.db().execute("UPDATE documents SET title = 'The Beginning' WHERE id = '" + kDocument + "'"));
  ASSERT_TRUE(settle(
      a, [&] { return a.value("SELECT title FROM documents WHERE id = '" + kDocument + "'") == "The Beginning"; }));

  ASSERT_TRUE(a.db().execute("DELETE FROM documents WHERE id = '" + kDocument + "'"));
  // The test has one document in all, so a count of 0 means that the delete itself reached B. The
  // same count on the backend then shows that the row is gone there too, and not merely from the
  // two devices.
  ASSERT_TRUE(settle(b, [&] { return b.value("SELECT COUNT(*) FROM documents") == "0"; }));
  EXPECT_EQ(remote(QStringLiteral("SELECT COUNT(*) AS n FROM documents")), "0");
}

// B edits off-line while A changes the same document; B's upload then wins
// on the backend (last write wins), and B keeps A's version as a snapshot and
// says so, whether its upload comes before its download sees A's change or
// B never had a checkpoint at all.
TEST_F(SyncDevicesTest, AnUploadThatReplacesTheOtherDevicesEditKeepsItsVersion) {
  Device& a = device(QStringLiteral("a.db"));
  Device& b = device(QStringLiteral("b.db"));
  const std::string user = user_.id.toStdString();
  const std::string doc = "SELECT content FROM documents WHERE id = '" + kDocument + "'";
  ASSERT_TRUE(
      a.db().execute("INSERT INTO projects (id, user_id, title) VALUES ('" + kProject + "', '" + user + "', 'Novel')"));
  ASSERT_TRUE(a.db().execute("INSERT INTO documents (id, project_id, title, content) VALUES ('" + kDocument + "', '" +
                             kProject + "', 'Chapter One', 'Mara lit the lamps.')"));
  connect(a);
  connect(b);
  ASSERT_TRUE(settle(b, [&] { return b.value(doc) == "Mara lit the lamps."; }));
  // result() blocks until the disconnect is done. From here B's edits stay in its queue and A's
  // changes do not reach B, which is what sets up the conflict.
  ASSERT_TRUE(b.engine->disconnect().result());

  // Both devices live in this process and announce through the same replacedVersions(), so `told`
  // gathers the news of both. The `own` flag tells them apart: false where a device kept the
  // other's text, true where it kept its own.
  std::vector<ReplacedVersion> told;
  // Declared after `told`, so the subscription goes first when the test ends and the callback does
  // not outlive the vector it writes to.
  Subscription heard = replacedVersions().listen([&](const ReplacedVersion& v) { told.push_back(v); });
  ASSERT_TRUE(b.db().execute("UPDATE documents SET content = 'The harbour slept.' WHERE id = '" + kDocument + "'"));
  ASSERT_TRUE(a.db().execute("UPDATE documents SET content = 'Mara lit the lamps at dusk.' WHERE id = '" + kDocument + "'"));
  // A's text must be on the backend before B uploads. Were B first, its upload would find only the
  // text it had started from, and there would be no foreign version to keep.
  ASSERT_TRUE(waitUntil(
      [&] {
        return remote(QString::fromStdString("SELECT content FROM documents WHERE id = '" + kDocument + "'")) ==
               "Mara lit the lamps at dusk.";
      },
      20000));

  // B's queue goes up before its stream runs again.
  SupabasePowerSyncConnector connector;
  // uploadData() is called directly, without connecting the engine, so B learns of A's edit from
  // the upload alone and not from its download stream.
  auto uploaded = connector.uploadData(*b.engine);
  ASSERT_TRUE(waitUntil([&] { return uploaded.isFinished(); }, 20000));
  ASSERT_TRUE(uploaded.result()) << uploaded.result().error().describe();
  EXPECT_EQ(remote(QString::fromStdString("SELECT content FROM documents WHERE id = '" + kDocument + "'")),
            "The harbour slept.");
  const std::string snapshot = "SELECT name || '|' || content FROM document_snapshots WHERE document_id = '" +
                               kDocument + "'";
  EXPECT_EQ(b.value(snapshot), "Before sync replaced|Mara lit the lamps at dusk.");
  // The snapshot's id is made on the device, so the expected value has to read it back from B's
  // table.
  const ReplacedVersion theirsKept{kDocument, b.value("SELECT id FROM document_snapshots"), false};
  // The announcement may come after the upload's future has finished, hence a wait and not a plain
  // check.
  ASSERT_TRUE(waitUntil([&] { return std::count(told.begin(), told.end(), theirsKept) == 1; }, 20000));
  EXPECT_EQ(remote(QStringLiteral("SELECT COUNT(*) AS n FROM document_snapshots")), "0")
      << "the kept version stays on this device";

  // A, on-line, takes B's text and, its own edit being the one replaced,
  // keeps that as the same snapshot and is told; nobody is told twice.
  connect(b);
  // B's queue is already empty, so connecting it sends nothing new; what A waits for is the text B
  // uploaded above, arriving on A's stream.
  ASSERT_TRUE(settle(a, [&] { return a.value(doc) == "The harbour slept."; }));
  EXPECT_EQ(a.value(snapshot), "Before sync replaced|Mara lit the lamps at dusk.");
  // Two in all: B's, with own = false, and A's, with own = true. The counts of one each that
  // follow rule out the same device being told twice.
  ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }, 20000));
  EXPECT_EQ(std::count(told.begin(), told.end(), theirsKept), 1);
  EXPECT_EQ(std::count(told.begin(), told.end(),
                       ReplacedVersion{kDocument, a.value("SELECT id FROM document_snapshots"), true}),
            1);
  // B has been on-line again since its upload, so this also shows that its download did not store
  // A's version a second time.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM document_snapshots"), "1");
  EXPECT_EQ(a.value("SELECT COUNT(*) FROM document_snapshots"), "1");
  ASSERT_TRUE(b.engine->disconnect().result());

  // A device that never had a checkpoint (a copied library) uploads at once.
  Device& c = device(QStringLiteral("c.db"));
  // C enters the same project and document ids by hand, as a copied library would hold them. To C
  // these are new local rows, queued for upload, with nothing ever downloaded to compare them
  // with.
  ASSERT_TRUE(
      c.db().execute("INSERT INTO projects (id, user_id, title) VALUES ('" + kProject + "', '" + user + "', 'Novel')"));
  ASSERT_TRUE(c.db().execute("INSERT INTO documents (id, project_id, title, content) VALUES ('" + kDocument + "', '" +
                             kProject + "', 'Chapter One', 'An older copy.')"));
  SupabasePowerSyncConnector first;
  auto sent = first.uploadData(*c.engine);
  ASSERT_TRUE(waitUntil([&] { return sent.isFinished(); }, 20000));
  ASSERT_TRUE(sent.result()) << sent.result().error().describe();
  // What C keeps is the backend's text at that moment, B's "The harbour slept.", and not A's
  // earlier one. C's own older copy then stands on the backend, as the last write.
  EXPECT_EQ(c.value(snapshot), "Before sync replaced|The harbour slept.");
  EXPECT_EQ(remote(QString::fromStdString("SELECT content FROM documents WHERE id = '" + kDocument + "'")),
            "An older copy.");
  ASSERT_TRUE(waitUntil(
      [&] {
        // Looks for C's snapshot id instead of counting entries: A is still connected and may have
        // news of its own about the same change.
        return std::any_of(told.begin(), told.end(), [&](const ReplacedVersion& v) {
          return v.snapshotId == c.value("SELECT id FROM document_snapshots") && !v.own;
        });
      },
      20000));
}

// Both devices edit off-line; A comes back first, then B, whose change is
// the later one and wins on the backend. A's off-line text is not lost: A
// keeps it as "Before sync replaced" and is told, B keeps it as well, and
// neither snapshot goes to the backend. A plain later edit of B's replaces
// nothing, so A keeps nothing more.
TEST_F(SyncDevicesTest, TheDeviceWhoseOfflineEditWasReplacedKeepsItsOwnText) {
  Device& a = device(QStringLiteral("a.db"));
  Device& b = device(QStringLiteral("b.db"));
  const std::string user = user_.id.toStdString();
  const std::string doc = "SELECT content FROM documents WHERE id = '" + kDocument + "'";
  // Joins all snapshots of the document into one string with ';' between them, so a single
  // comparison checks both the text and that there is just one: a second snapshot would make it
  // "...|x;...|y".
  const std::string snapshots = "SELECT group_concat(name || '|' || content, ';') FROM document_snapshots "
                                "WHERE document_id = '" + kDocument + "'";
  ASSERT_TRUE(
      a.db().execute("INSERT INTO projects (id, user_id, title) VALUES ('" + kProject + "', '" + user + "', 'Novel')"));
  ASSERT_TRUE(a.db().execute("INSERT INTO documents (id, project_id, title, content) VALUES ('" + kDocument + "', '" +
                             kProject + "', 'Chapter One', 'The tide came in.')"));
  connect(a);
  connect(b);
  ASSERT_TRUE(settle(b, [&] { return b.value(doc) == "The tide came in."; }));
  // Both go off-line from the same text, so neither of the two edits below is made with knowledge
  // of the other.
  ASSERT_TRUE(a.engine->disconnect().result());
  ASSERT_TRUE(b.engine->disconnect().result());

  std::vector<ReplacedVersion> told;
  Subscription heard = replacedVersions().listen([&](const ReplacedVersion& v) { told.push_back(v); });
  ASSERT_TRUE(a.db().execute("UPDATE documents SET content = 'Ilse rowed out alone.' WHERE id = '" + kDocument + "'"));
  ASSERT_TRUE(b.db().execute("UPDATE documents SET content = 'The boats stayed in.' WHERE id = '" + kDocument + "'"));
  connect(a);
  // This wait fixes the order. B may connect only when A's text is on the backend; otherwise
  // either device could end up as the later writer and the checks below would have no certain
  // winner.
  ASSERT_TRUE(waitUntil(
      [&] {
        return remote(QString::fromStdString("SELECT content FROM documents WHERE id = '" + kDocument + "'")) ==
               "Ilse rowed out alone.";
      },
      20000));
  connect(b);
  // A is on-line and has no edits left, so it receives B's text through its stream and has to
  // notice that its own upload was replaced.
  ASSERT_TRUE(settle(a, [&] { return a.value(doc) == "The boats stayed in."; }));
  EXPECT_EQ(remote(QString::fromStdString("SELECT content FROM documents WHERE id = '" + kDocument + "'")),
            "The boats stayed in.");

  EXPECT_EQ(a.value(snapshots), "Before sync replaced|Ilse rowed out alone.");
  EXPECT_EQ(b.value(snapshots), "Before sync replaced|Ilse rowed out alone.");
  ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }, 20000));
  // A's snapshot holds A's own words, so `own` is true. The entry with own = false is B's, which
  // kept the same words as the other device's version.
  const ReplacedVersion ownKept{kDocument, a.value("SELECT id FROM document_snapshots"), true};
  EXPECT_EQ(std::count(told.begin(), told.end(), ownKept), 1) << "A is told once, of its own text";
  EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const ReplacedVersion& v) { return !v.own; }), 1);
  EXPECT_EQ(remote(QStringLiteral("SELECT COUNT(*) AS n FROM document_snapshots")), "0");

  // B edits again on top of what both now hold: nothing is replaced.
  ASSERT_TRUE(b.db().execute("UPDATE documents SET content = 'The boats stayed in till noon.' WHERE id = '" +
                             kDocument + "'"));
  // Waits until A, the device that could keep another copy, has the new text. Only then do an
  // unchanged count of 1 and still two announcements mean that nothing was replaced.
  ASSERT_TRUE(settle(a, [&] { return a.value(doc) == "The boats stayed in till noon."; }));
  EXPECT_EQ(a.value("SELECT COUNT(*) FROM document_snapshots"), "1");
  EXPECT_EQ(told.size(), 2u);
}

// B has read three documents, edits all three off-line (the first twice)
// while A changes the second: B's batch reads the backend's copies in one
// request, keeps only A's version of the second, and its own second edit
// of the first is no conflict with its first.
TEST_F(SyncDevicesTest, OneReadOfTheBackendsCopiesServesAWholeUploadBatch) {
  Device& a = device(QStringLiteral("a.db"));
  Device& b = device(QStringLiteral("b.db"));
  const std::string user = user_.id.toStdString();
  // The index ties ids to texts: ids[i] starts as "First text i" and ends as "B wrote i.". A
  // changes only ids[1], and only ids[0] is edited twice by B.
  const std::vector<std::string> ids = {kDocument, "0b7c4c4e-6f43-4d8e-9b1e-1f7c2a9d0004",
                                        "0b7c4c4e-6f43-4d8e-9b1e-1f7c2a9d0005"};
  ASSERT_TRUE(
      a.db().execute("INSERT INTO projects (id, user_id, title) VALUES ('" + kProject + "', '" + user + "', 'Novel')"));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(a.db().execute("INSERT INTO documents (id, project_id, title, content) VALUES ('" + ids[i] + "', '" +
                               kProject + "', 'Chapter', 'First text " + std::to_string(i) + "')"));
  }
  connect(a);
  connect(b);
  const auto contentOf = [](const std::string& id) { return "SELECT content FROM documents WHERE id = '" + id + "'"; };
  ASSERT_TRUE(settle(b, [&] { return b.value(contentOf(ids[2])) == "First text 2"; }));
  ASSERT_TRUE(b.engine->disconnect().result());

  ASSERT_TRUE(a.db().execute("UPDATE documents SET content = 'A was here.' WHERE id = '" + ids[1] + "'"));
  // The change has to be on the backend before B's batch reads the copies there, or that batch
  // would have no conflict to find.
  ASSERT_TRUE(waitUntil([&] { return remote(QString::fromStdString(contentOf(ids[1]))) == "A was here."; }, 20000));
  // With the loop below this queues four updates for three documents: ids[0] gets "B, once." and
  // then "B wrote 0.". When the second is sent, the backend's text differs from what B had
  // downloaded, but it is B's own.
  ASSERT_TRUE(b.db().execute("UPDATE documents SET content = 'B, once.' WHERE id = '" + ids[0] + "'"));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(b.db().execute("UPDATE documents SET content = 'B wrote " + std::to_string(i) + ".' WHERE id = '" +
                               ids[i] + "'"));
  }
  // Counts the GET requests for the documents table in the tenant's request log; the comparison
  // yields true or false and so adds 1 or 0.
  const auto documentReads = [&] {
    int n = 0;
    for (const auto& request : tenant_->requests()) {
      const QJsonObject r = request.toObject();
      n += r.value(QStringLiteral("method")).toString() == QStringLiteral("GET") &&
           r.value(QStringLiteral("path")).toString() == QStringLiteral("/rest/v1/documents");
    }
    return n;
  };
  // The log also holds what came before, so only the difference across B's upload is judged.
  const int readsBefore = documentReads();

  SupabasePowerSyncConnector connector;
  auto uploaded = connector.uploadData(*b.engine);
  ASSERT_TRUE(waitUntil([&] { return uploaded.isFinished(); }, 20000));
  ASSERT_TRUE(uploaded.result()) << uploaded.result().error().describe();
  // One request for four queued updates over three documents; a read per document would give 3,
  // and a read per update 4.
  EXPECT_EQ(documentReads() - readsBefore, 1);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(remote(QString::fromStdString(contentOf(ids[i]))), "B wrote " + std::to_string(i) + ".");
  }
  // ids[0] and ids[2] leave no snapshot: nobody but B had changed them.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM document_snapshots"), "1");
  EXPECT_EQ(b.value("SELECT document_id || '|' || content FROM document_snapshots"), ids[1] + "|A was here.");
}

TEST_F(SyncDevicesTest, AFreshDeviceResumesFromItsCursorAndARefusedStreamFailsTheConnect) {
  Device& a = device(QStringLiteral("a.db"));
  const std::string user = user_.id.toStdString();
  ASSERT_TRUE(
      a.db().execute("INSERT INTO projects (id, user_id, title) VALUES ('" + kProject + "', '" + user + "', 'Novel')"));
  connect(a);
  ASSERT_TRUE(settle(a, [&] { return remote(QStringLiteral("SELECT COUNT(*) AS n FROM projects")) == "1"; }));
  // The cursor has to be stored before the disconnect, as it is what the second connect resumes
  // from.
  ASSERT_TRUE(waitUntil([&] { return syncStateValue(a.db(), kSyncCursorKey).value().has_value(); }, 20000));
  EXPECT_TRUE(a.engine->status().hasSynced);
  ASSERT_TRUE(a.engine->disconnect().result());

  // Written straight into the backend's table while A is off-line, so the row can reach A only by
  // its stream. The user id is bound as $1.
  tenant_->sql(QString::fromStdString("INSERT INTO projects (id, user_id, title) VALUES ('" + kOtherProject +
                                      "', $1, 'Written elsewhere')"),
               {user_.id});
  connect(a);
  ASSERT_TRUE(waitUntil(
      [&] { return a.value("SELECT title FROM projects WHERE id = '" + kOtherProject + "'") == "Written elsewhere"; },
      20000));
  // Each stream request in the log overwrites `after`, so the loop ends with the value the latest
  // one sent. The first stream's request is in the log as well, which is why the search does not
  // stop at the first match.
  QString after;
  for (const auto& request : tenant_->requests()) {
    const QJsonObject o = request.toObject();
    if (o.value("path").toString() == QLatin1String(kSyncStreamPath)) {
      after = QJsonDocument::fromJson(o.value("body").toString().toUtf8()).object().value("after").toString();
    }
  }
  EXPECT_FALSE(after.isEmpty()) << "the second stream starts from the stored cursor";
  ASSERT_TRUE(a.engine->disconnect().result());

  // Has the backend answer the stream's path with status 500 instead of opening a stream.
  tenant_->script(QJsonObject{{"path", QString::fromLatin1(kSyncStreamPath)},
                              {"reply", QJsonObject{{"status", 500}, {"body", "{}"}}}});
  // Calls the engine directly because the connect() helper asserts success. The future must still
  // finish, carrying an error, and not hang while the stream is refused.
  auto refused = a.engine->connect(std::make_shared<SupabasePowerSyncConnector>());
  ASSERT_TRUE(waitUntil([&] { return refused.isFinished(); }, 20000));
  EXPECT_FALSE(refused.result());
}

}  // namespace
}  // namespace tellwick::sync

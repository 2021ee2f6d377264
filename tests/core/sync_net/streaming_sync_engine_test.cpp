// The engine's network half against a loopback server written to by hand:
// connecting, the stream's checkpoints and cursor, credentials renewed on a
// refusal, the upload loop and the first full upload.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/upload_queue.h"
#include "core/sync_net/streaming_sync_engine.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::sync {
namespace {

using tellwick::testing::waitUntil;

// Every connection is kept; the test answers each by its index.
class StreamServer {
 public:
  // Held by shared pointer because the readyRead handler keeps its own reference, so the request
  // buffer stays put when the vector of connections grows. The socket is a child of the server,
  // which deletes it.
  struct Connection {
    QTcpSocket* socket = nullptr;
    QByteArray request;
  };

  StreamServer() {
    // With no port given the system picks a free one, which is why url() asks the server for it.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One signal can stand for several waiting connections, so the loop drains them all; their
      // order fixes the indexes the tests use.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connections_.push_back(connection);
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [connection] { connection->request += connection->socket->readAll(); });
      }
    });
  }
  std::string url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()).toStdString(); }
  // Waits for the request numbered `count`, starting from 1, not merely for its connection. It
  // counts as complete once the blank line after the headers has come and the body ends in a
  // closing brace, so it suits requests that carry a JSON object.
  bool waitForRequests(std::size_t count) {
    return waitUntil([&] {
      if (connections_.size() < count) return false;
      const QByteArray& request = connections_[count - 1]->request;
      const qsizetype end = request.indexOf("\r\n\r\n");
      return end >= 0 && request.size() > end + 4 && request.endsWith('}');
    });
  }
  std::size_t count() const { return connections_.size(); }
  QByteArray request(std::size_t i) const { return connections_.at(i)->request; }
  QJsonObject body(std::size_t i) const {
    const QByteArray& request = connections_.at(i)->request;
    return QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4)).object();
  }
  // The header gives no length, so the body lasts until the connection closes. A 200 therefore
  // stays open as a stream that send() can add lines to, while any other status is closed at once
  // and is a finished reply.
  void answer(std::size_t i, int status) {
    send(i, "HTTP/1.1 " + QByteArray::number(status) +
                " X\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n");
    if (status != 200) close(i);
  }
  void send(std::size_t i, const QByteArray& bytes) {
    connections_.at(i)->socket->write(bytes);
    connections_.at(i)->socket->flush();
  }
  void close(std::size_t i) { connections_.at(i)->socket->disconnectFromHost(); }

 private:
  QTcpServer server_;
  std::vector<std::shared_ptr<Connection>> connections_;
};

// Answers each call with a future that is already finished, so delays in these tests come from the
// engine, the server or the fake timers. The counters and the failure switch are public for the
// tests to set and read.
class FakeConnector final : public SyncConnector {
 public:
  explicit FakeConnector(std::string endpoint) : endpoint(std::move(endpoint)) {}
  QFuture<std::optional<SyncCredentials>> fetchCredentials() override {
    // The token carries the number of its fetch, so a request's Authorization header shows which
    // fetch it came from.
    ++fetches;
    if (!hasCredentials) return QtFuture::makeReadyFuture(std::optional<SyncCredentials>());
    return QtFuture::makeReadyFuture(
        std::optional<SyncCredentials>(SyncCredentials{endpoint, "token-" + std::to_string(fetches), std::nullopt}));
  }
  void invalidateCredentials() override { ++invalidations; }
  QFuture<Result<void, SyncError>> uploadData(SyncEngine& engine) override {
    ++uploads;
    // Fails the next given number of uploads. It returns before the batch is read or completed, so
    // the changes stay in the queue for another try.
    if (failUploads > 0) {
      --failUploads;
      return QtFuture::makeReadyFuture(Result<void, SyncError>(fail(SyncError{"NetworkError", "offline"})));
    }
    auto batch = engine.nextUploadBatch(100);
    if (!batch) return QtFuture::makeReadyFuture(Result<void, SyncError>(fail(batch.error())));
    // Notes each change as table/rowId, which lets the tests check both what was sent and that it
    // was sent once.
    for (const UploadChange& change : batch.value().changes) sent.push_back(change.table + "/" + change.rowId);
    return QtFuture::makeReadyFuture(engine.completeUploadBatch(batch.value()));
  }

  std::string endpoint;
  bool hasCredentials = true;
  int fetches = 0;
  int invalidations = 0;
  int uploads = 0;
  int failUploads = 0;
  std::vector<std::string> sent;
};

template <class T>
std::optional<T> settled(QFuture<T> future) {
  // Nullopt means the future never finished. The result is read only afterwards, since reading an
  // unfinished future would block. For futures holding a Result, callers therefore check twice:
  // that it settled, then that it succeeded.
  if (!waitUntil([&] { return future.isFinished(); })) return std::nullopt;
  return future.result();
}

class StreamingSyncEngineTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    std::shared_ptr<SyncDatabase> handle = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
    ASSERT_TRUE(handle->initialize());
    database_ = handle;
    connector_ = std::make_shared<FakeConnector>(server_.url());
  }
  // Creates the engine on first use, so a test can write rows or set the user before any engine
  // exists.
  StreamingSyncEngine& engine() {
    if (!engine_) {
      StreamingSyncEngineDependencies deps;
      // The engine's waits run on these timers and pass only when a test advances them.
      deps.timers = timers_;
      // Reads the member at each call, so the user may also change after the engine is made.
      deps.currentUserId = [this] { return userId_; };
      engine_ = std::make_unique<StreamingSyncEngine>(database_, deps);
    }
    return *engine_;
  }
  // Connects and answers the stream with `first` as its first line.
  void connectWith(const QByteArray& first = "{\"keepalive\":{\"token_expires_in\":300}}\n") {
    // The future settles only after the stream's first line, so it is kept aside while the request
    // is awaited and answered; waiting on it here would time out.
    auto connected = engine().connect(connector_);
    ASSERT_TRUE(server_.waitForRequests(server_.count() + 1));
    // Answers the newest connection, so the helper works for reconnects as well.
    const std::size_t last = server_.count() - 1;
    server_.answer(last, 200);
    server_.send(last, first);
    auto outcome = settled(connected);
    ASSERT_TRUE(outcome && *outcome) << (outcome ? outcome->error().describe() : "did not settle");
    EXPECT_TRUE(engine().status().connected);
  }
  sql::Database& db() { return database_->connection(); }
  void exec(const std::string& statement) { ASSERT_TRUE(db().execute(statement)) << statement; }
  // A failed query and an empty result both give "(none)", which matches none of the expected
  // values. Numbers come back as text, hence comparisons such as "0".
  std::string text(const std::string& statement) {
    auto row = db().selectOne(statement);
    return row && row.value() ? (*row.value()).at(0).asText() : std::string("(none)");
  }
  std::int64_t queued() { return uploadQueueLength(db()).value(); }

  StreamServer server_;
  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<SyncDatabase> database_;
  std::shared_ptr<FakeConnector> connector_;
  std::optional<std::string> userId_;
  // Declared last, so it is destroyed first, while the server, the timers and the user id it reads
  // are still there.
  std::unique_ptr<StreamingSyncEngine> engine_;
};

TEST_F(StreamingSyncEngineTest, RowsArriveAtTheirCheckpointAndTheCursorResumesTheNextStream) {
  LogCapture log;
  connectWith("{\"put\":{\"table\":\"documents\",\"id\":\"d1\",\"data\":{\"title\":\"Chapter One\"}},\"cursor\":\"1\"}\n");
  EXPECT_TRUE(server_.request(0).contains("Authorization: Bearer token-1"));
  EXPECT_TRUE(server_.request(0).startsWith("POST /sync/stream "));
  // No cursor has been stored yet, so the first stream asks from the beginning.
  EXPECT_TRUE(server_.body(0).value(QStringLiteral("after")).isNull());
  // Neither line may end the stream: the unparsable one is skipped and counted, the unknown table
  // is named in the log, and the valid row after them still arrives.
  server_.send(0, "not json\n{\"put\":{\"table\":\"no_such_table\",\"id\":\"x\",\"data\":{}}}\n");
  server_.send(0, "{\"put\":{\"table\":\"documents\",\"id\":\"d2\",\"data\":{\"title\":\"Two\"}}}\n");
  // Shows that rows have been received, so the empty table below means they are being held back
  // and not merely late.
  ASSERT_TRUE(waitUntil([&] { return engine().status().downloading; }));
  EXPECT_EQ(text("SELECT COUNT(*) FROM documents"), "0") << "nothing is applied before its checkpoint";

  server_.send(0, "{\"checkpoint_complete\":{\"cursor\":\"7\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return syncStateValue(db(), kSyncCursorKey).value() == std::optional<std::string>("7"); }));
  // The inner ORDER BY fixes the order in which group_concat joins the titles.
  EXPECT_EQ(text("SELECT group_concat(title, '|') FROM (SELECT title FROM documents ORDER BY id)"), "Chapter One|Two");
  EXPECT_EQ(queued(), 0) << "downloaded rows are not sent back";
  EXPECT_TRUE(engine().status().hasSynced);
  EXPECT_TRUE(log.contains(QStringLiteral("skipped 1 malformed sync stream line(s)")));
  EXPECT_TRUE(log.contains(QStringLiteral("no_such_table")));

  server_.send(0, "{\"remove\":{\"table\":\"documents\",\"id\":\"d1\"}}\n{\"checkpoint_complete\":{\"cursor\":\"8\"}}\n");
  // The cursor is stored after the rows are in: wait for it, or the next stream starts after "7".
  ASSERT_TRUE(waitUntil([&] { return syncStateValue(db(), kSyncCursorKey).value() == std::optional<std::string>("8"); }));
  EXPECT_EQ(text("SELECT COUNT(*) FROM documents"), "1");

  ASSERT_TRUE(settled(engine().disconnect()));
  connectWith();
  // The second stream resumes from the last stored checkpoint, 8.
  EXPECT_EQ(server_.body(1).value(QStringLiteral("after")).toString(), QStringLiteral("8"));
  EXPECT_EQ(server_.body(1).value(QStringLiteral("client_id")), server_.body(0).value(QStringLiteral("client_id")));
}

TEST_F(StreamingSyncEngineTest, ConnectFailsWithoutCredentialsOnAnHttpErrorAndWhenDisconnectedMeanwhile) {
  {
    connector_->hasCredentials = false;
    auto outcome = settled(engine().connect(connector_));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    // Without credentials the engine gives up before opening a connection.
    EXPECT_EQ(server_.count(), 0u);
    connector_->hasCredentials = true;
  }
  {
    auto connecting = engine().connect(connector_);
    ASSERT_TRUE(server_.waitForRequests(1));
    server_.answer(0, 500);
    auto outcome = settled(connecting);
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_NE(outcome->error().message.find("HTTP 500"), std::string::npos);
    // A first connection that fails is reported and dropped; the engine does not go on trying in
    // the background.
    EXPECT_FALSE(engine().status().connecting);
  }
  {
    // A stream that never sends its first line: the disconnect ends the wait.
    auto connecting = engine().connect(connector_);
    ASSERT_TRUE(server_.waitForRequests(2));
    // A 200 status alone does not settle the connection, because the engine still waits for a
    // line.
    server_.answer(1, 200);
    (void)engine().disconnect();
    auto outcome = settled(connecting);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    server_.send(1, "{\"keepalive\":{}}\n");
    // Lets the late line be delivered, if anything still listens, before the status is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine().status().connected) << "a line after the teardown connects nothing";
  }
}

// Two ways a token can run out: the server refuses it with a 401, or a keepalive reports no time
// left. Each leads to an invalidation, a fresh fetch and a new request, so tokens 1, 2 and 3 go
// out in requests 0, 1 and 2.
TEST_F(StreamingSyncEngineTest, ARefusedOrExpiredTokenIsRenewedAndTheStreamOpenedAgain) {
  auto connecting = engine().connect(connector_);
  ASSERT_TRUE(server_.waitForRequests(1));
  server_.answer(0, 401);
  ASSERT_TRUE(server_.waitForRequests(2));
  EXPECT_EQ(connector_->invalidations, 1);
  EXPECT_TRUE(server_.request(1).contains("Bearer token-2"));
  server_.answer(1, 200);
  // This line does two things: as the first line it completes the connection, and its zero
  // lifetime starts the second renewal.
  server_.send(1, "{\"keepalive\":{\"token_expires_in\":0}}\n");
  auto outcome = settled(connecting);
  ASSERT_TRUE(outcome && *outcome);
  ASSERT_TRUE(server_.waitForRequests(3));
  EXPECT_EQ(connector_->invalidations, 2);
  EXPECT_TRUE(engine().status().connected) << "a renewal is no lost connection";
  EXPECT_TRUE(server_.request(2).contains("Bearer token-3"));
  server_.answer(2, 200);
  exec("INSERT INTO documents (id, title) VALUES ('after', 'Written after the renewal')");
  // The upload waits on the fake timers, so each poll moves them 50 ms forward.
  ASSERT_TRUE(waitUntil([&] {
    timers_->advance(50);
    return queued() == 0;
  })) << "changes still upload after a renewal";
  EXPECT_EQ(connector_->sent.back(), "documents/after");

  // A second refusal in a row is an error, not a loop.
  auto again = engine().connect(connector_);
  // Three requests have gone before, so this attempt uses indexes 3 and 4: the original and its
  // single renewal.
  ASSERT_TRUE(server_.waitForRequests(4));
  server_.answer(3, 401);
  ASSERT_TRUE(server_.waitForRequests(5));
  server_.answer(4, 401);
  auto refused = settled(again);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
}

TEST_F(StreamingSyncEngineTest, AStreamThatEndsWhileConnectedIsOpenedAgainAfterAWait) {
  connectWith();
  server_.close(0);
  // The lost stream shows as not connected but connecting, which tells a retry under way from a
  // plain disconnect.
  ASSERT_TRUE(waitUntil([&] { return !engine().status().connected && engine().status().connecting; }));
  EXPECT_TRUE(engine().status().downloadError.has_value());
  // The first wait is 1000 ms. 999 must open nothing and one more must open the second request,
  // which pins the delay exactly.
  timers_->advance(999);
  QCoreApplication::processEvents();
  EXPECT_EQ(server_.count(), 1u) << "not before its wait";
  timers_->advance(1);
  ASSERT_TRUE(server_.waitForRequests(2));
  server_.answer(1, 200);
  // A checkpoint serves as the first line just as a keepalive does, and it clears the earlier
  // download error.
  server_.send(1, "{\"checkpoint_complete\":{\"cursor\":\"4\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return engine().status().connected; }));
  EXPECT_FALSE(engine().status().downloadError);
}

TEST_F(StreamingSyncEngineTest, QueuedChangesUploadWhileConnectedAndAFailedUploadIsTriedAgain) {
  exec("INSERT INTO documents (id, title) VALUES ('before', 'Written offline')");
  connectWith();
  // Passes without moving the timers: connecting alone sends what was written offline.
  ASSERT_TRUE(waitUntil([&] { return queued() == 0; }));
  EXPECT_EQ(connector_->sent, std::vector<std::string>{"documents/before"});

  connector_->failUploads = 1;
  exec("INSERT INTO documents (id, title) VALUES ('later', 'Written online')");
  // Connected, an upload reads ahead past the batches on its way.
  auto ahead = engine().nextUploadBatchAfter(100, 0);
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead.value().changes.size(), 1u);
  // The queue's change is told after the commit: time moves while waiting.
  ASSERT_TRUE(waitUntil([&] {
    timers_->advance(50);
    return engine().status().uploadError.has_value();
  }));
  EXPECT_EQ(queued(), 1) << "a failed upload keeps its changes queued";
  // The failure was set for one upload only, so the retry succeeds once enough fake time has
  // passed.
  ASSERT_TRUE(waitUntil([&] {
    timers_->advance(100);
    return queued() == 0;
  }));
  EXPECT_FALSE(engine().status().uploadError);
  EXPECT_EQ(connector_->sent.back(), "documents/later");

  ASSERT_TRUE(settled(engine().disconnect()));
  // Compared again after five seconds of fake time, in which a leftover upload timer would have
  // run.
  const int uploads = connector_->uploads;
  exec("INSERT INTO documents (id, title) VALUES ('away', 'Written disconnected')");
  timers_->advance(5000);
  QCoreApplication::processEvents();
  EXPECT_EQ(connector_->uploads, uploads) << "nothing uploads while disconnected";
  // An upload on its way when the engine disconnected finishes what it sent and reads no more.
  auto after = engine().nextUploadBatchAfter(100, 0);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after.value().empty());
  EXPECT_EQ(queued(), 1);
}

// Guards against losing a remote edit. While a local change waits, incoming versions of its row
// are not applied, so the cursor must not pass them either. Once the change is sent, the engine
// opens the stream again from the old cursor and reads the skipped version.
TEST_F(StreamingSyncEngineTest, ARowLeftAloneForAQueuedChangeIsReadAgainOnceTheChangeIsSent) {
  exec("INSERT INTO documents (id, title, word_count) VALUES ('d1', 'Draft', 1)");
  // Emptying the upload queue makes the row look as if it had been synced before, so only the
  // update below is waiting.
  exec("DELETE FROM ps_crud");
  ASSERT_TRUE(setSyncStateValue(db(), kSyncCursorKey, "5"));
  exec("UPDATE documents SET word_count = 900 WHERE id = 'd1'");
  // After this one failure the retry waits on the fake timers, which stand still until the test
  // advances them, so the change stays queued through both checkpoints.
  connector_->failUploads = 1;  // the change still waits while the backend's rows come
  // Another device's rename, then the backend's echo of this device's change
  // (with the rename), both before this device's upload has its answer.
  connectWith(R"({"put":{"table":"documents","id":"d1","data":{"title":"Renamed on A","word_count":1}}})"
              "\n");
  // The cursor will not move for this checkpoint, so the arrival of d2 is the sign that it has
  // been handled. The d3 row plays the same part for the next one.
  server_.send(0, R"({"put":{"table":"documents","id":"d2","data":{"title":"Other"}}})"
                  "\n{\"checkpoint_complete\":{\"cursor\":\"6\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return text("SELECT COUNT(*) FROM documents WHERE id = 'd2'") == "1"; }));
  server_.send(0, R"({"put":{"table":"documents","id":"d1","data":{"title":"Renamed on A","word_count":900}}})"
                  "\n{\"put\":{\"table\":\"documents\",\"id\":\"d3\",\"data\":{\"title\":\"Third\"}}}"
                  "\n{\"checkpoint_complete\":{\"cursor\":\"7\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return text("SELECT COUNT(*) FROM documents WHERE id = 'd3'") == "1"; }));
  EXPECT_EQ(text("SELECT title || '/' || word_count FROM documents WHERE id = 'd1'"), "Draft/900")
      << "the local change wins while it waits";
  // Two checkpoints, 6 and 7, have been applied by now. Storing either would make the next stream
  // start after the rename, and the title would stay "Draft" for good.
  EXPECT_EQ(syncStateValue(db(), kSyncCursorKey).value(), std::optional<std::string>("5"))
      << "the cursor stays before the row left alone";
  EXPECT_EQ(server_.count(), 1u);

  // The upload goes through: nothing else will come of the row, so the stream reads it again.
  ASSERT_TRUE(waitUntil([&] {
    // Moving time lets the failed upload run again; its success is what triggers the second
    // request.
    timers_->advance(100);
    return server_.count() == 2;
  }));
  ASSERT_TRUE(server_.waitForRequests(2));
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(server_.body(1).value(QStringLiteral("after")).toString(), QStringLiteral("5"));
  server_.answer(1, 200);
  // The server repeats the row from after cursor 5. With nothing queued for it any more, the title
  // is taken and the cursor can move on to 7.
  server_.send(1, R"({"put":{"table":"documents","id":"d1","data":{"title":"Renamed on A","word_count":900}}})"
                  "\n{\"checkpoint_complete\":{\"cursor\":\"7\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return syncStateValue(db(), kSyncCursorKey).value() == std::optional<std::string>("7"); }));
  EXPECT_EQ(text("SELECT title || '/' || word_count FROM documents WHERE id = 'd1'"), "Renamed on A/900");

  // An echo that says what the row already holds needs no second reading.
  connector_->failUploads = 1;
  exec("UPDATE documents SET word_count = 901 WHERE id = 'd1'");
  ASSERT_TRUE(waitUntil([&] {
    timers_->advance(50);
    return engine().status().uploadError.has_value();
  }));
  // This version equals the local row in both columns. Skipping it loses nothing, so the cursor
  // advances to 8 although the change is still queued.
  server_.send(1, R"({"put":{"table":"documents","id":"d1","data":{"title":"Renamed on A","word_count":901}}})"
                  "\n{\"checkpoint_complete\":{\"cursor\":\"8\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return syncStateValue(db(), kSyncCursorKey).value() == std::optional<std::string>("8"); }));
  ASSERT_TRUE(waitUntil([&] {
    timers_->advance(100);
    return queued() == 0;
  }));
  QCoreApplication::processEvents();
  // Still two streams after the upload has gone through, so no rereading was started.
  EXPECT_EQ(server_.count(), 2u);
}

TEST_F(StreamingSyncEngineTest, TheFirstConnectionOfAUserSendsEveryRowOnce) {
  exec("INSERT INTO projects (id, title) VALUES ('p1', 'Made before sign-in')");
  // With the queue emptied, the project can reach the connector only through the full upload made
  // for a user's first connection.
  exec("DELETE FROM ps_crud");
  // Other tests leave the user unset, which keeps this upload out of their queues.
  userId_ = "user-1";
  connectWith();
  ASSERT_TRUE(waitUntil([&] { return queued() == 0 && !connector_->sent.empty(); }));
  EXPECT_EQ(connector_->sent, std::vector<std::string>{"projects/p1"});

  ASSERT_TRUE(settled(engine().disconnect()));
  connectWith();
  EXPECT_EQ(queued(), 0) << "the second connection sends nothing again";
}

// A checkpoint marked full says that the rows sent before it are the whole set, so a local row
// outside it is removed unless a change to it is still queued. Of the three rows, "stale" goes,
// "kept" was sent, and "mine" stays for its waiting insert.
TEST_F(StreamingSyncEngineTest, AFullSetRemovesRowsTheBackendNoLongerHoldsButKeepsWaitingChanges) {
  exec("INSERT INTO documents (id, title) VALUES ('stale', 'Gone on the backend')");
  exec("INSERT INTO documents (id, title) VALUES ('kept', 'Still on the backend')");
  exec("DELETE FROM ps_crud");
  exec("INSERT INTO documents (id, title) VALUES ('mine', 'Written here, not sent yet')");
  connector_->failUploads = 1000;  // the change stays waiting
  connectWith("{\"put\":{\"table\":\"documents\",\"id\":\"kept\",\"data\":{\"title\":\"Still\"}}}\n");
  server_.send(0, "{\"checkpoint_complete\":{\"cursor\":\"9\",\"full\":true}}\n");
  ASSERT_TRUE(waitUntil([&] { return syncStateValue(db(), kSyncCursorKey).value() == std::optional<std::string>("9"); }));
  EXPECT_EQ(text("SELECT group_concat(id, ',') FROM (SELECT id FROM documents ORDER BY id)"), "kept,mine");
  // The one entry left is the insert of "mine"; a removal that was queued as well would make it 2.
  EXPECT_EQ(queued(), 1) << "the removal is not sent back";

  // An ordinary checkpoint removes nothing it did not name.
  exec("INSERT INTO documents (id, title) VALUES ('other', 'Local')");
  // Takes away the queue entry that would protect this row, so its survival shows that an ordinary
  // checkpoint removes nothing unnamed.
  exec("DELETE FROM ps_crud WHERE row_id = 'other'");
  server_.send(0, "{\"checkpoint_complete\":{\"cursor\":\"10\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return syncStateValue(db(), kSyncCursorKey).value() == std::optional<std::string>("10"); }));
  EXPECT_EQ(text("SELECT COUNT(*) FROM documents WHERE id = 'other'"), "1");
}

TEST_F(StreamingSyncEngineTest, DisconnectAndClearEmptiesTheSyncedTablesAndTheQueue) {
  connectWith("{\"put\":{\"table\":\"documents\",\"id\":\"d1\",\"data\":{\"title\":\"Remote\"}}}\n");
  server_.send(0, "{\"checkpoint_complete\":{\"cursor\":\"3\"}}\n");
  ASSERT_TRUE(waitUntil([&] { return text("SELECT COUNT(*) FROM documents") == "1"; }));
  ASSERT_TRUE(settled(engine().disconnect()));
  // Written after the disconnect so that it stays queued; clearing has to drop unsent local work
  // as well as downloaded rows.
  exec("INSERT INTO documents (id, title) VALUES ('mine', 'Local')");
  auto cleared = settled(engine().disconnectAndClear());
  ASSERT_TRUE(cleared && *cleared);
  EXPECT_EQ(text("SELECT COUNT(*) FROM documents"), "0");
  EXPECT_EQ(queued(), 0);
  // The cursor must go with the rows. If it stayed, the next stream would resume after it and the
  // emptied tables would not be filled again.
  EXPECT_FALSE(syncStateValue(db(), kSyncCursorKey).value());
  EXPECT_FALSE(engine().status().hasSynced);
}

}  // namespace
}  // namespace tellwick::sync

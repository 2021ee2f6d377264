// Two writers who share a project co-edit one document through the test
// backend's relay: private joins checked against the document's readers,
// bursts delivered sorted, forged senders dropped, breaks and re-joins,
// and frames too large to take; two writers typing at one place, and one
// writer on two devices, end with one text. Timers run on a hand-moved clock.

#include <QJsonArray>
#include <QRandomGenerator>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/editor_fixture.h"
#include "core/backend/realtime_client.h"
#include "core/backend/supabase_service.h"
#include "features/collaboration/data/services/crdt_document_adapter.h"
#include "features/collaboration/data/services/yjs_sync_service.h"
#include "features/collaboration/coediting_doubles.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/time/timer_source.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::collaboration {
namespace {

using coedit::SyncConnectionState;
using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::TestUser;
using tellwick::testing::waitUntil;

const QString kProject = QStringLiteral("7a1e0c52-3b4d-4e6f-8a9b-0c1d2e3f4a01");
const QString kDocument = QStringLiteral("7a1e0c52-3b4d-4e6f-8a9b-0c1d2e3f4a02");
// The service opens "doc:" plus the id; on the wire the topic has "realtime:" in front, and the
// relay's log and commands use that longer form.
const QString kTopic = QStringLiteral("realtime:doc:") + kDocument;

// One writer's application: its realtime client and its co-editing service.
struct Writer {
  // The client must be initialised before the service, whose channel factory keeps a copy of the
  // pointer. The access token is copied here too, so a later change to the TestUser does not reach
  // this writer.
  Writer(TestTenant& tenant, const TestUser& user, std::shared_ptr<TimerSource> timers)
      : id(user.id),
        client(std::make_shared<RealtimeClient>(tenant.baseUrl(), tenant.anonKey(), std::move(timers),
                                                [token = user.accessToken] { return std::optional<QString>(token); })),
        service([client = client]() -> std::shared_ptr<RealtimeChannels> { return client; },
                makeSystemWallClock()) {
    // Both listeners capture this, so a Writer must stay at one address; the tests hold it in a
    // unique_ptr or as a local.
    states = service.connectionState().listen([this](SyncConnectionState s) { published.push_back(s); });
    received = service.remoteOperations().listen([this](const EditOperation& o) { delivered.push_back(o); });
  }
  // Returns false when the wait runs out instead of failing by itself, so callers have to assert
  // on the result.
  bool connectAndWait(const QString& document = kDocument) {
    service.connect(document, id);
    return waitUntil([&] { return service.currentState() == SyncConnectionState::connected; }, 10000);
  }
  QStringList deliveredIds() const {
    QStringList ids;
    for (const auto& o : delivered) ids << o.id;
    return ids;
  }

  QString id;
  std::shared_ptr<RealtimeClient> client;
  YjsSyncService service;
  std::vector<SyncConnectionState> published;
  std::vector<EditOperation> delivered;
  // Declared last so that they are destroyed first, before the service they listen to and the
  // vectors they fill.
  Subscription states;
  Subscription received;
};

// The id is made of user and timestamp, so two edits with the same user and ts are duplicates of
// each other. The burst test relies on this.
EditOperation edit(const QString& user, qint64 ts, const QString& text = QStringLiteral("a")) {
  return makeInsert(kDocument, ts, user, text);
}

// Each writer's own document and editor, the same paragraphs in both.
struct Desk {
  // The adapter wants a shared_ptr, but the Writer holds its service by value. The aliasing
  // constructor with an empty owner gives a pointer that owns nothing, so the Writer must outlive
  // the Desk.
  explicit Desk(YjsSyncService& service) : adapter(std::shared_ptr<YjsSyncService>(std::shared_ptr<void>(), &service)) {
    adapter.attach(*editor.document, *editor.editor);
  }
  void type(const QString& node, const QString& text) { typeAt(node, static_cast<int>(editor.textOf(node).size()), text); }
  // The editor changes first and the adapter is told afterwards, since it works out what to send
  // from the changed document. Calling this once per unit makes separate edits out of a burst.
  void typeAt(const QString& node, int offset, const QString& text) {
    editor.type(node, offset, text);
    adapter.onLocalDocumentChanged();
  }
  // Removes the units from offset up to, but not including, offset + count; the caller keeps that
  // range inside the node.
  void erase(const QString& node, int offset, int count) {
    editor.run(std::make_shared<editor::DeleteContentRequest>(
        editor::DocumentRange(editor::DocumentPosition::text(node, offset), editor::DocumentPosition::text(node, offset + count))));
    adapter.onLocalDocumentChanged();
  }
  // Edits name a node by its id and a place in its text, so both desks have to start from the same
  // ids and the same words. The editor is declared before the adapter because the constructor
  // attaches one to the other.
  editor::testing::EditorFixture editor{{editor::testing::para(QStringLiteral("p1"), QStringLiteral("Once")),
                                         editor::testing::para(QStringLiteral("p2"), QStringLiteral("Twice"))}};
  CrdtDocumentAdapter adapter;
};

class CoeditingRelayTest : public ::testing::Test {
 protected:
  // Amy owns the project and Ben reaches the document as a member, which is what lets both join.
  // The writers come last because they copy the users' ids and tokens; neither is connected yet.
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    amy = tenant->addUser(QStringLiteral("amy@example.test"));
    ben = tenant->addUser(QStringLiteral("ben@example.test"));
    tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Shared')"), {kProject, amy.id});
    tenant->sql(QStringLiteral("INSERT INTO documents (id, project_id, title) VALUES ($1, $2, 'One')"), {kDocument, kProject});
    tenant->addMember(kProject, ben.id);
    // Both writers share one timer source, so a single advance moves the heartbeats and back-offs
    // of both clients.
    a = std::make_unique<Writer>(*tenant, amy, timers);
    b = std::make_unique<Writer>(*tenant, ben, timers);
  }
  // The writers go first, then the static service state, so that a client set up by one test is
  // not left for the next.
  void TearDown() override {
    a.reset();
    b.reset();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }
  // Directions are the relay's: "in" is what clients sent to it. The log is read afresh on every
  // call and covers all clients, so counts add up over the test and over both writers.
  QJsonArray framesIn(const QString& event) const {
    QJsonArray out;
    for (const auto& entry : tenant->realtimeLog()) {
      const QJsonObject e = entry.toObject();
      if (e.value("dir").toString() == QLatin1String("in") && e.value("event").toString() == event) out.append(e);
    }
    return out;
  }
  // Unlike framesIn this takes the direction, so it can also look for frames the relay sent
  // ("out") or refused ("drop").
  bool relayLogged(const QString& dir, const QString& event) const {
    for (const auto& entry : tenant->realtimeLog()) {
      const QJsonObject e = entry.toObject();
      if (e.value("dir").toString() == dir && e.value("event").toString() == event) return true;
    }
    return false;
  }

  TestTenant* tenant = nullptr;
  TestUser amy;
  TestUser ben;
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::unique_ptr<Writer> a;
  std::unique_ptr<Writer> b;
};

TEST_F(CoeditingRelayTest, TheBackendClientJoinsPrivatelyWithTheUsersTokenAndAStrangerIsRefused) {
  // Through SupabaseService's own client, as the application does.
  SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), timers, nullptr, nullptr});
  // The environment and the dependencies must be in place before initialize, which hands back a
  // future that is polled until it has finished.
  SupabaseService::loadEnvFromText(tenant->envText());
  auto init = SupabaseService::initialize();
  ASSERT_TRUE(waitUntil([&] { return init.isFinished(); }, 15000));
  ASSERT_TRUE(init.result().ok());
  AuthClient& auth = (*SupabaseService::requireClient())->auth();
  auto signedIn = auth.signInWithPassword(amy.email, amy.password);
  ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }, 15000));
  ASSERT_TRUE(signedIn.result().ok());
  // Created after the sign-in, so that the join carries the session's token, as checked below.
  YjsSyncService app(YjsSyncService::supabaseChannels(), makeSystemWallClock());
  app.connect(kDocument, amy.id);
  ASSERT_TRUE(waitUntil([&] { return app.currentState() == SyncConnectionState::connected; }));

  // The fixture's writers exist but have not connected, so the one join in the log is this
  // service's.
  const QJsonArray joins = framesIn(QStringLiteral("phx_join"));
  ASSERT_EQ(joins.size(), 1);
  const QJsonObject join = joins.at(0).toObject();
  EXPECT_EQ(join.value("topic").toString(), kTopic);
  const QJsonObject payload = join.value("payload").toObject();
  EXPECT_TRUE(payload.value("config").toObject().value("private").toBool());
  EXPECT_EQ(payload.value("access_token").toString(), auth.currentSession()->accessToken);

  // A refreshed token reaches the joined channel.
  (*SupabaseService::requireClient())->realtime()->setAuth(auth.currentSession()->accessToken);
  // The token handed over is the current one again; what counts is that an access_token frame
  // reaches the relay without a new join.
  ASSERT_TRUE(waitUntil([&] { return !framesIn(QStringLiteral("access_token")).isEmpty(); }));

  LogCapture log;
  // This user is never added to the project, so the relay refuses the join and the service ends in
  // error. The log capture starts beforehand so that it has the message.
  const TestUser stranger = tenant->addUser(QStringLiteral("cid@example.test"));
  Writer outsider(*tenant, stranger, timers);
  outsider.service.connect(kDocument, stranger.id);
  ASSERT_TRUE(waitUntil([&] { return outsider.service.currentState() == SyncConnectionState::error; }));
  EXPECT_TRUE(log.contains(QStringLiteral("YjsSyncService: Channel error for doc:") + kDocument));
  app.disconnect();
}

TEST_F(CoeditingRelayTest, ABurstArrivesAsOneSortedBatchWithoutTheReceiversOwnOrAForgedSender) {
  ASSERT_TRUE(a->connectAndWait());
  ASSERT_TRUE(b->connectAndWait());
  // Amy's second running copy: its edits carry her own id.
  Writer amyElsewhere(*tenant, amy, timers);
  ASSERT_TRUE(amyElsewhere.connectAndWait());
  // Ben's raw socket, free to claim any user id.
  RealtimeClient bensSocket(tenant->baseUrl(), tenant->anonKey(), timers,
                            [token = ben.accessToken] { return std::optional<QString>(token); });
  // Going through the channel directly skips the service, so the payload can name any user while
  // the socket still carries Ben's token.
  auto forger = bensSocket.channel(QStringLiteral("doc:") + kDocument);
  bool forgerJoined = false;
  forger->subscribe([&](RealtimeChannelStatus s, const QString&) { forgerJoined = s == RealtimeChannelStatus::subscribed; });
  ASSERT_TRUE(waitUntil([&] { return forgerJoined; }));

  // While the topic is held, the relay keeps the frames back, so edits sent one by one reach Amy
  // together and their sorting can be seen.
  tenant->realtime({{"action", "hold"}, {"topic", kTopic}});
  // Sent out of order and with 4 twice. Both fours have the same id, so Amy should get 3, 4, 5.
  for (qint64 ts : {5, 3, 4, 4}) b->service.broadcastOperation(edit(ben.id, ts));
  amyElsewhere.service.broadcastOperation(edit(amy.id, 6));
  // A successful send means that the frame left the socket, not that the relay passed it on; the
  // refusal shows up as a "drop" entry.
  ASSERT_TRUE(forger->send(QStringLiteral("edit"), edit(amy.id, 7).toJson()).ok());
  ASSERT_TRUE(waitUntil([&] { return relayLogged(QStringLiteral("drop"), QStringLiteral("broadcast")); }));
  // Four edits from Ben, one from Amy's other copy and one forged make six. Releasing before all
  // are in could let a late one arrive as a separate batch.
  ASSERT_TRUE(waitUntil([&] { return framesIn(QStringLiteral("broadcast")).size() == 6; }));
  tenant->realtime({{"action", "release"}});

  ASSERT_TRUE(waitUntil([&] { return a->delivered.size() >= 3; }));
  // Amy's edit 6 is not expected although another copy sent it, because it carries the receiver's
  // own user id.
  EXPECT_EQ(a->deliveredIds(), (QStringList{ben.id + "_3", ben.id + "_4", ben.id + "_5"}));
  // The forged edit never reached anyone: Ben's own copy hears it neither.
  EXPECT_TRUE(std::none_of(amyElsewhere.delivered.begin(), amyElsewhere.delivered.end(),
                           [&](const EditOperation& o) { return o.id == amy.id + "_7"; }));
  // In a dropped entry "user" is whose socket it was and the inner payload holds the claimed
  // sender. The outer payload is the broadcast envelope, hence the two steps down.
  for (const auto& entry : tenant->realtimeLog()) {
    const QJsonObject e = entry.toObject();
    if (e.value("dir").toString() != QLatin1String("drop")) continue;
    EXPECT_EQ(e.value("user").toString(), ben.id);
    EXPECT_EQ(e.value("payload").toObject().value("payload").toObject().value("userId").toString(), amy.id);
  }
  (void)bensSocket.removeChannel(forger);
}

TEST_F(CoeditingRelayTest, ASecondConnectOnlyFlushesAndBreaksEndInAReJoinThatSendsWhatWasQueued) {
  ASSERT_TRUE(a->connectAndWait());
  ASSERT_TRUE(b->connectAndWait());
  // Both writers joined once, so the count must stay at two. A teardown and new join would add a
  // phx_join and a phx_leave.
  a->service.connect(kDocument, amy.id);
  EXPECT_EQ(framesIn(QStringLiteral("phx_join")).size(), 2);
  EXPECT_TRUE(framesIn(QStringLiteral("phx_leave")).isEmpty());

  // The relay's channel error; the client joins again after its back-off.
  // Both must have heard the error before the clock moves, or one back-off starts after it.
  tenant->realtime({{"action", "error"}, {"topic", kTopic}});
  ASSERT_TRUE(waitUntil([&] {
    return a->service.currentState() == SyncConnectionState::error && b->service.currentState() == SyncConnectionState::error;
  }));
  // The clock is moved by hand, so without this step the clients would wait for their re-join
  // forever.
  timers->advance(kRealtimeBackoffMs[0]);
  ASSERT_TRUE(waitUntil([&] { return a->service.currentState() == SyncConnectionState::connected; }));
  ASSERT_TRUE(waitUntil([&] { return b->service.currentState() == SyncConnectionState::connected; }));

  // An abrupt close: what is typed meanwhile is queued and goes after the re-join.
  tenant->realtime({{"action", "abort"}});
  // A closed socket is reported as disconnected, where the relay's channel error above gave error.
  // Waiting for both also makes sure that both back-offs have begun before the clock moves.
  ASSERT_TRUE(waitUntil([&] {
    return a->service.currentState() == SyncConnectionState::disconnected &&
           b->service.currentState() == SyncConnectionState::disconnected;
  }));
  // Amy is not connected, so the edit stays in the pending list until the channel is joined again.
  a->service.broadcastOperation(edit(amy.id, 10));
  EXPECT_EQ(a->service.pendingOperations().size(), 1u);
  // The first back-off step is enough again, though this is the second break: the successful
  // re-join in between started the sequence over.
  timers->advance(kRealtimeBackoffMs[0]);
  ASSERT_TRUE(waitUntil([&] { return b->service.currentState() == SyncConnectionState::connected; }));
  ASSERT_TRUE(waitUntil([&] { return a->service.currentState() == SyncConnectionState::connected; }));
  // Amy may have flushed before Ben re-joined; the relay saw it either way.
  ASSERT_TRUE(waitUntil([&] { return framesIn(QStringLiteral("broadcast")).size() == 1; }));
  EXPECT_TRUE(a->service.pendingOperations().empty());

  // Heartbeats every 25 s; one left unanswered closes the socket, which then comes back.
  timers->advance(kRealtimeHeartbeatMs);
  ASSERT_TRUE(waitUntil([&] { return !framesIn(QStringLiteral("heartbeat")).isEmpty(); }));
  ASSERT_TRUE(waitUntil([&] { return relayLogged(QStringLiteral("out"), QStringLiteral("phx_reply")); }));
  // From here the relay takes heartbeats without replying, until answers are switched back on
  // below.
  tenant->realtime({{"action", "heartbeats"}, {"answered", false}});
  {
    LogCapture missed;
    timers->advance(kRealtimeHeartbeatMs);
    // The first round accounts for two heartbeats, one per writer, so a third shows that the
    // unanswered round has reached the relay.
    ASSERT_TRUE(waitUntil([&] { return framesIn(QStringLiteral("heartbeat")).size() >= 3; }));
    // When the next heartbeat is due the previous one still has no reply, and that is what closes
    // the socket. The log is checked without waiting because this happens inside the timer
    // callback.
    timers->advance(kRealtimeHeartbeatMs);
    EXPECT_TRUE(missed.contains(QStringLiteral("RealtimeClient: No heartbeat reply, closing the socket")));
    ASSERT_TRUE(waitUntil([&] { return a->service.currentState() == SyncConnectionState::disconnected; }));
    // Answers come back before the back-off runs out, so the new connection is not closed for the
    // same reason.
    tenant->realtime({{"action", "heartbeats"}, {"answered", true}});
    timers->advance(kRealtimeBackoffMs[0]);
    ASSERT_TRUE(waitUntil([&] { return a->service.currentState() == SyncConnectionState::connected; }));
  }

  // A join reply stalled past 10 s: timed out, and the state stays where it was.
  LogCapture log;
  // Same project, so Amy may read this document and the join fails through the stall alone.
  const QString second = QStringLiteral("7a1e0c52-3b4d-4e6f-8a9b-0c1d2e3f4a03");
  tenant->sql(QStringLiteral("INSERT INTO documents (id, project_id, title) VALUES ($1, $2, 'Two')"), {second, kProject});
  tenant->realtime({{"action", "stall_join"}, {"stall_ms", 3000}});
  // Cleared so that the list below holds just this switch: disconnected from leaving the first
  // document, then connecting.
  a->published.clear();
  a->service.connect(second, amy.id);
  // The clock may move only once the join has gone out, or its timeout might not be running yet.
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& join : framesIn(QStringLiteral("phx_join")))
      if (join.toObject().value("topic").toString() == QLatin1String("realtime:doc:") + second) return true;
    return false;
  }));
  // The relay's stall does not run on the hand-moved clock, so the whole timeout passes here at
  // once, ahead of the late reply.
  timers->advance(kRealtimeJoinTimeoutMs);
  EXPECT_TRUE(log.contains(QStringLiteral("RealtimeClient: No join reply for realtime:doc:%1 within 10 s").arg(second)));
  EXPECT_EQ(a->published, (std::vector{SyncConnectionState::disconnected, SyncConnectionState::connecting}));
  EXPECT_EQ(a->service.currentState(), SyncConnectionState::connecting);
}

TEST_F(CoeditingRelayTest, FramesAndTextsTooLargeAreDroppedAndTheServiceGoesOn) {
  ASSERT_TRUE(a->connectAndWait());
  ASSERT_TRUE(b->connectAndWait());
  LogCapture log;
  // 300 KB of padding takes the frame over the 256 KB limit. The size in the expected log line is
  // counted in UTF-8 bytes, not in QString units.
  const QString huge = QStringLiteral(R"({"topic":"%1","event":"broadcast","payload":{"type":"broadcast","event":"edit","payload":{"pad":"%2"}},"ref":null})")
                           .arg(kTopic, QString(300 * 1024, u'x'));
  tenant->realtime({{"action", "send"}, {"topic", kTopic}, {"text", huge}});
  tenant->realtime({{"action", "send"}, {"topic", kTopic}, {"text", QStringLiteral("not json")}});
  // At 70 KB this passes the 256 KB frame limit but not the 64 KB text limit, so it gets through
  // the client and is turned down when the service decodes the edit.
  b->service.broadcastOperation(edit(ben.id, 1, QString(70 * 1024, u'y')));
  // The good edit goes last and serves as a marker: once it arrives, the frames before it have
  // been dealt with and their log lines can be checked.
  b->service.broadcastOperation(edit(ben.id, 2));
  ASSERT_TRUE(waitUntil([&] { return !a->delivered.empty(); }));
  EXPECT_EQ(a->deliveredIds(), QStringList{ben.id + "_2"});
  EXPECT_TRUE(log.contains(QStringLiteral("RealtimeClient: Dropped a frame of %1 bytes: the frame is larger than 256 KB")
                               .arg(huge.toUtf8().size())));
  EXPECT_TRUE(log.contains(QStringLiteral("RealtimeClient: Dropped a frame of 8 bytes: the frame is not JSON")));
  EXPECT_TRUE(log.contains(
      QStringLiteral("YjsSyncService: Failed to decode remote operation: \"text\" is longer than 64 KB")));
  // None of the dropped frames may cost the connection.
  EXPECT_EQ(a->service.currentState(), SyncConnectionState::connected);
}

TEST_F(CoeditingRelayTest, TwoWritersTypingInTwoParagraphsBothEndWithBothTexts) {
  ASSERT_TRUE(a->connectAndWait());
  ASSERT_TRUE(b->connectAndWait());
  Desk amysDesk(a->service);
  Desk bensDesk(b->service);
  // The first letter of a pair goes to Amy's paragraph and the second to Ben's: "ax" appends a to
  // p1 and x to p2. After three pairs the texts are "Onceabc" and "Twicexyz". Nothing waits
  // between the pairs, so edits can cross on the way.
  for (const QString& pair : {QStringLiteral("ax"), QStringLiteral("by"), QStringLiteral("cz")}) {
    amysDesk.type(QStringLiteral("p1"), pair.left(1));
    bensDesk.type(QStringLiteral("p2"), pair.mid(1));
  }
  for (Desk* desk : {&amysDesk, &bensDesk}) {
    ASSERT_TRUE(waitUntil([&] {
      return desk->editor.textOf("p1") == QLatin1String("Onceabc") && desk->editor.textOf("p2") == QLatin1String("Twicexyz");
    })) << desk->editor.textOf("p1").toStdString() << " / " << desk->editor.textOf("p2").toStdString();
  }
}

// Two writers at the same and at nearby places, at once: bursts typed a
// unit at a time, deletions, and the relay holding frames back for a random
// while. Every unit typed is unique, so each burst's order can be read back.
TEST_F(CoeditingRelayTest, TwoWritersTypingAtOnePlaceAtOnceEndWithOneTextAndEachBurstInOrder) {
  // Fixed seeds repeat the same choices, and the trace names the seed of a failing round. When
  // frames arrive still varies from run to run.
  for (const quint32 seed : {1u, 7u, 42u, 1234u, 99991u}) {
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    // The seed is padded to twelve digits, so 7 gives 000000000007 and every round has a document
    // of its own.
    const QString document = QStringLiteral("7a1e0c52-3b4d-4e6f-8a9b-%1").arg(seed, 12, 10, QLatin1Char('0'));
    tenant->sql(QStringLiteral("INSERT INTO documents (id, project_id, title) VALUES ($1, $2, 'Race')"), {document, kProject});
    ASSERT_TRUE(a->connectAndWait(document));
    ASSERT_TRUE(b->connectAndWait(document));
    // New desks for every round, so both begin again from the same starting text.
    Desk amysDesk(a->service);
    Desk bensDesk(b->service);
    struct Burst {
      char16_t first;
      int count;
    };
    std::vector<Burst> bursts;
    // A writer types at most 60 x 5 = 300 units in a round, so the two ranges cannot meet, and
    // neither contains a letter of "Once". That keeps every typed unit unique.
    char16_t amysNext = u'\x4E00';
    char16_t bensNext = u'\xAC00';
    bool holding = false;
    for (int step = 0; step < 60; ++step) {
      // One step in four flips the hold, so frames are kept back for stretches of random length.
      if (random.bounded(4) == 0) {
        tenant->realtime({{"action", holding ? "release" : "hold"}, {"topic", QStringLiteral("realtime:doc:") + document}});
        holding = !holding;
      }
      const bool amy = random.bounded(2) == 0;
      Desk& desk = amy ? amysDesk : bensDesk;
      // Read after the relay call and right before use, because received edits change it. The
      // place below is 2 plus something from -2 to 2, so 0 to 4, and is cut to this length: with
      // one unit left, 4 becomes 1.
      const int length = static_cast<int>(desk.editor.textOf("p1").size());
      // Mostly the one shared place (after "On"), else a unit or two beside it.
      const int place = std::clamp(2 + (random.bounded(3) == 0 ? static_cast<int>(random.bounded(5)) - 2 : 0), 0, length);
      // With the place at the end of the text there is nothing behind it to delete, so the step
      // types instead.
      if (random.bounded(5) == 0 && length > place) {
        // The count is cut at the end of the text: with length 5 and place 4, a wish for three
        // units deletes one.
        desk.erase(QStringLiteral("p1"), place, std::min(length - place, 1 + static_cast<int>(random.bounded(3))));
      } else {
        // A reference, so the increments below move this writer's own counter on and no unit is
        // used twice.
        char16_t& next = amy ? amysNext : bensNext;
        const Burst burst{next, 1 + static_cast<int>(random.bounded(5))};
        // Unit i goes to place + i, which keeps the burst together in the writer's own text. The
        // loop itself lets no events in between units; a received edit there could shift the
        // places.
        for (int i = 0; i < burst.count; ++i) desk.typeAt(QStringLiteral("p1"), place + i, QString(QChar(next++)));
        bursts.push_back(burst);
      }
      // Received edits get a chance in about a third of the steps. In the others both writers go
      // on without having seen each other's work, which is the case under test.
      if (random.bounded(3) == 0) QCoreApplication::processEvents();
    }
    // If the last flip left the topic held, the remaining frames must go out or the texts could
    // not become equal.
    if (holding) tenant->realtime({{"action", "release"}});
    ASSERT_TRUE(waitUntil([&] { return amysDesk.editor.textOf("p1") == bensDesk.editor.textOf("p1"); }, 10000))
        << amysDesk.editor.textOf("p1").toStdString() << " / " << bensDesk.editor.textOf("p1").toStdString();
    // Nothing further arrives: the two stay equal once every frame is in.
    QCoreApplication::processEvents();
    const QString text = amysDesk.editor.textOf("p1");
    EXPECT_EQ(text.toUtf8(), bensDesk.editor.textOf("p1").toUtf8());
    for (const Burst& burst : bursts) {
      // Positions must rise but need not be adjacent, as the other writer may have typed in
      // between: a burst found at 2, 5, 6 is in order, one at 2, 6, 5 is not. A deleted unit is
      // skipped and last keeps its value.
      int last = -1;
      for (int i = 0; i < burst.count; ++i) {
        const int at = static_cast<int>(text.indexOf(QChar(static_cast<char16_t>(burst.first + i))));
        if (at < 0) continue;  // deleted by one of them
        EXPECT_GT(at, last) << "a burst out of order";
        last = at;
      }
    }
  }
}

TEST_F(CoeditingRelayTest, OneWriterOnTwoDevicesCoEdits) {
  // Two more writers with Amy's id and token; the fixture's own pair stays unconnected in this
  // test.
  auto laptop = std::make_unique<Writer>(*tenant, amy, timers);
  auto desktop = std::make_unique<Writer>(*tenant, amy, timers);
  ASSERT_TRUE(laptop->connectAndWait());
  ASSERT_TRUE(desktop->connectAndWait());
  // The user id is the same on both, so the client id is what tells the two devices apart.
  EXPECT_NE(laptop->service.clientId(), desktop->service.clientId());
  Desk onLaptop(laptop->service);
  Desk onDesktop(desktop->service);
  onLaptop.type(QStringLiteral("p1"), QStringLiteral(" upon"));
  onDesktop.type(QStringLiteral("p2"), QStringLiteral(" more"));
  for (Desk* desk : {&onLaptop, &onDesktop}) {
    ASSERT_TRUE(waitUntil([&] {
      return desk->editor.textOf("p1") == QLatin1String("Once upon") && desk->editor.textOf("p2") == QLatin1String("Twice more");
    })) << desk->editor.textOf("p1").toStdString() << " / " << desk->editor.textOf("p2").toStdString();
  }
  // Neither hears its own edit back.
  for (Writer* writer : {laptop.get(), desktop.get()}) {
    for (const EditOperation& o : writer->delivered) {
      // The client id sits in the optional placement, so its presence is asserted before it is
      // read.
      ASSERT_TRUE(o.placement);
      EXPECT_NE(o.placement->clientId, writer->service.clientId());
    }
  }
}

}  // namespace
}  // namespace tellwick::collaboration

// The co-editing transport: its clock, its pending queue over a channel
// double whose sends can fail, and the delivery of what arrives: first over
// that double (the relay's side is coediting_relay_test.cpp).

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/backend/realtime_client.h"
#include "features/collaboration/data/services/yjs_sync_service.h"
#include "features/collaboration/coediting_doubles.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/time/timer_source.h"

namespace tellwick::collaboration {
namespace {

using coedit::SyncConnectionState;

// The id joins user and timestamp, so 3 gives "u1_3", and the same pair gives the same id even for
// another document.
EditOperation op(const QString& document, qint64 ts, const QString& user = QStringLiteral("u1")) {
  return makeInsert(document, ts, user);
}

QStringList idsOf(const std::deque<EditOperation>& ops) {
  QStringList ids;
  for (const auto& o : ops) ids << o.id;
  return ids;
}

// Channels and wall clock are doubles, so a test decides when a channel subscribes, which send
// fails and what time it is. Received operations reach the delivered list only when posted events
// are sent.
class YjsSyncServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    states = service.connectionState().listen([this](SyncConnectionState s) { published.push_back(s); });
    received = service.remoteOperations().listen([this](const EditOperation& o) { delivered.push_back(o); });
  }
  // Opening a channel is not enough to be connected: the channel has to report subscribed, which
  // is played here on the one just opened.
  void connected(const QString& document) {
    service.connect(document, QStringLiteral("u1"));
    channels->last().status(RealtimeChannelStatus::subscribed, {});
  }
  void deliverPosted() { QCoreApplication::sendPostedEvents(); }

  std::shared_ptr<ChannelsDouble> channels = std::make_shared<ChannelsDouble>();
  std::shared_ptr<SteppedWallClock> wall = std::make_shared<SteppedWallClock>();
  // Members are initialised in order of declaration, so this has to follow channels and wall,
  // which its initialiser uses. The subscriptions stand after it and after the vectors they fill,
  // and so are destroyed first.
  YjsSyncService service{[this]() -> std::shared_ptr<RealtimeChannels> { return channels; }, wall};
  std::vector<SyncConnectionState> published;
  std::vector<EditOperation> delivered;
  Subscription states;
  Subscription received;
};

// A timestamp is the wall time in whole milliseconds, or one more than the last timestamp if that
// is higher. Thus 9,000,100 and 9,000,900 microseconds both floor to 9000 and give 9000, 9001.
// After 5000, a clock at 2000 gives 5001 and 5002, until 6000 is ahead again.
TEST_F(YjsSyncServiceTest, TimestampsRiseByOneWithinAMillisecondAndWhileTheClockIsBehind) {
  struct Case {
    const char* name;
    std::vector<qint64> wallUs;
    std::vector<qint64> expected;
  };
  const Case cases[] = {
      {"one millisecond", {9'000'100, 9'000'900}, {9000, 9001}},
      {"clock stepped back", {5'000'000, 2'000'000, 2'000'000, 6'000'000}, {5000, 5001, 5002, 6000}},
      {"microseconds are floored", {7'000'999, 7'001'000}, {7000, 7001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own service, because the last timestamp is kept: after 9001, a wall time
    // of 5000 would give 9002 and not 5000.
    YjsSyncService fresh{[] { return nullptr; }, wall};
    std::vector<qint64> got;
    for (qint64 us : c.wallUs) {
      wall->us = us;
      got.push_back(fresh.nextTimestamp());
    }
    EXPECT_EQ(got, c.expected);
  }

  wall->us = 42'000'000;
  // Before connect there is neither user nor document, so the id starts with "local" and the
  // document id is empty. The 42,000,000 microseconds make 42000; the wall does not move, so the
  // bound operation below gets 42001.
  const EditOperation unbound = service.createDeleteOp(2, QStringLiteral("n1"), 4);
  EXPECT_EQ(unbound.id, QStringLiteral("local_42000"));
  EXPECT_EQ(unbound.documentId, QString());
  EXPECT_EQ(unbound.deleteCount, 2);
  EXPECT_FALSE(unbound.text);
  service.connect(QStringLiteral("d1"), QStringLiteral("u1"));
  const EditOperation bound = service.createInsertOp(QStringLiteral("n1"), 0, QStringLiteral("a"));
  EXPECT_EQ(bound.id, QStringLiteral("u1_42001"));
  EXPECT_EQ(bound.documentId, QStringLiteral("d1"));
  EXPECT_EQ(bound.type, QStringLiteral("insert"));
}

// Nothing is connected, so a broadcast goes to the queue. An operation counts as the same only if
// both document and id agree: the second u1_1 of d1 is not added, while u1_1 of d2 is.
TEST_F(YjsSyncServiceTest, TheQueueHoldsEachOperationOnceAndDropsUnboundOnes) {
  LogCapture log;
  struct Case {
    const char* name;
    EditOperation operation;
    int queuedAfter;
  };
  const Case cases[] = {
      {"first", op(QStringLiteral("d1"), 1), 1},
      {"the same again", op(QStringLiteral("d1"), 1), 1},
      {"same id, another document", op(QStringLiteral("d2"), 1), 2},
      {"unbound", op(QString(), 2), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.broadcastOperation(c.operation);
    EXPECT_EQ(static_cast<int>(service.pendingOperations().size()), c.queuedAfter);
  }
  EXPECT_TRUE(log.contains(QStringLiteral(
      "YjsSyncService: Dropped unbound operation (u1_2) during broadcast; empty documentId is not allowed.")));

  // No backend client: error, and no session to bind later operations to.
  YjsSyncService offline{[] { return nullptr; }, wall};
  std::vector<SyncConnectionState> seen;
  Subscription s = offline.connectionState().listen([&](SyncConnectionState v) { seen.push_back(v); });
  offline.connect(QStringLiteral("d1"), QStringLiteral("u1"));
  // A single state is published: without a client the service goes to error and does not pass
  // through connecting.
  EXPECT_EQ(seen, std::vector{SyncConnectionState::error});
  EXPECT_TRUE(log.contains(QStringLiteral("YjsSyncService: Supabase not available")));
  offline.broadcastOperation(offline.createInsertOp(QStringLiteral("n"), 0, QStringLiteral("a")));
  EXPECT_TRUE(offline.pendingOperations().empty());
  EXPECT_TRUE(log.contains(QStringLiteral("during broadcast; empty documentId")));
}

TEST_F(YjsSyncServiceTest, AFailedFlushRequeuesTheRestInCausalOrderAheadOfWhatCameMeanwhile) {
  LogCapture log;
  service.connect(QStringLiteral("d1"), QStringLiteral("u1"));
  // All five wait in the queue, since the channel has not yet reported subscribed. They are
  // broadcast out of order so that the flush has to sort them.
  for (qint64 ts : {4, 1, 5, 3, 2}) service.broadcastOperation(op(QStringLiteral("d1"), ts));
  ChannelDouble& channel = channels->last();
  channel.failOnSend = 3;
  // An edit of another document produced while the third send is under way.
  channel.duringSend = [&](int n) {
    // This operation belongs to d2 and cannot go out on d1's channel, so it joins the queue in the
    // middle of the flush.
    if (n == 3) service.broadcastOperation(op(QStringLiteral("d2"), 9));
  };
  // Subscribing starts the flush at once. In timestamp order 1 and 2 are sent and 3 fails, so 3, 4
  // and 5 go back to the front and the newcomer 9 stays behind them.
  channel.status(RealtimeChannelStatus::subscribed, {});
  EXPECT_EQ(channel.sentIds(), (QStringList{"u1_1", "u1_2"}));
  EXPECT_EQ(idsOf(service.pendingOperations()), (QStringList{"u1_3", "u1_4", "u1_5", "u1_9"}));
  EXPECT_TRUE(log.contains(QStringLiteral("YjsSyncService: Failed to flush queued operation: socket gone")));
  EXPECT_TRUE(log.contains(QStringLiteral("YjsSyncService: Connected to doc:d1")));

  // A send that fails outside a flush queues the operation too.
  channel.failOnSend = channel.sends + 1;
  service.broadcastOperation(op(QStringLiteral("d1"), 10));
  EXPECT_TRUE(log.contains(QStringLiteral("YjsSyncService: Failed to broadcast operation: socket gone")));
  EXPECT_EQ(idsOf(service.pendingOperations()).last(), QStringLiteral("u1_10"));
}

TEST_F(YjsSyncServiceTest, ConnectingElsewhereKeepsTheEarlierDocumentsOperationsForItsOwnChannel) {
  connected(QStringLiteral("d1"));
  // The queue was empty when the channel subscribed, so the broadcast below is its first send; it
  // fails and leaves u1_1 waiting for d1.
  channels->last().failOnSend = 1;
  service.broadcastOperation(op(QStringLiteral("d1"), 1));
  published.clear();

  service.connect(QStringLiteral("d2"), QStringLiteral("u1"));
  // The old channel is given up before the new one is opened, so listeners see disconnected and
  // then connecting.
  EXPECT_EQ(published, (std::vector{SyncConnectionState::disconnected, SyncConnectionState::connecting}));
  EXPECT_EQ(channels->removed, 1);
  EXPECT_EQ(channels->last().name(), QStringLiteral("doc:d2"));
  channels->last().status(RealtimeChannelStatus::subscribed, {});
  // The new channel's flush passes over u1_1, which belongs to d1, and leaves it in the queue.
  EXPECT_TRUE(channels->last().sent.empty());
  EXPECT_EQ(idsOf(service.pendingOperations()), QStringList{"u1_1"});

  // The channel's own statuses; a time-out changes nothing.
  struct Case {
    const char* name;
    RealtimeChannelStatus status;
    SyncConnectionState expected;
  };
  // The cases run in order on one channel. The time-out comes first because it has to leave the
  // connected state reached above as it is.
  const Case cases[] = {
      {"timed out", RealtimeChannelStatus::timedOut, SyncConnectionState::connected},
      {"error", RealtimeChannelStatus::channelError, SyncConnectionState::error},
      {"closed", RealtimeChannelStatus::closed, SyncConnectionState::disconnected},
      {"subscribed again", RealtimeChannelStatus::subscribed, SyncConnectionState::connected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channels->last().status(c.status, {});
    EXPECT_EQ(service.currentState(), c.expected);
  }

  // Back on d1, a new channel subscribes and its flush finally sends the waiting operation.
  connected(QStringLiteral("d1"));
  EXPECT_EQ(channels->last().sentIds(), QStringList{"u1_1"});
  EXPECT_TRUE(service.pendingOperations().empty());

  // On the connected document only the queue is flushed.
  service.connect(QStringLiteral("d1"), QStringLiteral("u1"));
  // Still the three channels for d1, d2 and d1 again, so connecting to the current document opens
  // no fourth.
  EXPECT_EQ(channels->opened.size(), 3u);
  service.disconnect();
  EXPECT_EQ(service.currentState(), SyncConnectionState::disconnected);
}

TEST_F(YjsSyncServiceTest, ReceivedOperationsArriveOnceSortedAndNeverTheUsersOwnOrAnotherDocuments) {
  connected(QStringLiteral("d1"));
  ChannelDouble& channel = channels->last();
  // Goes through JSON, so reading the operation back is tested along with the delivery.
  const auto receive = [&](const EditOperation& o) { channel.receive(o.toJson()); };
  receive(op(QStringLiteral("d1"), 5, QStringLiteral("u2")));
  receive(op(QStringLiteral("d1"), 3, QStringLiteral("u2")));
  receive(op(QStringLiteral("d1"), 3, QStringLiteral("u2")));
  receive(op(QStringLiteral("d1"), 4, QStringLiteral("u2")));
  receive(op(QStringLiteral("d1"), 6, QStringLiteral("u1")));  // the user's own, from another copy
  receive(op(QStringLiteral("d2"), 7, QStringLiteral("u2")));
  EXPECT_TRUE(delivered.empty());  // never from inside the channel's callback
  deliverPosted();
  QStringList ids;
  for (const auto& o : delivered) ids << o.id;
  // Of six received, the second u2_3 is a repeat, one is the user's own and one belongs to d2. The
  // other three come out by timestamp, although 5 arrived first.
  EXPECT_EQ(ids, (QStringList{"u2_3", "u2_4", "u2_5"}));

  // An id stays seen for 2,048 newer ids, and is delivered again after them.
  service.disconnect();
  // Reconnecting starts with no seen ids: u2_3 was delivered above, yet its first arrival below
  // counts as new.
  connected(QStringLiteral("d1"));
  ChannelDouble& again = channels->last();
  delivered.clear();
  const Json repeated = op(QStringLiteral("d1"), 3, QStringLiteral("u2")).toJson();
  again.receive(repeated);
  // Together with u2_3 these fill the memory of seen ids exactly, so the repeat that follows is
  // still ignored. That repeat does not renew its age: one more new id pushes u2_3 out, and the
  // last repeat is accepted.
  for (int i = 0; i < kSeenOperationIds - 1; ++i) again.receive(op(QStringLiteral("d1"), 1000 + i, QStringLiteral("u2")).toJson());
  again.receive(repeated);
  again.receive(op(QStringLiteral("d1"), 1000 + kSeenOperationIds - 1, QStringLiteral("u2")).toJson());
  again.receive(repeated);
  // At most one batch's worth per delivery; the rest come in the next.
  deliverPosted();
  EXPECT_EQ(static_cast<int>(delivered.size()), kMaxRemoteBatch);
  deliverPosted();
  deliverPosted();
  // The first u2_3, 2,047 others, one further id and the returning u2_3 make 2,050. The repeat in
  // the middle is missing from the count.
  ASSERT_EQ(static_cast<int>(delivered.size()), kSeenOperationIds + 2);
  EXPECT_EQ(std::count_if(delivered.begin(), delivered.end(), [](const auto& o) { return o.id == QStringLiteral("u2_3"); }),
            2);
}

}  // namespace
}  // namespace tellwick::collaboration

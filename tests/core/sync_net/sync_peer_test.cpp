// Two processes of the application (tellwick_sync_peer), each with its own
// data folder, signed in to one account of the test backend.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QJsonArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::sync {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::waitUntil;

// Fixed ids, so a row can be named in commands to either process without first asking for it.
constexpr char kPeerProject[] = "5d0f3c2e-8a41-4b7e-9c55-3e2a1b0c0001";
constexpr char kPeerDocument[] = "5d0f3c2e-8a41-4b7e-9c55-3e2a1b0c0002";

// Drives one process of the application over its standard streams: a command is a line written to
// it, an answer a line of JSON read back. Answers carry no mark of their command and are matched
// by order alone, so each send() needs its own next() before the following ask(), or that ask()
// reads the wrong answer.
class Peer {
 public:
  Peer(const QString& dataDir, const QString& envFile) {
    // The process's error output goes straight to the test's own, which leaves standard output for
    // the answers that next() parses.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TELLWICK_DATA_ROOT"), dataDir);
    process_.setProcessEnvironment(env);
    // start() does not wait for the program to be up. The first line to read is its "ready"
    // message, so callers begin with next().
    process_.start(QStringLiteral(TELLWICK_SYNC_PEER), {dataDir, envFile});
  }
  // Ends the process without the "quit" that the destructor sends, so it gets no chance to finish
  // its work. The wait lets the state reach NotRunning, after which the destructor has nothing
  // left to do.
  void kill() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  // Asks for an orderly end first and kills only a process that has not gone after five seconds.
  ~Peer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.write("quit\n");
      if (!process_.waitForFinished(5000)) process_.kill();
    }
  }
  // Returns at once. Used where the answer must not be waited for: to have two peers work at the
  // same time, or to kill one in the middle of a command.
  void send(const QString& command) { process_.write((command + u'\n').toUtf8()); }
  // The answer to `command`; an empty object when none came in time.
  QJsonObject ask(const QString& command, int timeoutMs = 20000) {
    // An empty command writes nothing and only waits for a line.
    if (!command.isEmpty()) process_.write((command + u'\n').toUtf8());
    return next(timeoutMs);
  }
  QJsonObject next(int timeoutMs = 20000) {
    // Also stops waiting when the process has ended, so a crash does not cost the full time. An
    // empty object has no "ok", which then reads as false. An answer that comes after the timeout
    // stays in the pipe for the next read, so the time allowed should exceed the command's own
    // limit, as 35000 does for "wait_synced 30000".
    if (!waitUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, timeoutMs)) {
      return {};
    }
    return QJsonDocument::fromJson(process_.readLine()).object();
  }
  // Asks until the row's column has the value (or the row is gone, for an empty value).
  bool awaitColumn(const QString& table, const QString& id, const QString& column, const QString& value) {
    return waitUntil(
        [&] {
          const QJsonObject row = ask(QStringLiteral("dump %1 %2").arg(table, id)).value("row").toObject();
          // seen_ takes any type as text, while the comparison below takes JSON strings only: a
          // number 12 would show here as "12" and yet not match.
          seen_ = row.value(column).toVariant().toString().toStdString();
          return value.isEmpty() ? row.isEmpty() : row.value(column).toString() == value;
        },
        30000);
  }
  // The column's value at the last look of awaitColumn, for a failure's message.
  const std::string& seen() const { return seen_; }

 private:
  QProcess process_;
  std::string seen_;
};

// Gives each test an empty tenant, one account and an environment file that all its peers read.
// Unlike an engine made inside the test, each peer has its own process, data folder and session,
// so nothing passes between two of them except through the backend.
class SyncPeerTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    tenant_ = TestServer::tenant();
    ASSERT_NE(tenant_, nullptr);
    tenant_->reset();
    tenant_->settings(QJsonObject{{"sync_keepalive_ms", 500}});
    user_ = tenant_->addUser(QStringLiteral("two-devices@example.test"));
    // The file is a local, so it is closed and its text written out when SetUp returns, before a
    // peer can read it.
    QFile env(path(QStringLiteral("test.env")));
    ASSERT_TRUE(env.open(QIODevice::WriteOnly));
    env.write(tenant_->envText().toUtf8());
  }
  std::unique_ptr<Peer> start(const QString& name) { return start(name, user_); }
  // Returns a peer that is up and signed in. The folder is made first, as the process gets it as
  // its data root. Starting may take up to 60 seconds. The checks are EXPECT because gtest's
  // ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<Peer> start(const QString& name, const tellwick::testing::TestUser& user) {
    QDir(path()).mkpath(name);
    auto peer = std::make_unique<Peer>(path(name), path(QStringLiteral("test.env")));
    EXPECT_TRUE(peer->next(60000).value("ready").toBool()) << name.toStdString();
    const QJsonObject signedIn = peer->ask(QStringLiteral("signin %1 %2").arg(user.email, user.password));
    EXPECT_EQ(signedIn.value("user").toString(), user.id) << name.toStdString();
    return peer;
  }

  tellwick::testing::TestTenant* tenant_ = nullptr;
  tellwick::testing::TestUser user_;
};

TEST_F(SyncPeerTest, TwoDevicesOfOneAccountShareWritesRenamesAndDeletes) {
  auto a = start(QStringLiteral("a"));
  auto b = start(QStringLiteral("b"));
  ASSERT_TRUE(a->ask(QStringLiteral(R"(write projects %1 {"user_id":"%2","title":"Novel"})").arg(kPeerProject, user_.id))
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(a->ask(QStringLiteral(R"(write documents %1 {"project_id":"%2","title":"Chapter One","word_count":12})")
                         .arg(kPeerDocument, kPeerProject))
                  .value("ok")
                  .toBool());
  // Lets A finish its upload before B is asked, so a failure below points at the way down to B.
  EXPECT_TRUE(a->ask(QStringLiteral("wait_synced 30000"), 35000).value("ok").toBool());
  ASSERT_TRUE(b->awaitColumn("documents", kPeerDocument, "title", "Chapter One"));
  EXPECT_TRUE(b->awaitColumn("documents", kPeerDocument, "word_count", "12"));

  // Only the title is sent; the word count is not part of B's change.
  ASSERT_TRUE(b->ask(QStringLiteral(R"(write documents %1 {"title":"The Beginning"})").arg(kPeerDocument))
                  .value("ok")
                  .toBool());
  EXPECT_TRUE(a->awaitColumn("documents", kPeerDocument, "title", "The Beginning"));

  ASSERT_TRUE(a->ask(QStringLiteral("delete documents %1").arg(kPeerDocument)).value("ok").toBool());
  // An empty value waits for the row itself to be gone, not for an empty title.
  EXPECT_TRUE(b->awaitColumn("documents", kPeerDocument, "title", QString()));
  EXPECT_EQ(b->ask(QStringLiteral("queue")).value("queue").toInt(), 0);
}

TEST_F(SyncPeerTest, EditsOfTwoColumnsMadeOfflineOnBothDevicesBothSurvive) {
  auto a = start(QStringLiteral("a"));
  auto b = start(QStringLiteral("b"));
  ASSERT_TRUE(a->ask(QStringLiteral(R"(write projects %1 {"user_id":"%2","title":"Novel"})").arg(kPeerProject, user_.id))
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(a->ask(QStringLiteral(R"(write documents %1 {"project_id":"%2","title":"Draft","word_count":1})")
                         .arg(kPeerDocument, kPeerProject))
                  .value("ok")
                  .toBool());
  // B must hold the row before it goes off-line, since its edit below changes a column of an
  // existing document.
  ASSERT_TRUE(b->awaitColumn("documents", kPeerDocument, "title", "Draft"));
  ASSERT_TRUE(a->ask(QStringLiteral("offline")).value("ok").toBool());
  ASSERT_TRUE(b->ask(QStringLiteral("offline")).value("ok").toBool());
  ASSERT_TRUE(a->ask(QStringLiteral(R"(write documents %1 {"title":"Renamed on A"})").arg(kPeerDocument))
                  .value("ok")
                  .toBool());
  // The rows now differ on each side: A has "Renamed on A" and 1, B has "Draft" and 900. If an
  // upload carried the whole row, the later one would put "Draft" or 1 back, and one of the checks
  // at the end would fail.
  ASSERT_TRUE(b->ask(QStringLiteral(R"(write documents %1 {"word_count":900})").arg(kPeerDocument)).value("ok").toBool());

  ASSERT_TRUE(a->ask(QStringLiteral("online")).value("ok").toBool());
  ASSERT_TRUE(b->ask(QStringLiteral("online")).value("ok").toBool());
  for (Peer* peer : {a.get(), b.get()}) {
    const char* name = peer == a.get() ? "a" : "b";
    EXPECT_TRUE(peer->awaitColumn("documents", kPeerDocument, "title", "Renamed on A")) << name << ": " << peer->seen();
    EXPECT_TRUE(peer->awaitColumn("documents", kPeerDocument, "word_count", "900")) << name << ": " << peer->seen();
  }
}

// Kills the process at five different moments. What was queued has to be on disk at that point,
// and sending part of it again after the restart must neither double a row nor bring back an older
// title.
TEST_F(SyncPeerTest, APeerKilledDuringItsUploadLosesNothingOnceRestarted) {
  constexpr int kChanges = 200;
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    // Each run starts with an empty backend, a user and a data folder of its own, so the totals at
    // the end are those of this run alone.
    tenant_->reset();
    user_ = tenant_->addUser(QStringLiteral("killed-%1@example.test").arg(run));
    const QString dir = QStringLiteral("killed-%1").arg(run);
    QDir(path()).mkpath(dir);
    // Not made with start(), which signs in at once; here the changes must come first.
    auto peer = std::make_unique<Peer>(path(dir), path(QStringLiteral("test.env")));
    ASSERT_TRUE(peer->next(60000).value("ready").toBool());
    // Written before the sign-in, so the upload starts with all of them queued.
    ASSERT_TRUE(peer->ask(QStringLiteral(R"(write projects %1 {"user_id":"%2","title":"Novel"})").arg(kPeerProject, user_.id))
                    .value("ok")
                    .toBool());
    for (int i = 0; i < kChanges; ++i) {
      // The number fills the last group, padded to 12 decimal digits: 7 gives 000000000007. That
      // keeps the id a valid UUID and lets the query below turn the digits back into the number.
      const QString id = QStringLiteral("5d0f3c2e-8a41-4b7e-9c55-%1").arg(i, 12, 10, QLatin1Char('0'));
      const QString title = i % 4 == 0 ? QStringLiteral("draft %1").arg(i) : QStringLiteral("final %1").arg(i);
      ASSERT_TRUE(peer->ask(QStringLiteral(R"(write documents %1 {"project_id":"%2","title":"%3"})").arg(id, kPeerProject, title))
                      .value("ok")
                      .toBool());
      // Every fourth document, 50 of the 200, is written twice, "draft 8" and then "final 8". If
      // the second write were lost or sent before the first, the title left on the backend would
      // show it.
      if (i % 4 == 0) {
        ASSERT_TRUE(peer->ask(QStringLiteral(R"(write documents %1 {"title":"final %2"})").arg(id).arg(i))
                        .value("ok")
                        .toBool());
      }
    }
    // send() and not ask(): the kill has to fall during the work that the sign-in sets off, so its
    // answer is not awaited.
    peer->send(QStringLiteral("signin %1 %2").arg(user_.email, user_.password));
    // A seeded moment of the upload: from just after the sign-in to well into it.
    QThread::msleep(static_cast<unsigned long>(40 + (run * 97) % 260));
    peer->kill();

    // The same folder as before, so this process finds the rows and the queue that the killed one
    // left.
    auto restarted = std::make_unique<Peer>(path(dir), path(QStringLiteral("test.env")));
    ASSERT_TRUE(restarted->next(60000).value("ready").toBool());
    ASSERT_EQ(restarted->ask(QStringLiteral("signin %1 %2").arg(user_.email, user_.password)).value("user").toString(),
              user_.id);
    ASSERT_TRUE(restarted->ask(QStringLiteral("wait_synced 30000"), 35000).value("ok").toBool());
    EXPECT_EQ(restarted->ask(QStringLiteral("queue")).value("queue").toInt(), 0);
    // `n` counts the rows, `last` those with their final title. The cast to int drops the padding:
    // an id ending in 000000000008 must have the title "final 8".
    const QJsonArray held = tenant_->sql(QStringLiteral(
        "SELECT count(*) AS n, count(*) FILTER (WHERE title = 'final ' || (right(id::text, 12)::int)::text) AS last "
        "FROM documents"));
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].toObject().value("n").toVariant().toInt(), kChanges);
    EXPECT_EQ(held[0].toObject().value("last").toVariant().toInt(), kChanges) << "every row with its last value";
  }
}

// Two members of one project, each with the document synced to a device of their own, co-edit it live
// through the relay: each one's typing reaches the other, and a held burst is applied in the order typed.
TEST_F(SyncPeerTest, TwoMembersCoEditingOneDocumentSeeEachOthersTypingAndEndAlike) {
  const auto ben = tenant_->addUser(QStringLiteral("co-writer@example.test"));
  auto a = start(QStringLiteral("a"));
  // The document's content is itself JSON, kept as a string in the row. Building the row with
  // QJsonObject below takes care of escaping its quotes.
  const QString content = QStringLiteral(
      R"({"version":1,"nodes":[{"type":"paragraph","id":"p1","text":{"text":"Once","spans":[]}},)"
      R"({"type":"paragraph","id":"p2","text":{"text":"Twice","spans":[]}}]})");
  const QJsonObject row{{"project_id", kPeerProject}, {"title", "Chapter One"}, {"content", content}};
  ASSERT_TRUE(a->ask(QStringLiteral(R"(write projects %1 {"user_id":"%2","title":"Novel"})").arg(kPeerProject, user_.id))
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(a->ask(QStringLiteral("write documents %1 %2")
                         .arg(kPeerDocument, QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact))))
                  .value("ok")
                  .toBool());
  // The project must be on the backend before a member can be added to it, and Ben is added before
  // his device signs in, so that his sync finds the project already shared.
  ASSERT_TRUE(a->ask(QStringLiteral("wait_synced 30000"), 35000).value("ok").toBool());
  tenant_->addMember(kPeerProject, ben.id);
  auto b = start(QStringLiteral("b"), ben);
  ASSERT_TRUE(b->awaitColumn("documents", kPeerDocument, "content", content));
  // Both join before anyone types. The command has its own limit of 20 seconds, and the answer is
  // awaited a little longer.
  for (Peer* peer : {a.get(), b.get()}) {
    ASSERT_TRUE(peer->ask(QStringLiteral("coedit %1 20000").arg(kPeerDocument), 25000).value("ok").toBool());
  }

  const auto textOf = [](Peer& peer, const char* node) {
    return peer.ask(QStringLiteral("text %1").arg(node)).value("text").toString();
  };
  // Both paragraphs are compared on both devices in one look, so a text that is right on one side
  // only does not pass.
  const auto bothHold = [&](const QString& p1, const QString& p2) {
    return waitUntil([&] {
      return textOf(*a, "p1") == p1 && textOf(*a, "p2") == p2 && textOf(*b, "p1") == p1 && textOf(*b, "p2") == p2;
    }, 20000);
  };
  // Sent to both without waiting, so the two members type at the same time, in different
  // paragraphs. The two next() calls then collect the answers, which must be read before textOf()
  // asks anything.
  a->send(QStringLiteral("type p1 abc"));
  b->send(QStringLiteral("type p2 xyz"));
  EXPECT_TRUE(a->next().value("ok").toBool());
  EXPECT_TRUE(b->next().value("ok").toBool());
  EXPECT_TRUE(bothHold(QStringLiteral("Onceabc"), QStringLiteral("Twicexyz")))
      << textOf(*a, "p1").toStdString() << " " << textOf(*a, "p2").toStdString() << " / "
      << textOf(*b, "p1").toStdString() << " " << textOf(*b, "p2").toStdString();

  // A burst: Ben's keystrokes held at the relay, then let go together.
  const QString topic = QStringLiteral("realtime:doc:%1").arg(kPeerDocument);
  // Counts the broadcasts that have come in to the relay, whether or not they have been passed on;
  // this is how the test knows that held keystrokes have arrived.
  const auto broadcastsIn = [&] {
    int n = 0;
    for (const auto& entry : tenant_->realtimeLog()) {
      const QJsonObject e = entry.toObject();
      n += e.value("dir").toString() == QLatin1String("in") && e.value("event").toString() == QLatin1String("broadcast");
    }
    return n;
  };
  const int before = broadcastsIn();
  // The ids A has received so far; those of the burst are the ones after this position.
  const qsizetype heardBefore = a->ask(QStringLiteral("received")).value("ids").toArray().size();
  tenant_->realtime({{"action", "hold"}, {"topic", topic}});
  // The second space belongs to the typed text: " and on" is 7 characters, each sent as a
  // broadcast of its own, hence the 7 expected below.
  ASSERT_TRUE(b->ask(QStringLiteral("type p2  and on")).value("ok").toBool());
  // Releasing only when all seven are at the relay makes them reach A together, so their order is
  // really put to the test.
  ASSERT_TRUE(waitUntil([&] { return broadcastsIn() == before + 7; }, 20000));
  tenant_->realtime({{"action", "release"}});
  EXPECT_TRUE(bothHold(QStringLiteral("Onceabc"), QStringLiteral("Twicexyz and on")));
  const QJsonArray heard = a->ask(QStringLiteral("received")).value("ids").toArray();
  ASSERT_EQ(heard.size(), heardBefore + 7);
  qint64 last = 0;
  for (qsizetype i = heardBefore; i < heard.size(); ++i) {
    const QString id = heard[i].toString();
    EXPECT_TRUE(id.startsWith(ben.id + u'_')) << id.toStdString();
    // The stamp is what follows the last '_' of the id. It must grow strictly from one id to the
    // next, so both a swapped pair and a repeated keystroke fail.
    const qint64 stamp = id.section(u'_', -1).toLongLong();
    EXPECT_GT(stamp, last) << "applied in the order typed";
    last = stamp;
  }
  for (Peer* peer : {a.get(), b.get()}) EXPECT_TRUE(peer->ask(QStringLiteral("coedit_end")).value("ok").toBool());
}

}  // namespace
}  // namespace tellwick::sync

// Co-editing. The round trip of one keystroke between two writers, members
// of one project on a tenant of the loopback test backend, each with a
// realtime client, a co-editing transport, a document adapter and an editor
// of their own over the same document: a character typed on A through
// CommonEditorOperations, until B's node holds it; the median and the 95th
// percentile over 500 keystrokes. Then the adapter's work per keystroke: its
// onLocalDocumentChanged after one typed character on the shared manuscript
// (one node per paragraph), and computeDiff on a 100,000-character node
// changed in the middle.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "brava_editor/core/paragraph_node.h"
#include "core/backend/realtime_client.h"
#include "features/collaboration/coediting_doubles.h"
#include "features/collaboration/data/services/crdt_document_adapter.h"
#include "features/collaboration/data/services/yjs_sync_service.h"
#include "test_backend.h"
#include "median_reporter.h"
#include "novel_document.h"
#include "platform/log/logger.h"
#include "platform/time/timer_source.h"
#include "support/coediting_desk.h"

namespace {

using namespace tellwick;
using namespace tellwick::collaboration;
using tellwick::testing::CoEditingDesk;

// The summary's labels in main() spell out this 500 as text, so the two change together.
constexpr int kKeystrokes = 500;
constexpr double kRoundTripGoalMs = 50;
constexpr double kFrameMs = 16;
// Row ids are UUIDs on the backend.
const QString kProject = QStringLiteral("9c4b2e10-7d3a-4f5e-8b6c-0a1b2c3d4e01");
const QString kDocument = QStringLiteral("9c4b2e10-7d3a-4f5e-8b6c-0a1b2c3d4e02");

// Each call makes a separate document with the same ids, p0 to p19, and the same text. Both
// writers must start from equal copies, since the round trip compares their nodes by length and at
// the end by content.
std::shared_ptr<editor::MutableDocument> sharedDocument() {
  std::vector<editor::NodePtr> nodes;
  for (int i = 0; i < 20; ++i) {
    nodes.push_back(editor::ParagraphNode::make(QStringLiteral("p%1").arg(i),
                                                SpannedText(QStringLiteral("Paragraph %1 of the draft.").arg(i))));
  }
  return std::make_shared<editor::MutableDocument>(std::move(nodes));
}

// Runs the event loop until `done` or `timeoutMs`; woken by the sockets, and by a tick in case nothing comes.
template <class Done>
bool waitUntil(Done done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  // WaitForMoreEvents blocks until something happens; without the tick a silent connection would
  // never let the timeout be checked. An arriving message wakes the loop at once, so the 20 ms do
  // not round the measured times.
  tick.start(20);
  // The condition is tested first, so one that already holds returns true without running any
  // events.
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// One writer: the realtime client, the transport, the adapter and the editor.
struct Writer {
  Writer(tellwick::testing::TestTenant& tenant, const tellwick::testing::TestUser& user)
      : id(user.id),
        client(std::make_shared<RealtimeClient>(tenant.baseUrl(), tenant.anonKey(), makeQtTimerSource(),
                                                [token = user.accessToken] { return std::optional<QString>(token); })),
        transport(std::make_shared<YjsSyncService>([c = client]() -> std::shared_ptr<RealtimeChannels> { return c; },
                                                   makeSystemWallClock())),
        adapter(transport),
        desk(sharedDocument()) {}
  // The adapter is attached only once the transport reports connected, for which it has 10 s. On
  // false the adapter has not been attached and the writer is not ready for typing.
  bool join() {
    transport->connect(kDocument, id);
    if (!waitUntil([&] { return transport->currentState() == coedit::SyncConnectionState::connected; }, 10000)) return false;
    adapter.attach(desk.document(), desk.editor());
    return true;
  }
  // The body runs before any member is destroyed, so the adapter lets go of the document and
  // editor while the desk still exists, and the transport disconnects after that.
  ~Writer() {
    adapter.detach();
    transport->disconnect();
  }

  // The order of these members matters: they are initialised from top to bottom, the transport's
  // callback copies client, and the adapter takes transport.
  QString id;
  std::shared_ptr<RealtimeClient> client;
  std::shared_ptr<YjsSyncService> transport;
  CrdtDocumentAdapter adapter;
  CoEditingDesk desk;
};

// Carries the figures from the benchmark to main(), as the 95th percentile is worked out here.
// measured turns true only after a complete run with equal documents.
struct RoundTrip {
  double medianMs = 0;
  double p95Ms = 0;
  bool measured = false;
};
RoundTrip roundTrip;

// Nearest rank, on a sorted copy. For 500 values, q = 0.95 gives 0.95 * 499 + 0.5 = 474.55, so
// index 474; q = 0.5 gives index 250. The values must not be empty, because size() - 1 is unsigned
// and would wrap.
double percentile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void BM_CoEditRoundTrip(benchmark::State& state) {
  if (!bench::testBackendReady()) {
    state.SkipWithError("the loopback test backend did not start");
    return;
  }
  auto* tenant = tellwick::testing::TestServer::tenant();
  if (!tenant) {
    state.SkipWithError("no tenant");
    return;
  }
  tenant->reset();
  const auto amy = tenant->addUser(QStringLiteral("amy@example.test"));
  const auto ben = tenant->addUser(QStringLiteral("ben@example.test"));
  // The project goes in before the document that names it. Amy owns the project; Ben gets in as a
  // member.
  tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Shared')"), {kProject, amy.id});
  tenant->sql(QStringLiteral("INSERT INTO documents (id, project_id, title) VALUES ($1, $2, 'One')"), {kDocument, kProject});
  tenant->addMember(kProject, ben.id);
  for (auto _ : state) {
    Writer a(*tenant, amy);
    Writer b(*tenant, ben);
    if (!a.join() || !b.join()) {
      state.SkipWithError("the writers could not join the document's channel");
      return;
    }
    const QString node = QStringLiteral("p10");
    a.desk.placeCaret(node);
    std::vector<double> ms;
    ms.reserve(kKeystrokes);
    for (int i = 0; i < kKeystrokes; ++i) {
      // Read before the typing, so that the wait is for exactly one more character. The next key
      // is not typed until this one has arrived, so each time belongs to a single keystroke.
      const auto expected = b.desk.textOf(node).size() + 1;
      QElapsedTimer clock;
      clock.start();
      // The letters run through the alphabet, so i = 27 types "b". The callback tells A's adapter
      // of the change, and the clock covers this work as well as the way to B.
      a.desk.type(QString(QChar(u'a' + i % 26)), [&] { a.adapter.onLocalDocumentChanged(); });
      if (!waitUntil([&] { return b.desk.textOf(node).size() == expected; }, 5000)) {
        state.SkipWithError("a keystroke did not arrive within 5 s");
        return;
      }
      ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    // The loop compares lengths only; a character that landed in the wrong place or came out
    // different shows up here.
    if (a.desk.textOf(node) != b.desk.textOf(node)) {
      state.SkipWithError("the two documents differ after the run");
      return;
    }
    roundTrip = {percentile(ms, 0.5), percentile(ms, 0.95), true};
    state.counters["median_ms"] = roundTrip.medianMs;
    state.counters["p95_ms"] = roundTrip.p95Ms;
  }
}
// One iteration already holds all 500 keystrokes. The benchmark's own time also includes joining,
// so the summary uses roundTrip instead. Real time is used because most of a round trip may be
// spent waiting, which CPU time leaves out.
BENCHMARK(BM_CoEditRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The adapter over the manuscript, its transport on a channel that takes every send at once.
void BM_OnLocalDocumentChangedNovel(benchmark::State& state) {
  const QStringList lines = bench::novelLines();
  if (lines.isEmpty()) {
    state.SkipWithError("no manuscript: run through ./dev bench");
    return;
  }
  auto channels = std::make_shared<ChannelsDouble>();
  auto transport = std::make_shared<YjsSyncService>([channels]() -> std::shared_ptr<RealtimeChannels> { return channels; },
                                                    makeSystemWallClock());
  transport->connect(kDocument, QStringLiteral("u1"));
  // No server answers here, so the subscription is confirmed by hand. It must follow connect(),
  // which asks for the channel that last() returns.
  channels->last().status(RealtimeChannelStatus::subscribed, {});
  CoEditingDesk desk(std::make_shared<editor::MutableDocument>(bench::readNovel(lines)));
  CrdtDocumentAdapter adapter(transport);
  adapter.attach(desk.document(), desk.editor());
  const QString middle = desk.document().getNodeAt(desk.document().nodeCount() / 2)->id();
  desk.placeCaret(middle, static_cast<int>(desk.textOf(middle).size() / 2));
  for (auto _ : state) {
    // Typing and emptying the record of sent messages stay outside the timing. The character is
    // typed without a callback, so the adapter first hears of it in the timed call.
    state.PauseTiming();
    desk.type(QStringLiteral("x"));
    channels->last().sent.clear();
    state.ResumeTiming();
    adapter.onLocalDocumentChanged();
  }
  state.counters["nodes"] = static_cast<double>(desk.document().nodeCount());
  adapter.detach();
}
BENCHMARK(BM_OnLocalDocumentChangedNovel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ComputeDiff100K(benchmark::State& state) {
  QString before;
  before.reserve(100000);
  while (before.size() < 100000) before += QStringLiteral("The lamps were lit along the quay. ");
  // The sentence has 35 characters, so 2,858 copies make 100,030, cut here to exactly 100,000.
  before.truncate(100000);
  QString after = before;
  // Picks a letter that surely differs from the one there; in this text an "l" becomes "x". The
  // two strings then share 50,000 characters before the change and 49,999 after it.
  after[50000] = after[50000] == u'x' ? u'y' : u'x';
  for (auto _ : state) benchmark::DoNotOptimize(CrdtDocumentAdapter::computeDiff(before, after));
}
BENCHMARK(BM_ComputeDiff100K)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // The timers and sockets of the round trip need the application object and its event loop, so it
  // is made before any benchmark runs.
  QCoreApplication app(argc, argv);
  tellwick::enableHierarchicalLogging(true);
  tellwick::Logger::get(QStringLiteral("editor")).setLevel(tellwick::Level::WARNING);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-44s %10s %10s %14s\n", "co-editing", "median", "p95", "goal");
  // Also false when a filter left the round trip out or it was skipped; the row then shows dashes
  // beside the goal.
  if (roundTrip.measured) {
    std::printf("%-44s %8.2fms %8.2fms %8.0fms (median)\n", "round trip of a keystroke, A to B (500)", roundTrip.medianMs,
                roundTrip.p95Ms, kRoundTripGoalMs);
  } else {
    std::printf("%-44s %10s %10s %8.0fms (median)\n", "round trip of a keystroke, A to B (500)", "-", "-", kRoundTripGoalMs);
  }
  std::printf("%-44s %8.3fms %10s %8.0fms (a frame)\n", "onLocalDocumentChanged, manuscript, 1 char",
              reporter.median("BM_OnLocalDocumentChangedNovel") * 1e3, "", kFrameMs);
  std::printf("%-44s %8.3fms %10s %8.0fms (a frame)\n", "computeDiff, 100,000-char node, middle",
              reporter.median("BM_ComputeDiff100K") * 1e3, "", kFrameMs);
  // Reached after skipped benchmarks too. The exit code stays 0 even when a goal is missed, so the
  // table has to be read.
  tellwick::bench::stopTestBackend();
  benchmark::Shutdown();
  return 0;
}

// The chat panel with the real chat handlers and the real OpenAI provider,
// offscreen beside an editor over the shared manuscript's first chapter,
// against the OpenAI fake of the loopback test backend (started for this run
// when none runs; nothing leaves 127.0.0.1):
//   1. BM_FirstChunkOnScreen: 200 replies; per reply, the time from the
//      moment the provider's reply hands its first "data:" line to the line
//      reader (a probe on the reply's delivery) to the end of the paint that
//      shows that text in the live bubble (a probe on the bubble's paint)
//      (goal: within 16 ms, median; a first chunk whose bubble is not in
//      view when it arrives is counted apart). Beside it, the items of the
//      conversation laid out again (a layout request, a move or a resize)
//      per chunk: the median, the most and how many chunks exceed 1 (goal:
//      1, the live bubble).
//   2. BM_LongReplyCpu: the process's CPU time for one reply of 10,000
//      chunks, from the send to the finished message (reported).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/presentation/widgets/ai_chat_panel.h"
#include "features/ai/presentation/widgets/ai_conversation_area.h"
#include "features/ai/presentation/widgets/chat_message_bubble.h"
#include "novel_document.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/state/cubit.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "test_backend.h"

namespace {

using namespace tellwick;
namespace ai = tellwick::ai;

constexpr int kReplies = 200;
constexpr int kLongChunks = 10000;
constexpr double kFirstChunkGoalMs = 16;
constexpr const char* kCompletions = "/ai/openai/v1/chat/completions";

double firstChunkMedianMs = -1;
int medianItemsPerChunk = -1;
int mostItemsPerChunk = -1;
int chunksOverOne = -1;
int chunksCounted = 0;
int notInView = 0;
double longReplyCpuMs = -1;


double cpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }

template <class Done>
bool until(Done done, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

using Clock = std::chrono::steady_clock;

// The probe at the line reader: the reply hands its body to the line reader
// from a queued call on the reply object (the network thread's delivery).
// Each such call is stamped before it runs; the stamp of the call during
// which the first chunk reached the chat is the arrival.
class DeliveryProbe : public QObject {
 public:
  std::function<bool()> chunkSeen;
  Clock::time_point lastDelivery;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    } else if (event->type() == QEvent::MetaCall && qobject_cast<QNetworkReply*>(watched) && chunkSeen &&
               !chunkSeen()) {
      lastDelivery = Clock::now();
    }
    return false;
  }
};

// The probe on the bubble's paint: the label paints inside the filter, so
// the stamp is the end of that paint.
class PaintProbe : public QObject {
 public:
  QString awaited;
  std::optional<Clock::time_point> painted;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || painted || awaited.isEmpty()) return false;
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || !label->text().contains(awaited)) return false;
    static_cast<QObject*>(label)->event(event);
    painted = Clock::now();
    return true;
  }
};

// Items of the conversation laid out again, per chunk of the reply.
class LayoutCounter : public QObject {
 public:
  int chunk = 0;
  std::set<QObject*> touched;
  std::vector<int> perChunk;

  void nextChunk() {
    if (chunk > 0) perChunk.push_back(int(touched.size()));
    touched.clear();
    ++chunk;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::LayoutRequest:
      case QEvent::Move:
      case QEvent::Resize:
        if (chunk > 0) touched.insert(watched);
        break;
      default:
        break;
    }
    return false;
  }
};

// The first chapter of the shared manuscript in the framework's editor view.
struct ChapterEditor {
  explicit ChapterEditor(std::vector<editor::NodePtr> nodes)
      : document(std::make_shared<editor::MutableDocument>(std::move(nodes))),
        composer(std::make_shared<editor::MutableDocumentComposer>()),
        editor({{"document", document}, {"composer", composer}}, editor::defaultRequestHandlers(),
               editor::defaultEditorReactions()) {
    editor::BravaEditorSettings s;
    s.editor = &editor;
    s.scrollController = &scrollController;
    s.documentLayoutKey = std::make_shared<editor::DocumentLayoutKey>();
    s.stylesheet = editor::defaultStylesheet();
    s.componentBuilders = editor::defaultComponentBuilders();
    view = new editor::BravaEditor(std::move(s));
  }
  std::shared_ptr<editor::MutableDocument> document;
  std::shared_ptr<editor::MutableDocumentComposer> composer;
  editor::Editor editor;
  editor::ScrollController scrollController;
  editor::BravaEditor* view = nullptr;  // owned by the window
};

std::vector<editor::NodePtr> firstChapter() {
  QStringList lines = bench::novelLines();
  QStringList chapter;
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1String("# ")) && !chapter.isEmpty()) break;
    if (line.startsWith(QLatin1String("# ")) || !chapter.isEmpty()) chapter << line;
  }
  return bench::readNovel(chapter);
}

// The window: the chapter's editor and the chat panel beside it, over the
// chat's real state holder and the OpenAI fake of one tenant.
struct ChatBench {
  testing::TestTenant* tenant = nullptr;
  std::shared_ptr<ai::AiConfigRepository> config;
  std::unique_ptr<ai::AiChatBloc> bloc;
  Cubit<ai::AiBudgetState> budget{ai::AiBudgetState{}};
  DeliveryProbe delivery;
  std::unique_ptr<ChapterEditor> chapter;
  std::unique_ptr<QWidget> window;
  ai::AiChatPanel* panel = nullptr;

  bool open(std::vector<editor::NodePtr> nodes) {
    tenant = testing::TestServer::tenant();
    if (!tenant) return false;
    tenant->reset();
    auto secure = std::make_shared<InMemorySecureStore>();
    auto prefs = std::make_shared<InMemoryPreferenceStore>();
    (void)prefs->setString(ai::kAiProviderIdKey, "openai");
    (void)prefs->setString(ai::kAiModelKey, "gpt-4o");
    (void)prefs->setBool(ai::kAiContextHintSeenKey, true);
    (void)secure->write(std::string(ai::kAiKeyPrefix) + "openai", tenant->aiKey(QStringLiteral("openai")).toStdString());
    ai::AiProviderEnvironment environment;
    environment.origins.openai = tenant->aiOrigin(QStringLiteral("openai"));
    environment.network = [this] {
      ai::AiNetwork network = ai::defaultAiNetworkFactory()();
      network->installEventFilter(&delivery);
      return network;
    };
    config = std::make_shared<ai::AiConfigRepository>(secure, prefs, environment);
    ai::AiChatBlocServices services;
    services.config = config;
    services.executor = std::make_shared<ai::AiToolExecutor>();
    bloc = std::make_unique<ai::AiChatBloc>(std::move(services));
    bloc->add(ai::LoadChatHistory("bench-project"));
    if (!until([this] { return bloc->state().isConfigured; })) return false;

    window = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(window.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    chapter = std::make_unique<ChapterEditor>(std::move(nodes));
    row->addWidget(chapter->view, 1);
    ai::AiChatViewSources sources{*bloc, ai::sendTo(*bloc), budget, [](std::function<void()>) {}, nullptr};
    panel = new ai::AiChatPanel(sources, config, [] {});
    row->addWidget(panel);
    window->resize(1280, 800);
    window->show();
    return until([this] { return !chapter->view->layout().hasPendingLayout(); }, 60000);
  }

  // The fake's next reply: `first` after a pause (the head is read and the
  // list's 300 ms glide to the live bubble has ended, as when a model takes
  // its time to answer), then `rest`, the first of them after another pause
  // (so the first chunk arrives alone).
  void script(const QString& first, const QJsonArray& rest = {}) {
    QJsonArray chunks{QJsonObject{{"text", first}, {"delay_ms", 400}}};
    for (const QJsonValue& chunk : rest) {
      chunks.append(chunks.size() == 1 ? QJsonValue(QJsonObject{{"text", chunk}, {"delay_ms", 30}}) : chunk);
    }
    tenant->script(QJsonObject{{"path", QString::fromLatin1(kCompletions)},
                               {"method", "POST"},
                               {"times", 1},
                               {"ai", QJsonObject{{"chunks", chunks}}}});
  }

  std::size_t messages() const { return bloc->state().messages.size(); }
};

// The backend, the manuscript and the chat for one benchmark; false (the run marked) when one is missing.
bool openChat(benchmark::State& state, ChatBench& chat) {
  if (!tellwick::bench::testBackendReady()) {
    state.SkipWithError("no test backend (see tests/test_server/start.sh)");
    return false;
  }
  auto nodes = firstChapter();
  if (nodes.empty()) {
    state.SkipWithError("no manuscript (TELLWICK_BENCH_NOVEL)");
    return false;
  }
  if (!chat.open(std::move(nodes))) {
    state.SkipWithError("could not open the chat against the fake");
    return false;
  }
  return true;
}

void BM_FirstChunkOnScreen(benchmark::State& state) {
  ChatBench chat;
  if (!openChat(state, chat)) return;
  std::vector<double> latencies;
  LayoutCounter layouts;
  Subscription chunks;
  std::string lastBuffer;
  for (auto _ : state) {
    for (int reply = 0; reply < kReplies; ++reply) {
      const QString first = QStringLiteral("Reply %1 begins").arg(reply);
      chat.script(first, QJsonArray{" and goes on,", " then ends."});
      const std::size_t before = chat.messages();
      chat.delivery.chunkSeen = [&chat] { return !chat.bloc->state().streamBuffer.empty(); };
      chat.bloc->add(ai::SendMessage("Tell me about the harbour."));
      ai::AiConversationArea* area = chat.panel->conversation();
      if (!until([area] { return area->liveReply() != nullptr; })) {
        state.SkipWithError("no live bubble");
        return;
      }
      PaintProbe paint;
      paint.awaited = first;
      area->liveReply()->contentLabel()->installEventFilter(&paint);
      // Every item listed now, the live bubble among them, counts its layouts.
      for (int i = 0; i < area->itemCount(); ++i) area->itemAt(i)->installEventFilter(&layouts);
      lastBuffer.clear();
      // A chunk's layouts are those until the next chunk; the finished
      // message's own are not a chunk's.
      chunks = chat.bloc->stream().listen([&layouts, &lastBuffer](const ai::AiChatState& s) {
        if (!s.isStreaming) {
          layouts.nextChunk();
          layouts.chunk = 0;
        } else if (!s.streamBuffer.empty() && s.streamBuffer != lastBuffer) {
          layouts.nextChunk();
        }
        lastBuffer = s.streamBuffer;
      });
      // A first chunk whose bubble is not in view when it arrives is never painted: counted apart.
      if (until([&] { return paint.painted.has_value(); }, 3000)) {
        latencies.push_back(std::chrono::duration<double, std::milli>(*paint.painted - chat.delivery.lastDelivery).count());
      } else {
        ++notInView;
      }
      if (!until([&] { return chat.messages() == before + 2 && !chat.bloc->state().isStreaming; })) {
        state.SkipWithError("the reply did not finish");
        return;
      }
      chunks.cancel();
      for (int i = 0; i < area->itemCount(); ++i) area->itemAt(i)->removeEventFilter(&layouts);
    }
  }
  if (latencies.empty()) {
    state.SkipWithError("no first chunk was ever painted");
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  firstChunkMedianMs = latencies[latencies.size() / 2];
  std::vector<int> counts = layouts.perChunk;
  if (!counts.empty()) {
    std::sort(counts.begin(), counts.end());
    medianItemsPerChunk = counts[counts.size() / 2];
    mostItemsPerChunk = counts.back();
    chunksOverOne = int(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 1; }));
    chunksCounted = int(counts.size());
  }
  state.counters["first_chunk_ms"] = firstChunkMedianMs;
  state.counters["items_per_chunk"] = medianItemsPerChunk;
  state.SetLabel("goal: first chunk on screen within 16 ms (median), 1 item laid out per chunk");
}

void BM_LongReplyCpu(benchmark::State& state) {
  ChatBench chat;
  if (!openChat(state, chat)) return;
  QJsonArray rest;
  for (int i = 1; i < kLongChunks; ++i) rest.append(i % 12 == 0 ? QStringLiteral("\n") : QStringLiteral("word "));
  for (auto _ : state) {
    chat.script(QStringLiteral("The reply "), rest);
    const std::size_t before = chat.messages();
    const double start = cpuMs();
    chat.bloc->add(ai::SendMessage("Write at length."));
    if (!until([&] { return chat.messages() == before + 2 && !chat.bloc->state().isStreaming; }, 120000)) {
      state.SkipWithError("the long reply did not finish");
      return;
    }
    longReplyCpuMs = cpuMs() - start;
    if (chat.bloc->state().messages.back().content.size() < std::size_t(kLongChunks)) {
      state.SkipWithError("the long reply lost chunks");
      return;
    }
  }
  state.counters["cpu_ms"] = longReplyCpuMs;
  state.SetLabel("CPU time of one 10,000-chunk reply");
}

BENCHMARK(BM_FirstChunkOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LongReplyCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Nothing this run sends may leave the computer.
  qputenv("TELLWICK_LOOPBACK_ONLY", "1");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%-24s %16s %16s\n", "bench_ai_chat", "ours", "goal");
  if (firstChunkMedianMs >= 0) {
    std::printf("%-24s %13.2f ms %13.0f ms  (first chunk on screen, median of %d replies; %d not in view)\n",
                "BM_FirstChunkOnScreen", firstChunkMedianMs, kFirstChunkGoalMs, kReplies - notInView, notInView);
    std::printf("%-24s %16d %16d  (items laid out again per chunk, median; most %d, %d of %d chunks above 1)\n", "",
                medianItemsPerChunk, 1, mostItemsPerChunk, chunksOverOne, chunksCounted);
  }
  if (longReplyCpuMs >= 0) {
    std::printf("%-24s %13.1f ms %16s  (CPU time of one %d-chunk reply)\n", "BM_LongReplyCpu", longReplyCpuMs,
                "reported", kLongChunks);
  }
  tellwick::bench::stopTestBackend();
  benchmark::Shutdown();
  return 0;
}

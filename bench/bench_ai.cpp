// The chat's state holder:
//   BM_StreamPieces: 4,000 pieces of one reply through StreamChunkReceived
//   into a conversation of 50 messages, with a view listening, on the state
//   holder alone. Goal: at most 20 µs per piece (median), so that no piece
//   copies the conversation deeply.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/data/services/ai_tool_executor.h"

namespace {

namespace ai = tellwick::ai;

constexpr int kPieces = 4000;
constexpr int kConversation = 50;
constexpr double kPieceGoalUs = 20;

std::vector<double> pieceMediansUs;

void BM_StreamPieces(benchmark::State& state) {
  const std::string piece = "word ";
  std::vector<double> pieceUs(kPieces);
  for (auto _ : state) {
    state.PauseTiming();
    ai::AiChatBlocServices services;
    services.executor = std::make_shared<ai::AiToolExecutor>();
    auto chat = std::make_unique<ai::AiChatBloc>(std::move(services));
    // Each completed reply adds a message of about 600 characters.
    for (int m = 0; m < kConversation; ++m) {
      for (int w = 0; w < 120; ++w) chat->add(ai::StreamChunkReceived(piece));
      chat->add(ai::StreamCompleted());
    }
    std::size_t seen = 0;
    tellwick::Subscription view =
        chat->stream().listen([&seen](const ai::AiChatState& s) { seen += s.streamBuffer.size(); });
    state.ResumeTiming();
    for (int i = 0; i < kPieces; ++i) {
      const auto start = std::chrono::steady_clock::now();
      chat->add(ai::StreamChunkReceived(piece));
      pieceUs[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(seen);
    if (chat->state().messages.size() != kConversation) state.SkipWithError("the conversation is not 50 messages");
    std::nth_element(pieceUs.begin(), pieceUs.begin() + kPieces / 2, pieceUs.end());
    pieceMediansUs.push_back(pieceUs[kPieces / 2]);
    view.cancel();
    chat.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPieces);
  state.SetLabel("goal: at most 20 us per piece (median)");
}
BENCHMARK(BM_StreamPieces)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-24s %14s %14s\n", "bench_ai", "median", "goal");
  if (!pieceMediansUs.empty()) {
    std::sort(pieceMediansUs.begin(), pieceMediansUs.end());
    std::printf("%-24s %11.2f us %11.0f us  (per piece)\n", "BM_StreamPieces", pieceMediansUs[pieceMediansUs.size() / 2],
                kPieceGoalUs);
  }
  benchmark::Shutdown();
  return 0;
}

// The assistant's project context and system prompt over an encrypted
// project of 500 characters, 300 locations, 50 plotlines with 400 plot
// points and 2,000 chapters of about 20 KB each:
//   1. BM_ProjectContext: the four context texts and the four counts, as
//      opening the editor with every switch on fetches them (goal: under 50 ms);
//   2. BM_SystemPrompt: a system prompt with every section full, agent mode
//      on (goal: under 0.2 ms);
//   3. BM_StreamPieces: 4,000 pieces of one reply through StreamChunkReceived
//      into a conversation of 50 messages, with a view listening, on the chat's
//      state holder alone (goal: at most 20 µs per piece, median), so that no
//      piece copies the conversation deeply.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "app_library.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/ai_chat_state.h"
#include "features/ai/data/services/ai_context_service.h"
#include "features/ai/bloc/ai_system_prompt_builder.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/characters/data/models/character_model.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/models/location_model.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace {

namespace ai = tellwick::ai;
namespace database = tellwick::database;
using tellwick::Json;

// The first three sizes and kChapters add up to the 2,850 that BM_ProjectContext expects from the
// counts. Plot points are not part of that sum.
constexpr int kCharacters = 500;
constexpr int kLocations = 300;
constexpr int kPlotlines = 50;
constexpr int kPlotPoints = 400;
constexpr int kChapters = 2000;
constexpr std::size_t kChapterBytes = 20 * 1024;

// Appends whole words, so the result ends in a space and can pass the requested size by up to 7
// bytes: at 399 of 400 bytes, "harbour " still goes in and gives 407. The text depends only on the
// generator's state, so each call shifts what later calls draw.
std::string words(std::mt19937& random, std::size_t bytes) {
  static const char* const pool[] = {"harbour", "lantern", "the", "storm", "of", "quiet", "salt", "and", "rope", "a"};
  std::string text;
  while (text.size() < bytes) text += std::string(pool[random() % 10]) + " ";
  return text;
}

// About 20 KB of document JSON and the Markdown of its text.
std::pair<std::string, std::string> chapter(std::mt19937& random) {
  Json nodes = Json::array();
  std::string markdown;
  std::size_t bytes = 0;
  // The 80 added per paragraph is an allowance for the JSON around its text, not a measurement. A
  // pass adds 480 to 487 bytes, so 43 paragraphs reach the 20,480 of kChapterBytes.
  for (int n = 0; bytes < kChapterBytes; ++n) {
    const std::string text = words(random, 400);
    markdown += text + "\n\n";
    bytes += text.size() + 80;
    nodes.push_back(Json{{"type", "paragraph"}, {"id", "p" + std::to_string(n)}, {"text", {{"text", text}, {"spans", Json::array()}}}});
  }
  return {tellwick::dumpJson(Json{{"version", 1}, {"nodes", nodes}}), markdown};
}

// Adds the filled project to the opened database. The context service holds a raw pointer to the
// database, which is sound because this struct's own members are destroyed before those of its
// base.
struct Project : tellwick::bench::AppLibrary {
  std::unique_ptr<ai::AiContextService> context;

  Project() : AppLibrary("project.db") {
    // Without a connection the base has already set the error, and the context stays null. Callers
    // must therefore check the error before they use the context.
    if (!connection) return;
    auto plotlines = std::make_shared<tellwick::plotting::PlotlineRepositoryImpl>(*db);
    auto points = std::make_shared<tellwick::plotting::PlotPointRepositoryImpl>(*db);
    // The fixed seed gives the same texts on every run, so results stay comparable. Adding or
    // reordering a call to words() changes all the text drawn after it.
    std::mt19937 random(11);
    const tellwick::DateTime stamp = tellwick::DateTime::local(2024, 1, 1, 9, 0);
    // All 3,250 rows go into one transaction instead of one each. A failed insert is reported
    // through the error string, not the returned result; it ends its own loop and keeps the later
    // ones from starting. An error left by the open steps skips the whole fill in the same way.
    auto filled = connection->transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
      for (int i = 0; i < kCharacters && error.empty(); ++i) {
        tellwick::characters::CharacterEntity c;
        c.id = "c" + std::to_string(i);
        c.projectId = "p";
        c.name = "Character " + std::to_string(i);
        c.role = static_cast<tellwick::characters::CharacterRole>(i % 5);
        c.backstory = words(random, 600);
        c.motivation = words(random, 60);
        c.flaw = words(random, 30);
        c.arc = words(random, 80);
        c.createdAt = c.updatedAt = stamp;
        if (!db->characters().insert(tellwick::characters::CharacterModel::fromEntity(c).toCompanion())) error = "character";
      }
      for (int i = 0; i < kLocations && error.empty(); ++i) {
        tellwick::locations::LocationEntity l;
        l.id = "l" + std::to_string(i);
        l.projectId = "p";
        l.name = "Location " + std::to_string(i);
        l.type = "city";
        l.description = words(random, 400);
        l.atmosphere = words(random, 60);
        l.createdAt = l.updatedAt = stamp;
        if (!db->locations().insert(tellwick::locations::LocationModel::fromEntity(l).toCompanion())) error = "location";
      }
      for (int i = 0; i < kPlotlines && error.empty(); ++i) {
        tellwick::plotting::PlotlineEntity line;
        line.id = "pl" + std::to_string(i);
        line.projectId = "p";
        line.name = "Plotline " + std::to_string(i);
        line.description = words(random, 200);
        line.color = "#4CAF50";
        line.sortOrder = i;
        line.createdAt = line.updatedAt = stamp;
        if (!plotlines->createPlotline(line)) error = "plotline";
      }
      for (int i = 0; i < kPlotPoints && error.empty(); ++i) {
        tellwick::plotting::PlotPointEntity point;
        point.id = "pp" + std::to_string(i);
        point.projectId = "p";
        // Point i refers to document "d" + i, which the last loop inserts later in this
        // transaction, so the first 400 documents have one point each.
        point.sceneId = "d" + std::to_string(i);
        // Each plotline gets 8 points; point 57, for example, goes to "pl7".
        point.plotlineId = "pl" + std::to_string(i % kPlotlines);
        point.synopsis = words(random, 150);
        // As the number of plotlines is even, i and i % kPlotlines are both even or both odd. Even
        // plotlines therefore hold 8 key moments each and odd ones none.
        point.isKeyMoment = i % 2 == 0;
        point.createdAt = point.updatedAt = stamp;
        if (!points->upsertPlotPoint(point)) error = "plot point";
      }
      for (int i = 0; i < kChapters && error.empty(); ++i) {
        auto [content, markdown] = chapter(random);
        database::DocumentsTableCompanion c;
        c.id = "d" + std::to_string(i);
        c.projectId = "p";
        c.title = "Chapter " + std::to_string(i);
        c.content = std::move(content);
        c.contentMarkdown = std::move(markdown);
        // Every fourth document is a scene, which makes 500 scenes and 1,500 chapters. The
        // document count checked in BM_ProjectContext has to include both kinds.
        c.documentType = i % 4 == 3 ? std::string("scene") : std::string("chapter");
        if (i % 3 == 0) c.synopsis = words(random, 120);
        c.contentVersion = 1;
        c.sortOrder = i;
        if (!database::DocumentOperations(*db).insertDocument(c, database::WordCountRefresh::byCaller)) error = "chapter";
      }
      return {};
    });
    // Replaces a more specific message from the loops if the transaction itself fails.
    if (!filled) error = "fill failed";
    context = std::make_unique<ai::AiContextService>(
        db.get(), std::make_shared<tellwick::characters::CharacterRepositoryImpl>(*db),
        std::make_shared<tellwick::locations::LocationRepositoryImpl>(*db), plotlines, points);
  }
};

// The static is built on the first call and shared, so the costly fill happens once even when the
// library calls a benchmark function several times. Callers fetch it before their timed loop,
// which keeps the fill out of the figures.
Project& project() {
  static Project shared;
  return shared;
}

void BM_ProjectContext(benchmark::State& state) {
  Project& p = project();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  std::size_t total = 0;
  // Milliseconds of each part in the last run, beside the whole.
  double parts[8] = {};
  for (auto _ : state) {
    const std::optional<std::string> current = std::string("d1000");
    QElapsedTimer clock;
    clock.start();
    auto lap = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    double at = 0;
    // Stores the time since the previous mark: marks at 3.0 and 7.5 ms give parts of 3.0 and 4.5
    // ms. Each run overwrites the parts, so the counters show the last run only.
    auto mark = [&](int part) {
      const double now = lap();
      parts[part] = now - at;
      at = now;
    };
    std::string texts = p.context->fetchCharacterContext("p");
    mark(0);
    texts += p.context->fetchLocationContext("p");
    mark(1);
    texts += p.context->fetchPlotContext("p");
    mark(2);
    texts += p.context->fetchPreviousChaptersContext("p", current);
    mark(3);
    int counts = 0;
    // Slots 4 to 7 follow the order of kAiContextKeys, and the names below must keep that order.
    // The table must hold no more than four keys, as parts has eight slots.
    int part = 4;
    for (const auto& [key, on] : ai::kAiContextKeys) {
      counts += p.context->getContextCount("p", std::string(key));
      mark(part++);
    }
    total = texts.size();
    benchmark::DoNotOptimize(counts);
    if (counts != kCharacters + kLocations + kPlotlines + kChapters) state.SkipWithError("wrong counts");
  }
  const char* names[8] = {"characters_ms", "locations_ms", "plot_ms", "chapters_ms",
                          "count_characters_ms", "count_locations_ms", "count_plotlines_ms", "count_chapters_ms"};
  for (int i = 0; i < 8; ++i) state.counters[names[i]] = parts[i];
  state.counters["context_bytes"] = static_cast<double>(total);
  state.SetLabel("goal: under 50 ms");
}

// Fetches the contexts and fills the state before the loop, so that only building the prompt is
// timed, with no database read in it.
void BM_SystemPrompt(benchmark::State& state) {
  Project& p = project();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  std::mt19937 random(5);
  ai::AiContextToggles everything = ai::defaultAiContextToggles();
  for (auto& toggle : everything) toggle.second = true;
  ai::AiChatState full;
  full.contextToggles = everything;
  full.projectId = "p";
  full.documentText = words(random, 20 * 1024);
  full.projectTitle = "The Salt Roads";
  full.characterContext = p.context->fetchCharacterContext("p");
  full.locationContext = p.context->fetchLocationContext("p");
  full.plotContext = p.context->fetchPlotContext("p");
  full.previousChaptersContext = p.context->fetchPreviousChaptersContext("p", std::nullopt);
  full.customInstructions = words(random, 1000);
  full.currentDocumentId = "d1000";
  full.toolUseEnabled = true;
  std::size_t length = 0;
  for (auto _ : state) {
    const std::string prompt = ai::AiSystemPromptBuilder().build(full);
    length = prompt.size();
    benchmark::DoNotOptimize(prompt.data());
  }
  state.counters["prompt_bytes"] = static_cast<double>(length);
  state.SetLabel("goal: under 0.2 ms");
}

constexpr int kPieces = 4000;
constexpr int kConversation = 50;
constexpr double kPieceGoalUs = 20;

// Each run's median piece, for the summary beside the goal.
std::vector<double> pieceMediansUs;

void BM_StreamPieces(benchmark::State& state) {
  const std::string piece = "word ";
  // Allocated once, outside the timed part. Each run overwrites all 4,000 entries, so the
  // reordering done by nth_element does not carry over.
  std::vector<double> pieceUs(kPieces);
  for (auto _ : state) {
    state.PauseTiming();
    ai::AiChatBlocServices services;
    services.executor = std::make_shared<ai::AiToolExecutor>();
    auto chat = std::make_unique<ai::AiChatBloc>(std::move(services));
    // Each completed reply adds a message of about 600 characters.
    for (int m = 0; m < kConversation; ++m) {
      // 120 pieces of 5 characters make the 600 of one message, and StreamCompleted then closes
      // the reply.
      for (int w = 0; w < 120; ++w) chat->add(ai::StreamChunkReceived(piece));
      chat->add(ai::StreamCompleted());
    }
    // The view subscribes after the conversation is built, so it hears only the measured pieces.
    // Reading the buffer's size gives it some work that depends on the state.
    std::size_t seen = 0;
    tellwick::Subscription view =
        chat->stream().listen([&seen](const ai::AiChatState& s) { seen += s.streamBuffer.size(); });
    state.ResumeTiming();
    // No event loop turns here, so each sample covers what add() does before it returns. The
    // pieces are never completed, which is why the conversation must still hold exactly 50
    // messages afterwards.
    for (int i = 0; i < kPieces; ++i) {
      const auto start = std::chrono::steady_clock::now();
      chat->add(ai::StreamChunkReceived(piece));
      pieceUs[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(seen);
    if (chat->state().messages.size() != kConversation) state.SkipWithError("the conversation is not 50 messages");
    // Puts at index 2,000 the value a full sort would place there, the upper of the two middle
    // ones, without sorting the rest.
    std::nth_element(pieceUs.begin(), pieceUs.begin() + kPieces / 2, pieceUs.end());
    pieceMediansUs.push_back(pieceUs[kPieces / 2]);
    // The listener writes to a local variable, so it is cancelled before the chat and that
    // variable go away.
    view.cancel();
    chat.reset();
    // The timer must be running again when the pass ends, because the next one starts by pausing
    // it.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPieces);
  state.SetLabel("goal: at most 20 us per piece (median)");
}

// The fixed 20 iterations also bound the setup of BM_StreamPieces, which rebuilds its conversation
// on each pass. BM_SystemPrompt leaves the number to the library.
BENCHMARK(BM_ProjectContext)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SystemPrompt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamPieces)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Empty when a filter left BM_StreamPieces out, and then no summary is printed. Otherwise the
  // figure is the median of the runs' medians, index 10 of 20. The goal is printed beside it and
  // does not affect the exit code.
  if (!pieceMediansUs.empty()) {
    std::sort(pieceMediansUs.begin(), pieceMediansUs.end());
    std::printf("\n%-24s %14s %14s\n", "bench_ai", "median", "goal");
    std::printf("%-24s %11.2f us %11.0f us  (per piece)\n", "BM_StreamPieces",
                pieceMediansUs[pieceMediansUs.size() / 2], kPieceGoalUs);
  }
  benchmark::Shutdown();
  return 0;
}
